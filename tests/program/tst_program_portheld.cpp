// A reader's device that another process holds, as the operator meets it in
// the console and in tavo-cli: a terminal program's flock on the device, and
// a lock file in the system's lock folder whose process is alive (which
// holds root off too, as CI runs). And the other way round: while the
// console or tavo-cli holds the device, a terminal program finds it busy.

#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "tests/console/consoletestkit.h"
#include "tests/link/portholders.h"
#include "tests/program/programfixture.h"

#include <QApplication>
#include <QScopeGuard>

using namespace app;
namespace texts = tavo::link::texts;
using holdertest::FlockProbe;

namespace {
// The line below "Error code 16" that names who holds the port.
QString holdsThisPort(const QString &who) { return QStringLiteral("Device busy: %1 holds this port.").arg(who); }

// The other process of a row, holding the device until it is destroyed.
struct OtherHolder {
    std::unique_ptr<holdertest::FlockHolder> flock;
    std::unique_ptr<holdertest::Sleeper> sleeper;
    std::unique_ptr<holdertest::LockFile> lockFile;
    QString who; // as the hint names it
};
} // namespace

class TestPortHeld : public QObject {
    Q_OBJECT

private slots:
    void init() { failOnWarnings(); }

    void shouldNameWhoHoldsTheDeviceInBothFrontEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("flock, as tio and picocom hold it") << "flock";
        QTest::newRow("a lock file of a live process, as minicom leaves it") << "lock file";
    }
    void shouldNameWhoHoldsTheDeviceInBothFrontEnds()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("lock file") && !holdertest::LockFile::canWrite())
            QSKIP("the lock folder is not writable here");
        Fixture f;
        f.addReader(7);
        VirtualReader &held = f.addReader(4);
        f.writeIni("[General]\nPort=7\n");
        f.start();
        f.messages.clear();

        OtherHolder other;
        if (how == QLatin1String("flock")) {
            other.flock = std::make_unique<holdertest::FlockHolder>(held.slavePath());
            QVERIFY(other.flock->holds());
            other.who = QStringLiteral("flock (pid %1)").arg(other.flock->pid());
        } else {
            other.sleeper = std::make_unique<holdertest::Sleeper>();
            other.lockFile = std::make_unique<holdertest::LockFile>(held.slavePath(),
                                                                    holdertest::minicomLockText(other.sleeper->pid()));
            QVERIFY2(other.lockFile->isWritten(), qPrintable(other.lockFile->path()));
            other.who = QStringLiteral("sleep (pid %1)").arg(other.sleeper->pid());
        }

        kit::pick(f.window(), ctl::cmbComms, QStringLiteral("4"));
        QCOMPARE(f.messages.size(), 2);
        const QStringList box = f.messages.first().text.split(QStringLiteral("\r\n"));
        QCOMPARE(f.messages.first().icon, Icon::Information);
        QCOMPARE(box.first(), QStringLiteral("Error code 16"));
        QVERIFY2(box.size() > 1 && box.at(1) == holdsThisPort(other.who), qPrintable(box.join('|')));
        QCOMPARE(f.messages.last(), critical(texts::CheckPort.arg("4")));
        QCOMPARE(f.colour(ctl::cmbComms), tavo::console::colours::Yellow);

        clitest::Rig rig;
        rig.writeIni();
        const clitest::Run run = rig.run({"version", "--device", held.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, 6); // the port could not be opened
        const QStringList said = run.err.split(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("tavo-cli: cannot open %1: Error code 16").arg(held.linkPath())),
                 qPrintable(run.err));
        QVERIFY2(said.contains(QStringLiteral("tavo-cli: ") + holdsThisPort(other.who)), qPrintable(run.err));
        QVERIFY(held.requests().isEmpty());
        if (other.lockFile)
            QCOMPARE(other.lockFile->text(), holdertest::minicomLockText(other.sleeper->pid()));
    }

    // The console and tavo-cli take the flock a terminal program looks for,
    // and a second tavo-cli is told which of them holds the device.
    void shouldHoldTheDeviceSoOthersFindItBusy_data()
    {
        QTest::addColumn<bool>("console");
        QTest::newRow("tavo-cli watch") << false;
        QTest::newRow("the console") << true;
    }
    void shouldHoldTheDeviceSoOthersFindItBusy()
    {
        QFETCH(bool, console);
        clitest::Rig rig;
        VirtualReader &reader = rig.addReader(1);
        rig.writeIni("Port=1\r\n");
        const FlockProbe terminalProgram(reader.slavePath()); // opened before anyone holds the device
        QProcess holder;
        const auto ending = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished(5000);
        });
        if (console) {
            // The console keeps Settings.INI beside itself.
            const QString exe = rig.path(QStringLiteral("tavo"));
            QVERIFY(QFile::copy(QStringLiteral(TAVO_EXE), exe));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            holder.setProcessEnvironment(env);
            holder.start(exe, {});
        } else {
            rig.start(holder, {"watch", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        }
        QVERIFY(holder.waitForStarted(5000));
        const qint64 pid = holder.processId();
        QTRY_VERIFY_WITH_TIMEOUT(!reader.requests().isEmpty(), 20000); // it has the line
        QCOMPARE(terminalProgram.tryLock(), FlockProbe::Refused);

        const clitest::Run run = rig.run({"version", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, 6);
        const QString who = console ? QStringLiteral("the console (tavo, pid %1)").arg(pid)
                                    : QStringLiteral("tavo-cli (pid %1)").arg(pid);
        QVERIFY2(run.err.split(QLatin1Char('\n')).contains(QStringLiteral("tavo-cli: ") + holdsThisPort(who)),
                 qPrintable(run.err));

        holder.terminate(); // as a service manager stops it: the port is let go
        const clitest::Run ended = clitest::Rig::finish(holder, 10000);
        QVERIFY2(ended.exitCode >= 0, qPrintable(ended.err));
        QCOMPARE(terminalProgram.tryLock(), FlockProbe::Taken);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestPortHeld test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_portheld.moc"
