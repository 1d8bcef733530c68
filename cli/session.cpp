#include "cli/session.h"

#include "cli/clitexts.h"
#include "cli/output.h"
#include "link/linktexts.h"
#include "link/portnames.h"
#include "transponder/addressing.h"
#include "transponder/operation.h"
#include "transponder/tagtexts.h"

#include <QElapsedTimer>
#include <QSysInfo>

#include <algorithm>

namespace tavo::cli {

namespace {
// The lengths of the console's data boxes txtData2 and txtData10.
constexpr int DataBoxShort = 2;
constexpr int DataBoxLong = 10;

transponder::Operation operationFor(const QString &command)
{
    using transponder::Operation;
    return command == command::Write ? Operation::Write : command == command::Lock ? Operation::Lock : Operation::Read;
}

// The boxes as the operator would fill them for the command.
transponder::Panel panelFor(const QString &command, const PanelValues &values)
{
    transponder::Panel p;
    // The console's page lists hold two-digit pages.
    const QString page = transponder::padPage(values.page);
    if (command == command::Write)
        p.writePage = page;
    else if (command == command::Lock)
        p.lockPage = page;
    else
        p.readPage = page;
    p.pwd = values.password.isEmpty() ? transponder::password::None : values.password;
    p.select = !values.password.isEmpty();
    // A box cannot hold more than its length: too long a value leaves it
    // empty, and the write then asks for the length the page needs.
    p.data2 = values.data.size() <= DataBoxShort ? values.data : QString();
    p.data10 = values.data.size() <= DataBoxLong ? values.data : QString();
    return p;
}

// The console's box for a port that cannot be opened, as the messages of a
// result record it: the hint on the lines below the headline.
QString boxText(const link::OpenErrorMessage &message)
{
    return message.hint.isEmpty() ? message.headline : message.headline + QStringLiteral("\r\n") + message.hint;
}
} // namespace

transponder::Plan plan(const QString &command, const PanelValues &values)
{
    return transponder::plannerFor(operationFor(command))(panelFor(command, values));
}

// The port, log and settings are declared before m_connection, so they exist when it is built and
// outlive it. Keep that order in the class.
Session::Session(const core::SettingsFile &settings)
    : m_settings(settings), m_connection(std::make_unique<link::Connection>(m_port, m_log, m_settings))
{
    setFullWait(false);
    connectReaderCheck();
}

Session::~Session() { m_log.switchOff(); }

void Session::shown(const QString &message)
{
    m_messages << message;
    if (m_messageShown)
        m_messageShown(message);
}

// The boxes the console's reader check shows, as messages; and the ports it
// could not open, for the one report of them.
void Session::connectReaderCheck()
{
    link::Connection *c = m_connection.get();
    QObject::connect(c, &link::Connection::portTried, [this](int port) { m_portTried = port; });
    QObject::connect(c, &link::Connection::openFailed, [this](int code, const link::PortHolder &holder) {
        m_lastOpenError = code;
        m_lastOpenHolder = holder;
        const link::OpenErrorMessage message = link::openErrorMessage(code, holder);
        if (m_portTried > 0 && std::none_of(m_refused.cbegin(), m_refused.cend(),
                                            [this](const RefusedPort &r) { return r.port == m_portTried; }))
            m_refused.append({m_portTried, message});
        // Said once the line is chosen, in the one report of the ports.
        m_messages << boxText(message);
    });
    QObject::connect(c, &link::Connection::versionChecked, [this](const link::VersionOutcome &o, int) {
        m_version = o;
        if (o.kind == link::ExchangeOutcome::NoReply)
            shown(link::texts::Timeout);
    });
    QObject::connect(c, &link::Connection::readerNotConnected, [this] { shown(link::texts::UnableToConnect); });
    QObject::connect(c, &link::Connection::noReaderFound, [this] { shown(link::texts::NoConnection); });
}

// The ports the search could not open, a line each, then the ways out, each once.
QStringList Session::refusedPortsReport() const
{
    QStringList ports;
    QStringList hints;
    for (const RefusedPort &r : m_refused) {
        const QString device = link::deviceForPort(r.port, m_settings);
        ports << terminalLines(QStringLiteral("  port %1 (%2): %3").arg(r.port).arg(device, r.message.headline));
        if (!r.message.hint.isEmpty() && !hints.contains(r.message.hint))
            hints << r.message.hint;
    }
    QStringList report = terminalLines(texts::PortsRefused.arg(link::FirstSearchPort).arg(link::LastSearchPort));
    report << ports;
    for (const QString &hint : hints)
        report << terminalLines(hint);
    return report;
}

Session::Opened Session::open(const LineChoice &choice)
{
    m_messages.clear();
    m_refused.clear();
    m_lastOpenError = 0;
    m_lastOpenHolder = {};
    if (!choice.device.isEmpty() || choice.port > 0) {
        m_connection->setDevice(choice.device);
        if (m_connection->OpenCommPort(choice.port) == 0)
            return {exitcode::Success, {}};
        const QString what =
            choice.device.isEmpty()
                ? QStringLiteral("port %1 (%2)").arg(choice.port).arg(link::deviceForPort(choice.port, m_settings))
                : choice.device;
        if (!m_lastOpenError)
            return {exitcode::PortError, terminalLines(texts::CannotOpen.arg(what, texts::NoSuchDevice))};
        const link::OpenErrorMessage why = link::openErrorMessage(m_lastOpenError, m_lastOpenHolder);
        return {exitcode::PortError,
                terminalLines(texts::CannotOpen.arg(what, why.headline)) + terminalLines(why.hint)};
    }
    // As the console starts: the remembered port, else the search.
    const link::ReaderCheck found = m_connection->discover(
        link::portNumber(m_settings.value(core::ini::General, core::ini::Port, core::ini::Missing)));
    if (found.state == link::LinkState::Answered)
        return {exitcode::Success, {}};
    if (m_port.isOpen())
        return {found.state == link::LinkState::BadReply ? exitcode::BadReply : exitcode::NoReply, {}};
    // A port that is there but refused is most likely the reader's: say why
    // rather than that there is none.
    if (!m_refused.isEmpty())
        return {exitcode::PortError, refusedPortsReport()};
    return {exitcode::NoReply,
            terminalLines(texts::NoReaderFound.arg(link::FirstSearchPort).arg(link::LastSearchPort))};
}

QString stationName(const Job &job, Session &session)
{
    if (!job.station.isEmpty())
        return job.station;
    return QSysInfo::machineHostName() + QLatin1Char(':') + session.port().device();
}

bool Session::lineIsUp(bool reopen, bool *lostTold, const std::function<void(const QString &)> &note)
{
    if (m_port.isOpen())
        return true;
    const QString device = m_port.device();
    if (!*lostTold) {
        *lostTold = true;
        note((reopen ? texts::LineLost : texts::LineLostEnd).arg(device));
    }
    if (!reopen || m_port.open(device).error != link::OpenError::None)
        return false;
    *lostTold = false;
    note(texts::LineBack.arg(device));
    return true;
}

Result Session::version()
{
    QElapsedTimer clock;
    clock.start();
    // An answer already stored, such as one from the search in open, is used again together with
    // the messages gathered since. elapsedMs then covers no exchange.
    if (!m_version) {
        m_messages.clear();
        m_connection->checkReader();
    }
    // If the check ended without versionChecked, there is no stored answer and a default outcome
    // is reported.
    Result r = fromVersion(m_version.value_or(link::VersionOutcome{}), m_messages);
    r.elapsedMs = clock.elapsed();
    return r;
}

transponder::Outcome Session::outcome(const QString &command, const PanelValues &values)
{
    const transponder::Operation op = operationFor(command);
    m_panel = panelFor(command, values);
    return transponder::runOperation({m_port, m_log}, *this, transponder::plannerFor(op), transponder::decoderFor(op));
}

Result Session::operation(const QString &command, const PanelValues &values)
{
    QElapsedTimer clock;
    clock.start();
    Result r = fromOutcome(command, outcome(command, values));
    r.elapsedMs = clock.elapsed();
    return r;
}

} // namespace tavo::cli
