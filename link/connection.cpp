/*
 * Opens ports by number, asks whether a reader answers there, and reports each step through
 * signals. The start-up search and the operator's pick both claim the port first, then go through
 * OpenCommPort and checkReader. Both finish with ended(), which pairs m_currentPort with m_state,
 * so those two fields must be current before any return. The cancel and pick flags are polled
 * between steps.
 */
#include "link/connection.h"

#include "core/delay.h"
#include "core/logbook.h"
#include "core/settings.h"
#include "core/timings.h"
#include "link/portnames.h"

#include <QScopedValueRollback>

#include <cerrno>

namespace tavo::link {

using core::Delay;
namespace timing = core::timing;

Connection::Connection(ReaderPort &port, core::LogBook &log, const core::SettingsFile &settings, QObject *parent)
    : QObject(parent), m_port(port), m_log(log), m_settings(settings)
{
}

int Connection::OpenCommPort(int port) { return openAttempt(port, true); }

void Connection::setState(LinkState state)
{
    m_state = state;
    emit linkChanged(state);
}

int Connection::openAttempt(int port, bool mayReopen)
{
    // Returning before m_currentPort is touched keeps the last port really tried as the one
    // ended() reports.
    if (m_cancelled)
        return 1;
    m_currentPort = port;
    const QString device = m_device.isEmpty() ? deviceForPort(port, m_settings) : m_device;
    OpenResult opened = m_port.open(device);
    switch (opened.error) {
    case OpenError::None: emit openEnded(); return 0;
    case OpenError::InvalidPort: setState(LinkState::NoReply); return 1;
    case OpenError::AlreadyOpen:
        // One retry at most: the nested call passes false, so a second AlreadyOpen falls through
        // to EBUSY and returns 3 instead of recursing again.
        if (mayReopen) {
            m_port.close();
            setState(LinkState::NoReply);
            const int result = openAttempt(port, false);
            emit openEnded();
            return result;
        }
        opened.code = EBUSY; // still held by someone else after one reopen
        break;
    case OpenError::Other: break;
    }
    emit openFailed(opened.code, opened.holder);
    setState(LinkState::BadReply);
    emit openEnded();
    return 3;
}

VersionOutcome Connection::checkReader()
{
    emit versionQueryStarted();
    const VersionOutcome outcome = QueryReaderVersion(m_port, m_log);
    // The port opened is the one that answered; what the selector shows
    // meanwhile (a number typed during the wait) does not count.
    if (outcome.kind == ExchangeOutcome::Answered && !m_cancelled && m_device.isEmpty())
        m_settings.write(core::ini::General, core::ini::Port, QString::number(m_currentPort));
    m_state = outcome.kind == ExchangeOutcome::Answered        ? LinkState::Answered
              : outcome.kind == ExchangeOutcome::BadBlockCheck ? LinkState::BadReply
                                                               : LinkState::NoReply;
    emit versionChecked(outcome, m_currentPort);
    return outcome;
}

ReaderCheck Connection::discover(int rememberedPort)
{
    PortClaim claim = m_port.claim();
    if (!claim)
        return ended();
    // The rollback clears m_searching on every return path, so a later yieldToPick() stores false.
    // m_pickWaits is reset because an earlier search may have left it set.
    const QScopedValueRollback<bool> searching(m_searching, true);
    m_pickWaits = false;
    if (OpenCommPort(rememberedPort) == 0) {
        // A remembered port that opens ends the check even when no reader answers; the search
        // below runs only if the open failed.
        if (checkReader().result() != 0 && !m_pickWaits)
            emit readerNotConnected();
        return ended();
    }
    Delay(timing::SearchStartDelayMs);
    for (int i = FirstSearchPort; i <= LastSearchPort && !searchStopped(); ++i) {
        emit portTried(i);
        if (OpenCommPort(i) == 0 && checkReader().result() == 0)
            return ended();
        if (!searchStopped())
            Delay(timing::SearchStepDelayMs);
    }
    // Tells a stopped search from an exhausted one, which alone may report noReaderFound.
    if (searchStopped())
        return ended();
    emit noReaderFound();
    Delay(timing::SearchEndDelayMs);
    return ended();
}

ReaderCheck Connection::pickPort(int port)
{
    PortClaim claim = m_port.claim();
    // Tested before the claim result, so a cancelled program emits no pickRefused.
    if (m_cancelled)
        return ended();
    if (!claim) {
        emit pickRefused(m_currentPort);
        return ended();
    }
    m_port.close();
    if (OpenCommPort(port) != 0) {
        emit pickFailed(port);
        return ended();
    }
    Delay(timing::PickDelayMs);
    if (checkReader().result() != 0)
        emit noResponseFromReader();
    return ended();
}

} // namespace tavo::link
