#pragma once

#include "transponder/continuousreadcycle.h"
#include "transponder/operation.h"

#include <QObject>

#include <functional>

class QTimer;

namespace tavo::transponder {

// The continuous read of page 3: started and stopped by the operator, one
// cycle per tick of its timer. It keeps its own state (running or not, a
// cycle under way) and says when the state changes and what each cycle did.
// Cycles never overlap: a tick that comes while a cycle is under way (in its
// wait, or while its outcome is being shown) is remembered, and the next
// cycle starts as soon as that one ends, which keeps the cadence at one cycle
// about every 200 ms.
class ContinuousRead : public QObject {
    Q_OBJECT
public:
    ContinuousRead(const Context &context, QTimer *timer, QObject *parent = nullptr);

    // Starts, unless another procedure holds the port (only this read's own
    // last cycle may still be under way). False when it did not start.
    bool start();
    // Stops; a cycle under way finishes first.
    void stop();
    void tick();

    bool isRunning() const { return m_running; }
    // The program is ending: no cycle starts and the timer stays off for good.
    void halt();
    // Runs a procedure that needs the port to itself (the operator's port
    // pick) between two cycles: at once when no cycle is under way, else as
    // soon as the cycle under way has ended; a later one given meanwhile
    // replaces it. The read goes on afterwards, unless it was stopped, and
    // the procedure's log lines stand between the read's groups, not in one.
    void betweenCycles(std::function<void()> procedure);
    bool isInCycle() const { return m_inCycle; }
    QString ReadHistory() const { return m_history; }

signals:
    void runningChanged(bool running);
    // One cycle's outcome, told while the cycle is still under way.
    void cycleDone(const tavo::transponder::CycleOutcome &outcome);

private:
    void runCycle();
    void finishStop();
    void openLogGroup();
    void closeLogGroup();
    void runWaitingProcedure();

    Context m_context;
    QTimer *m_timer;
    QString m_history;
    std::function<void()> m_waitingProcedure;
    bool m_running = false;
    bool m_inCycle = false;
    bool m_tickPending = false;
    bool m_stopPending = false;
    bool m_halted = false;
    // The log's title and request lines are written and the closing empty
    // line is not yet.
    bool m_logGroupOpen = false;
};

} // namespace tavo::transponder
