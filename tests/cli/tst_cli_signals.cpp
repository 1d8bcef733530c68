#include "cli/clitexts.h"
#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "transponder/tagtexts.h"

#include <csignal>

using namespace clitest;
namespace tt = tavo::transponder;

// A signal that reaches tavo-cli while it waits for the reader's reply, as
// Ctrl+C or a service manager's SIGTERM would: the exchange is finished, its
// outcome printed and the log closed, and then the program ends by that
// signal, as a shell expects of a program it interrupted.
class TestSignals : public QObject {
    Q_OBJECT

private slots:
    void shouldFinishTheExchangeThenEndByTheSignal_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("read, SIGINT") << QStringList{"read", "08"} << SIGINT
                                      << " 08  0811223344" + tt::readStatus::Unlocked;
        QTest::newRow("write, SIGTERM") << QStringList{"write", "09", "A1A2A3A4A5"} << SIGTERM
                                        << " 09 A1A2A3A4A5" + tt::writeStatus::ProgrammedOk;
        QTest::newRow("lock, SIGINT") << QStringList{"lock", "10", "--yes"} << SIGINT << " 10" + tt::lockStatus::Locked;
        QTest::newRow("version, SIGHUP") << QStringList{"version"} << SIGHUP
                                         << tavo::link::texts::ReaderVersion.arg("1.4");
    }
    void shouldFinishTheExchangeThenEndByTheSignal()
    {
        QFETCH(QStringList, args);
        QFETCH(int, signal);
        QFETCH(QString, outcome);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        QProcess p;
        // The request is out, its reply not yet: the program is inside its wait.
        connect(&reader, &VirtualReader::requestReceived, this, [&p, signal] {
            if (p.state() == QProcess::Running)
                ::kill(pid_t(p.processId()), signal);
        });
        rig.start(p, args + QStringList{"--log-file", rig.logPath(), "--device", reader.linkPath(), "--settings",
                                        rig.iniPath()});
        const Run run = Rig::finish(p);
        QCOMPARE(reader.requests().size(), 1);
        QCOMPARE(run.lines().value(0), outcome);
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), signal);
        const QStringList body = logBody(rig.logPath());
        QCOMPARE(body.size(), 4); // title, request, reply, and the empty line that closes the group
        QCOMPARE(body.value(2),
                 tavo::link::texts::ReplyMark +
                     QString::fromLatin1(reader.model().respond(reader.requests().first()).toHex().toUpper()));
        QCOMPARE(body.value(3), QString());
    }

    // The signal comes during the version query that finds the remembered
    // port's reader, before the command's own request.
    void shouldSendNothingOfTheCommandsOwnAfterTheSignal()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader(3);
        rig.writeIni("Port=3\r\n");
        QProcess p;
        connect(&reader, &VirtualReader::requestReceived, this, [&p] {
            if (p.state() == QProcess::Running)
                ::kill(pid_t(p.processId()), SIGTERM);
        });
        rig.start(p, {"write", "02", "AB", "--log-file", rig.logPath(), "--settings", rig.iniPath()});
        const Run run = Rig::finish(p);
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), SIGTERM);
        QCOMPARE(reader.requests(), QList{QByteArray::fromHex("01010302")}); // the version query alone
        QVERIFY(run.out.isEmpty());
        const QStringList body = logBody(rig.logPath());
        QCOMPARE(body.size(), 4); // the version query's whole group
        QCOMPARE(body.value(0), tavo::link::texts::VersionTitle);
    }

    // A watch with a long interval is nearly always between its cycles, or,
    // with its reader unplugged, waiting to open the line again: a stop there
    // ends it at once (a service manager would not wait for the interval),
    // after the cycle under way and with its log closed.
    void shouldEndAWatchAtOnceWhileItWaits_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("unplugged");
        QTest::newRow("SIGINT between cycles") << SIGINT << false;
        QTest::newRow("SIGTERM between cycles") << SIGTERM << false;
        QTest::newRow("SIGHUP between cycles") << SIGHUP << false;
        QTest::newRow("SIGTERM with the reader unplugged") << SIGTERM << true;
    }
    void shouldEndAWatchAtOnceWhileItWaits()
    {
        QFETCH(int, signal);
        QFETCH(bool, unplugged);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        QProcess p;
        rig.start(p, {"watch", "--interval", "60000", "--log-file", rig.logPath(), "--device", reader.linkPath(),
                      "--settings", rig.iniPath()});
        // Unplugged inside the first cycle's wait: the next cycle finds the
        // line closed and waits the interval to open it again.
        if (unplugged)
            connect(&reader, &VirtualReader::requestReceived, &reader, &VirtualReader::stop);
        const QByteArray waiting = unplugged ? "closed" : "A1B2C3"; // the first cycle's tag; the next is a minute away
        QByteArray seen;
        QTRY_VERIFY_WITH_TIMEOUT(
            (seen += unplugged ? p.readAllStandardError() : p.readAllStandardOutput()).contains(waiting), 10000);
        ::kill(pid_t(p.processId()), signal);
        // Far less than the interval, on however busy a machine.
        const Run run = Rig::finish(p, 20000);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        // Title, request, the one reply (none when unplugged), and the empty line that closes the group.
        const QStringList body = logBody(rig.logPath());
        QCOMPARE(body.size(), unplugged ? 3 : 4);
        QCOMPARE(body.last(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_cli_signals.moc"
