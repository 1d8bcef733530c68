#include "cli/clitexts.h"
#include "cli/passwordsources.h"
#include "core/regularfile.h"
#include "tests/cli/clirun.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;
namespace texts = tavo::cli::texts;

namespace {
// The tag's own password: a guarded page reads only with it.
constexpr quint8 TagPassword = 0x3C;
const QString TagPasswordText = QStringLiteral("3C");
const QString Variable = QString::fromLatin1(tavo::cli::password::EnvironmentVariable);

// Where a run takes its password from; none of them given by default.
struct Sources {
    QStringList args;               // --password HH, for one
    std::optional<QByteArray> file; // --password-file: a file holding this
    std::optional<QString> variable;
    int fileMode = 0600;
};

// The command, its password as this row gives it, and the one that must be sent.
struct SourceRow {
    QStringList command = {"read", "08"};
    Sources sources;
    QString sent;
};
} // namespace
Q_DECLARE_METATYPE(Sources)
Q_DECLARE_METATYPE(SourceRow)

// The tag's password kept out of the command line: --password-file and
// TAVO_PASSWORD, what wins over what, what is refused before anything is sent,
// and what the process list shows while the password is in use.
class TestPassword : public QObject {
    Q_OBJECT

    // Writes the sources' file (if any) and starts tavo-cli with them, its
    // environment holding the variable only as the sources say.
    static void start(Rig &rig, QProcess &p, const QStringList &args, const Sources &sources)
    {
        QStringList all = args + sources.args;
        if (sources.file) {
            const QString path = rig.path(QStringLiteral("password"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(*sources.file) != sources.file->size())
                qFatal("cannot write %s", qPrintable(path));
            f.close();
            if (::chmod(QFile::encodeName(path).constData(), mode_t(sources.fileMode)) != 0)
                qFatal("cannot set the mode of %s", qPrintable(path));
            all << "--password-file" << path;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(Variable);
        if (sources.variable)
            environment.insert(Variable, *sources.variable);
        p.setProcessEnvironment(environment);
        rig.start(p, all);
    }
    static Run run(Rig &rig, const QStringList &args, const Sources &sources)
    {
        QProcess p;
        start(rig, p, args, sources);
        return Rig::finish(p);
    }
    static QStringList onLine(const Rig &rig, const VirtualReader &reader)
    {
        return {"--device", reader.linkPath(), "--settings", rig.iniPath()};
    }

private slots:
    // The requests are those of the same command with --password and the
    // password that must win: the password from wherever it came rides in
    // each of them.
    void shouldSendThePasswordThatWins_data()
    {
        QTest::addColumn<SourceRow>("row");
        QTest::newRow("from the file") << SourceRow{.sources = {.file = "3C\n"}, .sent = "3C"};
        QTest::newRow("from the file, CR LF and blanks after it")
            << SourceRow{.sources = {.file = "3c \t\r\n"}, .sent = "3C"};
        QTest::newRow("from the file, its first line only") << SourceRow{.sources = {.file = "3C\nFF\n"}, .sent = "3C"};
        QTest::newRow("from the file, no line end") << SourceRow{.sources = {.file = "3C"}, .sent = "3C"};
        QTest::newRow("from a file of 4 KiB") << SourceRow{
            .sources = {.file = "3C\n" + QByteArray(tavo::cli::password::MaxFileBytes - 3, '#')}, .sent = "3C"};
        QTest::newRow("from the variable") << SourceRow{.sources = {.variable = "3c"}, .sent = "3C"};
        QTest::newRow("--password over the file")
            << SourceRow{.sources = {.args = {"--password", "3C"}, .file = "5A\n"}, .sent = "3C"};
        QTest::newRow("--password over the variable")
            << SourceRow{.sources = {.args = {"--password", "3C"}, .variable = "5A"}, .sent = "3C"};
        QTest::newRow("the file over the variable")
            << SourceRow{.sources = {.file = "3C\n", .variable = "5A"}, .sent = "3C"};
        // Wrong, but sent as it is: the tag refuses it.
        QTest::newRow("a wrong password from the file") << SourceRow{.sources = {.file = "5A\n"}, .sent = "5A"};
        QTest::newRow("--password over a file that is none")
            << SourceRow{.sources = {.args = {"--password", "3C"}, .file = ""}, .sent = "3C"};
        QTest::newRow("write, from the variable")
            << SourceRow{.command = {"write", "09", "0102030405"}, .sources = {.variable = "3C"}, .sent = "3C"};
        QTest::newRow("lock, from the file")
            << SourceRow{.command = {"lock", "10", "--yes"}, .sources = {.file = "3C\n"}, .sent = "3C"};
        QTest::newRow("dump, from the file")
            << SourceRow{.command = {"dump"}, .sources = {.file = "3C\n"}, .sent = "3C"};
    }
    void shouldSendThePasswordThatWins()
    {
        QFETCH(SourceRow, row);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        reader.model().setPassword(TagPassword);
        rig.writeIni();
        const Run given = run(rig, row.command + onLine(rig, reader), row.sources);
        const bool right = row.sent == TagPasswordText;
        QVERIFY2(given.exitCode == (right ? exitcode::Success : exitcode::TagRefused), qPrintable(given.err));
        const QList<QByteArray> sent = reader.requests();
        QVERIFY(!sent.isEmpty());

        // The same again on a tag as it was, the password on the command line.
        Rig again;
        VirtualReader &same = again.addReader();
        same.model().setPassword(TagPassword);
        again.writeIni();
        const Run plain = run(again, row.command + onLine(again, same) + QStringList{"--password", row.sent}, {});
        QCOMPARE(plain.exitCode, given.exitCode);
        QCOMPARE(sent, same.requests());
    }

    // Each is a usage error, told without the text it holds, before the line
    // is opened.
    void shouldRefuseAPasswordThatIsNoneWithNothingSent_data()
    {
        QTest::addColumn<Sources>("sources");
        QTest::addColumn<QString>("why"); // %1 the file's path
        const QString unread = texts::PasswordFileUnread;
        QTest::newRow("a file that is not there")
            << Sources{.args = {"--password-file", "%1"}} << unread.arg("%1", std::strerror(ENOENT));
        QTest::newRow("a FIFO, which nobody feeds")
            << Sources{.args = {"--password-file", "%1"}} << unread.arg("%1", tavo::core::regularfile::NotRegular);
        QTest::newRow("a folder") << Sources{.args = {"--password-file", "%1"}}
                                  << unread.arg("%1", std::strerror(EISDIR));
        QTest::newRow("a file larger than 4 KiB")
            << Sources{.file = "3C\n" + QByteArray(tavo::cli::password::MaxFileBytes - 2, '#')}
            << unread.arg("%1", texts::PasswordFileTooLarge);
        QTest::newRow("an empty file") << Sources{.file = ""} << unread.arg("%1", texts::PasswordFileEmpty);
        QTest::newRow("not hex") << Sources{.file = "G7Q9\n"} << unread.arg("%1", texts::PasswordFileNotHex);
        QTest::newRow("one digit") << Sources{.file = "3\n"} << unread.arg("%1", texts::PasswordFileNotHex);
        QTest::newRow("an empty first line")
            << Sources{.file = "\n3C\n"} << unread.arg("%1", texts::PasswordFileNotHex);
        QTest::newRow("a blank before it") << Sources{.file = " 3C\n"} << unread.arg("%1", texts::PasswordFileNotHex);
        QTest::newRow("a variable that is not hex") << Sources{.variable = "G7Q9"} << texts::PasswordEnvironmentNotHex;
        QTest::newRow("a variable set but empty") << Sources{.variable = ""} << texts::PasswordEnvironmentNotHex;
        QTest::newRow("a bad file, a good variable")
            << Sources{.file = "G7Q9\n", .variable = "3C"} << unread.arg("%1", texts::PasswordFileNotHex);
    }
    void shouldRefuseAPasswordThatIsNoneWithNothingSent()
    {
        QFETCH(Sources, sources);
        QFETCH(QString, why);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        reader.model().setPassword(TagPassword);
        rig.writeIni();
        const QString path = rig.path(QStringLiteral("password"));
        if (QTest::currentDataTag() == QLatin1String("a FIFO, which nobody feeds"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (QTest::currentDataTag() == QLatin1String("a folder"))
            QVERIFY(QDir().mkdir(path));
        sources.args.replaceInStrings(QStringLiteral("%1"), path);
        const Run run = TestPassword::run(rig, QStringList{"read", "08"} + onLine(rig, reader), sources);
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(why.arg(path)), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("G7Q9")), qPrintable(run.err));
        QVERIFY(reader.requests().isEmpty());
        QCOMPARE(run.out, QString());
    }

    // The variable is for the commands that send a password; a bad one does
    // not stop the others.
    void shouldLeaveTheVariableToTheCommandsThatSendAPassword_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("ports") << QStringList{"ports"};
        QTest::newRow("version") << QStringList{"version"};
        QTest::newRow("watch") << QStringList{"watch", "--count", "1"};
    }
    void shouldLeaveTheVariableToTheCommandsThatSendAPassword()
    {
        QFETCH(QStringList, command);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const Run run = TestPassword::run(rig, command + onLine(rig, reader), {.variable = "G7Q9"});
        QVERIFY2(run.exitCode == exitcode::Success, qPrintable(run.err));
        QCOMPARE(run.err, QString());
    }

    void shouldWarnOfAFileOtherUsersCanRead_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("warned");
        QTest::newRow("0600, its owner's alone") << 0600 << false;
        QTest::newRow("0400, its owner's alone") << 0400 << false;
        QTest::newRow("0640, its group's too") << 0640 << true;
        QTest::newRow("0604, everyone's") << 0604 << true;
        QTest::newRow("0644") << 0644 << true;
    }
    void shouldWarnOfAFileOtherUsersCanRead()
    {
        QFETCH(int, mode);
        QFETCH(bool, warned);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        reader.model().setPassword(TagPassword);
        rig.writeIni();
        const Run run =
            TestPassword::run(rig, QStringList{"read", "08"} + onLine(rig, reader), {.file = "3C\n", .fileMode = mode});
        QVERIFY2(run.exitCode == exitcode::Success, qPrintable(run.err));
        const QString warning = texts::Program + QStringLiteral(": ") +
                                texts::PasswordFileShared.arg(rig.path(QStringLiteral("password"))) + '\n';
        QCOMPARE(run.err, warned ? warning : QString());
    }

    // Read while the child waits inside its exchange with a reader that
    // answers late: the command line of a password given by file or by the
    // variable does not hold it, as one given by --password does.
    void shouldKeepThePasswordOutOfTheProcessList_data()
    {
        QTest::addColumn<Sources>("sources");
        QTest::addColumn<bool>("listed");
        QTest::newRow("--password, listed") << Sources{.args = {"--password", "3C"}} << true;
        QTest::newRow("--password-file") << Sources{.file = "3C\n"} << false;
        QTest::newRow("TAVO_PASSWORD") << Sources{.variable = "3C"} << false;
    }
    void shouldKeepThePasswordOutOfTheProcessList()
    {
        QFETCH(Sources, sources);
        QFETCH(bool, listed);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        reader.model().setPassword(TagPassword);
        reader.setFault(Fault::Late);
        rig.writeIni();
        QProcess p;
        QByteArray commandLine;
        bool running = false;
        connect(&reader, &VirtualReader::requestReceived, this, [&] {
            QFile f(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
            if (commandLine.isEmpty() && f.open(QIODevice::ReadOnly))
                commandLine = f.readAll();
            running = p.state() == QProcess::Running;
        });
        start(rig, p, QStringList{"read", "08"} + onLine(rig, reader), sources);
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::NoReply);
        QVERIFY(running);
        const QList<QByteArray> args = commandLine.split('\0');
        QVERIFY2(args.contains("read") && args.contains("08"), commandLine.constData());
        QCOMPARE(args.contains("3C"), listed);
    }
};

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_cli_password.moc"
