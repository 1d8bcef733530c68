/*
 * Builds Panel values, turns them into plans, feeds a constructed reply or a refusal through the
 * console's view, and compares the resulting window steps with an expected Seen. The namespaces of
 * helpers assemble those expectations from shared Steps lists, so a change to one list moves each
 * row that uses it. For read, write and lock the plan comes first, because decoding takes the plan
 * as well as the panel and the reply. The continuous read instead carries its history text from
 * cycle to cycle, and the reader check starts from raw bytes. The last test goes from the boxes of
 * a MainWindow back to a Panel.
 */
#include "console/controls.h"
#include "console/mainwindow.h"
#include "console/outcomeview.h"
#include "link/exchange.h"
#include "link/hextext.h"
#include "link/versionquery.h"
#include "tests/console/shownwindow.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/lockpage.h"
#include "transponder/readpage.h"
#include "transponder/writepage.h"

#include <QTest>

// What the console shows of each outcome, written as the headings tables of
// the operations: one table per operation, its rows by the page (the P
// column) and then by the kind of reply. Every row runs the real decoder on
// a reply built here, and the console's view on what it decoded.
using namespace tagreplies;
using namespace shownwindow;
using tavo::console::Cue;
using tavo::console::Icon;
using tavo::link::Exchange;
using tavo::link::ExchangeOutcome;
using tavo::transponder::Panel;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;
namespace colours = tavo::console::colours;
namespace view = tavo::console::view;
using tavo::transponder::Operation;

// QTest columns hold their values through Qt's metatype system, and these are types used in the
// columns below. The macro has to stand outside any namespace, so these lines cannot move into the
// anonymous namespace that follows.
Q_DECLARE_METATYPE(Exchange)
Q_DECLARE_METATYPE(Panel)
Q_DECLARE_METATYPE(tavo::transponder::Planner)
Q_DECLARE_METATYPE(Operation)

namespace {
// Fills only the fields a read uses; the others keep their defaults. Designated initializers must
// follow the order in which Panel declares its fields, here and in the other panels built below.
Panel readPanel(const QString &page, const QString &pwd, bool select)
{
    return {.readPage = page, .pwd = pwd, .select = select};
}
// The same text goes into both data boxes, so one helper serves the pages with a single byte and
// those with five: "3C" for page 01, "0123456789" for page 08. The password is FF with SELECT left
// out, a pair the planner accepts; SELECT with FF is refused, as the refusal table shows.
Panel writePanel(const QString &page, const QString &data)
{
    return {.writePage = page, .pwd = "FF", .data2 = data, .data10 = data};
}
// FF without SELECT passes the planner, whereas A5 without SELECT is refused. A lock row with
// another password therefore has to build its own Panel with SELECT set, as the page 02 row does.
Panel lockPanel(const QString &page) { return {.lockPage = page, .pwd = "FF"}; }

// The leading space is part of the text. The same string is expected in the response line and in
// the message box, so the two cannot drift apart.
const QString Timeout = QStringLiteral(" Timeout - No response");

// A decoded status, whatever its text: the Sound1 cue, the link green, the
// response line, and the clock on.
Steps answerShown(const QString &line)
{
    // The common start of each expectation for a decoded status. It is used even where the text
    // says "Unknown Error" or "Lock command not executed", since the cue and the green link say
    // that a tag answered, not that the operation succeeded.
    return {step::cue(Cue::Success), step::colour(ctl::cmbComms, colours::Green), step::text(ctl::txtResp, line),
            step::clock()};
}

// The password box follows SELECT as the operator has it after the wait.
Step passwordColour(bool select) { return step::colour(ctl::txtPWD, select ? colours::White : colours::LightGrey); }

// The one reaction to a missing reply: the box opens over the red link and
// the timeout line with Sound3 already sounding; the clock comes on only once
// it is closed. `before` is what the outcome shows ahead of it.
Seen timeoutShown(const Steps &before = {})
{
    // The steps expected to be on the window at the moment the box opens. They are kept apart from
    // the full list because both are compared: the box must find exactly these, and the clock step
    // must not be among them.
    const Steps behind = before + Steps{step::colour(ctl::cmbComms, colours::Red), step::text(ctl::txtResp, Timeout),
                                        step::cue(Cue::NoReply)};
    // Seen takes three parts here: the steps of the whole run, the boxes opened, and for each box
    // the steps that came before it. With one box there is one entry in the last list.
    return {behind + Steps{step::clock()}, {step::message(Icon::Critical, Timeout)}, {behind}};
}

// The headings that go when the reader reports that no tag answered.
Steps noTagHeadings() { return hidden({ctl::lblPWD, ctl::lblPageData, ctl::lblManCode, ctl::lblID}); }

namespace reading {
// "01": the password goes to its box, which is closed again; SELECT is
// unticked; a password other than FF enables its ADR label.
Seen page01(const QString &line, const QString &pwd)
{
    // Built up with << instead of one expression because the last step depends on the password.
    Steps s = answerShown(line);
    s << step::text(ctl::txtPWD, pwd) << step::disable(ctl::txtPWD) << step::colour(ctl::txtPWD, colours::LightGrey)
      << step::disable(ctl::lblSelect) << step::untick(ctl::chkSelect) << enabled({ctl::chkSelect, ctl::lblPWD})
      << visible({ctl::lblPWD, ctl::lblRPage})
      << hidden({ctl::lblPageData, ctl::lblManCode, ctl::lblID, ctl::lblSerialNo, ctl::lblData});
    // For FF the list holds no step for the ADR label, which is not the same as a disable step:
    // the label keeps the state it had. A password of A5 adds the enable step.
    if (pwd != QLatin1String("FF"))
        s << step::enable(ctl::lblADR);
    return {s};
}

// "02": the data byte in its box.
Seen page02(const QString &line, const QString &byte, bool select)
{
    // The password box is only coloured here. Unlike page 03 there is no step that enables or
    // disables it, so its state is left as it was.
    return {
        answerShown(line) +
        Steps{step::text(ctl::txtData2, byte), step::colour(ctl::txtData2, colours::White), passwordColour(select)} +
        enabled({ctl::txtData2, ctl::lblData}) + visible({ctl::lblPageData, ctl::lblRPage}) +
        hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID, ctl::lblSerialNo})};
}

// "03": the manufacturer code and the serial number, with the password box
// open only while SELECT sends the password.
Seen page03(const QString &line, const QString &code, const QString &serial, bool select)
{
    Steps s = answerShown(line);
    // One flag drives two steps for the password box, and they must agree: true gives white and
    // enabled, false gives light grey and disabled.
    s << step::text(ctl::txtCode, code) << step::text(ctl::txtSerialNo, serial)
      << step::colour(ctl::txtCode, colours::White) << step::colour(ctl::txtSerialNo, colours::White)
      << enabled({ctl::txtCode, ctl::txtSerialNo, ctl::lblManCode, ctl::lblID, ctl::lblSerialNo, ctl::lblCode})
      << visible({ctl::lblManCode, ctl::lblID, ctl::lblSerialNo, ctl::lblRPage})
      << hidden({ctl::lblPWD, ctl::lblPageData}) << passwordColour(select)
      << (select ? step::enable(ctl::txtPWD) : step::disable(ctl::txtPWD));
    return {s};
}

// "08", "09", "10": the five bytes in their box. "11", "12": the same, but
// the password box is left alone (no `select`).
Seen dataPage(const QString &line, const QString &data, std::optional<bool> select)
{
    // This list has no step for lblRPage or lblSerialNo, although the lists for the other pages of
    // a read name both. Whatever those two showed before stays.
    Steps s = answerShown(line);
    s << step::text(ctl::txtData10, data) << step::colour(ctl::txtData10, colours::White)
      << enabled({ctl::txtData10, ctl::lblData}) << visible({ctl::lblPageData})
      << hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID});
    // Tests whether a value is present, not whether it is true. An argument of false still adds a
    // step, the light grey colour; only an empty optional, written {} in the rows for pages 11 and
    // 12, adds none.
    if (select)
        s << passwordColour(*select);
    return {s};
}

// Any other page: the data goes to the response line only.
Seen otherPage(const QString &line, bool select)
{
    // No data box gets text or a colour, and the PWD heading is made visible, which pages 02, 03
    // and 08 to 12 hide.
    return {answerShown(line) + Steps{passwordColour(select)} +
            visible({ctl::lblPageData, ctl::lblRPage, ctl::lblPWD}) +
            hidden({ctl::lblManCode, ctl::lblID, ctl::lblSerialNo})};
}

// Every reply without a tag answer is " > No Tag Found" to the read, with the
// bad-reply cue.
const QString NoTag = QStringLiteral(" > No Tag Found");
// The yellow link marks a reply whose block check failed. No heading is touched, so the labels of
// the previous operation stay.
Seen badBlockCheck()
{
    return {{step::text(ctl::txtResp, NoTag), step::colour(ctl::cmbComms, colours::Yellow), step::cue(Cue::BadReply)}};
}
Seen noTag()
{
    // The link turns green although no tag was found, because the reader itself did answer. This
    // is also the one failure of a read that hides the four headings.
    return {
        Steps{step::text(ctl::txtResp, NoTag), step::colour(ctl::cmbComms, colours::Green), step::cue(Cue::BadReply)} +
        noTagHeadings()};
}
// No colour step: after a bad tag CRC the link keeps the colour it had, which tells this case from
// the two above even though the text is the same.
Seen badTagCrc() { return {{step::text(ctl::txtResp, NoTag), step::cue(Cue::BadReply)}}; }
} // namespace reading

// The write and the lock name the check that failed; the reader's "no tag"
// plays nothing and leaves the link's colour.
namespace writingOrLocking {
// Same colour and cue as for a read, but the text ends in "(LRC)", so the two operations need
// separate expectations.
Seen badBlockCheck()
{
    return {{step::text(ctl::txtResp, " > No Tag Found (LRC)"), step::colour(ctl::cmbComms, colours::Yellow),
             step::cue(Cue::BadReply)}};
}
// The text starts with a single space and has no ">" mark, unlike the two failures beside it. The
// comparison is on the exact string.
Seen noTag() { return {Steps{step::text(ctl::txtResp, " No Tag Found")} + noTagHeadings()}; }
Seen badTagCrc() { return {{step::text(ctl::txtResp, " > No Tag Found (CRC)"), step::cue(Cue::BadReply)}}; }
} // namespace writingOrLocking

namespace writing {
// "01": the tag's new password goes to its box.
Seen page01(const QString &line, const QString &pwd)
{
    // Shows the PWD heading together with the page data heading; a lock of page 01 hides PWD
    // instead, so the two page01 helpers are not interchangeable.
    return {answerShown(line) + Steps{step::text(ctl::txtPWD, pwd)} + visible({ctl::lblPWD, ctl::lblPageData}) +
            hidden({ctl::lblManCode, ctl::lblID})};
}
// "02", "08" to "12": the data heading.
Seen listedPage(const QString &line)
{
    // There is no helper for other pages next to this one, because the planner refuses to write
    // anything but pages 01, 02 and 08 to 12, and a refused plan never reaches the decoder.
    return {answerShown(line) + visible({ctl::lblPageData}) + hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID})};
}
} // namespace writing

namespace locking {
// "01": the tag's password goes to its box.
Seen page01(const QString &line, const QString &pwd)
{
    // Apart from the PWD heading, which is hidden here, this matches the write of page 01: the
    // password box takes the first of the six bytes given to tagAnswer, A5 in the rows below.
    return {answerShown(line) + Steps{step::text(ctl::txtPWD, pwd)} + visible({ctl::lblPageData}) +
            hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID})};
}
// "02", "08" to "12".
Seen listedPage(const QString &line)
{
    // The same headings as for a written page in this range, kept as a helper of its own so that
    // the lock can change without the write.
    return {answerShown(line) + visible({ctl::lblPageData}) + hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID})};
}
// Any other page: no heading changes.
Seen otherPage(const QString &line) { return {answerShown(line)}; }
} // namespace locking

namespace cycle {
// One finished line of history in the format of the decoder: password, maker code and serial
// number, closed by a carriage return and line feed. The rows use it to tell whether an outcome
// keeps the old text or replaces it.
const QString Kept = QStringLiteral(" 11  22   333333\r\n");

// The history under its column headings PWD, MFG CODE and SERIAL No.; only
// a data line sounds the cue.
Seen history(const QString &lines, bool data)
{
    // The clock step is present with or without a data line; only the cue depends on `data`. The
    // headings below are shown in both cases too, so a status text such as "  Page Unlocked" also
    // stands under them.
    Steps s{step::colour(ctl::cmbComms, colours::Green), step::text(ctl::txtResp, lines), step::clock()};
    if (data)
        s << step::cue(Cue::Success);
    s << visible({ctl::lblPassWord, ctl::lblManCode, ctl::lblID})
      << enabled({ctl::lblManCode, ctl::lblID, ctl::lblCode, ctl::lblSerialNo, ctl::txtSerialNo});
    return {s};
}
} // namespace cycle

// Must run before the first newRow of a table, and each row must stream its values in this order
// and with these types. The names are the ones verifyOperationShown fetches by, so a rename has to
// be made in both places.
void addOperationColumns()
{
    QTest::addColumn<Panel>("asked");
    QTest::addColumn<Panel>("now");
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<Seen>("shown");
}

// The current row of an operation's table: the reply to what `asked`
// planned, decoded against the panel after the wait, and shown with SELECT
// as the operator has it then.
void verifyOperationShown(Operation op, tavo::transponder::Planner plan, tavo::transponder::Decoder decode)
{
    // QFETCH finds a column by the name of the variable it declares and fails the test if no
    // column has that name.
    QFETCH(Panel, asked);
    QFETCH(Panel, now);
    QFETCH(Exchange, exchange);
    QFETCH(Seen, shown);

    // Only `asked` is planned. The plan remembers the page that was sent, while `now` supplies
    // what the boxes hold once the reply is in; most rows pass the same panel for both.
    const tavo::transponder::Plan planned = plan(asked);
    // Without a request the plan was refused and there is nothing to decode. A failing check
    // returns from this helper only, not from the test slot, so the slots call it as their last
    // statement.
    QVERIFY(planned.request);
    const tavo::transponder::Outcome outcome = decode(planned, now, exchange);
    QCOMPARE(outcome.operation, op);
    VERIFY_SHOWN(view::operationShown(outcome), shown);
}
} // namespace

// QTest runs each private slot as a test and, before it, the slot of the same name with _data
// added, once to fill the table. The pairs are tied by name alone: if only one of the two is
// renamed, the test loses its rows.
class OutcomeViewTest : public QObject {
    Q_OBJECT
private slots:
    void shouldShowAReadByPageAndReply_data();
    void shouldShowAReadByPageAndReply();
    void shouldShowAWriteByPageAndReply_data();
    void shouldShowAWriteByPageAndReply();
    void shouldShowALockByPageAndReply_data();
    void shouldShowALockByPageAndReply();
    void shouldShowARefusalInItsBoxAlone_data();
    void shouldShowARefusalInItsBoxAlone();
    void shouldEmptyTheResponseBoxBeforeARequestGoesOut();
    void shouldShowNothingOfAnOperationThatDidNotStart();
    void shouldShowAContinuousReadCycleByReply_data();
    void shouldShowAContinuousReadCycleByReply();
    void shouldShowTheReaderCheckByReply_data();
    void shouldShowTheReaderCheckByReply();
    void shouldTakeThePanelFromTheBoxesOfTheWindow();
};

void OutcomeViewTest::shouldShowAReadByPageAndReply_data()
{
    // In this table the status follows the page: Unlocked is four times the page number, such as
    // 04 for page 01, 20 hex for page 08 and 2C for page 11, and the locked texts are two above
    // it. A row with a status from another page's range gives an unknown error.
    addOperationColumns();
    const QString contents = QStringLiteral("000102030405"); // reply bytes 5 to 10: 00, then the data
    // The five data bytes are shown last byte first: 01 02 03 04 05 becomes 0504030201. The
    // leading 00 of the reply is not part of them.
    const QString data = QStringLiteral("0504030201");       // the data as shown

    // "01"
    const Panel p01 = readPanel("01", " ", false);
    // A blank password is enough for a read without SELECT; with SELECT ticked the same blank is
    // refused. The password shown comes from the first byte of the answer, here FF.
    QTest::newRow("01 password FF leaves ADR as it was")
        << p01 << p01 << tagAnswer("FF0102030405", "04") << reading::page01(" 01 FF   Unlocked", "FF");
    QTest::newRow("01 password A5 enables ADR")
        << p01 << p01 << tagAnswer("A50102030405", "06") << reading::page01(" 01 A5   Locked page", "A5");
    const Panel s01 = readPanel("01", "A5", true);
    // SELECT was ticked for the request, yet the expected steps are the same as for a plain read:
    // page 01 always ends with SELECT unticked and the password box closed.
    QTest::newRow("01 select unticks SELECT")
        << s01 << s01 << tagAnswer("A50102030405", "04") << reading::page01(" 01 A5   Unlocked", "A5");
    // The page is matched by its number but printed as typed, so "1" takes the path of page 01
    // while the line begins with 1. The rows for "3" and "8" check the same on their pages.
    const Panel p1 = readPanel("1", " ", false);
    QTest::newRow("1 typed fills the password box")
        << p1 << p1 << tagAnswer("A50102030405", "04") << reading::page01(" 1 A5   Unlocked", "A5");

    // "02"
    const Panel s02 = readPanel("02", "A5", true);
    // The shown byte is the second of the answer; the first, A5, is the password and is not shown
    // in this line.
    QTest::newRow("02 data byte, select ticked: password box white")
        << s02 << s02 << tagAnswer("A53C00000000", "09") << reading::page02(" 02   3C Programming OK", "3C", true);

    // "03"
    const Panel p03 = readPanel("03", "FF", false);
    // Of FF 00 15 12 34 56 the third byte is the code, 15, and the last three are the serial
    // number in reverse order: 12 34 56 becomes 563412.
    QTest::newRow("03 unticked closes the password box")
        << p03 << p03 << tagAnswer("FF0015123456", "0C")
        << reading::page03(" 03  15  563412   Unlocked", "15", "563412", false);
    const Panel s03 = readPanel("03", "A5", true);
    QTest::newRow("03 select keeps the password box open")
        << s03 << s03 << tagAnswer("A50015123456", "0C")
        << reading::page03(" 03  15  563412   Unlocked", "15", "563412", true);
    const Panel p3 = readPanel("3", "FF", false);
    QTest::newRow("3 typed shows the maker code and serial number")
        << p3 << p3 << tagAnswer("FF0015123456", "0C")
        << reading::page03(" 3  15  563412   Unlocked", "15", "563412", false);

    // "08", "09", "10"
    const Panel p08 = readPanel("08", "FF", false);
    QTest::newRow("08 unticked: password box light grey")
        << p08 << p08 << tagAnswer(contents, "20") << reading::dataPage(" 08  0504030201   Unlocked", data, false);
    // Status 24 is unknown for page 08 but reads Unlocked in the row for page 09, so the decoder
    // has to judge a status against the page that was sent.
    QTest::newRow("08 unknown error still sounds Sound1 and turns the link green")
        << p08 << p08 << tagAnswer(contents, "24") << reading::dataPage(" 08  0504030201   Unknown Error", data, false);
    const Panel s08 = readPanel("08", "A5", true);
    QTest::newRow("08 select: password box white")
        << s08 << s08 << tagAnswer(contents, "22") << reading::dataPage(" 08  0504030201   Locked page", data, true);
    // Here `asked` and `now` differ only in SELECT. The colour must follow `now`; taken from the
    // plan, it would still be white.
    QTest::newRow("08 select unticked during the wait: password box light grey")
        << s08 << readPanel("08", "A5", false) << tagAnswer(contents, "20")
        << reading::dataPage(" 08  0504030201   Unlocked", data, false);
    // The opposite change: nothing was selected when the request was planned, and the box must
    // still turn white.
    QTest::newRow("08 plain, select ticked during the wait: password box white")
        << p08 << readPanel("08", "FF", true) << tagAnswer(contents, "20")
        << reading::dataPage(" 08  0504030201   Unlocked", data, true);
    const Panel p09 = readPanel("09", "FF", false);
    QTest::newRow("09 plain") << p09 << p09 << tagAnswer(contents, "24")
                              << reading::dataPage(" 09  0504030201   Unlocked", data, false);
    const Panel p8 = readPanel("8", "FF", false);
    QTest::newRow("8 typed shows page 08's fields under 8")
        << p8 << p8 << tagAnswer(contents, "20") << reading::dataPage(" 8  0504030201   Unlocked", data, false);
    // The reply belongs to the page that was sent. When the box names another page after the wait,
    // the planned 08 is printed and its fields are filled, not those of page 09.
    QTest::newRow("page box moved during the wait: page 08 shown as the page sent")
        << p08 << readPanel("09", "FF", false) << tagAnswer(contents, "20")
        << reading::dataPage(" 08  0504030201   Unlocked", data, false);
    // If the moved box decided the fields, the first byte of the data, 00, would be taken for a
    // password and overwrite the password box.
    QTest::newRow("page box moved to 01 during the wait: no password taken from page 08")
        << p08 << readPanel("01", "FF", false) << tagAnswer(contents, "20")
        << reading::dataPage(" 08  0504030201   Unlocked", data, false);
    // "8" and "08" are the same page, so this does not count as moved, and the line prints the
    // text now in the box. Together with the two rows above it fixes the rule: the typed form
    // counts only while it names the page sent.
    QTest::newRow("page box retyped as 8 during the wait: shown as typed")
        << p08 << readPanel("8", "FF", false) << tagAnswer(contents, "20")
        << reading::dataPage(" 8  0504030201   Unlocked", data, false);

    // "11", "12": as "08" but the password box is left alone.
    const Panel p11 = readPanel("11", "FF", false);
    // The braces give an empty optional, so the expectation holds no step for the password box at
    // all.
    QTest::newRow("11 leaves the password box alone")
        << p11 << p11 << tagAnswer(contents, "2E") << reading::dataPage(" 11  0504030201 Page Locked", data, {});
    const Panel s11 = readPanel("11", "A5", true);
    QTest::newRow("11 select leaves it alone too")
        << s11 << s11 << tagAnswer(contents, "2C") << reading::dataPage(" 11  0504030201   Unlocked", data, {});
    const Panel p12 = readPanel("12", "FF", false);
    QTest::newRow("12 unknown error") << p12 << p12 << tagAnswer(contents, "33")
                                      << reading::dataPage(" 12  0504030201 Unknown Error", data, {});

    // Any other page.
    const Panel p04 = readPanel("04", "FF", false);
    QTest::newRow("04 in the response box only")
        << p04 << p04 << tagAnswer(contents, "10") << reading::otherPage(" 04  0504030201   Unlocked", false);
    const Panel s04 = readPanel("04", "A5", true);
    QTest::newRow("04 with select ticked: password box white")
        << s04 << s04 << tagAnswer(contents, "10") << reading::otherPage(" 04  0504030201   Unlocked", true);

    // The replies without a tag answer.
    QTest::newRow("bad block check") << p08 << p08 << Exchange{ExchangeOutcome::BadBlockCheck, "010203"}
                                     << reading::badBlockCheck();
    QTest::newRow("no tag") << p08 << p08 << answered("01010302") << reading::noTag();
    QTest::newRow("bad crc") << p08 << p08 << badCrcAnswer(contents, "20") << reading::badTagCrc();
    // A default Exchange stands for no reply. No tag data is decoded, which is why the expectation
    // is the same timeoutShown() in each table.
    QTest::newRow("no reply") << p08 << p08 << Exchange{} << timeoutShown();
}

void OutcomeViewTest::shouldShowAReadByPageAndReply()
{
    verifyOperationShown(Operation::Read, tavo::transponder::planReadPage, tavo::transponder::decodeReadPage);
}

void OutcomeViewTest::shouldShowAWriteByPageAndReply_data()
{
    addOperationColumns();
    // The tag returns the bytes last first after a leading 00: 89 67 45 23 01 is printed as
    // 0123456789, the text that was entered.
    const QString contents = QStringLiteral("008967452301"); // the data 0123456789 as the tag returns it

    // "01"
    const Panel p01 = writePanel("01", "3C");
    // The new password is the first byte of the answer, 3C, while the request was made with FF.
    // The box has to change to 3C, or it would still hold the former password.
    QTest::newRow("01 takes the new password")
        << p01 << p01 << tagAnswer("3C0000000000", "05") << writing::page01(" 01  3C Programmed OK", "3C");
    const Panel p1 = writePanel("1", "3C");
    QTest::newRow("1 typed takes the new password")
        << p1 << p1 << tagAnswer("3C0000000000", "05") << writing::page01(" 1  3C Programmed OK", "3C");

    // "02", "08" to "12"
    const Panel p02 = writePanel("02", "3C");
    // For page 02 the printed byte is the second of the answer, 3C, after the FF of the password.
    QTest::newRow("02 data byte") << p02 << p02 << tagAnswer("FF3C00000000", "0A")
                                  << writing::listedPage(" 02  3C  Locked page");
    const Panel p08 = writePanel("08", "0123456789");
    QTest::newRow("08 worked example 21")
        << p08 << p08 << tagAnswer(contents, "21") << writing::listedPage(" 08 0123456789 Programmed OK");
    // Status 30 is outside the range seen for page 08 in these rows, 20 to 23, so the text is
    // Unknown Error; the data is still printed.
    QTest::newRow("08 unknown error still sounds Sound1 and turns the link green")
        << p08 << p08 << tagAnswer(contents, "30") << writing::listedPage(" 08 0123456789  Unknown Error");
    const Panel p12 = writePanel("12", "0123456789");
    QTest::newRow("12 status 32") << p12 << p12 << tagAnswer(contents, "32")
                                  << writing::listedPage(" 12 0123456789  Locked page");
    const Panel p8 = writePanel("8", "0123456789");
    QTest::newRow("8 typed shows page 08's headings")
        << p8 << p8 << tagAnswer(contents, "21") << writing::listedPage(" 8 0123456789 Programmed OK");

    // The replies without a tag answer.
    QTest::newRow("bad block check") << p08 << p08 << Exchange{ExchangeOutcome::BadBlockCheck, "010203"}
                                     << writingOrLocking::badBlockCheck();
    QTest::newRow("no tag") << p08 << p08 << answered("01010302") << writingOrLocking::noTag();
    QTest::newRow("bad crc") << p08 << p08 << badCrcAnswer(contents, "21") << writingOrLocking::badTagCrc();
    QTest::newRow("no reply") << p08 << p08 << Exchange{} << timeoutShown();
}

void OutcomeViewTest::shouldShowAWriteByPageAndReply()
{
    verifyOperationShown(Operation::Write, tavo::transponder::planWritePage, tavo::transponder::decodeWritePage);
}

void OutcomeViewTest::shouldShowALockByPageAndReply_data()
{
    addOperationColumns();
    // Only the A5 in front is used, and only for page 01. The bytes after it appear in no expected
    // line of this table.
    const QString contents = QStringLiteral("A58967452301"); // reply bytes 5 to 10: the password first

    // "01"
    const Panel p01 = lockPanel("01");
    // The panel was planned with FF, so an A5 in the password box can only have come from the
    // reply.
    QTest::newRow("01 copies the password")
        << p01 << p01 << tagAnswer(contents, "06") << locking::page01(" 01  Page Locked", "A5");
    const Panel p1 = lockPanel("1");
    QTest::newRow("1 typed copies the password")
        << p1 << p1 << tagAnswer(contents, "06") << locking::page01(" 1  Page Locked", "A5");

    // "02", "08" to "12"
    const Panel p02{.lockPage = "02", .pwd = "A5", .select = true};
    QTest::newRow("02 status 0A") << p02 << p02 << tagAnswer(contents, "0A") << locking::listedPage(" 02  Page Locked");
    const Panel p08 = lockPanel("08");
    QTest::newRow("08 status 22") << p08 << p08 << tagAnswer(contents, "22") << locking::listedPage(" 08  Page Locked");
    QTest::newRow("08 not executed still sounds Sound1 and turns the link green")
        << p08 << p08 << tagAnswer(contents, "00") << locking::listedPage(" 08  Lock command not executed");
    const Panel p12 = lockPanel("12");
    // Status 30 reads Page Unlocked on page 12, the page whose range begins there; for a write of
    // page 08 the same status is an unknown error.
    QTest::newRow("12 status 30") << p12 << p12 << tagAnswer(contents, "30")
                                  << locking::listedPage(" 12  Page Unlocked");
    const Panel p8 = lockPanel("8");
    QTest::newRow("8 typed shows page 08's headings")
        << p8 << p8 << tagAnswer(contents, "22") << locking::listedPage(" 8  Page Locked");

    // Any other page.
    const Panel p04 = lockPanel("04");
    QTest::newRow("04 changes no heading")
        << p04 << p04 << tagAnswer(contents, "12") << locking::otherPage(" 04  Page Locked");

    // The replies without a tag answer.
    QTest::newRow("bad block check") << p08 << p08 << Exchange{ExchangeOutcome::BadBlockCheck, "010203"}
                                     << writingOrLocking::badBlockCheck();
    QTest::newRow("no tag") << p08 << p08 << answered("01010302") << writingOrLocking::noTag();
    QTest::newRow("bad crc") << p08 << p08 << badCrcAnswer(contents, "22") << writingOrLocking::badTagCrc();
    QTest::newRow("no reply") << p08 << p08 << Exchange{} << timeoutShown();
}

void OutcomeViewTest::shouldShowALockByPageAndReply()
{
    verifyOperationShown(Operation::Lock, tavo::transponder::planLockPage, tavo::transponder::decodeLockPage);
}

// A refusal opens its box over a window that only lost the continuous
// read's PWD heading: a failure or missing data with the stop icon, a hint
// about the password and SELECT with the information icon.
void OutcomeViewTest::shouldShowARefusalInItsBoxAlone_data()
{
    // Rows here carry the planner itself, so reads, writes and locks share one table. QTest checks
    // each streamed value against the type of its column; a string literal is accepted for a
    // QString column.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<tavo::transponder::Planner>("plan");
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<QString>("text");

    using namespace tavo::transponder;
    // Page 13 lies outside each of the ranges named in the text, while the password and SELECT are
    // a valid pair, so the page is the only reason for this refusal.
    QTest::newRow("read: page not readable")
        << Operation::Read << &planReadPage << readPanel("13", "FF", false) << Icon::Critical
        << "Only pages 01 to 04, 06 to 12 and 28 to 30 can be read";
    QTest::newRow("read: valid password")
        << Operation::Read << &planReadPage << readPanel("08", " ", true) << Icon::Information << "Valid PWD required";
    // The texts are compared character by character, and similar ones differ: page 01 says
    // "2-Character" with a capital C, the next row "2-character".
    QTest::newRow("write: page 01's password")
        << Operation::Write << &planWritePage << Panel{.writePage = "01", .pwd = " ", .data2 = "3C"}
        << Icon::Information << "2-Character 'PWD' value required\r\n      (Please read Page 1)";
    QTest::newRow("write: password") << Operation::Write << &planWritePage
                                     << Panel{.writePage = "02", .pwd = " ", .data2 = "3C", .select = true}
                                     << Icon::Information
                                     << "2-character 'PWD' value required\r\n      (Please read Page 1)";
    // SELECT ticked with FF is refused, and so is SELECT unticked with another password, as the
    // last row shows for a lock. That text has "To get PWD" where this one has "To get the PWD".
    QTest::newRow("write: select and password disagree")
        << Operation::Write << &planWritePage << Panel{.writePage = "02", .pwd = "FF", .data2 = "3C", .select = true}
        << Icon::Information << "Select is used when 'PWD' <> FF\r\nTo get the PWD, read Page 1";
    // One character instead of two. For page 01 the text does not name the length, for page 02 it
    // does.
    QTest::newRow("write: page 01's data")
        << Operation::Write << &planWritePage << Panel{.writePage = "01", .pwd = "FF", .data2 = "3"} << Icon::Critical
        << "'Data' value required!";
    QTest::newRow("write: page 02's data")
        << Operation::Write << &planWritePage << Panel{.writePage = "02", .pwd = "FF"} << Icon::Critical
        << "2-character 'Data' value required!";
    // Nine characters, one short of the ten required, so the row sits on the edge of the length
    // check.
    QTest::newRow("write: five bytes of data")
        << Operation::Write << &planWritePage << Panel{.writePage = "08", .pwd = "FF", .data10 = "012345678"}
        << Icon::Critical << "10-character 'Data' value required!";
    // Ten valid characters of data leave the page itself as the only thing to refuse.
    QTest::newRow("write: page not writable")
        << Operation::Write << &planWritePage << Panel{.writePage = "03", .pwd = "FF", .data10 = "0123456789"}
        << Icon::Critical << "Only pages 01, 02 and 08 to 12 can be written";
    QTest::newRow("lock: page not lockable") << Operation::Lock << &planLockPage << lockPanel("13") << Icon::Critical
                                             << "Only pages 01 to 04, 06 to 12 and 28 to 30 can be locked";
    QTest::newRow("lock: password") << Operation::Lock << &planLockPage
                                    << Panel{.lockPage = "08", .pwd = " ", .select = true} << Icon::Information
                                    << "2-character 'PWD' value required\r\n      (Please read Page 1)";
    QTest::newRow("lock: select and password disagree")
        << Operation::Lock << &planLockPage << Panel{.lockPage = "08", .pwd = "A5"} << Icon::Information
        << "Select is used when 'PWD' <> FF\r\nTo get PWD, read Page 1";
}

void OutcomeViewTest::shouldShowARefusalInItsBoxAlone()
{
    QFETCH(Operation, operation);
    QFETCH(tavo::transponder::Planner, plan);
    QFETCH(Panel, panel);
    QFETCH(Icon, icon);
    QFETCH(QString, text);

    const tavo::transponder::Plan planned = plan(panel);
    // Guards the dereference below: a plan that was accepted has no refusal to show.
    QVERIFY(planned.refusal);
    // The same list stands for the whole run and for what precedes the box, so nothing may follow
    // once it is closed: no clock, no cue and no colour of the link.
    const Steps behind{step::hide(ctl::lblPassWord)};
    const Seen refused{behind, {step::message(icon, text)}, {behind}};
    VERIFY_SHOWN(view::refused(*planned.refusal), refused);
    // As the runner hands it over: started, refused, nothing sent.
    QCOMPARE(planned.operation, operation);
    // `started` has to be set. An Outcome that did not start shows nothing, as a later test
    // checks, and the refusal would not appear. Both ways to the box, the refusal alone and the
    // whole outcome, must give the same steps.
    const tavo::transponder::Outcome outcome{
        .operation = operation, .started = true, .refusal = planned.refusal, .page = planned.page};
    VERIFY_SHOWN(view::operationShown(outcome), refused);
}

void OutcomeViewTest::shouldEmptyTheResponseBoxBeforeARequestGoesOut()
{
    // The old response is cleared before sending, so text from an earlier request cannot be
    // mistaken for the new answer during the wait. The PWD heading of the continuous read goes at
    // the same time.
    const Seen shown{{step::hide(ctl::lblPassWord), step::text(ctl::txtResp, QString())}};
    VERIFY_SHOWN(view::sending(), shown);
}

// While another procedure holds the port an operation does not start, and
// the window does not change.
void OutcomeViewTest::shouldShowNothingOfAnOperationThatDidNotStart()
{
    // `started` is left at its default. `selectAfter` is true on purpose: for a read that did
    // start, SELECT colours the password box, and here even that step must be absent.
    for (Operation op : {Operation::Read, Operation::Write, Operation::Lock})
        VERIFY_SHOWN(view::operationShown(tavo::transponder::Outcome{.operation = op, .selectAfter = true}), Seen{});
}

// The continuous read's table: each reply to a cycle that found one line in
// the history.
void OutcomeViewTest::shouldShowAContinuousReadCycleByReply_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<Seen>("shown");

    // From A5 77 15 12 34 56 the line takes A5, the code 15 and the serial number reversed,
    // 563412; the 77 is not shown. The new line goes in front of the kept one.
    QTest::newRow("0E adds its line on top")
        << cycle::Kept << tagAnswer("A57715123456", "0E") << cycle::history(" A5  15   563412\r\n" + cycle::Kept, true);
    // Each line has 18 characters, its number padded to six digits, so 56 lines make 1008, just
    // over the limit of 1000. The numbers differ so that a cut at the wrong end shows up in the
    // comparison.
    QString full;
    for (int line = 0; line < 56; ++line)
        full += QStringLiteral(" A5  15   %1\r\n").arg(line, 6, 10, QLatin1Char('0'));
    // With the new line the text would be 18 + 1008 = 1026 characters. The first 1000 are 55 whole
    // lines, the new one and 54 old ones, and then 10 characters of the next, which end just
    // before its serial number.
    QTest::newRow("0E on a full history shows its newest thousand characters")
        << full << tagAnswer("A57715123456", "0E") << cycle::history((" A5  15   563412\r\n" + full).left(1000), true);
    // The expected text does not contain the kept line, so this status clears the history instead
    // of adding to it.
    QTest::newRow("status 0C replaces the history, without the cue")
        << cycle::Kept << tagAnswer("A57715000001", "0C") << cycle::history("  Page Unlocked", false);
    QTest::newRow("status 0F") << cycle::Kept << tagAnswer("A57715000001", "0F")
                               << cycle::history("    Unknown Error", false);
    // Differs from the other operations: the text ends in a line break, the link turns green as
    // for a read, and no cue sounds.
    QTest::newRow("no tag") << cycle::Kept << answered("01010302")
                            << Seen{Steps{step::text(ctl::txtResp, " No Tag Found\r\n"),
                                          step::colour(ctl::cmbComms, colours::Green)} +
                                    noTagHeadings()};
    // The colour of the link is the only sign of the failure; the response box keeps its text and
    // there is no cue.
    QTest::newRow("bad block check") << cycle::Kept << Exchange{ExchangeOutcome::BadBlockCheck, "010203"}
                                     << Seen{{step::colour(ctl::cmbComms, colours::Yellow)}};
    QTest::newRow("bad crc changes nothing") << cycle::Kept << badCrcAnswer("A57715123456", "0E") << Seen{};
    QTest::newRow("no reply") << cycle::Kept << Exchange{} << timeoutShown();
}

void OutcomeViewTest::shouldShowAContinuousReadCycleByReply()
{
    QFETCH(QString, history);
    QFETCH(Exchange, exchange);
    QFETCH(Seen, shown);
    // The history goes in as an argument, so each row is independent of the one before it and
    // needs no reset.
    VERIFY_SHOWN(view::cycleShown(tavo::transponder::decodeCycle(history, exchange)), shown);
}

// The reader check on port 3: the selector shows the port the query was
// made on, whatever was typed into it during the wait, and its colour says
// how the reader answered.
void OutcomeViewTest::shouldShowTheReaderCheckByReply_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<Seen>("shown");

    // All answered queries share these steps and differ only in the version text. The port is
    // written back as text because the selector can be edited during the wait.
    const auto answeredShown = [](const QString &version) {
        return Seen{{step::text(ctl::cmbComms, "3"), step::colour(ctl::cmbComms, colours::Green),
                     step::text(ctl::txtResp, version), step::cue(Cue::Success), step::clock()}};
    };
    // In the two good replies the last byte is the third xor 01: 15 xor 01 = 14 here, and 2B xor
    // 01 = 2A in the next row.
    QTest::newRow("version 1.4") << "01011514" << answeredShown(" Pellix Ver.1.4");
    QTest::newRow("letters are shown as they are") << "01012B2A" << answeredShown(" Pellix Ver.2.A");
    // The last byte would have to be 14 for this reply, so 15 fails the check. The message goes to
    // txtVersion, not to the response line, and the clock still comes on.
    QTest::newRow("bad block check: the clock box says so")
        << "01011515"
        << Seen{{step::text(ctl::cmbComms, "3"), step::colour(ctl::cmbComms, colours::Yellow),
                 step::text(ctl::txtVersion, " Bad Checksum"), step::cue(Cue::BadReply), step::clock()}};
    // The port is restored first and is therefore already on the window when the timeout box
    // opens; that is what the `before` argument is for.
    QTest::newRow("two bytes are no reply") << "0101" << timeoutShown({step::text(ctl::cmbComms, "3")});
}

void OutcomeViewTest::shouldShowTheReaderCheckByReply()
{
    QFETCH(QString, received);
    QFETCH(Seen, shown);
    // Bytes are judged first and decoded second, because the decoder takes the verdict on the
    // reply and not the raw bytes. The row for two bytes depends on this whole chain.
    const auto outcome = tavo::link::decodeVersionQuery(tavo::link::judgeReply(tavo::link::HexToBytes(received)));
    // The 3 is the port of the query and must match the "3" in the expected steps of each row.
    VERIFY_SHOWN(view::versionShown(outcome, 3), shown);
}

// The other way round: what an operation takes from the window.
void OutcomeViewTest::shouldTakeThePanelFromTheBoxesOfTheWindow()
{
    tavo::console::MainWindow window;
    // The steps of the view play the operator here. Each box gets a different value, so two boxes
    // swapped in panel() would fail the comparison.
    window.apply({step::text(ctl::cmbReadPage, "03"), step::text(ctl::cmbWritePage, "09"),
                  step::text(ctl::cmbLockPage, "12"), step::text(ctl::txtPWD, "A5"), step::text(ctl::txtData2, "3C"),
                  step::text(ctl::txtData10, "0123456789")});
    const Panel p = window.panel();
    QCOMPARE(p.readPage, QStringLiteral("03"));
    QCOMPARE(p.writePage, QStringLiteral("09"));
    QCOMPARE(p.lockPage, QStringLiteral("12"));
    QCOMPARE(p.pwd, QStringLiteral("A5"));
    QCOMPARE(p.data2, QStringLiteral("3C"));
    QCOMPARE(p.data10, QStringLiteral("0123456789"));
    // SELECT has not been touched yet, so this checks the state in which a new window opens.
    QCOMPARE(p.select, false);

    // panel() is called again after the tick, since the Panel taken above is a copy from before
    // it.
    window.apply(step::tick(ctl::chkSelect));
    QCOMPARE(window.panel().select, true);
}

// Creates the application object before the tests run, which windows need. The moc file is
// included after it because the class with Q_OBJECT is declared in a .cpp file; without that
// include its metaobject would be undefined at link time.
QTEST_MAIN(OutcomeViewTest)
#include "tst_console_outcomeview.moc"
