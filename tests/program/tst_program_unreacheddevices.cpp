// A reader that no port number reaches (a modem-class device, or one known
// by its /dev/serial/by-id/ name alone): the console names it below its "No
// connection Possible!" text and on its terminal, and tavo-cli's port list
// prints its [Ports] line. The devices are the test's own, in a folder that
// stands for /dev.

#include "link/linktexts.h"
#include "link/portnames.h"
#include "tests/cli/clirun.h"
#include "tests/program/programfixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace app;
namespace texts = tavo::link::texts;

namespace {
// "ttyACM0" a device node (a plain file stands for one), "name>target" a link.
bool make(const QString &dev, const QString &entry)
{
    const QString path = dev + QLatin1Char('/') + entry.section(QLatin1Char('>'), 0, 0);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    if (entry.contains(QLatin1Char('>')))
        return QFile::link(entry.section(QLatin1Char('>'), 1), path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

// A modem-class reader that no device database gave a by-id name, and one
// whose node the port numbers' rule does not cover, known by its by-id name.
const QStringList ReaderDevices{"ttyACM0", "ttyCH343USB0",
                                "serial/by-id/usb-Pellix_Reader_0002-if00>../../ttyCH343USB0"};

// The lines below the design's text, @ standing for the folder of devices.
QStringList linesBelow(const QString &iniPath, const QString &dev)
{
    return (texts::UnreachedDevices.arg(iniPath).split(QStringLiteral("\r\n")) +
            QStringList{"COM1=@/ttyACM0", "COM2=@/serial/by-id/usb-Pellix_Reader_0002-if00"})
        .replaceInStrings(QStringLiteral("@"), dev);
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}
} // namespace

class TestUnreachedDevices : public QObject {
    Q_OBJECT

private slots:
    void init() { failOnWarnings(); }

    void shouldNameThemBelowTheSearchsOwnText()
    {
        Fixture f;
        for (const QString &entry : ReaderDevices)
            QVERIFY(make(f.devFolder(), entry));
        QVERIFY(writeFile(f.iniPath(), "[General]\n")); // no [Ports] lines: every number by the rule
        f.start();
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages.first().icon, Icon::Critical);
        const QStringList lines = f.messages.first().text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.mid(0, 2), texts::NoConnection.split(QStringLiteral("\r\n"))); // the design's text first
        QCOMPARE(lines.mid(2), linesBelow(f.iniPath(), f.devFolder()));
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("1"));
    }

    // A device some port number opens is not named: the box says what it always said.
    void shouldNameNoDeviceAPortNumberReaches()
    {
        Fixture f;
        VirtualReader &silent = f.addReader(3, Fault::Silent);
        QVERIFY(make(f.devFolder(), QStringLiteral("ttyACM0>") + silent.slavePath()));
        QVERIFY(writeFile(f.iniPath(), "[Ports]\nCOM3=" + silent.linkPath().toUtf8() + '\n'));
        f.start();
        QCOMPARE(f.messages, (QList{critical(texts::Timeout), critical(texts::NoConnection)}));
    }

    // Started from a terminal, the console says it there as well.
    void shouldSayThemOnTheConsolesTerminal()
    {
        QTemporaryDir folder; // a copy of the program keeps its settings beside itself
        const QString exe = folder.filePath(QStringLiteral("tavo"));
        QVERIFY(QFile::copy(QStringLiteral(TAVO_EXE), exe));
        const QString dev = folder.filePath(QStringLiteral("dev"));
        for (const QString &entry : ReaderDevices)
            QVERIFY(make(dev, entry));
        const QString iniPath = folder.filePath(QStringLiteral("Settings.INI"));
        QVERIFY(writeFile(iniPath, "[General]\n"));

        QProcess tavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVO_TEST_DEV"), dev);
        tavo.setProcessEnvironment(env);
        tavo.start(exe, {});
        const QStringList below = linesBelow(iniPath, dev);
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += tavo.readAllStandardError()).contains(below.last().toUtf8()) ||
                                     tavo.state() == QProcess::NotRunning,
                                 20000);
        tavo.kill(); // the box waits for an OK nobody presses
        tavo.waitForFinished();
        QVERIFY2(said.contains(("tavo: " + below.join(QLatin1Char('\n')) + '\n').toUtf8()), said.constData());
    }

    void shouldPrintTheirPortsLinesInTavoCli()
    {
        clitest::Rig rig;
        const QString dev = rig.path(QStringLiteral("dev"));
        for (const QString &entry : ReaderDevices)
            QVERIFY(make(dev, entry));
        QVERIFY(writeFile(rig.iniPath(), "[General]\n"));
        qputenv("TAVO_TEST_DEV", QFile::encodeName(dev));
        const clitest::Run run = rig.run({"ports", "--settings", rig.iniPath()});
        const clitest::Run json = rig.run({"ports", "--json", "--settings", rig.iniPath()});
        qunsetenv("TAVO_TEST_DEV");

        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'));
        const QString byId = dev + QStringLiteral("/serial/by-id/usb-Pellix_Reader_0002-if00");
        QVERIFY2(lines.contains(QStringLiteral("-\t%1/ttyACM0\t-\t-\t-").arg(dev)), qPrintable(run.out));
        QVERIFY2(lines.contains(QStringLiteral("-\t%1/ttyCH343USB0\t%2\t-\t-").arg(dev, byId)), qPrintable(run.out));
        const QStringList below = linesBelow(rig.iniPath(), dev);
        QVERIFY2(run.out.endsWith(QLatin1Char('\n') + below.join(QLatin1Char('\n')) + QLatin1Char('\n')),
                 qPrintable(run.out));

        QStringList portsLines;
        for (const QString &line : json.lines()) {
            const QString portsLine = QJsonDocument::fromJson(line.toUtf8()).object().value("portsLine").toString();
            if (!portsLine.isEmpty())
                portsLines << portsLine;
        }
        portsLines.sort();
        QCOMPARE(portsLines, below.mid(2));
    }
};

QTEST_MAIN(TestUnreachedDevices)
#include "tst_program_unreacheddevices.moc"
