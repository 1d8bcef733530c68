#include "core/delay.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <climits>
#include <cmath>

namespace tavo::core {

namespace {
constexpr int StoppedExit = 1;

// Waits ms in event loops; each is told to the caller while it runs, so that
// it can be ended early. False when a loop was ended so.
bool waitInLoops(double ms, QEventLoop **running)
{
    QElapsedTimer clock;
    clock.start();
    if (!(ms > 0)) // also catches NaN
        return true;
    // Half a millisecond goes to the even neighbour, as the end time always has.
    const qint64 wanted = qint64(std::nearbyint(ms));
    while (clock.elapsed() < wanted) {
        QEventLoop loop;
        // A precise timer never fires early; the loop goes round again if a
        // nested wait made it late enough to matter either way.
        QTimer::singleShot(int(qMin<qint64>(wanted - clock.elapsed(), INT_MAX)), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        if (running)
            *running = &loop;
        // A loop refuses to run once the application is quitting; waiting on
        // would only spin, and nothing is left to wait for.
        const int ended = loop.exec();
        if (running)
            *running = nullptr;
        if (ended == StoppedExit)
            return false;
        if (ended < 0)
            return true;
    }
    return true;
}
} // namespace

void Delay(double ms) { waitInLoops(ms, nullptr); }

bool StoppableDelay::wait(double ms) { return !m_stopped && waitInLoops(ms, &m_loop) && !m_stopped; }

void StoppableDelay::stop()
{
    m_stopped = true;
    if (m_loop)
        m_loop->exit(StoppedExit);
}

} // namespace tavo::core
