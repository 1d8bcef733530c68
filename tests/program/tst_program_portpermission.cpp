// An operator who may not open the reader's device (not in the group
// dialout), in the console and in tavo-cli. The device is a real terminal, a
// pseudo-terminal whose permissions are taken away, and the whole test runs
// as an ordinary user: root, as CI runs, would open it regardless.

#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "tests/console/consoletestkit.h"
#include "tests/program/ordinaryuser.h"
#include "tests/program/programfixture.h"

#include <QApplication>

using namespace app;
namespace texts = tavo::link::texts;

namespace {
const QString UsermodLine = QStringLiteral("sudo usermod -aG dialout $USER");

OrdinaryUser *user = nullptr;

// A terminal device that exists but that this user may not open.
bool refuse(VirtualReader &reader) { return QFile::setPermissions(reader.slavePath(), QFileDevice::Permissions()); }
} // namespace

class TestPortPermission : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!user->isOrdinary())
            QSKIP("root could not become the user nobody");
        for (const QString &name : {QStringLiteral("tavo"), QStringLiteral("tavo-cli")})
            QVERIFY2(QFileInfo(user->program(name)).isExecutable(),
                     qPrintable(name + " is not where this user reaches"));
    }
    void init() { failOnWarnings(); }

    void shouldShowWhatToDoInTheConsolesBox()
    {
        Fixture f;
        f.addReader(7);
        VirtualReader &refused = f.addReader(4);
        QVERIFY(refuse(refused));
        f.writeIni("[General]\nPort=7\n");
        f.start();
        f.messages.clear();

        kit::pick(f.window(), ctl::cmbComms, QStringLiteral("4"));
        QCOMPARE(f.messages.size(), 2);
        const Message box = f.messages.first();
        QCOMPARE(box.icon, Icon::Information);
        const QStringList lines = box.text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.first(), texts::ErrorCode + "13"); // the system's own text first
        QVERIFY2(lines.contains(QStringLiteral("    ") + UsermodLine), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("dialout")) && box.text.contains(QStringLiteral("log out")),
                 qPrintable(box.text));
        QCOMPARE(f.messages.last(), critical(texts::CheckPort.arg("4")));
        QCOMPARE(f.colour(ctl::cmbComms), tavo::console::colours::Yellow);
        QVERIFY(refused.requests().isEmpty());
    }

    // Started from a terminal, the console says it there as well, where the
    // command can be copied from.
    void shouldSayWhatToDoOnTheConsolesTerminal()
    {
        QTemporaryDir folder; // a copy of the program keeps its settings beside itself
        const QString exe = folder.filePath(QStringLiteral("tavo"));
        QVERIFY(QFile::copy(user->program(QStringLiteral("tavo")), exe));
        VirtualReader refused;
        QVERIFY(refused.start());
        QVERIFY(refuse(refused));
        QFile ini(folder.filePath(QStringLiteral("Settings.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nPort=1\n[Ports]\nCOM1=" + refused.slavePath().toUtf8() + '\n');
        for (int n = 2; n <= 50; ++n)
            ini.write(QStringLiteral("COM%1=%2/absent\n").arg(n).arg(folder.path()).toUtf8());
        ini.close();

        QProcess tavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tavo.setProcessEnvironment(env);
        tavo.start(exe, {});
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += tavo.readAllStandardError()).contains(UsermodLine.toUtf8()) ||
                                     tavo.state() == QProcess::NotRunning,
                                 20000);
        tavo.kill(); // the box waits for an OK nobody presses
        tavo.waitForFinished();
        QVERIFY2(said.contains("tavo: Error code 13\n") && said.contains(UsermodLine.toUtf8()), said.constData());
    }

    void shouldSayWhatToDoInTavoCli_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::newRow("a device named") << QStringList{"version", "--device", "@"}
                                        << QStringLiteral("tavo-cli: cannot open @: Error code 13");
        QTest::newRow("a port number") << QStringList{"version", "--port", "3"}
                                       << QStringLiteral("tavo-cli: cannot open port 3 (@): Error code 13");
        // A search that meets the refused port says so, not that there is no reader.
        QTest::newRow("the search") << QStringList{"version"}
                                    << QStringLiteral("tavo-cli:   port 3 (@): Error code 13");
        QTest::newRow("the search before a read")
            << QStringList{"read", "03"} << QStringLiteral("tavo-cli:   port 3 (@): Error code 13");
    }
    void shouldSayWhatToDoInTavoCli()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        clitest::Rig rig;
        rig.setProgram(user->program(QStringLiteral("tavo-cli")));
        VirtualReader &refused = rig.addReader(3);
        QVERIFY(refuse(refused));
        rig.writeIni();
        args.replaceInStrings(QStringLiteral("@"), refused.linkPath());
        said.replace(QStringLiteral("@"), refused.linkPath());

        const clitest::Run run = rig.run(args + QStringList{"--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, 6); // the port could not be opened
        const QStringList lines = run.err.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(said), qPrintable(run.err));
        QCOMPARE(run.err.count(UsermodLine), 1);
        QVERIFY(refused.requests().isEmpty());
        QVERIFY(run.out.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    OrdinaryUser ordinary({QStringLiteral(TAVO_EXE), QStringLiteral(TAVO_CLI_EXE)});
    user = &ordinary;
    QApplication app(argc, argv);
    TestPortPermission test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_portpermission.moc"
