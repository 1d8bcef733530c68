#include "cli/session.h"

#include "cli/clitexts.h"
#include "link/linktexts.h"
#include "link/portnames.h"
#include "link/readerframes.h"
#include "core/controls.h"
#include "core/delay.h"
#include "core/settings.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/lockpage.h"
#include "transponder/operationrunner.h"
#include "transponder/planning.h"
#include "transponder/readpage.h"
#include "transponder/tagreply.h"
#include "transponder/tagtexts.h"
#include "transponder/tagtimings.h"
#include "transponder/writepage.h"

#include <QElapsedTimer>
#include <QSet>

namespace tavo::cli {

namespace {
// The lengths of the console's data boxes txtData2 and txtData10.
constexpr int DataBoxShort = 2;
constexpr int DataBoxLong = 10;

int openResultCode(int opened) { return opened == 0 ? exitcode::Success : exitcode::PortError; }

QString openErrorOf(const HeadlessDisplay &display)
{
    for (const ShowMessage &m : display.messages())
        if (link::isOpenErrorMessage(m.text))
            return m.text;
    return {};
}

// The ports the search could not open, one line each, then what each kind of
// failure means and what to do, once.
QString refusedPortsReport(const QList<RefusedPort> &refused, const SettingsFile &settings)
{
    QStringList ports;
    QStringList hints;
    for (const RefusedPort &r : refused) {
        const QString device = link::deviceForPort(link::portNumber(r.port), settings);
        ports << QStringLiteral("  port %1 (%2): %3")
                     .arg(r.port, device, r.message.section(QStringLiteral("\r\n"), 0, 0));
        const QString hint = r.message.section(QStringLiteral("\r\n"), 1);
        if (!hint.isEmpty() && !hints.contains(hint))
            hints << hint;
    }
    return (QStringList{texts::PortsRefused.arg(link::FirstSearchPort).arg(link::LastSearchPort)} + ports + hints)
        .join(QLatin1Char('\n'));
}
} // namespace

Session::Session(const SettingsFile &settings)
    : m_settings(settings), m_connection(std::make_unique<link::Connection>(m_display, m_port, m_log, m_settings))
{
    m_display.seedText(ctl::txtPWD, ctl::pwd::NoPassword);
}

Session::~Session() { m_log.switchOff(); }

int Session::open(const LineChoice &choice, QString *error)
{
    m_display.clearShown();
    if (!choice.device.isEmpty() || !choice.port.isEmpty()) {
        m_connection->setDevice(choice.device);
        m_display.seedText(ctl::cmbComms, choice.port);
        const int opened = m_connection->OpenCommPort();
        if (opened != 0 && error) {
            const QString what =
                choice.device.isEmpty()
                    ? QStringLiteral("port %1 (%2)")
                          .arg(choice.port, link::deviceForPort(link::portNumber(choice.port), m_settings))
                    : choice.device;
            const QString why = openErrorOf(m_display);
            *error = QStringLiteral("cannot open %1: %2").arg(what, why.isEmpty() ? texts::NoSuchDevice : why);
        }
        return openResultCode(opened);
    }
    // As the console starts: the remembered port, else the search.
    m_display.seedText(ctl::cmbComms, m_settings.value(ini::General, ini::Port, ini::Missing));
    m_connection->discover();
    m_versionQueried = true;
    if (m_display.link() == Link::Answered) {
        m_lastQuery = 0;
        return exitcode::Success;
    }
    m_lastQuery = m_display.link() == Link::BadReply ? 1 : 2;
    if (m_port.isOpen())
        return m_lastQuery == 1 ? exitcode::BadReply : exitcode::NoReply;
    // A port that is there but refused is most likely the reader's: say why
    // rather than that there is none.
    if (const QList<RefusedPort> refused = m_display.refusedPorts(); !refused.isEmpty()) {
        if (error)
            *error = refusedPortsReport(refused, m_settings);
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
    if (!m_versionQueried) {
        m_display.clearShown();
        m_lastQuery = m_connection->QueryReaderVersion();
        m_versionQueried = true;
    }
    Result r = judgeVersion(m_lastQuery, m_connection->lastVersionExchange(), m_display);
    r.elapsedMs = clock.elapsed();
    return r;
}

Session::Operation Session::seed(const QString &command, const PanelValues &values)
{
    using namespace transponder;
    const QString *pageBox = &ctl::cmbReadPage;
    // The console's page lists hold two-digit pages.
    Operation op{planReadPage, decodeReadPage, detail::padPage(values.page)};
    if (command == command::Write) {
        pageBox = &ctl::cmbWritePage;
        op = {planWritePage, decodeWritePage, op.page};
    } else if (command == command::Lock) {
        pageBox = &ctl::cmbLockPage;
        op = {planLockPage, decodeLockPage, op.page};
    }
    m_display.seedText(*pageBox, op.page);
    m_display.seedText(ctl::txtPWD, values.password.isEmpty() ? ctl::pwd::NoPassword : values.password);
    m_display.seedTick(ctl::chkSelect, !values.password.isEmpty());
    // A box cannot hold more than its length: too long a value leaves it
    // empty, and the write then asks for the length the page needs.
    m_display.seedText(ctl::txtData2, values.data.size() <= DataBoxShort ? values.data : QString());
    m_display.seedText(ctl::txtData10, values.data.size() <= DataBoxLong ? values.data : QString());
    return op;
}

transponder::Plan Session::plan(const QString &command, const PanelValues &values)
{
    return seed(command, values).plan(transponder::Panel::from(m_display));
}

Result Session::refused(const QString &command, const transponder::Plan &plan)
{
    m_display.clearShown();
    m_display.apply(plan.before);
    m_display.apply(plan.refusal);
    Result r = judgeOperation(command, std::nullopt, m_display);
    r.page = plan.page;
    return r;
}

Result Session::operation(const QString &command, const PanelValues &values)
{
    const Operation op = seed(command, values);
    m_display.clearShown();

    QElapsedTimer clock;
    clock.start();
    const std::optional<link::Exchange> ex = transponder::runOperation({m_display, m_port, m_log}, op.plan, op.decode);
    Result r = judgeOperation(command, ex, m_display);
    r.page = op.page;
    r.elapsedMs = clock.elapsed();
    return r;
}

namespace {
// The manufacturer code and serial number of the newest history line
// (" PW  MC   SERIAL").
QList<QPair<QString, QString>> tagFields(const QString &history)
{
    const QStringList parts =
        history.section(transponder::texts::LineBreak, 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return {};
    return {{QStringLiteral("password"), parts[0]},
            {QStringLiteral("manufacturer"), parts[1]},
            {QStringLiteral("serial"), parts[2]}};
}

Result judgeCycle(const link::Exchange &ex, const transponder::Cycle &cycle, const HeadlessDisplay &display)
{
    Result r;
    r.command = command::Watch;
    r.page = transponder::ContReadPage;
    r.reply = ex.reply;
    r.response = display.text(ctl::txtResp);
    switch (ex.outcome) {
    case link::ExchangeOutcome::NoReply:
        r.outcome = outcome::NoReply;
        r.exitCode = exitcode::NoReply;
        r.response = link::texts::Timeout;
        return r;
    case link::ExchangeOutcome::BadBlockCheck:
        r.outcome = outcome::BadBlockCheck;
        r.exitCode = exitcode::BadReply;
        r.response.clear();
        return r;
    case link::ExchangeOutcome::Answered: break;
    }
    if (ex.reply == link::frames::NoTag) {
        r.outcome = outcome::NoTag;
        r.exitCode = exitcode::NoTag;
        r.response = transponder::texts::NoTag;
        return r;
    }
    if (!transponder::detail::tagCrcGood(ex.reply)) {
        r.outcome = outcome::BadTagCrc;
        r.exitCode = exitcode::BadReply;
        r.response.clear();
        return r;
    }
    if (transponder::detail::replyByte(ex.reply, 11) == transponder::CycleDataStatus) {
        r.outcome = outcome::Ok;
        r.fields = tagFields(cycle.history);
        r.response = cycle.history.section(transponder::texts::LineBreak, 0, 0);
        return r;
    }
    r.outcome = outcome::TagRefused;
    r.exitCode = exitcode::TagRefused;
    r.response = cycle.history;
    r.status = cycle.history.mid(1);
    return r;
}
} // namespace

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
    const Request request = contReadRequest();
    m_display.apply(step::text(ctl::txtResp, QString()));
    m_log.WriteLogLine(request.title);
    m_log.WriteLogLine(link::texts::RequestMark + request.frame);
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
            Delay(timing::ContReadWaitMs - clock.elapsed());
            continue;
        }
        const link::Exchange ex = m_port.ReaderExchange(request.frame, request.waitMs);
        // A line that closed during the wait gave no answer to report: the
        // next cycle says what happened to it.
        if (!m_port.isOpen())
            continue;
        if (ex.outcome == link::ExchangeOutcome::NoReply)
            Delay(timing::ContReadTimeoutPauseMs);
        else
            m_log.WriteLogLine(link::texts::ReplyMark + ex.reply);
        const Cycle cycle = decodeCycle(history, ex);
        history = cycle.history;
        m_display.clearShown();
        m_display.apply(cycle.steps);
        Result r = judgeCycle(ex, cycle, m_display);
        r.elapsedMs = clock.elapsed();
        if (r.outcome == outcome::Ok) {
            lastOther.clear();
            const QString tag = r.fields.value(1).second + QLatin1Char(' ') + r.fields.value(2).second;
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
        Delay(timing::ContReadWaitMs - clock.elapsed());
    }
    m_log.WriteLogLine(QString());
    return lostTold && !options.reopen ? exitcode::NoReply : exitcode::Success;
}

} // namespace tavo::cli
