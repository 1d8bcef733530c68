/*
 * Runs tavo-cli write --verify against a virtual reader and checks the requests that arrived, the
 * output and the exit code. Each VerifyRow joins a Tag, which says how the simulated tag and
 * reader behave, with the result expected of it. The data-driven test sets up the reader from the
 * row and runs the command twice, as text and then as JSON. Faults are timed by counting requests:
 * the first is the write and the second the read-back, so a fault meant for the read-back has to
 * leave the first exchange whole.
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
// The defaults describe a tag that takes a write and a reader that answers properly, so a row
// names only what differs.
struct Tag {
    quint8 password = 0xFF;
    QList<int> locked;
    Fault fault = Fault::None;
    // Compared with the count of requests including the present one. With 1, the write gives 1 > 1
    // and is answered, while the read-back gives 2 > 1 and is not; -1 turns it off.
    int silentFrom = -1;            // the reader says nothing from this request on
    Fault laterFault = Fault::None; // the fault from the second request on
    bool leaves = false;            // the tag leaves the field once the write is answered
};

// A write --verify against a tag, and how it ends.
struct VerifyRow {
    Tag tag;
    QStringList args;
    int exitCode = 0;
    QString outcome;
    // Stays empty when the read-back gave no page.
    QString read;
    QByteArray readBack; // the last request; empty: none sent
    QString why;         // a read-back that gave no page: what the text says of it
    // Checked in the JSON run only. It is empty where the read-back gave a page, and a missing
    // member also reads as an empty string.
    QString readBackOutcome;
};
} // namespace
// QTest::addColumn and QFETCH need the type known to Qt's meta-type system. The macro specializes
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(VerifyRow)

// write --verify against a virtual reader: the read-back it sends, what it
// prints and how it exits, as text and as JSON.
class TestVerify : public QObject {
    Q_OBJECT

private slots:
    void shouldReadThePageBackAndCompare_data()
    {
        QTest::addColumn<VerifyRow>("row");

        // Members left out keep their defaults; those given must follow the order of their
        // declaration.
        QTest::newRow("a page that takes the write") << VerifyRow{.args = {"write", "08", "0123456789"},
                                                                  .exitCode = exitcode::Success,
                                                                  .outcome = "verified",
                                                                  .read = "0123456789",
                                                                  .readBack = simtest::plainRead(8)};
        // The reader reports no trouble with the write, so only the read-back shows that page 08
        // still has its earlier contents, 0811223344.
        QTest::newRow("a tag that ignores the write") << VerifyRow{.tag = {.fault = Fault::NoWrite},
                                                                   .args = {"write", "08", "0123456789"},
                                                                   .exitCode = exitcode::VerifyFailed,
                                                                   .outcome = "verify-mismatch",
                                                                   .read = "0811223344",
                                                                   .readBack = simtest::plainRead(8)};
        // The page without its leading zero and the data in lower case are accepted; the output is
        // expected to show them as 02 and C4.
        QTest::newRow("page 02 ignored") << VerifyRow{.tag = {.fault = Fault::NoWrite},
                                                      .args = {"write", "2", "c4"},
                                                      .exitCode = exitcode::VerifyFailed,
                                                      .outcome = "verify-mismatch",
                                                      .read = "5A",
                                                      .readBack = simtest::plainRead(2)};
        // With --password the read-back has to carry the password as well, so a select read is
        // expected in place of the plain one.
        QTest::newRow("with the tag's password") << VerifyRow{.tag = {.password = 0x3C},
                                                              .args = {"write", "08", "0123456789", "--password", "3C"},
                                                              .exitCode = exitcode::Success,
                                                              .outcome = "verified",
                                                              .read = "0123456789",
                                                              .readBack = simtest::selectRead(8, 0x3C)};
        // Page 01 is the password itself: once 5A is written, the tag no longer answers to 3C, so
        // the read-back has to use 0x5A although the command line says 3C.
        QTest::newRow("page 01 read back with the password it now holds")
            << VerifyRow{.tag = {.password = 0x3C},
                         .args = {"write", "01", "5A", "--password", "3C"},
                         .exitCode = exitcode::Success,
                         .outcome = "verified",
                         .read = "5A",
                         .readBack = simtest::selectRead(1, 0x5A)};
        // The write itself was answered, but a page that could not be read back is still a failed
        // verification, told apart from a mismatch by its outcome.
        QTest::newRow("a read-back without a reply") << VerifyRow{.tag = {.silentFrom = 1},
                                                                  .args = {"write", "08", "0123456789"},
                                                                  .exitCode = exitcode::VerifyFailed,
                                                                  .outcome = "verify-unread",
                                                                  .readBack = simtest::plainRead(8),
                                                                  .why = tavo::cli::texts::ReadBackNoReply,
                                                                  .readBackOutcome = "no-reply"};
        QTest::newRow("a read-back with no tag in the field") << VerifyRow{.tag = {.leaves = true},
                                                                           .args = {"write", "08", "0123456789"},
                                                                           .exitCode = exitcode::VerifyFailed,
                                                                           .outcome = "verify-unread",
                                                                           .readBack = simtest::plainRead(8),
                                                                           .why = tavo::cli::texts::ReadBackNoTag,
                                                                           .readBackOutcome = "no-tag"};
        // A reply does arrive here, but its data cannot be relied on, so the outcome is unread and
        // no read value is expected.
        QTest::newRow("a read-back with a bad block check") << VerifyRow{.tag = {.laterFault = Fault::Bcc},
                                                                         .args = {"write", "08", "0123456789"},
                                                                         .exitCode = exitcode::VerifyFailed,
                                                                         .outcome = "verify-unread",
                                                                         .readBack = simtest::plainRead(8),
                                                                         .why = tavo::cli::texts::ReadBackBadBlockCheck,
                                                                         .readBackOutcome = "bad-block-check"};
        QTest::newRow("a read-back with a bad tag CRC") << VerifyRow{.tag = {.laterFault = Fault::Crc},
                                                                     .args = {"write", "08", "0123456789"},
                                                                     .exitCode = exitcode::VerifyFailed,
                                                                     .outcome = "verify-unread",
                                                                     .readBack = simtest::plainRead(8),
                                                                     .why = tavo::cli::texts::ReadBackBadTagCrc,
                                                                     .readBackOutcome = "bad-tag-crc"};
        // Page 9 is locked, so the write fails and there is nothing to verify: readBack stays
        // empty and a single request is expected.
        QTest::newRow("a write the tag refuses is not read back") << VerifyRow{.tag = {.locked = {9}},
                                                                               .args = {"write", "09", "0123456789"},
                                                                               .exitCode = exitcode::TagRefused,
                                                                               .outcome = "tag-refused"};
    }
    void shouldReadThePageBackAndCompare()
    {
        QFETCH(VerifyRow, row);
        const Tag &tag = row.tag;
        const QStringList &args = row.args;
        const int exitCode = row.exitCode;
        const QString &outcome = row.outcome;
        const QString &read = row.read;
        const QByteArray &readBack = row.readBack;
        // The data is the third argument in each row, after the command and the page. The program
        // prints it in upper case.
        const QString written = args.at(2).toUpper();
        // Each form gets a new Rig, since the write of the first run may have changed the page,
        // the password or the tag's presence.
        for (const bool json : {false, true}) {
            Rig rig;
            VirtualReader &reader = rig.addReader();
            reader.model().setPassword(tag.password);
            for (int page : tag.locked)
                reader.model().setLocked(page, true);
            reader.setFault(tag.fault);
            // The signal comes before the reader answers, so a fault set here already applies to
            // the reply to this same request.
            QObject::connect(&reader, &VirtualReader::requestReceived, &reader, [&reader, &tag] {
                if (tag.silentFrom >= 0 && reader.requests().size() > tag.silentFrom)
                    reader.setFault(Fault::Silent);
                // The second request is the read-back; the write before it was answered under
                // tag.fault.
                if (tag.laterFault != Fault::None && reader.requests().size() == 2)
                    reader.setFault(tag.laterFault);
            });
            // Waiting for the reply lets the write succeed with the tag present; the read-back
            // then finds the field empty. The signal after the second reply changes nothing more.
            if (tag.leaves)
                QObject::connect(&reader, &VirtualReader::replySent, &reader,
                                 [&reader] { reader.model().setTagPresent(false); });
            rig.writeIni();
            QStringList command = args;
            command << "--verify"
                    << "--device" << reader.linkPath() << "--settings" << rig.iniPath();
            if (json)
                command << "--json";
            const Run run = rig.run(command);
            // QVERIFY2 is used so that a wrong exit code shows what the program printed.
            QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
            QCOMPARE(reader.requests().size(), readBack.isEmpty() ? 1 : 2);
            // Compared as hex so that a failure prints readable frames.
            if (!readBack.isEmpty())
                QCOMPARE(reader.requests().last().toHex(), readBack.toHex());
            if (json) {
                // The last line has the final outcome, after the read-back, so it alone is parsed.
                const QJsonObject last = QJsonDocument::fromJson(run.lines().last().toUtf8()).object();
                QCOMPARE(last.value("outcome").toString(), outcome);
                QCOMPARE(last.value("exitCode").toInt(), exitCode);
                // Without a read-back there are no written and read values to compare, so the loop
                // ends its JSON pass here.
                if (readBack.isEmpty())
                    continue;
                // The page is expected with two digits, whatever the command line had: "2" becomes
                // "02".
                QCOMPARE(last.value("page").toString(),
                         QStringLiteral("%1").arg(args.at(1).toInt(), 2, 10, QLatin1Char('0')));
                QCOMPARE(last.value("data").toObject().value("written").toString(), written);
                // An absent member reads as an empty string, which matches the rows whose
                // read-back gave no page.
                QCOMPARE(last.value("data").toObject().value("read").toString(), read);
                QCOMPARE(last.value("readBack").toString(), row.readBackOutcome);
            } else if (!readBack.isEmpty()) {
                if (!row.why.isEmpty())
                    QVERIFY2(run.out.contains(QStringLiteral("could not be read back: ") + row.why),
                             qPrintable(run.out));
                QVERIFY2(run.lines().contains("written: " + written), qPrintable(run.out));
                // The line break ties the match to the start of a line. With no page read, this
                // checks only that a read line is there.
                QVERIFY2(run.out.contains("\nread: " + read), qPrintable(run.out));
                // A mismatch must also name the value that was meant to be there, such as "C4
                // written" in the page 02 row.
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
        // The rest of the command line is valid, so the usage error can only come from --verify.
        const Run run = rig.run({"read", "08", "--verify", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Usage);
        // The refusal has to come before anything is sent to the reader.
        QVERIFY(reader.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVerify)
#include "tst_cli_verify.moc"
