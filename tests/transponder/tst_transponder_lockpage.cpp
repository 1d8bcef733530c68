/*
 * Checks the lock of a page in two halves: planning, which turns the panel into a frame or a
 * refusal, and decoding, which turns the reply into a response line, a status and fields. Planning
 * pads the page, checks that the tag has it and, for short pages, checks the password against the
 * select tick before it builds a frame. Decoding compares the status byte with the page's read
 * address, and success means that address plus 2. The rows are data; the comparing is done by the
 * shared helpers verifyPlan and verifyDecode.
 */
#include "tests/transponder/outcomerows.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/lockpage.h"

#include <QTest>

using namespace tagreplies;
using namespace outcomerows;

namespace {
// Sets the three inputs a lock depends on and leaves the rest of the panel at its defaults.
Panel lockPanel(const QString &page, const QString &pwd, bool select)
{
    return {.lockPage = page, .pwd = pwd, .select = select};
}

// The first byte, A5, is what the page 01 rows expect to find as the password.
const QString Contents = QStringLiteral("A58967452301"); // reply bytes 5 to 10
} // namespace

class LockPageTest : public QObject {
    Q_OBJECT
private slots:
    void shouldPlanTheRequestOrRefuseIt_data();
    void shouldPlanTheRequestOrRefuseIt();
    void shouldDecodeTheReply_data();
    void shouldDecodeTheReply();
};

void LockPageTest::shouldPlanTheRequestOrRefuseIt_data()
{
    QTest::addColumn<PlanRow>("row");

    // After the start byte, 07 counts the bytes up to the block check and 03 the bytes from the
    // address on: lock address 22 (8 times 4 plus 2) and its CRC 2787. D3 is the XOR of the bytes
    // from 07 to 87.
    QTest::newRow("08 without password") << PlanRow{.panel = lockPanel("08", "FF", false),
                                                    .page = "08",
                                                    .title = "Lock Page 08 Command",
                                                    .frame = "010768320F03222787D3"};
    // The page is padded before the frame is built, so this gives the same title and frame as
    // "08".
    QTest::newRow("8 typed") << PlanRow{.panel = lockPanel("8", "FF", false),
                                        .page = "08",
                                        .title = "Lock Page 08 Command",
                                        .frame = "010768320F03222787D3"};
    // The password goes between the address and the CRC, which raises both counts by one, to 08
    // and 04. The CRC covers address and password together, so it changes from 2787 to 9DA7.
    QTest::newRow("08 with password") << PlanRow{.panel = lockPanel("08", "A5", true),
                                                 .page = "08",
                                                 .title = "Lock Page 08 Command",
                                                 .frame = "010868320F0422A59DA7E4"};
    // Page 01 is locked at 06, the same address PageAddress falls back to for unknown pages.
    QTest::newRow("01 without password") << PlanRow{.panel = lockPanel("01", "FF", false),
                                                    .page = "01",
                                                    .title = "Lock Page 01 Command",
                                                    .frame = "010768320F030601E0B6"};
    // Pages 11 and 12 take the long form: lock address 2E, a block of eight zero bytes and the CRC
    // over those nine bytes, D42B. No password is part of it, so an unknown one does not stop the
    // lock even with select ticked.
    QTest::newRow("11 with the password unknown")
        << PlanRow{.panel = lockPanel("11", " ", true),
                   .page = "11",
                   .title = "Lock Page 11 Command",
                   .frame = "0118E801320FAA004A01E00108020B2E0000000000000000D42B1C"};
    // On a short page, select with FF is refused as a mismatch. Here it gives the same frame as
    // the row above, which shows that neither input is looked at.
    QTest::newRow("11 select and password disagree")
        << PlanRow{.panel = lockPanel("11", "FF", true),
                   .page = "11",
                   .title = "Lock Page 11 Command",
                   .frame = "0118E801320FAA004A01E00108020B2E0000000000000000D42B1C"};
    // The opposite disagreement, a password without select, is ignored in the same way. The
    // address is 12 times 4 plus 2, hex 32.
    QTest::newRow("12") << PlanRow{.panel = lockPanel("12", "A5", false),
                                   .page = "12",
                                   .title = "Lock Page 12 Command",
                                   .frame = "0118E801320FAA004A01E00108020B3200000000000000006F9404"};
    // Being accepted depends on the tag having the page, not on a list offering it: 4 times 4 plus
    // 2 is 18, hex 12.
    QTest::newRow("04, offered by no list") << PlanRow{.panel = lockPanel("04", "FF", false),
                                                       .page = "04",
                                                       .title = "Lock Page 04 Command",
                                                       .frame = "010768320F0312A4B651"};
    // The highest page that can be locked: 30 times 4 plus 2 is 122, hex 7A.
    QTest::newRow("30, offered by no list") << PlanRow{.panel = lockPanel("30", "FF", false),
                                                       .page = "30",
                                                       .title = "Lock Page 30 Command",
                                                       .frame = "010768320F037AEA5998"};

    // Pages the tag does not have would lock page 01, the password's page.
    const Refusal notLockable = failure("Only pages 01 to 04, 06 to 12 and 28 to 30 can be locked");
    // A refused plan still reports the padded page, which is why each typed text comes with its
    // padded form.
    for (const auto &[typed, padded] : UnknownPages)
        QTest::addRow("'%s' refused", qPrintable(typed))
            << PlanRow{.panel = lockPanel(typed, "FF", false), .page = padded, .refusal = notLockable};
    // Both the page and the password are bad here. The page's refusal wins, so the operator is not
    // sent to read a password for a page that cannot be locked.
    QTest::newRow("page refused before the password is looked at")
        << PlanRow{.panel = lockPanel("13", " ", true), .page = "13", .refusal = notLockable};

    // With select ticked, the password has to be two upper-case hex digits, since it becomes a
    // byte of the frame. The refusal is a hint, where an unknown page is a failure.
    const Refusal pwd = hint("2-character 'PWD' value required\r\n      (Please read Page 1)");
    QTest::newRow("select, password unknown")
        << PlanRow{.panel = lockPanel("08", " ", true), .page = "08", .refusal = pwd};
    QTest::newRow("select, password empty")
        << PlanRow{.panel = lockPanel("02", "", true), .page = "02", .refusal = pwd};
    QTest::newRow("select, password one digit")
        << PlanRow{.panel = lockPanel("01", "5", true), .page = "01", .refusal = pwd};
    // Two characters long, so a check of the length alone would let it through; the leading space
    // is what makes it unusable.
    QTest::newRow("select, password behind the space")
        << PlanRow{.panel = lockPanel("09", " 5", true), .page = "09", .refusal = pwd};
    // Lower case is refused rather than converted. TagCrc counts such letters as 0, so a frame
    // built from them would carry a wrong CRC.
    QTest::newRow("select, password lower case")
        << PlanRow{.panel = lockPanel("10", "a5", true), .page = "10", .refusal = pwd};

    // On short pages select and password have to agree: ticked with a password other than FF,
    // unticked with FF.
    const Refusal mismatch = hint("Select is used when 'PWD' <> FF\r\nTo get PWD, read Page 1");
    QTest::newRow("select with FF") << PlanRow{.panel = lockPanel("08", "FF", true), .page = "08", .refusal = mismatch};
    QTest::newRow("password without select")
        << PlanRow{.panel = lockPanel("08", "A5", false), .page = "08", .refusal = mismatch};
    // Without select, the password's form is not checked. The single space simply differs from FF,
    // so this is the mismatch hint and not the one asking for two characters.
    QTest::newRow("unknown password without select")
        << PlanRow{.panel = lockPanel("02", " ", false), .page = "02", .refusal = mismatch};
}

// The planner is handed over as a function, so the same comparing code can serve other operations.
void LockPageTest::shouldPlanTheRequestOrRefuseIt() { verifyPlan(tavo::transponder::planLockPage); }

void LockPageTest::shouldDecodeTheReply_data()
{
    QTest::addColumn<DecodeRow>("row");

    // One table for every page, judged against the page's read address: 30
    // for page 12, 2C for page 11, 20 for page 08, 08 for page 02.
    const Panel p12 = lockPanel("12", "FF", false);
    // Page 12's read address is 30 and the lock adds 2, so 32 is its locked status. The response
    // is a space, the page and then the status text with its own leading spaces.
    QTest::newRow("12 status 32") << DecodeRow{.asked = p12,
                                               .exchange = tagAnswer(Contents, "32"),
                                               .page = "12",
                                               .response = " 12  Page Locked",
                                               .status = "  Page Locked",
                                               .success = true};
    // The bare read address means the tag answered properly but the page is still open, so the
    // lock did not succeed.
    QTest::newRow("12 status 30") << DecodeRow{.asked = p12,
                                               .exchange = tagAnswer(Contents, "30"),
                                               .page = "12",
                                               .response = " 12  Page Unlocked",
                                               .status = "  Page Unlocked"};
    // Read address plus 1 has no meaning for a lock, although a page read takes it as a good
    // programming status.
    QTest::newRow("12 status 31") << DecodeRow{.asked = p12,
                                               .exchange = tagAnswer(Contents, "31"),
                                               .page = "12",
                                               .response = " 12  Unknown Error",
                                               .status = "  Unknown Error"};
    // 22 is the locked status of page 08. Judged against page 12 it is unknown, so an answer
    // belonging to another page cannot pass as success.
    QTest::newRow("12 status 22") << DecodeRow{.asked = p12,
                                               .exchange = tagAnswer(Contents, "22"),
                                               .page = "12",
                                               .response = " 12  Unknown Error",
                                               .status = "  Unknown Error"};
    // 00 is matched as it stands, without the page's address.
    QTest::newRow("12 status 00") << DecodeRow{.asked = p12,
                                               .exchange = tagAnswer(Contents, "00"),
                                               .page = "12",
                                               .response = " 12  Lock command not executed",
                                               .status = "  Lock command not executed"};
    // 02 is also the same for every page. The lock may have taken hold, but it is not reported as
    // a success.
    QTest::newRow("12 status 02 from the one table") << DecodeRow{.asked = p12,
                                                                  .exchange = tagAnswer(Contents, "02"),
                                                                  .page = "12",
                                                                  .response = " 12  Page Locking unreliable",
                                                                  .status = "  Page Locking unreliable"};
    const Panel p11 = lockPanel("11", "FF", false);
    // Page 11 follows the same sum, 2C plus 2, although its request had the long form.
    QTest::newRow("11 status 2E") << DecodeRow{.asked = p11,
                                               .exchange = tagAnswer(Contents, "2E"),
                                               .page = "11",
                                               .response = " 11  Page Locked",
                                               .status = "  Page Locked",
                                               .success = true};
    QTest::newRow("11 status 2C") << DecodeRow{.asked = p11,
                                               .exchange = tagAnswer(Contents, "2C"),
                                               .page = "11",
                                               .response = " 11  Page Unlocked",
                                               .status = "  Page Unlocked"};
    const Panel p08 = lockPanel("08", "FF", false);
    QTest::newRow("08 status 22") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "22"),
                                               .page = "08",
                                               .response = " 08  Page Locked",
                                               .status = "  Page Locked",
                                               .success = true};
    QTest::newRow("08 status 20") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "20"),
                                               .page = "08",
                                               .response = " 08  Page Unlocked",
                                               .status = "  Page Unlocked"};
    // 21 lies between the unlocked status 20 and the locked status 22 and is not rounded to
    // either.
    QTest::newRow("08 status 21") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "21"),
                                               .page = "08",
                                               .response = " 08  Unknown Error",
                                               .status = "  Unknown Error"};
    QTest::newRow("08 status 00") << DecodeRow{.asked = p08,
                                               .exchange = tagAnswer(Contents, "00"),
                                               .page = "08",
                                               .response = " 08  Lock command not executed",
                                               .status = "  Lock command not executed"};
    // Locked with a password: the status is still 08 plus 2, so select does not shift what the
    // reply is judged against. No field is filled, though the contents start with a password byte.
    QTest::newRow("02 status 0A") << DecodeRow{.asked = lockPanel("02", "A5", true),
                                               .exchange = tagAnswer(Contents, "0A"),
                                               .page = "02",
                                               .response = " 02  Page Locked",
                                               .status = "  Page Locked",
                                               .success = true};

    // A lock of page 01 answers with the tag's password (byte 5).
    QTest::newRow("01 copies the password") << DecodeRow{.asked = lockPanel("01", "FF", false),
                                                         .exchange = tagAnswer(Contents, "06"),
                                                         .page = "01",
                                                         .response = " 01  Page Locked",
                                                         .status = "  Page Locked",
                                                         .success = true,
                                                         .fields = {.password = "A5"}};

    // A page typed with one digit is its padded page; the line names it as typed.
    QTest::newRow("8 typed is page 08") << DecodeRow{.asked = lockPanel("8", "FF", false),
                                                     .exchange = tagAnswer(Contents, "22"),
                                                     .page = "08",
                                                     .response = " 8  Page Locked",
                                                     .status = "  Page Locked",
                                                     .success = true};
    // The padded page decides that byte 5 is a password, while the line shows the 1 that was
    // typed. Testing the typed text for "01" would lose the password here.
    QTest::newRow("1 typed copies the password") << DecodeRow{.asked = lockPanel("1", "FF", false),
                                                              .exchange = tagAnswer(Contents, "06"),
                                                              .page = "01",
                                                              .response = " 1  Page Locked",
                                                              .status = "  Page Locked",
                                                              .success = true,
                                                              .fields = {.password = "A5"}};
    // 10 plus 2 gives 12, so a page outside the lists is judged by the same rule.
    QTest::newRow("04, offered by no list") << DecodeRow{.asked = lockPanel("04", "FF", false),
                                                         .exchange = tagAnswer(Contents, "12"),
                                                         .page = "04",
                                                         .response = " 04  Page Locked",
                                                         .status = "  Page Locked",
                                                         .success = true};

    // The lock names the check that failed.
    addUnansweredRows(p08, "08", Contents, "22", {" > No Tag Found (LRC)", " No Tag Found", " > No Tag Found (CRC)"});
}

void LockPageTest::shouldDecodeTheReply()
{
    // The planner is passed along with the decoder, because the reply is judged by the page the
    // plan settled on.
    verifyDecode(tavo::transponder::planLockPage, tavo::transponder::decodeLockPage);
}

// Runs without an application object; decoding works on prepared exchanges and needs no reader.
QTEST_APPLESS_MAIN(LockPageTest)
#include "tst_transponder_lockpage.moc"
