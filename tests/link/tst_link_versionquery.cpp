#include "link/exchange.h"
#include "link/hextext.h"
#include "link/versionquery.h"
#include "console/controls.h"

#include <QTest>

using namespace tavo;
using namespace tavo::core;
using namespace tavo::link;

namespace {
QStringList lines(const Steps &steps)
{
    QStringList out;
    for (const Step &s : steps)
        out << describe(s);
    return out;
}

const QString Timeout = QStringLiteral(" Timeout - No response");

QStringList answeredSteps(const QString &version)
{
    return lines({step::colour(ctl::cmbComms, colours::Green), step::text(ctl::txtResp, version)});
}
const QStringList AnsweredAfter = lines({step::cue(Cue::Success), step::clock()});
const QStringList BadSteps =
    lines({step::colour(ctl::cmbComms, colours::Yellow), step::text(ctl::txtVersion, QStringLiteral(" Bad Checksum")),
           step::cue(Cue::BadReply), step::clock()});
const QStringList NoReplySteps = lines({step::colour(ctl::cmbComms, colours::Red), step::text(ctl::txtResp, Timeout),
                                        step::cue(Cue::NoReply), step::message(Icon::Critical, Timeout), step::clock()});
} // namespace

// The version query without a port: its request, and every kind of reply
// as the exchange judges the received bytes.
class TestVersionQuery : public QObject {
    Q_OBJECT

private slots:
    void shouldAskWithTheVersionCommand()
    {
        const VersionRequest request = planVersionQuery();
        QCOMPARE(request.title, QStringLiteral("Version Command"));
        QCOMPARE(request.frame, QStringLiteral("01010302"));
        QCOMPARE(request.waitMs, 500);
    }

    void shouldShowWhatTheReaderAnswered_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("version 1.4") << "01011514" << 0 << answeredSteps(" Pellix Ver.1.4") << true << AnsweredAfter;
        QTest::newRow("letters are shown as they are")
            << "01012B2A" << 0 << answeredSteps(" Pellix Ver.2.A") << true << AnsweredAfter;
        QTest::newRow("a longer reply shows byte 4, not byte 3")
            << "010314556624" << 0 << answeredSteps(" Pellix Ver.5.5") << true << AnsweredAfter;
        QTest::newRow("start byte is not checked")
            << "FF011514" << 0 << answeredSteps(" Pellix Ver.1.4") << true << AnsweredAfter;
        QTest::newRow("three bytes have no byte 4")
            << "010707" << 0 << answeredSteps(" Pellix Ver..") << true << AnsweredAfter;
        QTest::newRow("bad block check") << "01011515" << 1 << BadSteps << false << QStringList();
        QTest::newRow("bad block check on a long reply") << "010314556625" << 1 << BadSteps << false << QStringList();
        QTest::newRow("two bytes are no reply") << "0101" << 2 << NoReplySteps << false << QStringList();
        QTest::newRow("one byte is no reply") << "01" << 2 << NoReplySteps << false << QStringList();
        QTest::newRow("nothing is no reply") << "" << 2 << NoReplySteps << false << QStringList();
    }
    void shouldShowWhatTheReaderAnswered()
    {
        QFETCH(QString, received);
        QFETCH(int, result);
        QFETCH(QStringList, steps);
        QFETCH(bool, remember);
        QFETCH(QStringList, after);

        const VersionOutcome outcome = decodeVersionQuery(judgeReply(HexToBytes(received)));
        QCOMPARE(outcome.result, result);
        QCOMPARE(lines(outcome.steps), steps);
        QCOMPARE(outcome.rememberPort, remember);
        QCOMPARE(lines(outcome.afterRemember), after);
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
        QCOMPARE(outcome.result, 0);
        QCOMPARE(lines(outcome.steps), answeredSteps(version));
    }
};

QTEST_GUILESS_MAIN(TestVersionQuery)
#include "tst_link_versionquery.moc"
