#include "core/delay.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <climits>
#include <cmath>

namespace tavo::core {

void Delay(double ms)
{
    QElapsedTimer clock;
    clock.start();
    if (!(ms > 0)) // also catches NaN
        return;
    // Half a millisecond goes to the even neighbour, as the end time always has.
    const qint64 wanted = qint64(std::nearbyint(ms));
    while (clock.elapsed() < wanted) {
        QEventLoop loop;
        // A precise timer never fires early; the loop goes round again if a
        // nested wait made it late enough to matter either way.
        QTimer::singleShot(int(qMin<qint64>(wanted - clock.elapsed(), INT_MAX)), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        // A loop refuses to run once the application is quitting; waiting on
        // would only spin, and nothing is left to wait for.
        if (loop.exec() < 0)
            return;
    }
}

} // namespace tavo::core
