/*
 * Runs the tavo-cli program against virtual readers and checks what it prints, its exit code, the
 * requests that reached the reader and the state of the simulated tag. Slots ending in _data build
 * the rows, and the slot of the same name without that ending runs once per row. A test makes its
 * own Rig, adds a reader where it needs one, and then calls writeIni, so that the settings file
 * can map the reader's port. Most runs go through rig.run; tests that must act while the program
 * is still running drive a QProcess and collect it with Rig::finish. Checks on the reader and its
 * model come after the run, when the program can no longer send anything.
 */
#include "cli/clitexts.h"
#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "transponder/tagtexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;
namespace tt = tavo::transponder;

namespace {

// A command against a tag and a reader, and how it answers.
struct AnswerRow {
    // The command and its own options. The test appends --device and --settings, so a row leaves
    // those two out.
    QStringList args;
    // Narrowed to quint8 when it is set on the model. With the default the rows read page 8
    // without --password; with 0x12 the same read is refused.
    int tagPassword = 0xFF;
    bool tagPresent = true;
    Fault fault = Fault::None;
    int exitCode = 0;
    // Compared as a whole with the first line printed, so the spacing between the columns counts.
    QString firstLine;
};

// A command whose JSON is checked for its time. IMAGE in args stands for
// an image dumped from the tag before.
struct StampRow {
    QStringList args;
    // Applied after the image has been dumped, so it affects the checked command and not the dump
    // before it.
    bool tagPresent = true;
    bool stamped = true; // false: dump's image, which has its own "taken"
};
} // namespace
// Lets addColumn and QFETCH carry these structs as column values. The macro specialises a Qt
// template, so it has to stand at global scope, after the complete types.
Q_DECLARE_METATYPE(AnswerRow)
Q_DECLARE_METATYPE(StampRow)

// Each command of tavo-cli against a virtual reader: what it prints, how it
// exits, and what reached the reader.
class TestCommands : public QObject {
    Q_OBJECT

    struct Tag {
        bool present = true;
        quint8 password = 0xFF;
        QList<int> locked;
        Fault fault = Fault::None;
    };

private slots:
    // Several failures share one text: a read without a tag, with a bad CRC and with a bad block
    // check all print ReadNoTag. There the exit code alone tells NoTag from BadReply, which is why
    // each row gives both.
    void shouldAnswerWithTheConsolesTextAndExitCode_data()
    {
        QTest::addColumn<AnswerRow>("row");

        // Passwords on the command line are hex, so "--password 12" matches this value and
        // "--password 13" in the rows below is a wrong one.
        const auto guarded = 0x12;
        QTest::newRow("version") << AnswerRow{.args = {"version"},
                                              .exitCode = exitcode::Success,
                                              .firstLine = tavo::link::texts::ReaderVersion.arg("1.4")};
        QTest::newRow("version, bad block check") << AnswerRow{.args = {"version"},
                                                               .fault = Fault::Bcc,
                                                               .exitCode = exitcode::BadReply,
                                                               .firstLine = tavo::link::texts::BadChecksum};
        QTest::newRow("version, silent reader") << AnswerRow{.args = {"version"},
                                                             .fault = Fault::Silent,
                                                             .exitCode = exitcode::NoReply,
                                                             .firstLine = tavo::link::texts::Timeout};
        // The page is typed as "3" and printed as "03". Its data comes in two columns, 15 and
        // A1B2C3, which the JSON test below finds as manufacturer and serial.
        QTest::newRow("read page 3") << AnswerRow{.args = {"read", "3"},
                                                  .exitCode = exitcode::Success,
                                                  .firstLine = " 03  15  A1B2C3" + tt::readStatus::Locked};
        QTest::newRow("read page 8") << AnswerRow{.args = {"read", "08"},
                                                  .exitCode = exitcode::Success,
                                                  .firstLine = " 08  0811223344" + tt::readStatus::Unlocked};
        QTest::newRow("read, no tag") << AnswerRow{.args = {"read", "08"},
                                                   .tagPresent = false,
                                                   .exitCode = exitcode::NoTag,
                                                   .firstLine = tt::texts::ReadNoTag};
        QTest::newRow("read, bad tag CRC") << AnswerRow{.args = {"read", "08"},
                                                        .fault = Fault::Crc,
                                                        .exitCode = exitcode::BadReply,
                                                        .firstLine = tt::texts::ReadNoTag};
        QTest::newRow("read, bad block check") << AnswerRow{.args = {"read", "08"},
                                                            .fault = Fault::Bcc,
                                                            .exitCode = exitcode::BadReply,
                                                            .firstLine = tt::texts::ReadNoTag};
        QTest::newRow("read, silent reader") << AnswerRow{.args = {"read", "08"},
                                                          .fault = Fault::Silent,
                                                          .exitCode = exitcode::NoReply,
                                                          .firstLine = tavo::link::texts::Timeout};
        // A refused read still prints a page line, with zeros in place of the data, instead of the
        // ReadNoTag text.
        QTest::newRow("read a guarded page without the password")
            << AnswerRow{.args = {"read", "08"},
                         .tagPassword = guarded,
                         .exitCode = exitcode::TagRefused,
                         .firstLine = " 08  0000000000" + tt::readStatus::UnknownError};
        QTest::newRow("read a guarded page with its password")
            << AnswerRow{.args = {"read", "08", "--password", "12"},
                         .tagPassword = guarded,
                         .exitCode = exitcode::Success,
                         .firstLine = " 08  0811223344" + tt::readStatus::Unlocked};
        QTest::newRow("write page 8") << AnswerRow{.args = {"write", "8", "0102030405"},
                                                   .exitCode = exitcode::Success,
                                                   .firstLine = " 08 0102030405" + tt::writeStatus::ProgrammedOk};
        // Page 02 takes one byte, two hex digits, where page 8 above takes five bytes, ten digits.
        // The digits come back in upper case: "ab" is printed as "AB".
        QTest::newRow("write page 2, lower-case data")
            << AnswerRow{.args = {"write", "02", "ab"},
                         .exitCode = exitcode::Success,
                         .firstLine = " 02  AB" + tt::writeStatus::ProgrammedOk};
        // The line of a refused write shows 5A and not the AB that was asked for, so the output
        // cannot be taken for a successful write.
        QTest::newRow("write with the wrong password")
            << AnswerRow{.args = {"write", "02", "AB", "--password", "13"},
                         .tagPassword = guarded,
                         .exitCode = exitcode::TagRefused,
                         .firstLine = " 02  5A" + tt::writeStatus::UnknownError};
        QTest::newRow("write, no tag") << AnswerRow{.args = {"write", "09", "0102030405"},
                                                    .tagPresent = false,
                                                    .exitCode = exitcode::NoTag,
                                                    .firstLine = tt::texts::NoTag};
        // Unlike a read, a write has a text of its own for a bad CRC: NoTagCrc here, NoTag in the
        // row above.
        QTest::newRow("write, bad tag CRC") << AnswerRow{.args = {"write", "09", "0102030405"},
                                                         .fault = Fault::Crc,
                                                         .exitCode = exitcode::BadReply,
                                                         .firstLine = tt::texts::NoTagCrc};
        // Needs --yes, because the run has no terminal on which the question could be answered.
        QTest::newRow("lock page 2") << AnswerRow{
            .args = {"lock", "2", "--yes"}, .exitCode = exitcode::Success, .firstLine = " 02" + tt::lockStatus::Locked};
        QTest::newRow("lock with the wrong password") << AnswerRow{.args = {"lock", "9", "--yes", "--password", "13"},
                                                                   .tagPassword = guarded,
                                                                   .exitCode = exitcode::TagRefused,
                                                                   .firstLine = " 09" + tt::lockStatus::NotExecuted};
    }
    // Sets up tag and fault before the program starts, then compares the exit code first and the
    // text second.
    void shouldAnswerWithTheConsolesTextAndExitCode()
    {
        QFETCH(AnswerRow, row);

        Rig rig;
        VirtualReader &reader = rig.addReader();
        reader.model().setPassword(quint8(row.tagPassword));
        reader.model().setTagPresent(row.tagPresent);
        reader.setFault(row.fault);
        rig.writeIni();
        // Naming the device directly keeps port numbers and the port search out of these rows.
        const Run run = rig.run(row.args + QStringList{"--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, row.exitCode);
        // value(0) gives an empty string when nothing was printed, so a silent run fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(run.lines().value(0), row.firstLine);
    }

    // Three runs of the program share one reader, whose model keeps its pages and locks between
    // them: the page is written, then locked, then written again in vain.
    void shouldChangeTheTagAsTheConsoleDoes()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const QStringList line{"--device", reader.linkPath(), "--settings", rig.iniPath()};
        QCOMPARE(rig.run(QStringList{"write", "10", "A1A2A3A4A5"} + line).exitCode, exitcode::Success);
        QCOMPARE(reader.model().pageText(10), QStringLiteral("A1A2A3A4A5"));
        QCOMPARE(rig.run(QStringList{"lock", "10", "--yes"} + line).exitCode, exitcode::Success);
        QVERIFY(reader.model().isLocked(10));
        // The refused write prints the data the page still holds, and the model confirms that the
        // zeros never got there.
        const Run again = rig.run(QStringList{"write", "10", "0000000000"} + line);
        QCOMPARE(again.exitCode, exitcode::TagRefused);
        QCOMPARE(again.lines().value(0), " 10 A1A2A3A4A5" + tt::writeStatus::Locked);
        QCOMPARE(reader.model().pageText(10), QStringLiteral("A1A2A3A4A5"));
    }

    // An empty answer counts as a no, so pressing Enter by accident locks nothing.
    void shouldAskBeforeLockingOnATerminal_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("locks");
        QTest::newRow("yes") << QByteArray("y\n") << true;
        QTest::newRow("no") << QByteArray("n\n") << false;
        QTest::newRow("just Enter") << QByteArray("\n") << false;
    }
    // Gives the program a pseudo-terminal as standard input, so that it asks, and types the answer
    // on the other end. The process is driven by hand because the answer has to be sent while it
    // is running.
    void shouldAskBeforeLockingOnATerminal()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, locks);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const int master = clitest::openTerminal();
        QVERIFY(master >= 0);
        // ptsname returns a pointer to a static buffer that a later call may overwrite, so the
        // name is copied into a QString at once.
        const QString slave = QString::fromLocal8Bit(::ptsname(master));
        QProcess p;
        p.setProgram(QStringLiteral(TAVO_CLI_EXE));
        // No --yes, so the question must come. The question is read from standard error, which
        // leaves standard output to the JSON result.
        p.setArguments({"lock", "10", "--json", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        p.setStandardInputFile(slave);
        p.start();
        QByteArray prompt;
        // Each read empties the buffer and the question may arrive in pieces, so the macro's
        // repeated evaluation adds every piece to prompt until the words are complete or ten
        // seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT((prompt += p.readAllStandardError()).contains("cannot be undone"), 10000);
        // Sent once the question has been seen, which shows that the answer is a reply to it. A
        // short write would fail here rather than leave the program waiting.
        QCOMPARE(::write(master, answer.constData(), size_t(answer.size())), ssize_t(answer.size()));
        // The master end stays open until the process has ended; closing it earlier would hang up
        // the program's terminal.
        const Run r = Rig::finish(p);
        ::close(master);
        QCOMPARE(reader.model().isLocked(10), locks);
        // A declined lock ends with Usage, the same code as a command refused for its arguments.
        QCOMPARE(r.exitCode, locks ? exitcode::Success : exitcode::Usage);
        const QJsonObject o = QJsonDocument::fromJson(r.lines().value(0).toUtf8()).object();
        // Saying no still yields a JSON result, with "not-sent" as its outcome and the exit code
        // of the process repeated inside.
        QCOMPARE(o.value("outcome").toString(), locks ? QStringLiteral("ok") : QStringLiteral("not-sent"));
        QCOMPARE(o.value("exitCode").toInt(), r.exitCode);
        if (!locks) {
            QVERIFY(reader.requests().isEmpty()); // nothing sent without a yes
            QVERIFY2(r.err.contains(tavo::cli::texts::LockDeclined.arg("10")), qPrintable(r.err));
        }
    }

    // Each row pairs a command with the text expected on standard error. The exit code is not a
    // column, since it is Usage for all of them.
    void shouldRefuseBeforeSendingAnything_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Page 08 wants ten digits and gets two; the next row gives page 02, which wants two, ten.
        QTest::newRow("short data") << QStringList{"write", "08", "12"} << tt::texts::DataRequired10;
        QTest::newRow("long data for a one-byte page")
            << QStringList{"write", "02", "0102030405"} << tt::texts::DataRequired2;
        QTest::newRow("no data for page 01") << QStringList{"write", "01", ""} << tt::texts::DataRequiredPage1;
        QTest::newRow("page that cannot be written") << QStringList{"write", "05", "12"} << tt::texts::PageNotWritable;
        // An unset shell variable gives an empty password: never "no password".
        QTest::newRow("empty password, lock")
            << QStringList{"lock", "08", "--yes", "--password", ""} << tavo::cli::texts::PasswordNotHex.arg("");
        QTest::newRow("empty password, write")
            << QStringList{"write", "02", "AB", "--password", ""} << tavo::cli::texts::PasswordNotHex.arg("");
        QTest::newRow("password that is not hex")
            << QStringList{"read", "08", "--password", "ZZ"} << tavo::cli::texts::PasswordNotHex.arg("ZZ");
        // A password has exactly two hex digits. One and three digits are refused, not padded or
        // cut: "12F" must not pass as 12 or 2F.
        QTest::newRow("password of one digit")
            << QStringList{"read", "08", "--password", "1"} << tavo::cli::texts::PasswordNotHex.arg("1");
        QTest::newRow("password of three digits")
            << QStringList{"lock", "08", "--yes", "--password", "12F"} << tavo::cli::texts::PasswordNotHex.arg("12F");
        // Well-formed hex that passes the password check and is refused by a later rule, hence the
        // different text.
        QTest::newRow("write, password FF with SELECT")
            << QStringList{"write", "02", "12", "--password", "FF"} << tt::texts::SelectMismatchWrite;
        QTest::newRow("data that is not hex") << QStringList{"write", "02", "XY"} << tavo::transponder::texts::NotHex;
        // Without a terminal nobody can be asked, so a missing --yes is an error and not a silent
        // yes.
        QTest::newRow("lock without --yes off a terminal")
            << QStringList{"lock", "02"} << tavo::cli::texts::LockNeedsYes;
        // Pages the tag does not have would reach page 01's address.
        for (const char *page : {"5", "13", "99", "AB", "0", ""}) {
            // Six pages with a read and a lock each make twelve rows. The page stands in the row
            // name, so a failure tells which one it was.
            QTest::addRow("read of page '%s'", page) << QStringList{"read", page} << tt::texts::PageNotReadable;
            QTest::addRow("lock of page '%s'", page)
                << QStringList{"lock", page, "--yes"} << tt::texts::PageNotLockable;
        }
    }
    // A working reader with a tag is attached, so a command that slipped through would leave a
    // trace in its requests or on its pages.
    void shouldRefuseBeforeSendingAnything()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const Run run = rig.run(args + QStringList{"--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Usage);
        // The text constants may hold CR LF line ends, while standard error is expected with plain
        // LF. replace changes the string in place, so it works on a copy of the fetched message.
        QVERIFY2(run.err.contains(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QTest::qWait(50); // anything sent would have arrived by now
        QVERIFY(reader.requests().isEmpty());
        // Page 1 is checked because a page the tag does not have would end up there; 2 and 8 are
        // pages that the lock rows name.
        QVERIFY(!reader.model().isLocked(1));
        QVERIFY(!reader.model().isLocked(2));
        QVERIFY(!reader.model().isLocked(8));
    }

    // The console's selector holds ports 1 to 50; a [Ports] entry for any
    // other number is never opened, and nothing is remembered.
    void shouldRefusePortsTheConsoleDoesNotHave_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("0") << "0";
        QTest::newRow("51") << "51";
        QTest::newRow("negative") << "-1";
        QTest::newRow("not a number") << "x";
    }
    // Points the forbidden entries at a reader that would answer, so a refusal can only come from
    // the number and not from a dead port.
    void shouldRefusePortsTheConsoleDoesNotHave()
    {
        QFETCH(QString, port);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        QFile ini(rig.iniPath());
        QVERIFY(ini.open(QIODevice::Append));
        // A single arg call replaces all three %1 marks with the same link. Appended text belongs
        // to the last section of the file. The port "x" gets no entry, since it is no number at
        // all.
        ini.write(QStringLiteral("COM0=%1\r\nCOM51=%1\r\nCOM-1=%1\r\n").arg(reader.linkPath()).toUtf8());
        ini.close();
        // Taken after the extra entries were added, so the comparison at the end shows changes
        // made by the program alone.
        const QString before = rig.ini();
        const Run run = rig.run({"version", "--port", port, "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(tavo::link::texts::CheckPort.arg(port)), qPrintable(run.err));
        // qWait keeps the event loop running while it waits, where a plain sleep would block it.
        QTest::qWait(50);
        QVERIFY(reader.requests().isEmpty());
        QCOMPARE(rig.ini(), before);
    }

    // What was typed is refused before the reader is looked for: no port is
    // opened, no search made, and a lock asks nothing.
    void shouldRefuseATypedPageBeforeLookingForTheReader_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("read") << QStringList{"read", "13"} << tt::texts::PageNotReadable;
        QTest::newRow("lock") << QStringList{"lock", "5"} << tt::texts::PageNotLockable;
        QTest::newRow("write") << QStringList{"write", "05", "12"} << tt::texts::PageNotWritable;
    }
    // Gives neither --port nor --device, so the program would have to search for a reader if it
    // got past the page check.
    void shouldRefuseATypedPageBeforeLookingForTheReader()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Rig rig;
        rig.writeIni(); // no reader on any port: a search would end in "No connection Possible!"
        // With a terminal as standard input a lock could ask its question, so the missing question
        // below shows that the page was refused earlier.
        const int master = clitest::openTerminal();
        QVERIFY(master >= 0);
        QProcess p;
        p.setProgram(QStringLiteral(TAVO_CLI_EXE));
        p.setArguments(args + QStringList{"--json", "--settings", rig.iniPath()});
        p.setStandardInputFile(QString::fromLocal8Bit(::ptsname(master)));
        p.start();
        const Run run = Rig::finish(p);
        ::close(master);
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("cannot be undone")), qPrintable(run.err));
        // section keeps the text before the first exclamation mark, so the check does not hang on
        // whatever follows it in the constant.
        QVERIFY2(!run.err.contains(tavo::link::texts::NoConnection.section(QLatin1Char('!'), 0, 0)),
                 qPrintable(run.err));
        // The whole output is parsed as one document. A second object after the first would be a
        // parse error and leave the object empty.
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(o.value("outcome").toString(), QStringLiteral("not-sent"));
        // Compares the complete array, so an additional message would fail as well.
        QCOMPARE(o.value("messages").toArray(), QJsonArray{message});
    }

    // The question names the page the lock would reach, as the request pads it.
    void shouldNameThePaddedPageWhenAskingBeforeLocking()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const int master = clitest::openTerminal();
        QVERIFY(master >= 0);
        QProcess p;
        p.setProgram(QStringLiteral(TAVO_CLI_EXE));
        p.setArguments({"lock", "8", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        p.setStandardInputFile(QString::fromLocal8Bit(::ptsname(master)));
        p.start();
        QByteArray prompt;
        QTRY_VERIFY_WITH_TIMEOUT((prompt += p.readAllStandardError()).contains("cannot be undone"), 10000);
        QVERIFY2(prompt.contains("Locking page 08 cannot be undone"), prompt.constData());
        // Declines, so that the process ends by itself and the reader must have received nothing.
        QCOMPARE(::write(master, "n\n", 2), ssize_t(2));
        QCOMPARE(Rig::finish(p).exitCode, exitcode::Usage);
        ::close(master);
        QVERIFY(reader.requests().isEmpty());
    }

    // Rows cover faults in the shape of the command line: a missing command or argument, an
    // unknown name, and option values of zero or not a number.
    void shouldRejectBadUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"erase"};
        QTest::newRow("read without a page") << QStringList{"read"};
        QTest::newRow("write without data") << QStringList{"write", "08"};
        QTest::newRow("unknown option") << QStringList{"version", "--frob"};
        QTest::newRow("count of none") << QStringList{"watch", "--count", "0"};
        QTest::newRow("interval of none") << QStringList{"watch", "--interval", "0"};
        QTest::newRow("interval not a number") << QStringList{"watch", "--interval", "fast"};
    }
    // Pins the exit code and that something is said, but not the wording. No reader is added,
    // because the refusal must not depend on one.
    void shouldRejectBadUsage()
    {
        QFETCH(QStringList, args);
        Rig rig;
        rig.writeIni();
        const Run run = rig.run(args + QStringList{"--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY(!run.err.isEmpty());
    }

    void shouldReportAPortThatCannotBeOpened()
    {
        Rig rig;
        rig.writeIni();
        // No reader was added on port 4. The error must name the path "none4", which shows that
        // the number was looked up in the settings.
        const Run missing = rig.run({"version", "--port", "4", "--settings", rig.iniPath()});
        QCOMPARE(missing.exitCode, exitcode::PortError);
        QVERIFY2(missing.err.contains(rig.path("none4")), qPrintable(missing.err));
        // A directory is no serial device: the open fails with errno 21.
        const Run directory = rig.run({"version", "--device", rig.path(QString()), "--settings", rig.iniPath()});
        QCOMPARE(directory.exitCode, exitcode::PortError);
        QVERIFY2(directory.err.contains(tavo::link::texts::ErrorCode + "21"), qPrintable(directory.err));
        // Error 21 is not a matter of access rights, so the hint about the group, tested next,
        // must stay away.
        QVERIFY(!directory.err.contains(QStringLiteral("dialout")));
    }

    void shouldHintAtTheDialoutGroupWhenAccessIsDenied()
    {
        // Root passes the permission check, so the open would not fail with errno 13 and the test
        // could show nothing.
        if (::geteuid() == 0)
            QSKIP("root opens any device");
        Rig rig;
        rig.writeIni();
        QFile f(rig.path("ttyLocked"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // An empty set removes all access, for the owner too. The file has to be created and
        // closed first, while it can still be opened.
        QVERIFY(f.setPermissions(QFileDevice::Permissions()));
        const Run run = rig.run({"version", "--device", f.fileName(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::PortError);
        QVERIFY2(run.err.contains(tavo::link::texts::ErrorCode + "13") && run.err.contains("dialout"),
                 qPrintable(run.err));
    }

    // Shows two things about --port: the number leads to the mapped device, and it is remembered
    // after a version command but not after a read.
    void shouldUseThePortNumberThroughTheSettingsMap()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader(7);
        rig.writeIni();
        const Run run = rig.run({"read", "03", "--port", "7", "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Success);
        // Exactly one request: a read on a given port does not probe the reader first.
        QCOMPARE(reader.requests().size(), 1);
        QVERIFY(!rig.ini().contains(QStringLiteral("Port=")));
        // The reader answered its version on port 7: remembered, as the console does.
        QCOMPARE(rig.run({"version", "--port", "7", "--settings", rig.iniPath()}).exitCode, exitcode::Success);
        QVERIFY2(rig.ini().contains(QStringLiteral("Port=7")), qPrintable(rig.ini()));
    }

    // A device path has no port number to store, so even a version command that succeeds leaves
    // the settings without a Port entry.
    void shouldNotRememberADevice()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        QCOMPARE(rig.run({"version", "--device", reader.linkPath(), "--settings", rig.iniPath()}).exitCode,
                 exitcode::Success);
        QVERIFY2(!rig.ini().contains(QStringLiteral("Port=")), qPrintable(rig.ini()));
    }

    void shouldUseTheRememberedPortElseSearch()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader(9);
        // The text passed to writeIni puts a remembered port into the settings, as if an earlier
        // run had stored it.
        rig.writeIni("Port=9\r\n");
        const Run remembered = rig.run({"read", "03", "--settings", rig.iniPath()});
        QCOMPARE(remembered.exitCode, exitcode::Success);
        QVERIFY(!reader.requests().isEmpty());

        rig.writeIni(); // nothing remembered: ports 1 to 50 are searched and 9 is kept
        const Run searched = rig.run({"version", "--settings", rig.iniPath()});
        QCOMPARE(searched.exitCode, exitcode::Success);
        // The reader sits on port 9, so the search has to go on past the ports without one before
        // it can print this version.
        QCOMPARE(searched.lines().value(0), tavo::link::texts::ReaderVersion.arg("1.4"));
        QVERIFY2(rig.ini().contains(QStringLiteral("Port=9")), qPrintable(rig.ini()));
    }

    void shouldSayWhenNoReaderIsFound()
    {
        Rig rig;
        rig.writeIni();
        const Run run = rig.run({"read", "03", "--settings", rig.iniPath()});
        // A search that finds nothing ends with NoReply. Naming a port that cannot be opened gives
        // PortError instead, as tested above for port 4.
        QCOMPARE(run.exitCode, exitcode::NoReply);
        QVERIFY2(run.err.contains(QStringLiteral("No connection Possible!")), qPrintable(run.err));
    }

    void shouldPrintOneJsonObjectPerResult()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const Run run = rig.run({"read", "03", "--json", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.lines().size(), 1);
        QJsonParseError error;
        // The parse error is checked apart from the fields, because a failed parse gives an empty
        // object whose values would fail with less telling messages.
        const QJsonObject o = QJsonDocument::fromJson(run.lines().first().toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value("command").toString(), QStringLiteral("read"));
        QCOMPARE(o.value("page").toString(), QStringLiteral("03"));
        QCOMPARE(o.value("outcome").toString(), QStringLiteral("ok"));
        QCOMPARE(o.value("status").toString(), tt::readStatus::Locked);
        QCOMPARE(o.value("data").toObject().value("manufacturer").toString(), QStringLiteral("15"));
        QCOMPARE(o.value("data").toObject().value("serial").toString(), QStringLiteral("A1B2C3"));
        // The expected bytes are not written out here: the model is given the recorded request
        // again and its answer, as upper-case hex, must equal the reported reply.
        QCOMPARE(o.value("reply").toString().toLatin1(),
                 reader.model().respond(reader.requests().first()).toHex().toUpper());
        QVERIFY(o.value("elapsedMs").toInteger() >= 0);
        QCOMPARE(o.value("exitCode").toInt(), exitcode::Success);
    }

    // The ends that are not the tag's answer are results too.
    void shouldPrintOneJsonObjectForEveryEnd_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("port that cannot be opened")
            << QStringList{"read", "03", "--port", "4"} << "port-error" << exitcode::PortError;
        // The log path lies in a folder "missing" below the rig's own directory. The write itself
        // is valid, so the log is what stops it.
        QTest::newRow("log that cannot be opened")
            << QStringList{"write", "02", "AB", "--log-file", "missing/TAVO-Log.txt", "--port", "1"} << "log-error"
            << exitcode::LogError;
        QTest::newRow("lock refused off a terminal")
            << QStringList{"lock", "02", "--port", "1"} << "not-sent" << exitcode::Usage;
        // Has --yes, so the refusal comes from the password rule and not from the missing
        // confirmation in the row above.
        QTest::newRow("lock refused by the console's rule")
            << QStringList{"lock", "02", "--yes", "--password", "FF", "--port", "1"} << "not-sent" << exitcode::Usage;
    }
    // For each end the JSON object must agree with the process: same command, same exit code, and
    // a message that also stands on standard error.
    void shouldPrintOneJsonObjectForEveryEnd()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, outcome);
        QFETCH(int, exitCode);
        Rig rig;
        VirtualReader &reader = rig.addReader(1);
        rig.writeIni();
        QStringList withPaths = args;
        // indexOf gives -1 when the option is absent. Otherwise its value is the next argument,
        // which is moved from a relative name to a path inside the rig.
        const qsizetype log = withPaths.indexOf("--log-file");
        if (log >= 0)
            withPaths[log + 1] = rig.path(withPaths[log + 1]);
        const Run run = rig.run(withPaths + QStringList{"--json", "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.lines().size(), 1);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(run.lines().first().toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value("command").toString(), args.first());
        QCOMPARE(o.value("outcome").toString(), outcome);
        QCOMPARE(o.value("exitCode").toInt(), exitCode);
        QVERIFY(!o.value("messages").toArray().isEmpty());
        // The JSON keeps the message's CR LF while standard error has LF, so the line ends are
        // evened out before the search.
        QVERIFY2(run.err.contains(o.value("messages").toArray().first().toString().replace("\r\n", "\n")),
                 qPrintable(run.err));
        QTest::qWait(50); // anything sent would have arrived by now
        QVERIFY(reader.requests().isEmpty());
    }

    // Every JSON result says when it was made: UTC with milliseconds, within
    // the run.
    void shouldStampEveryJsonResultWithItsTime_data()
    {
        QTest::addColumn<StampRow>("row");
        QTest::newRow("ports") << StampRow{.args = {"ports"}};
        QTest::newRow("version") << StampRow{.args = {"version"}};
        QTest::newRow("read") << StampRow{.args = {"read", "03"}};
        QTest::newRow("read, no tag") << StampRow{.args = {"read", "03"}, .tagPresent = false};
        // Gives more than one result line; the loop in the test checks the time of each.
        QTest::newRow("write --verify, two results") << StampRow{.args = {"write", "08", "0102030405", "--verify"}};
        QTest::newRow("a lock refused before sending") << StampRow{.args = {"lock", "02"}};
        QTest::newRow("watch") << StampRow{.args = {"watch", "--count", "2"}};
        QTest::newRow("watch --events") << StampRow{.args = {"watch", "--events", "--count", "1"}};
        // The same command gives two kinds of output: with no tag a failure result that carries
        // "time", and in the next row the image itself, which does not.
        QTest::newRow("dump that cannot read a page") << StampRow{.args = {"dump"}, .tagPresent = false};
        QTest::newRow("dump's image: its own taken") << StampRow{.args = {"dump"}, .stamped = false};
        QTest::newRow("diff") << StampRow{.args = {"diff", "IMAGE"}};
        QTest::newRow("restore --dry-run") << StampRow{.args = {"restore", "IMAGE", "--dry-run"}};
        QTest::newRow("an image that is none") << StampRow{.args = {"restore", "missing.json"}};
    }
    void shouldStampEveryJsonResultWithItsTime()
    {
        QFETCH(StampRow, row);
        Rig rig;
        VirtualReader &reader = rig.addReader(1);
        rig.writeIni();
        const QStringList line{"--port", "1", "--json", "--settings", rig.iniPath()};
        const QString image = rig.path(QStringLiteral("tag.json"));
        // The image is made while the tag is still present and before the clock is read, so its
        // own time plays no part in the check.
        if (row.args.contains("IMAGE"))
            QCOMPARE(rig.run(QStringList{"dump", "--output", image} + line).exitCode, exitcode::Success);
        reader.model().setTagPresent(row.tagPresent);
        QStringList args = row.args;
        args.replaceInStrings(QStringLiteral("IMAGE"), image);
        // The two clock readings enclose the run. A stamp has millisecond steps like these values,
        // so equality with either end is allowed.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const Run run = rig.run(args + line);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        if (!row.stamped) {
            const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
            QVERIFY2(!o.contains("time") && o.contains("taken"), qPrintable(run.out));
            return;
        }
        // Without this check a run that printed nothing would pass, since the loop below would
        // have no line to look at.
        QVERIFY2(!run.lines().isEmpty(), qPrintable(run.err));
        // Anchored at both ends: exactly three digits after the seconds and a closing Z, so local
        // time, an offset or a stamp without milliseconds does not match.
        const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
        for (const QString &json : run.lines()) {
            const QString time = QJsonDocument::fromJson(json.toUtf8()).object().value("time").toString();
            QVERIFY2(form.match(time).hasMatch(), qPrintable(json));
            const QDateTime made = QDateTime::fromString(time, Qt::ISODateWithMs);
            QVERIFY2(made.timeSpec() == Qt::UTC && made >= before && made <= after, qPrintable(json));
        }
    }

    // One device has one lock, whichever name it is opened by.
    void shouldFindTheDeviceBusyUnderAnyOfItsNames_data()
    {
        QTest::addColumn<bool>("heldByLink");
        QTest::newRow("held through the link, asked for by its own name") << true;
        QTest::newRow("held by its own name, asked for through the link") << false;
    }
    // A running watch holds the device under one name while a read asks for it under the other.
    // The rows swap the two names, so neither order may get past the lock.
    void shouldFindTheDeviceBusyUnderAnyOfItsNames()
    {
        QFETCH(bool, heldByLink);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        QProcess watch;
        rig.start(watch, {"watch", "--device", heldByLink ? reader.linkPath() : reader.slavePath(), "--settings",
                          rig.iniPath()});
        // The first request shows that the watch has opened the device. Starting the read sooner
        // could let it win the race for the lock.
        QTRY_VERIFY_WITH_TIMEOUT(!reader.requests().isEmpty(), 10000);
        const Run second = rig.run({"read", "03", "--device", heldByLink ? reader.slavePath() : reader.linkPath(),
                                    "--settings", rig.iniPath()});
        // The watch has no --count and is stopped here, before the read's result is checked. Being
        // terminated counts as a normal end, so its exit code must be Success.
        watch.terminate();
        QCOMPARE(Rig::finish(watch).exitCode, exitcode::Success);
        QCOMPARE(second.exitCode, exitcode::PortError);
        // 16 is EBUSY on Linux, so the read failed on the held device and not on a missing one.
        QVERIFY2(second.err.contains(tavo::link::texts::ErrorCode + "16"), qPrintable(second.err));
    }

    void shouldListTheMappedPorts()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader(12);
        rig.writeIni();
        const Run run = rig.run({"ports", "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Success);
        // Fields are parted by tabs: the port number, the device path and three columns that show
        // a dash here.
        QVERIFY2(run.lines().contains(QStringLiteral("12\t%1\t-\t-\t-").arg(reader.linkPath())), qPrintable(run.out));
        const Run json = rig.run({"ports", "--json", "--settings", rig.iniPath()});
        bool found = false;
        // Other ports may be listed too, so one line with both the number and the device is
        // enough.
        for (const QString &line : json.lines()) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            found = found || (o.value("port").toInt() == 12 && o.value("device").toString() == reader.linkPath());
        }
        QVERIFY2(found, qPrintable(json.out));
    }

    // Needs no settings file and no reader, so writeIni is not called.
    void shouldPrintItsVersionAndHelp()
    {
        Rig rig;
        const Run version = rig.run({"--version"});
        QCOMPARE(version.exitCode, 0);
        // The project version macro is a string literal joined to the name at compile time, so the
        // program must have been built with the same version as this test.
        QCOMPARE(version.out.trimmed(), QStringLiteral("tavo-cli " TAVO_PROJECT_VERSION));
        const Run help = rig.run({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("Exit status")));
    }
};

// Provides a main with a QCoreApplication: there is an event loop for the processes and timed
// waits, but no display is needed. The moc file is included below because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_cli_commands.moc"
