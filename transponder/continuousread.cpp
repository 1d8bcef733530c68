#include "transponder/continuousread.h"

#include "core/timings.h"
#include "link/loggedexchange.h"
#include "link/readerport.h"

#include <QCoreApplication>

namespace tavo::transponder {

ContinuousRead::ContinuousRead(const Context &context, QObject *parent) : QObject(parent), m_context(context)
{
    m_timer.setObjectName(ContReadTimerName);
    m_timer.setInterval(core::timing::ContinuousReadMs);
    connect(&m_timer, &QTimer::timeout, this, &ContinuousRead::tick);
}

void ContinuousRead::halt()
{
    m_state = State::Halted;
    m_tickPending = false;
    m_waitingProcedure = nullptr;
    m_timer.stop();
}

void ContinuousRead::betweenCycles(std::function<void()> procedure)
{
    m_waitingProcedure = std::move(procedure);
    if (!isInCycle())
        runWaitingProcedure();
}

void ContinuousRead::runWaitingProcedure()
{
    if (m_state == State::Halted || !m_waitingProcedure)
        return;
    const std::function<void()> procedure = std::exchange(m_waitingProcedure, nullptr);
    const bool reading = m_logGroupOpen;
    closeLogGroup();
    procedure();
    // Later cycles' replies get a group of their own again.
    if (reading && isRunning() && !m_logGroupOpen)
        openLogGroup();
}

void ContinuousRead::openLogGroup()
{
    link::openLogGroup(m_context.log, contReadRequest());
    m_logGroupOpen = true;
}

void ContinuousRead::closeLogGroup()
{
    if (!m_logGroupOpen)
        return;
    m_logGroupOpen = false;
    link::closeLogGroup(m_context.log);
}

bool ContinuousRead::start()
{
    if (m_state != State::Idle && m_state != State::Stopping)
        return false;
    // Another procedure on the port (an operation, a port pick) keeps its
    // log group whole; only this read's own last cycle may still be running.
    if (m_context.port.isBusy() && m_state != State::Stopping)
        return false;
    closeLogGroup(); // a stop that waited for its last cycle closes its log group first
    m_state = m_state == State::Stopping ? State::InCycle : State::Running;
    emit runningChanged(true);
    m_timer.start();
    m_history.clear();
    openLogGroup();
    return true;
}

void ContinuousRead::stop()
{
    if (!isRunning())
        return;
    // A cycle still under way finishes first; its reply belongs above the empty line.
    m_state = m_state == State::InCycle ? State::Stopping : State::Idle;
    emit runningChanged(false);
    m_timer.stop();
    if (m_state == State::Idle)
        closeLogGroup();
}

void ContinuousRead::tick()
{
    if (isInCycle()) {
        m_tickPending = m_state == State::InCycle;
        return;
    }
    m_tickPending = false;
    if (m_state != State::Running)
        return;
    m_timer.stop();
    QCoreApplication::processEvents(); // a stop clicked just now wins over this tick
    if (m_state != State::Running)
        return;
    // Restarted before the cycle, so the next tick comes 200 ms after this one.
    m_timer.start();
    {
        const link::PortClaim claim = m_context.port.claim();
        if (!claim)
            return; // another procedure holds the line; a later tick tries again
        m_state = State::InCycle;
        runCycle();
    }
    cycleEnded();
}

void ContinuousRead::runCycle()
{
    const CycleOutcome outcome = ContinuousReadCycle(m_context.port, m_context.log, m_history);
    m_history = outcome.history;
    emit cycleDone(outcome);
}

void ContinuousRead::cycleEnded()
{
    switch (m_state) {
    case State::InCycle: m_state = State::Running; break;
    case State::Stopping:
        m_state = State::Idle;
        closeLogGroup();
        break;
    case State::Idle:
    case State::Running:
    case State::Halted: break;
    }
    runWaitingProcedure();
    // A tick that came during the cycle is taken at once, from the main loop,
    // so cycles follow each other every 200 ms without nesting.
    if (m_state == State::Running && std::exchange(m_tickPending, false))
        QTimer::singleShot(0, this, &ContinuousRead::tick);
}

} // namespace tavo::transponder
