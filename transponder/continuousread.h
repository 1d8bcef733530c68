#pragma once

#include "transponder/operationrunner.h"

#include <QObject>

#include <functional>

class QTimer;

namespace tavo::transponder {

// The continuous read of page 3: the start/stop button and one cycle per
// tick of Timer2. Cycles never overlap: a tick that comes while a cycle is
// under way (in its wait or with its message box open) is remembered, and
// the next cycle starts as soon as that one ends, which keeps the cadence
// at one cycle about every 200 ms.
class ContinuousRead : public QObject {
    Q_OBJECT
public:
    ContinuousRead(const Context &context, QTimer *timer2, QObject *parent = nullptr);

    void startStop(); // cmdContRead Click
    void tick();      // Timer2

    // Running is the button's colour: green runs. Every other colour (yellow
    // ready, light blue when another command is chosen) does not, so a stop
    // followed at once by another command's choice cannot leave cycles going.
    bool isRunning() const;
    // The program is ending: no cycle starts and Timer2 stays off for good.
    void halt();
    // Runs a procedure that needs the port to itself (the operator's port
    // pick) between two cycles: at once when no cycle is under way, else as
    // soon as the cycle under way has ended; a later one given meanwhile
    // replaces it. The read goes on afterwards, unless it was stopped, and
    // the procedure's log lines stand between the read's groups, not in one.
    void betweenCycles(std::function<void()> procedure);
    bool isInCycle() const { return m_inCycle; }
    QString ReadHistory() const { return m_history; }

private:
    void ContinuousReadCycle();
    void finishStop();
    void openLogGroup();
    void closeLogGroup();
    void runWaitingProcedure();

    Context m_context;
    QTimer *m_timer;
    QString m_history;
    std::function<void()> m_waitingProcedure;
    bool m_inCycle = false;
    bool m_tickPending = false;
    bool m_stopPending = false;
    bool m_halted = false;
    // The log's title and request lines are written and the closing empty
    // line is not yet.
    bool m_logGroupOpen = false;
};

} // namespace tavo::transponder
