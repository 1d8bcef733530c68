#include "link/connection.h"

#include "link/linktexts.h"
#include "link/linktimings.h"
#include "link/portnames.h"
#include "link/readerport.h"
#include "core/controls.h"
#include "core/delay.h"
#include "core/logbook.h"
#include "core/settings.h"

#include <cerrno>

namespace tavo::link {

Steps notHexRefusal() { return {step::message(Icon::Critical, texts::NotHex)}; }

Connection::Connection(Display &display, ReaderPort &port, LogBook &log, const SettingsFile &settings)
    : m_display(display), m_port(port), m_log(log), m_settings(settings)
{
}

int Connection::OpenCommPort() { return openAttempt(true); }

int Connection::openAttempt(bool mayReopen)
{
    if (m_cancelled)
        return 1;
    m_currentPort = m_display.text(ctl::cmbComms);
    const QString device = m_device.isEmpty() ? deviceForPort(portNumber(m_currentPort), m_settings) : m_device;
    OpenResult opened = m_port.open(device);
    switch (opened.error) {
    case OpenError::None: m_display.apply(step::focus(ctl::cmdRead)); return 0;
    case OpenError::InvalidPort: m_display.apply(step::link(LinkState::NoReply)); return 1;
    case OpenError::AlreadyOpen:
        if (mayReopen) {
            m_port.close();
            m_display.apply(step::link(LinkState::NoReply));
            const int result = openAttempt(false);
            m_display.apply(step::focus(ctl::cmdRead));
            return result;
        }
        opened.code = EBUSY; // still held by someone else after one reopen
        break;
    case OpenError::Other: break;
    }
    m_display.apply({step::message(Icon::Information, openErrorMessage(opened.code)), step::link(LinkState::BadReply),
                     step::focus(ctl::cmdRead)});
    return 3;
}

int Connection::QueryReaderVersion()
{
    m_display.apply(step::text(ctl::txtResp, QString()));
    const VersionRequest request = planVersionQuery();
    m_log.WriteLogLine(request.title);
    m_log.WriteLogLine(texts::RequestMark + request.frame);
    const Exchange ex = m_port.ReaderExchange(request.frame, request.waitMs);
    m_lastVersionExchange = ex;
    if (ex.outcome != ExchangeOutcome::NoReply) {
        m_log.WriteLogLine(texts::ReplyMark + ex.reply);
        m_log.WriteLogLine(QString());
    }
    // The colour about to be set belongs to the port that was opened; a
    // number typed into the selector during the wait gives way to it.
    if (m_device.isEmpty())
        m_display.apply(step::text(ctl::cmbComms, m_currentPort));
    const VersionOutcome outcome = decodeVersionQuery(ex);
    m_display.apply(outcome.steps);
    if (outcome.rememberPort && !m_cancelled && m_device.isEmpty())
        m_settings.write(ini::General, ini::Port, m_currentPort);
    m_display.apply(outcome.afterRemember);
    return outcome.result;
}

void Connection::discover()
{
    PortClaim claim = m_port.claim();
    if (!claim)
        return;
    if (OpenCommPort() == 0) {
        if (QueryReaderVersion() != 0)
            m_display.apply(step::message(Icon::Critical, texts::UnableToConnect));
        return;
    }
    Delay(timing::SearchStartDelayMs);
    for (int i = FirstSearchPort; i <= LastSearchPort && !m_cancelled; ++i) {
        m_display.apply(step::text(ctl::cmbComms, QString::number(i)));
        if (OpenCommPort() == 0 && QueryReaderVersion() == 0)
            return;
        Delay(timing::SearchStepDelayMs);
    }
    if (m_cancelled)
        return;
    m_display.apply({step::text(ctl::cmbComms, QString::number(FirstSearchPort)),
                     step::message(Icon::Critical, texts::NoConnection)});
    Delay(timing::SearchEndDelayMs);
}

void Connection::pickPort()
{
    PortClaim claim = m_port.claim();
    if (m_cancelled)
        return;
    if (!claim) {
        m_display.apply(step::text(ctl::cmbComms, m_currentPort));
        return;
    }
    m_port.close();
    if (OpenCommPort() != 0) {
        m_display.apply(step::message(Icon::Critical,
                                      texts::CheckPortPrefix + m_display.text(ctl::cmbComms) + texts::CheckPortSuffix));
        return;
    }
    Delay(timing::PickDelayMs);
    if (QueryReaderVersion() != 0)
        m_display.apply(step::message(Icon::Critical, texts::NoResponseFromReader));
}

} // namespace tavo::link
