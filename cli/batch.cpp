#include "cli/batchresults.h"
#include "cli/batchvalues.h"
#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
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
// results file, the reader gone.
struct End {
    int code = exitcode::Success;
    QString why;
};

class Batch {
public:
    Batch(Session &session, const Job &job, const RunState &state, ResultsFile &results, const BatchValues &values)
        : m_session(session), m_job(job), m_state(state), m_results(results), m_values(values)
    {
    }

    int run();

private:
    bool stopRequested() const { return m_state.stop || outputClosed() || !m_state.logFailure.isEmpty(); }
    // The end once no value is left to give and none is held for a tag that
    // may come back; a counter that would run past its width ends it too.
    std::optional<End> usedUp() const;
    // The next value to give, and why there is none, as the results file
    // stands. Finding it walks the values from the first, which on a long
    // file costs more than a tag's exchanges: it is found again only after a
    // record, and then not before it is asked for, between the tags.
    struct NextValue {
        std::optional<QString> value;
        QString why;
    };
    const NextValue &nextValue() const;
    // A tag just laid in the field: settled, told it is done, or programmed.
    std::optional<End> take(const TagIdentity &tag);
    bool settle(const TagIdentity &tag, const BatchRecord &held, std::optional<End> *end);
    std::optional<End> program(const TagIdentity &tag);
    Attempt attempt(const QString &value);
    Attempt lockPage(const QString &value);
    bool record(const BatchRecord &r, std::optional<End> *end, const QString &detail = {});
    BatchRecord recordFor(const TagIdentity &tag, const QString &value, const Attempt &a) const;

    Session &m_session;
    const Job &m_job;
    const RunState &m_state;
    ResultsFile &m_results;
    const BatchValues &m_values;
    QString m_history;
    int m_programmed = 0;
    mutable std::optional<NextValue> m_next; // none since the last record
};

BatchRecord Batch::recordFor(const TagIdentity &tag, const QString &value, const Attempt &a) const
{
    return {now(), tag, m_job.values.page, value, a.outcome, QString::number(a.status)};
}

const Batch::NextValue &Batch::nextValue() const
{
    if (!m_next) {
        NextValue next;
        next.value = m_values.next([this](const QString &v) { return m_results.isGiven(v); }, &next.why);
        m_next = next;
    }
    return *m_next;
}

bool Batch::record(const BatchRecord &r, std::optional<End> *end, const QString &detail)
{
    m_next.reset();
    QString why;
    if (!m_results.append(r, &why)) {
        *end = End{exitcode::ResultsError, texts::ResultsNotWritten.arg(m_job.resultsFile, why)};
        return false;
    }
    if (m_job.json) {
        const QJsonObject o{{QStringLiteral("command"), m_job.command},
                            {QStringLiteral("time"), r.time},
                            {QStringLiteral("manufacturer"), r.tag.manufacturer},
                            {QStringLiteral("serial"), r.tag.serial},
                            {QStringLiteral("page"), r.page},
                            {QStringLiteral("value"), r.value},
                            {QStringLiteral("outcome"), r.outcome},
                            {QStringLiteral("status"), r.status}};
        out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    } else if (r.outcome != batchoutcome::Pending) {
        out(texts::BatchLine.arg(r.tag.text(), r.value, r.outcome) + detail);
    }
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

std::optional<End> Batch::usedUp() const
{
    const NextValue &next = nextValue();
    if (next.value)
        return std::nullopt;
    if (!next.why.isEmpty())
        return End{exitcode::Usage, next.why};
    if (!m_results.unsettled().isEmpty())
        return std::nullopt;
    return End{exitcode::Success, texts::BatchUsedUp};
}

std::optional<End> Batch::program(const TagIdentity &tag)
{
    // A copy: the pending record below lets go of the one held.
    const std::optional<QString> value = nextValue().value;
    if (!value) {
        // Only values held for other tags are left: this tag waits for none.
        err(texts::BatchNoValueFor.arg(tag.text()));
        return std::nullopt;
    }
    std::optional<End> end;
    // On disk before the write: a crash from here on leaves the value held
    // for this tag, never given to another.
    if (!record({now(), tag, m_job.values.page, *value, batchoutcome::Pending, QString()}, &end))
        return end;
    Attempt a = attempt(*value);
    for (int retry = 0; retry < m_job.retries && a.status != exitcode::Success && !m_state.stop; ++retry)
        a = attempt(*value);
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
    const std::optional<BatchRecord> last = m_results.lastForTag(tag);
    std::optional<End> end;
    if (last && last->isUnsettled() && settle(tag, *last, &end))
        return end;
    if (end)
        return end;
    const std::optional<BatchRecord> done = m_results.lastForTag(tag);
    if (done && done->isProgrammed()) {
        if (!m_job.json)
            out(texts::BatchAlready.arg(tag.text(), done->value, done->time));
        return std::nullopt;
    }
    return program(tag);
}

int Batch::run()
{
    for (const BatchRecord &held : m_results.unsettled())
        err(texts::BatchHeldAtStart.arg(held.value, held.tag.text(), held.outcome));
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
} // namespace

// One tag after another on one open line: the values and the results file
// are checked, and locking confirmed, before the line is opened.
int batchCommand(const Job &typed, Context &context)
{
    Job job = typed;
    job.values.page = transponder::padPage(typed.values.page);
    QString why;
    if (valueDigits(job.values.page) == 0)
        why = texts::BatchPage.arg(job.values.page);
    else if (job.valuesFile.has_value() == job.counter.has_value())
        why = texts::BatchValuesOrCounter;
    else if (job.resultsFile.isEmpty())
        why = texts::BatchResults;
    else if (job.lock && !job.yes && !::isatty(0))
        why = texts::LockNeedsYes;
    const std::optional<BatchValues> values = why.isEmpty() ? valuesOf(job, &why) : std::nullopt;
    std::optional<ResultsFile> results =
        values ? ResultsFile::open(job.resultsFile, job.values.page, &why) : std::nullopt;
    if (!results)
        return fail(job.command, outcome::NotSent, exitcode::Usage, {why}, job.json);
    if (!confirmLocks(job))
        return fail(job.command, outcome::NotSent, exitcode::Usage, {texts::BatchLockDeclined}, job.json);
    return runOnLine(job, context, {.body = [&](Session &session, const RunState &state) {
                         session.setMessageShown({}); // a timeout is one line of the batch's own
                         return Batch(session, job, state, *results, *values).run();
                     }});
}

} // namespace tavo::cli
