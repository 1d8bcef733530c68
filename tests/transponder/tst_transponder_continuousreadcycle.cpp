#include "console/controls.h"
#include "tests/transponder/shownwindow.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/continuousreadcycle.h"

#include <QTest>

using namespace tagreplies;
using namespace shownwindow;
using tavo::console::Cue;
using tavo::console::Steps;
using tavo::link::Exchange;
using tavo::link::ExchangeOutcome;
using tavo::transponder::decodeCycle;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;
namespace colours = tavo::console::colours;

namespace {
const QString Kept = QStringLiteral(" 11  22   333333\r\n");

// Page 3 of a tag: password, a byte not shown, manufacturer code, serial number.
Exchange page3(int serial, const QString &status = QStringLiteral("0E"))
{
    const QString serialBytes = QStringLiteral("%1").arg(serial, 6, 16, QLatin1Char('0')).toUpper();
    return tagAnswer(QStringLiteral("A57715") + serialBytes, status);
}

// The line page3(serial) adds: serial bytes shown last byte first.
QString lineOf(int serial)
{
    const QString hex = QStringLiteral("%1").arg(serial, 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral(" A5  15   ") + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2) + QStringLiteral("\r\n");
}

// The history under its column headings; only a data line sounds the cue.
Seen shown(const QString &history, bool data)
{
    Steps s{step::colour(ctl::cmbComms, colours::Green), step::text(ctl::txtResp, history), step::clock()};
    if (data)
        s << step::cue(Cue::Success);
    s << visible({ctl::lblPassWord, ctl::lblManCode, ctl::lblID})
      << enabled({ctl::lblManCode, ctl::lblID, ctl::lblCode, ctl::lblSerialNo, ctl::txtSerialNo});
    return {s};
}
} // namespace

class ContinuousReadCycleTest : public QObject {
    Q_OBJECT
private slots:
    void shouldSendThePlainReadOfPage3();
    void shouldTurnEachReplyIntoTheHistory_data();
    void shouldTurnEachReplyIntoTheHistory();
    void shouldKeepTheNewestThousandCharacters();
    void shouldShowKeptLinesBelowANoTagLine();
};

void ContinuousReadCycleTest::shouldSendThePlainReadOfPage3()
{
    const auto request = tavo::transponder::contReadRequest();
    QCOMPARE(request.title, QStringLiteral("Continuous Read page 3"));
    QCOMPARE(request.frame, QStringLiteral("010DC80132AA004A01E0010802010CF1"));
    QCOMPARE(request.waitMs, 200);
}

void ContinuousReadCycleTest::shouldTurnEachReplyIntoTheHistory_data()
{
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<QString>("history");
    QTest::addColumn<Seen>("shown");

    const QString line = QStringLiteral(" A5  15   563412\r\n");
    QCOMPARE(line.size(), 18);
    QTest::newRow("0E adds its line on top") << page3(0x123456) << line + Kept << shown(line + Kept, true);
    QTest::newRow("00") << page3(1, "00") << "  Bad locking" << shown("  Bad locking", false);
    QTest::newRow("01") << page3(1, "01") << "  Bad Programming" << shown("  Bad Programming", false);
    QTest::newRow("02") << page3(1, "02") << "  Unreliable Lock" << shown("  Unreliable Lock", false);
    QTest::newRow("0C") << page3(1, "0C") << "  Page Unlocked" << shown("  Page Unlocked", false);
    QTest::newRow("0D") << page3(1, "0D") << "  Programmed OK" << shown("  Programmed OK", false);
    QTest::newRow("0F") << page3(1, "0F") << "    Unknown Error" << shown("    Unknown Error", false);
    QTest::newRow("no tag") << answered("01010302") << " No Tag Found\r\n"
                            << Seen{Steps{step::text(ctl::txtResp, " No Tag Found\r\n"),
                                          step::colour(ctl::cmbComms, colours::Green)} +
                                    hidden({ctl::lblPWD, ctl::lblPageData, ctl::lblManCode, ctl::lblID})};
    QTest::newRow("bad block check") << Exchange{ExchangeOutcome::BadBlockCheck, "010203"} << Kept
                                     << Seen{{step::colour(ctl::cmbComms, colours::Yellow)}};
    const Seen nothing;
    QTest::newRow("bad crc") << badCrcAnswer("A57715123456", "0E") << Kept << nothing;
    QTest::newRow("three bytes") << answered(framed("01")) << Kept << nothing;
    QTest::newRow("cut short behind a good crc") << answered(framed("0B7E810C5B4F")) << Kept << nothing;
    QTest::newRow("empty reply text") << answered("") << Kept << nothing;
    QTest::newRow("no reply") << Exchange{} << " Timeout - No response" << timeoutShown();
}

void ContinuousReadCycleTest::shouldTurnEachReplyIntoTheHistory()
{
    QFETCH(Exchange, exchange);
    QFETCH(QString, history);
    QFETCH(Seen, shown);

    const auto cycle = decodeCycle(Kept, exchange);
    QCOMPARE(cycle.history, history);
    VERIFY_SHOWN(cycle.steps, shown);
}

void ContinuousReadCycleTest::shouldKeepTheNewestThousandCharacters()
{
    QString history;
    for (int serial = 1; serial <= 56; ++serial)
        history = decodeCycle(history, page3(serial)).history;

    QCOMPARE(history.size(), 1000);
    for (int k = 0; k < 55; ++k)
        QCOMPARE(history.mid(18 * k, 18), lineOf(56 - k));
    QCOMPARE(history.right(10), lineOf(1).left(10));

    const auto next = decodeCycle(history, page3(57));
    QCOMPARE(next.history.size(), 1000);
    QVERIFY(next.history.startsWith(lineOf(57) + lineOf(56)));
    QCOMPARE(next.history.right(10), lineOf(2).left(10));
    VERIFY_SHOWN(next.steps, shown(next.history, true));
}

void ContinuousReadCycleTest::shouldShowKeptLinesBelowANoTagLine()
{
    QString history = decodeCycle(QString(), page3(1)).history;
    history = decodeCycle(history, page3(2)).history;
    history = decodeCycle(history, answered("01010302")).history;
    QCOMPARE(history, QStringLiteral(" No Tag Found\r\n"));
    history = decodeCycle(history, page3(3)).history;
    QCOMPARE(history, lineOf(3) + QStringLiteral(" No Tag Found\r\n"));
}

QTEST_APPLESS_MAIN(ContinuousReadCycleTest)
#include "tst_transponder_continuousreadcycle.moc"
