/*
 * Checks parsePoolUrl from both sides with two data-driven tests. The rows of accepted URLs carry
 * the whole PoolAddress expected, so a field the URL leaves out must come back at its default as
 * well. The rows of refused URLs carry a fragment of the reason, which ties each refusal to its
 * own cause rather than to any failure at all. The tests share nothing but the parser: text goes
 * in, an optional address or a reason comes out.
 */
#include "cli/poolurl.h"

#include <QTest>

using tavo::cli::parsePoolUrl;
using tavo::cli::PoolAddress;

// Registers the type with Qt's meta-type system, which addColumn and QFETCH work through.
Q_DECLARE_METATYPE(PoolAddress)

// The pool's URL: the database it names, and every URL that would ask for
// more (a password in the process list, other parameters) refused.
class TestPoolUrl : public QObject {
    Q_OBJECT

private slots:
    void shouldNameTheDatabase_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<PoolAddress>("address");
        QTest::newRow("host and database")
            << "postgresql://db.example/line" << PoolAddress{.host = "db.example", .database = "line"};
        QTest::newRow("user, host, port")
            << "postgresql://station@10.0.0.5:5433/line" << PoolAddress{"10.0.0.5", 5433, "line", "station"};
        // With nothing between the slashes the host comes from the parameter, here a folder that
        // holds the socket.
        QTest::newRow("a local socket") << "postgresql:///line?host=/run/postgresql"
                                        << PoolAddress{.host = "/run/postgresql", .database = "line"};
        QTest::newRow("a socket and a port")
            << "postgresql://tavo@/line?host=/tmp/pg&port=54329" << PoolAddress{"/tmp/pg", 54329, "line", "tavo"};
        QTest::newRow("the short scheme") << "postgres://db/line" << PoolAddress{.host = "db", .database = "line"};
        // The database name is compared decoded: %20 has become a blank.
        QTest::newRow("an escaped name") << "postgresql://db/line%20two"
                                         << PoolAddress{.host = "db", .database = "line two"};
    }
    void shouldNameTheDatabase()
    {
        QFETCH(QString, url);
        QFETCH(PoolAddress, address);
        QString why;
        const std::optional<PoolAddress> parsed = parsePoolUrl(url, &why);
        QVERIFY2(parsed, qPrintable(why));
        QCOMPARE(*parsed, address);
    }

    void shouldRefuse_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("why");
        QTest::newRow("a password") << "postgresql://tavo:secret@db/line"
                                    << "password";
        // The colon alone counts as a password, even with nothing after it.
        QTest::newRow("an empty password") << "postgresql://tavo:@db/line"
                                           << "password";
        QTest::newRow("a password parameter") << "postgresql://db/line?password=secret"
                                              << "password";
        QTest::newRow("another scheme") << "mysql://db/line"
                                        << "postgresql://";
        QTest::newRow("no database") << "postgresql://db/"
                                     << "no database";
        QTest::newRow("a path for a database") << "postgresql://db/line/other"
                                               << "no database";
        QTest::newRow("no host") << "postgresql:///line"
                                 << "no host";
        QTest::newRow("a socket that is no path") << "postgresql:///line?host=run"
                                                  << "not a host folder";
        QTest::newRow("another parameter") << "postgresql://db/line?sslmode=disable"
                                           << "'sslmode'";
        QTest::newRow("options smuggled in") << "postgresql://db/line?options=-c%20search_path%3Devil"
                                             << "'options'";
        // 70000 is above 65535, the highest TCP port. A bad port parameter is refused by its name,
        // a bad port beside the host by its range, as the next row shows.
        QTest::newRow("a port out of range") << "postgresql://db/line?port=70000"
                                             << "'port'";
        QTest::newRow("port 0 beside the host") << "postgresql://db:0/line"
                                                << "out of range";
        QTest::newRow("a host with a blank") << "postgresql://db%20x/line"
                                             << "postgresql://";
        // %0A decodes to a line feed, and a name that holds it counts as no database at all.
        QTest::newRow("a control character") << "postgresql://db/line%0A"
                                             << "no database";
        QTest::newRow("a fragment") << "postgresql://db/line#x"
                                    << "fragment";
        QTest::newRow("not a URL") << "line"
                                   << "postgresql://";
    }
    void shouldRefuse()
    {
        QFETCH(QString, url);
        QFETCH(QString, why);
        QString reason;
        QVERIFY(!parsePoolUrl(url, &reason));
        // Only a part of the reason is compared, so its wording may change around that part.
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }
};

QTEST_GUILESS_MAIN(TestPoolUrl)
#include "tst_cli_poolurl.moc"
