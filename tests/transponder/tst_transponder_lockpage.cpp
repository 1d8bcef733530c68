#include "console/controls.h"
#include "tests/transponder/shownwindow.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/lockpage.h"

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
Panel lockPanel(const QString &page, const QString &pwd, bool select)
{
    Panel p;
    p.lockPage = page;
    p.pwd = pwd;
    p.select = select;
    return p;
}

Seen refusal(const QString &message) { return refusedWith(Icon::Information, message); }

// The headings change for a page a list offers; one no list offers leaves them as they were.
Seen pageShown(const QString &line, bool headings)
{
    Steps s = answerShown(line);
    if (headings)
        s << visible({ctl::lblPageData}) << hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID});
    return {s};
}

const QString Contents = QStringLiteral("A58967452301"); // reply bytes 5 to 10
} // namespace

class LockPageTest : public QObject {
    Q_OBJECT
private slots:
    void shouldPlanTheRequestOrRefuseIt_data();
    void shouldPlanTheRequestOrRefuseIt();
    void shouldShowTheOutcomeOfTheReply_data();
    void shouldShowTheOutcomeOfTheReply();
};

void LockPageTest::shouldPlanTheRequestOrRefuseIt_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<Seen>("shown");

    const Seen none = planShown();
    QTest::newRow("08 without password") << lockPanel("08", "FF", false) << "Lock Page 08 Command"
                                         << "010768320F03222787D3" << none;
    QTest::newRow("8 typed") << lockPanel("8", "FF", false) << "Lock Page 08 Command"
                             << "010768320F03222787D3" << none;
    QTest::newRow("08 with password") << lockPanel("08", "A5", true) << "Lock Page 08 Command"
                                      << "010868320F0422A59DA7E4" << none;
    QTest::newRow("01 without password") << lockPanel("01", "FF", false) << "Lock Page 01 Command"
                                         << "010768320F030601E0B6" << none;
    QTest::newRow("11 with the password unknown") << lockPanel("11", " ", true) << "Lock Page 11 Command"
                                                  << "0118E801320FAA004A01E00108020B2E0000000000000000D42B1C" << none;
    QTest::newRow("11 select and password disagree")
        << lockPanel("11", "FF", true) << "Lock Page 11 Command"
        << "0118E801320FAA004A01E00108020B2E0000000000000000D42B1C" << none;
    QTest::newRow("12") << lockPanel("12", "A5", false) << "Lock Page 12 Command"
                        << "0118E801320FAA004A01E00108020B3200000000000000006F9404" << none;
    QTest::newRow("04, offered by no list") << lockPanel("04", "FF", false) << "Lock Page 04 Command"
                                            << "010768320F0312A4B651" << none;
    QTest::newRow("30, offered by no list") << lockPanel("30", "FF", false) << "Lock Page 30 Command"
                                            << "010768320F037AEA5998" << none;

    // Pages the tag does not have would lock page 01, the password's page.
    const Seen notLockable =
        refusedWith(Icon::Critical, QStringLiteral("Only pages 01 to 04, 06 to 12 and 28 to 30 can be locked"));
    for (const char *page : {"5", "05", "13", "99", "AB", "0", "", "8 "})
        QTest::addRow("'%s' refused", page) << lockPanel(page, "FF", false) << ""
                                            << "" << notLockable;
    QTest::newRow("page refused before the password is looked at") << lockPanel("13", " ", true) << ""
                                                                   << "" << notLockable;

    const Seen pwd = refusal("2-character 'PWD' value required\r\n      (Please read Page 1)");
    QTest::newRow("select, password unknown") << lockPanel("08", " ", true) << ""
                                              << "" << pwd;
    QTest::newRow("select, password empty") << lockPanel("02", "", true) << ""
                                            << "" << pwd;
    QTest::newRow("select, password one digit") << lockPanel("01", "5", true) << ""
                                                << "" << pwd;
    QTest::newRow("select, password behind the space") << lockPanel("09", " 5", true) << ""
                                                       << "" << pwd;
    QTest::newRow("select, password lower case") << lockPanel("10", "a5", true) << ""
                                                 << "" << pwd;

    const Seen mismatch = refusal("Select is used when 'PWD' <> FF\r\nTo get PWD, read Page 1");
    QTest::newRow("select with FF") << lockPanel("08", "FF", true) << ""
                                    << "" << mismatch;
    QTest::newRow("password without select") << lockPanel("08", "A5", false) << ""
                                             << "" << mismatch;
    QTest::newRow("unknown password without select") << lockPanel("02", " ", false) << ""
                                                     << "" << mismatch;
}

void LockPageTest::shouldPlanTheRequestOrRefuseIt() { verifyPlan(tavo::transponder::planLockPage); }

void LockPageTest::shouldShowTheOutcomeOfTheReply_data()
{
    QTest::addColumn<Panel>("asked");
    QTest::addColumn<Panel>("now");
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<Seen>("shown");

    const Panel p12 = lockPanel("12", "FF", false);
    QTest::newRow("12 status 32") << p12 << p12 << tagAnswer(Contents, "32") << pageShown(" 12  Page Locked", true);
    QTest::newRow("12 status 30") << p12 << p12 << tagAnswer(Contents, "30") << pageShown(" 12  Page Unlocked", true);
    QTest::newRow("12 status 31") << p12 << p12 << tagAnswer(Contents, "31") << pageShown(" 12  Unknown Error", true);
    QTest::newRow("12 status 22") << p12 << p12 << tagAnswer(Contents, "22") << pageShown(" 12  Unknown Error", true);
    QTest::newRow("12 status 00") << p12 << p12 << tagAnswer(Contents, "00")
                                  << pageShown(" 12  Lock command not executed", true);
    QTest::newRow("12 status 02 from the one table")
        << p12 << p12 << tagAnswer(Contents, "02") << pageShown(" 12  Page Locking unreliable", true);
    const Panel p11 = lockPanel("11", "FF", false);
    QTest::newRow("11 status 2E") << p11 << p11 << tagAnswer(Contents, "2E") << pageShown(" 11  Page Locked", true);
    QTest::newRow("11 status 2C") << p11 << p11 << tagAnswer(Contents, "2C") << pageShown(" 11  Page Unlocked", true);
    const Panel p08 = lockPanel("08", "FF", false);
    QTest::newRow("08 status 22") << p08 << p08 << tagAnswer(Contents, "22") << pageShown(" 08  Page Locked", true);
    QTest::newRow("08 status 20") << p08 << p08 << tagAnswer(Contents, "20") << pageShown(" 08  Page Unlocked", true);
    QTest::newRow("08 status 21") << p08 << p08 << tagAnswer(Contents, "21") << pageShown(" 08  Unknown Error", true);
    QTest::newRow("08 status 00") << p08 << p08 << tagAnswer(Contents, "00")
                                  << pageShown(" 08  Lock command not executed", true);
    const Panel p02 = lockPanel("02", "A5", true);
    QTest::newRow("02 status 0A") << p02 << p02 << tagAnswer(Contents, "0A") << pageShown(" 02  Page Locked", true);

    const Panel p01 = lockPanel("01", "FF", false);
    QTest::newRow("01 copies the password")
        << p01 << p01 << tagAnswer(Contents, "06")
        << Seen{answerShown(" 01  Page Locked") + Steps{step::text(ctl::txtPWD, "A5")} + visible({ctl::lblPageData}) +
                hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID})};

    // A page typed with one digit is its padded page; the line names it as typed.
    const Panel p8 = lockPanel("8", "FF", false);
    QTest::newRow("8 typed shows page 08's headings")
        << p8 << p8 << tagAnswer(Contents, "22") << pageShown(" 8  Page Locked", true);
    const Panel p1 = lockPanel("1", "FF", false);
    QTest::newRow("1 typed copies the password")
        << p1 << p1 << tagAnswer(Contents, "06")
        << Seen{answerShown(" 1  Page Locked") + Steps{step::text(ctl::txtPWD, "A5")} + visible({ctl::lblPageData}) +
                hidden({ctl::lblPWD, ctl::lblManCode, ctl::lblID})};
    const Panel p04 = lockPanel("04", "FF", false);
    QTest::newRow("04 changes no heading")
        << p04 << p04 << tagAnswer(Contents, "12") << pageShown(" 04  Page Locked", false);

    QTest::newRow("bad block check") << p08 << p08 << Exchange{ExchangeOutcome::BadBlockCheck, "010203"}
                                     << Seen{{step::text(ctl::txtResp, " > No Tag Found (LRC)"),
                                              step::colour(ctl::cmbComms, colours::Yellow), step::cue(Cue::BadReply)}};
    QTest::newRow("no tag") << p08 << p08 << answered("01010302")
                            << Seen{Steps{step::text(ctl::txtResp, " No Tag Found")} +
                                    hidden({ctl::lblPWD, ctl::lblPageData, ctl::lblManCode, ctl::lblID})};
    const Seen badCrc{{step::text(ctl::txtResp, " > No Tag Found (CRC)"), step::cue(Cue::BadReply)}};
    QTest::newRow("bad crc") << p08 << p08 << badCrcAnswer(Contents, "22") << badCrc;
    QTest::newRow("three bytes") << p08 << p08 << answered(framed("01")) << badCrc;
    QTest::newRow("empty reply text") << p08 << p08 << answered("") << badCrc;
    QTest::newRow("no reply") << p08 << p08 << Exchange{} << timeoutShown();
}

void LockPageTest::shouldShowTheOutcomeOfTheReply()
{
    verifyOutcome(tavo::transponder::planLockPage, tavo::transponder::decodeLockPage);
}

QTEST_APPLESS_MAIN(LockPageTest)
#include "tst_transponder_lockpage.moc"
