/*
 * Checks the read of a page: the frame or refusal planned from the panel, and the line, status and
 * fields decoded from the reply. Planning chooses between three frames: plain, select with a
 * password, and the long form for pages 11 and 12. Decoding compares the status with the page's
 * read address, using one of two status tables, and then picks the bytes that the page stands for.
 * What was asked at planning time decides how a reply is judged; the panel after the wait can
 * change only how the page is written in the line.
 */
#include "tests/transponder/outcomerows.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/readpage.h"

#include <QTest>

using namespace tagreplies;
using namespace outcomerows;

namespace {
// Fills the three inputs of a read; the lock's page box stays at its default.
Panel readPanel(const QString &page, const QString &pwd, bool select)
{
    return {.readPage = page, .pwd = pwd, .select = select};
}

const QString Data = QStringLiteral("0102030405");    // reply bytes 6 to 10
// The decoder reverses the five bytes, so 0102030405 is shown as 0504030201. Writing it out here
// keeps the expectation independent of ReverseHexBytes.
const QString Shown = QStringLiteral("0504030201");   // as the response line and the data box show them
// Byte 5 is 00, a value that would stand out if it were shown as data or taken for a password.
const QString Contents = QStringLiteral("00") + Data; // reply bytes 5 to 10 of a data page
// What pages 08 to 12 fill in. The other fields stay empty, so a row using this also shows that no
// password or serial number was picked up.
const TagFields DataFields{.data = Shown};
} // namespace

class ReadPageTest : public QObject {
    Q_OBJECT
private slots:
    void shouldPlanTheRequestForThePage_data();
    void shouldPlanTheRequestForThePage();
    void shouldDecodeTheReply_data();
    void shouldDecodeTheReply();
};

void ReadPageTest::shouldPlanTheRequestForThePage_data()
{
    QTest::addColumn<PlanRow>("row");

    // A plain read ends in the address 20 and the block check, with no password and no tag CRC.
    // The unknown password does not matter, since select is not ticked; a lock with the same
    // inputs is refused.
    QTest::newRow("08 plain") << PlanRow{.panel = readPanel("08", " ", false),
                                         .page = "08",
                                         .title = "Read Page 08 Command",
                                         .frame = "010DC80132AA004A01E00108020120DD"};
    // Padding happens before the address is worked out, so the frame equals the one for "08".
    QTest::newRow("8 typed reads 08") << PlanRow{.panel = readPanel("8", " ", false),
                                                 .page = "08",
                                                 .title = "Read Page 08 Command",
                                                 .frame = "010DC80132AA004A01E00108020120DD"};
    // The same frame the continuous read sends for page 3: address 0C, block check F1.
    QTest::newRow("03 plain") << PlanRow{.panel = readPanel("03", "FF", false),
                                         .page = "03",
                                         .title = "Read Page 03 Command",
                                         .frame = "010DC80132AA004A01E0010802010CF1"};
    // The select frame sends 23, which is 20 plus 3, then the password and a CRC over both. The
    // byte 04 counts those four bytes, and the length grows from 0D to 10, which is hex for 16.
    QTest::newRow("08 select with password") << PlanRow{.panel = readPanel("08", "A5", true),
                                                        .page = "08",
                                                        .title = "Read Page 08 Command",
                                                        .frame = "0110C80132AA004A01E00108020423A545BE98"};
    // FF is an ordinary password to a read. A lock refuses the same combination, so the two
    // password checks cannot be merged.
    QTest::newRow("08 select with FF") << PlanRow{.panel = readPanel("08", "FF", true),
                                                  .page = "08",
                                                  .title = "Read Page 08 Command",
                                                  .frame = "0110C80132AA004A01E00108020423FF9A43E0"};
    // Select on page 01 uses 07, 1 times 4 plus 3.
    QTest::newRow("01 select with password") << PlanRow{.panel = readPanel("01", "A5", true),
                                                        .page = "01",
                                                        .title = "Read Page 01 Command",
                                                        .frame = "0110C80132AA004A01E00108020407A516FAAB"};
    // The long form is sent even without select, and it uses the select address: 11 times 4 plus 3
    // is 47, hex 2F. Eight zero bytes and the CRC 2966 over address and block follow.
    QTest::newRow("11 long read") << PlanRow{.panel = readPanel("11", " ", false),
                                             .page = "11",
                                             .title = "Read Page 11 Command",
                                             .frame = "0118E801320FAA004A01E00108020B2F00000000000000002966AD"};
    // The password check is skipped for long pages, because their frame carries no password. The
    // frame is the same as without select.
    QTest::newRow("11 select asks no password")
        << PlanRow{.panel = readPanel("11", " ", true),
                   .page = "11",
                   .title = "Read Page 11 Command",
                   .frame = "0118E801320FAA004A01E00108020B2F00000000000000002966AD"};
    // Address 33 is 12 times 4 plus 3. The known password A5 appears nowhere in the frame.
    QTest::newRow("12 long read") << PlanRow{.panel = readPanel("12", "A5", true),
                                             .page = "12",
                                             .title = "Read Page 12 Command",
                                             .frame = "0118E801320FAA004A01E00108020B33000000000000000092D9B5"};
    // Select works on the pages with a password form and is ignored here: the frame carries 10,
    // page 04's read address, and no password. The decoder has to know this too, which a later row
    // checks.
    QTest::newRow("04, offered by no list, read plain even with select")
        << PlanRow{.panel = readPanel("04", "A5", true),
                   .page = "04",
                   .title = "Read Page 04 Command",
                   .frame = "010DC80132AA004A01E00108020110ED"};
    // 30 times 4 is 120, hex 78, the highest read address.
    QTest::newRow("30, offered by no list") << PlanRow{.panel = readPanel("30", " ", false),
                                                       .page = "30",
                                                       .title = "Read Page 30 Command",
                                                       .frame = "010DC80132AA004A01E0010802017885"};

    // Pages the tag does not have would be read at page 01's address.
    const Refusal notReadable = failure("Only pages 01 to 04, 06 to 12 and 28 to 30 can be read");
    // The page comes back padded even though nothing is sent.
    for (const auto &[typed, padded] : UnknownPages)
        QTest::addRow("'%s' refused", qPrintable(typed))
            << PlanRow{.panel = readPanel(typed, "FF", false), .page = padded, .refusal = notReadable};
    // With two faults at once, the page is reported and the password is not mentioned.
    QTest::newRow("page refused before the password is looked at")
        << PlanRow{.panel = readPanel("13", " ", true), .page = "13", .refusal = notReadable};

    // With select on a short page, the password has to be exactly two upper-case hex digits,
    // because it goes into the frame as one byte.
    const Refusal validPwd = hint("Valid PWD required");
    // A single space is what the password holds while it is unknown.
    QTest::newRow("select with initial space")
        << PlanRow{.panel = readPanel("08", " ", true), .page = "08", .refusal = validPwd};
    QTest::newRow("select with empty password")
        << PlanRow{.panel = readPanel("02", "", true), .page = "02", .refusal = validPwd};
    QTest::newRow("select with one digit")
        << PlanRow{.panel = readPanel("03", "5", true), .page = "03", .refusal = validPwd};
    // Two characters, but the first is a space, so the length is right and the form is not.
    QTest::newRow("select with digit behind the space")
        << PlanRow{.panel = readPanel("09", " 5", true), .page = "09", .refusal = validPwd};
    // Refused and not converted to A5; the CRC would count the lower-case letter as 0.
    QTest::newRow("select with lower case")
        << PlanRow{.panel = readPanel("10", "a5", true), .page = "10", .refusal = validPwd};
    // Too long is refused as well, instead of being cut to A5.
    QTest::newRow("select with three digits")
        << PlanRow{.panel = readPanel("01", "A5B", true), .page = "01", .refusal = validPwd};
}

// A plan is judged from the panel alone, so no exchange is involved.
void ReadPageTest::shouldPlanTheRequestForThePage() { verifyPlan(tavo::transponder::planReadPage); }

void ReadPageTest::shouldDecodeTheReply_data()
{
    QTest::addColumn<DecodeRow>("row");

    // Page 08 read plain is judged against its read address, 20.
    const Panel p08 = readPanel("08", "FF", false);
    // Status equal to the read address means the page can be read and is not locked. The line is
    // the page, two spaces, the reversed bytes and the status text.
    QTest::newRow("08 status 20") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "20"),
                                               .page = "08",
                                               .response = " 08  0504030201   Unlocked",
                                               .status = "   Unlocked",
                                               .success = true,
                                               .fields = DataFields};
    // Base plus 1. This text has one leading space where its neighbours have three, and the line
    // repeats the status exactly.
    QTest::newRow("08 status 21") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "21"),
                                               .page = "08",
                                               .response = " 08  0504030201 Programming OK",
                                               .status = " Programming OK",
                                               .success = true,
                                               .fields = DataFields};
    // Base plus 2. A locked page can still be read, so this is a success here, just as it is for a
    // lock.
    QTest::newRow("08 status 22") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "22"),
                                               .page = "08",
                                               .response = " 08  0504030201   Locked page",
                                               .status = "   Locked page",
                                               .success = true,
                                               .fields = DataFields};
    // 01 and 02 mean the same on pages of this table whatever their address. They are not a
    // success, yet the data is still shown and copied, because the CRC was good.
    QTest::newRow("08 status 01") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "01"),
                                               .page = "08",
                                               .response = " 08  0504030201   Unreliable Programming",
                                               .status = "   Unreliable Programming",
                                               .fields = DataFields};
    QTest::newRow("08 status 02") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "02"),
                                               .page = "08",
                                               .response = " 08  0504030201   Page unreliably locked",
                                               .status = "   Page unreliably locked",
                                               .fields = DataFields};
    // Base plus 4 is where the next page starts, so the comparison has to be exact and not a test
    // for "at least the base".
    QTest::newRow("08 status 24 is page 09's") << DecodeRow{.asked = p08,
                                                            .exchange = tagAnswer(Contents, "24"),
                                                            .page = "08",
                                                            .response = " 08  0504030201   Unknown Error",
                                                            .status = "   Unknown Error",
                                                            .fields = DataFields};
    // A status that would be fine for page 04 says nothing about page 08; the bytes are shown, the
    // success is withheld.
    QTest::newRow("08 status 10 is page 04's") << DecodeRow{.asked = p08,
                                                            .exchange = tagAnswer(Contents, "10"),
                                                            .page = "08",
                                                            .response = " 08  0504030201   Unknown Error",
                                                            .status = "   Unknown Error",
                                                            .fields = DataFields};
    // Base plus 3 is the select address itself. It is no status of the first table, ticked or not.
    QTest::newRow("08 status 23 unticked") << DecodeRow{.asked = p08,
                                                        .exchange = tagAnswer(Contents, "23"),
                                                        .page = "08",
                                                        .response = " 08  0504030201   Unknown Error",
                                                        .status = "   Unknown Error",
                                                        .fields = DataFields};

    // The SELECT read sends 23; the reply is judged against 20 all the same.
    const Panel s08 = readPanel("08", "A5", true);
    // The base comes from the page, not from the address byte that was sent: 23 less the 3 of
    // select is 20 again.
    QTest::newRow("08 select base 20") << DecodeRow{.asked = s08,
                                                    .exchange = tagAnswer(Contents, "20"),
                                                    .page = "08",
                                                    .response = " 08  0504030201   Unlocked",
                                                    .status = "   Unlocked",
                                                    .success = true,
                                                    .fields = DataFields};
    QTest::newRow("08 select 21") << DecodeRow{.asked = s08,
                                               .exchange = tagAnswer(Contents, "21"),
                                               .page = "08",
                                               .response = " 08  0504030201 Programming OK",
                                               .status = " Programming OK",
                                               .success = true,
                                               .fields = DataFields};
    QTest::newRow("08 select 22") << DecodeRow{.asked = s08,
                                               .exchange = tagAnswer(Contents, "22"),
                                               .page = "08",
                                               .response = " 08  0504030201   Locked page",
                                               .status = "   Locked page",
                                               .success = true,
                                               .fields = DataFields};
    // Taking the sent address as the base would make this row a success, so it guards against that
    // mistake.
    QTest::newRow("08 select 23") << DecodeRow{.asked = s08,
                                               .exchange = tagAnswer(Contents, "23"),
                                               .page = "08",
                                               .response = " 08  0504030201   Unknown Error",
                                               .status = "   Unknown Error",
                                               .fields = DataFields};
    // SELECT as the request was built judges the reply, not as the operator
    // left it during the wait.
    QTest::newRow("08 select unticked during the wait still judged against 20")
        << DecodeRow{.asked = s08,
                     .now = readPanel("08", "A5", false),
                     .exchange = tagAnswer(Contents, "20"),
                     .page = "08",
                     .response = " 08  0504030201   Unlocked",
                     .status = "   Unlocked",
                     .success = true,
                     .fields = DataFields};
    // The opposite change: the plain read sent 20, and a tick that came later must not shift the
    // base.
    QTest::newRow("08 plain, select ticked during the wait still judged against 20")
        << DecodeRow{.asked = p08,
                     .now = readPanel("08", "FF", true),
                     .exchange = tagAnswer(Contents, "20"),
                     .page = "08",
                     .response = " 08  0504030201   Unlocked",
                     .status = "   Unlocked",
                     .success = true,
                     .fields = DataFields};
    // 1D is 20 less 3, the base that would come out if the select step were taken off an address
    // sent without it. The row fails if the later tick is used.
    QTest::newRow("08 plain, select ticked during the wait: 1D is no status of page 08")
        << DecodeRow{.asked = p08,
                     .now = readPanel("08", "FF", true),
                     .exchange = tagAnswer(Contents, "1D"),
                     .page = "08",
                     .response = " 08  0504030201   Unknown Error",
                     .status = "   Unknown Error",
                     .fields = DataFields};
    // Page 09's base is 9 times 4, hex 24, the very status that page 08 rejects above.
    QTest::newRow("09 plain") << DecodeRow{.asked = readPanel("09", "FF", false),
                                           .exchange = tagAnswer(Contents, "24"),
                                           .page = "09",
                                           .response = " 09  0504030201   Unlocked",
                                           .status = "   Unlocked",
                                           .success = true,
                                           .fields = DataFields};

    // Pages 11 and 12 read without SELECT keep their mode-3 base and take the
    // second table.
    const Panel p11 = readPanel("11", "FF", false);
    // 2C is page 11's plain read address. In the second table the texts differ from the first:
    // "Page unlocked" with one leading space, not "Unlocked" with three.
    QTest::newRow("11 unticked 2C") << DecodeRow{.asked = p11,
                                                 .exchange = tagAnswer(Contents, "2C"),
                                                 .page = "11",
                                                 .response = " 11  0504030201 Page unlocked",
                                                 .status = " Page unlocked",
                                                 .success = true,
                                                 .fields = DataFields};
    // The second table serves both long pages, so page 12's unlocked status 30 is accepted for
    // page 11 too.
    QTest::newRow("11 unticked 30") << DecodeRow{.asked = p11,
                                                 .exchange = tagAnswer(Contents, "30"),
                                                 .page = "11",
                                                 .response = " 11  0504030201 Page unlocked",
                                                 .status = " Page unlocked",
                                                 .success = true,
                                                 .fields = DataFields};
    QTest::newRow("11 unticked 2E") << DecodeRow{.asked = p11,
                                                 .exchange = tagAnswer(Contents, "2E"),
                                                 .page = "11",
                                                 .response = " 11  0504030201 Page Locked",
                                                 .status = " Page Locked",
                                                 .success = true,
                                                 .fields = DataFields};
    // Likewise 32, page 12's locked status, counts as locked for page 11.
    QTest::newRow("11 unticked 32") << DecodeRow{.asked = p11,
                                                 .exchange = tagAnswer(Contents, "32"),
                                                 .page = "11",
                                                 .response = " 11  0504030201 Page Locked",
                                                 .status = " Page Locked",
                                                 .success = true,
                                                 .fields = DataFields};
    // 2F is the address that was sent, and it is no status in the second table.
    QTest::newRow("11 unticked 2F") << DecodeRow{.asked = p11,
                                                 .exchange = tagAnswer(Contents, "2F"),
                                                 .page = "11",
                                                 .response = " 11  0504030201 Unknown Error",
                                                 .status = " Unknown Error",
                                                 .fields = DataFields};
    // The first table reads 01 as unreliable programming. The second has no entry for it, so the
    // text becomes the unknown error, with that table's single leading space.
    QTest::newRow("11 unticked 01 replaced by the second table")
        << DecodeRow{.asked = p11,
                     .exchange = tagAnswer(Contents, "01"),
                     .page = "11",
                     .response = " 11  0504030201 Unknown Error",
                     .status = " Unknown Error",
                     .fields = DataFields};
    const Panel p12 = readPanel("12", "FF", false);
    // Page 12 uses the same entries; 30 is its own read address.
    QTest::newRow("12 unticked 30") << DecodeRow{.asked = p12,
                                                 .exchange = tagAnswer(Contents, "30"),
                                                 .page = "12",
                                                 .response = " 12  0504030201 Page unlocked",
                                                 .status = " Page unlocked",
                                                 .success = true,
                                                 .fields = DataFields};
    // 33 is the address sent for page 12 and gets the same answer as 2F does for page 11.
    QTest::newRow("12 unticked 33") << DecodeRow{.asked = p12,
                                                 .exchange = tagAnswer(Contents, "33"),
                                                 .page = "12",
                                                 .response = " 12  0504030201 Unknown Error",
                                                 .status = " Unknown Error",
                                                 .fields = DataFields};
    // Select makes no difference to the frame of page 11, but it does to the decoding: the reply
    // is now judged by the first table.
    const Panel s11 = readPanel("11", "A5", true);
    // Base 2C, so this is plain "Unlocked". Compare the unticked row with the same status and a
    // different text.
    QTest::newRow("11 select 2C first table") << DecodeRow{.asked = s11,
                                                           .exchange = tagAnswer(Contents, "2C"),
                                                           .page = "11",
                                                           .response = " 11  0504030201   Unlocked",
                                                           .status = "   Unlocked",
                                                           .success = true,
                                                           .fields = DataFields};
    // 2C plus 2, the locked status by the ordinary sum.
    QTest::newRow("11 select 2E first table") << DecodeRow{.asked = s11,
                                                           .exchange = tagAnswer(Contents, "2E"),
                                                           .page = "11",
                                                           .response = " 11  0504030201   Locked page",
                                                           .status = "   Locked page",
                                                           .success = true,
                                                           .fields = DataFields};
    // The frame is the same either way, so the choice of table cannot be recovered from the bytes
    // sent. It has to be kept from planning, and a later untick has no effect.
    QTest::newRow("11 select unticked during the wait keeps the first table")
        << DecodeRow{.asked = s11,
                     .now = readPanel("11", "A5", false),
                     .exchange = tagAnswer(Contents, "2E"),
                     .page = "11",
                     .response = " 11  0504030201   Locked page",
                     .status = "   Locked page",
                     .success = true,
                     .fields = DataFields};
    // The reverse change. Both directions are needed, since reading the panel late would go wrong
    // in just one of them per row.
    QTest::newRow("11 plain, select ticked during the wait keeps the second table")
        << DecodeRow{.asked = p11,
                     .now = readPanel("11", "FF", true),
                     .exchange = tagAnswer(Contents, "2E"),
                     .page = "11",
                     .response = " 11  0504030201 Page Locked",
                     .status = " Page Locked",
                     .success = true,
                     .fields = DataFields};

    // Page 01 gives the password (byte 5), page 02 the data byte (byte 6),
    // page 03 the manufacturer code (byte 7) and the serial number (bytes 10 to 8).
    const Panel p01 = readPanel("01", " ", false);
    // The password stands directly behind the page, and the five data bytes are neither shown nor
    // copied.
    QTest::newRow("01 password FF") << DecodeRow{.asked = p01,
                                                 .exchange = tagAnswer("FF" + Data, "04"),
                                                 .page = "01",
                                                 .response = " 01 FF   Unlocked",
                                                 .status = "   Unlocked",
                                                 .success = true,
                                                 .fields = {.password = "FF"}};
    // 04 plus 2 is 06, locked; the password is still readable and is copied.
    QTest::newRow("01 password A5") << DecodeRow{.asked = p01,
                                                 .exchange = tagAnswer("A5" + Data, "06"),
                                                 .page = "01",
                                                 .response = " 01 A5   Locked page",
                                                 .status = "   Locked page",
                                                 .success = true,
                                                 .fields = {.password = "A5"}};
    const Panel s01 = readPanel("01", "A5", true);
    // The request carried 07, but page 01 is judged against 04, as with page 08 and select.
    QTest::newRow("01 select base 04") << DecodeRow{.asked = s01,
                                                    .exchange = tagAnswer("A5" + Data, "04"),
                                                    .page = "01",
                                                    .response = " 01 A5   Unlocked",
                                                    .status = "   Unlocked",
                                                    .success = true,
                                                    .fields = {.password = "A5"}};
    // Byte 6, 3C, goes into its own field. Byte 5 holds A5 here and must not end up as a password,
    // because that is page 01's meaning. The status 09 is 8 plus 1.
    QTest::newRow("02 data byte") << DecodeRow{.asked = readPanel("02", "A5", true),
                                               .exchange = tagAnswer("A53C00000000", "09"),
                                               .page = "02",
                                               .response = " 02   3C Programming OK",
                                               .status = " Programming OK",
                                               .success = true,
                                               .fields = {.byte = "3C"}};
    // Bytes 5 to 10 are FF 00 15 12 34 56: 15 is the code, and the last three are turned round to
    // 563412. Bytes 5 and 6 are left out of the line.
    QTest::newRow("03 code and serial number reversed")
        << DecodeRow{.asked = readPanel("03", "FF", false),
                     .exchange = tagAnswer("FF0015123456", "0C"),
                     .page = "03",
                     .response = " 03  15  563412   Unlocked",
                     .status = "   Unlocked",
                     .success = true,
                     .fields = {.manufacturer = "15", .serial = "563412"}};
    // Select changes the request but not the places of the bytes. The password in byte 5 is not
    // copied, since the page read was 03.
    QTest::newRow("03 select") << DecodeRow{.asked = readPanel("03", "A5", true),
                                            .exchange = tagAnswer("A50015123456", "0C"),
                                            .page = "03",
                                            .response = " 03  15  563412   Unlocked",
                                            .status = "   Unlocked",
                                            .success = true,
                                            .fields = {.manufacturer = "15", .serial = "563412"}};

    // A page typed with one digit is its padded page; only the response line
    // keeps the page as typed.
    QTest::newRow("8 typed gives page 08's fields under 8") << DecodeRow{.asked = readPanel("8", "FF", false),
                                                                         .exchange = tagAnswer(Contents, "20"),
                                                                         .page = "08",
                                                                         .response = " 8  0504030201   Unlocked",
                                                                         .status = "   Unlocked",
                                                                         .success = true,
                                                                         .fields = DataFields};
    // Choosing the fields has to use the padded page: a test of the typed "3" against "03" would
    // show five data bytes instead of code and serial number.
    QTest::newRow("3 typed gives the maker code and serial number")
        << DecodeRow{.asked = readPanel("3", "FF", false),
                     .exchange = tagAnswer("FF0015123456", "0C"),
                     .page = "03",
                     .response = " 3  15  563412   Unlocked",
                     .status = "   Unlocked",
                     .success = true,
                     .fields = {.manufacturer = "15", .serial = "563412"}};
    // The same for page 01, where the password would otherwise be missed.
    QTest::newRow("1 typed gives the password") << DecodeRow{.asked = readPanel("1", " ", false),
                                                             .exchange = tagAnswer("A5" + Data, "04"),
                                                             .page = "01",
                                                             .response = " 1 A5   Unlocked",
                                                             .status = "   Unlocked",
                                                             .success = true,
                                                             .fields = {.password = "A5"}};

    // Pages no list offers show their data in the response line only.
    QTest::newRow("04 judged against its own address") << DecodeRow{.asked = readPanel("04", "FF", false),
                                                                    .exchange = tagAnswer(Contents, "10"),
                                                                    .page = "04",
                                                                    .response = " 04  0504030201   Unlocked",
                                                                    .status = "   Unlocked",
                                                                    .success = true};
    // Planning ignored select for this page and sent 10. Taking off 3 because the box was ticked
    // would give 0D as the base, and this good reply would turn into an unknown error.
    QTest::newRow("04 with select ticked was read plain: its own address is the base")
        << DecodeRow{.asked = readPanel("04", "A5", true),
                     .exchange = tagAnswer(Contents, "10"),
                     .page = "04",
                     .response = " 04  0504030201   Unlocked",
                     .status = "   Unlocked",
                     .success = true};

    // The page box as the operator left it after the wait names the page in
    // the line, unless it names another page than the one read.
    QTest::newRow("page box moved during the wait: the line names the page sent")
        << DecodeRow{.asked = p08,
                     .now = readPanel("09", "FF", false),
                     .exchange = tagAnswer(Contents, "20"),
                     .page = "08",
                     .response = " 08  0504030201   Unlocked",
                     .status = "   Unlocked",
                     .success = true,
                     .fields = DataFields};
    // Byte 5 of the reply is 00. If the page box after the wait chose the fields, that byte would
    // overwrite the password field with a value that is none.
    QTest::newRow("page box moved to 01 during the wait: no password taken from page 08")
        << DecodeRow{.asked = p08,
                     .now = readPanel("01", "FF", false),
                     .exchange = tagAnswer(Contents, "20"),
                     .page = "08",
                     .response = " 08  0504030201   Unlocked",
                     .status = "   Unlocked",
                     .success = true,
                     .fields = DataFields};
    // 8 pads to 08, the page that was read, so the box is taken to mean the same page and its text
    // is used in the line.
    QTest::newRow("page box retyped as 8 during the wait: the line names it as typed")
        << DecodeRow{.asked = p08,
                     .now = readPanel("8", "FF", false),
                     .exchange = tagAnswer(Contents, "20"),
                     .page = "08",
                     .response = " 8  0504030201   Unlocked",
                     .status = "   Unlocked",
                     .success = true,
                     .fields = DataFields};

    // Every reply without a tag answer reads " > No Tag Found" to the read.
    const QString noTag = QStringLiteral(" > No Tag Found");
    // The three texts are given separately because a lock words them differently; a read uses the
    // same one for all three.
    addUnansweredRows(p08, "08", Contents, "20", {noTag, noTag, noTag});
}

void ReadPageTest::shouldDecodeTheReply()
{
    // The request is planned by planReadPage before decoding, so the page and select choice used
    // for the reply are those the planner made and not values set up by the row.
    verifyDecode(tavo::transponder::planReadPage, tavo::transponder::decodeReadPage);
}

// Needs no application object, since the waiting is represented by a second panel in the row and
// no time passes.
QTEST_APPLESS_MAIN(ReadPageTest)
#include "tst_transponder_readpage.moc"
