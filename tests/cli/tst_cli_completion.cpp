// tavo-cli's bash completion, as bash runs it: the script sourced into a real
// bash, the words of a command line given, and the real tavo-cli asked for
// its options.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString Cli = QStringLiteral(TAVO_CLI_EXE);
const QStringList AllPages{"01", "02", "03", "08", "09", "10", "11", "12"};
const QStringList WritablePages{"01", "02", "08", "09", "10", "11", "12"};
} // namespace

class TestCompletion : public QObject {
    Q_OBJECT

    QTemporaryDir m_dev; // stands for /dev: the serial devices this machine has

    // What bash offers for the last of words, the program's name first.
    QStringList complete(const QStringList &words)
    {
        QProcess bash;
        bash.start(QStringLiteral("bash"),
                   QStringList{"--norc", "--noprofile", "-c",
                               "source \"$1\"; _tavo_cli_dev=$2; shift 2; COMP_WORDS=(\"$@\"); "
                               "COMP_CWORD=$(($# - 1)); _tavo_cli \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" "
                               "\"${COMP_WORDS[COMP_CWORD - 1]}\"; printf '%s\\n' \"${COMPREPLY[@]}\"",
                               "bash", QStringLiteral(COMPLETION_SCRIPT), m_dev.path(), Cli} +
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
                                   << QStringList{"lock", "ports", "read", "version", "watch", "write"};
        QTest::newRow("a command begun") << QStringList{"w"} << QStringList{"watch", "write"};
        QTest::newRow("an option begun") << QStringList{"--dev"} << QStringList{"--device"};
        QTest::newRow("a page to read") << QStringList{"read", ""} << AllPages;
        QTest::newRow("a page to write, after an option") << QStringList{"--json", "write", ""} << WritablePages;
        QTest::newRow("a page to lock, begun") << QStringList{"lock", "0"} << QStringList{"01", "02", "08", "09"};
        QTest::newRow("nothing after the page") << QStringList{"read", "03", ""} << QStringList{};
        QTest::newRow("a port number") << QStringList{"version", "--port", ""} << ports;
        QTest::newRow("a port number begun")
            << QStringList{"--port", "4"}
            << QStringList{"4", "40", "41", "42", "43", "44", "45", "46", "47", "48", "49"};
        QTest::newRow("a command after a port") << QStringList{"--port", "3", "r"} << QStringList{"read"};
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

    // The options come from the program's own --help, so none is missed.
    void shouldOfferEveryOptionTheProgramHas()
    {
        const QStringList offered = complete({"read", "03", "--"});
        for (const char *option : {"--port", "--device", "--settings", "--password", "--json", "--log", "--log-file",
                                   "--yes", "--count", "--unique", "--help", "--version"})
            QVERIFY2(offered.contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(TestCompletion)
#include "tst_cli_completion.moc"
