#include "link/readerport.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"
#include "transponder/continuousread.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <ctime>

#include <unistd.h>

using namespace app;

namespace {
// The process's resident memory in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Processor time this process used, in milliseconds.
qint64 processorMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Memory and processor time taken while something runs, to compare with loose bounds.
class Cost {
public:
    Cost() : m_memory(residentBytes()), m_processor(processorMs()) { m_wall.start(); }
    qint64 memoryGrowth() const { return residentBytes() - m_memory; }
    // Percent of one processor.
    qint64 processorShare() const { return (processorMs() - m_processor) * 100 / qMax<qint64>(1, m_wall.elapsed()); }
    QString describe() const
    {
        return QStringLiteral("memory grew %1 KB, processor %2%").arg(memoryGrowth() / 1024).arg(processorShare());
    }

private:
    qint64 m_memory;
    qint64 m_processor;
    QElapsedTimer m_wall;
};

// Far above what the bounded port keeps, far below what an unbounded one
// gathers from a line that floods it for three seconds.
constexpr qint64 MemoryBound = 8 * 1024 * 1024;
// A spin shows as a processor kept busy; the flooding line itself costs a few percent.
constexpr qint64 ProcessorBound = 50;
constexpr int FloodMs = 3000;

// Runs the event loop as the program's own would, without the pauses of
// QTest::qWait, so the flooding line gets every chance to fill the console.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

// A reader line that never stops sending (a device that ignores the line's
// pace): the console keeps its memory and its processor, and keeps answering.
class TestFlood : public QObject, ProgramPerTest {
    Q_OBJECT

    QAction *entry(const QString &name) { return f().window().action(name); }

    // The menus and Exit still answer.
    void verifyMenusAndExitAnswer()
    {
        const bool soundOn = entry(ctl::mnuSound)->isChecked();
        entry(ctl::mnuSound)->trigger();
        QCOMPARE(entry(ctl::mnuSound)->isChecked(), !soundOn);
        entry(ctl::mnuExit)->trigger();
        QCOMPARE(f().quitCalls, 1);
        QVERIFY(!f().window().isVisible());
    }

private slots:
    void init()
    {
        startProgram();
        QCOMPARE(f().colour(ctl::cmbComms), tavo::console::colours::Green);
    }
    void cleanup() { endProgram(); }

    void shouldKeepMemoryAndProcessorAndAnswerWhileIdle()
    {
        const Cost cost;
        reader().setFlooding(true);
        runFor(FloodMs);
        QVERIFY2(cost.memoryGrowth() < MemoryBound, qPrintable(cost.describe()));
        QVERIFY2(cost.processorShare() < ProcessorBound, qPrintable(cost.describe()));

        // A read still goes out and ends with the bad reply the noise makes of it.
        reader().clearRequests();
        QElapsedTimer pressed;
        pressed.start();
        setUp(f(), QStringLiteral("cmd=read; page=08"));
        press(f(), QStringLiteral("cmd=read"));
        QVERIFY2(pressed.elapsed() < 5000, "the read took far longer than its wait");
        QCOMPARE(reader().requests().size(), 1);
        QCOMPARE(f().colour(ctl::cmbComms), tavo::console::colours::Yellow);
        QVERIFY2(cost.memoryGrowth() < MemoryBound, qPrintable(cost.describe()));
        verifyMenusAndExitAnswer();
    }

    void shouldLogBoundedRepliesAndStopDuringAContinuousRead()
    {
        entry(ctl::mnuLog)->trigger();
        QVERIFY(entry(ctl::mnuLog)->isChecked());
        setUp(f(), QStringLiteral("cmd=cont"));
        const Cost cost;
        reader().setFlooding(true);
        press(f(), QStringLiteral("cmd=cont"));
        runFor(FloodMs);
        QVERIFY(f().program->continuousRead().isRunning());
        press(f(), QStringLiteral("cmd=cont")); // STOP
        QTRY_VERIFY_WITH_TIMEOUT(f().continuousReadStopped(), 5000);
        QVERIFY2(cost.memoryGrowth() < MemoryBound, qPrintable(cost.describe()));
        QVERIFY2(cost.processorShare() < ProcessorBound, qPrintable(cost.describe()));

        // Every reply line holds what was judged: at most the port's bound.
        const QStringList body = f().logBody();
        const QStringList replies = body.filter(QRegularExpression(QStringLiteral("^<")));
        QVERIFY2(replies.size() >= 3, qPrintable(body.join(QLatin1Char('\n')).left(2000)));
        for (const QString &line : replies)
            QVERIFY2(line.size() <= 1 + 2 * tavo::link::ReaderPort::MaxReplyBytes, qPrintable(line.left(80)));
        QVERIFY(QFileInfo(f().logPath()).size() < 64 * 1024);
        verifyMenusAndExitAnswer();
    }
};

QTEST_MAIN(TestFlood)
#include "tst_program_flood.moc"
