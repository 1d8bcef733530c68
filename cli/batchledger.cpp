/*
 * Backs the batch loop with two interchangeable ledgers: one joins a results file to a source of
 * values, the other works on a pool shared between stations. The batch asks whether anything is
 * left, asks what is held of a tag, claims a value for it and later records the outcome. With a
 * results file the claim is itself a pending record, and the next value follows from the records;
 * with a pool the claim is made there, under the station's name. Trouble with the store comes back
 * through failed, apart from a plain lack of values.
 */
#include "cli/batchledger.h"

#include "cli/clitexts.h"

namespace tavo::cli {

namespace {
class FileLedger : public BatchLedger {
public:
    FileLedger(ResultsFile results, BatchValues values, const QString &path)
        : m_results(std::move(results)), m_values(std::move(values)), m_path(path)
    {
    }

    QList<BatchRecord> held(std::optional<Failure> *) override { return m_results.unsettled(); }

    std::optional<TagState> tagState(const TagIdentity &tag, std::optional<Failure> *) override
    {
        const std::optional<BatchRecord> last = m_results.lastForTag(tag);
        // A last record such as a refusal or a mismatch counts as no state, so the tag is
        // programmed like a new one.
        if (!last || (!last->isProgrammed() && !last->isUnsettled()))
            return std::nullopt;
        return TagState{*last, {}, true};
    }

    std::optional<Done> done(std::optional<Failure> *) override
    {
        const NextValue &next = nextValue();
        // An unsettled value keeps the batch going even with nothing left to give: its tag may
        // come back, and a mismatch on reading it frees the value again.
        if (next.value || !m_results.unsettled().isEmpty())
            return std::nullopt;
        if (!next.why.isEmpty())
            return Done{exitcode::Usage, next.why};
        return Done{exitcode::Success, texts::BatchUsedUp};
    }

    std::optional<QString> claim(const TagIdentity &tag, const QString &time, QString *why,
                                 std::optional<Failure> *failed) override
    {
        // A copy: the pending record below lets go of the one held.
        const NextValue next = nextValue();
        if (!next.value) {
            *why = next.why;
            return std::nullopt;
        }
        // The value is handed out only once its pending record is synced; from then on isGiven
        // keeps it from other tags.
        if (!record({time, tag, m_results.page(), *next.value, batchoutcome::Pending, QString()}, failed))
            return std::nullopt;
        return next.value;
    }

    bool record(const BatchRecord &r, std::optional<Failure> *failed) override
    {
        // Dropped before the append, so that no later claim can reuse a value chosen before this
        // record.
        m_next.reset();
        QString why;
        if (m_results.append(r, &why))
            return true;
        *failed = Failure{exitcode::ResultsError, texts::ResultsNotWritten.arg(m_path, why)};
        return false;
    }

private:
    // The next value to give, and why there is none, as the results file
    // stands. Finding it walks the values from the first, which on a long
    // file costs more than a tag's exchanges: it is found again only after a
    // record, and then not before it is asked for, between the tags.
    struct NextValue {
        std::optional<QString> value;
        QString why;
    };
    const NextValue &nextValue()
    {
        if (!m_next) {
            NextValue next;
            // With values 01, 02 and 03, where 01 is verified and 02 was last refused, the walk
            // passes 01 and stops at 02: a value that did not take goes out again before 03.
            next.value = m_values.next([this](const QString &v) { return m_results.isGiven(v); }, &next.why);
            m_next = next;
        }
        return *m_next;
    }

    ResultsFile m_results;
    BatchValues m_values;
    // Serves only to name the file when a record cannot be written.
    QString m_path;
    std::optional<NextValue> m_next; // none since the last record
};

class PoolLedger : public BatchLedger {
public:
    PoolLedger(Pool pool, const QString &page) : m_pool(std::move(pool)), m_page(page) {}

    QString station() const override { return m_station; }
    // Must be set before held, tagState or claim is called, since each of them goes by this name.
    void setStation(const QString &station) override { m_station = station; }

    QList<BatchRecord> held(std::optional<Failure> *failed) override
    {
        QString why;
        QList<TagIdentity> tags;
        const QList<PoolTag> claims = m_pool.claimsOf(m_station, &tags, &why);
        if (!why.isEmpty())
            *failed = lost(why);
        QList<BatchRecord> records;
        for (qsizetype i = 0; i < claims.size(); ++i) {
            const QString outcome = claims[i].outcome.isEmpty() ? batchoutcome::Pending : claims[i].outcome;
            // The tags run parallel to the claims; value(i) gives an empty identity rather than
            // reading past a shorter list.
            records << BatchRecord{claims[i].when, tags.value(i), m_page, claims[i].value, outcome, {}};
        }
        return records;
    }

    std::optional<TagState> tagState(const TagIdentity &tag, std::optional<Failure> *failed) override
    {
        bool unreachable = false;
        QString why;
        const std::optional<PoolTag> held = m_pool.tag(tag, &unreachable, &why);
        if (unreachable)
            *failed = lost(why);
        if (!held)
            return std::nullopt;
        // Given becomes verified whatever finer outcome was stored, which is enough here because
        // isProgrammed treats verified and locked alike.
        const BatchRecord record{
            held->when, tag, m_page, held->value, held->given ? batchoutcome::Verified : batchoutcome::Pending,
            QString()};
        return TagState{record, held->station, held->station == m_station};
    }

    std::optional<Done> done(std::optional<Failure> *failed) override
    {
        QString why;
        const bool left = m_pool.anythingLeft(&why);
        if (!why.isEmpty())
            *failed = lost(why);
        // With a reason set the answer about what is left does not count, so a lost database is
        // never reported as a batch used up.
        if (left || !why.isEmpty())
            return std::nullopt;
        return Done{exitcode::Success, texts::BatchUsedUp};
    }

    std::optional<QString> claim(const TagIdentity &tag, const QString &time, QString *why,
                                 std::optional<Failure> *failed) override
    {
        QString reason;
        const std::optional<Claim> claimed = m_pool.claim(m_station, tag, time, &reason);
        if (!claimed && !reason.isEmpty())
            *failed = lost(reason);
        // Having no claim and no reason is no failure: the batch passes over this tag and goes on.
        // Text left in why would end it as a usage error.
        why->clear();
        return claimed ? std::optional<QString>(claimed->value) : std::nullopt;
    }

    bool record(const BatchRecord &r, std::optional<Failure> *failed) override
    {
        QString why;
        if (m_pool.settle(m_station, r.tag, r, &why))
            return true;
        *failed = Failure{exitcode::PoolError, texts::PoolNotWritten.arg(r.tag.text(), why)};
        return false;
    }

private:
    static Failure lost(const QString &why) { return {exitcode::PoolError, texts::PoolLost.arg(why)}; }

    Pool m_pool;
    QString m_station;
    QString m_page;
};
} // namespace

// Takes over the open results file together with its lock, which is held for as long as the ledger
// lives.
std::unique_ptr<BatchLedger> fileLedger(ResultsFile results, BatchValues values, const QString &path)
{
    return std::make_unique<FileLedger>(std::move(results), std::move(values), path);
}

std::unique_ptr<BatchLedger> poolLedger(Pool pool, const QString &page)
{
    return std::make_unique<PoolLedger>(std::move(pool), page);
}

} // namespace tavo::cli
