#include "cli/session.h"

#include "cli/clitexts.h"
#include "core/delay.h"
#include "core/timings.h"
#include "link/linktexts.h"
#include "link/loggedexchange.h"
#include "link/portnames.h"
#include "transponder/addressing.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/lockpage.h"
#include "transponder/operation.h"
#include "transponder/readpage.h"
#include "transponder/tagtexts.h"
#include "transponder/writepage.h"

#include <QElapsedTimer>
#include <QSet>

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
} // namespace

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
        const QString message = link::openErrorMessage(code, holder);
        if (m_portTried > 0 && std::none_of(m_refused.cbegin(), m_refused.cend(),
                                            [this](const RefusedPort &r) { return r.port == m_portTried; }))
            m_refused.append({m_portTried, message});
        shown(message);
    });
    QObject::connect(c, &link::Connection::versionChecked, [this](const link::VersionOutcome &o, int) {
        m_version = o;
        if (o.kind == link::ExchangeOutcome::NoReply)
            shown(link::texts::Timeout);
    });
    QObject::connect(c, &link::Connection::readerNotConnected, [this] { shown(link::texts::UnableToConnect); });
    QObject::connect(c, &link::Connection::noReaderFound, [this] { shown(link::texts::NoConnection); });
}

QString Session::refusedPortsReport() const
{
    QStringList ports;
    QStringList hints;
    for (const RefusedPort &r : m_refused) {
        const QString device = link::deviceForPort(r.port, m_settings);
        ports << QStringLiteral("  port %1 (%2): %3")
                     .arg(r.port)
                     .arg(device, r.message.section(QStringLiteral("\r\n"), 0, 0));
        const QString hint = r.message.section(QStringLiteral("\r\n"), 1);
        if (!hint.isEmpty() && !hints.contains(hint))
            hints << hint;
    }
    return (QStringList{texts::PortsRefused.arg(link::FirstSearchPort).arg(link::LastSearchPort)} + ports + hints)
        .join(QLatin1Char('\n'));
}

int Session::open(const LineChoice &choice, QString *error)
{
    m_messages.clear();
    m_refused.clear();
    m_lastOpenError = 0;
    m_lastOpenHolder = {};
    if (!choice.device.isEmpty() || choice.port > 0) {
        m_connection->setDevice(choice.device);
        const int opened = m_connection->OpenCommPort(choice.port);
        if (opened != 0 && error) {
            const QString what =
                choice.device.isEmpty()
                    ? QStringLiteral("port %1 (%2)").arg(choice.port).arg(link::deviceForPort(choice.port, m_settings))
                    : choice.device;
            const QString why =
                m_lastOpenError ? link::openErrorMessage(m_lastOpenError, m_lastOpenHolder) : texts::NoSuchDevice;
            *error = QStringLiteral("cannot open %1: %2").arg(what, why);
        }
        return opened == 0 ? exitcode::Success : exitcode::PortError;
    }
    // As the console starts: the remembered port, else the search.
    const link::ReaderCheck found = m_connection->discover(
        link::portNumber(m_settings.value(core::ini::General, core::ini::Port, core::ini::Missing)));
    if (found.state == link::LinkState::Answered)
        return exitcode::Success;
    if (m_port.isOpen())
        return found.state == link::LinkState::BadReply ? exitcode::BadReply : exitcode::NoReply;
    // A port that is there but refused is most likely the reader's: say why
    // rather than that there is none.
    if (!m_refused.isEmpty()) {
        if (error)
            *error = refusedPortsReport();
        return exitcode::PortError;
    }
    if (error)
        *error =
            QStringLiteral("no reader found on ports %1 to %2").arg(link::FirstSearchPort).arg(link::LastSearchPort);
    return exitcode::NoReply;
}

Result Session::version()
{
    QElapsedTimer clock;
    clock.start();
    if (!m_version) {
        m_messages.clear();
        m_connection->checkReader();
    }
    Result r = fromVersion(m_version.value_or(link::VersionOutcome{}), m_messages);
    r.elapsedMs = clock.elapsed();
    return r;
}

transponder::Plan Session::plan(const QString &command, const PanelValues &values)
{
    return transponder::plannerFor(operationFor(command))(panelFor(command, values));
}

Result Session::operation(const QString &command, const PanelValues &values)
{
    const transponder::Operation op = operationFor(command);
    m_panel = panelFor(command, values);
    QElapsedTimer clock;
    clock.start();
    Result r = fromOutcome(command, transponder::runOperation({m_port, m_log}, *this, transponder::plannerFor(op),
                                                              transponder::decoderFor(op)));
    r.elapsedMs = clock.elapsed();
    return r;
}

bool Session::lineIsUp(const WatchOptions &options, bool *lostTold)
{
    if (m_port.isOpen())
        return true;
    const QString device = m_port.device();
    if (!*lostTold) {
        *lostTold = true;
        if (options.note)
            options.note((options.reopen ? texts::LineLost : texts::LineLostEnd).arg(device));
    }
    if (!options.reopen || m_port.open(device).error != link::OpenError::None)
        return false;
    *lostTold = false;
    if (options.note)
        options.note(texts::LineBack.arg(device));
    return true;
}

int Session::watch(const WatchOptions &options)
{
    using namespace transponder;
    link::openLogGroup(m_log, contReadRequest());
    QString history;
    QSet<QString> seen;
    QString lastOther;
    int good = 0;
    bool lostTold = false;
    QElapsedTimer clock;
    while (!(options.stopRequested && options.stopRequested())) {
        clock.start();
        if (!lineIsUp(options, &lostTold)) {
            if (!options.reopen)
                break;
            lastOther.clear(); // what the reader says once it is back is news
            m_pause.wait(options.intervalMs - clock.elapsed());
            continue;
        }
        const CycleOutcome cycle = ContinuousReadCycle(m_port, m_log, history);
        // A line that closed during the wait gave no answer to report: the
        // next cycle says what happened to it.
        if (!m_port.isOpen())
            continue;
        history = cycle.history;
        Result r = fromCycle(cycle);
        r.elapsedMs = clock.elapsed();
        if (cycle.success) {
            lastOther.clear();
            const QString tag = cycle.fields.manufacturer + QLatin1Char(' ') + cycle.fields.serial;
            const bool isNew = !seen.contains(tag);
            seen.insert(tag);
            if (!options.unique || isNew) {
                if (options.report)
                    options.report(r);
                if (options.count > 0 && ++good >= options.count)
                    break;
            }
        } else if (r.outcome + r.response != lastOther) {
            // A run of the same outcome (no tag, cycle after cycle) is one line.
            lastOther = r.outcome + r.response;
            if (options.report)
                options.report(r);
        }
        m_pause.wait(options.intervalMs - clock.elapsed());
    }
    link::closeLogGroup(m_log);
    return lostTold && !options.reopen ? exitcode::NoReply : exitcode::Success;
}

} // namespace tavo::cli
