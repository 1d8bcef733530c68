/*
 * Checks the request of the continuous read and how one reply changes the running history text.
 * decodeCycle takes the old history and an exchange and returns the new history, so the caller
 * carries the text from cycle to cycle. A good read puts its line on top, a tag status, a missing
 * tag or a timeout replaces the text, and a damaged reply leaves it alone. The text is cut at 1000
 * characters from the old end.
 */
#include "tests/transponder/outcomerows.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/continuousreadcycle.h"

#include <QTest>

using namespace tagreplies;
using namespace outcomerows;
using tavo::link::ExchangeOutcome;
using tavo::transponder::CycleOutcome;
using tavo::transponder::decodeCycle;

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
    // Serial 1 is padded to 000001 and shown as 010000, which keeps the line at 18 characters.
    const QString hex = QStringLiteral("%1").arg(serial, 6, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral(" A5  15   ") + hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2) + QStringLiteral("\r\n");
}

// One cycle's row: the reply to the cycle that found Kept in the history.
struct CycleRow {
    Exchange exchange;
    ReplyKind kind = ReplyKind::Answered;
    QString history;
    QString status;
    bool success = false;
    TagFields fields;
};
} // namespace

// Lets CycleRow be a test column. It stands outside the namespaces because the macro specialises a
// Qt template.
Q_DECLARE_METATYPE(CycleRow)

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
    // The last two bytes are page 3's read address, 3 times 4 or 0C, and the block check: the XOR
    // of the bytes from 0D to 0C, which is F1.
    QCOMPARE(request.frame, QStringLiteral("010DC80132AA004A01E0010802010CF1"));
    QCOMPARE(request.waitMs, 200);
}

void ContinuousReadCycleTest::shouldTurnEachReplyIntoTheHistory_data()
{
    QTest::addColumn<CycleRow>("row");

    const QString line = QStringLiteral(" A5  15   563412\r\n");
    // The trimming test below counts in steps of 18, so the width is pinned here.
    QCOMPARE(line.size(), 18);
    // 0E is the one status that counts as a good read in this cycle. The bytes 12 34 56 appear as
    // 563412.
    QTest::newRow("0E adds its line on top")
        << CycleRow{.exchange = page3(0x123456),
                    .history = line + Kept,
                    .success = true,
                    .fields = {.password = "A5", .manufacturer = "15", .serial = "563412"}};
    // A status replaces the history, with no line break behind it.
    QTest::newRow("00") << CycleRow{.exchange = page3(1, "00"), .history = "  Bad locking", .status = " Bad locking"};
    QTest::newRow("01") << CycleRow{
        .exchange = page3(1, "01"), .history = "  Bad Programming", .status = " Bad Programming"};
    QTest::newRow("02") << CycleRow{
        .exchange = page3(1, "02"), .history = "  Unreliable Lock", .status = " Unreliable Lock"};
    QTest::newRow("0C") << CycleRow{
        .exchange = page3(1, "0C"), .history = "  Page Unlocked", .status = " Page Unlocked"};
    QTest::newRow("0D") << CycleRow{
        .exchange = page3(1, "0D"), .history = "  Programmed OK", .status = " Programmed OK"};
    // The history is the status text with one more space in front, here four spaces against three.
    QTest::newRow("0F") << CycleRow{
        .exchange = page3(1, "0F"), .history = "    Unknown Error", .status = "   Unknown Error"};
    // Unlike a status, this text ends in a line break, so a later line can sit above it.
    QTest::newRow("no tag") << CycleRow{
        .exchange = answered("01010302"), .kind = ReplyKind::NoTag, .history = " No Tag Found\r\n"};
    // Replies that cannot be trusted leave the history as it was.
    QTest::newRow("bad block check") << CycleRow{
        .exchange = {ExchangeOutcome::BadBlockCheck, "010203"}, .kind = ReplyKind::BadBlockCheck, .history = Kept};
    QTest::newRow("bad crc") << CycleRow{
        .exchange = badCrcAnswer("A57715123456", "0E"), .kind = ReplyKind::BadTagCrc, .history = Kept};
    QTest::newRow("three bytes") << CycleRow{
        .exchange = answered(framed("01")), .kind = ReplyKind::BadTagCrc, .history = Kept};
    // 5B4F is the right CRC for 0C, so a CRC check alone would pass; the reply is refused because
    // it is too short to hold contents and status.
    QTest::newRow("cut short behind a good crc")
        << CycleRow{.exchange = answered(framed("0B7E810C5B4F")), .kind = ReplyKind::BadTagCrc, .history = Kept};
    QTest::newRow("empty reply text") << CycleRow{
        .exchange = answered(""), .kind = ReplyKind::BadTagCrc, .history = Kept};
    // A silent reader replaces the history, but the status field stays empty.
    QTest::newRow("no reply") << CycleRow{
        .exchange = {}, .kind = ReplyKind::NoReply, .history = " Timeout - No response"};
}

void ContinuousReadCycleTest::shouldTurnEachReplyIntoTheHistory()
{
    QFETCH(CycleRow, row);
    const CycleOutcome cycle = decodeCycle(Kept, row.exchange);
    QCOMPARE(cycle.kind, row.kind);
    QCOMPARE(cycle.history, row.history);
    QCOMPARE(cycle.status, row.status);
    QCOMPARE(cycle.success, row.success);
    // The raw reply is handed on unchanged, even when it was rejected.
    QCOMPARE(cycle.reply, row.exchange.reply);
    verifyFields(cycle.fields, row.fields);
}

void ContinuousReadCycleTest::shouldKeepTheNewestThousandCharacters()
{
    QString history;
    for (int serial = 1; serial <= 56; ++serial)
        history = decodeCycle(history, page3(serial)).history;

    // 56 lines of 18 make 1008 characters, so 8 are cut: 55 whole lines take 990, and 10
    // characters of the oldest remain.
    QCOMPARE(history.size(), 1000);
    for (int k = 0; k < 55; ++k)
        QCOMPARE(history.mid(18 * k, 18), lineOf(56 - k));
    QCOMPARE(history.right(10), lineOf(1).left(10));

    const CycleOutcome next = decodeCycle(history, page3(57));
    QCOMPARE(next.history.size(), 1000);
    QVERIFY(next.history.startsWith(lineOf(57) + lineOf(56)));
    QCOMPARE(next.history.right(10), lineOf(2).left(10));
    QVERIFY(next.success);
}

void ContinuousReadCycleTest::shouldShowKeptLinesBelowANoTagLine()
{
    QString history = decodeCycle(QString(), page3(1)).history;
    history = decodeCycle(history, page3(2)).history;
    // The no-tag text wipes both earlier lines; the next good read then starts from it.
    history = decodeCycle(history, answered("01010302")).history;
    QCOMPARE(history, QStringLiteral(" No Tag Found\r\n"));
    history = decodeCycle(history, page3(3)).history;
    QCOMPARE(history, lineOf(3) + QStringLiteral(" No Tag Found\r\n"));
}

QTEST_APPLESS_MAIN(ContinuousReadCycleTest)
#include "tst_transponder_continuousreadcycle.moc"
