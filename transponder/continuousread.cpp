#include "transponder/continuousread.h"

#include "link/loggedexchange.h"
#include "link/readerport.h"

#include <QCoreApplication>
#include <QTimer>

namespace tavo::transponder {

ContinuousRead::ContinuousRead(const Context &context, QTimer *timer, QObject *parent)
    : QObject(parent), m_context(context), m_timer(timer)
{
}

void ContinuousRead::halt()
{
    m_halted = true;
    m_tickPending = false;
    m_waitingProcedure = nullptr;
    m_timer->stop();
}

void ContinuousRead::betweenCycles(std::function<void()> procedure)
{
    m_waitingProcedure = std::move(procedure);
    if (!m_inCycle)
        runWaitingProcedure();
}

void ContinuousRead::runWaitingProcedure()
{
    if (m_halted || !m_waitingProcedure)
        return;
    const std::function<void()> procedure = std::exchange(m_waitingProcedure, nullptr);
    const bool reading = m_logGroupOpen;
    closeLogGroup();
    procedure();
    // Later cycles' replies get a group of their own again.
    if (reading && !m_halted && m_running && !m_logGroupOpen)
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
    if (m_halted || m_running)
        return false;
    // Another procedure on the port (an operation, a port pick) keeps its
    // log group whole; only this read's own last cycle may still be running.
    if (m_context.port.isBusy() && !m_inCycle)
        return false;
    finishStop(); // a stop that waited for its last cycle closes its log group first
    m_running = true;
    emit runningChanged(true);
    m_timer->start();
    m_history.clear();
    openLogGroup();
    return true;
}

void ContinuousRead::stop()
{
    if (m_halted || !m_running)
        return;
    m_running = false;
    emit runningChanged(false);
    m_timer->stop();
    // A cycle still under way finishes first; its reply belongs above the empty line.
    m_stopPending = true;
    if (!m_inCycle)
        finishStop();
}

void ContinuousRead::finishStop()
{
    if (!m_stopPending)
        return;
    m_stopPending = false;
    closeLogGroup();
}

void ContinuousRead::tick()
{
    if (m_halted)
        return;
    if (m_inCycle) {
        m_tickPending = true;
        return;
    }
    m_tickPending = false;
    m_timer->stop();
    QCoreApplication::processEvents(); // a stop clicked just now wins over this tick
    if (m_halted || !m_running)
        return;
    m_timer->start();
    {
        const link::PortClaim claim = m_context.port.claim();
        if (!claim)
            return; // another procedure holds the line; a later tick tries again
        m_inCycle = true;
        runCycle();
        m_inCycle = false;
    }
    if (m_halted || !m_running) {
        finishStop();
        runWaitingProcedure();
        return;
    }
    runWaitingProcedure();
    // A tick that came during the cycle is taken at once, from the main loop,
    // so cycles follow each other every 200 ms without nesting.
    if (m_tickPending)
        QTimer::singleShot(0, this, &ContinuousRead::tick);
}

void ContinuousRead::runCycle()
{
    const CycleOutcome outcome = ContinuousReadCycle(m_context.port, m_context.log, m_history);
    m_history = outcome.history;
    emit cycleDone(outcome);
}

} // namespace tavo::transponder
