#include "console/controls.h"
#include "console/displaystate.h"
#include "tests/transponder/shownwindow.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/readpage.h"

#include <QTest>

using namespace tagreplies;
using namespace shownwindow;
using tavo::console::Cue;
using tavo::console::Icon;
using tavo::console::Steps;
using tavo::link::Exchange;
using tavo::link::ExchangeOutcome;
using tavo::transponder::Panel;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;
namespace colours = tavo::console::colours;

namespace {
Panel readPanel(const QString &page, const QString &pwd, bool select)
{
    Panel p;
    p.readPage = page;
    p.pwd = pwd;
    p.select = select;
    return p;
}

const QString Data = QStringLiteral("0102030405");  // reply bytes 6 to 10
const QString Shown = QStringLiteral("0504030201"); // as the window shows them

// A data page (08 to 12) shown after a read; pages 11 and 12 leave the password box alone.
Seen dataPageShown(const QString &page, const QString &status, std::optional<bool> select)
{
    Steps s = answerShown(QStringLiteral(" ") + page + QStringLiteral("  ") + Shown + status);
    s << step::text(ctl::txtData10, Shown) << step::colour(ctl::txtData10, colours::White)
      << enabled({ctl::txtData10, ctl::lblData}) << visible({ctl::lblPageData})
      << hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID});
    if (select)
        s << step::colour(ctl::txtPWD, *select ? colours::White : colours::LightGrey);
    return {s};
}

// A page no list offers: the data goes to the response box only.
Seen otherPageShown(const QString &page, const QString &status, bool select = false)
{
    return {answerShown(QStringLiteral(" ") + page + QStringLiteral("  ") + Shown + status) +
            Steps{step::colour(ctl::txtPWD, select ? colours::White : colours::LightGrey)} +
            visible({ctl::lblPageData, ctl::lblRPage, ctl::lblPWD}) +
            hidden({ctl::lblManCode, ctl::lblID, ctl::lblSerialNo})};
}

// Page 01, named in the response line as typed.
Seen page01Shown(const QString &pwd, const QString &status, const QString &page = QStringLiteral("01"))
{
    Steps s = answerShown(QLatin1Char(' ') + page + QLatin1Char(' ') + pwd + status);
    s << step::text(ctl::txtPWD, pwd) << step::disable(ctl::txtPWD) << step::colour(ctl::txtPWD, colours::LightGrey)
      << step::disable(ctl::lblSelect) << step::untick(ctl::chkSelect) << enabled({ctl::chkSelect, ctl::lblPWD})
      << visible({ctl::lblPWD, ctl::lblRPage})
      << hidden({ctl::lblPageData, ctl::lblManCode, ctl::lblID, ctl::lblSerialNo, ctl::lblData});
    if (pwd != QLatin1String("FF"))
        s << step::enable(ctl::lblADR);
    return {s};
}

// Page 03: the manufacturer code and the serial number, with the password
// box open only while SELECT sends the password.
Seen page03Shown(bool select, const QString &page = QStringLiteral("03"))
{
    Steps s = answerShown(QLatin1Char(' ') + page + QStringLiteral("  15  563412   Unlocked"));
    s << step::text(ctl::txtCode, "15") << step::text(ctl::txtSerialNo, "563412")
      << step::colour(ctl::txtCode, colours::White) << step::colour(ctl::txtSerialNo, colours::White)
      << enabled({ctl::txtCode, ctl::txtSerialNo, ctl::lblManCode, ctl::lblID, ctl::lblSerialNo, ctl::lblCode})
      << visible({ctl::lblManCode, ctl::lblID, ctl::lblSerialNo, ctl::lblRPage})
      << hidden({ctl::lblPWD, ctl::lblPageData})
      << step::colour(ctl::txtPWD, select ? colours::White : colours::LightGrey)
      << (select ? step::enable(ctl::txtPWD) : step::disable(ctl::txtPWD));
    return {s};
}

const Seen NoTagFound{{step::text(ctl::txtResp, QStringLiteral(" > No Tag Found")), step::cue(Cue::BadReply)}};
} // namespace

class ReadPageTest : public QObject {
    Q_OBJECT
private slots:
    void shouldTakeThePanelFromTheControlsOfTheWindow();
    void shouldPlanTheRequestForThePage_data();
    void shouldPlanTheRequestForThePage();
    void shouldShowTheOutcomeOfTheReply_data();
    void shouldShowTheOutcomeOfTheReply();
};

void ReadPageTest::shouldTakeThePanelFromTheControlsOfTheWindow()
{
    tavo::console::DisplayState window;
    window.apply({step::text(ctl::cmbReadPage, "03"), step::text(ctl::cmbWritePage, "09"),
                  step::text(ctl::cmbLockPage, "12"), step::text(ctl::txtPWD, "A5"), step::text(ctl::txtData2, "3C"),
                  step::text(ctl::txtData10, "0123456789")});
    Panel p = Panel::from(window);
    QCOMPARE(p.readPage, QStringLiteral("03"));
    QCOMPARE(p.writePage, QStringLiteral("09"));
    QCOMPARE(p.lockPage, QStringLiteral("12"));
    QCOMPARE(p.pwd, QStringLiteral("A5"));
    QCOMPARE(p.data2, QStringLiteral("3C"));
    QCOMPARE(p.data10, QStringLiteral("0123456789"));
    QCOMPARE(p.select, false);

    window.apply(step::tick(ctl::chkSelect));
    QCOMPARE(Panel::from(window).select, true);
}

void ReadPageTest::shouldPlanTheRequestForThePage_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<Seen>("shown");

    const Seen none = planShown();
    QTest::newRow("08 plain") << readPanel("08", " ", false) << "Read Page 08 Command"
                              << "010DC80132AA004A01E00108020120DD" << none;
    QTest::newRow("8 typed reads 08") << readPanel("8", " ", false) << "Read Page 08 Command"
                                      << "010DC80132AA004A01E00108020120DD" << none;
    QTest::newRow("03 plain") << readPanel("03", "FF", false) << "Read Page 03 Command"
                              << "010DC80132AA004A01E0010802010CF1" << none;
    QTest::newRow("08 select with password") << readPanel("08", "A5", true) << "Read Page 08 Command"
                                             << "0110C80132AA004A01E00108020423A545BE98" << none;
    QTest::newRow("08 select with FF") << readPanel("08", "FF", true) << "Read Page 08 Command"
                                       << "0110C80132AA004A01E00108020423FF9A43E0" << none;
    QTest::newRow("01 select with password") << readPanel("01", "A5", true) << "Read Page 01 Command"
                                             << "0110C80132AA004A01E00108020407A516FAAB" << none;
    QTest::newRow("11 long read") << readPanel("11", " ", false) << "Read Page 11 Command"
                                  << "0118E801320FAA004A01E00108020B2F00000000000000002966AD" << none;
    QTest::newRow("11 select asks no password") << readPanel("11", " ", true) << "Read Page 11 Command"
                                                << "0118E801320FAA004A01E00108020B2F00000000000000002966AD" << none;
    QTest::newRow("12 long read") << readPanel("12", "A5", true) << "Read Page 12 Command"
                                  << "0118E801320FAA004A01E00108020B33000000000000000092D9B5" << none;
    QTest::newRow("04, offered by no list, read plain even with select")
        << readPanel("04", "A5", true) << "Read Page 04 Command"
        << "010DC80132AA004A01E00108020110ED" << none;
    QTest::newRow("30, offered by no list") << readPanel("30", " ", false) << "Read Page 30 Command"
                                            << "010DC80132AA004A01E0010802017885" << none;

    // Pages the tag does not have would be read at page 01's address.
    const Seen notReadable =
        refusedWith(Icon::Critical, QStringLiteral("Only pages 01 to 04, 06 to 12 and 28 to 30 can be read"));
    for (const char *page : {"5", "05", "13", "99", "AB", "0", "", "8 "})
        QTest::addRow("'%s' refused", page) << readPanel(page, "FF", false) << ""
                                            << "" << notReadable;
    QTest::newRow("page refused before the password is looked at") << readPanel("13", " ", true) << ""
                                                                   << "" << notReadable;

    const Seen validPwd = refusedWith(Icon::Information, QStringLiteral("Valid PWD required"));
    QTest::newRow("select with initial space") << readPanel("08", " ", true) << ""
                                               << "" << validPwd;
    QTest::newRow("select with empty password") << readPanel("02", "", true) << ""
                                                << "" << validPwd;
    QTest::newRow("select with one digit") << readPanel("03", "5", true) << ""
                                           << "" << validPwd;
    QTest::newRow("select with digit behind the space") << readPanel("09", " 5", true) << ""
                                                        << "" << validPwd;
    QTest::newRow("select with lower case") << readPanel("10", "a5", true) << ""
                                            << "" << validPwd;
    QTest::newRow("select with three digits") << readPanel("01", "A5B", true) << ""
                                              << "" << validPwd;
}

void ReadPageTest::shouldPlanTheRequestForThePage() { verifyPlan(tavo::transponder::planReadPage); }

void ReadPageTest::shouldShowTheOutcomeOfTheReply_data()
{
    QTest::addColumn<Panel>("asked");
    QTest::addColumn<Panel>("now");
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<Seen>("shown");

    const Panel p08 = readPanel("08", "FF", false);
    const QString c08 = QStringLiteral("00") + Data;
    const std::optional<bool> unticked = false;
    QTest::newRow("08 status 20") << p08 << p08 << tagAnswer(c08, "20") << dataPageShown("08", "   Unlocked", unticked);
    QTest::newRow("08 status 21") << p08 << p08 << tagAnswer(c08, "21")
                                  << dataPageShown("08", " Programming OK", unticked);
    QTest::newRow("08 status 22") << p08 << p08 << tagAnswer(c08, "22")
                                  << dataPageShown("08", "   Locked page", unticked);
    QTest::newRow("08 status 01") << p08 << p08 << tagAnswer(c08, "01")
                                  << dataPageShown("08", "   Unreliable Programming", unticked);
    QTest::newRow("08 status 02") << p08 << p08 << tagAnswer(c08, "02")
                                  << dataPageShown("08", "   Page unreliably locked", unticked);
    QTest::newRow("08 status 24 is page 09's")
        << p08 << p08 << tagAnswer(c08, "24") << dataPageShown("08", "   Unknown Error", unticked);
    QTest::newRow("08 status 10 is page 04's")
        << p08 << p08 << tagAnswer(c08, "10") << dataPageShown("08", "   Unknown Error", unticked);
    QTest::newRow("08 status 23 unticked")
        << p08 << p08 << tagAnswer(c08, "23") << dataPageShown("08", "   Unknown Error", unticked);

    const Panel s08 = readPanel("08", "A5", true);
    const std::optional<bool> ticked = true;
    QTest::newRow("08 select base 20") << s08 << s08 << tagAnswer(c08, "20")
                                       << dataPageShown("08", "   Unlocked", ticked);
    QTest::newRow("08 select 21") << s08 << s08 << tagAnswer(c08, "21")
                                  << dataPageShown("08", " Programming OK", ticked);
    QTest::newRow("08 select 22") << s08 << s08 << tagAnswer(c08, "22")
                                  << dataPageShown("08", "   Locked page", ticked);
    QTest::newRow("08 select 23") << s08 << s08 << tagAnswer(c08, "23")
                                  << dataPageShown("08", "   Unknown Error", ticked);
    // SELECT as the request was built judges the reply; the password box's
    // colour follows the box as the operator left it.
    QTest::newRow("08 select unticked during the wait still judged against 20")
        << s08 << readPanel("08", "A5", false) << tagAnswer(c08, "20") << dataPageShown("08", "   Unlocked", unticked);
    QTest::newRow("08 plain, select ticked during the wait still judged against 20")
        << p08 << readPanel("08", "FF", true) << tagAnswer(c08, "20") << dataPageShown("08", "   Unlocked", ticked);
    QTest::newRow("08 plain, select ticked during the wait: 1D is no status of page 08")
        << p08 << readPanel("08", "FF", true) << tagAnswer(c08, "1D")
        << dataPageShown("08", "   Unknown Error", ticked);
    QTest::newRow("09 plain") << readPanel("09", "FF", false) << readPanel("09", "FF", false) << tagAnswer(c08, "24")
                              << dataPageShown("09", "   Unlocked", unticked);

    const Panel p11 = readPanel("11", "FF", false);
    const std::optional<bool> untouched;
    QTest::newRow("11 unticked 2C") << p11 << p11 << tagAnswer(c08, "2C")
                                    << dataPageShown("11", " Page unlocked", untouched);
    QTest::newRow("11 unticked 30") << p11 << p11 << tagAnswer(c08, "30")
                                    << dataPageShown("11", " Page unlocked", untouched);
    QTest::newRow("11 unticked 2E") << p11 << p11 << tagAnswer(c08, "2E")
                                    << dataPageShown("11", " Page Locked", untouched);
    QTest::newRow("11 unticked 32") << p11 << p11 << tagAnswer(c08, "32")
                                    << dataPageShown("11", " Page Locked", untouched);
    QTest::newRow("11 unticked 2F") << p11 << p11 << tagAnswer(c08, "2F")
                                    << dataPageShown("11", " Unknown Error", untouched);
    QTest::newRow("11 unticked 01 replaced by the second table")
        << p11 << p11 << tagAnswer(c08, "01") << dataPageShown("11", " Unknown Error", untouched);
    const Panel p12 = readPanel("12", "FF", false);
    QTest::newRow("12 unticked 30") << p12 << p12 << tagAnswer(c08, "30")
                                    << dataPageShown("12", " Page unlocked", untouched);
    QTest::newRow("12 unticked 33") << p12 << p12 << tagAnswer(c08, "33")
                                    << dataPageShown("12", " Unknown Error", untouched);
    const Panel s11 = readPanel("11", "A5", true);
    QTest::newRow("11 select 2C first table")
        << s11 << s11 << tagAnswer(c08, "2C") << dataPageShown("11", "   Unlocked", untouched);
    QTest::newRow("11 select 2E first table")
        << s11 << s11 << tagAnswer(c08, "2E") << dataPageShown("11", "   Locked page", untouched);
    QTest::newRow("11 select unticked during the wait keeps the first table")
        << s11 << readPanel("11", "A5", false) << tagAnswer(c08, "2E")
        << dataPageShown("11", "   Locked page", untouched);
    QTest::newRow("11 plain, select ticked during the wait keeps the second table")
        << p11 << readPanel("11", "FF", true) << tagAnswer(c08, "2E") << dataPageShown("11", " Page Locked", untouched);

    const Panel p01 = readPanel("01", " ", false);
    QTest::newRow("01 password FF") << p01 << p01 << tagAnswer("FF" + Data, "04") << page01Shown("FF", "   Unlocked");
    QTest::newRow("01 password A5 enables its label")
        << p01 << p01 << tagAnswer("A5" + Data, "06") << page01Shown("A5", "   Locked page");
    const Panel s01 = readPanel("01", "A5", true);
    QTest::newRow("01 select base 04") << s01 << s01 << tagAnswer("A5" + Data, "04")
                                       << page01Shown("A5", "   Unlocked");

    const Panel p02 = readPanel("02", "A5", true);
    QTest::newRow("02 data byte") << p02 << p02 << tagAnswer("A53C00000000", "09")
                                  << Seen{answerShown(" 02   3C Programming OK") +
                                          Steps{step::text(ctl::txtData2, "3C"),
                                                step::colour(ctl::txtData2, colours::White),
                                                step::colour(ctl::txtPWD, colours::White)} +
                                          enabled({ctl::txtData2, ctl::lblData}) +
                                          visible({ctl::lblPageData, ctl::lblRPage}) +
                                          hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID, ctl::lblSerialNo})};

    const Panel p03 = readPanel("03", "FF", false);
    QTest::newRow("03 code and serial number reversed")
        << p03 << p03 << tagAnswer("FF0015123456", "0C") << page03Shown(false);
    const Panel s03 = readPanel("03", "A5", true);
    QTest::newRow("03 select keeps the password box open")
        << s03 << s03 << tagAnswer("A50015123456", "0C") << page03Shown(true);

    // A page typed with one digit is its padded page; only the response line
    // keeps the page as typed.
    const Panel p8 = readPanel("8", "FF", false);
    QTest::newRow("8 typed shows page 08's fields under 8")
        << p8 << p8 << tagAnswer(c08, "20") << dataPageShown("8", "   Unlocked", unticked);
    const Panel p3 = readPanel("3", "FF", false);
    QTest::newRow("3 typed shows the maker code and serial number")
        << p3 << p3 << tagAnswer("FF0015123456", "0C") << page03Shown(false, "3");
    const Panel p1 = readPanel("1", " ", false);
    QTest::newRow("1 typed fills the password box")
        << p1 << p1 << tagAnswer("A5" + Data, "04") << page01Shown("A5", "   Unlocked", "1");

    // Pages no list offers show their data in the response box only.
    const Panel p04 = readPanel("04", "FF", false);
    QTest::newRow("04 judged against its own address")
        << p04 << p04 << tagAnswer(c08, "10") << otherPageShown("04", "   Unlocked");
    const Panel s04 = readPanel("04", "A5", true);
    QTest::newRow("04 with select ticked was read plain: its own address is the base")
        << s04 << s04 << tagAnswer(c08, "10") << otherPageShown("04", "   Unlocked", true);
    QTest::newRow("page box moved during the wait: shown as the page sent")
        << p08 << readPanel("09", "FF", false) << tagAnswer(c08, "20") << dataPageShown("08", "   Unlocked", unticked);
    QTest::newRow("page box moved to 01 during the wait: no password taken from page 08")
        << p08 << readPanel("01", "FF", false) << tagAnswer(c08, "20") << dataPageShown("08", "   Unlocked", unticked);
    QTest::newRow("page box retyped as 8 during the wait: shown as typed")
        << p08 << readPanel("8", "FF", false) << tagAnswer(c08, "20") << dataPageShown("8", "   Unlocked", unticked);

    QTest::newRow("bad block check") << p08 << p08 << Exchange{ExchangeOutcome::BadBlockCheck, "010203"}
                                     << Seen{{step::text(ctl::txtResp, " > No Tag Found"),
                                              step::colour(ctl::cmbComms, colours::Yellow), step::cue(Cue::BadReply)}};
    QTest::newRow("no tag") << p08 << p08 << answered("01010302")
                            << Seen{Steps{step::text(ctl::txtResp, " > No Tag Found"),
                                          step::colour(ctl::cmbComms, colours::Green), step::cue(Cue::BadReply)} +
                                    hidden({ctl::lblPWD, ctl::lblPageData, ctl::lblManCode, ctl::lblID})};
    QTest::newRow("bad crc") << p08 << p08 << badCrcAnswer(c08, "20") << NoTagFound;
    QTest::newRow("three bytes") << p08 << p08 << answered(framed("01")) << NoTagFound;
    QTest::newRow("cut short behind a good crc") << p08 << p08 << answered(framed("0B7E810C5B4F")) << NoTagFound;
    QTest::newRow("empty reply text") << p08 << p08 << answered("") << NoTagFound;
    QTest::newRow("odd reply text") << p08 << p08 << answered("0101030") << NoTagFound;
    QTest::newRow("no reply") << p08 << p08 << Exchange{} << timeoutShown();
}

void ReadPageTest::shouldShowTheOutcomeOfTheReply()
{
    verifyOutcome(tavo::transponder::planReadPage, tavo::transponder::decodeReadPage);
}

QTEST_APPLESS_MAIN(ReadPageTest)
#include "tst_transponder_readpage.moc"
