// Prints the continuous read's cadence and memory over a long run against the
// virtual reader. A benchmark, not a test: it reports figures and asserts none.
//   build/tests/program/bench_program_contread [seconds]

#include "tests/console/consoletestkit.h"
#include "tests/program/programfixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {
// Takes the VmRSS line of /proc/self/status, such as "VmRSS:  5120 kB", cuts the six-character
// label and keeps the first word, 5120. Gives -1 if the file cannot be opened or has no such line.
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
} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is made, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // Text that is no number becomes 0 through atoi and is raised to 1 second.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    app::Fixture f;
    tavo::sim::VirtualReader &reader = f.startWithReader(7);
    kit::click(f.window(), tavo::console::ctl::optContRead);
    // Drops what was recorded during start-up, so that the figures cover the continuous read.
    reader.clearRequests();
    const long before = residentKb();
    kit::click(f.window(), tavo::console::ctl::cmdContRead);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000)
        QTest::qWait(50);
    // The same button that started the read stops it; the pause after it lets a cycle under way
    // finish before memory is measured.
    kit::click(f.window(), tavo::console::ctl::cmdContRead);
    QTest::qWait(400);
    const long after = residentKb();

    const QList<qint64> times = reader.requestTimes();
    qint64 minGap = LLONG_MAX, maxGap = 0;
    for (qsizetype i = 1; i < times.size(); ++i) {
        minGap = std::min(minGap, times[i] - times[i - 1]);
        maxGap = std::max(maxGap, times[i] - times[i - 1]);
    }
    // n requests enclose n - 1 periods: five requests over 2000 ms make a mean of 500 ms.
    const double mean = times.size() > 1 ? double(times.last() - times.first()) / double(times.size() - 1) : 0;
    std::printf("continuous read for %d s: %lld cycles, mean period %.1f ms, shortest %lld ms, longest %lld ms\n",
                seconds, static_cast<long long>(times.size()), mean, static_cast<long long>(minGap),
                static_cast<long long>(maxGap));
    std::printf("resident memory: %ld kB before, %ld kB after\n", before, after);
    return 0;
}
