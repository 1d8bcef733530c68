/*
 * Checks what a write does after the tag has answered: whether a second request reads the page
 * back, and how the result is told. Each row describes a tag, a command and the expected exit
 * code, outcome, value read and read-back frame. The test runs every row twice, as text and as
 * JSON, each time on a new reader set up from the row's Tag. One more test checks that a read with
 * --verify is turned down before anything is sent.
 */
#include "cli/clitexts.h"
#include "sim/simcodec.h"
#include "tests/cli/clirun.h"
#include "tests/sim/simrequests.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;

namespace {
struct Tag {
    quint8 password = 0xFF;
    QList<int> locked;
    Fault fault = Fault::None;
    // Counted from 0, with -1 for never. At 1 the write is answered, as one request is not more
    // than 1; the read-back makes it two, and the reader falls silent.
    int silentFrom = -1; // the reader says nothing from this request on
};
} // namespace
// QTest needs the type registered to carry it in a data column. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Tag)

// write --verify against a virtual reader: the read-back it sends, what it
// prints and how it exits, as text and as JSON.
class TestVerify : public QObject {
    Q_OBJECT

private slots:
    void shouldReadThePageBackAndCompare_data()
    {
        QTest::addColumn<Tag>("tag");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QByteArray>("readBack"); // the last request; empty: none sent

        const QByteArray noReadBack;
        QTest::newRow("a page that takes the write")
            << Tag{} << QStringList{"write", "08", "0123456789"} << exitcode::Success << QStringLiteral("verified")
            << QStringLiteral("0123456789") << simtest::plainRead(8);
        QTest::newRow("a tag that ignores the write")
            << Tag{.fault = Fault::NoWrite} << QStringList{"write", "08", "0123456789"} << exitcode::VerifyFailed
            << QStringLiteral("verify-mismatch") << QStringLiteral("0811223344") << simtest::plainRead(8);
        // Page and data are given in short and lower-case form on purpose: the output must still
        // say page 02 and C4.
        QTest::newRow("page 02 ignored") << Tag{.fault = Fault::NoWrite} << QStringList{"write", "2", "c4"}
                                         << exitcode::VerifyFailed << QStringLiteral("verify-mismatch")
                                         << QStringLiteral("5A") << simtest::plainRead(2);
        QTest::newRow("with the tag's password")
            << Tag{.password = 0x3C} << QStringList{"write", "08", "0123456789", "--password", "3C"}
            << exitcode::Success << QStringLiteral("verified") << QStringLiteral("0123456789")
            << simtest::selectRead(8, 0x3C);
        // The write itself changes the password from 3C to 5A, so a read-back that selected with
        // 3C would no longer match the tag.
        QTest::newRow("page 01 read back with the password it now holds")
            << Tag{.password = 0x3C} << QStringList{"write", "01", "5A", "--password", "3C"} << exitcode::Success
            << QStringLiteral("verified") << QStringLiteral("5A") << simtest::selectRead(1, 0x5A);
        // Nothing was read, so the expected value is empty, and yet the read-back request must
        // have gone out.
        QTest::newRow("a read-back without a reply")
            << Tag{.silentFrom = 1} << QStringList{"write", "08", "0123456789"} << exitcode::VerifyFailed
            << QStringLiteral("verify-unread") << QString() << simtest::plainRead(8);
        QTest::newRow("a write the tag refuses is not read back")
            << Tag{.locked = {9}} << QStringList{"write", "09", "0123456789"} << exitcode::TagRefused
            << QStringLiteral("tag-refused") << QString() << noReadBack;
    }
    void shouldReadThePageBackAndCompare()
    {
        QFETCH(Tag, tag);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, outcome);
        QFETCH(QString, read);
        QFETCH(QByteArray, readBack);
        const QString written = args.at(2).toUpper();
        // Each form gets its own rig: after the text run the page already holds the new value, and
        // a write that did nothing would then pass as verified.
        for (const bool json : {false, true}) {
            Rig rig;
            VirtualReader &reader = rig.addReader();
            reader.model().setPassword(tag.password);
            for (int page : tag.locked)
                reader.model().setLocked(page, true);
            reader.setFault(tag.fault);
            // The fault is set as the request arrives, before its reply, so it already applies to
            // the request that reaches the limit.
            QObject::connect(&reader, &VirtualReader::requestReceived, &reader, [&reader, &tag] {
                if (tag.silentFrom >= 0 && reader.requests().size() > tag.silentFrom)
                    reader.setFault(Fault::Silent);
            });
            rig.writeIni();
            QStringList command = args;
            command << "--verify"
                    << "--device" << reader.linkPath() << "--settings" << rig.iniPath();
            if (json)
                command << "--json";
            const Run run = rig.run(command);
            QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
            QCOMPARE(reader.requests().size(), readBack.isEmpty() ? 1 : 2);
            if (!readBack.isEmpty())
                QCOMPARE(reader.requests().last().toHex(), readBack.toHex());
            if (json) {
                // Only the last line is parsed, since the verdict on the read-back comes last. Its
                // exitCode must equal the one the process ended with.
                const QJsonObject last = QJsonDocument::fromJson(run.lines().last().toUtf8()).object();
                QCOMPARE(last.value("outcome").toString(), outcome);
                QCOMPARE(last.value("exitCode").toInt(), exitCode);
                // A refused write has no read-back, so there are no written and read values to
                // check.
                if (readBack.isEmpty())
                    continue;
                // Pads the page to two decimal digits, so that 2 becomes 02 and 08 stays 08.
                QCOMPARE(last.value("page").toString(),
                         QStringLiteral("%1").arg(args.at(1).toInt(), 2, 10, QLatin1Char('0')));
                QCOMPARE(last.value("data").toObject().value("written").toString(), written);
                QCOMPARE(last.value("data").toObject().value("read").toString(), read);
            } else if (!readBack.isEmpty()) {
                QVERIFY2(run.lines().contains("written: " + written), qPrintable(run.out));
                // The written value must be a whole line, but the read one only has to begin a
                // line, so text may follow it. With an empty value this checks the label alone.
                QVERIFY2(run.out.contains("\nread: " + read), qPrintable(run.out));
                if (outcome == QLatin1String("verify-mismatch"))
                    QVERIFY2(run.out.contains(read) && run.out.contains(written + " written"), qPrintable(run.out));
            }
        }
    }

    void shouldTakeVerifyWithWriteOnly()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const Run run = rig.run({"read", "08", "--verify", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Usage);
        // The usage error has to come before the reader is asked anything, so its request list
        // stays empty.
        QVERIFY(reader.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVerify)
#include "tst_cli_verify.moc"
