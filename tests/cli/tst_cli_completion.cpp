// tavo-cli's bash completion, as bash runs it: the script sourced into a real
// bash, the words of a command line given, and the real tavo-cli asked for
// its options; and as a user meets it, in an interactive bash on a terminal
// of its own, where readline puts the completion on the line.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace {
const QString Cli = QStringLiteral(TAVO_CLI_EXE);
const QStringList AllPages{"01", "02", "03", "08", "09", "10", "11", "12"};
const QStringList WritablePages{"01", "02", "08", "09", "10", "11", "12"};

// What a command run by mistake leaves behind, in the folder bash works in.
const QString Marker = QStringLiteral("made-by-completion");
// Device names a shell would read as something else: a command to run, a
// variable, two words, the start of a quoted text.
const QStringList ShellSyntaxNames{"ttyUSB-c$(touch made-by-completion)",
                                   "ttyUSB-b`touch made-by-completion`",
                                   "ttyUSB-h${HOME}",
                                   "ttyUSB-a b",
                                   "ttyUSB-\"q",
                                   "ttyUSB-r",
                                   "ttyUSB-'s"};

bool makeFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// The completion sourced, pointed at a folder of devices; tavo-cli a function
// that shows each word it is given, so a line shows how bash reads it, but
// answers --help as the real one, whose commands the completion knows by it.
const char *const BashRc = R"(PS1='tavo$ '
PS2='more> '
unset PROMPT_COMMAND
HISTFILE=
bind 'set bell-style none'
bind 'set completion-display-width 0'
source "$TAVO_COMPLETION_SCRIPT"
_tavo_cli_dev=$TAVO_DEV
tavo-cli() { if [[ $1 == --help ]]; then "$TAVO_CLI" --help; else printf 'arg[%s]\n' "$@"; fi; }
)";
const QByteArray Prompt = "tavo$ ";

// An interactive bash on a pseudo-terminal this test holds, typed at as a
// user types, read as the terminal shows it.
class InteractiveBash {
public:
    // Runs in folder, which holds the devices, and is its HOME too.
    explicit InteractiveBash(const QString &folder)
    {
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        QFile rc(folder + QStringLiteral("/bashrc"));
        if (bash.isEmpty() || !rc.open(QIODevice::WriteOnly) || rc.write(BashRc) < 0 || !rc.flush())
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
        environment.insert(QStringLiteral("INPUTRC"), QStringLiteral("/dev/null"));
        environment.insert(QStringLiteral("HOME"), folder);
        environment.insert(QStringLiteral("TAVO_COMPLETION_SCRIPT"), QStringLiteral(COMPLETION_SCRIPT));
        environment.insert(QStringLiteral("TAVO_DEV"), folder);
        environment.insert(QStringLiteral("TAVO_CLI"), Cli);
        startBash(bash.toLocal8Bit(), {"bash", "--noprofile", "--rcfile", rc.fileName().toLocal8Bit(), "-i"},
                  environment.toStringList(), folder.toLocal8Bit());
    }
    ~InteractiveBash()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    InteractiveBash(const InteractiveBash &) = delete;
    InteractiveBash &operator=(const InteractiveBash &) = delete;

    bool type(const QByteArray &keys) { return ::write(m_master, keys.constData(), keys.size()) == keys.size(); }

    // What the terminal shows from where the last read ended up to and with
    // text, once it has shown; nothing if it does not within a few seconds.
    std::optional<QByteArray> readUntil(const QByteArray &text)
    {
        const QDeadlineTimer deadline(10000);
        qsizetype at = -1;
        while (m_master >= 0 && (at = m_shown.indexOf(text)) < 0 && !deadline.hasExpired()) {
            pollfd ready{m_master, POLLIN, 0};
            const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) // bash has ended: its side of the terminal is closed
                break;
            m_shown.append(buffer, n);
        }
        if (at < 0)
            return std::nullopt;
        const QByteArray shown = m_shown.left(at + text.size());
        m_shown.remove(0, shown.size());
        return shown;
    }
    // What the terminal showed that no read has taken: for a failure's message.
    QByteArray unread() const { return m_shown; }

private:
    void startBash(const QByteArray &path, const QByteArrayList &arguments, const QStringList &environment,
                   const QByteArray &folder)
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0)
            return;
        m_master = master;
        const char *slave = ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
        if (!slave)
            return;
        const QByteArray slavePath(slave);
        // Wide enough that no line is scrolled or wrapped.
        const winsize size{50, 400, 0, 0};
        ::ioctl(master, TIOCSWINSZ, &size);

        // All the child needs is made before the fork: between fork and exec
        // only calls that are safe there.
        QByteArrayList environmentBytes;
        for (const QString &entry : environment)
            environmentBytes << entry.toLocal8Bit();
        std::vector<char *> argv;
        for (const QByteArray &argument : arguments)
            argv.push_back(const_cast<char *>(argument.constData()));
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (const QByteArray &entry : environmentBytes)
            envp.push_back(const_cast<char *>(entry.constData()));
        envp.push_back(nullptr);

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setsid(); // a session of its own, with the terminal as its controlling one
            const int terminal = ::open(slavePath.constData(), O_RDWR);
            if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) < 0 || ::chdir(folder.constData()) < 0)
                ::_exit(127);
            ::dup2(terminal, STDIN_FILENO);
            ::dup2(terminal, STDOUT_FILENO);
            ::dup2(terminal, STDERR_FILENO);
            ::close(terminal);
            ::close(master);
            ::execve(path.constData(), argv.data(), envp.data());
            ::_exit(127);
        }
        m_pid = pid;
    }

    int m_master = -1;
    pid_t m_pid = -1;
    QByteArray m_shown;
};

// The lines between the one typed and the prompt shown again.
QStringList linesShown(const QByteArray &shown)
{
    QStringList lines = QString::fromUtf8(shown).split(QStringLiteral("\r\n"));
    if (lines.size() < 2)
        return {};
    return lines.mid(1, lines.size() - 2);
}
} // namespace

class TestCompletion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dev; // stands for /dev: the serial devices this machine has

    // What bash offers for the last of words, the program's name first, its
    // devices in dev (which bash works in), or else in m_dev.
    QStringList complete(const QStringList &words, QString dev = {})
    {
        if (dev.isEmpty())
            dev = m_dev.path();
        QProcess bash;
        bash.setWorkingDirectory(dev);
        bash.start(QStringLiteral("bash"),
                   QStringList{"--norc", "--noprofile", "-c",
                               "source \"$1\"; _tavo_cli_dev=$2; shift 2; COMP_WORDS=(\"$@\"); "
                               "COMP_CWORD=$(($# - 1)); _tavo_cli \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" "
                               "\"${COMP_WORDS[COMP_CWORD - 1]}\"; printf '%s\\n' \"${COMPREPLY[@]}\"",
                               "bash", QStringLiteral(COMPLETION_SCRIPT), dev, Cli} +
                       words);
        if (!bash.waitForFinished(30000))
            return {QStringLiteral("bash did not finish")};
        QStringList offered =
            QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        offered.sort();
        return offered;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
            QSKIP("no bash");
        for (const char *device : {"serial/by-id/usb-Pellix_Reader_0001-if00", "ttyUSB0", "ttyACM1", "ttyS0"}) {
            QDir(m_dev.path()).mkpath(QFileInfo(m_dev.filePath(QString::fromLatin1(device))).path());
            QFile f(m_dev.filePath(QString::fromLatin1(device)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    void shouldOfferWhatFitsTheWord_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        QStringList ports;
        for (int n = 1; n <= 50; ++n)
            ports << QString::number(n);
        ports.sort();
        QTest::newRow("a command") << QStringList{""}
                                   << QStringList{"batch", "diff",    "dump",    "lock",  "pool", "ports",
                                                  "read",  "restore", "version", "watch", "write"};
        QTest::newRow("a command begun") << QStringList{"w"} << QStringList{"watch", "write"};
        QTest::newRow("an image command begun") << QStringList{"d"} << QStringList{"diff", "dump"};
        QTest::newRow("the page of a batch") << QStringList{"batch", ""} << WritablePages;
        QTest::newRow("what a pool does")
            << QStringList{"pool", ""} << QStringList{"export", "init", "settle", "status"};
        QTest::newRow("an option begun") << QStringList{"--dev"} << QStringList{"--device"};
        QTest::newRow("a page to read") << QStringList{"read", ""} << AllPages;
        QTest::newRow("a page to write, after an option") << QStringList{"--json", "write", ""} << WritablePages;
        QTest::newRow("a page to lock, begun") << QStringList{"lock", "0"} << QStringList{"01", "02", "08", "09"};
        QTest::newRow("nothing after the page") << QStringList{"read", "03", ""} << QStringList{};
        QTest::newRow("nothing after dump") << QStringList{"dump", ""} << QStringList{};
        QTest::newRow("an option of restore") << QStringList{"restore", "--ap"} << QStringList{"--apply-locks"};
        QTest::newRow("a port number") << QStringList{"version", "--port", ""} << ports;
        QTest::newRow("a port number begun")
            << QStringList{"--port", "4"}
            << QStringList{"4", "40", "41", "42", "43", "44", "45", "46", "47", "48", "49"};
        QTest::newRow("a command after a port") << QStringList{"--port", "3", "r"} << QStringList{"read", "restore"};
        QTest::newRow("no guess at a password") << QStringList{"read", "08", "--password", ""} << QStringList{};
        QTest::newRow("a page after a password")
            << QStringList{"read", "--password", "3C", "1"} << QStringList{"10", "11", "12"};
    }
    void shouldOfferWhatFitsTheWord()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QCOMPARE(complete(words), offered);
    }

    // The adapters present, under their lasting names first; not the
    // built-in serial ports every PC shows whether or not anything is there.
    void shouldOfferTheSerialDevicesPresentForADevice()
    {
        const QString dev = m_dev.path();
        QCOMPARE(complete({"version", "--device", ""}),
                 (QStringList{dev + "/serial/by-id/usb-Pellix_Reader_0001-if00", dev + "/ttyACM1", dev + "/ttyUSB0"}));
        QCOMPARE(complete({"version", "--device", dev + "/ttyU"}), QStringList{dev + "/ttyUSB0"});
        // Any other path is completed as a file.
        QCOMPARE(complete({"version", "--device", dev + "/ttyS"}), QStringList{dev + "/ttyS0"});
    }

    // The image restore and diff take, dump's output and the other files
    // are the files of the folder bash works in, however the name is begun.
    void shouldOfferFilesForAFile_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        const QStringList all{"images", "other.json", "tag two.json", "tag.json"};
        QTest::newRow("an image to restore") << QStringList{"restore", ""} << all;
        QTest::newRow("an image to compare, begun")
            << QStringList{"diff", "t"} << QStringList{"tag two.json", "tag.json"};
        QTest::newRow("an image after options")
            << QStringList{"--port", "3", "--json", "restore", "o"} << QStringList{"other.json"};
        QTest::newRow("an image in a folder") << QStringList{"diff", "images/"} << QStringList{"images/a.json"};
        QTest::newRow("an image begun in quotes") << QStringList{"restore", "'tag t"} << QStringList{"tag two.json"};
        QTest::newRow("an image with its blank escaped")
            << QStringList{"diff", "tag\\ t"} << QStringList{"tag two.json"};
        QTest::newRow("nothing after the image") << QStringList{"restore", "tag.json", ""} << QStringList{};
        QTest::newRow("a batch's values and results")
            << QStringList{"batch", "08", "--values", "o"} << QStringList{"other.json"};
        QTest::newRow("dump's output file") << QStringList{"dump", "--output", ""} << all;
        QTest::newRow("dump's output file, begun")
            << QStringList{"dump", "--force", "--output", "ot"} << QStringList{"other.json"};
        QTest::newRow("a settings file") << QStringList{"diff", "tag.json", "--settings", "o"}
                                         << QStringList{"other.json"};
    }
    void shouldOfferFilesForAFile()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("images")));
        QVERIFY(makeFiles(folder.path(), {"other.json", "tag two.json", "tag.json", "images/a.json"}));
        QCOMPARE(complete(words, folder.path()), offered);
    }

    // A device's or a file's name is offered as it is written: nothing in it
    // is run or expanded, a blank does not split it, a quote does not join it
    // to the next. %1 in words is the folder that holds the names.
    void shouldOfferNamesAsTheyAreWritten_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("a device") << QStringList{"version", "--device", "%1/ttyUSB-"};
        QTest::newRow("an image to restore") << QStringList{"restore", "%1/ttyUSB-"};
        QTest::newRow("an image to compare") << QStringList{"diff", "%1/ttyUSB-"};
        QTest::newRow("dump's output file") << QStringList{"dump", "--output", "%1/ttyUSB-"};
    }
    void shouldOfferNamesAsTheyAreWritten()
    {
        QFETCH(QStringList, words);
        QTemporaryDir dev;
        QVERIFY(makeFiles(dev.path(), ShellSyntaxNames));
        QStringList expected;
        for (const QString &name : ShellSyntaxNames)
            expected << dev.filePath(name);
        expected.sort();
        words.last() = words.last().arg(dev.path());
        const QStringList offered = complete(words, dev.path());
        QVERIFY2(!QFile::exists(dev.filePath(Marker)), "a name was run");
        QCOMPARE(offered, expected);
    }

    // At the keyboard: one TAB puts the one device or file that fits on the
    // line, quoted as bash quotes a file name, so that bash reads it back
    // whole and runs nothing. typed is what follows the words before it, %1
    // the folder of devices and files.
    void shouldPutANameOnTheLineAsItIsWritten_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("others"); // files beside it, not serial devices
        const QStringList device{"--device"};
        QTest::newRow("a command") << device << "ttyUSB-c$(touch made-by-completion)"
                                   << "%1/ttyUSB-c" << QStringList{};
        QTest::newRow("a command in backquotes") << device << "ttyUSB-b`touch made-by-completion`"
                                                 << "%1/ttyUSB-b" << QStringList{};
        QTest::newRow("a variable") << device << "ttyUSB-h${HOME}"
                                    << "%1/ttyUSB-h" << QStringList{};
        QTest::newRow("a blank") << device << "ttyUSB-a b"
                                 << "%1/ttyUSB-a" << QStringList{};
        QTest::newRow("a double quote") << device << "ttyUSB-\"q"
                                        << "%1/ttyUSB-" << QStringList{};
        QTest::newRow("a single quote") << device << "ttyUSB-'s"
                                        << "%1/ttyUSB-" << QStringList{};
        QTest::newRow("a path begun in quotes") << device << "ttyUSB-a b"
                                                << "'%1/tty" << QStringList{"ttyS-a b"};
        QTest::newRow("an image named with a command") << QStringList{"restore"} << "tag-c$(touch made-by-completion)"
                                                       << "%1/tag-c" << QStringList{};
        QTest::newRow("an image named with a single quote") << QStringList{"diff"} << "tag-'s"
                                                            << "%1/tag-" << QStringList{};
        QTest::newRow("an output file begun in quotes") << QStringList{"dump", "--output"} << "tag-a b"
                                                        << "'%1/tag" << QStringList{};
    }
    void shouldPutANameOnTheLineAsItIsWritten()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QStringList, others);
        QTemporaryDir dev;
        QVERIFY(makeFiles(dev.path(), others + QStringList{name}));
        InteractiveBash bash(dev.path());
        QVERIFY2(bash.readUntil(Prompt), bash.unread().constData());

        QVERIFY(bash.type("tavo-cli " + before.join(QLatin1Char(' ')).toUtf8() + ' ' + typed.arg(dev.path()).toUtf8() +
                          "\t\n"));
        const std::optional<QByteArray> shown = bash.readUntil("\n" + Prompt);
        QVERIFY2(shown, bash.unread().constData());
        QStringList words;
        for (const QString &line : linesShown(*shown))
            if (line.startsWith(QLatin1String("arg[")) && line.endsWith(QLatin1Char(']')))
                words << line.mid(4, line.size() - 5);
        QVERIFY2(!QFile::exists(dev.filePath(Marker)), "a name was run");
        QCOMPARE(words, before + QStringList{dev.filePath(name)});
    }

    // TAB TAB lists every device or file that fits, each as it is written.
    void shouldListNamesAsTheyAreWritten_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("devices") << "--device";
        QTest::newRow("images to restore") << "restore";
    }
    void shouldListNamesAsTheyAreWritten()
    {
        QFETCH(QString, before);
        QTemporaryDir dev;
        QVERIFY(makeFiles(dev.path(), ShellSyntaxNames));
        InteractiveBash bash(dev.path());
        QVERIFY2(bash.readUntil(Prompt), bash.unread().constData());

        QVERIFY(bash.type("tavo-cli " + before.toUtf8() + ' ' + dev.filePath("ttyUSB-").toUtf8() + "\t\t"));
        const std::optional<QByteArray> shown = bash.readUntil("\n" + Prompt);
        QVERIFY2(shown, bash.unread().constData());
        QStringList listed = linesShown(*shown);
        listed.sort();
        QStringList expected = ShellSyntaxNames;
        expected.sort();
        QVERIFY2(!QFile::exists(dev.filePath(Marker)), "a name was run");
        QCOMPARE(listed, expected);
    }

    // The options come from the program's own --help, so none is missed.
    void shouldOfferEveryOptionTheProgramHas()
    {
        const QStringList offered = complete({"read", "03", "--"});
        for (const char *option :
             {"--port",      "--device",      "--settings", "--password",      "--json",      "--log",
              "--log-file",  "--yes",         "--count",    "--unique",        "--no-reopen", "--full-wait",
              "--interval",  "--verify",      "--output",   "--with-password", "--force",     "--dry-run",
              "--other-tag", "--apply-locks", "--help",     "--version"})
            QVERIFY2(offered.contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(TestCompletion)
#include "tst_cli_completion.moc"
