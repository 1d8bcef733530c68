#pragma once

#include "transponder/continuousreadcycle.h"
#include "transponder/operation.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace tavo::transponder {

// The name of the continuous read's timer.
inline const QString ContReadTimerName = QStringLiteral("Timer2");

// The continuous read of page 3: started and stopped by the operator, one
// cycle per tick of its own 200 ms timer (the console's Timer2). It keeps its
// own state and says when the state changes and what each cycle did.
//
//   Idle ──start──▶ Running ──tick──▶ InCycle ──cycle ends──▶ Running
//                      │                  │
//                     stop               stop
//                      ▼                  ▼
//                     Idle ◀──cycle ends── Stopping ──start──▶ InCycle
//
// and any state ──halt──▶ Halted, for good. Cycles never overlap: a tick that
// comes while a cycle is under way (in its wait, or while its outcome is
// being shown) is remembered, and the next cycle starts as soon as that one
// ends, which keeps the cadence at one cycle about every 200 ms.
class ContinuousRead : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,
        Running,  // the timer on, between cycles
        InCycle,  // running, a cycle under way
        Stopping, // stopped during a cycle, which finishes first
        Halted,   // the program is ending
    };

    explicit ContinuousRead(const Context &context, QObject *parent = nullptr);

    // Starts, unless another procedure holds the port (only this read's own
    // last cycle may still be under way). False when it did not start.
    bool start();
    // Stops; a cycle under way finishes first.
    void stop();
    void tick();
    // The program is ending: no cycle starts and the timer stays off for good.
    void halt();

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running || m_state == State::InCycle; }
    bool isInCycle() const { return m_state == State::InCycle || m_state == State::Stopping; }
    // The timer whose ticks run the cycles.
    QTimer *timer() { return &m_timer; }
    QString ReadHistory() const { return m_history; }

    // Runs a procedure that needs the port to itself (the operator's port
    // pick) between two cycles: at once when no cycle is under way, else as
    // soon as the cycle under way has ended; a later one given meanwhile
    // replaces it. The read goes on afterwards, unless it was stopped, and
    // the procedure's log lines stand between the read's groups, not in one.
    void betweenCycles(std::function<void()> procedure);

signals:
    void runningChanged(bool running);
    // One cycle's outcome, told while the cycle is still under way.
    void cycleDone(const tavo::transponder::CycleOutcome &outcome);

private:
    void runCycle();
    void cycleEnded();
    void openLogGroup();
    void closeLogGroup();
    void runWaitingProcedure();

    Context m_context;
    QTimer m_timer;
    State m_state = State::Idle;
    QString m_history;
    std::function<void()> m_waitingProcedure;
    // A tick came while a cycle was under way.
    bool m_tickPending = false;
    // The log's title and request lines are written and the closing empty
    // line is not yet.
    bool m_logGroupOpen = false;
};

} // namespace tavo::transponder
