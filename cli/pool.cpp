/*
 * Hands out a list of values to tags from a PostgreSQL database that several stations can share. A
 * value starts free, is claimed for one tag and is then settled: given, kept claimed, or free
 * again. Claiming and settling change the value's row and add a row to tavo_records in one
 * transaction, so the two tables agree. create must have made the tables before the other queries
 * can work, and page tells whether they are there in a format this program knows. A Pool holds
 * just a connection's name, by which its methods fetch the handle from Qt. Failures come back as a
 * return value, with the reason in why.
 */
#include "cli/pool.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace tavo::cli {

namespace {
// The driver waits no longer than this for a server to answer a connection,
// keeps asking a silent peer whether it is there, and gives up on a request
// the server's side has not taken in 10 s (TCP retries alone go on for a
// quarter of an hour), so a cut network is a failure within seconds, not a
// hang. The server sends no warnings: the client library would print them on
// standard error as they come (a server shutting down says so before it
// goes), beside the program's own line that tells of the failure with its
// reason.
const QString ConnectOptions =
    QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=5;keepalives_interval=2;keepalives_count=2;"
                   "tcp_user_timeout=10000;application_name=tavo-cli;options='-c client_min_messages=error'");

// create runs these in order, one statement at a time. The check on id keeps tavo_pool to a single
// row, which claim relies on: its record is inserted by selecting from that table, one record for
// one row. UNIQUE on value makes a list with a duplicate fail as a whole.
const char *const Schema[] = {
    "CREATE TABLE tavo_pool (id integer PRIMARY KEY CHECK (id = 1), format integer NOT NULL, "
    "page text NOT NULL, created timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE tavo_values (ord bigint PRIMARY KEY, value text NOT NULL UNIQUE, "
    "state text NOT NULL DEFAULT 'free' CHECK (state IN ('free', 'claimed', 'given')), "
    "station text, manufacturer text, serial text, changed text)",
    // A tag holds one value at most, claimed or given.
    "CREATE UNIQUE INDEX tavo_values_tag ON tavo_values (manufacturer, serial) WHERE state <> 'free'",
    "CREATE INDEX tavo_values_free ON tavo_values (ord) WHERE state = 'free'",
    "CREATE TABLE tavo_records (id bigserial PRIMARY KEY, time text NOT NULL, station text NOT NULL, "
    "manufacturer text NOT NULL, serial text NOT NULL, page text NOT NULL, value text NOT NULL, "
    "outcome text NOT NULL, status text NOT NULL)",
};

QString newConnectionName()
{
    // Qt keeps connections by name for the whole process, and adding one under a name in use
    // replaces the older. The atomic counter gives pools opened from different threads different
    // names: tavo-pool-0, tavo-pool-1 and so on.
    static std::atomic<int> next{0};
    return QStringLiteral("tavo-pool-%1").arg(next++);
}

QString reasonOf(const QSqlError &error)
{
    // The driver's text can run over several lines; simplified makes one line of it.
    const QString text = error.text().simplified();
    return text.isEmpty() ? QStringLiteral("the database gave no reason") : text;
}

// Returns false whatever why is, so that "worked || fail(why, reason)" gives a method's result and
// stores the reason in one expression. The reason is built when the left side failed, while
// lastError still describes that failure.
bool fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// A statement run with its values bound, never put into its text.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *why)
{
    // A statement with nothing to bind (the schema's) is run as it stands:
    // the driver can prepare no definition.
    if (values.isEmpty())
        return q.exec(sql) || fail(why, reasonOf(q.lastError()));
    if (!q.prepare(sql))
        return fail(why, reasonOf(q.lastError()));
    // Values are bound by position, so their order in the list must be that of the question marks
    // in the statement.
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec() || fail(why, reasonOf(q.lastError()));
}

// A transaction: begun, and on leaving rolled back unless committed.
class Transaction {
public:
    // A QSqlDatabase copy is another handle to the same connection, so queries the caller makes on
    // its own db run inside this transaction.
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) { m_begun = m_db.transaction(); }
    ~Transaction()
    {
        // A lost connection took its transaction with it: the driver, told
        // to roll back, would only warn that the database is not open.
        if (m_begun && !m_committed && m_db.isOpen())
            m_db.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    bool begun(QString *why) const { return m_begun || fail(why, reasonOf(m_db.lastError())); }
    bool commit(QString *why)
    {
        // A commit that failed leaves m_committed false, and the destructor then rolls back if the
        // connection is still open.
        m_committed = m_db.commit();
        return m_committed || fail(why, reasonOf(m_db.lastError()));
    }

private:
    QSqlDatabase m_db;
    bool m_begun = false;
    bool m_committed = false;
};

// The state settle stores for a tag's outcome. An unsettled one keeps its value claimed, because
// freeing it would let claim hand the same value to another tag.
QString stateFor(const BatchRecord &r)
{
    if (r.isProgrammed())
        return QStringLiteral("given");
    return r.isUnsettled() ? QStringLiteral("claimed") : QStringLiteral("free");
}
} // namespace

std::optional<Pool> Pool::open(const PoolAddress &address, QString *why)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        fail(why, QStringLiteral("Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)"));
        return std::nullopt;
    }
    // The pool takes the name before the connection exists, so a failed open below is cleaned up
    // by its destructor. db is declared after it and therefore destroyed first, as removeDatabase
    // needs.
    Pool pool(newConnectionName());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), pool.m_connection);
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    // No password is set on the connection, which leaves libpq to look in its own places, such as
    // PGPASSWORD or the .pgpass file.
    db.setUserName(address.user);
    db.setConnectOptions(ConnectOptions);
    if (!db.open()) {
        fail(why, reasonOf(db.lastError()));
        return std::nullopt;
    }
    return pool;
}

// The pool moved from is left with an empty name, which its destructor takes as nothing to close.
// Otherwise both would remove the same connection.
Pool::Pool(Pool &&other) noexcept : m_connection(std::exchange(other.m_connection, QString())) {}

Pool &Pool::operator=(Pool &&other) noexcept
{
    if (this != &other)
        m_connection = std::exchange(other.m_connection, QString());
    return *this;
}

Pool::~Pool()
{
    if (m_connection.isEmpty())
        return;
    {
        // The handle lives in a block of its own: removeDatabase wants no QSqlDatabase left on the
        // connection and warns of one still in use. The false keeps the lookup from opening a
        // closed connection.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Tables, page and values go into one transaction. PostgreSQL rolls back table definitions too, so
// a failure at a late value leaves no half-made pool that would block the next try.
bool Pool::create(const QString &page, const QStringList &values, QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Transaction t(db);
    if (!t.begun(why))
        return false;
    QSqlQuery q(db);
    // to_regclass gives NULL for a table that does not exist, where selecting from it would be an
    // error and abort the transaction.
    if (!run(q, QStringLiteral("SELECT to_regclass('tavo_pool') IS NOT NULL"), {}, why) || !q.next())
        return false;
    if (q.value(0).toBool())
        return fail(why, QStringLiteral("the database holds a pool already (tavo-cli pool status tells of it)"));
    for (const char *statement : Schema) {
        if (!run(q, QString::fromLatin1(statement), {}, why))
            return false;
    }
    if (!run(q, QStringLiteral("INSERT INTO tavo_pool (id, format, page) VALUES (1, ?, ?)"), {pool::Format, page}, why))
        return false;
    QVariantList ords;
    QVariantList texts;
    // The order of the list becomes the order of handing out, since claim takes the lowest free
    // ord: A, B, C are stored as 1, 2, 3 and A goes first.
    for (qsizetype i = 0; i < values.size(); ++i) {
        ords << qint64(i + 1);
        texts << values.at(i);
    }
    if (!q.prepare(QStringLiteral("INSERT INTO tavo_values (ord, value) VALUES (?, ?)")))
        return fail(why, reasonOf(q.lastError()));
    // Each bound list is a column, and entries at the same index make a row, so both lists must be
    // of equal length.
    q.addBindValue(ords);
    q.addBindValue(texts);
    if (!q.execBatch())
        return fail(why, reasonOf(q.lastError()));
    return t.commit(why);
}

std::optional<QString> Pool::page(QString *why)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!run(q, QStringLiteral("SELECT to_regclass('tavo_pool') IS NOT NULL"), {}, why) || !q.next())
        return std::nullopt;
    if (!q.value(0).toBool()) {
        fail(why, QStringLiteral("the database holds no pool (tavo-cli pool init makes one)"));
        return std::nullopt;
    }
    if (!run(q, QStringLiteral("SELECT format, page FROM tavo_pool WHERE id = 1"), {}, why) || !q.next()) {
        fail(why, QStringLiteral("the database's pool has no page"));
        return std::nullopt;
    }
    // Checked before the page is returned, as tables of another format may not fit the statements
    // here.
    if (q.value(0).toInt() != pool::Format) {
        fail(why, QStringLiteral("the database's pool is of format %1, this program knows %2")
                      .arg(q.value(0).toInt())
                      .arg(pool::Format));
        return std::nullopt;
    }
    return q.value(1).toString();
}

// An empty result means either that the tag holds no value or that the query failed; failed tells
// them apart and must not be null. One row is enough to read, as the index tavo_values_tag allows
// a tag one value that is not free.
std::optional<PoolTag> Pool::tag(const TagIdentity &tag, bool *failed, QString *why)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    *failed = !run(q,
                   QStringLiteral("SELECT value, state, station, changed FROM tavo_values "
                                  "WHERE manufacturer = ? AND serial = ? AND state <> 'free'"),
                   {tag.manufacturer, tag.serial}, why);
    if (*failed || !q.next())
        return std::nullopt;
    return PoolTag{q.value(0).toString(), q.value(1).toString() == QLatin1String("given"), q.value(2).toString(),
                   q.value(3).toString()};
}

// An empty result with why cleared means no value could be taken; with a reason in why, the claim
// failed. A tag that already holds a value breaks the index tavo_values_tag, and the claim is
// refused.
std::optional<Claim> Pool::claim(const QString &station, const TagIdentity &tag, const QString &time, QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Transaction t(db);
    if (!t.begun(why))
        return std::nullopt;
    // Say 7 and 8 are free: one station locks 7 and another, at the same moment, takes 8. If the
    // first then rolls back, 7 is free again and goes to the next claim, ahead of 9.
    QSqlQuery q(db);
    // The next free value, passed over by a station that claims at the same
    // moment: it takes the one after.
    if (!run(q,
             QStringLiteral("UPDATE tavo_values SET state = 'claimed', station = ?, manufacturer = ?, serial = ?, "
                            "changed = ? WHERE ord = (SELECT ord FROM tavo_values WHERE state = 'free' "
                            "ORDER BY ord LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING ord, value"),
             {station, tag.manufacturer, tag.serial, time}, why))
        return std::nullopt;
    if (!q.next()) {
        if (why)
            why->clear(); // none free
        return std::nullopt;
    }
    const Claim claimed{q.value(0).toLongLong(), q.value(1).toString()};
    // The pending record is committed with the claim, before the caller learns the value. A run
    // that ends before settling thus leaves a trace that claimsOf can find.
    if (!run(q,
             QStringLiteral("INSERT INTO tavo_records (time, station, manufacturer, serial, page, value, outcome, "
                            "status) SELECT ?, ?, ?, ?, page, ?, ?, '' FROM tavo_pool"),
             {time, station, tag.manufacturer, tag.serial, claimed.value, batchoutcome::Pending}, why) ||
        !t.commit(why))
        return std::nullopt;
    return claimed;
}

bool Pool::settle(const QString &station, const TagIdentity &tag, const BatchRecord &record, QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Transaction t(db);
    if (!t.begun(why))
        return false;
    QSqlQuery q(db);
    const QString state = stateFor(record);
    const bool freed = state == QLatin1String("free");
    // The WHERE clause matches a claim still open for this very tag, so a value already given or
    // freed is not changed again. The station is not compared: the claim's row keeps the station
    // that made it, while the new record names the one settling. freed is bound three times, once
    // for each CASE, and clears station and tag from a freed row.
    if (!run(q,
             QStringLiteral("UPDATE tavo_values SET state = ?, changed = ?, station = CASE WHEN ? THEN NULL "
                            "ELSE station END, manufacturer = CASE WHEN ? THEN NULL ELSE manufacturer END, "
                            "serial = CASE WHEN ? THEN NULL ELSE serial END "
                            "WHERE value = ? AND state = 'claimed' AND manufacturer = ? AND serial = ?"),
             {state, record.time, freed, freed, freed, record.value, tag.manufacturer, tag.serial}, why))
        return false;
    // Returning here drops the transaction, so no record is written for a claim that was not
    // found.
    if (q.numRowsAffected() != 1)
        return fail(why, QStringLiteral("no claim of %1 for %2 to settle").arg(record.value, tag.text()));
    return run(q,
               QStringLiteral("INSERT INTO tavo_records (time, station, manufacturer, serial, page, value, outcome, "
                              "status) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {record.time, station, tag.manufacturer, tag.serial, record.page, record.value, record.outcome,
                record.status},
               why) &&
           t.commit(why);
}

bool Pool::anythingLeft(QString *why)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Claimed values count as left, because settle may yet free them. A pool with nothing free but
    // one claim open still answers true.
    if (!run(q, QStringLiteral("SELECT EXISTS (SELECT 1 FROM tavo_values WHERE state <> 'given')"), {}, why) ||
        !q.next())
        return true; // unknown: the next claim tells
    if (why)
        why->clear();
    return q.value(0).toBool();
}

// Claims and tags are parallel lists: the claim at index i belongs to the tag at index i, which
// holds if tags comes in empty. An empty result can also mean a failed query; why then has the
// reason, but it is not cleared on success.
QList<PoolTag> Pool::claimsOf(const QString &station, QList<TagIdentity> *tags, QString *why)
{
    QList<PoolTag> claims;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // With the outcome that left each claimed: the write about to be made,
    // or a tag that could not be read back.
    if (!run(q,
             QStringLiteral("SELECT v.value, v.changed, v.manufacturer, v.serial, (SELECT r.outcome FROM "
                            "tavo_records r WHERE r.value = v.value AND r.manufacturer = v.manufacturer AND "
                            "r.serial = v.serial ORDER BY r.id DESC LIMIT 1) FROM tavo_values v "
                            "WHERE v.state = 'claimed' AND v.station = ? ORDER BY v.ord"),
             {station}, why))
        return claims;
    while (q.next()) {
        claims << PoolTag{q.value(0).toString(), false, station, q.value(1).toString(), q.value(4).toString()};
        tags->append({q.value(2).toString(), q.value(3).toString()});
    }
    return claims;
}

std::optional<PoolStatus> Pool::status(QString *why)
{
    PoolStatus s;
    // Asked first, so that a database without a pool is reported as such and not as a failed
    // count.
    const std::optional<QString> page = this->page(why);
    if (!page)
        return std::nullopt;
    s.page = *page;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!run(q, QStringLiteral("SELECT state, station, count(*) FROM tavo_values GROUP BY state, station"), {}, why))
        return std::nullopt;
    // Rows are grouped by station as well as state, so counts are added up: given rows of 40 and
    // 35 from two stations make 75.
    while (q.next()) {
        const QString state = q.value(0).toString();
        const qint64 n = q.value(2).toLongLong();
        if (state == QLatin1String("free"))
            s.free += n;
        else if (state == QLatin1String("given"))
            s.given += n;
        else
            s.claimedBy[q.value(1).toString()] += n;
    }
    // A tag failed when its last record for a value is no success and holds nothing.
    if (!run(q,
             QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT ON (manufacturer, serial, value) outcome "
                            "FROM tavo_records ORDER BY manufacturer, serial, value, id DESC) last "
                            "WHERE outcome NOT IN ('verified', 'locked', 'pending', 'verify-unread')"),
             {}, why) ||
        !q.next())
        return std::nullopt;
    // The query keeps the newest record of each tag and value together, so a tag that failed with
    // two different values counts twice.
    s.failed = q.value(0).toLongLong();
    return s;
}

std::optional<QStringList> Pool::records(QString *why)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Must be set before the query runs. It lets the driver pass rows through without keeping them
    // all; until the loop ends, no other statement may run on this connection, or the remaining
    // rows are lost.
    q.setForwardOnly(true);
    if (!run(q,
             QStringLiteral("SELECT time, manufacturer, serial, page, value, outcome, status FROM tavo_records "
                            "ORDER BY id"),
             {}, why))
        return std::nullopt;
    // The header stands first even when there are no records. A claim and its settling are
    // separate records, so a settled tag shows a pending line and then its outcome.
    QStringList lines{ResultsFile::Header};
    while (q.next()) {
        QStringList fields;
        // The seven columns in the order the query selects them; a column added there needs this
        // bound raised.
        for (int i = 0; i < 7; ++i)
            fields << q.value(i).toString();
        lines << fields.join(QLatin1Char(','));
    }
    return lines;
}

} // namespace tavo::cli
