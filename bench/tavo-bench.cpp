// Prints how long the programs take, each figure beside the wait the reader's
// line or the program's own timing rules would cost anyway, as a ratio: the
// ratios are what to compare between machines and between versions. A
// benchmark, not a test: it asserts nothing and always ends with status 0.
//   cmake --build build --target bench        (or: build/bench/tavo-bench [seconds] [runs])

#include "cli/batchresults.h"
#include "cli/pool.h"
#include "cli/poolurl.h"
#include "core/timings.h"
#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "tests/cli/pgserver.h"
#include "tests/console/consoletestkit.h"
#include "tests/program/programfixture.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

namespace timing = tavo::core::timing;

// -1 for no values: a figure that could not be measured.
double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One line: the figure, and the figure as a share of what it is held against.
void print(const char *what, double value, const char *unit, double reference, const char *against)
{
    if (value < 0) {
        std::printf("%-44s   not measured\n", what);
        return;
    }
    std::printf("%-44s %9.1f %-4s  x%.2f of %s\n", what, value, unit, reference > 0 ? value / reference : 0.0, against);
}

void printSpread(const char *what, const QList<double> &values)
{
    if (values.isEmpty())
        return;
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    std::printf("%-44s %zd runs, %.1f to %.1f ms\n", what, size_t(values.size()), *low, *high);
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Starts the clock when the window it watches is shown.
class ShowClock : public QObject {
public:
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !clock.isValid())
            clock.start();
        return QObject::eventFilter(watched, event);
    }
};

struct SearchTimes {
    double toBox = 0;    // the window shown to the box that no reader was found
    double afterBox = 0; // the box closed to the end of the start-up
};

// The console's start-up search over 50 ports that do not exist, in this
// process (the box is recorded, not shown).
SearchTimes timeSearch()
{
    app::Fixture f;
    f.writeIni();
    f.create();
    ShowClock shown;
    f.window().installEventFilter(&shown);
    SearchTimes times;
    QElapsedTimer afterBox;
    f.whileBoxIsOpen = [&](app::Icon, const QString &text) {
        if (text == tavo::link::texts::NoConnection && shown.clock.isValid()) {
            times.toBox = double(shown.clock.nsecsElapsed()) / 1e6;
            afterBox.start();
        }
    };
    f.program->StartUp();
    times.afterBox = afterBox.isValid() ? double(afterBox.nsecsElapsed()) / 1e6 : 0;
    return times;
}

// A child process from its start to its end, in milliseconds, or -1 when it
// did not end well; the event loop runs meanwhile, so the virtual readers of
// this process answer it.
double timeChild(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    QSignalSpy finished(&p, &QProcess::finished);
    QElapsedTimer clock;
    clock.start();
    p.start();
    if (!finished.wait(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

QList<double> timeChildRuns(int runs, const QString &program, const QStringList &args)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = timeChild(program, args);
        if (ms >= 0)
            times << ms;
    }
    return times;
}

// The tag's pages as a dump takes them, and the six a restore writes.
const QStringList DumpPages{"01", "02", "03", "08", "09", "10", "11", "12"};
const QStringList RestorePages{"02", "08", "09", "10", "11", "12"};

// Hex digits each turned into another, so that a page set to them differs
// from the image in every digit.
QString inverted(const QString &hex)
{
    QString out;
    for (const QChar c : hex)
        out += QString::number(0xF - QString(c).toInt(nullptr, 16), 16).toUpper();
    return out;
}

// The sum of one child each for the argument lists, in milliseconds; -1 when
// one did not end well.
double timeChildSeries(const QString &program, const QList<QStringList> &series)
{
    double total = 0;
    for (const QStringList &args : series) {
        const double ms = timeChild(program, args);
        if (ms < 0)
            return -1;
        total += ms;
    }
    return total;
}

// A median of sums less the process starts they hold: the time of their
// exchanges alone; -1 when either was not measured.
double lessStarts(double sum, qsizetype processes, double start)
{
    return sum < 0 || start < 0 ? -1 : sum - double(processes) * start;
}

// dump and restore, each beside the same exchanges made by one tavo-cli read
// or write apiece, less those processes' starts: what the one command saves
// or costs on the line. line: the options that pick the reader; image: where
// the image is kept; start: the median start of a tavo-cli process.
void benchImages(tavo::sim::VirtualReader &reader, const QStringList &line, const QString &image, double start,
                 int runs)
{
    const QString cli = QStringLiteral(TAVO_CLI_EXE);
    const auto command = [&line](QStringList args) { return args + line; };

    QList<QStringList> reads;
    for (const QString &page : DumpPages)
        reads << command({"read", page});
    QList<double> dumps;
    QList<double> readSums;
    for (int i = 0; i < runs; ++i) {
        const double ms = timeChild(cli, command({"dump"}));
        if (ms >= 0)
            dumps << ms;
        const double sum = timeChildSeries(cli, reads);
        if (sum >= 0)
            readSums << sum;
    }
    const double dumpReads = lessStarts(median(readSums), reads.size(), start);
    std::printf("\n");
    print("tavo-cli dump: start to exit", median(dumps), "ms", dumpReads, "8 reads, less 8 starts");
    printSpread("", dumps);
    print("  dump, less its own start", lessStarts(median(dumps), 1, start), "ms", dumpReads, "8 reads, less 8 starts");
    print("  8 reads one by one, less 8 starts", dumpReads, "ms", double(DumpPages.size() * reader.replyDelay()),
          "8 reply delays");

    // The image is the tag as it is now; before each run its six pages are
    // changed, so that every restore writes all six.
    if (timeChild(cli, command({"dump", "--output", image, "--force"})) < 0) {
        print("tavo-cli restore, 6 pages written", -1, "ms", 0, "");
        return;
    }
    QMap<int, QString> original;
    for (const QString &page : RestorePages)
        original.insert(page.toInt(), reader.model().pageText(page.toInt()));
    const auto changeTag = [&reader, &original] {
        for (auto it = original.cbegin(); it != original.cend(); ++it)
            reader.model().setPageText(it.key(), inverted(it.value()));
    };
    // As a script would: page 03 and the six pages read, then each written
    // and read back.
    QList<QStringList> steps{command({"read", "03"})};
    for (const QString &page : RestorePages)
        steps << command({"read", page});
    for (const QString &page : RestorePages)
        steps << command({"write", page, original.value(page.toInt())}) << command({"read", page});
    QList<double> restores;
    QList<double> stepSums;
    for (int i = 0; i < runs; ++i) {
        changeTag();
        const double ms = timeChild(cli, command({"restore", image}));
        if (ms >= 0)
            restores << ms;
        changeTag();
        const double sum = timeChildSeries(cli, steps);
        if (sum >= 0)
            stepSums << sum;
    }
    const double restoreSteps = lessStarts(median(stepSums), steps.size(), start);
    print("tavo-cli restore, 6 pages: start to exit", median(restores), "ms", restoreSteps,
          "7 reads + 6 x (write + read), less 19 starts");
    printSpread("", restores);
    print("  restore, less its own start", lessStarts(median(restores), 1, start), "ms", restoreSteps,
          "7 reads + 6 x (write + read), less 19 starts");
    print("  19 exchanges one by one, less 19 starts", restoreSteps, "ms", double(steps.size() * reader.replyDelay()),
          "19 reply delays");
}

// The real console, a copy in a scratch folder with its Settings.INI beside
// it, from its start to the version request that reaches the reader on the
// port it remembers.
double timeConsoleToVersionRequest()
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("tavo"));
    if (!QFile::copy(QStringLiteral(TAVO_EXE), exe))
        return -1;
    tavo::sim::VirtualReader reader;
    if (!reader.start(dir.filePath(QStringLiteral("reader"))))
        return -1;
    QFile ini(dir.filePath(QStringLiteral("Settings.INI")));
    if (!ini.open(QIODevice::WriteOnly))
        return -1;
    ini.write(QStringLiteral("[General]\nPort=1\n[Ports]\nCOM1=%1\n").arg(reader.linkPath()).toUtf8());
    ini.close();
    QProcess p;
    p.setProgram(exe);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy request(&reader, &tavo::sim::VirtualReader::requestReceived);
    QElapsedTimer clock;
    clock.start();
    p.start();
    const double ms = request.wait(30000) ? double(clock.nsecsElapsed()) / 1e6 : -1;
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
    p.waitForFinished();
    return ms;
}

// The continuous read in this process for a fixed time: its cadence, the
// processor time of this process (the virtual reader's share included) and
// its memory.
void benchContinuousRead(int seconds)
{
    app::Fixture f;
    tavo::sim::VirtualReader &reader = f.startWithReader(7);
    kit::click(f.window(), tavo::console::ctl::optContRead);
    QTest::qWait(100);
    reader.clearRequests();
    const long memoryBefore = residentKb();
    const double cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    kit::click(f.window(), tavo::console::ctl::cmdContRead);
    while (wall.elapsed() < seconds * 1000)
        QTest::qWait(50);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpuBefore;
    const long memoryAfter = residentKb();
    kit::click(f.window(), tavo::console::ctl::cmdContRead);
    QTest::qWait(400);

    const QList<qint64> times = reader.requestTimes();
    QList<double> gaps;
    for (qsizetype i = 1; i < times.size(); ++i)
        gaps << double(times[i] - times[i - 1]);
    const double timerPerSecond = 1000.0 / timing::ContinuousReadMs;
    const double perSecond = times.size() > 1 ? 1000.0 * double(gaps.size()) / double(times.last() - times.first()) : 0;
    std::printf("continuous read, %d s, %zd cycles:\n", seconds, size_t(times.size()));
    print("  cycles a second", perSecond, "/s", timerPerSecond, "the timer's 5 a second");
    print("  median gap between requests", median(gaps), "ms", timing::ContinuousReadMs, "the 200 ms tick");
    print("  longest gap between requests", gaps.isEmpty() ? 0 : *std::max_element(gaps.cbegin(), gaps.cend()), "ms",
          timing::ContinuousReadMs, "the 200 ms tick");
    print("  processor time (this process, reader too)", 100 * cpu / wallMs, "%", 100, "one core");
    print("  memory growth", double(memoryAfter - memoryBefore), "kB", double(memoryBefore),
          "the memory before it started");
}

// What the batch's watch sees of one run: each request coming in at the
// reader, each reply going out, each line on the batch's standard output,
// on one clock. A record's line is printed once the record is synced, so
// its arrival is the record on disk, seen from outside.
class BatchWatch : public QObject {
public:
    enum class Kind { Request, Reply, Line };
    struct Event {
        double at = 0; // ms
        Kind kind = Kind::Request;
        QByteArray text; // a line of standard output
    };

    BatchWatch(tavo::sim::VirtualReader &reader, QProcess &batch) : m_batch(batch)
    {
        m_clock.start();
        connect(&reader, &tavo::sim::VirtualReader::requestReceived, this, [this] { note(Kind::Request); });
        connect(&reader, &tavo::sim::VirtualReader::replySent, this, [this] { note(Kind::Reply); });
        connect(&batch, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_batch.canReadLine())
                note(Kind::Line, m_batch.readLine().trimmed());
        });
        connect(&batch, &QProcess::finished, this, [this] { stopWaiting(); });
    }

    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    const QList<Event> &events() const { return m_events; }

    // Runs the event loop (never a sleep: the reader in this process must
    // answer on time) until done holds or ms have passed; done is asked
    // each time something happens.
    bool waitUntil(const std::function<bool()> &done, int ms)
    {
        if (done())
            return true;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        m_done = done;
        m_loop = &loop;
        timer.start(ms);
        loop.exec();
        m_loop = nullptr;
        m_done = nullptr;
        return done();
    }

    qsizetype count(Kind kind) const
    {
        return std::count_if(m_events.cbegin(), m_events.cend(), [kind](const Event &e) { return e.kind == kind; });
    }

private:
    void note(Kind kind, const QByteArray &text = {})
    {
        m_events.append({now(), kind, text});
        if (m_loop && m_done && m_done())
            m_loop->quit();
    }
    void stopWaiting()
    {
        if (m_loop)
            m_loop->quit();
    }

    QProcess &m_batch;
    QElapsedTimer m_clock;
    QList<Event> m_events;
    QEventLoop *m_loop = nullptr;
    std::function<bool()> m_done;
};

bool isOutcomeLine(const QByteArray &line)
{
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    return o.contains(QStringLiteral("outcome")) && o.value(QStringLiteral("outcome")).toString() != "pending";
}

bool isPendingLine(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object().value(QStringLiteral("outcome")).toString() == "pending";
}

// One tag in the batch, in ms: from the reply to the read that saw it to
// its outcome record on disk, and what that time is made of.
struct TagTimes {
    double total = 0;      // the read's reply out to the outcome record's line in
    double fromRead = 0;   // the same from the read's request coming in
    double seeingRead = 0; // that read's request in to its reply out
    double exchanges = 0;  // the tag's own exchanges, each request in to reply out, summed
    double toWrite = 0;    // the read's reply out to the write's request in: the pending record
    double between = 0;    // each reply out to the next request in, summed: the line and the batch's turn
    double toRecord = 0;   // the last reply out to the outcome record's line in
};

// The tag laid at the time given, from the watch's events; none when its
// exchanges are not the expected ones or no outcome record came.
std::optional<TagTimes> tagTimes(const QList<BatchWatch::Event> &events, double laid, int exchanges)
{
    using Kind = BatchWatch::Kind;
    // The reader answers every request, in order: the n-th reply is the n-th request's.
    QList<double> in;
    QList<double> out;
    double recorded = -1;
    for (const BatchWatch::Event &e : events) {
        if (e.kind == Kind::Request)
            in << e.at;
        else if (e.kind == Kind::Reply)
            out << e.at;
        else if (recorded < 0 && e.at >= laid && isOutcomeLine(e.text))
            recorded = e.at;
    }
    qsizetype first = 0;
    while (first < in.size() && in[first] < laid)
        ++first;
    qsizetype last = first;
    while (last + 1 < in.size() && in[last + 1] < recorded)
        ++last;
    if (recorded < 0 || last - first != exchanges || last >= out.size())
        return std::nullopt;
    TagTimes t;
    t.total = recorded - out[first];
    t.fromRead = recorded - in[first];
    t.seeingRead = out[first] - in[first];
    t.toWrite = in[first + 1] - out[first];
    for (qsizetype k = first + 1; k <= last; ++k) {
        t.exchanges += out[k] - in[k];
        if (k < last)
            t.between += in[k + 1] - out[k];
    }
    t.toRecord = recorded - out[last];
    return t;
}

// A results file as a long shift leaves it: tags records, each a pending and
// a verified line, the counter's first values given.
bool writeEarlierTags(const QString &path, int tags)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "time,manufacturer,serial,page,value,outcome,status\n";
    for (int i = 1; i <= tags; ++i) {
        const QByteArray serial = QByteArray::number(i, 16).toUpper().rightJustified(6, '0');
        const QByteArray value = QByteArray::number(i, 16).toUpper().rightJustified(10, '0');
        const QByteArray head = "2027-01-03T09:30:00.000Z,EE," + serial + ",08," + value;
        text += head + ",pending,\n" + head + ",verified,0\n";
    }
    return f.write(text) == text.size() && f.flush();
}

struct BatchCase {
    const char *title;
    QStringList options;
    int exchanges = 2;   // the tag's own: write and read back, lock and its read-back
    const char *against; // what they are
    int earlierTags = 0; // records in the results file before the run
    bool logged = false; // every exchange logged, in the folder
    QString pool;        // a pool's URL, in place of the counter and the results file
};

// A batch over a tray of blank tags laid one after another, each taken away
// once its record is on disk and the next laid once the batch has seen the
// field empty. The results file is in folder, which should be on the disk
// the line's files will be on: its syncs are part of the figure. Empty when
// the batch did not end well.
QList<TagTimes> runBatch(const BatchCase &c, int tags, const QString &folder)
{
    clitest::Rig rig;
    tavo::sim::VirtualReader &reader = rig.addReader(1);
    rig.writeIni();
    reader.model().takeTag();
    QTemporaryDir here(folder + QStringLiteral("/batch-XXXXXX"));
    const QString results = here.filePath(QStringLiteral("results.csv"));
    if (c.earlierTags > 0 && !writeEarlierTags(results, c.earlierTags))
        return {};
    QStringList args{"batch", "08",     "--counter", "0000000001", "--count",    QString::number(tags), "--results",
                     results, "--json", "--port",    "1",          "--settings", rig.iniPath()};
    if (!c.pool.isEmpty())
        args = QStringList{"batch", "08", "--pool", c.pool, "--json", "--port", "1", "--settings", rig.iniPath()};
    args << c.options;
    if (c.logged)
        args << "--log-file" << here.filePath(QStringLiteral("TAVO-Log.txt"));
    QProcess batch;
    batch.setProgram(QStringLiteral(TAVO_CLI_EXE));
    batch.setArguments(args);
    batch.setStandardInputFile(QProcess::nullDevice());
    BatchWatch watch(reader, batch);
    using Kind = BatchWatch::Kind;
    const auto outcomes = [&watch] {
        return std::count_if(watch.events().cbegin(), watch.events().cend(),
                             [](const BatchWatch::Event &e) { return e.kind == Kind::Line && isOutcomeLine(e.text); });
    };
    const auto running = [&batch] { return batch.state() != QProcess::NotRunning; };
    batch.start();
    // Its first cycle, once the line has been quiet.
    watch.waitUntil([&watch] { return watch.count(Kind::Reply) > 0; }, 5000);
    QList<double> laid;
    for (int i = 0; i < tags && running(); ++i) {
        const auto recorded = outcomes();
        reader.model().layTag(reader.model().addBlankTag());
        laid << watch.now();
        if (!watch.waitUntil([&] { return outcomes() > recorded || !running(); }, 5000))
            break;
        reader.model().takeTag();
        const qsizetype replies = watch.count(Kind::Reply);
        watch.waitUntil([&] { return watch.count(Kind::Reply) > replies || !running(); }, 1000);
    }
    if (!watch.waitUntil([&] { return !running(); }, 5000)) {
        batch.kill();
        batch.waitForFinished();
    }
    if (batch.exitStatus() != QProcess::NormalExit || batch.exitCode() != 0) {
        std::printf("  (the batch ended with %d: %s)\n", batch.exitCode(),
                    batch.readAllStandardError().trimmed().constData());
        return {};
    }
    QList<TagTimes> times;
    for (const double at : laid) {
        if (const std::optional<TagTimes> t = tagTimes(watch.events(), at, c.exchanges))
            times << *t;
    }
    return times;
}

// One record's line appended to a file in folder and synced, as the batch
// appends its records: the median of n, in ms.
double timeSyncedAppend(const QString &folder, int n)
{
    QTemporaryDir here(folder + QStringLiteral("/sync-XXXXXX"));
    const QByteArray path = QFile::encodeName(here.filePath(QStringLiteral("records.csv")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const QByteArray line = "2027-01-03T09:30:00.388Z,15,000001,08,0123456789,verified,0\n";
    QList<double> times;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (::write(fd, line.constData(), size_t(line.size())) != line.size() || ::fsync(fd) != 0)
            break;
        times << double(clock.nsecsElapsed()) / 1e6;
    }
    ::close(fd);
    return times.size() == n ? median(times) : -1;
}

QList<double> each(const QList<TagTimes> &times, double TagTimes::*field)
{
    QList<double> values;
    for (const TagTimes &t : times)
        values << t.*field;
    return values;
}

// The batch's time per tag beside the sum of the tag's exchanges at the
// reader: what the batch adds to the line's own time, the two synced
// records above all.
// The tag's time of the plain batch (the first case), for the pool's figures.
double benchBatch(int tags)
{
    double plain = -1;
    // The build folder: the disk the program's own files are on, not a tmpfs.
    const QString folder = QCoreApplication::applicationDirPath();
    struct statfs fs {};
    const bool onTmpfs = ::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
    std::printf("\ntavo-cli batch, page 08, %d blank tags laid one after another; results file in %s%s\n", tags,
                qPrintable(folder), onTmpfs ? " (a tmpfs: its syncs cost nothing)" : "");
    std::printf("  a tag's time: from the reply to the read that saw it to its outcome record on disk (its\n"
                "  line on standard output); its exchanges: each request's arrival at the reader to its reply\n"
                "  going out, summed\n");
    const QList<BatchCase> cases{
        {"batch: seen to record on disk", {}, 2, "its write + read back"},
        {"batch --lock: seen to record on disk", {"--lock", "--yes"}, 4, "write, read back, lock, read back"},
        {"batch --log-file: seen to record on disk", {}, 2, "its write + read back", 0, true},
        {"batch after 100000 tags: seen to record", {}, 2, "its write + read back", 100000},
    };
    for (const BatchCase &c : cases) {
        const QList<TagTimes> times = runBatch(c, tags, folder);
        // Right after the run: what a sync costs depends on what else the disk is doing.
        const double sync = timeSyncedAppend(folder, 20);
        const double total = median(each(times, &TagTimes::total));
        const double exchanges = median(each(times, &TagTimes::exchanges));
        if (plain < 0)
            plain = total;
        std::printf("\n");
        print(c.title, total, "ms", exchanges, c.against);
        printSpread("", each(times, &TagTimes::total));
        print("  its exchanges at the reader, in to out", exchanges, "ms",
              c.exchanges * double(tavo::sim::VirtualReader::DefaultReplyDelayMs),
              qPrintable(QStringLiteral("%1 reply delays").arg(c.exchanges)));
        print("  from the arrival of the read that saw it", median(each(times, &TagTimes::fromRead)), "ms",
              median(each(times, &TagTimes::seeingRead)) + exchanges, "that read and its exchanges");
        print("  the read's reply out to the write in", median(each(times, &TagTimes::toWrite)), "ms", total,
              "the tag's time");
        print("  between its exchanges, summed", median(each(times, &TagTimes::between)), "ms", total,
              "the tag's time");
        print("  its last reply out to the record on disk", median(each(times, &TagTimes::toRecord)), "ms", total,
              "the tag's time");
        print("  2 records appended and synced, here", sync < 0 ? -1 : 2 * sync, "ms", total, "the tag's time");
    }
    return plain;
}

// One station's claims and settles on a pool, each transaction timed, in ms.
struct PoolTimes {
    QList<double> claims;
    QList<double> settles;
    QString failed; // why the station stopped short
};

// As a station's batch uses the pool, less the reader: a value claimed for
// each of tags new tags, and settled as verified. On its own connection,
// in the thread that calls it.
PoolTimes claimAndSettle(const tavo::cli::PoolAddress &address, int station, int tags)
{
    namespace cli = tavo::cli;
    PoolTimes t;
    std::optional<cli::Pool> pool = cli::Pool::open(address, &t.failed);
    if (!pool)
        return t;
    const QString name = QStringLiteral("bench%1").arg(station);
    for (int i = 0; i < tags; ++i) {
        const cli::TagIdentity tag{
            QStringLiteral("EE"),
            QStringLiteral("%1%2").arg(station, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'))};
        const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QElapsedTimer clock;
        clock.start();
        const std::optional<cli::Claim> claim = pool->claim(name, tag, time, &t.failed);
        if (!claim)
            return t;
        t.claims << double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        const cli::BatchRecord record{
            time, tag, QStringLiteral("08"), claim->value, cli::batchoutcome::Verified, QStringLiteral("0")};
        if (!pool->settle(name, tag, record, &t.failed))
            return t;
        t.settles << double(clock.nsecsElapsed()) / 1e6;
    }
    return t;
}

// A fresh database on the server holding a pool of n values for page 08;
// its URL, or empty.
QString freshPool(pgtest::Server &server, const QString &database, int n)
{
    namespace cli = tavo::cli;
    if (!server.createDatabase(database))
        return {};
    QString why;
    const std::optional<cli::PoolAddress> address = cli::parsePoolUrl(server.url(database), &why);
    std::optional<cli::Pool> pool = address ? cli::Pool::open(*address, &why) : std::nullopt;
    QStringList values;
    for (int i = 1; i <= n; ++i)
        values << QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
    if (!pool || !pool->create(QStringLiteral("08"), values, &why)) {
        std::printf("  (no pool: %s)\n", qPrintable(why));
        return {};
    }
    return server.url(database);
}

// Ten stations claiming from one pool at once, in this process (a thread
// and a connection each): how many values the database gives a second, and
// its share of a tag's time; then one tavo-cli batch --pool, its tag's time
// measured as the plain batch's above. fileTag: the plain batch's.
void benchPool(int runs, double fileTag)
{
    constexpr int Stations = 10;
    const int tags = std::max(20, 10 * runs);
    const QString folder = QCoreApplication::applicationDirPath();
    std::printf("\ntavo-cli batch --pool: a PostgreSQL 15 server of the bench's own, its data in %s, each\n"
                "  commit synced; ten stations as threads of this process, a connection each, claiming and\n"
                "  settling %d tags each; then one tavo-cli batch --pool, measured as the plain batch above\n",
                qPrintable(folder), tags);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        std::printf("  not measured: no PostgreSQL driver for Qt (apt-get install libqt6sql6-psql)\n");
        return;
    }
    pgtest::Server server({.parent = folder, .synced = true});
    if (!server.isRunning()) {
        std::printf("  not measured: %s\n", qPrintable(server.why()));
        return;
    }
    const auto linePools = [&](const QString &database, int stations) {
        std::vector<PoolTimes> times(size_t(stations), PoolTimes{});
        const QString url = freshPool(server, database, stations * tags);
        QString why;
        const std::optional<tavo::cli::PoolAddress> address = tavo::cli::parsePoolUrl(url, &why);
        if (url.isEmpty() || !address)
            return std::pair{times, -1.0};
        QElapsedTimer wall;
        wall.start();
        std::vector<std::thread> threads;
        for (int s = 0; s < stations; ++s)
            threads.emplace_back([&times, &address, s, tags] { times[size_t(s)] = claimAndSettle(*address, s, tags); });
        for (std::thread &t : threads)
            t.join();
        return std::pair{times, double(wall.nsecsElapsed()) / 1e6};
    };
    const auto all = [](const std::vector<PoolTimes> &times, QList<double> PoolTimes::*field, QString *failed) {
        QList<double> values;
        for (const PoolTimes &t : times) {
            values << t.*field;
            if (!t.failed.isEmpty())
                *failed = t.failed;
        }
        return values;
    };

    QString failed;
    const auto [line, lineMs] = linePools(QStringLiteral("line10"), Stations);
    const QList<double> claims = all(line, &PoolTimes::claims, &failed);
    const QList<double> settles = all(line, &PoolTimes::settles, &failed);
    const auto [alone, aloneMs] = linePools(QStringLiteral("line1"), 1);
    const QList<double> aloneClaims = all(alone, &PoolTimes::claims, &failed);
    const QList<double> aloneSettles = all(alone, &PoolTimes::settles, &failed);
    if (!failed.isEmpty())
        std::printf("  (a station stopped short: %s)\n", qPrintable(failed));
    const bool whole = claims.size() == Stations * tags && lineMs > 0;
    // What ten stations would ask of the database, each at the plain batch's tag time.
    const double asked = fileTag > 0 ? Stations * 1000.0 / fileTag : 0;
    std::printf("\n");
    print("pool: values claimed a second, 10 at once", whole ? 1000.0 * double(claims.size()) / lineMs : -1, "/s",
          asked, "10 stations at the plain batch's tag time");
    print("  a claim, 10 stations at once", median(claims), "ms", fileTag, "the plain batch's tag time");
    printSpread("", claims);
    print("  its settle, 10 stations at once", median(settles), "ms", fileTag, "the plain batch's tag time");
    print("  claim + settle: the database's share", median(claims) + median(settles), "ms", fileTag,
          "the plain batch's tag time");
    print("  claim + settle, one station alone", median(aloneClaims) + median(aloneSettles), "ms", fileTag,
          "the plain batch's tag time");
    const double sync = timeSyncedAppend(folder, 20);
    print("  2 records appended and synced, here", sync < 0 ? -1 : 2 * sync, "ms", fileTag,
          "the plain batch's tag time");

    // One station's batch on its own pool, as the plain batch ran.
    const QString url = freshPool(server, QStringLiteral("batch"), runs);
    const BatchCase c{"batch --pool: seen to record committed", {}, 2, "", 0, false, url};
    const QList<TagTimes> times = url.isEmpty() ? QList<TagTimes>{} : runBatch(c, runs, folder);
    const double total = median(each(times, &TagTimes::total));
    std::printf("\n");
    print(c.title, total, "ms", fileTag, "the plain batch's (wanted: within x1.20)");
    printSpread("", each(times, &TagTimes::total));
    print("  its exchanges at the reader, in to out", median(each(times, &TagTimes::exchanges)), "ms", total,
          "the tag's time");
    print("  the read's reply out to the write in", median(each(times, &TagTimes::toWrite)), "ms", total,
          "the tag's time");
    print("  its last reply out to the record committed", median(each(times, &TagTimes::toRecord)), "ms", total,
          "the tag's time");
}

} // namespace

int main(int argc, char *argv[])
{
    // On a display when there is one (an X server measures as an operator
    // sees it); else on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sound system's notices say nothing about speed.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.multimedia*=false");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    const double searchWaits = timing::SearchStartDelayMs + 50.0 * timing::SearchStepDelayMs;

    std::printf("TAVO benchmark: medians of %d runs; ratios against the waits the program keeps\n\n", runs);

    QList<double> toBox;
    QList<double> afterBox;
    for (int i = 0; i < std::max(3, runs / 2); ++i) {
        const SearchTimes t = timeSearch();
        toBox << t.toBox;
        afterBox << t.afterBox;
    }
    print("search, 50 absent ports: window to box", median(toBox), "ms", searchWaits, "400 ms + 50 x 10 ms");
    printSpread("", toBox);
    print("search: box to the end of start-up", median(afterBox), "ms", timing::SearchEndDelayMs, "200 ms");

    {
        clitest::Rig rig;
        tavo::sim::VirtualReader &reader = rig.addReader(1);
        rig.writeIni();
        const QStringList read{"read", "03", "--port", "1", "--settings", rig.iniPath()};
        const QList<double> reads = timeChildRuns(runs, QStringLiteral(TAVO_CLI_EXE), read);
        print("tavo-cli read 03: start to exit", median(reads), "ms", timing::OperationWaitMs,
              "the console's 500 ms wait");
        printSpread("", reads);
        const QList<double> fullReads =
            timeChildRuns(runs, QStringLiteral(TAVO_CLI_EXE), read + QStringList{"--full-wait"});
        print("tavo-cli read 03 --full-wait", median(fullReads), "ms", timing::OperationWaitMs,
              "the console's 500 ms wait");
        print("  the virtual reader's reply delay", reader.replyDelay(), "ms", timing::OperationWaitMs,
              "the console's 500 ms wait");
        const QList<double> starts = timeChildRuns(runs, QStringLiteral(TAVO_CLI_EXE), {"--version"});
        print("tavo-cli --version: start to exit", median(starts), "ms", timing::OperationWaitMs,
              "the console's 500 ms wait");
        benchImages(reader, {"--port", "1", "--settings", rig.iniPath()}, rig.path(QStringLiteral("image.json")),
                    median(starts), runs);
    }
    const QList<double> machine = timeChildRuns(runs, QStringLiteral("/bin/true"), {});
    print("  (this machine: /bin/true, start to exit)", median(machine), "ms", timing::OperationWaitMs,
          "the console's 500 ms wait");

    QList<double> launches;
    for (int i = 0; i < std::max(3, runs / 2); ++i) {
        const double ms = timeConsoleToVersionRequest();
        if (ms >= 0)
            launches << ms;
    }
    print("console: launch to its version request", median(launches), "ms", timing::ExchangeWaitMs,
          "the version query's 500 ms wait");
    printSpread("", launches);
    const double fileTag = benchBatch(runs);
    benchPool(runs, fileTag);
    std::printf("\n");
    benchContinuousRead(seconds);
    return 0;
}
