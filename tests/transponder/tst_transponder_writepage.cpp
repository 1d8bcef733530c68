#include "link/hextext.h"
#include "console/controls.h"
#include "tests/transponder/shownwindow.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/writepage.h"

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
Panel writePanel(const QString &page, const QString &pwd, bool select, const QString &data)
{
    Panel p;
    p.writePage = page;
    p.pwd = pwd;
    p.select = select;
    p.data2 = data;
    p.data10 = data;
    return p;
}

const QString Data = QStringLiteral("8967452301");  // reply bytes 6 to 10
const QString Shown = QStringLiteral("0123456789"); // as the window shows them

// Every page a write is sent for shows its data heading.
Seen pageShown(const QString &line)
{
    return {answerShown(line) + visible({ctl::lblPageData}) + hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID})};
}
} // namespace

class WritePageTest : public QObject {
    Q_OBJECT
private slots:
    void shouldPlanTheRequestOrRefuseIt_data();
    void shouldPlanTheRequestOrRefuseIt();
    void shouldNeverPlanAValidFrameFromDataThatIsNotHex_data();
    void shouldNeverPlanAValidFrameFromDataThatIsNotHex();
    void shouldShowTheOutcomeOfTheReply_data();
    void shouldShowTheOutcomeOfTheReply();
};

void WritePageTest::shouldPlanTheRequestOrRefuseIt_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<Seen>("shown");

    const Seen none = planShown();
    QTest::newRow("01 no password") << writePanel("01", "FF", false, "3C") << "Write Page 01 Command"
                                    << "0111E801320FAA004A01E001080204053CEEC0DC" << none;
    QTest::newRow("01 no password, select not consulted")
        << writePanel("01", "FF", true, "3C") << "Write Page 01 Command"
        << "0111E801320FAA004A01E001080204053CEEC0DC" << none;
    QTest::newRow("01 known password") << writePanel("01", "A5", false, "3C") << "Write Page 01 Command"
                                       << "0112E801320FAA004A01E00108020505A53C1A3B74" << none;
    QTest::newRow("01 last two data digits") << writePanel("01", "A5", true, "123C") << "Write Page 01 Command"
                                             << "0112E801320FAA004A01E00108020505A53C1A3B74" << none;
    QTest::newRow("1 typed") << writePanel("1", "FF", false, "3C") << "Write Page 01 Command"
                             << "0111E801320FAA004A01E001080204053CEEC0DC" << none;
    QTest::newRow("02 no password") << writePanel("02", "FF", false, "3C") << "Write Page 02 Command"
                                    << "0111E801320FAA004A01E001080204093C4E69D9" << none;
    QTest::newRow("02 with password") << writePanel("02", "A5", true, "3C") << "Write Page 02 Command"
                                      << "0112E801320FAA004A01E00108020509A53CB99E7E" << none;
    QTest::newRow("08 worked example") << writePanel("08", "FF", false, "0123456789") << "Write Page 08 Command"
                                       << "0115E801320FAA004A01E0010802082189674523019214ED" << none;
    QTest::newRow("8 typed") << writePanel("8", "FF", false, "0123456789") << "Write Page 08 Command"
                             << "0115E801320FAA004A01E0010802082189674523019214ED" << none;
    QTest::newRow("08 last ten data digits") << writePanel("08", "FF", false, "FF0123456789") << "Write Page 08 Command"
                                             << "0115E801320FAA004A01E0010802082189674523019214ED" << none;
    QTest::newRow("09 with password") << writePanel("09", "A5", true, "0123456789") << "Write Page 09 Command"
                                      << "0116E801320FAA004A01E00108020925A58967452301884202" << none;
    QTest::newRow("11 asks no password") << writePanel("11", " ", true, "0123456789") << "Write Page 11 Command"
                                         << "011DE801321EAA004A01E0010802102D00000000000000008967452301B22CF8" << none;
    QTest::newRow("12 with password and select ignored")
        << writePanel("12", "A5", false, "0123456789") << "Write Page 12 Command"
        << "011DE801321EAA004A01E0010802103100000000000000008967452301BFE623" << none;

    const Seen pwd01 = refusedWith(Icon::Information, "2-Character 'PWD' value required\r\n      (Please read Page 1)");
    QTest::newRow("01 password unknown") << writePanel("01", " ", false, "3C") << ""
                                         << "" << pwd01;
    QTest::newRow("01 password empty") << writePanel("01", "", true, "3C") << ""
                                       << "" << pwd01;
    QTest::newRow("01 password one digit") << writePanel("01", "5", false, "3C") << ""
                                           << "" << pwd01;
    QTest::newRow("01 password behind the space") << writePanel("01", " 5", false, "3C") << ""
                                                  << "" << pwd01;
    QTest::newRow("01 password lower case") << writePanel("01", "a5", false, "3C") << ""
                                            << "" << pwd01;

    const Seen pwd = refusedWith(Icon::Information, "2-character 'PWD' value required\r\n      (Please read Page 1)");
    QTest::newRow("02 select, password unknown") << writePanel("02", " ", true, "3C") << ""
                                                 << "" << pwd;
    QTest::newRow("02 select, password empty") << writePanel("02", "", true, "3C") << ""
                                               << "" << pwd;
    QTest::newRow("08 select, password one digit") << writePanel("08", "5", true, "0123456789") << ""
                                                   << "" << pwd;
    QTest::newRow("10 select, password behind the space") << writePanel("10", " 5", true, "0123456789") << ""
                                                          << "" << pwd;

    const Seen mismatch =
        refusedWith(Icon::Information, "Select is used when 'PWD' <> FF\r\nTo get the PWD, read Page 1");
    QTest::newRow("02 select with FF") << writePanel("02", "FF", true, "3C") << ""
                                       << "" << mismatch;
    QTest::newRow("02 password without select") << writePanel("02", "A5", false, "3C") << ""
                                                << "" << mismatch;
    QTest::newRow("02 unknown password without select") << writePanel("02", " ", false, "3C") << ""
                                                        << "" << mismatch;
    QTest::newRow("09 empty password without select") << writePanel("09", "", false, "0123456789") << ""
                                                      << "" << mismatch;

    QTest::newRow("01 data one digit") << writePanel("01", " ", false, "3") << ""
                                       << "" << refusedWith(Icon::Critical, "'Data' value required!");
    QTest::newRow("02 data empty") << writePanel("02", "FF", true, "") << ""
                                   << "" << refusedWith(Icon::Critical, "2-character 'Data' value required!");
    QTest::newRow("08 nine digits before the password checks")
        << writePanel("08", "FF", true, "012345678") << ""
        << "" << refusedWith(Icon::Critical, "10-character 'Data' value required!");
    QTest::newRow("12 data empty") << writePanel("12", "FF", false, "") << ""
                                   << "" << refusedWith(Icon::Critical, "10-character 'Data' value required!");

    const Seen notWritable = refusedWith(Icon::Critical, "Only pages 01, 02 and 08 to 12 can be written");
    QTest::newRow("03 typed") << writePanel("03", "FF", false, "0123456789") << ""
                              << "" << notWritable;
    QTest::newRow("05 typed") << writePanel("05", "FF", false, "0123456789") << ""
                              << "" << notWritable;
    QTest::newRow("13 typed") << writePanel("13", "FF", false, "0123456789") << ""
                              << "" << notWritable;
    QTest::newRow("empty page") << writePanel("", "FF", false, "0123456789") << ""
                                << "" << notWritable;
}

void WritePageTest::shouldPlanTheRequestOrRefuseIt() { verifyPlan(tavo::transponder::planWritePage); }

// Data the window lets through but that is not hex must end in a frame the
// runner's hex check refuses, never in a frame that looks valid.
void WritePageTest::shouldNeverPlanAValidFrameFromDataThatIsNotHex_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::newRow("02 lower case") << writePanel("02", "FF", false, "3c");
    QTest::newRow("01 space in the data") << writePanel("01", "FF", false, " 3");
    QTest::newRow("08 lower case") << writePanel("08", "FF", false, "abcdef0123");
    QTest::newRow("11 letter outside hex") << writePanel("11", "FF", false, "0123456G89");
}

void WritePageTest::shouldNeverPlanAValidFrameFromDataThatIsNotHex()
{
    QFETCH(Panel, panel);
    const auto plan = tavo::transponder::planWritePage(panel);
    QVERIFY(plan.request);
    QVERIFY(!tavo::link::isHexText(plan.request->frame));
}

void WritePageTest::shouldShowTheOutcomeOfTheReply_data()
{
    QTest::addColumn<Panel>("asked");
    QTest::addColumn<Panel>("now");
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<Seen>("shown");

    const Panel p08 = writePanel("08", "FF", false, Shown);
    const QString c08 = QStringLiteral("00") + Data;
    QTest::newRow("08 worked example 21")
        << p08 << p08 << tagAnswer(c08, "21") << pageShown(" 08 0123456789 Programmed OK");
    QTest::newRow("08 status 20") << p08 << p08 << tagAnswer(c08, "20") << pageShown(" 08 0123456789  Unlocked");
    QTest::newRow("08 status 22") << p08 << p08 << tagAnswer(c08, "22") << pageShown(" 08 0123456789  Locked page");
    QTest::newRow("08 status 01") << p08 << p08 << tagAnswer(c08, "01")
                                  << pageShown(" 08 0123456789  Unreliable Programming");
    QTest::newRow("08 status 02") << p08 << p08 << tagAnswer(c08, "02")
                                  << pageShown(" 08 0123456789  Page unreliably locked");
    QTest::newRow("08 status 24 is page 09's")
        << p08 << p08 << tagAnswer(c08, "24") << pageShown(" 08 0123456789  Unknown Error");
    QTest::newRow("08 status 30") << p08 << p08 << tagAnswer(c08, "30") << pageShown(" 08 0123456789  Unknown Error");
    const Panel p12 = writePanel("12", "FF", false, Shown);
    QTest::newRow("12 status 32") << p12 << p12 << tagAnswer(c08, "32") << pageShown(" 12 0123456789  Locked page");
    const Panel p11 = writePanel("11", "FF", false, Shown);
    QTest::newRow("11 status 2D") << p11 << p11 << tagAnswer(c08, "2D") << pageShown(" 11 0123456789 Programmed OK");

    const Panel p01 = writePanel("01", "FF", false, "3C");
    QTest::newRow("01 takes the new password")
        << p01 << p01 << tagAnswer("3C0000000000", "05")
        << Seen{answerShown(" 01  3C Programmed OK") + Steps{step::text(ctl::txtPWD, "3C")} +
                visible({ctl::lblPWD, ctl::lblPageData}) + hidden({ctl::lblManCode, ctl::lblID})};
    const Panel p02 = writePanel("02", "FF", false, "3C");
    QTest::newRow("02 data byte") << p02 << p02 << tagAnswer("FF3C00000000", "0A") << pageShown(" 02  3C  Locked page");

    // A page typed with one digit is its padded page; the line names it as typed.
    const Panel p8 = writePanel("8", "FF", false, Shown);
    QTest::newRow("8 typed shows page 08's headings")
        << p8 << p8 << tagAnswer(c08, "21") << pageShown(" 8 0123456789 Programmed OK");
    const Panel p1 = writePanel("1", "FF", false, "3C");
    QTest::newRow("1 typed takes the new password")
        << p1 << p1 << tagAnswer("3C0000000000", "05")
        << Seen{answerShown(" 1  3C Programmed OK") + Steps{step::text(ctl::txtPWD, "3C")} +
                visible({ctl::lblPWD, ctl::lblPageData}) + hidden({ctl::lblManCode, ctl::lblID})};

    QTest::newRow("bad block check") << p08 << p08 << Exchange{ExchangeOutcome::BadBlockCheck, "010203"}
                                     << Seen{{step::text(ctl::txtResp, " > No Tag Found (LRC)"),
                                              step::colour(ctl::cmbComms, colours::Yellow), step::cue(Cue::BadReply)}};
    QTest::newRow("no tag") << p08 << p08 << answered("01010302")
                            << Seen{Steps{step::text(ctl::txtResp, " No Tag Found")} +
                                    hidden({ctl::lblPWD, ctl::lblPageData, ctl::lblManCode, ctl::lblID})};
    const Seen badCrc{{step::text(ctl::txtResp, " > No Tag Found (CRC)"), step::cue(Cue::BadReply)}};
    QTest::newRow("bad crc") << p08 << p08 << badCrcAnswer(c08, "21") << badCrc;
    QTest::newRow("three bytes") << p08 << p08 << answered(framed("01")) << badCrc;
    QTest::newRow("cut short behind a good crc") << p08 << p08 << answered(framed("0B7E810C5B4F")) << badCrc;
    QTest::newRow("empty reply text") << p08 << p08 << answered("") << badCrc;
    QTest::newRow("no reply") << p08 << p08 << Exchange{} << timeoutShown();
}

void WritePageTest::shouldShowTheOutcomeOfTheReply()
{
    verifyOutcome(tavo::transponder::planWritePage, tavo::transponder::decodeWritePage);
}

QTEST_APPLESS_MAIN(WritePageTest)
#include "tst_transponder_writepage.moc"
