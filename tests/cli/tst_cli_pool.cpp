#include "cli/batchresults.h"
#include "cli/clitexts.h"
#include "tests/cli/batchtray.h"
#include "tests/cli/clirun.h"
#include "tests/cli/pgserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSysInfo>

#include <QStandardPaths>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

using namespace clitest;
using namespace batchtest;
namespace cli = tavo::cli;
namespace exitcode = tavo::cli::exitcode;
namespace texts = tavo::cli::texts;
using What = Mishap::What;

namespace {
// The pool's values: a counter from 1, as pool init --counter 0000000001 gives them.
QString valueOf(int n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); }
const QString V1 = valueOf(1);
const QString V2 = valueOf(2);
const QString V3 = valueOf(3);
const QString V4 = valueOf(4);

// Tag n (from 2) of a station's tray: a serial number no other station's tray holds.
QString serialAt(int station, int n)
{
    return QStringLiteral("%1%2").arg(station, 2, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0'));
}
QString tagAt(int station, int n) { return n == 1 ? Tag1 : QStringLiteral("15 ") + serialAt(station, n); }

// A station's reader: tag 1 (15 A1B2C3 at every station, as one tag carried
// from one station to the next) in the field, and tags 2 to n of its own.
VirtualReader &stationReader(Rig &rig, int station, int tags)
{
    VirtualReader &reader = rig.addReader(station);
    reader.setReplyDelay(1);
    while (reader.model().tagCount() < tags)
        reader.model().addTagFromItems(QStringLiteral("serial=") + serialAt(station, reader.model().tagCount() + 1));
    return reader;
}

QStringList stationArgs(const Rig &rig, const VirtualReader &reader, const QString &url, const QString &station,
                        const QStringList &more = {})
{
    QStringList args{"batch",           "08",         "--pool",      url,          "--device",
                     reader.linkPath(), "--settings", rig.iniPath(), "--interval", "10"};
    if (!station.isEmpty())
        args << "--station" << station;
    return args + more;
}

// Every tag at a station laid in turn, each for one continuous read, the field empty between them.
QList<int> trayScript(int tags)
{
    QList<int> script;
    for (int n = 2; n <= tags; ++n)
        script << n << 0;
    return script;
}

// The writes the reader was sent, from the request'th on.
QList<QByteArray> writesAt(const VirtualReader &reader, qsizetype from = 0)
{
    QList<QByteArray> out;
    for (const QByteArray &frame : reader.requests().mid(from)) {
        if (frame != CycleRead && frame != ReadBack)
            out << frame;
    }
    return out;
}

// The database went away under the station, and its last line says so: in
// the middle of nothing, or with a tag's outcome it could not record. (Qt's
// driver may warn before it of a statement it could not free on the lost
// connection.)
bool saysTheDatabaseWentAway(const QString &err)
{
    static const QRegularExpression notRecorded(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(errLine(texts::PoolNotWritten.arg("ANY", "ANY")).chopped(1))
            .replace(QStringLiteral("ANY"), QStringLiteral(".+"))));
    const QString last = err.trimmed().section(QLatin1Char('\n'), -1);
    return last.startsWith(errLine(texts::PoolLost.arg(QString())).chopped(1)) || notRecorded.match(last).hasMatch();
}

// A program of the system's, also where a user's PATH leaves out the sbin folders.
int runTool(const QString &name, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(name).isEmpty()
                             ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"})
                             : QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        return -1;
    // Its complaints (no rule to delete, say) go nowhere: the exit status tells.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// This process and all it starts in a network of their own, its loopback up:
// the server listens there as well, and a firewall rule there cuts a station
// off from it, never touching the machine's own network. Only root may.
bool enterOwnNetwork()
{
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0 && runTool("ip", {"link", "set", "lo", "up"}) == 0 &&
           runTool("nft", {"add", "table", "inet", "tavotest"}) == 0 &&
           runTool("nft", {"delete", "table", "inet", "tavotest"}) == 0;
}

// Every packet to the port lost, or none.
bool cutNetwork(int port, bool cut)
{
    if (!cut)
        return runTool("nft", {"delete", "table", "inet", "tavotest"}) == 0;
    return runTool("nft", {"add", "table", "inet", "tavotest"}) == 0 &&
           runTool("nft", {"add", "chain", "inet", "tavotest", "in", "{ type filter hook input priority 0; }"}) == 0 &&
           runTool("nft", {"add", "rule", "inet", "tavotest", "in", "tcp", "dport", QString::number(port), "drop"}) ==
               0;
}

// Stations of one line: a reader each (see stationReader), the names they
// are started with ("" for the default) and the names the pool then holds.
struct Line {
    std::vector<VirtualReader *> readers;
    QStringList given;
    QStringList names;
};

// A station killed inside its work on tag 1, after its claim was committed,
// and the claim settled after it: by the station run again, or by pool settle.
struct KillRow {
    QByteArray killAt;     // the request the kill comes with, as it reaches the reader
    bool tagAway = false;  // the tag taken from the field at that request: nothing of the write lands
    bool bySettle = false; // pool settle at the station's reader, not the station run again
};

// The database reached no more from a point of a station's work on tag 1:
// the server stopped, or the network to it cut (every packet to it lost, as
// with a cable pulled: nothing tells the station it is gone).
struct CutRow {
    bool network = false; // the network cut, not the server stopped
    QByteArray stopAt;    // the request the server is cut off at, before the reader answers it
    QList<QByteArray> tagRequests;
    QString state;     // tag 1's value's in the pool, the server back
    QString records;   // the pool's records' outcomes
    QStringList again; // the run after it
};

// A URL for the pool, {db}, {dir} and {port} standing for the test's own.
struct UrlRow {
    QString url;
    int exitCode = exitcode::Usage;
    QString says;
};

// pool init's values, from a file (VALUES stands for its path) or a counter.
struct InitRow {
    QStringList options;
    QByteArray file;
    int exitCode = exitcode::Success;
    QString says;   // on standard output, or on standard error
    QString values; // how many, the first three in order, the last
};

// A command cut off from the database before it starts.
struct UnreachableRow {
    QStringList args; // {url} and {device} stand for the pool's and the reader's
};
} // namespace
Q_DECLARE_METATYPE(KillRow)
Q_DECLARE_METATYPE(CutRow)
Q_DECLARE_METATYPE(UrlRow)
Q_DECLARE_METATYPE(UnreachableRow)
Q_DECLARE_METATYPE(InitRow)

// A line of stations on one pool of values in a real PostgreSQL server of
// the test's own: several tavo-cli batch runs at once against readers of
// their own, stations killed, the server restarted and stopped under them,
// and what pool status, export and settle make of it. One server serves the
// whole file; each test has a database of its own.
class TestPool : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::Server> m_server;
    bool m_ownNetwork = false;
    int m_made = 0;
    QString m_database;
    QString m_url;

    QString sql(const QString &statement) const { return m_server->psql(statement, m_database); }
    static Run cli(const QStringList &args) { return Rig().run(args); }

    // A pool of the counter's first values for page 08.
    bool makePool(int values, const QString &page = QStringLiteral("08"))
    {
        const Run r =
            cli({"pool", "init", m_url, "--counter", "0000000001", "--count", QString::number(values), "--page", page});
        return r.exitCode == exitcode::Success && r.out == texts::PoolMade.arg(values).arg(page) + QLatin1Char('\n');
    }

    // Every value of the pool on one tag of one station, and nothing else
    // given: the pool's rows, the tags' pages, the record.
    void checkEveryValueGivenOnce(const std::vector<VirtualReader *> &readers, const QStringList &stations, int tags)
    {
        const int count = int(readers.size()) * tags;
        const QStringList rows =
            sql(QStringLiteral("SELECT state, serial, value, station FROM tavo_values")).split('\n');
        QCOMPARE(rows.size(), count);
        QSet<QString> serials;
        for (const QString &row : rows) {
            const QStringList f = row.split(QLatin1Char('|'));
            QCOMPARE(f.value(0), QStringLiteral("given"));
            const int station = f.value(1).left(2).toInt();
            const int n = f.value(1).mid(2).toInt();
            QVERIFY2(station >= 1 && station <= int(readers.size()) && n >= 2 && n <= tags + 1, qPrintable(row));
            QCOMPARE(f.value(3), stations.value(station - 1));
            QCOMPARE(readers[station - 1]->model().tag(n)->pageText(8), f.value(2));
            serials.insert(f.value(1));
        }
        QCOMPARE(serials.size(), count);
        // Each value's verified record names its tag and the station that gave it.
        QCOMPARE(sql(QStringLiteral("SELECT count(*) FROM tavo_records r JOIN tavo_values v ON r.value = v.value "
                                    "AND r.serial = v.serial AND r.station = v.station AND r.outcome = 'verified'")),
                 QString::number(count));
        const Run status = cli({"pool", "status", m_url});
        QCOMPARE(status.exitCode, exitcode::Success);
        QCOMPARE(status.out, texts::PoolStatusLine.arg("08").arg(0).arg(count).arg(0).arg(0) + QLatin1Char('\n'));
    }

    // n stations of `tags` tags each besides tag 1, named station1 and on;
    // with lastByDefault the last is given no name and holds the default.
    static Line makeLine(Rig &rig, int n, int tags, bool lastByDefault = false)
    {
        Line line;
        for (int s = 1; s <= n; ++s) {
            line.readers.push_back(&stationReader(rig, s, tags + 1));
            const bool byDefault = lastByDefault && s == n;
            line.given << (byDefault ? QString() : QStringLiteral("station%1").arg(s));
            line.names << (byDefault ? QSysInfo::machineHostName() + QLatin1Char(':') + line.readers.back()->linkPath()
                                     : line.given.back());
        }
        rig.writeIni();
        return line;
    }

    // Every station at once on its whole tray, each laid by an operator of
    // its own; `first` is given the first station's operator before the runs
    // are waited for, and `meanwhile` runs once they have started.
    QList<Run> runLine(Rig &rig, const Line &line, int tags, const std::function<void(Operator &)> &first = {},
                       const std::function<void()> &meanwhile = {}) const
    {
        std::vector<std::unique_ptr<Operator>> operators;
        std::vector<std::unique_ptr<QProcess>> runs;
        for (size_t s = 0; s < line.readers.size(); ++s) {
            operators.push_back(std::make_unique<Operator>(*line.readers[s], trayScript(tags + 1)));
            runs.push_back(std::make_unique<QProcess>());
            rig.start(*runs.back(), stationArgs(rig, *line.readers[s], m_url, line.given.value(qsizetype(s))));
        }
        if (first)
            first(*operators.front());
        if (meanwhile)
            meanwhile();
        QList<Run> ends;
        for (const auto &p : runs)
            ends << Rig::finish(*p);
        return ends;
    }

private slots:
    void initTestCase()
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            QSKIP("no PostgreSQL driver for Qt: apt-get install libqt6sql6-psql");
        if (!QFileInfo::exists(pgtest::BinDir + QStringLiteral("/initdb")))
            QSKIP("no PostgreSQL 15: apt-get install postgresql");
        m_ownNetwork = enterOwnNetwork();
        pgtest::ServerOptions options;
        if (m_ownNetwork)
            options.listen = QStringLiteral("127.0.0.1");
        m_server = std::make_unique<pgtest::Server>(options);
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->why()));
    }

    void init()
    {
        // A test that stopped the server and failed before it started it again.
        if (!m_server->isRunning())
            QVERIFY2(m_server->start(), qPrintable(m_server->why()));
        m_database = QStringLiteral("pool%1").arg(++m_made);
        QVERIFY(m_server->createDatabase(m_database));
        m_url = m_server->url(m_database);
    }
    // A test that cut the network and failed before it mended it.
    void cleanup()
    {
        if (m_ownNetwork)
            cutNetwork(m_server->port(), false);
    }

    // Three stations of four tags each on a pool of twelve values, all at
    // once: every value on one tag, every tag one value, each named by the
    // station that gave it (the last by its host and device).
    void shouldGiveEveryValueOnceAcrossStations()
    {
        constexpr int Stations = 3;
        constexpr int Tags = 4;
        QVERIFY(makePool(Stations * Tags));
        Rig rig;
        const Line line = makeLine(rig, Stations, Tags, true);
        const QList<Run> ends = runLine(rig, line, Tags);
        for (int s = 1; s <= Stations; ++s) {
            const Run &run = ends.at(s - 1);
            QCOMPARE(run.exitCode, exitcode::Success);
            QCOMPARE(run.err, errLine(texts::BatchUsedUp));
            QCOMPARE(run.lines().size(), Tags);
            QCOMPARE(writesAt(*line.readers[s - 1]).size(), Tags); // each tag written once
        }
        checkEveryValueGivenOnce(line.readers, line.names, Tags);
        if (QTest::currentTestFailed())
            return;

        // The record exported is a results file: read as one, it knows every tag's value.
        const Run exported = cli({"pool", "export", m_url, "--csv"});
        QCOMPARE(exported.exitCode, exitcode::Success);
        QCOMPARE(exported.lines().size(), 1 + 2 * Stations * Tags);
        QCOMPARE(exported.lines().first(), cli::ResultsFile::Header);
        const QString path = rig.path(QStringLiteral("exported.csv"));
        writeFile(path, exported.out.toLatin1());
        QString why;
        const std::optional<cli::ResultsFile> results = cli::ResultsFile::open(path, QStringLiteral("08"), &why);
        QVERIFY2(results, qPrintable(why));
        for (const QString &row : sql(QStringLiteral("SELECT serial, value FROM tavo_values")).split('\n')) {
            const QStringList f = row.split(QLatin1Char('|'));
            const std::optional<cli::BatchRecord> last = results->lastForTag({QStringLiteral("15"), f.value(0)});
            QVERIFY2(last, qPrintable(row));
            QCOMPARE(last->value, f.value(1));
            QCOMPARE(last->outcome, cli::batchoutcome::Verified);
            QVERIFY(isUtcWithMs(last->time));
        }
        QVERIFY(results->unsettled().isEmpty());
    }

    // A tag one station programmed, carried to another: refused there with
    // a line, nothing sent to it.
    void shouldRefuseATagAnotherStationProgrammed()
    {
        QVERIFY(makePool(2));
        Rig rig;
        VirtualReader &a = stationReader(rig, 1, 1);
        VirtualReader &b = stationReader(rig, 2, 2);
        rig.writeIni();
        const Run first = rig.run(stationArgs(rig, a, m_url, "A", {"--count", "1"}));
        QCOMPARE(first.exitCode, exitcode::Success);
        QCOMPARE(first.lines(), QStringList{Tag1 + " " + V1 + " verified"});
        const QString when = sql(QStringLiteral("SELECT changed FROM tavo_values WHERE value = '%1'").arg(V1));
        QVERIFY2(isUtcWithMs(when), qPrintable(when));

        Operator op(b, {1, 0, 2});
        const Run second = rig.run(stationArgs(rig, b, m_url, "B"));
        QCOMPARE(second.exitCode, exitcode::Success);
        QCOMPARE(second.lines(),
                 (QStringList{texts::PoolAlready.arg(Tag1, V1, when, "A"), tagAt(2, 2) + " " + V2 + " verified"}));
        QCOMPARE(second.err, errLine(texts::BatchUsedUp));
        QCOMPARE(op.tagRequests(), (QList<QByteArray>{writeOf(V2), ReadBack}));
        QCOMPARE(b.model().tag(1)->pageText(8), OldPage08);
    }

    void shouldHoldAKilledStationsClaimUntilItsTagIsSettled_data()
    {
        QTest::addColumn<KillRow>("row");
        QTest::newRow("killed before the write landed, run again") << KillRow{.killAt = writeOf(V1), .tagAway = true};
        QTest::newRow("killed after the write landed, run again") << KillRow{.killAt = ReadBack};
        QTest::newRow("killed before the write landed, pool settle")
            << KillRow{.killAt = writeOf(V1), .tagAway = true, .bySettle = true};
        QTest::newRow("killed after the write landed, pool settle") << KillRow{.killAt = ReadBack, .bySettle = true};
    }
    // SIGKILL once the claim is committed: the value stays claimed for the
    // tag, another station refuses the tag and gives the value to no other,
    // and the claim is settled when the tag is read back.
    void shouldHoldAKilledStationsClaimUntilItsTagIsSettled()
    {
        QFETCH(KillRow, row);
        QVERIFY(makePool(3));
        Rig rig;
        VirtualReader &a = stationReader(rig, 1, 2);
        VirtualReader &b = stationReader(rig, 2, 2);
        rig.writeIni();
        const QString claimOfV1 =
            QStringLiteral("SELECT state, station, serial FROM tavo_values WHERE value = '%1'").arg(V1);
        QString claimedFirst;
        {
            QProcess p;
            Operator op(a, {1},
                        row.tagAway ? QList<Mishap>{{.request = row.killAt, .what = What::TagAway}} : QList<Mishap>{});
            op.setOnRequest([&](const QByteArray &frame) {
                if (frame != row.killAt || p.state() != QProcess::Running)
                    return;
                claimedFirst = sql(claimOfV1); // committed before the write was sent
                ::kill(pid_t(p.processId()), SIGKILL);
            });
            rig.start(p, stationArgs(rig, a, m_url, "A"));
            Rig::finish(p);
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(claimedFirst, QStringLiteral("claimed|A|A1B2C3"));
        QCOMPARE(sql(claimOfV1), QStringLiteral("claimed|A|A1B2C3"));
        QCOMPARE(sql(QStringLiteral("SELECT station, value, outcome FROM tavo_records")), "A|" + V1 + "|pending");
        const bool landed = !row.tagAway;
        QCOMPARE(a.model().tag(1)->pageText(8), landed ? V1 : OldPage08);

        {
            Operator op(b, {1, 0, 2});
            const Run run = rig.run(stationArgs(rig, b, m_url, "B", {"--count", "1"}));
            QCOMPARE(run.exitCode, exitcode::Success);
            QCOMPARE(run.err, errLine(texts::PoolClaimedElsewhere.arg(Tag1, "A")));
            QCOMPARE(run.lines(), QStringList{tagAt(2, 2) + " " + V2 + " verified"});
            QCOMPARE(op.tagRequests(), (QList<QByteArray>{writeOf(V2), ReadBack}));
        }

        const qsizetype before = a.requests().size();
        if (row.bySettle) {
            a.model().layTag(1);
            const Run run = cli({"pool", "settle", m_url, "--device", a.linkPath(), "--settings", rig.iniPath()});
            QCOMPARE(run.exitCode, exitcode::Success);
            QCOMPARE(run.out, (landed ? texts::PoolSettledGiven.arg(Tag1, V1)
                                      : texts::PoolSettledFreed.arg(Tag1, V1, OldPage08)) +
                                  QLatin1Char('\n'));
            QCOMPARE(writesAt(a, before), QList<QByteArray>{});
            const Run status = cli({"pool", "status", m_url});
            QCOMPARE(status.out, (landed ? texts::PoolStatusLine.arg("08").arg(1).arg(2).arg(0).arg(0)
                                         : texts::PoolStatusLine.arg("08").arg(2).arg(1).arg(0).arg(1)) +
                                     QLatin1Char('\n'));
        } else {
            // Tag 1 back at A settles its claim (and is given V1 again if it
            // did not hold it), then A's tag 2 takes the last value.
            Operator op(a, {1, 0, 2});
            const Run run = rig.run(stationArgs(rig, a, m_url, "A"));
            QCOMPARE(run.exitCode, exitcode::Success);
            QCOMPARE(run.err, errLine(texts::BatchHeldAtStart.arg(V1, Tag1, "pending")) + errLine(texts::BatchUsedUp));
            const QString settled = texts::BatchSettled;
            QCOMPARE(run.lines(),
                     landed
                         ? (QStringList{Tag1 + " " + V1 + " verified" + settled, tagAt(1, 2) + " " + V3 + " verified"})
                         : (QStringList{Tag1 + " " + V1 + " verify-mismatch: reads back " + OldPage08 + settled,
                                        Tag1 + " " + V1 + " verified", tagAt(1, 2) + " " + V3 + " verified"}));
            QCOMPARE(writesAt(a, before),
                     landed ? QList<QByteArray>{writeOf(V3)} : (QList<QByteArray>{writeOf(V1), writeOf(V3)}));
            QCOMPARE(sql(QStringLiteral("SELECT string_agg(state, ' ' ORDER BY ord) FROM tavo_values")),
                     QStringLiteral("given given given"));
        }
        // No value on two tags, whichever station's tray they are in.
        QStringList onTags;
        for (VirtualReader *reader : {&a, &b}) {
            for (int n = 1; n <= reader->model().tagCount(); ++n) {
                if (reader->model().tag(n)->pageText(8) != OldPage08)
                    onTags << reader->model().tag(n)->pageText(8);
            }
        }
        QCOMPARE(QSet<QString>(onTags.cbegin(), onTags.cend()).size(), onTags.size());
    }

    // The server restarted (an immediate shutdown: every connection cut)
    // under three stations, first while each is inside its claim's
    // transaction, then as they work on their tags: each ends with the
    // pool's status and says why, no tag holds a value whose claim was not
    // committed, and the runs after go on to give every value once.
    void shouldEndEveryStationWhenTheDatabaseRestartsAndGoOnAfter()
    {
        constexpr int Stations = 3;
        constexpr int Tags = 4;
        QVERIFY(makePool(Stations * Tags));
        Rig rig;
        const Line line = makeLine(rig, Stations, Tags);
        const std::vector<VirtualReader *> &readers = line.readers;
        const QStringList &stations = line.names;
        QStringList values;
        for (int n = 1; n <= Stations * Tags; ++n)
            values << valueOf(n);

        // Inside the claims: each station's claim waits on a lock another
        // session holds on the values, and the restart cuts them all there.
        {
            QProcess holder;
            holder.start(pgtest::BinDir + QStringLiteral("/psql"),
                         {"-X", "-q", "-h", m_server->folder(), "-p", QString::number(m_server->port()), "-U",
                          pgtest::Server::User, "-d", m_database});
            holder.write("BEGIN;\nLOCK TABLE tavo_values IN EXCLUSIVE MODE;\n");
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return sql("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE "
                               "c.relname = 'tavo_values' AND l.mode = 'ExclusiveLock' AND l.granted") == "1";
                },
                10000));
            bool waiting = false;
            bool restarted = false;
            const QList<Run> cut = runLine(rig, line, Tags, {}, [&] {
                waiting = QTest::qWaitFor(
                    [&] {
                        return sql("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND wait_event_type = 'Lock'") == QString::number(Stations);
                    },
                    10000);
                restarted = m_server->restart();
            });
            holder.closeWriteChannel();
            if (!holder.waitForFinished(5000))
                holder.kill();
            QVERIFY(waiting);
            QVERIFY2(restarted, qPrintable(m_server->why()));
            for (const Run &run : cut) {
                QCOMPARE(run.exitCode, exitcode::PoolError);
                QVERIFY2(saysTheDatabaseWentAway(run.err) && run.err.count(QLatin1Char('\n')) == 1,
                         qPrintable(run.err));
                QCOMPARE(run.out, QString());
            }
            for (VirtualReader *reader : readers)
                QCOMPARE(writesAt(*reader), QList<QByteArray>{});
            QCOMPARE(sql("SELECT count(*) FROM tavo_values WHERE state <> 'free'"), QStringLiteral("0"));
            QCOMPARE(sql("SELECT count(*) FROM tavo_records"), QStringLiteral("0"));
        }

        // At the tags: restarted from another thread as station 1's second
        // tag is written, so that every reader goes on answering meanwhile,
        // station 1's a little late to that write: its claim committed, it
        // finishes the tag with the connection cut.
        std::thread restarter;
        std::atomic<bool> restarted{false};
        int writes = 0;
        const auto restartAtSecondWrite = [&](Operator &op) {
            op.setOnRequest([&](const QByteArray &frame) {
                const bool second = frame != CycleRead && frame != ReadBack && ++writes == 2;
                readers.front()->setReplyDelay(second ? 300 : 1);
                if (second)
                    restarter = std::thread([&] { restarted = m_server->restart(); });
            });
        };
        const QList<Run> cut = runLine(rig, line, Tags, restartAtSecondWrite);
        if (restarter.joinable())
            restarter.join();
        QVERIFY2(writes >= 2, "station 1 never wrote its second tag");
        QVERIFY2(restarted, qPrintable(m_server->why()));
        for (const Run &run : cut) {
            QCOMPARE(run.exitCode, exitcode::PoolError);
            QVERIFY2(saysTheDatabaseWentAway(run.err), qPrintable(run.err));
        }
        QVERIFY2(
            cut.front().err.contains(errLine(texts::PoolNotWritten.arg(tagAt(1, 3), QString())).section('(', 0, 0)),
            qPrintable(cut.front().err));
        // Every value written is claimed (or given) for the tag it went to, by its station.
        for (int s = 1; s <= Stations; ++s) {
            for (const QByteArray &frame : writesAt(*readers[s - 1])) {
                const auto v = std::find_if(values.cbegin(), values.cend(),
                                            [&frame](const QString &value) { return writeOf(value) == frame; });
                QVERIFY(v != values.cend());
                const QString held =
                    sql(QStringLiteral("SELECT state <> 'free', station, serial FROM tavo_values WHERE value = '%1'")
                            .arg(*v));
                QVERIFY2(held.startsWith("t|" + stations[s - 1] + "|" + QString::number(s).rightJustified(2, '0')),
                         qPrintable(*v + " " + held));
            }
        }

        const QList<Run> after = runLine(rig, line, Tags);
        for (const Run &run : after) {
            QCOMPARE(run.exitCode, exitcode::Success);
            QVERIFY2(run.err.endsWith(errLine(texts::BatchUsedUp)), qPrintable(run.err));
        }
        checkEveryValueGivenOnce(readers, stations, Tags);
    }

    void shouldEndBeforeOpeningThePortWhenTheDatabaseIsUnreachable_data()
    {
        QTest::addColumn<UnreachableRow>("row");
        QTest::newRow("batch") << UnreachableRow{{"batch", "08", "--pool", "{url}", "--device", "{device}"}};
        QTest::newRow("pool settle") << UnreachableRow{{"pool", "settle", "{url}", "--device", "{device}"}};
        QTest::newRow("pool status") << UnreachableRow{{"pool", "status", "{url}"}};
    }
    // No server: the status of its own, and nothing sent to the reader.
    void shouldEndBeforeOpeningThePortWhenTheDatabaseIsUnreachable()
    {
        QFETCH(UnreachableRow, row);
        QVERIFY(makePool(1));
        Rig rig;
        VirtualReader &reader = stationReader(rig, 1, 1);
        rig.writeIni();
        m_server->stop();
        QStringList args = row.args;
        args.replaceInStrings(QStringLiteral("{url}"), m_url)
            .replaceInStrings(QStringLiteral("{device}"), reader.linkPath());
        const Run run = cli(args + QStringList{"--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::PoolError);
        QVERIFY2(run.err.startsWith(errLine(texts::PoolUnreachable.arg(QString())).chopped(1)), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(reader.requests(), QList<QByteArray>{});
    }

    void shouldFinishOnlyATagWhoseClaimWasCommitted_data()
    {
        QTest::addColumn<CutRow>("row");
        const CutRow beforeClaim{.stopAt = CycleRead,
                                 .tagRequests = {},
                                 .state = "free",
                                 .records = "",
                                 .again = {Tag1 + " " + V1 + " verified"}};
        const CutRow claimCommitted{.stopAt = writeOf(V1),
                                    .tagRequests = {writeOf(V1), ReadBack},
                                    .state = "claimed",
                                    .records = "pending",
                                    .again = {Tag1 + " " + V1 + " verified" + texts::BatchSettled}};
        QTest::newRow("before its claim, the server stopped") << beforeClaim;
        QTest::newRow("its claim committed, the server stopped") << claimCommitted;
        CutRow cut = beforeClaim;
        cut.network = true;
        QTest::newRow("before its claim, the network cut") << cut;
        cut = claimCommitted;
        cut.network = true;
        QTest::newRow("its claim committed, the network cut") << cut;
    }
    // The server stopped, or the network to it cut, as the station works on
    // tag 1: the tag is finished at the reader only when its claim was
    // committed, nothing more is recorded, and the run after (the server
    // back) goes on from the pool. A cut network is noticed by the station
    // itself: no reply and no close ever come.
    void shouldFinishOnlyATagWhoseClaimWasCommitted()
    {
        QFETCH(CutRow, row);
        if (row.network && !m_ownNetwork)
            QSKIP("a network of the test's own takes root and nft (apt-get install nftables iproute2)");
        QVERIFY(makePool(1));
        Rig rig;
        VirtualReader &reader = stationReader(rig, 1, 1);
        rig.writeIni();
        bool stopped = false;
        bool cut = false;
        connect(&reader, &VirtualReader::requestReceived, this, [&](const QByteArray &frame) {
            if (!stopped && frame == row.stopAt) {
                stopped = true;
                if (row.network)
                    cut = cutNetwork(m_server->port(), true);
                else
                    m_server->stop();
            }
        });
        const QStringList args = stationArgs(rig, reader, row.network ? m_server->networkUrl(m_database) : m_url, "A");
        const Run run = rig.run(args);
        QVERIFY(stopped);
        QCOMPARE(cut, row.network);
        QCOMPARE(run.exitCode, exitcode::PoolError);
        QVERIFY2(saysTheDatabaseWentAway(run.err) && run.err.count(QLatin1Char('\n')) == 1, qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QList<QByteArray> tagRequests;
        for (const QByteArray &frame : reader.requests()) {
            if (frame != CycleRead)
                tagRequests << frame;
        }
        QCOMPARE(tagRequests, row.tagRequests);
        QCOMPARE(reader.model().tag(1)->pageText(8), row.tagRequests.isEmpty() ? OldPage08 : V1);

        if (row.network)
            QVERIFY(cutNetwork(m_server->port(), false));
        else
            QVERIFY2(m_server->start(), qPrintable(m_server->why()));
        QCOMPARE(sql(QStringLiteral("SELECT state FROM tavo_values")), row.state);
        QCOMPARE(sql(QStringLiteral("SELECT string_agg(outcome, ' ' ORDER BY id) FROM tavo_records")), row.records);
        const Run again = rig.run(args);
        QCOMPARE(again.exitCode, exitcode::Success);
        QCOMPARE(again.lines(), row.again);
        QCOMPARE(sql(QStringLiteral("SELECT state FROM tavo_values")), QStringLiteral("given"));
    }

    void shouldRefuseAPasswordAndHostileUrls_data()
    {
        QTest::addColumn<UrlRow>("row");
        QTest::newRow("a password") << UrlRow{"postgresql://tavo:secret@/{db}?host={dir}&port={port}", exitcode::Usage,
                                              "a password in the URL"};
        QTest::newRow("a password parameter") << UrlRow{
            "postgresql://tavo@/{db}?host={dir}&port={port}&password=secret", exitcode::Usage, "a password in the URL"};
        QTest::newRow("options smuggled in")
            << UrlRow{"postgresql://tavo@/{db}?host={dir}&port={port}&options=-c%20default_transaction_read_only%3Doff",
                      exitcode::Usage, "'options'"};
        // Names reach the server as names, whatever they hold: never as
        // more of the connection's parameters.
        QTest::newRow("parameters in the database's name")
            << UrlRow{"postgresql://tavo@/{db}'%20dbname%3D'postgres?host={dir}&port={port}", exitcode::PoolError,
                      "does not exist"};
        QTest::newRow("parameters in the user's name") << UrlRow{
            "postgresql://tavo'%20user%3D'tavo@/{db}?host={dir}&port={port}", exitcode::PoolError, "does not exist"};
    }
    // Refused before the reader's port is opened, the pool untouched.
    void shouldRefuseAPasswordAndHostileUrls()
    {
        QFETCH(UrlRow, row);
        QVERIFY(makePool(1));
        Rig rig;
        VirtualReader &reader = stationReader(rig, 1, 1);
        rig.writeIni();
        const QString url = QString(row.url)
                                .replace(QStringLiteral("{db}"), m_database)
                                .replace(QStringLiteral("{dir}"), m_server->folder())
                                .replace(QStringLiteral("{port}"), QString::number(m_server->port()));
        const Run run = rig.run(stationArgs(rig, reader, url, "A"));
        QCOMPARE(run.exitCode, row.exitCode);
        QVERIFY2(run.err.contains(row.says), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("secret")));
        QCOMPARE(reader.requests(), QList<QByteArray>{});
        QCOMPARE(sql(QStringLiteral("SELECT state FROM tavo_values")), QStringLiteral("free"));
    }

    void shouldMakeAPoolOfTheValuesInOrder_data()
    {
        QTest::addColumn<InitRow>("row");
        QTest::newRow("a values file, a value twice")
            << InitRow{.options = {"--values", "VALUES"},
                       .file = "0000000005\n0000000001\n0000000005\n# the next batch\n\n0000000003\n",
                       .says = texts::PoolMade.arg(3).arg("08"),
                       .values = "3|0000000005 0000000001 0000000003|0000000003"};
        QTest::newRow("a counter with a step") << InitRow{.options = {"--counter", "00000000FE+2", "--count", "3"},
                                                          .says = texts::PoolMade.arg(3).arg("08"),
                                                          .values = "3|00000000FE 0000000100 0000000102|0000000102"};
        // Each value found in one pass: found from the first each time, as
        // between a batch's tags, these took hours.
        QTest::newRow("ten thousand of a counter")
            << InitRow{.options = {"--counter", "0000000001", "--count", "10000"},
                       .says = texts::PoolMade.arg(10000).arg("08"),
                       .values = "10000|0000000001 0000000002 0000000003|0000002710"};
        QTest::newRow("a counter past the page's width")
            << InitRow{.options = {"--counter", "FFFFFFFFFE", "--count", "3"},
                       .exitCode = exitcode::Usage,
                       .says = errLine(QStringLiteral("the counter would run past FFFFFFFFFF"))};
    }
    // The values in their order, each once; nothing made when they cannot all be.
    void shouldMakeAPoolOfTheValuesInOrder()
    {
        QFETCH(InitRow, row);
        Rig rig;
        const QString file = rig.path(QStringLiteral("values.txt"));
        writeFile(file, row.file);
        QStringList options = row.options;
        options.replaceInStrings(QStringLiteral("VALUES"), file);
        const Run run = cli(QStringList{"pool", "init", m_url, "--page", "08"} + options);
        QCOMPARE(run.exitCode, row.exitCode);
        QCOMPARE(row.exitCode == exitcode::Success ? run.out : run.err,
                 row.says + (row.exitCode == exitcode::Success ? QStringLiteral("\n") : QString()));
        if (row.exitCode != exitcode::Success) {
            QCOMPARE(sql(QStringLiteral("SELECT to_regclass('tavo_pool') IS NULL")), QStringLiteral("t"));
            return;
        }
        QCOMPARE(sql(QStringLiteral("SELECT count(*), (SELECT string_agg(value, ' ' ORDER BY ord) FROM (SELECT * "
                                    "FROM tavo_values ORDER BY ord LIMIT 3) f), (SELECT value FROM tavo_values "
                                    "ORDER BY ord DESC LIMIT 1) FROM tavo_values")),
                 row.values);
    }

    // A database that holds a pool takes no other; one that holds none, or
    // one for another page, is no pool for the batch.
    void shouldRefuseASecondPoolAndTheWrongOne()
    {
        Rig rig;
        VirtualReader &reader = stationReader(rig, 1, 1);
        rig.writeIni();
        const QStringList args = stationArgs(rig, reader, m_url, "A");
        Run run = rig.run(args);
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(QStringLiteral("holds no pool")), qPrintable(run.err));

        QVERIFY(makePool(3, QStringLiteral("09")));
        run = cli({"pool", "init", m_url, "--counter", "0000000100", "--count", "5", "--page", "08"});
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(QStringLiteral("holds a pool already")), qPrintable(run.err));
        QCOMPARE(sql(QStringLiteral("SELECT count(*), min(value), max(value) FROM tavo_values")),
                 "3|" + valueOf(1) + "|" + valueOf(3));
        QCOMPARE(sql(QStringLiteral("SELECT page FROM tavo_pool")), QStringLiteral("09"));

        run = rig.run(args);
        QCOMPARE(run.exitCode, exitcode::Usage);
        QCOMPARE(run.err, errLine(texts::PoolOtherPage.arg("09", "08")));
        QCOMPARE(reader.requests(), QList<QByteArray>{});
    }

    // A pool with values left, given, pending at two stations (one killed,
    // one whose tag could not be read back) and failed: pool status counts
    // them, and pool export writes the record as a results file has it.
    void shouldTellWhatThePoolHolds()
    {
        QVERIFY(makePool(6));
        Rig rig;
        VirtualReader &a = stationReader(rig, 1, 5);
        VirtualReader &b = stationReader(rig, 2, 2);
        a.model().tag(2)->setLocked(8, true); // refuses the write
        rig.writeIni();
        {
            // Tag 3's read-back goes unanswered: V2 stays claimed for it.
            Operator op(a, {1, 0, 2, 0, 3, 0, 4}, {{.request = ReadBack, .what = What::Silent, .nth = 2}});
            const Run run = rig.run(stationArgs(rig, a, m_url, "A", {"--count", "2"}));
            QCOMPARE(run.exitCode, exitcode::Success);
        }
        {
            QProcess p;
            Operator op(b, {2});
            op.setOnRequest([&](const QByteArray &frame) {
                if (frame == writeOf(V4))
                    ::kill(pid_t(p.processId()), SIGKILL);
            });
            rig.start(p, stationArgs(rig, b, m_url, "B"));
            Rig::finish(p);
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        }

        Run run = cli({"pool", "status", m_url});
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.lines(),
                 (QStringList{texts::PoolStatusLine.arg("08").arg(2).arg(2).arg(2).arg(1),
                              texts::PoolPendingAt.arg(1).arg("A"), texts::PoolPendingAt.arg(1).arg("B")}));
        run = cli({"pool", "status", m_url, "--json"});
        QCOMPARE(run.exitCode, exitcode::Success);
        QJsonObject status = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QVERIFY(isUtcWithMs(status.take(QStringLiteral("time")).toString()));
        QCOMPARE(status, (QJsonObject{{"command", "pool"},
                                      {"page", "08"},
                                      {"left", 2},
                                      {"given", 2},
                                      {"pending", 2},
                                      {"pendingByStation", QJsonObject{{"A", 1}, {"B", 1}}},
                                      {"failed", 1}}));

        run = cli({"pool", "export", m_url, "--csv"});
        QCOMPARE(run.exitCode, exitcode::Success);
        QStringList records;
        for (const QString &line : run.lines().mid(1)) {
            QVERIFY2(isUtcWithMs(line.section(QLatin1Char(','), 0, 0)), qPrintable(line));
            records << line.section(QLatin1Char(','), 1);
        }
        QCOMPARE(run.lines().value(0), cli::ResultsFile::Header);
        const QString refused = QString::number(exitcode::TagRefused);
        const QString unread = QString::number(exitcode::VerifyFailed);
        QCOMPARE(records,
                 (QStringList{"15,A1B2C3,08," + V1 + ",pending,", "15,A1B2C3,08," + V1 + ",verified,0",
                              "15,010002,08," + V2 + ",pending,", "15,010002,08," + V2 + ",refused," + refused,
                              "15,010003,08," + V2 + ",pending,", "15,010003,08," + V2 + ",verify-unread," + unread,
                              "15,010004,08," + V3 + ",pending,", "15,010004,08," + V3 + ",verified,0",
                              "15,020002,08," + V4 + ",pending,"}));
        // Read as a results file, it holds the same two values back.
        const QString path = rig.path(QStringLiteral("exported.csv"));
        writeFile(path, run.out.toLatin1());
        QString why;
        const std::optional<cli::ResultsFile> results = cli::ResultsFile::open(path, QStringLiteral("08"), &why);
        QVERIFY2(results, qPrintable(why));
        QStringList held;
        for (const cli::BatchRecord &r : results->unsettled())
            held << r.tag.serial + " " + r.value;
        QCOMPARE(held, (QStringList{"010003 " + V2, "020002 " + V4}));

        // Tag 3 back at A: the value held for it is told at start, and
        // settled by reading the tag; then a new tag takes the next free one.
        Operator op(a, {3, 0, 5});
        run = rig.run(stationArgs(rig, a, m_url, "A", {"--count", "1"}));
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err, errLine(texts::BatchHeldAtStart.arg(V2, tagAt(1, 3), "verify-unread")));
        QCOMPARE(run.lines(), (QStringList{tagAt(1, 3) + " " + V2 + " verified" + texts::BatchSettled,
                                           tagAt(1, 5) + " " + valueOf(5) + " verified"}));
        run = cli({"pool", "status", m_url});
        QCOMPARE(run.lines(), (QStringList{texts::PoolStatusLine.arg("08").arg(1).arg(4).arg(1).arg(1),
                                           texts::PoolPendingAt.arg(1).arg("B")}));
    }
};

QTEST_GUILESS_MAIN(TestPool)
#include "tst_cli_pool.moc"
