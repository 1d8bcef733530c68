#include "console/cueplayer.h"
#include "core/regularfile.h"
#include "program/programtexts.h"
#include "tests/core/filefaults.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"

#include <QAction>
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace app;
namespace texts = tavo::program::texts;

namespace {
const QByteArray ReadPage08 = QByteArray::fromHex("010DC80132AA004A01E00108020120DD");

// Frees the test's thread from an open() of a FIFO that waits for the other
// end: after a grace time it keeps opening that other end until it is
// dismissed. A program stuck in open then goes on, and the test fails on
// fired() instead of hanging.
class FifoWatchdog {
public:
    enum class ProgramOpens { ForReading, ForWriting };

    FifoWatchdog(const QString &fifo, ProgramOpens side, std::chrono::milliseconds grace)
        : m_path(QFile::encodeName(fifo)), m_side(side), m_thread([this, grace] { watch(grace); })
    {
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_wake.notify_all();
        m_thread.join();
        if (m_heldEnd >= 0)
            ::close(m_heldEnd);
    }
    bool fired() const { return m_fired; }

private:
    void watch(std::chrono::milliseconds grace)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, grace, [this] { return m_dismissed; }))
            return;
        m_fired = true;
        do {
            if (m_side == ProgramOpens::ForReading) {
                // A writer that comes and goes: the reader's open returns and its read sees the end.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            } else if (m_heldEnd < 0) {
                // A reader that stays, so that what the program writes has somewhere to go.
                m_heldEnd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            }
        } while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_dismissed; }));
    }

    const QByteArray m_path;
    const ProgramOpens m_side;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dismissed = false;
    std::atomic_bool m_fired = false;
    int m_heldEnd = -1;
    std::thread m_thread;
};

// Lets no file of this process grow past its current limit until it goes.
constexpr auto Grace = std::chrono::milliseconds(3000);
} // namespace

// What the program does with the files it is given: cues and the log are
// regular files or nothing, and a log that stops taking lines says so once.
class TestFilePaths : public QObject {
    Q_OBJECT

    QAction *logEntry(Fixture &f) { return f.window().action(ctl::mnuLog); }

    static QString makeFifo(Fixture &f, const QString &name)
    {
        const QString path = QDir(f.folder()).filePath(name);
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("cannot make the FIFO %s", qPrintable(path));
        return path;
    }

    // The window still works: a read of page 08 goes out and is answered.
    static void verifyReadStillWorks(Fixture &f, VirtualReader &reader)
    {
        reader.clearRequests();
        setUp(f, QStringLiteral("cmd=read; page=08"));
        press(f, QStringLiteral("cmd=read"));
        QCOMPARE(reader.requests(), QList{ReadPage08});
        QVERIFY2(f.text(ctl::txtResp).startsWith(QStringLiteral(" 08 ")), qPrintable(f.text(ctl::txtResp)));
    }

private slots:
    void initTestCase()
    {
        // A write past the file size limit is an error to report, not a reason to die;
        // so is a write into a FIFO whose reader left.
        std::signal(SIGXFSZ, SIG_IGN);
        std::signal(SIGPIPE, SIG_IGN);
    }
    void init() { failOnWarnings(); }

    void shouldPlayTheDefaultSoundForACueThatIsAFifo()
    {
        Fixture f;
        VirtualReader &reader = f.addReader(7);
        const QString fifo = makeFifo(f, QStringLiteral("success.wav"));
        f.writeIni(QStringLiteral("[General]\nPort=7\n[Sound]\nSound1=%1\n").arg(fifo).toUtf8());
        FifoWatchdog watchdog(fifo, FifoWatchdog::ProgramOpens::ForReading, Grace);
        f.create();
        QStringList sources;
        connect(&f.program->cues(), &tavo::console::CuePlayer::cueStarted, this,
                [&](Cue, const QString &source) { sources << source; });
        f.program->StartUp();            // the reader answers: the success cue
        verifyReadStillWorks(f, reader); // and again
        QVERIFY2(!watchdog.fired(), "the window's thread waited in the cue's open");
        QCOMPARE(sources, QStringList(2, tavo::console::CuePlayer::DefaultSound));
    }

    void shouldRefuseALogThatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device that refuses writes") << "/dev/full";
        QTest::newRow("device that swallows them") << "/dev/null";
    }
    void shouldRefuseALogThatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        f.messages.clear();
        std::unique_ptr<FifoWatchdog> watchdog;
        if (kind == QLatin1String("fifo")) {
            makeFifo(f, tavo::core::logfile::FileName);
            watchdog = std::make_unique<FifoWatchdog>(f.logPath(), FifoWatchdog::ProgramOpens::ForWriting, Grace);
        } else {
            QVERIFY(QFile::link(kind, f.logPath()));
        }
        logEntry(f)->trigger();
        QCOMPARE(f.messages, QList{critical(texts::LogNotOpened.arg(QDir::toNativeSeparators(f.logPath()),
                                                                    tavo::core::regularfile::NotRegular))});
        QVERIFY(!logEntry(f)->isChecked());
        QVERIFY(!f.program->log().isOn());
        verifyReadStillWorks(f, reader);
        QVERIFY2(!watchdog || !watchdog->fired(), "the window's thread waited in the log's open");
    }

    void shouldSayOnceThatTheLogCannotBeWrittenAndGoOn()
    {
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        // Room for the test's own files to grow while the log cannot.
        QVERIFY(f.writeEarlierLog(QByteArray(1 << 20, 'x') + "\r\n"));
        logEntry(f)->trigger();
        QVERIFY(logEntry(f)->isChecked());
        f.messages.clear();
        {
            const coretest::FileSizeLimit full(
                QFileInfo(f.logPath()).size()); // as a full disk would: not one byte more
            verifyReadStillWorks(f, reader);
            verifyReadStillWorks(f, reader); // the second read finds the log off and says nothing
        }
        QCOMPARE(f.messages, QList{critical(texts::LogNotWritten.arg(QDir::toNativeSeparators(f.logPath()),
                                                                     QString::fromLocal8Bit(std::strerror(EFBIG))))});
        QVERIFY(!logEntry(f)->isChecked());
        QVERIFY(!f.program->log().isOn());
        // Switched on again, it writes once more.
        logEntry(f)->trigger();
        QVERIFY(logEntry(f)->isChecked());
        QCOMPARE(f.messages.size(), 1);
    }

    void shouldSayOnceThatTheLogHeaderCannotBeWritten()
    {
        Fixture f;
        f.startWithReader(7);
        QVERIFY(f.writeEarlierLog(QByteArray(1 << 20, 'x')));
        f.messages.clear();
        {
            const coretest::FileSizeLimit full(QFileInfo(f.logPath()).size());
            logEntry(f)->trigger();
        }
        QCOMPARE(f.messages, QList{critical(texts::LogNotWritten.arg(QDir::toNativeSeparators(f.logPath()),
                                                                     QString::fromLocal8Bit(std::strerror(EFBIG))))});
        QVERIFY(!logEntry(f)->isChecked());
        QVERIFY(!f.program->log().isOn());
    }
};

QTEST_MAIN(TestFilePaths)
#include "tst_program_filepaths.moc"
