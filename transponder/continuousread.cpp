#include "transponder/continuousread.h"

#include "link/linktexts.h"
#include "link/readerport.h"
#include "core/controls.h"
#include "core/delay.h"
#include "core/logbook.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/tagtexts.h"
#include "transponder/tagtimings.h"

#include <QCoreApplication>
#include <QTimer>

namespace tavo::transponder {

namespace {
const QString *const CommandOptions[] = {&ctl::optLock, &ctl::optRead, &ctl::optWrite};
} // namespace

ContinuousRead::ContinuousRead(const Context &context, QTimer *timer2, QObject *parent)
    : QObject(parent), m_context(context), m_timer(timer2)
{
}

bool ContinuousRead::isRunning() const { return m_context.display.background(ctl::cmdContRead) == colours::Green; }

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
    if (reading && !m_halted && isRunning() && !m_logGroupOpen)
        openLogGroup();
}

void ContinuousRead::openLogGroup()
{
    const Request request = contReadRequest();
    m_context.log.WriteLogLine(request.title);
    m_context.log.WriteLogLine(link::texts::RequestMark + request.frame);
    m_logGroupOpen = true;
}

void ContinuousRead::closeLogGroup()
{
    if (!m_logGroupOpen)
        return;
    m_logGroupOpen = false;
    m_context.log.WriteLogLine(QString());
}

void ContinuousRead::startStop()
{
    if (m_halted)
        return;
    Display &display = m_context.display;
    if (!isRunning()) {
        if (display.background(ctl::cmdContRead) != colours::Yellow)
            return; // not chosen: the button is not ready to start
        // Another procedure on the port (an operation, a port pick) keeps its
        // log group whole; only this read's own last cycle may still be running.
        if (m_context.port.isBusy() && !m_inCycle)
            return;
        finishStop(); // a stop that waited for its last cycle closes its log group first
        display.apply(
            {step::text(ctl::cmdContRead, texts::ContReadStop), step::colour(ctl::cmdContRead, colours::Green)});
        for (const QString *option : CommandOptions)
            display.apply(step::disable(*option));
        m_timer->start();
        display.apply(step::text(ctl::txtResp, QString()));
        m_history.clear();
        openLogGroup();
        return;
    }
    display.apply(
        {step::text(ctl::cmdContRead, texts::ContReadRestart), step::colour(ctl::cmdContRead, colours::Yellow)});
    for (const QString *option : CommandOptions)
        display.apply(step::enable(*option));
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
    if (m_halted || !isRunning())
        return;
    m_timer->start();
    {
        const link::PortClaim claim = m_context.port.claim();
        if (!claim)
            return; // another procedure holds the line; a later tick tries again
        m_inCycle = true;
        ContinuousReadCycle();
        m_inCycle = false;
    }
    if (m_halted || !isRunning()) {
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

void ContinuousRead::ContinuousReadCycle()
{
    const Request request = contReadRequest();
    const link::Exchange ex = m_context.port.ReaderExchange(request.frame, request.waitMs);
    if (ex.outcome == link::ExchangeOutcome::NoReply)
        Delay(timing::ContReadTimeoutPauseMs);
    else
        m_context.log.WriteLogLine(link::texts::ReplyMark + ex.reply);
    const Cycle cycle = decodeCycle(m_history, ex);
    m_history = cycle.history;
    m_context.display.apply(cycle.steps);
}

} // namespace tavo::transponder
