// The page rules of the three page lists, picked from the real lists: each
// pick must change exactly the controls of its table, in each password
// state, with SELECT ticked or not before, and leave the rest as it was.

#include "console/mainwindow.h"
#include "tests/console/consoletestkit.h"

#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

using tavo::console::MainWindow;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;

namespace {
// One rule of the table: the radio option to click first, the list to pick from, the page entries
// sharing the outcome, and the controls they change. Test rows refer to a rule by its index in
// pageRules(), and verifyRule() lays its table over a snapshot of the window, so a control the
// table leaves out is expected to stay as it was.
struct PageRule {
    QString option;
    QString list;
    QStringList pages;
    // True where the pick also clears a ticked SELECT, which sets off the SELECT box's own rule on
    // top of the page's. The rules for pages 11 and 12 have false: they hide SELECT and leave its
    // tick alone.
    bool unticksSelect;
    // Control name to wanted state. A word with an @ suffix counts only in the password states
    // listed after it: "enabled@pwd disabled@ff|blank" wants the control enabled in state pwd and
    // disabled in the other two.
    kit::Expectations table;
};

// Shared by the rules that hide both pairs of fields; of the read rules, only page 03 shows them
// and so lists them itself.
const kit::Expectations hiddenSerialAndCode{
    {ctl::lblSerialNo, "hidden"}, {ctl::txtSerialNo, "hidden"}, {ctl::lblCode, "hidden"}, {ctl::txtCode, "hidden"}};
// Must stay below hiddenSerialAndCode: constants of one source file are initialised from top to
// bottom, and this one copies from it.
const kit::Expectations hiddenData =
    kit::Expectations{{ctl::lblData, "hidden"}, {ctl::txtData2, "hidden"}, {ctl::txtData10, "hidden"}} +
    hiddenSerialAndCode;
// SELECT after picking a write page or most of the lock pages. Lock page 02 differs, as it leaves
// SELECT enabled in state blank too, and therefore spells out its own string.
const QString selectIfKnown = QStringLiteral("shown unticked enabled@pwd disabled@ff|blank");

// The page rules' tables, column by column.
const QList<PageRule> &pageRules()
{
    // Built once, on the first call, and handed out by reference, so an index stored in a test row
    // still means the same rule when the row runs. A new rule needs at least one page, because the
    // accessible action test takes the last one.
    static const QList<PageRule> rules{
        {ctl::optRead,
         ctl::cmbReadPage,
         {"01"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden unticked"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, "shown enabled unticked"},
                           {ctl::txtPWD, "shown"},
                           {ctl::lblPWD, "enabled"}} +
             hiddenData},
        {ctl::optRead,
         ctl::cmbReadPage,
         {"02"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, "shown enabled unticked"},
                           {ctl::txtPWD, "shown disabled grey"},
                           {ctl::lblData, "shown disabled"},
                           {ctl::txtData2, "shown"},
                           {ctl::txtData10, "hidden"}} +
             hiddenSerialAndCode},
        {ctl::optRead,
         ctl::cmbReadPage,
         {"03"},
         true,
         {{ctl::lblMutualAuth, "hidden"},
          {ctl::chkMutualAuth, "hidden"},
          {ctl::lblSelect, "shown"},
          {ctl::chkSelect, "shown enabled unticked"},
          {ctl::lblADR, "shown"},
          {ctl::txtPWD, "shown grey enabled@pwd disabled@ff|blank"},
          {ctl::lblData, "shown enabled"},
          {ctl::txtData2, "hidden"},
          {ctl::txtData10, "hidden"},
          {ctl::lblSerialNo, "shown enabled"},
          {ctl::txtSerialNo, "shown disabled grey"},
          {ctl::lblCode, "shown enabled"},
          {ctl::txtCode, "shown disabled grey"}}},
        {ctl::optRead,
         ctl::cmbReadPage,
         {"08", "09", "10"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, "shown enabled unticked"},
                           {ctl::lblADR, "shown"},
                           {ctl::txtPWD, "shown grey enabled@pwd disabled@ff|blank"},
                           {ctl::lblData, "shown disabled"},
                           {ctl::txtData2, "hidden"},
                           {ctl::txtData10, "shown grey"}} +
             hiddenSerialAndCode},
        {ctl::optRead,
         ctl::cmbReadPage,
         {"11", "12"},
         false,
         kit::Expectations{{ctl::lblMutualAuth, "shown disabled"},
                           {ctl::chkMutualAuth, "shown ticked disabled"},
                           {ctl::lblSelect, "hidden"},
                           {ctl::chkSelect, "hidden enabled"},
                           {ctl::lblADR, "hidden"},
                           {ctl::txtPWD, "hidden disabled grey"},
                           {ctl::lblData, "shown disabled"},
                           {ctl::txtData2, "hidden"},
                           {ctl::txtData10, "shown grey"}} +
             hiddenSerialAndCode},

        {ctl::optWrite,
         ctl::cmbWritePage,
         {"01"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, selectIfKnown},
                           {ctl::txtPWD, "shown disabled grey"},
                           {ctl::lblData, "shown"},
                           {ctl::txtData2, "shown enabled"},
                           {ctl::txtData10, "hidden"},
                           {ctl::lblPWD, "disabled@ff|pwd"}} +
             hiddenSerialAndCode},
        {ctl::optWrite,
         ctl::cmbWritePage,
         {"02"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, selectIfKnown},
                           {ctl::txtPWD, "shown disabled grey"},
                           {ctl::lblData, "shown disabled"},
                           {ctl::txtData2, "shown enabled white"},
                           {ctl::txtData10, "hidden"},
                           {ctl::lblPWD, "disabled@ff"}} +
             hiddenSerialAndCode},
        {ctl::optWrite,
         ctl::cmbWritePage,
         {"08", "09", "10"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, selectIfKnown},
                           {ctl::txtPWD, "shown disabled grey"},
                           {ctl::lblData, "shown disabled"},
                           {ctl::txtData2, "hidden"},
                           {ctl::txtData10, "shown enabled white"},
                           {ctl::lblPWD, "disabled"}} +
             hiddenSerialAndCode},
        {ctl::optWrite,
         ctl::cmbWritePage,
         {"11", "12"},
         false,
         kit::Expectations{{ctl::lblMutualAuth, "shown"},
                           {ctl::chkMutualAuth, "shown ticked"},
                           {ctl::lblSelect, "hidden"},
                           {ctl::chkSelect, "hidden"},
                           {ctl::txtPWD, "hidden"},
                           {ctl::lblData, "shown disabled"},
                           {ctl::txtData2, "hidden"},
                           {ctl::txtData10, "shown enabled white"},
                           {ctl::lblPWD, "hidden"}} +
             hiddenSerialAndCode},

        {ctl::optLock,
         ctl::cmbLockPage,
         {"01", "08", "09", "10"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, selectIfKnown},
                           {ctl::txtPWD, "shown disabled grey"}} +
             hiddenData},
        {ctl::optLock,
         ctl::cmbLockPage,
         {"02"},
         true,
         kit::Expectations{{ctl::lblMutualAuth, "hidden"},
                           {ctl::chkMutualAuth, "hidden"},
                           {ctl::lblSelect, "shown"},
                           {ctl::chkSelect, "shown unticked disabled@ff enabled@blank|pwd"},
                           {ctl::txtPWD, "shown disabled grey"}} +
             hiddenData},
        {ctl::optLock,
         ctl::cmbLockPage,
         {"11", "12"},
         false,
         kit::Expectations{{ctl::lblMutualAuth, "shown"},
                           {ctl::chkMutualAuth, "shown"},
                           {ctl::lblSelect, "hidden"},
                           {ctl::chkSelect, "hidden"},
                           {ctl::txtPWD, "hidden"}} +
             hiddenData},
    };
    return rules;
}

// Every control a page rule may touch, in a state no rule produces, so that
// a control a rule must leave alone shows it.
void scramble(MainWindow &w, bool on)
{
    // Two opposite starts are needed because a rule that forgets a step goes unnoticed when the
    // control is already in the wanted state. Read page 01 must hide lblMutualAuth: starting
    // hidden proves nothing, while starting shown exposes the missing step.
    for (const QString &name : {ctl::lblMutualAuth, ctl::chkMutualAuth, ctl::lblSelect, ctl::chkSelect, ctl::lblADR,
                                ctl::txtPWD, ctl::lblData, ctl::txtData2, ctl::txtData10, ctl::lblSerialNo,
                                ctl::txtSerialNo, ctl::lblCode, ctl::txtCode, ctl::lblPWD})
        w.apply({on ? step::show(name) : step::hide(name), on ? step::enable(name) : step::disable(name)});
    // The tables speak only of grey and white, so a box that should keep its colour must still be
    // green afterwards. Read page 02, for example, wants txtData2 shown and says nothing of its
    // colour.
    for (const QString &box : {ctl::txtPWD, ctl::txtData2, ctl::txtData10, ctl::txtSerialNo, ctl::txtCode})
        w.apply(step::colour(box, tavo::console::colours::Green));
    // SELECT's tick is left out here because it varies on its own; verifyRule() sets it after this
    // call.
    w.apply(on ? step::tick(ctl::chkMutualAuth) : step::untick(ctl::chkMutualAuth));
}
} // namespace

// The table-driven tests differ only in how they pick the entry and share verifyRule(); the others
// play out sequences in which one action's effect has to survive, or not survive, the next.
class PageRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as each test function, so no row inherits
    // ticks, colours or texts from the one before. If the check fails, the row's test body is not
    // run.
    void init()
    {
        m_window = kit::shownWindow();
        QVERIFY(m_window);
    }
    void cleanup() { m_window.reset(); }

    void shouldSetThePanelAsThePageRuleSays_data()
    {
        // The values streamed into a row below must follow the order and types of these columns.
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("ticked");
        // The 12 rules name 22 pages, and each page runs with 4 passwords, 2 starts and 2 SELECT
        // states, which makes 352 rows. A single space and an empty password are separate rows,
        // told apart by the quotes in the row name.
        for (int r = 0; r < pageRules().size(); ++r)
            for (const QString &page : pageRules().at(r).pages)
                for (const QString &password : {"FF", " ", "", "A5"})
                    for (bool before : {false, true})
                        for (bool ticked : {false, true})
                            QTest::addRow("%s %s password \"%s\" everything %s%s", qPrintable(pageRules().at(r).list),
                                          qPrintable(page), qPrintable(password), before ? "on" : "off",
                                          ticked ? " SELECT ticked" : "")
                                << r << page << password << before << ticked;
    }
    void shouldSetThePanelAsThePageRuleSays()
    {
        QFETCH(int, rule);
        QFETCH(QString, page);
        QFETCH(QString, password);
        QFETCH(bool, before);
        QFETCH(bool, ticked);
        verifyRule(rule, page, password, before, ticked,
                   [](MainWindow &w, const QString &list, const QString &entry) { kit::pick(w, list, entry); });
    }

    // Assistive technology choosing the entry through its accessible action
    // runs the same rule as a click: one page of each rule.
    void shouldRunThePageRuleForAnEntryChosenThroughItsAccessibleAction_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("page");
        // The last page stands for its rule, so the entry {"08", "09", "10"} gives a row for 10,
        // and there are 12 rows in total.
        for (int r = 0; r < pageRules().size(); ++r)
            QTest::addRow("%s %s", qPrintable(pageRules().at(r).list), qPrintable(pageRules().at(r).pages.constLast()))
                << r << pageRules().at(r).pages.constLast();
    }
    void shouldRunThePageRuleForAnEntryChosenThroughItsAccessibleAction()
    {
        QFETCH(int, rule);
        QFETCH(QString, page);
        // One fixed start is enough here, since the other test varies it. SELECT is ticked so that
        // the rules which clear it have to run the SELECT rule through this route too.
        verifyRule(
            rule, page, QStringLiteral("A5"), true, true,
            [](MainWindow &w, const QString &list, const QString &entry) { kit::pickAccessibly(w, list, entry); });
    }

    void shouldShowSpecialAddressingUntickedAfterReadingPage01()
    {
        MainWindow &w = *m_window;
        // The rule for reading page 01 hides the special addressing box and also unticks it.
        kit::pick(w, ctl::cmbReadPage, "01");
        kit::click(w, ctl::optLock);
        kit::pick(w, ctl::cmbLockPage, "11");
        QVERIFY(w.control(ctl::chkMutualAuth)->isVisible());
        QVERIFY(w.control(ctl::lblMutualAuth)->isVisible());
        // The lock rule for page 11 only shows the box, whereas the read and write rules for that
        // page tick it as well. The untick from page 01 must therefore still be there.
        QVERIFY(!w.isTicked(ctl::chkMutualAuth));
    }

    void shouldKeepSelectTickedWhileHiddenOnPage11()
    {
        MainWindow &w = *m_window;
        w.apply(step::text(ctl::txtPWD, "A5"));
        kit::click(w, ctl::optRead);
        kit::click(w, ctl::chkSelect);
        kit::pick(w, ctl::cmbReadPage, "11");
        QVERIFY(!w.control(ctl::chkSelect)->isVisible());
        // A hidden SELECT keeps its tick, because the rule for page 11 hides the box without
        // clearing it.
        QVERIFY(w.isTicked(ctl::chkSelect));
        kit::pick(w, ctl::cmbReadPage, "08");
        QVERIFY(!w.isTicked(ctl::chkSelect));
        // With A5 as the password, the table of page 08 alone would leave txtPWD enabled. It ends
        // up disabled because clearing the tick runs the SELECT rule after the page's own
        // settings.
        QVERIFY(!w.control(ctl::txtPWD)->isEnabled()); // the SELECT rule had the last word
    }

    void shouldRunNoRuleForATypedOrProgramSetPage_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("set by the program") << false;
    }
    void shouldRunNoRuleForATypedOrProgramSetPage()
    {
        QFETCH(bool, typed);
        MainWindow &w = *m_window;
        auto *box = qobject_cast<QComboBox *>(w.control(ctl::cmbReadPage));
        kit::WindowState expected = kit::snapshot(w);
        // expect() writes the wanted text into the snapshot and returns a message, empty when it
        // succeeded. The list's own text is then the only difference allowed.
        QCOMPARE(kit::expect(expected, ctl::cmbReadPage, "text=11"), QString());
        if (typed) {
            // Two Backspaces empty the field only if it holds two characters with the cursor at
            // the end; anything left over would make the text differ from the expected 11.
            QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
            QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(box->lineEdit(), QStringLiteral("11"));
            // Return is how an editable combo box accepts typed text as an entry, so this is the
            // keystroke most likely to set off a rule.
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        } else {
            w.apply(step::text(ctl::cmbReadPage, "11"));
        }
        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void shouldRunNoRuleWhenTheOperatorLeavesATypedPage_data()
    {
        QTest::addColumn<bool>("toRead");
        QTest::newRow("by Tab") << false;
        QTest::newRow("by a click on READ PAGE") << true;
    }
    void shouldRunNoRuleWhenTheOperatorLeavesATypedPage()
    {
        QFETCH(bool, toRead);
        MainWindow &w = *m_window;
        // The test depends on real keyboard focus moving away from the list, which needs an active
        // window.
        kit::activate(w);
        w.apply(step::text(ctl::txtPWD, "A5"));
        kit::click(w, ctl::optRead);
        kit::click(w, ctl::chkSelect); // the read is to carry the password
        QList<bool> selectAtRead;
        // The tick is recorded at the moment the read is requested. Looking only after the click
        // would miss a SELECT that was cleared first and the password that the read would then
        // lack.
        connect(&w, &MainWindow::readClicked, this, [&] { selectAtRead << w.isTicked(ctl::chkSelect); });
        kit::WindowState expected = kit::snapshot(w);
        QCOMPARE(kit::expect(expected, ctl::cmbReadPage, "text=08"), QString());

        auto *box = qobject_cast<QComboBox *>(w.control(ctl::cmbReadPage));
        kit::typeOver(box, QStringLiteral("08"));
        if (toRead)
            kit::click(w, ctl::cmdRead);
        else
            QTest::keyClick(box, Qt::Key_Tab);
        // Focus may move only once events are processed, so this waits for it. Comparing earlier
        // could pass before a rule tied to leaving the field had a chance to run.
        QTRY_VERIFY(!box->hasFocus());

        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The click must request exactly one read, with SELECT still ticked, and Tab must request
        // none.
        QCOMPARE(selectAtRead, toRead ? QList<bool>{true} : QList<bool>{});
    }

private:
    // The window prepared, the page picked by `pick`, and every control
    // compared with the rule's table.
    void verifyRule(int rule, const QString &page, const QString &password, bool before, bool ticked,
                    const std::function<void(MainWindow &, const QString &, const QString &)> &pick)
    {
        const PageRule &r = pageRules().at(rule);
        MainWindow &w = *m_window;
        // The option comes first because the click may itself change the panel; scramble() then
        // overwrites the controls of interest, and the snapshot is taken after both.
        kit::click(w, r.option);
        w.apply(step::text(ctl::txtPWD, password));
        scramble(w, before);
        if (ticked)
            w.apply(step::tick(ctl::chkSelect));

        // The expected state starts as the whole window just before the pick, so a change to a
        // control outside the rule's table shows up as a difference too.
        kit::WindowState expected = kit::snapshot(w);
        QCOMPARE(kit::expectAll(expected, r.table, kit::passwordStateName(password)), QString());
        // Applied after the page's table so that its entries win where both name the same control,
        // as with txtPWD on read page 08. Without a tick to clear, the SELECT rule has no part in
        // the outcome.
        if (ticked && r.unticksSelect)
            QCOMPARE(kit::expectAll(expected, kit::selectRuleUnticked()), QString());
        QCOMPARE(kit::expect(expected, r.list, "text=" + page), QString());

        pick(w, r.list, page);
        // A failed check inside a helper returns only from that helper. Stopping here keeps a
        // failed pick from being reported again as a list of wrong controls.
        if (QTest::currentTestFailed())
            return;
        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Set only between init() and cleanup(); the tests borrow it by reference and must not keep it
    // beyond their row.
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(PageRulesTest)
#include "tst_console_pagerules.moc"
