/*
 * Checks ReaderModel and its TagModels directly, without a program or a port: frames go into
 * respond() and the reply bytes are compared, while the tags' own accessors show what was really
 * stored. Most tests start from tray(), which has three tags that differ in identity, password,
 * locks and handling of writes, with tag 1 in the field. layTag(), takeTag() and setTagPresent()
 * move tags, and respond() speaks for the one in the field. The later tests make tags from item
 * texts, checking the serial numbers given out, the values set and the reason told for a refusal.
 */
#include "sim/readermodel.h"
#include "sim/simcodec.h"
#include "sim/tagitems.h"
#include "tests/sim/simrequests.h"

#include <QTest>

using tavo::sim::ReaderModel;
using tavo::sim::TagModel;
using namespace simtest;

namespace {
const QByteArray NoTag = hex("01010302");
// The value tag 2 is given in tray(); its requests have to carry it.
constexpr int Password2 = 0x3C;

// Tag 1 as it comes; tag 2 with a serial, a password and a locked page of its
// own; tag 3 blank but ignoring writes. Tag 1 in the field.
ReaderModel tray()
{
    ReaderModel model;
    TagModel second;
    second.setPageText(3, QStringLiteral("1C123456"));
    second.setPassword(quint8(Password2));
    // Differs from the other tags' page 08 (0811223344) in its first digit, so a reply or a stray
    // write shows which tag it concerns.
    second.setPageText(8, QStringLiteral("2811223344"));
    second.setLocked(9, true);
    model.addTag(second);
    // Asked for after tag 2 has been added, so that its serial number comes out as 000003, which
    // the first test expects.
    TagModel third = model.blankTag();
    third.setIgnoresWrites(true);
    model.addTag(third);
    return model;
}

QStringList page08OfEachTag(const ReaderModel &model)
{
    QStringList texts;
    // Tags are numbered from 1; tag(0) is null.
    for (int n = 1; n <= model.tagCount(); ++n)
        texts << model.tag(n)->pageText(8);
    return texts;
}

// As the console types them: the digits travel reversed.
QByteArray travelling(const char *typed)
{
    QByteArray bytes = QByteArray::fromHex(typed);
    // "0123456789" becomes 89 67 45 23 01, the order in which writeRequest() takes the data of
    // pages 8 to 12.
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// What items should make of tag 2, from the tag's accessors.
struct Expected {
    // The defaults describe a blank tag 2 in a tray that held only tag 1, so a row names just what
    // its items change. Designated initialisers have to follow the order of these members.
    QString identity = QStringLiteral("15 000002");
    int password = 0xFF;
    QList<int> locked = {3};
    bool ignoresWrites = false;
    QString page08 = QStringLiteral("0811223344");
};
} // namespace

// Lets QTest keep an Expected in a data column. It has to stand at global scope, after the type
// and before the first use of the column.
Q_DECLARE_METATYPE(Expected)

// The virtual reader's tray: several tags, one at most in the field, each
// answering for itself and keeping its contents while out of it.
class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void shouldAnswerFromTheTagInTheField_data()
    {
        QTest::addColumn<int>("lay"); // the tag laid in the field; 0 takes it away, -1 leaves tag 1 there
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("content"); // empty: the no-tag reply
        QTest::addColumn<int>("status");
        const QByteArray zeros(6, '\0');
        // FF is the password byte, 15 the manufacturer code, C3 B2 A1 the serial A1B2C3 reversed.
        // The status 0E is 3 * 4 + 2: page 3 is locked.
        QTest::newRow("tag 1 in the field at start") << -1 << plainRead(3) << hex("FF5A15C3B2A1") << 0x0E;
        QTest::newRow("tag 2 laid: its identity and password") << 2 << plainRead(3) << hex("3C5A1C563412") << 0x0E;
        // The page's content is held back, not the reply: it comes in full length with zeros for
        // content and status.
        QTest::newRow("tag 2's password guards its page 08") << 2 << plainRead(8) << zeros << 0x00;
        QTest::newRow("tag 2's page 08 with its password")
            << 2 << selectRead(8, Password2) << hex("004433221128") << 0x20;
        QTest::newRow("tag 2's page 09 locked") << 2 << selectRead(9, Password2) << hex("005544332209") << 0x26;
        // Status 24 is 9 * 4 with no lock added; the same page locked in tag 2 gives 26.
        QTest::newRow("tag 1's page 09 unlocked, no password") << 1 << plainRead(9) << hex("005544332209") << 0x24;
        QTest::newRow("tag 3 laid: a serial of its own") << 3 << plainRead(3) << hex("FF5A15030000") << 0x0E;
        // FF is what a tag without a password shows in its password byte. It is not a master key
        // to a tag that has one.
        QTest::newRow("tag 2 takes no SELECT read with tag 1's password (none)")
            << 2 << selectRead(8, 0xFF) << zeros << 0x00;
        QTest::newRow("no tag in the field") << 0 << plainRead(3) << QByteArray() << 0;
        // Address 2F is 11 * 4 + 3, a read of page 11, which goes out in the longer frame with the
        // zero block.
        QTest::newRow("no tag in the field: the long read of page 11") << 0 << longRequest(0x2F) << QByteArray() << 0;
    }
    void shouldAnswerFromTheTagInTheField()
    {
        QFETCH(int, lay);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        ReaderModel model = tray();
        if (lay == 0)
            model.takeTag();
        else if (lay > 0)
            QVERIFY(model.layTag(lay));
        // A row with -1 leaves the field as tray() made it, with tag 1 in it.
        QCOMPARE(model.tagInField(), lay < 0 ? 1 : lay);
        const QByteArray reply = model.respond(request);
        if (content.isEmpty()) {
            QCOMPARE(reply.toHex(), NoTag.toHex());
            // The version belongs to the reader and not to a tag, so it is answered with an empty
            // field too.
            QCOMPARE(model.respond(ReaderModel::versionRequest()).toHex(), QByteArray("01011514"));
            return;
        }
        // Checked first because the status is read at offset 10, which a short reply would not
        // have.
        QCOMPARE(reply.size(), 14);
        QCOMPARE(reply.mid(4, 6).toHex(), content.toHex());
        QCOMPARE(int(quint8(reply.at(10))), status);
    }

    void shouldWriteOnlyTheTagInTheField_data()
    {
        QTest::addColumn<int>("lay"); // 0: the field emptied
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");         // -1: the no-tag reply
        QTest::addColumn<QStringList>("page08"); // each tag's page 08 afterwards
        // Typed as 0123456789 and sent reversed; the expected texts below are in typed order
        // again, as pageText() gives them.
        const QByteArray value = travelling("0123456789");
        // A write done is answered with the address plus 1, so 8 * 4 + 1 = 21 for page 8.
        QTest::newRow("tag 1") << 1 << writeRequest(8, value) << 0x21
                               << QStringList{"0123456789", "2811223344", "0811223344"};
        QTest::newRow("tag 2 with its password")
            << 2 << writeRequest(8, value, Password2) << 0x21 << QStringList{"0811223344", "0123456789", "0811223344"};
        QTest::newRow("tag 2 without its password: refused")
            << 2 << writeRequest(8, value) << 0x00 << QStringList{"0811223344", "2811223344", "0811223344"};
        QTest::newRow("tag 2 with tag 1's password (none): refused")
            << 2 << writeRequest(8, value, 0xFF) << 0x00 << QStringList{"0811223344", "2811223344", "0811223344"};
        // The reply is the same as for a write that was stored; the unchanged page text is what
        // tells them apart.
        QTest::newRow("tag 3 answers as programmed and keeps its page")
            << 3 << writeRequest(8, value) << 0x21 << QStringList{"0811223344", "2811223344", "0811223344"};
        QTest::newRow("no tag in the field")
            << 0 << writeRequest(8, value) << -1 << QStringList{"0811223344", "2811223344", "0811223344"};
    }
    void shouldWriteOnlyTheTagInTheField()
    {
        QFETCH(int, lay);
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QStringList, page08);
        ReaderModel model = tray();
        if (lay == 0)
            model.takeTag();
        else
            QVERIFY(model.layTag(lay));
        const QByteArray reply = model.respond(request);
        if (status < 0)
            QCOMPARE(reply.toHex(), NoTag.toHex());
        else
            QCOMPARE(int(quint8(reply.at(10))), status);
        // Looks at the three tags together, so a write that landed in a tag outside the field
        // would show as well.
        QCOMPARE(page08OfEachTag(model), page08);
    }

    // A tag taken away and laid down again answers with what it was given;
    // "tag on" lays back the tag last in the field, not tag 1.
    void shouldKeepEachTagsContentsOutOfTheField()
    {
        ReaderModel model = tray();
        model.respond(writeRequest(8, travelling("1111111111")));
        model.respond(lockRequest(10));
        QVERIFY(model.layTag(2));
        // Has to come before the next write, which changes the password: from then on Password2 no
        // longer opens tag 2.
        model.respond(writeRequest(8, travelling("2222222222"), Password2));
        // Page 1 is the password. The request still carries the old one as its key and 5A as the
        // new content.
        model.respond(writeRequest(1, hex("5A"), Password2));
        model.takeTag();
        QCOMPARE(model.tagInField(), 0);
        // The field is empty, yet the model remembers which tag was last in it;
        // setTagPresent(true) relies on that.
        QCOMPARE(model.currentTag(), 2);
        model.setTagPresent(true);
        QCOMPARE(model.tagInField(), 2);
        QCOMPARE(model.respond(selectRead(8, 0x5A)).mid(4, 6).toHex(), QByteArray("002222222222"));
        QCOMPARE(int(quint8(model.respond(plainRead(10)).at(10))), 0x00); // its new password guards it
        QVERIFY(model.layTag(1));
        QCOMPARE(model.respond(plainRead(8)).mid(4, 6).toHex(), QByteArray("001111111111"));
        // 10 * 4 + 2: the lock set before tag 1 left the field is still there. The check below
        // shows that it did not spread to tag 2.
        QCOMPARE(int(quint8(model.respond(plainRead(10)).at(10))), 0x2A);
        QVERIFY(!model.tag(2)->isLocked(10));
        QCOMPARE(model.tag(2)->password(), quint8(0x5A));
        QCOMPARE(model.tag(1)->password(), quint8(0xFF));
    }

    // The single-tag accessors of the model act on the tag in the field, or
    // on the one last in it while the field is empty.
    void shouldActOnTheCurrentTag_data()
    {
        QTest::addColumn<bool>("takenAway");
        QTest::newRow("tag 2 in the field") << false;
        QTest::newRow("tag 2 taken away, the last in the field") << true;
    }
    void shouldActOnTheCurrentTag()
    {
        QFETCH(bool, takenAway);
        ReaderModel model = tray();
        QVERIFY(model.layTag(2));
        // Empties the field as takeTag() does; the settings that follow then have to reach tag 2
        // all the same.
        if (takenAway)
            model.setTagPresent(false);
        QCOMPARE(model.tagPresent(), !takenAway);
        QCOMPARE(model.password(), quint8(Password2));
        QVERIFY(model.isLocked(9));
        QVERIFY(model.setPageText(12, QStringLiteral("AABBCCDDEE")));
        model.setLocked(11, true);
        model.setIgnoresWrites(true);
        QCOMPARE(model.tag(2)->pageText(12), QStringLiteral("AABBCCDDEE"));
        QVERIFY(model.tag(2)->isLocked(11) && model.tag(2)->ignoresWrites());
        // Tag 1 still has its first values, so the calls on the model changed one tag and not the
        // whole tray.
        QCOMPARE(model.tag(1)->pageText(12), QStringLiteral("1255667788"));
        QVERIFY(!model.tag(1)->isLocked(11) && !model.tag(1)->ignoresWrites());
        QVERIFY(model.describe().contains(QStringLiteral("page 12  AABBCCDDEE")));
    }

    void shouldRefuseToLayATagTheTrayDoesNotHold_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("tag 0") << 0;
        // tray() holds tags 1 to 3, so 4 is the first number past the end.
        QTest::newRow("one past the last") << 4;
        QTest::newRow("negative") << -1;
    }
    void shouldRefuseToLayATagTheTrayDoesNotHold()
    {
        QFETCH(int, number);
        ReaderModel model = tray();
        QVERIFY(model.layTag(2));
        QVERIFY(!model.layTag(number));
        QVERIFY(!model.tag(number));
        // A refused number must not empty the field or move another tag into it.
        QCOMPARE(model.tagInField(), 2);
    }

    void shouldTellTheListenerWhenTheFieldChanges()
    {
        ReaderModel model = tray();
        QList<int> heard;
        // Hears the number of the tag now in the field, 0 for an empty one. The list is captured
        // by reference, so it has to outlive the model's calls.
        model.setFieldListener([&heard](int tag) { heard << tag; });
        model.layTag(1); // there already
        model.layTag(3);
        model.takeTag();
        model.takeTag();
        model.setTagPresent(true);
        model.layTag(2);
        // Six calls but four changes: laying tag 1 where it already lies and taking a tag from an
        // empty field are not told. The second 3 is tag 3 coming back through setTagPresent().
        QCOMPARE(heard, (QList<int>{3, 0, 3, 2}));
        ReaderModel copy = model;
        copy.layTag(1);
        // For the copy, going from tag 2 to tag 1 is a change, yet nothing is heard: the listener
        // does not go along with a copy.
        QCOMPARE(heard.size(), 4);
    }

    void shouldGiveBlankTagsSerialNumbersNoOtherTagHolds()
    {
        ReaderModel model;
        // Takes 000003 on purpose, the number the third tag would otherwise get. The return value
        // is the new tag's number in the tray.
        QCOMPARE(model.addTagFromItems(QStringLiteral("manufacturer=1C,serial=000003")), 2);
        // Its serial number left to the tray: one no tag holds, whatever the code.
        QCOMPARE(model.addTagFromItems(QStringLiteral("manufacturer=1C")), 3);
        for (int i = 0; i < 2; ++i)
            model.addBlankTag();
        QStringList identities;
        for (int n = 1; n <= model.tagCount(); ++n)
            identities << model.tag(n)->identityText();
        // With 000003 held, tag 3 gets 000004 and the two blank tags 000005 and 000006. The held
        // number is passed over although a blank tag's code would be 15 and not 1C.
        QCOMPARE(identities, (QStringList{"15 A1B2C3", "1C 000003", "1C 000004", "15 000005", "15 000006"}));
        // Blank as tag 1 came: only the serial number differs.
        for (int page : ReaderModel::pageNumbers()) {
            // Page 3 holds the identity, which has to differ.
            if (page != 3)
                QCOMPARE(model.tag(4)->pageText(page), model.tag(1)->pageText(page));
        }
        QCOMPARE(model.tag(4)->lockedPages(), QList<int>{3});
    }

    void shouldMakeATagFromItems_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("serial number") << QStringLiteral("serial=123456")
                                       << Expected{.identity = QStringLiteral("15 123456")};
        QTest::newRow("manufacturer code")
            << QStringLiteral("manufacturer=1C") << Expected{.identity = QStringLiteral("1C 000002")};
        QTest::newRow("page 03 gives both")
            << QStringLiteral("03=1C123456") << Expected{.identity = QStringLiteral("1C 123456")};
        QTest::newRow("password") << QStringLiteral("password=3C") << Expected{.password = 0x3C};
        QTest::newRow("page 01 is the password") << QStringLiteral("01=3C") << Expected{.password = 0x3C};
        QTest::newRow("page 08 as the console shows it")
            << QStringLiteral("08=0123456789") << Expected{.page08 = QStringLiteral("0123456789")};
        // A page number may have one digit or two; page 3 is in the list because a blank tag has
        // it locked from the start.
        QTest::newRow("locked pages") << QStringLiteral("locked=9,locked=11") << Expected{.locked = {3, 9, 11}};
        // Locking what is locked already is no error and changes nothing, so the defaults are
        // expected.
        QTest::newRow("page 03 locked once more") << QStringLiteral("locked=03") << Expected{};
        QTest::newRow("ignores writes") << QStringLiteral("nowrite") << Expected{.ignoresWrites = true};
        QTest::newRow("keys and digits in either case")
            << QStringLiteral("SERIAL=abcdef,NoWrite,Password=3c")
            << Expected{.identity = QStringLiteral("15 ABCDEF"), .password = 0x3C, .ignoresWrites = true};
        QTest::newRow("everything") << QStringLiteral(
                                           "manufacturer=1C,serial=000042,password=3C,08=0123456789,locked=08,nowrite")
                                    << Expected{.identity = QStringLiteral("1C 000042"),
                                                .password = 0x3C,
                                                .locked = {3, 8},
                                                .ignoresWrites = true,
                                                .page08 = QStringLiteral("0123456789")};
    }
    void shouldMakeATagFromItems()
    {
        QFETCH(QString, items);
        QFETCH(Expected, expected);
        ReaderModel model;
        QString error;
        // Tag 1 is there from the start, so the new one is tag 2; 0 would mean a refusal.
        QCOMPARE(model.addTagFromItems(items, &error), 2);
        QVERIFY(error.isEmpty());
        const TagModel &tag = *model.tag(2);
        QCOMPARE(tag.identityText(), expected.identity);
        QCOMPARE(tag.password(), quint8(expected.password));
        QCOMPARE(tag.lockedPages(), expected.locked);
        QCOMPARE(tag.ignoresWrites(), expected.ignoresWrites);
        QCOMPARE(tag.pageText(8), expected.page08);
    }

    void shouldRefuseWrongItems_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("why");
        QTest::newRow("nothing") << QString() << QStringLiteral("give ITEM[,ITEM...]");
        QTest::newRow("an empty item") << QStringLiteral("serial=123456,,nowrite") << QStringLiteral("an empty item");
        QTest::newRow("a trailing comma") << QStringLiteral("nowrite,") << QStringLiteral("an empty item");
        // Blanks are not trimmed: the item is " nowrite" with its space, and the message quotes it
        // that way.
        QTest::newRow("a space") << QStringLiteral("serial=123456, nowrite")
                                 << QStringLiteral(" nowrite: not an item of a tag");
        QTest::newRow("an unknown key") << QStringLiteral("colour=red") << QStringLiteral("colour=red: not an item");
        QTest::newRow("a word with no value") << QStringLiteral("serial") << QStringLiteral("not an item");
        QTest::newRow("a serial number of five digits")
            << QStringLiteral("serial=12345") << QStringLiteral("six hex digits");
        QTest::newRow("a serial number not hex") << QStringLiteral("serial=12345G") << QStringLiteral("six hex digits");
        // Six characters long and a valid number to many parsers, so it passes unless each
        // character is checked as a hex digit.
        QTest::newRow("a signed serial number") << QStringLiteral("serial=+12345") << QStringLiteral("six hex digits");
        QTest::newRow("a password of three digits")
            << QStringLiteral("password=3C0") << QStringLiteral("two hex digits");
        QTest::newRow("a page the tag does not have") << QStringLiteral("04=11") << QStringLiteral("not a page");
        QTest::newRow("a lock of a page the tag does not have")
            << QStringLiteral("locked=13") << QStringLiteral("not a page");
        QTest::newRow("page 02 of three digits") << QStringLiteral("02=123") << QStringLiteral("takes 2 hex digits");
        QTest::newRow("page 08 short") << QStringLiteral("08=01234567") << QStringLiteral("takes 10 hex digits");
        // Page 03 holds code and serial number, so the two items set the same thing under
        // different names. The password and page 01 in the next row do likewise.
        QTest::newRow("the serial number twice")
            << QStringLiteral("serial=123456,03=15000001") << QStringLiteral("serial number is given twice");
        QTest::newRow("the password twice")
            << QStringLiteral("password=3C,01=3D") << QStringLiteral("password is given twice");
        // 9 and 09 are one page, so the numbers are compared and not the texts.
        QTest::newRow("a lock twice") << QStringLiteral("locked=9,locked=09")
                                      << QStringLiteral("lock of page 09 is given twice");
        QTest::newRow("nowrite twice") << QStringLiteral("nowrite,NOWRITE") << QStringLiteral("given twice");
        QTest::newRow("another tag's identity")
            << QStringLiteral("serial=A1B2C3") << QStringLiteral("tag 1 is 15 A1B2C3 already");
    }
    void shouldRefuseWrongItems()
    {
        QFETCH(QString, items);
        QFETCH(QString, why);
        ReaderModel model;
        QString error;
        QCOMPARE(model.addTagFromItems(items, &error), 0);
        QVERIFY2(error.contains(why), qPrintable(error));
        // A refusal leaves the tray as it was, without a half-made tag.
        QCOMPARE(model.tagCount(), 1);
        // tagFromItems() sees the items and a blank tag but not the tray, so it can accept an
        // identity that another tag holds. That one row, known by "already" in its reason, is
        // therefore let off; the others have to fail here as well.
        QVERIFY(!tavo::sim::tagFromItems(items, model.blankTag()) || why.contains(QLatin1String("already")));
    }
};

QTEST_GUILESS_MAIN(TrayTest)
#include "tst_sim_tray.moc"
