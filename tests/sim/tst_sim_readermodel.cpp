/*
 * Tests the virtual reader without a port or process: a request frame goes into
 * ReaderModel::respond and the returned bytes are checked. The first tests fix the building
 * blocks, which are the tag CRC, the block check and the frame splitter, since the later ones
 * build their requests and check their replies with them. The others cover the tag's rules for
 * passwords, locks and page layout. Three outcomes are kept apart: a tag reply of 14 bytes, the
 * short no-tag reply for a valid frame the tag does not take, and silence for a broken frame.
 * Models are built anew for each row, so no state passes between rows.
 */
#include "sim/readermodel.h"
#include "sim/simcodec.h"
#include "tests/sim/simrequests.h"

#include <QTest>

using tavo::sim::ReaderModel;
using namespace simtest;

namespace {
// The password byte of a tag that asks for none. Writing it to page 01 opens a guarded tag again.
constexpr int NoPassword = 0xFF;
const QByteArray Silence;
// Pages 1..3 all answer with the same six bytes: password, page 2, manufacturer, serial.
const QByteArray LowPages = hex("FF5A15C3B2A1");

// All options but the password keep their defaults, so the tag is present and has its factory
// pages.
ReaderModel modelWithPassword(int password)
{
    ReaderModel::Options options;
    options.password = quint8(password);
    return ReaderModel(options);
}
} // namespace

class ReaderModelTest : public QObject {
    Q_OBJECT

private:
    // A tag reply is a whole frame whose bytes 5..13 pass the tag CRC.
    static void verifyTagReply(const QByteArray &reply)
    {
        QCOMPARE(reply.size(), 14);
        QCOMPARE(quint8(reply[0]), quint8(0x01));
        // The length byte counts what lies between itself and the block check, so start, length
        // and check are left out: 14 - 3 = 11.
        QCOMPARE(quint8(reply[1]), quint8(reply.size() - 3));
        QVERIFY(tavo::sim::isValidFrame(reply));
        // Covers six content bytes, the status and the two CRC bytes. A CRC run over data followed
        // by its own CRC ends at zero, so no separate comparison is needed.
        QCOMPARE(tavo::sim::tagCrc(reply.mid(4, 9)), quint16(0));
    }
    // For pages 8..12 this is a 00 byte and five data bytes. Pages 1..3 share one block of six.
    static QByteArray contentOf(const QByteArray &reply) { return reply.mid(4, 6); }
    // The status is page * 4, plus 1 after a write or 2 if the page is locked: page 08 gives 20,
    // 21 or 22 hex. Zero means the password rule refused the request.
    static int statusOf(const QByteArray &reply) { return quint8(reply.at(10)); }

private slots:
    void shouldComputeTheTagCrcOfTheKnownVectors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("crcLowFirst");
        QTest::newRow("ASCII 123456789") << hex("313233343536373839") << hex("B126");
        // With no input the register is returned untouched, so the start value is 3791 hex, sent
        // low byte first.
        QTest::newRow("nothing gives the start value") << QByteArray() << hex("9137");
        QTest::newRow("one byte 0C") << hex("0C") << hex("5B4F");
        // Takes the result of the row above as input, the property verifyTagReply relies on.
        QTest::newRow("bytes followed by their CRC") << hex("0C5B4F") << hex("0000");
        // The register is 097F here and 0037 in the next row. Both bytes must be sent even when
        // the leading digits are zero.
        QTest::newRow("register with three digits") << hex("08") << hex("7F09");
        QTest::newRow("register with two digits") << hex("91") << hex("3700");
        // The same CRC stands in the literal long read frame of page 11 further down.
        QTest::newRow("page 11 address and zero block") << hex("2F0000000000000000") << hex("2966");
    }
    void shouldComputeTheTagCrcOfTheKnownVectors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, crcLowFirst);
        QCOMPARE(tavo::sim::withTagCrc(bytes), bytes + crcLowFirst);
    }

    void shouldComputeTheBlockCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("check");
        // The check is the XOR of all bytes after the start byte: 01 ^ 03 = 02.
        QTest::newRow("version query") << hex("0103") << 0x02;
        QTest::newRow("nothing") << QByteArray() << 0x00;
        QTest::newRow("plain read payload") << hex("0DC8013278007C01E0010802010C") << 0x15;
    }
    void shouldComputeTheBlockCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, check);
        QCOMPARE(tavo::sim::blockCheck(bytes), quint8(check));
    }

    void shouldSplitTheByteStreamIntoFrames_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<bool>("partialLeft");
        const QByteArray version = ReaderModel::versionRequest();
        const QByteArray read = plainRead(8);
        QTest::newRow("one whole frame") << QList{read} << QList{read} << false;
        // None of the garbage bytes is 01, so the splitter can skip straight to the real start.
        QTest::newRow("garbage before the start byte") << QList{hex("FF00AA") + version} << QList{version} << false;
        // The five bytes of the first chunk must be kept until the second call, where the frame
        // comes out once and whole.
        QTest::newRow("frame split over two reads") << QList{read.left(5), read.mid(5)} << QList{read} << false;
        QTest::newRow("two frames in one read") << QList{version + read} << QList{version, read} << false;
        // Nine of the frame's 16 bytes: nothing is given out, but the splitter must report that it
        // is holding a partial frame.
        QTest::newRow("frame not yet complete") << QList{read.left(9)} << QList<QByteArray>{} << true;
    }
    void shouldSplitTheByteStreamIntoFrames()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(bool, partialLeft);
        tavo::sim::FrameSplitter splitter;
        QList<QByteArray> found;
        // One splitter takes all chunks in order, since what it keeps between calls is the thing
        // under test.
        for (const QByteArray &chunk : chunks)
            found += splitter.feed(chunk);
        QCOMPARE(found, frames);
        QCOMPARE(splitter.hasPartial(), partialLeft);
    }

    void shouldAnswerTheVersionQueryWithTheVersionInByte4_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("tagPresent");
        QTest::newRow("default 14") << 0x14 << true;
        QTest::newRow("version 00") << 0x00 << true;
        QTest::newRow("version FF") << 0xFF << true;
        // The version comes from the reader itself, so the query is answered even with no tag
        // there.
        QTest::newRow("no tag in the field") << 0x14 << false;
    }
    void shouldAnswerTheVersionQueryWithTheVersionInByte4()
    {
        QFETCH(int, version);
        QFETCH(bool, tagPresent);
        ReaderModel::Options options;
        options.version = quint8(version);
        options.tagPresent = tagPresent;
        ReaderModel model(options);
        const QByteArray reply = model.respond(ReaderModel::versionRequest());
        QCOMPARE(reply.size(), 4);
        QVERIFY(tavo::sim::isValidFrame(reply));
        // This last byte is also the block check, so the byte before it must be chosen to fit:
        // version 14 needs 15 there, as 01 ^ 15 = 14.
        QCOMPARE(quint8(reply[3]), quint8(version));
    }

    // Each request on a fresh tag with its factory contents.
    void shouldAnswerEachRequestFromTheTag_data()
    {
        QTest::addColumn<int>("tagPassword");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        const int pwd = 0x3C;
        // The low pages' block starts with the password, so only its first byte differs from
        // LowPages.
        const QByteArray guardedLow = hex("3C5A15C3B2A1");
        const QByteArray zeros(6, '\0');

        // Several rows spell out the whole frame instead of calling a helper, so a mistake in the
        // helpers cannot hide one in the model.
        QTest::newRow("plain read of page 08")
            << NoPassword << hex("0108D1CC9689FA69CA36A063B8C5129D") << hex("004433221108") << 0x20;
        QTest::newRow("plain read of page 01") << NoPassword << plainRead(1) << LowPages << 0x04;
        QTest::newRow("plain read of page 02") << NoPassword << plainRead(2) << LowPages << 0x08;
        // Address 0C is page 3 * 4. The status is 0C + 2 = 0E because this page starts out locked.
        QTest::newRow("plain read of page 03, locked from the factory")
            << NoPassword << hex("019C1BBDF053E5A305AD8CB9A89BACA2") << LowPages << 0x0E;
        QTest::newRow("long read of page 11")
            << NoPassword << hex("01C1416D3E1D12BF59A2D17D113BD33E41E726436855C0C5D87F9B") << hex("007766554411")
            << 0x2C;
        // 33 hex is 12 * 4 + 3, the read address of the long request. The status comes back
        // without the 3, as 30.
        QTest::newRow("long read of page 12") << NoPassword << longRequest(0x33) << hex("008877665512") << 0x30;
        // A tag without a password takes a SELECT read whatever password is sent with it.
        QTest::newRow("SELECT read of page 09, tag without password")
            << NoPassword << selectRead(9, 0x77) << hex("005544332209") << 0x24;
        QTest::newRow("lock of page 08") << NoPassword << hex("01835A8C9EFD81E55BC6") << hex("004433221108") << 0x22;
        QTest::newRow("lock of page 11") << NoPassword << hex("0117C00C2320EDC071ABB5D9403BF0066769AC2E8ACF12CCD46672")
                                         << hex("007766554411") << 0x2E;
        // The lock is reported by the status, and the content is still the page as it stands.
        QTest::newRow("write of page 03 is refused as locked")
            << NoPassword << writeRequest(3, hex("99")) << LowPages << 0x0E;

        // A refused request for pages 8..10 gets a full reply with valid checks, but its content
        // and status are all zero.
        QTest::newRow("guarded: plain read of page 08 refused") << pwd << plainRead(8) << zeros << 0x00;
        QTest::newRow("guarded: SELECT read of page 08, right password")
            << pwd << selectRead(8, pwd) << hex("004433221108") << 0x20;
        QTest::newRow("guarded: SELECT read of page 10, wrong password")
            << pwd << selectRead(10, 0x3D) << zeros << 0x00;
        QTest::newRow("guarded: plain read of page 01 always allowed") << pwd << plainRead(1) << guardedLow << 0x04;
        QTest::newRow("guarded: plain read of page 03 allowed") << pwd << plainRead(3) << guardedLow << 0x0E;
        QTest::newRow("guarded: long read of page 12 allowed")
            << pwd << longRequest(0x33) << hex("008877665512") << 0x30;
        QTest::newRow("guarded: write of page 08 without password")
            << pwd << writeRequest(8, hex("0102030405")) << zeros << 0x00;
        QTest::newRow("guarded: write of page 09, wrong password")
            << pwd << writeRequest(9, hex("0102030405"), 0x11) << zeros << 0x00;
        // Pages 1..3 stay readable on a guarded tag, so a refused write still shows their content;
        // only the zero status tells of the refusal.
        QTest::newRow("guarded: write of page 02 without password")
            << pwd << writeRequest(2, hex("77")) << guardedLow << 0x00;
        QTest::newRow("guarded: lock of page 02 without password") << pwd << lockRequest(2) << guardedLow << 0x00;
        QTest::newRow("guarded: lock of page 01, right password") << pwd << lockRequest(1, pwd) << guardedLow << 0x06;
        // Pages 11 and 12 are outside the password's reach, for reads and writes alike. The status
        // is 11 * 4 + 1 = 2D.
        QTest::newRow("guarded: write of page 11 needs none")
            << pwd << writeRequest(11, hex("0102030405")) << hex("000102030405") << 0x2D;
    }
    void shouldAnswerEachRequestFromTheTag()
    {
        QFETCH(int, tagPassword);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        ReaderModel model = modelWithPassword(tagPassword);
        const QByteArray reply = model.respond(request);
        verifyTagReply(reply);
        QCOMPARE(contentOf(reply).toHex(), content.toHex());
        QCOMPARE(statusOf(reply), status);
    }

    void shouldEchoTheCommandByteAndTheAddressInBytes3And4_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("bytes3And4");
        // The reply repeats the command byte and the address of the request unchanged. The 3 of a
        // long read's address stays here (2F), although the status drops it.
        QTest::newRow("plain read of page 08") << plainRead(8) << hex("C820");
        QTest::newRow("long read of page 11") << longRequest(0x2F) << hex("E82F");
        QTest::newRow("lock of page 02") << lockRequest(2) << hex("680A");
    }
    void shouldEchoTheCommandByteAndTheAddressInBytes3And4()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, bytes3And4);
        ReaderModel model;
        QCOMPARE(model.respond(request).mid(2, 2).toHex(), bytes3And4.toHex());
    }

    void shouldReadBackWhatAWriteStored_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("tagPassword");
        QTest::newRow("page 02") << 2 << QStringLiteral("C4") << NoPassword;
        QTest::newRow("page 08") << 8 << QStringLiteral("0123456789") << NoPassword;
        QTest::newRow("page 10 with the password") << 10 << QStringLiteral("A1B2C3D4E5") << 0x3C;
        QTest::newRow("page 12") << 12 << QStringLiteral("FEDCBA9876") << 0x3C;
    }
    void shouldReadBackWhatAWriteStored()
    {
        QFETCH(int, page);
        QFETCH(QString, typed);
        QFETCH(int, tagPassword);
        ReaderModel model = modelWithPassword(tagPassword);
        // The helpers take an empty optional for a request without a password, so the FF marker
        // has to be translated first.
        const std::optional<int> pwd = tagPassword == NoPassword ? std::nullopt : std::optional<int>(tagPassword);
        // The console sends the typed digits reversed and shows a read reversed again.
        QByteArray travelling = QByteArray::fromHex(typed.toLatin1());
        std::reverse(travelling.begin(), travelling.end());

        const QByteArray written = model.respond(writeRequest(page, travelling, pwd));
        verifyTagReply(written);
        // For page 10 this is 41, or 29 hex. A zero or a locked status would mean that nothing was
        // stored.
        QCOMPARE(statusOf(written), page * 4 + 1);

        // Each page has its own way to be read: 11 and 12 only by the long request, 8..10 by
        // SELECT once a password is set, and the rest by the plain read.
        const QByteArray read = page >= 11 ? model.respond(longRequest(page * 4 + 3))
                                           : model.respond(pwd && page >= 8 ? selectRead(page, *pwd) : plainRead(page));
        verifyTagReply(read);
        QCOMPARE(statusOf(read), page * 4);
        QCOMPARE(contentOf(read), contentOf(written));
        // Page 02 is one byte, the second of the shared low block. For the other pages used here
        // the five data bytes follow the leading 00.
        const QByteArray shown = page == 2 ? contentOf(read).mid(1, 1) : contentOf(read).mid(1, 5);
        QByteArray display = shown;
        std::reverse(display.begin(), display.end());
        QCOMPARE(QString::fromLatin1(display.toHex().toUpper()), typed);
        // The model's own text must agree with what the console would show from the reply.
        QCOMPARE(model.pageText(page), typed);
    }

    void shouldRefuseWritesToALockedPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("page 01") << 1 << hex("12");
        QTest::newRow("page 08") << 8 << hex("0102030405");
        QTest::newRow("page 11") << 11 << hex("0102030405");
    }
    void shouldRefuseWritesToALockedPage()
    {
        QFETCH(int, page);
        QFETCH(QByteArray, data);
        // No password is set, so the lock alone can be the reason for a refusal.
        ReaderModel model;
        const QByteArray before = model.page(page);
        const QByteArray locked = model.respond(lockRequest(page));
        QCOMPARE(statusOf(locked), page * 4 + 2);
        QVERIFY(model.isLocked(page));

        // The refused write answers just like the lock did, with page * 4 + 2 and not + 1, and
        // with the old content.
        const QByteArray refused = model.respond(writeRequest(page, data));
        verifyTagReply(refused);
        QCOMPARE(statusOf(refused), page * 4 + 2);
        QCOMPARE(contentOf(refused), contentOf(locked));
        // Checks the stored page as well, since a reply with the old content does not prove that
        // nothing was written.
        QCOMPARE(model.page(page), before);
    }

    void shouldSetThePasswordByAWriteOfPage01()
    {
        ReaderModel model;
        const QByteArray written = model.respond(writeRequest(1, hex("3C")));
        verifyTagReply(written);
        QCOMPARE(statusOf(written), 0x05);
        // The reply to the write already carries the new password, as the first byte of the low
        // block.
        QCOMPARE(quint8(written[4]), quint8(0x3C));
        QCOMPARE(model.password(), quint8(0x3C));

        // The new password holds from the very next request, with no reset in between.
        QCOMPARE(statusOf(model.respond(plainRead(8))), 0x00);
        QCOMPARE(statusOf(model.respond(selectRead(8, 0x3C))), 0x20);
        // Changing it again needs the old one.
        QCOMPARE(statusOf(model.respond(writeRequest(1, hex("FF")))), 0x00);
        QCOMPARE(statusOf(model.respond(writeRequest(1, hex("FF"), 0x3C))), 0x05);
        // With FF stored the tag is open again, so the plain read refused above now works.
        QCOMPARE(statusOf(model.respond(plainRead(8))), 0x20);
    }

    void shouldKeepTheGuardedPageWhenTheWriteIsRefused()
    {
        ReaderModel model = modelWithPassword(0x3C);
        // The replies are ignored on purpose: the test is about the stored state, with a wrong
        // password here and none at all for the lock.
        model.respond(writeRequest(8, hex("0102030405"), 0x11));
        model.respond(lockRequest(9));
        QCOMPARE(model.pageText(8), QStringLiteral("0811223344"));
        QVERIFY(!model.isLocked(9));
    }

    void shouldReportNoTagForRequestsTheTagDoesNotTake_data()
    {
        QTest::addColumn<bool>("tagPresent");
        QTest::addColumn<QByteArray>("request");
        QByteArray badCrc = selectRead(8, 0x12);
        // Damages one bit of the tag CRC.
        badCrc[badCrc.size() - 2] = char(badCrc[badCrc.size() - 2] ^ 0x01);
        // Renews the block check over everything between the start byte and the check. Without
        // this the frame itself would be broken and the model would stay silent instead of
        // reporting no tag.
        badCrc[badCrc.size() - 1] = char(tavo::sim::blockCheck(badCrc.mid(1, badCrc.size() - 2)));

        QTest::newRow("tag off: plain read") << false << plainRead(8);
        QTest::newRow("tag off: lock") << false << lockRequest(2);
        QTest::newRow("request with a bad tag CRC") << true << badCrc;
        QTest::newRow("page the tag does not have") << true << plainRead(4);
        // Page 11 exists, but only the long request reaches it. The next row is the reverse case,
        // as 23 hex is page 8 * 4 + 3.
        QTest::newRow("page 11 through the short read") << true << plainRead(11);
        QTest::newRow("page 08 through the long request") << true << longRequest(0x23);
        // 2D hex is 11 * 4 + 1, a write address in a request that carries no data.
        QTest::newRow("long request with a write address") << true << longRequest(0x2D);
        // The address must fit the form of the request as well as the page: 23 hex belongs to
        // SELECT, while a plain read of page 08 uses 20.
        QTest::newRow("plain read with a SELECT address")
            << true << tavo::sim::buildFrame(hex("0DC80132AA004A01E001080201") + char(0x23));
        QTest::newRow("one-byte write to a five-byte page") << true << writeRequest(8, hex("01"));
        // Length and block check are right, so this is a whole frame with a command the model does
        // not know.
        QTest::newRow("unknown command bytes") << true << tavo::sim::buildFrame(hex("0299AA"));
    }
    void shouldReportNoTagForRequestsTheTagDoesNotTake()
    {
        QFETCH(bool, tagPresent);
        QFETCH(QByteArray, request);
        ReaderModel::Options options;
        options.tagPresent = tagPresent;
        ReaderModel model(options);
        // The no-tag reply has the same four bytes as the version request, so only its direction
        // tells the two apart.
        QCOMPARE(model.respond(request).toHex(), QByteArray("01010302"));
        // Shows that the one-byte write and the other requests left page 08 with its factory data.
        QCOMPARE(model.pageText(8), QStringLiteral("0811223344"));
    }

    void shouldStaySilentForABrokenFrame_data()
    {
        QTest::addColumn<QByteArray>("request");
        QByteArray badCheck = plainRead(8);
        badCheck.back() = char(badCheck.back() ^ 0x40);
        QByteArray wrongStart = plainRead(8);
        // The block check leaves out the start byte, so it still fits and the start byte is the
        // only thing wrong.
        wrongStart[0] = 0x02;
        QTest::newRow("wrong block check") << badCheck;
        QTest::newRow("start byte not 01") << wrongStart;
        // The length byte says 2, but a frame of four bytes has room for only 1.
        QTest::newRow("length byte disagrees with the size") << hex("01020302");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("two bytes") << hex("0101");
    }
    void shouldStaySilentForABrokenFrame()
    {
        QFETCH(QByteArray, request);
        ReaderModel model;
        QCOMPARE(model.respond(request), Silence);
    }

    void shouldTakePageTextInTheConsolesOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("page 01") << 1 << QStringLiteral("3C") << true << hex("3C");
        // Only the three serial bytes are reversed; the code in front keeps its place, so 16
        // 112233 is stored as 16 332211.
        QTest::newRow("page 03: code, then serial reversed")
            << 3 << QStringLiteral("16112233") << true << hex("16332211");
        QTest::newRow("page 09 reversed") << 9 << QStringLiteral("0102030405") << true << hex("0504030201");
        // Small letters are accepted, but pageText gives the digits back in capitals.
        QTest::newRow("lower case") << 12 << QStringLiteral("abcdef0123") << true << hex("2301EFCDAB");
        // A refused text must leave the page as it was, so the expected bytes are the factory
        // ones. The next row works the same way.
        QTest::newRow("too short") << 8 << QStringLiteral("01020304") << false << hex("4433221108");
        QTest::newRow("not hex") << 2 << QStringLiteral("G1") << false << hex("5A");
        // For a page the tag lacks, page() gives an empty array.
        QTest::newRow("page the tag does not have") << 4 << QStringLiteral("01") << false << QByteArray();
    }
    void shouldTakePageTextInTheConsolesOrder()
    {
        QFETCH(int, page);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, stored);
        ReaderModel model;
        // Setting a text bypasses the lock: page 03 starts out locked, yet its row is accepted.
        QCOMPARE(model.setPageText(page, text), accepted);
        QCOMPARE(model.page(page).toHex(), stored.toHex());
        if (accepted)
            QCOMPARE(model.pageText(page), text.toUpper());
    }

    void shouldDescribeThePagesAsTheConsoleShowsThem()
    {
        ReaderModel model;
        // Page 09 is unlocked at the start, so the word expected for it below can come only from
        // this call.
        model.setLocked(9, true);
        const QString text = model.describe();
        // The serial is stored as C3B2A1 and shown reversed, set off from the code by a space.
        QVERIFY2(text.contains(QStringLiteral("page 03  15 A1B2C3    locked    (manufacturer code, serial number)")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("page 08  0811223344   unlocked")), qPrintable(text));
        // The line break right after the word shows that this page has no note behind it, unlike
        // page 03.
        QVERIFY2(text.contains(QStringLiteral("page 09  0922334455   locked\n")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(ReaderModelTest)
#include "tst_sim_readermodel.moc"
