#include "core/settings.h"
#include "sim/virtualreader.h"
#include "tests/core/childlimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using tavo::sim::Fault;
using tavo::sim::VirtualReader;

// The real tavo executable as a child process, asked to end at moments a
// fixture cannot reproduce: before its main loop has run, in the middle of
// the start-up search.
class TestExit : public QObject {
    Q_OBJECT

    // A copy of the program in a scratch folder: it keeps Settings.INI beside itself.
    struct Install {
        QTemporaryDir dir;
        QString exe() const { return dir.filePath(QStringLiteral("tavo")); }
        QString ini() const { return dir.filePath(QStringLiteral("Settings.INI")); }
        QByteArray iniBytes() const
        {
            QFile f(ini());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
    };

    // Every port opens a device that does not exist, except those given.
    static bool prepare(Install &in, const QMap<int, QString> &devices)
    {
        if (!QFile::copy(QStringLiteral(TAVO_EXE), in.exe()))
            return false;
        QByteArray text = "; written by the test\r\n[Sound]\r\nSound1=?\r\n[Ports]\r\n";
        for (int n = 1; n <= 50; ++n)
            text += QStringLiteral("COM%1=%2\r\n")
                        .arg(n)
                        .arg(devices.value(n, in.dir.filePath(QStringLiteral("absent%1").arg(n))))
                        .toUtf8();
        QFile f(in.ini());
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

    static void startChild(QProcess &p, const Install &in,
                           QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProgram(in.exe());
        p.setWorkingDirectory(in.dir.path());
        p.setProcessChannelMode(channels);
        p.start();
    }

    // Whether the program catches SIGTERM yet: before that a signal would
    // only kill it, which is no test of how it ends.
    static bool catchesStopSignal(const QProcess &p)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        return false;
    }

    // How long the program took to end after being asked; -1 if it lives on.
    static qint64 endAfterSignal(QProcess &p, int afterMs)
    {
        QElapsedTimer ready;
        ready.start();
        while (!catchesStopSignal(p) && p.state() == QProcess::Running && ready.elapsed() < 10000)
            QTest::qWait(5);
        QTest::qWait(afterMs);
        if (p.state() != QProcess::Running)
            return -2;
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return t.elapsed();
    }

private slots:
    void shouldEndWhenAskedDuringTheStartUpSearch_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::newRow("in the first wait of the search") << 150;
        QTest::newRow("while stepping through the ports") << 600;
    }
    void shouldEndWhenAskedDuringTheStartUpSearch()
    {
        QFETCH(int, afterMs);
        Install in;
        VirtualReader late; // the search would reach it and remember its port
        QVERIFY(late.start(in.dir.filePath(QStringLiteral("reader"))));
        QVERIFY(prepare(in, {{45, late.linkPath()}}));
        const QByteArray before = in.iniBytes();

        QProcess p;
        startChild(p, in);
        QVERIFY(p.waitForStarted());
        const qint64 took = endAfterSignal(p, afterMs);
        QVERIFY2(took >= 0, took == -1 ? "the program lives on after being asked to end" : "it ended by itself");
        qInfo("ended %lld ms after the request", took);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QTest::qWait(100);
        QVERIFY(late.requests().isEmpty()); // no port opened after Exit
        QCOMPARE(in.iniBytes(), before);    // nothing remembered
    }

    void shouldEndWhenAskedDuringAVersionQuery()
    {
        Install in;
        VirtualReader silent;
        QVERIFY(silent.start(in.dir.filePath(QStringLiteral("silent"))));
        silent.setFault(Fault::Silent);
        VirtualReader good;
        QVERIFY(good.start(in.dir.filePath(QStringLiteral("good"))));
        QVERIFY(prepare(in, {{1, silent.linkPath()}, {2, good.linkPath()}}));
        const QByteArray before = in.iniBytes();

        QProcess p;
        startChild(p, in);
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!silent.requests().isEmpty(), 5000); // the query waits for its reply now
        const qint64 took = endAfterSignal(p, 100);
        QVERIFY2(took >= 0, "the program lives on after being asked to end");
        QCOMPARE(p.exitCode(), 0);
        QTest::qWait(100);
        QVERIFY(good.requests().isEmpty());
        QCOMPARE(in.iniBytes(), before);
        // The port is free for the next start.
        QVERIFY(!QFile::exists(QStringLiteral("/run/lock/LCK..") + QFileInfo(silent.slavePath()).fileName()));
    }

    // Settings.INI that would hold the start in its open (a FIFO) or never
    // end (a device): the window comes up with the defaults, the program
    // says why in one line, hears SIGTERM and leaves the file as it is.
    void shouldStartAndEndWhateverKindOfFileTheSettingsAre_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a FIFO no one writes to") << true;
        QTest::newRow("a link to /dev/zero") << false;
    }
    void shouldStartAndEndWhateverKindOfFileTheSettingsAre()
    {
        QFETCH(bool, fifo);
        Install in;
        QVERIFY(prepare(in, {}));
        QVERIFY(QFile::remove(in.ini()));
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(in.ini()).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), in.ini()));

        QProcess p;
        coretest::limitChild(p, {.memoryBytes = coretest::FewGigabytes});
        startChild(p, in, QProcess::SeparateChannels);
        QVERIFY(p.waitForStarted());
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains(tavo::core::ini::NotReadWarning.toUtf8()),
                                 20000);
        const qint64 took = endAfterSignal(p, 0);
        QVERIFY2(took >= 0, "the program lives on after being asked to end");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        err += p.readAllStandardError();
        QCOMPARE(err.count(tavo::core::ini::NotReadWarning.toUtf8()), 1);
        QCOMPARE(err.count(tavo::core::ini::NotSavedWarning.toUtf8()), 0);
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(in.ini()).constData(), &st), 0);
        QVERIFY(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }

    void shouldEndOnceTheReaderIsFound()
    {
        Install in;
        VirtualReader reader;
        QVERIFY(reader.start(in.dir.filePath(QStringLiteral("reader"))));
        QVERIFY(prepare(in, {{3, reader.linkPath()}}));
        QProcess p;
        startChild(p, in);
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(in.iniBytes().contains("Port=3"), 10000);
        const qint64 took = endAfterSignal(p, 200);
        QVERIFY2(took >= 0, "the program lives on after being asked to end");
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestExit)
#include "tst_program_exit.moc"
