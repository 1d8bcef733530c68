/*
 * Checks the write page command from both ends: which request or refusal a panel's entries lead
 * to, and what the tag's reply then shows. Rows pair a panel with the expected outcome, and the
 * shared helpers verifyPlan and verifyDecode are given planWritePage and decodeWritePage to check
 * against them. The planning rows also fix which complaint wins when several apply. Decoding
 * judges the status byte against the page's base address, which is the page number times 4. A
 * separate test holds that data which is not hex still gets a request, but one whose frame fails
 * isHexText.
 */
#include "link/hextext.h"
#include "tests/transponder/outcomerows.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/writepage.h"

#include <QTest>

using namespace tagreplies;
using namespace outcomerows;

namespace {
// The one data text goes into both data2 and data10, so a row gives its data once whether the page
// takes two digits or ten. Designated initializers must follow the member order of Panel, so this
// list cannot be freely rearranged.
Panel writePanel(const QString &page, const QString &pwd, bool select, const QString &data)
{
    return {.writePage = page, .pwd = pwd, .data2 = data, .data10 = data, .select = select};
}

// Must stay above Contents, which is built from it: objects at namespace scope in one source file
// are initialized in order of declaration. The bytes run opposite to Shown, so 89 67 45 23 01 is
// displayed as 0123456789.
const QString Data = QStringLiteral("8967452301");    // reply bytes 6 to 10
const QString Shown = QStringLiteral("0123456789");   // as the data box and the response line show them
// Byte 5 is where a page 01 reply carries the password. The value of a data page starts one byte
// later, so this 00 must not turn up in the shown text.
const QString Contents = QStringLiteral("00") + Data; // reply bytes 5 to 10 of a data page
} // namespace

// The slots share no state through the class, so a single test or row can be run alone.
class WritePageTest : public QObject {
    Q_OBJECT
private slots:
    void shouldPlanTheRequestOrRefuseIt_data();
    void shouldPlanTheRequestOrRefuseIt();
    void shouldNeverPlanAValidFrameFromDataThatIsNotHex_data();
    void shouldNeverPlanAValidFrameFromDataThatIsNotHex();
    void shouldDecodeTheReply_data();
    void shouldDecodeTheReply();
};

void WritePageTest::shouldPlanTheRequestOrRefuseIt_data()
{
    // Members left out of a row take their default values, so a row names either a title and frame
    // or a refusal.
    QTest::addColumn<PlanRow>("row");

    // After the leading 01, hex 11 counts the 17 bytes between it and the last byte. Near the end,
    // 04 counts the bytes meant for the tag: write address 05 (page 1 times 4, plus 1), data 3C
    // and CRC EEC0 over those two. The last byte, DC, is the XOR of everything after the leading
    // 01. Password FF stands for no password, so no password byte is sent.
    QTest::newRow("01 no password") << PlanRow{.panel = writePanel("01", "FF", false, "3C"),
                                               .page = "01",
                                               .title = "Write Page 01 Command",
                                               .frame = "0111E801320FAA004A01E001080204053CEEC0DC"};
    // Page 02 refuses FF together with select, but page 01 gives the same frame either way.
    QTest::newRow("01 no password, select not consulted")
        << PlanRow{.panel = writePanel("01", "FF", true, "3C"),
                   .page = "01",
                   .title = "Write Page 01 Command",
                   .frame = "0111E801320FAA004A01E001080204053CEEC0DC"};
    // A5 goes between address and data, so both counts grow by one, 11 to 12 and 04 to 05, and the
    // CRC now runs over 05 A5 3C.
    QTest::newRow("01 known password") << PlanRow{.panel = writePanel("01", "A5", false, "3C"),
                                                  .page = "01",
                                                  .title = "Write Page 01 Command",
                                                  .frame = "0112E801320FAA004A01E00108020505A53C1A3B74"};
    // Longer data is cut to its end, 123C to 3C, so the frame equals that of the row above.
    QTest::newRow("01 last two data digits") << PlanRow{.panel = writePanel("01", "A5", true, "123C"),
                                                        .page = "01",
                                                        .title = "Write Page 01 Command",
                                                        .frame = "0112E801320FAA004A01E00108020505A53C1A3B74"};
    QTest::newRow("1 typed") << PlanRow{.panel = writePanel("1", "FF", false, "3C"),
                                        .page = "01",
                                        .title = "Write Page 01 Command",
                                        .frame = "0111E801320FAA004A01E001080204053CEEC0DC"};
    QTest::newRow("02 no password") << PlanRow{.panel = writePanel("02", "FF", false, "3C"),
                                               .page = "02",
                                               .title = "Write Page 02 Command",
                                               .frame = "0111E801320FAA004A01E001080204093C4E69D9"};
    // Unlike page 01, this page takes a password only together with select; the same A5 without it
    // is refused further down. Address 09 is 2 times 4, plus 1.
    QTest::newRow("02 with password") << PlanRow{.panel = writePanel("02", "A5", true, "3C"),
                                                 .page = "02",
                                                 .title = "Write Page 02 Command",
                                                 .frame = "0112E801320FAA004A01E00108020509A53CB99E7E"};
    // Data goes out last byte first, 0123456789 as 89 67 45 23 01. It follows address 21, which is
    // base 20 plus 1. One address byte, five data bytes and two CRC bytes make the tag count 08.
    QTest::newRow("08 worked example") << PlanRow{.panel = writePanel("08", "FF", false, "0123456789"),
                                                  .page = "08",
                                                  .title = "Write Page 08 Command",
                                                  .frame = "0115E801320FAA004A01E0010802082189674523019214ED"};
    QTest::newRow("8 typed") << PlanRow{.panel = writePanel("8", "FF", false, "0123456789"),
                                        .page = "08",
                                        .title = "Write Page 08 Command",
                                        .frame = "0115E801320FAA004A01E0010802082189674523019214ED"};
    // The leading FF is dropped, so twelve digits give the same frame as the ten that remain.
    QTest::newRow("08 last ten data digits") << PlanRow{.panel = writePanel("08", "FF", false, "FF0123456789"),
                                                        .page = "08",
                                                        .title = "Write Page 08 Command",
                                                        .frame = "0115E801320FAA004A01E0010802082189674523019214ED"};
    QTest::newRow("09 with password") << PlanRow{.panel = writePanel("09", "A5", true, "0123456789"),
                                                 .page = "09",
                                                 .title = "Write Page 09 Command",
                                                 .frame = "0116E801320FAA004A01E00108020925A58967452301884202"};
    // A blank password stops pages 01 and 02 but not this one. Eight zero bytes stand between
    // address 2D and the reversed data, so the tag count is 1 + 8 + 5 + 2 = 16, hex 10, and the
    // outer count is 1D. The sixth frame byte is 1E here, where the shorter frames have 0F.
    QTest::newRow("11 asks no password") << PlanRow{
        .panel = writePanel("11", " ", true, "0123456789"),
        .page = "11",
        .title = "Write Page 11 Command",
        .frame = "011DE801321EAA004A01E0010802102D00000000000000008967452301B22CF8"};
    // A5 without select would be refused on page 02. Here neither entry has an effect, and the
    // zero block directly follows address 31.
    QTest::newRow("12 with password and select ignored")
        << PlanRow{.panel = writePanel("12", "A5", false, "0123456789"),
                   .page = "12",
                   .title = "Write Page 12 Command",
                   .frame = "011DE801321EAA004A01E0010802103100000000000000008967452301BFE623"};

    // The wording differs from pwd below only in the capital C of Character, so one constant
    // cannot serve both.
    const Refusal pwd01 = hint("2-Character 'PWD' value required\r\n      (Please read Page 1)");
    QTest::newRow("01 password unknown") << PlanRow{
        .panel = writePanel("01", " ", false, "3C"), .page = "01", .refusal = pwd01};
    QTest::newRow("01 password empty") << PlanRow{
        .panel = writePanel("01", "", true, "3C"), .page = "01", .refusal = pwd01};
    QTest::newRow("01 password one digit")
        << PlanRow{.panel = writePanel("01", "5", false, "3C"), .page = "01", .refusal = pwd01};
    // Two characters are not enough: a space before the digit fails just as a lone digit does, and
    // so does the lower case a5 in the next row.
    QTest::newRow("01 password behind the space")
        << PlanRow{.panel = writePanel("01", " 5", false, "3C"), .page = "01", .refusal = pwd01};
    QTest::newRow("01 password lower case")
        << PlanRow{.panel = writePanel("01", "a5", false, "3C"), .page = "01", .refusal = pwd01};

    // On these pages the hint appears only with select set. A blank password without select gets
    // the mismatch text instead.
    const Refusal pwd = hint("2-character 'PWD' value required\r\n      (Please read Page 1)");
    QTest::newRow("02 select, password unknown")
        << PlanRow{.panel = writePanel("02", " ", true, "3C"), .page = "02", .refusal = pwd};
    QTest::newRow("02 select, password empty")
        << PlanRow{.panel = writePanel("02", "", true, "3C"), .page = "02", .refusal = pwd};
    QTest::newRow("08 select, password one digit")
        << PlanRow{.panel = writePanel("08", "5", true, "0123456789"), .page = "08", .refusal = pwd};
    QTest::newRow("10 select, password behind the space")
        << PlanRow{.panel = writePanel("10", " 5", true, "0123456789"), .page = "10", .refusal = pwd};

    // Select and password must agree: select set goes with a password other than FF, select clear
    // goes with FF. Blank and empty passwords are not FF, so without select they count as a
    // mismatch and not as a missing password.
    const Refusal mismatch = hint("Select is used when 'PWD' <> FF\r\nTo get the PWD, read Page 1");
    QTest::newRow("02 select with FF") << PlanRow{
        .panel = writePanel("02", "FF", true, "3C"), .page = "02", .refusal = mismatch};
    QTest::newRow("02 password without select")
        << PlanRow{.panel = writePanel("02", "A5", false, "3C"), .page = "02", .refusal = mismatch};
    QTest::newRow("02 unknown password without select")
        << PlanRow{.panel = writePanel("02", " ", false, "3C"), .page = "02", .refusal = mismatch};
    QTest::newRow("09 empty password without select")
        << PlanRow{.panel = writePanel("09", "", false, "0123456789"), .page = "09", .refusal = mismatch};

    // Data and password are both unusable here and the data complaint wins, so the data length is
    // checked first. The wording for page 01 gives no character count.
    QTest::newRow("01 data one digit") << PlanRow{
        .panel = writePanel("01", " ", false, "3"), .page = "01", .refusal = failure("'Data' value required!")};
    QTest::newRow("02 data empty") << PlanRow{.panel = writePanel("02", "FF", true, ""),
                                              .page = "02",
                                              .refusal = failure("2-character 'Data' value required!")};
    // FF with select would by itself bring the mismatch hint, so this row fixes the order of the
    // checks for a ten-digit page as well.
    QTest::newRow("08 nine digits before the password checks")
        << PlanRow{.panel = writePanel("08", "FF", true, "012345678"),
                   .page = "08",
                   .refusal = failure("10-character 'Data' value required!")};
    // Page 12 skips the password rules but not the length rule.
    QTest::newRow("12 data empty") << PlanRow{.panel = writePanel("12", "FF", false, ""),
                                              .page = "12",
                                              .refusal = failure("10-character 'Data' value required!")};

    // Ten digits of data and FF without select would pass on page 08, so the page alone causes
    // these refusals. An empty page stays empty in the outcome and is not padded into a page
    // number.
    const Refusal notWritable = failure("Only pages 01, 02 and 08 to 12 can be written");
    QTest::newRow("03 typed") << PlanRow{
        .panel = writePanel("03", "FF", false, "0123456789"), .page = "03", .refusal = notWritable};
    QTest::newRow("05 typed") << PlanRow{
        .panel = writePanel("05", "FF", false, "0123456789"), .page = "05", .refusal = notWritable};
    QTest::newRow("13 typed") << PlanRow{
        .panel = writePanel("13", "FF", false, "0123456789"), .page = "13", .refusal = notWritable};
    QTest::newRow("empty page") << PlanRow{
        .panel = writePanel("", "FF", false, "0123456789"), .page = "", .refusal = notWritable};
}

void WritePageTest::shouldPlanTheRequestOrRefuseIt() { verifyPlan(tavo::transponder::planWritePage); }

// Data the window lets through but that is not hex must end in a frame the
// runner's hex check refuses, never in a frame that looks valid.
void WritePageTest::shouldNeverPlanAValidFrameFromDataThatIsNotHex_data()
{
    QTest::addColumn<Panel>("panel");
    // The 3c has to reach the frame unchanged. Raising it to upper case, or turning it into 00,
    // would give a frame that passes the hex check and so fail this test.
    QTest::newRow("02 lower case") << writePanel("02", "FF", false, "3c");
    // Being two characters long, this passes the length check that refuses a lone 3.
    QTest::newRow("01 space in the data") << writePanel("01", "FF", false, " 3");
    QTest::newRow("08 lower case") << writePanel("08", "FF", false, "abcdef0123");
    // Reversing the byte order moves the G, as the data goes out as 89 6G 45 23 01, but it must
    // not remove it.
    QTest::newRow("11 letter outside hex") << writePanel("11", "FF", false, "0123456G89");
}

void WritePageTest::shouldNeverPlanAValidFrameFromDataThatIsNotHex()
{
    QFETCH(Panel, panel);
    const auto plan = tavo::transponder::planWritePage(panel);
    // Has to come before the next line, which dereferences the request: QVERIFY leaves the
    // function when it fails. It also fixes that such data is not refused at planning.
    QVERIFY(plan.request);
    QVERIFY(!tavo::link::isHexText(plan.request->frame));
}

void WritePageTest::shouldDecodeTheReply_data()
{
    QTest::addColumn<DecodeRow>("row");

    // The tag answers with the page as it now stands; page 08's read address,
    // 20, is the base its status byte is judged against.
    const Panel p08 = writePanel("08", "FF", false, Shown);
    // Status 21 is base 20 plus 1, the same value as the write address, and is the only status
    // among the page 08 rows here that counts as success. The response is a space, the page, a
    // space, the data and then the status text with its own leading space.
    QTest::newRow("08 worked example 21") << DecodeRow{.asked = p08,
                                                       .exchange = tagAnswer(Contents, "21"),
                                                       .page = "08",
                                                       .response = " 08 0123456789 Programmed OK",
                                                       .status = " Programmed OK",
                                                       .success = true};
    // The bare base means the page is unlocked, which is not a success. This text begins with two
    // spaces where Programmed OK has one, and the response carries both.
    QTest::newRow("08 status 20") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "20"),
                                               .page = "08",
                                               .response = " 08 0123456789  Unlocked",
                                               .status = "  Unlocked"};
    // Base 20 plus 2 reports a locked page.
    QTest::newRow("08 status 22") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "22"),
                                               .page = "08",
                                               .response = " 08 0123456789  Locked page",
                                               .status = "  Locked page"};
    // Statuses 01 and 02 are matched as they stand, without the base added. The next row does the
    // same for 02.
    QTest::newRow("08 status 01") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "01"),
                                               .page = "08",
                                               .response = " 08 0123456789  Unreliable Programming",
                                               .status = "  Unreliable Programming"};
    QTest::newRow("08 status 02") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "02"),
                                               .page = "08",
                                               .response = " 08 0123456789  Page unreliably locked",
                                               .status = "  Page unreliably locked"};
    // Hex 24 is 9 times 4, the base of page 09, so it must not be read as Unlocked for page 08.
    QTest::newRow("08 status 24 is page 09's") << DecodeRow{.asked = p08,
                                                            .exchange = tagAnswer(Contents, "24"),
                                                            .page = "08",
                                                            .response = " 08 0123456789  Unknown Error",
                                                            .status = "  Unknown Error"};
    // Hex 30 is the base of page 12 and is just as unknown to page 08.
    QTest::newRow("08 status 30") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "30"),
                                               .page = "08",
                                               .response = " 08 0123456789  Unknown Error",
                                               .status = "  Unknown Error"};
    // Base 30 plus 2 means here what 22 means for page 08, which shows that the base follows the
    // page asked for.
    QTest::newRow("12 status 32") << DecodeRow{.asked = writePanel("12", "FF", false, Shown),
                                               .exchange = tagAnswer(Contents, "32"),
                                               .page = "12",
                                               .response = " 12 0123456789  Locked page",
                                               .status = "  Locked page"};
    QTest::newRow("11 status 2D") << DecodeRow{.asked = writePanel("11", "FF", false, Shown),
                                               .exchange = tagAnswer(Contents, "2D"),
                                               .page = "11",
                                               .response = " 11 0123456789 Programmed OK",
                                               .status = " Programmed OK",
                                               .success = true};

    // Page 01 answers with the tag's new password, page 02 with its data byte.
    QTest::newRow("01 takes the new password") << DecodeRow{.asked = writePanel("01", "FF", false, "3C"),
                                                            .exchange = tagAnswer("3C0000000000", "05"),
                                                            .page = "01",
                                                            .response = " 01  3C Programmed OK",
                                                            .status = " Programmed OK",
                                                            .success = true,
                                                            .fields = {.password = "3C"}};
    // Byte 5 holds FF and the data byte follows it, so reading byte 5 as for page 01 would show
    // FF. Status 0A is base 08 plus 2.
    QTest::newRow("02 data byte") << DecodeRow{.asked = writePanel("02", "FF", false, "3C"),
                                               .exchange = tagAnswer("FF3C00000000", "0A"),
                                               .page = "02",
                                               .response = " 02  3C  Locked page",
                                               .status = "  Locked page"};

    // A page typed with one digit is its padded page; the line names it as typed.
    QTest::newRow("8 typed is page 08") << DecodeRow{.asked = writePanel("8", "FF", false, Shown),
                                                     .exchange = tagAnswer(Contents, "21"),
                                                     .page = "08",
                                                     .response = " 8 0123456789 Programmed OK",
                                                     .status = " Programmed OK",
                                                     .success = true};
    // A typed 1 must still get the page 01 treatment: the value comes from byte 5, is shown as two
    // digits and is handed on as the password.
    QTest::newRow("1 typed takes the new password") << DecodeRow{.asked = writePanel("1", "FF", false, "3C"),
                                                                 .exchange = tagAnswer("3C0000000000", "05"),
                                                                 .page = "01",
                                                                 .response = " 1  3C Programmed OK",
                                                                 .status = " Programmed OK",
                                                                 .success = true,
                                                                 .fields = {.password = "3C"}};

    // The write names the check that failed.
    addUnansweredRows(p08, "08", Contents, "21", {" > No Tag Found (LRC)", " No Tag Found", " > No Tag Found (CRC)"});
}

void WritePageTest::shouldDecodeTheReply()
{
    // A row holds the panel and not a request, so the planner is handed over together with the
    // decoder.
    verifyDecode(tavo::transponder::planWritePage, tavo::transponder::decodeWritePage);
}

// This main creates no application object, so the tests must not rely on an event loop. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(WritePageTest)
#include "tst_transponder_writepage.moc"
