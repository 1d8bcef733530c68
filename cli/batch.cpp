#include "cli/batchledger.h"
#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/poolurl.h"
#include "cli/result.h"
#include "cli/session.h"
#include "cli/tagpages.h"
#include "cli/verify.h"
#include "core/regularfile.h"
#include "core/timings.h"
#include "link/loggedexchange.h"
#include "transponder/addressing.h"
#include "transponder/continuousreadcycle.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace tavo::cli {

namespace {
QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// How one attempt at a tag ended, as its record says it.
struct Attempt {
    QString outcome;
    int status = exitcode::Success;
    QString detail; // what the line adds: what it reads back, why it failed
};

// The batch's own end, before or beside the tags': a usage error, the
// results file or the database, the reader gone.
struct End {
    int code = exitcode::Success;
    QString why;
};

std::optional<End> endOf(const std::optional<BatchLedger::Failure> &failed)
{
    return failed ? std::optional<End>(End{failed->code, failed->why}) : std::nullopt;
}

class Batch {
public:
    Batch(Session &session, const Job &job, const RunState &state, BatchLedger &ledger)
        : m_session(session), m_job(job), m_state(state), m_ledger(ledger)
    {
    }

    int run();

private:
    bool stopRequested() const { return m_state.stop || outputClosed() || !m_state.logFailure.isEmpty(); }
    // The end once no value is left to give and none is held for a tag that
    // may come back.
    std::optional<End> usedUp();
    // A tag just laid in the field: settled, told it is done, or programmed.
    std::optional<End> take(const TagIdentity &tag);
    bool settle(const TagIdentity &tag, const BatchRecord &held, std::optional<End> *end);
    std::optional<End> program(const TagIdentity &tag);
    Attempt attempt(const QString &value);
    Attempt lockPage(const QString &value);
    bool record(const BatchRecord &r, std::optional<End> *end, const QString &detail = {});
    void print(const BatchRecord &r, const QString &detail) const;
    BatchRecord recordFor(const TagIdentity &tag, const QString &value, const Attempt &a) const;

    Session &m_session;
    const Job &m_job;
    const RunState &m_state;
    BatchLedger &m_ledger;
    QString m_history;
    int m_programmed = 0;
};

BatchRecord Batch::recordFor(const TagIdentity &tag, const QString &value, const Attempt &a) const
{
    return {now(), tag, m_job.values.page, value, a.outcome, QString::number(a.status)};
}

void Batch::print(const BatchRecord &r, const QString &detail) const
{
    if (m_job.json) {
        QJsonObject o{{QStringLiteral("command"), m_job.command},
                      {QStringLiteral("time"), r.time},
                      {QStringLiteral("manufacturer"), r.tag.manufacturer},
                      {QStringLiteral("serial"), r.tag.serial},
                      {QStringLiteral("page"), r.page},
                      {QStringLiteral("value"), r.value},
                      {QStringLiteral("outcome"), r.outcome},
                      // A pending record has no status yet.
                      {QStringLiteral("status"), r.status.isEmpty() ? QJsonValue() : QJsonValue(r.status.toInt())}};
        if (!m_ledger.station().isEmpty())
            o.insert(QStringLiteral("station"), m_ledger.station());
        out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    } else if (r.outcome != batchoutcome::Pending) {
        out(texts::BatchLine.arg(r.tag.text(), r.value, r.outcome) + detail);
    }
}

bool Batch::record(const BatchRecord &r, std::optional<End> *end, const QString &detail)
{
    std::optional<BatchLedger::Failure> failed;
    if (!m_ledger.record(r, &failed)) {
        *end = endOf(failed);
        return false;
    }
    print(r, detail);
    return true;
}

Attempt Batch::lockPage(const QString &value)
{
    const PanelValues values = readBackValues(m_job.values.page, {.data = value, .password = m_job.values.password});
    const Result locked = m_session.operation(command::Lock, values);
    const PageRead read = readTagPage(m_session, m_job.values.page, values.password);
    if (read.found && read.found->locked)
        return {batchoutcome::Locked, exitcode::Success, {}};
    // The value is on the tag; its page is not locked.
    const QString why = read.found ? texts::RestoreStillUnlocked : read.read.outcome;
    return {batchoutcome::Verified,
            locked.exitCode == exitcode::TagRefused ? exitcode::TagRefused : exitcode::VerifyFailed,
            texts::BatchLockFailed.arg(why)};
}

Attempt Batch::attempt(const QString &value)
{
    const PanelValues written{.page = m_job.values.page, .data = value, .password = m_job.values.password};
    const Result write = m_session.operation(command::Write, written);
    if (write.exitCode == exitcode::TagRefused)
        return {batchoutcome::Refused, exitcode::TagRefused, QStringLiteral(": ") + write.status.trimmed()};
    // Whatever the write's reply, the tag is read back: a write whose reply
    // was lost may have landed.
    const Result check = verified(m_job.values.page, value,
                                  m_session.operation(command::Read, readBackValues(m_job.values.page, written)));
    if (check.outcome == outcome::VerifyUnread)
        return {batchoutcome::VerifyUnread, exitcode::VerifyFailed, QStringLiteral(": ") + check.response};
    if (check.outcome == outcome::VerifyMismatch) {
        const Attempt failed{batchoutcome::VerifyMismatch, exitcode::VerifyFailed,
                             texts::BatchReadsBack.arg(check.fields.read.value_or(QString()))};
        if (write.exitCode == exitcode::NoReply)
            return {batchoutcome::NoReply, exitcode::NoReply, failed.detail};
        if (write.exitCode == exitcode::NoTag)
            return {batchoutcome::NoTag, exitcode::NoTag, failed.detail};
        if (write.exitCode == exitcode::BadReply)
            return {batchoutcome::BadReply, exitcode::BadReply, failed.detail};
        return failed;
    }
    return m_job.lock ? lockPage(value) : Attempt{batchoutcome::Verified, exitcode::Success, {}};
}

std::optional<End> Batch::usedUp()
{
    std::optional<BatchLedger::Failure> failed;
    const std::optional<BatchLedger::Done> done = m_ledger.done(&failed);
    if (failed)
        return endOf(failed);
    return done ? std::optional<End>(End{done->code, done->why}) : std::nullopt;
}

std::optional<End> Batch::program(const TagIdentity &tag)
{
    std::optional<BatchLedger::Failure> failed;
    QString why;
    // On disk (or committed) before the write: a crash from here on leaves
    // the value held for this tag, never given to another.
    const QString claimed = now();
    const std::optional<QString> value = m_ledger.claim(tag, claimed, &why, &failed);
    if (failed)
        return endOf(failed);
    if (!value) {
        if (!why.isEmpty())
            return End{exitcode::Usage, why}; // a counter that would run past its width
        // Only values held for other tags are left: this tag waits for none.
        err(texts::BatchNoValueFor.arg(tag.text()));
        return std::nullopt;
    }
    print({claimed, tag, m_job.values.page, *value, batchoutcome::Pending, QString()}, {});
    Attempt a = attempt(*value);
    // Tried again only while the value is not on the tag.
    for (int retry = 0;
         retry < m_job.retries && a.status != exitcode::Success && a.outcome != batchoutcome::Verified && !m_state.stop;
         ++retry)
        a = attempt(*value);
    std::optional<End> end;
    if (!record(recordFor(tag, *value, a), &end, a.detail))
        return end;
    if (a.status == exitcode::Success && ++m_programmed >= m_job.count && m_job.count > 0)
        return End{};
    if (a.status != exitcode::Success && m_job.stopOnFail)
        return End{a.status, {}};
    return std::nullopt;
}

// A tag whose value a crash may have left on it: read back, its record
// settled. True when the tag needs nothing more.
bool Batch::settle(const TagIdentity &tag, const BatchRecord &held, std::optional<End> *end)
{
    const PageRead read = readTagPage(m_session, held.page, m_job.values.password);
    if (!read.found) {
        err(texts::BatchStillHeld.arg(tag.text(), held.value, read.read.outcome));
        return true; // still held: not written again until it can be read
    }
    const bool holds = read.found->data == held.value;
    const Attempt settled = holds ? Attempt{batchoutcome::Verified, exitcode::Success, texts::BatchSettled}
                                  : Attempt{batchoutcome::VerifyMismatch, exitcode::VerifyFailed,
                                            texts::BatchReadsBack.arg(read.found->data) + texts::BatchSettled};
    if (!record(recordFor(tag, held.value, settled), end, settled.detail))
        return true;
    return holds;
}

std::optional<End> Batch::take(const TagIdentity &tag)
{
    std::optional<BatchLedger::Failure> failed;
    const std::optional<BatchLedger::TagState> state = m_ledger.tagState(tag, &failed);
    if (failed)
        return endOf(failed);
    if (state && state->record.isProgrammed()) {
        if (!m_job.json)
            out(state->station.isEmpty()
                    ? texts::BatchAlready.arg(tag.text(), state->record.value, state->record.time)
                    : texts::PoolAlready.arg(tag.text(), state->record.value, state->record.time, state->station));
        return std::nullopt;
    }
    if (state && !state->ours) {
        // Another station's claim: that station, or pool settle, reads it back.
        err(texts::PoolClaimedElsewhere.arg(tag.text(), state->station));
        return std::nullopt;
    }
    std::optional<End> end;
    if (state && settle(tag, state->record, &end))
        return end;
    if (end)
        return end;
    return program(tag);
}

int Batch::run()
{
    std::optional<BatchLedger::Failure> failed;
    for (const BatchRecord &held : m_ledger.held(&failed))
        err(texts::BatchHeldAtStart.arg(held.value, held.tag.text(), held.outcome));
    if (failed) {
        err(failed->why);
        return failed->code;
    }
    // A late reply to the last request of a run that was killed must not be
    // taken for the answer to this run's first. A line that never goes quiet
    // is given up on as a reader that never answers, after the quiet wait
    // itself (which a --no-reader-after shorter than it could never see).
    const int mostMs = core::timing::ExchangeWaitMs + m_job.noReaderAfterMs;
    if (!m_session.port().waitForQuiet(core::timing::ExchangeWaitMs, mostMs)) {
        err(texts::BatchNeverQuiet.arg(core::timing::ExchangeWaitMs).arg(mostMs));
        return exitcode::NoReply;
    }
    const link::Request request = transponder::contReadRequest();
    link::openLogGroup(m_session.log(), request);
    std::optional<TagIdentity> inField;
    bool lostTold = false;
    QElapsedTimer sinceReply;
    sinceReply.start();
    QElapsedTimer clock;
    std::optional<End> end;
    while (!end && !stopRequested()) {
        clock.start();
        end = usedUp();
        if (end)
            break;
        if (!m_session.lineIsUp(m_job.reopen, &lostTold, [](const QString &note) { err(note); })) {
            if (!m_job.reopen) {
                end = End{exitcode::NoReply, {}};
                break;
            }
            m_session.pause(m_job.intervalMs - clock.elapsed());
            continue;
        }
        const transponder::CycleOutcome cycle =
            transponder::ContinuousReadCycle(m_session.port(), m_session.log(), m_history);
        m_history = cycle.history;
        if (cycle.kind != transponder::ReplyKind::NoReply)
            sinceReply.start();
        else if (sinceReply.elapsed() >= m_job.noReaderAfterMs)
            end = End{exitcode::NoReply, texts::BatchNoReader.arg(m_job.noReaderAfterMs)};
        if (cycle.kind == transponder::ReplyKind::NoTag)
            inField.reset(); // the tag left: the next one laid down is news
        if (cycle.success) {
            const TagIdentity tag{cycle.fields.manufacturer, cycle.fields.serial};
            if (tag != inField) {
                inField = tag;
                // The tag's exchanges stand between the continuous read's groups.
                link::closeLogGroup(m_session.log());
                end = take(tag);
                link::openLogGroup(m_session.log(), request);
                sinceReply.start();
            }
        }
        if (!end)
            m_session.pause(m_job.intervalMs - clock.elapsed());
    }
    link::closeLogGroup(m_session.log());
    if (end && !end->why.isEmpty())
        err(end->why);
    return end ? end->code : exitcode::Success;
}

bool confirmLocks(const Job &job)
{
    if (!job.lock || job.yes)
        return true;
    std::fputs(qPrintable(texts::BatchLockConfirm.arg(job.values.page)), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

std::optional<BatchValues> valuesOf(const Job &job, QString *why)
{
    if (job.counter)
        return BatchValues::counter(*job.counter, job.values.page, why);
    QFile file;
    QString reason;
    if (!core::openRegularFile(file, *job.valuesFile, QIODevice::ReadOnly, &reason)) {
        *why = QStringLiteral("%1: %2").arg(*job.valuesFile, reason);
        return std::nullopt;
    }
    const std::optional<BatchValues> values = BatchValues::fromText(file.readAll(), job.values.page, &reason);
    if (!values)
        *why = QStringLiteral("%1: %2").arg(*job.valuesFile, reason);
    return values;
}

// The ledger a batch works with: its values and results file, checked, or
// its pool, reached; a usage error or an unreachable database before the
// line is opened.
std::unique_ptr<BatchLedger> ledgerFor(const Job &job, int *code, QString *why)
{
    *code = exitcode::Usage;
    if (job.pool) {
        const std::optional<PoolAddress> address = parsePoolUrl(*job.pool, why);
        if (!address) {
            *why = texts::PoolUrl.arg(*why);
            return nullptr;
        }
        std::optional<Pool> pool = Pool::open(*address, why);
        std::optional<QString> page = pool ? pool->page(why) : std::nullopt;
        if (!pool || !page) {
            *code = pool ? exitcode::Usage : exitcode::PoolError;
            *why = pool ? *why : texts::PoolUnreachable.arg(*why);
            return nullptr;
        }
        if (*page != job.values.page) {
            *why = texts::PoolOtherPage.arg(*page, job.values.page);
            return nullptr;
        }
        return poolLedger(std::move(*pool), *page);
    }
    std::optional<BatchValues> values = valuesOf(job, why);
    if (!values)
        return nullptr;
    std::optional<ResultsFile> results = ResultsFile::open(job.resultsFile, job.values.page, why);
    if (!results)
        return nullptr;
    return fileLedger(std::move(*results), std::move(*values), job.resultsFile);
}

QString checkedOptions(const Job &job)
{
    if (valueDigits(job.values.page) == 0)
        return texts::BatchPage.arg(job.values.page);
    if (job.pool && (job.valuesFile || job.counter || !job.resultsFile.isEmpty()))
        return texts::BatchSourceOrPool;
    if (!job.pool && job.valuesFile.has_value() == job.counter.has_value())
        return texts::BatchValuesOrCounter;
    if (!job.pool && job.resultsFile.isEmpty())
        return texts::BatchResults;
    if (job.lock && !job.yes && !::isatty(0))
        return texts::LockNeedsYes;
    return {};
}
} // namespace

// One tag after another on one open line: the values and the record are
// checked (or the pool reached), and locking confirmed, before the line is
// opened.
int batchCommand(const Job &typed, Context &context)
{
    Job job = typed;
    job.values.page = transponder::padPage(typed.values.page);
    const QString wrong = checkedOptions(job);
    if (!wrong.isEmpty())
        return fail(job.command, outcome::NotSent, exitcode::Usage, {wrong}, job.json);
    int code = 0;
    QString why;
    const std::unique_ptr<BatchLedger> ledger = ledgerFor(job, &code, &why);
    if (!ledger)
        return fail(job.command, code == exitcode::PoolError ? outcome::PoolError : outcome::NotSent, code, {why},
                    job.json);
    if (!confirmLocks(job))
        return fail(job.command, outcome::NotSent, exitcode::Usage, {texts::BatchLockDeclined}, job.json);
    return runOnLine(job, context, {.body = [&](Session &session, const RunState &state) {
                         session.setMessageShown({}); // a timeout is one line of the batch's own
                         // Named by the line's device when no name is given: known once it is open.
                         ledger->setStation(stationName(job, session));
                         return Batch(session, job, state, *ledger).run();
                     }});
}

} // namespace tavo::cli
