#pragma once

#include "cli/batchresults.h"
#include "cli/poolurl.h"
#include "cli/tagimage.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A pool of values in a PostgreSQL database, shared by the stations of a
// line, each its own reader and its own batch. A value is claimed in a
// transaction of its own before it is written, and its outcome recorded in
// a second one, so no two stations ever give one value, and a station
// killed at any point leaves at most one claim, which holds its value until
// the tag it was claimed for is read back.
//
//   tavo_pool     one row: the schema's format, the page the pool is for
//   tavo_values   ord (the order they are given in), value, state (free,
//                 claimed, given), station, manufacturer, serial, changed
//   tavo_records  one row per event: time, station, manufacturer, serial,
//                 page, value, outcome, status (as a results file's lines)
namespace tavo::cli {

namespace pool {
inline constexpr int Format = 1;
} // namespace pool

// What the pool holds of one tag: the value claimed for it or given to it.
struct PoolTag {
    QString value;
    bool given = false; // else claimed, and not yet settled
    QString station;
    QString when;    // UTC, with milliseconds
    QString outcome; // of its last record (claimsOf): pending, or verify-unread
};

// A value claimed for a tag, until its outcome is recorded.
struct Claim {
    qint64 ord = 0;
    QString value;
};

struct PoolStatus {
    QString page;
    qint64 free = 0;
    qint64 given = 0;
    QMap<QString, qint64> claimedBy; // station: values it holds claimed
    qint64 failed = 0;               // tags whose record ended in a failure
};

class Pool {
public:
    // Reaches the database; none, and why, when it cannot be reached.
    static std::optional<Pool> open(const PoolAddress &address, QString *why);
    Pool(Pool &&other) noexcept;
    Pool &operator=(Pool &&other) noexcept;
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;
    ~Pool();

    // A new pool of the values for the page, in their order; refused when
    // the database holds a pool already.
    bool create(const QString &page, const QStringList &values, QString *why);
    // The page the pool is for; none (and why) when the database holds no pool.
    std::optional<QString> page(QString *why);

    // What the pool holds of the tag; none when it holds nothing of it.
    // failed: the database could not be asked.
    std::optional<PoolTag> tag(const TagIdentity &tag, bool *failed, QString *why);
    // Claims the next free value for the tag, with its pending record; none
    // when no value is free (why empty) or the claim was not committed (why).
    std::optional<Claim> claim(const QString &station, const TagIdentity &tag, const QString &time, QString *why);
    // The claim's outcome: the value given for good, held on (unsettled), or
    // freed for another tag; with its record, in one transaction.
    bool settle(const QString &station, const TagIdentity &tag, const BatchRecord &record, QString *why);
    // Whether any value is free, or held claimed (for a tag that may come back).
    bool anythingLeft(QString *why);
    // The claims this station holds, for its tags that may come back.
    QList<PoolTag> claimsOf(const QString &station, QList<TagIdentity> *tags, QString *why);

    std::optional<PoolStatus> status(QString *why);
    // Every record, oldest first, as a results file's lines (its header first).
    std::optional<QStringList> records(QString *why);

private:
    explicit Pool(const QString &connection) : m_connection(connection) {}
    QString m_connection; // empty once moved from
};

} // namespace tavo::cli
