// Prints how long the programs take, each figure beside the wait the reader's
// line or the program's own timing rules would cost anyway, as a ratio: the
// ratios are what to compare between machines and between versions. A
// benchmark, not a test: it asserts nothing and always ends with status 0.
//   cmake --build build --target bench        (or: build/bench/tavo-bench [seconds] [runs])

#include "core/timings.h"
#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "tests/console/consoletestkit.h"
#include "tests/program/programfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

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
    std::printf("\n");
    benchContinuousRead(seconds);
    return 0;
}
