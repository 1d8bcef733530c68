/*
 * Carries out the pool actions init, status, export and settle. poolCommand checks the action and
 * the URL, opens the database, then hands the Pool to one helper per action, whose return value is
 * the exit status. Of the four, settle alone also opens the reader's line, and does so after the
 * database, since it compares what a tag holds with the value claimed for it. Failures of the pool
 * leave through unreachable, with PoolError, or usageOf, with Usage.
 */
#include "cli/batchvalues.h"
#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/pool.h"
#include "cli/result.h"
#include "cli/session.h"
#include "cli/tagpages.h"
#include "core/regularfile.h"
#include "transponder/addressing.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>

namespace tavo::cli {

namespace {
// The time on the record that settleOnLine makes. It is UTC, so records from stations set to
// different time zones still compare.
QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

int unreachable(const Job &job, const QString &why)
{
    return fail(job.command, outcome::PoolError, exitcode::PoolError, {texts::PoolUnreachable.arg(why)}, job.json);
}

int usageOf(const Job &job, const QString &why)
{
    return fail(job.command, outcome::NotSent, exitcode::Usage, {why}, job.json);
}

// The values to put in a new pool, in their order.
std::optional<QStringList> initialValues(const Job &job, const QString &page, QString *why)
{
    // Equal when both sources are given or neither is: exactly one of the two must be there.
    if (job.valuesFile.has_value() == job.counter.has_value()) {
        *why = texts::PoolValuesOrCounter;
        return std::nullopt;
    }
    std::optional<BatchValues> values;
    if (job.counter) {
        // Tested for a counter alone, though the same count goes to inOrder below for a file as
        // well.
        if (job.count < 1) {
            *why = texts::PoolCounterCount;
            return std::nullopt;
        }
        values = BatchValues::counter(*job.counter, page, why);
    } else {
        QFile file;
        QString reason;
        if (!core::openRegularFile(file, *job.valuesFile, QIODevice::ReadOnly, &reason)) {
            *why = QStringLiteral("%1: %2").arg(*job.valuesFile, reason);
            return std::nullopt;
        }
        values = BatchValues::fromText(file.readAll(), page, &reason);
        // Names the file in front of the reason. The counter branch needs no such step, as it
        // hands why straight to BatchValues.
        if (!values)
            *why = QStringLiteral("%1: %2").arg(*job.valuesFile, reason);
    }
    if (!values)
        return std::nullopt;
    // In one pass: finding each next value from the first, as a batch does
    // between tags, would take hours for a pool of ten thousand.
    return values->inOrder(job.count, why);
}

int initPool(const Job &job, Pool &pool)
{
    // The padded page is what is checked, stored and printed; the refusal quotes the page as it
    // was typed.
    const QString page = transponder::padPage(job.poolPage);
    if (valueDigits(page) == 0)
        return usageOf(job, texts::BatchPage.arg(job.poolPage));
    QString why;
    // The whole list is made before create is called, so a bad file or counter leaves the database
    // without a new pool.
    const std::optional<QStringList> values = initialValues(job, page, &why);
    if (!values)
        return usageOf(job, why);
    if (!pool.create(page, *values, &why))
        return usageOf(job, why);
    if (!job.json)
        out(texts::PoolMade.arg(values->size()).arg(page));
    return exitcode::Success;
}

int statusOfPool(const Job &job, Pool &pool)
{
    QString why;
    const std::optional<PoolStatus> s = pool.status(&why);
    if (!s)
        return usageOf(job, why);
    // PoolStatus has no total of the claimed values, so it is summed from the stations: 2 at one
    // and 1 at another give 3.
    qint64 claimed = 0;
    QJsonObject stations;
    for (auto it = s->claimedBy.cbegin(); it != s->claimedBy.cend(); ++it) {
        claimed += it.value();
        stations.insert(it.key(), it.value());
    }
    if (job.json) {
        outJson(QJsonObject{{QStringLiteral("command"), job.command},
                            {QStringLiteral("page"), s->page},
                            {QStringLiteral("left"), s->free},
                            {QStringLiteral("given"), s->given},
                            {QStringLiteral("pending"), claimed},
                            {QStringLiteral("pendingByStation"), stations},
                            {QStringLiteral("failed"), s->failed}});
        return exitcode::Success;
    }
    out(texts::PoolStatusLine.arg(s->page).arg(s->free).arg(s->given).arg(claimed).arg(s->failed));
    for (auto it = s->claimedBy.cbegin(); it != s->claimedBy.cend(); ++it)
        out(texts::PoolPendingAt.arg(it.value()).arg(it.key()));
    return exitcode::Success;
}

int exportPool(const Job &job, Pool &pool)
{
    QString why;
    // The records are fetched in full before the first is printed, so a failed query leaves no
    // partial export on the output.
    const std::optional<QStringList> lines = pool.records(&why);
    if (!lines)
        return usageOf(job, why);
    for (const QString &line : *lines)
        out(line);
    return exitcode::Success;
}

// The tag in the field read back, and the claim a station left for it settled.
int settleOnLine(Session &session, const Job &job, Pool &pool)
{
    // Page 03 says which tag is in the field. It comes first because the claim is looked up by
    // tag, not by station.
    const PageRead identity = readTagPage(session, QStringLiteral("03"), job.values.password);
    if (!identity.found)
        return pageUnread(job.command, identity, job.json);
    const TagIdentity tag = identityOf(*identity.found);
    bool failed = false;
    QString why;
    const std::optional<PoolTag> held = pool.tag(tag, &failed, &why);
    // tag() returns none both for a failed query and for a tag the pool knows nothing of; the flag
    // tells them apart.
    if (failed)
        return unreachable(job, why);
    // A value already given is final, so settling the same tag twice does no harm: the second run
    // ends here, with success.
    if (!held || held->given) {
        out(texts::PoolNothingToSettle.arg(tag.text()));
        return exitcode::Success;
    }
    const std::optional<QString> page = pool.page(&why);
    if (!page)
        return unreachable(job, why);
    const PageRead read = readTagPage(session, *page, job.values.password);
    // Without a reading nothing is known of the value, so the claim stays as it is and settle can
    // be run again.
    if (!read.found)
        return pageUnread(job.command, read, job.json);
    // The tag decides. With 0042 claimed, reading 0042 records Verified with the Success status;
    // reading 0017 records VerifyMismatch with VerifyFailed, and the value is reported as freed.
    const bool holds = read.found->data == held->value;
    const BatchRecord record{now(),
                             tag,
                             *page,
                             held->value,
                             holds ? batchoutcome::Verified : batchoutcome::VerifyMismatch,
                             QString::number(holds ? exitcode::Success : exitcode::VerifyFailed)};
    // The record carries the station that settles, which may differ from the one that made the
    // claim (held->station).
    if (!pool.settle(stationName(job, session), tag, record, &why))
        return unreachable(job, why);
    // Printed once settle has succeeded. Both endings exit with success, because the claim is
    // settled either way.
    out(holds ? texts::PoolSettledGiven.arg(tag.text(), held->value)
              : texts::PoolSettledFreed.arg(tag.text(), held->value, read.found->data));
    return exitcode::Success;
}
} // namespace

// pool init, status, export and settle: the database reached, or an exit
// status of its own before anything else is done.
int poolCommand(const Job &job, Context &context)
{
    static const QStringList actions{QStringLiteral("init"), QStringLiteral("status"), QStringLiteral("export"),
                                     QStringLiteral("settle")};
    // Past this test the action is one of the four, which lets the last return stand for settle
    // without a test of its own.
    if (!actions.contains(job.poolAction))
        return usageOf(job, texts::PoolActions.arg(job.poolAction));
    if (job.poolAction == QLatin1String("export") && !job.csv)
        return usageOf(job, texts::PoolExportCsv);
    QString why;
    const std::optional<PoolAddress> address = parsePoolUrl(job.poolUrl, &why);
    if (!address)
        return usageOf(job, texts::PoolUrl.arg(why));
    std::optional<Pool> pool = Pool::open(*address, &why);
    if (!pool)
        return unreachable(job, why);
    if (job.poolAction == QLatin1String("init"))
        return initPool(job, *pool);
    if (job.poolAction == QLatin1String("status"))
        return statusOfPool(job, *pool);
    if (job.poolAction == QLatin1String("export"))
        return exportPool(job, *pool);
    // The body holds job and pool by reference, so it must not be kept or run after poolCommand
    // returns.
    return runOnLine(job, context, {.body = [&job, &pool](Session &session, const RunState &) {
                         return settleOnLine(session, job, *pool);
                     }});
}

} // namespace tavo::cli
