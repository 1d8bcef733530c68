#include "link/exchange.h"
#include "link/hextext.h"
#include "link/versionquery.h"

#include <QTest>

using namespace tavo::link;

// QCOMPARE names the kinds it compares through this.
namespace tavo::link {
char *toString(ExchangeOutcome kind)
{
    switch (kind) {
    case ExchangeOutcome::NoReply: return qstrdup("NoReply");
    case ExchangeOutcome::BadBlockCheck: return qstrdup("BadBlockCheck");
    case ExchangeOutcome::Answered: return qstrdup("Answered");
    }
    return qstrdup("?");
}
} // namespace tavo::link

// The version query without a port: its request, and what every kind of
// reply says, as the exchange judges the received bytes.
class TestVersionQuery : public QObject {
    Q_OBJECT

private slots:
    void shouldAskWithTheVersionCommand()
    {
        const Request request = planVersionQuery();
        QCOMPARE(request.title, QStringLiteral("Version Command"));
        QCOMPARE(request.frame, QStringLiteral("01010302"));
        QCOMPARE(request.waitMs, 500);
    }

    // Result 0 is the one after which the port is remembered.
    void shouldSayWhatTheReaderAnswered_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<ExchangeOutcome>("kind");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("result");

        const auto answered = ExchangeOutcome::Answered;
        QTest::newRow("version 1.4") << "01011514" << answered << " Pellix Ver.1.4" << 0;
        QTest::newRow("letters are shown as they are") << "01012B2A" << answered << " Pellix Ver.2.A" << 0;
        QTest::newRow("a longer reply shows byte 4, not byte 3")
            << "010314556624" << answered << " Pellix Ver.5.5" << 0;
        QTest::newRow("start byte is not checked") << "FF011514" << answered << " Pellix Ver.1.4" << 0;
        QTest::newRow("three bytes have no byte 4") << "010707" << answered << " Pellix Ver.." << 0;
        QTest::newRow("bad block check") << "01011515" << ExchangeOutcome::BadBlockCheck << "" << 1;
        QTest::newRow("bad block check on a long reply") << "010314556625" << ExchangeOutcome::BadBlockCheck << "" << 1;
        QTest::newRow("two bytes are no reply") << "0101" << ExchangeOutcome::NoReply << "" << 2;
        QTest::newRow("one byte is no reply") << "01" << ExchangeOutcome::NoReply << "" << 2;
        QTest::newRow("nothing is no reply") << "" << ExchangeOutcome::NoReply << "" << 2;
    }
    void shouldSayWhatTheReaderAnswered()
    {
        QFETCH(QString, received);
        QFETCH(ExchangeOutcome, kind);
        QFETCH(QString, version);
        QFETCH(int, result);

        const VersionOutcome outcome = decodeVersionQuery(judgeReply(HexToBytes(received)));
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.version, version);
        QCOMPARE(outcome.result(), result);
        // The reply as received, whenever one came.
        QCOMPARE(outcome.reply, kind == ExchangeOutcome::NoReply ? QString() : received);
    }

    // Only a judged exchange reaches the decoder, but an odd one must not
    // break it: a short answered text shows what it has.
    void shouldTakeShortAnsweredTextsWithoutFailing_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("version");
        QTest::newRow("empty") << ""
                               << " Pellix Ver..";
        QTest::newRow("seven characters") << "0101143"
                                          << " Pellix Ver.3.";
        QTest::newRow("odd length past byte 4") << "010115141"
                                                << " Pellix Ver.1.4";
    }
    void shouldTakeShortAnsweredTextsWithoutFailing()
    {
        QFETCH(QString, reply);
        QFETCH(QString, version);
        const VersionOutcome outcome = decodeVersionQuery({ExchangeOutcome::Answered, reply});
        QCOMPARE(outcome.result(), 0);
        QCOMPARE(outcome.version, version);
        QCOMPARE(outcome.reply, reply);
    }
};

QTEST_GUILESS_MAIN(TestVersionQuery)
#include "tst_link_versionquery.moc"
