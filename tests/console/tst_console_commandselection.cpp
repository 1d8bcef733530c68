// Choosing a command, the SELECT rule and CLEAR, through the real window:
// each choice must change exactly the controls of its table and nothing else.

#include "console/mainwindow.h"
#include "tests/console/consoletestkit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QtTest>

#include <memory>

using tavo::console::MainWindow;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;

namespace {
// The command table; the password rule's SELECT is in the chkSelect words.
const QMap<QString, kit::Expectations> &commandTables()
{
    // Rows shared by Read, Write and Lock. Words followed by @ hold only for the password states
    // named there: SELECT is expected enabled for "pwd" and disabled for "ff" or "blank". A
    // property without a word is expected to keep the value it had before the choice.
    static const kit::Expectations common{
        {ctl::fraParams, "shown"},
        {ctl::lblMutualAuth, "hidden"},
        {ctl::chkMutualAuth, "hidden"},
        {ctl::lblSelect, "shown"},
        {ctl::chkSelect, "shown unticked enabled@pwd disabled@ff|blank"},
        {ctl::txtPWD, "shown disabled grey"},
        {ctl::lblADR, "shown disabled"},
        {ctl::lblSerialNo, "hidden"},
        {ctl::lblCode, "hidden"},
        {ctl::txtSerialNo, "hidden"},
        {ctl::txtCode, "hidden"},
        {ctl::txtData10, "hidden"},
        {ctl::cmdContRead, "lightblue disabled"},
    };
    // Gaps in a table are expectations as well. Read has no row for lblPage or lblRPage, so both
    // must stay as they were, and Lock says "disabled" for lblPWD without shown or hidden, so its
    // visibility must not move. The option buttons have no rows either; the tests add those
    // themselves.
    static const QMap<QString, kit::Expectations> tables{
        {ctl::optRead, common + kit::Expectations{{ctl::cmbReadPage, "shown enabled white text=02"},
                                                  {ctl::cmbWritePage, "hidden"},
                                                  {ctl::cmbLockPage, "hidden"},
                                                  {ctl::lblData, "disabled"},
                                                  {ctl::txtData2, "shown disabled grey"},
                                                  {ctl::lblPWD, "hidden"},
                                                  {ctl::cmdRead, "yellow enabled"},
                                                  {ctl::cmdWrite, "lightblue disabled"},
                                                  {ctl::cmdLock, "lightblue disabled"}}},
        {ctl::optWrite, common + kit::Expectations{{ctl::lblPage, "enabled"},
                                                   {ctl::cmbReadPage, "hidden"},
                                                   {ctl::cmbWritePage, "shown enabled white text=02"},
                                                   {ctl::cmbLockPage, "hidden"},
                                                   {ctl::lblData, "shown enabled"},
                                                   {ctl::txtData2, "shown enabled white"},
                                                   {ctl::lblRPage, "shown"},
                                                   {ctl::lblPWD, "hidden"},
                                                   {ctl::cmdRead, "lightblue disabled"},
                                                   {ctl::cmdWrite, "yellow enabled"},
                                                   {ctl::cmdLock, "lightblue disabled"}}},
        {ctl::optLock, common + kit::Expectations{{ctl::lblPage, "enabled"},
                                                  {ctl::cmbReadPage, "hidden"},
                                                  {ctl::cmbWritePage, "hidden"},
                                                  {ctl::cmbLockPage, "shown enabled white text=02"},
                                                  {ctl::lblData, "hidden"},
                                                  {ctl::txtData2, "hidden"},
                                                  {ctl::lblRPage, "shown"},
                                                  {ctl::lblPWD, "disabled"},
                                                  {ctl::lblPageData, "hidden"},
                                                  {ctl::cmdRead, "lightblue disabled"},
                                                  {ctl::cmdWrite, "lightblue disabled"},
                                                  {ctl::cmdLock, "yellow enabled"}}},
    };
    // Callers look options up with value(), which gives an empty table for an option without one,
    // such as optContRead. The test would then expect nothing but the option buttons to change.
    return tables;
}

// Everything a command choice or the continuous read's choice may touch, and
// its neighbours, put in a state no choice produces, so that a control a
// choice must leave alone shows it.
void scramble(MainWindow &w, bool on)
{
    // The four option buttons are left out, so scrambling does not alter which command is chosen
    // and they can still take the focus. chkSelect is shown or hidden and enabled or disabled
    // here, but its tick is left to prepare().
    for (const QString &name :
         {ctl::fraParams,   ctl::lblMutualAuth, ctl::chkMutualAuth, ctl::lblSelect,   ctl::chkSelect, ctl::txtPWD,
          ctl::lblADR,      ctl::lblSerialNo,   ctl::lblCode,       ctl::txtSerialNo, ctl::txtCode,   ctl::lblPage,
          ctl::cmbReadPage, ctl::cmbWritePage,  ctl::cmbLockPage,   ctl::lblData,     ctl::txtData2,  ctl::txtData10,
          ctl::lblRPage,    ctl::lblPassWord,   ctl::lblPWD,        ctl::lblPageData, ctl::lblID,     ctl::lblManCode,
          ctl::cmdRead,     ctl::cmdWrite,      ctl::cmdLock,       ctl::cmdContRead}) {
        w.apply({on ? step::show(name) : step::hide(name), on ? step::enable(name) : step::disable(name)});
        // Labels, the frame and the two check boxes get no colour. Green is not among the colours
        // the tables ask for, so a control that should turn white, grey, yellow or light blue and
        // does not is noticed. White serves the same end on cmdContRead, whose tables ask for
        // light blue or yellow.
        if (!name.startsWith(QLatin1String("lbl")) && name != ctl::fraParams && name != ctl::chkSelect &&
            name != ctl::chkMutualAuth)
            // Green on cmdContRead is a running read, a state of its own.
            w.apply(step::colour(name, name == ctl::cmdContRead ? tavo::console::colours::White
                                                                : tavo::console::colours::Green));
    }
    // Page 11 differs from the 02 the tables expect, so a box that is not reset shows it. The
    // tables have no word for the text of txtData2 or the tick of chkMutualAuth, so 7E and that
    // tick must survive the choice.
    w.apply({on ? step::tick(ctl::chkMutualAuth) : step::untick(ctl::chkMutualAuth), step::text(ctl::cmbReadPage, "11"),
             step::text(ctl::cmbWritePage, "11"), step::text(ctl::cmbLockPage, "11"), step::text(ctl::txtData2, "7E")});
}

// Brings the window into one of the states a choice can start from.
void prepare(MainWindow &w, const QString &prior, const QString &password, bool ticked)
{
    // "at start" leaves the window as init() opened it. A text that matches none of the names
    // compared here also ends in scramble() with everything off, so a new prior needs its own
    // branch.
    if (prior == QLatin1String("after continuous read"))
        kit::click(w, ctl::optContRead);
    else if (prior == QLatin1String("after write"))
        kit::click(w, ctl::optWrite);
    else if (prior != QLatin1String("at start"))
        scramble(w, prior == QLatin1String("everything on"));
    // Set after the prior's own click, so that the choice under test is the first one made with
    // this password.
    w.apply(step::text(ctl::txtPWD, password));
    // Ticking changes SELECT's value and so runs its rule, which enables lblADR, txtPWD and
    // lblSelect. A ticked start from "everything off" therefore has those three enabled again.
    if (ticked)
        w.apply(step::tick(ctl::chkSelect)); // as a read's display would
}

// The password decides whether SELECT ends enabled, through the @ words of the tables. A single
// space and an empty text are different contents and get separate rows.
const QStringList passwords{"FF", " ", "", "A5"};
const QStringList priors{"at start", "after continuous read", "everything on", "everything off"};
} // namespace

// Apart from shouldAllowOnlyReadAtStart, the tests share one pattern: bring the window into a
// start state, take a snapshot, write the expected changes into that snapshot, act, and compare a
// new snapshot with it. Because the expectation starts from the real window, a change to a control
// that no table names fails the test too.
class CommandSelectionTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so no row inherits a window from another. If the
    // check fails, the test function is skipped, which is why the tests use m_window without
    // testing it.
    void init()
    {
        m_window = kit::shownWindow();
        QVERIFY(m_window);
    }
    // Runs even when a check ended the test early, so the old window is gone before init() makes
    // the next.
    void cleanup() { m_window.reset(); }

    void shouldSetTheWindowAsTheChosenCommandSays_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("prior");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ticked");
        // Three options, four priors, four passwords and two SELECT states give 3 x 4 x 4 x 2 = 96
        // rows. The quotes in the row name keep the space and the empty password apart.
        for (const QString &option : {ctl::optRead, ctl::optWrite, ctl::optLock})
            for (const QString &prior : priors)
                for (const QString &password : passwords)
                    for (bool ticked : {false, true})
                        QTest::addRow("%s %s password \"%s\"%s", qPrintable(option), qPrintable(prior),
                                      qPrintable(password), ticked ? " SELECT ticked" : "")
                            << option << prior << password << ticked;
    }
    void shouldSetTheWindowAsTheChosenCommandSays()
    {
        QFETCH(QString, option);
        QFETCH(QString, prior);
        QFETCH(QString, password);
        QFETCH(bool, ticked);
        MainWindow &w = *m_window;
        prepare(w, prior, password, ticked);

        // Must come after prepare() and before the click: it holds the values that controls
        // without a table row have to keep.
        kit::WindowState expected = kit::snapshot(w);
        // expectAll() writes the table into the snapshot and returns a text that has to be empty,
        // so trouble with a table stops the test here and is not mistaken for a fault of the
        // window.
        QCOMPARE(kit::expectAll(expected, commandTables().value(option), kit::passwordStateName(password)), QString());
        // The table leaves SELECT unticked. From a ticked start that is a change of value, so the
        // unticking rule is expected as well; from an unticked start no rule runs and its words
        // must not be added.
        if (ticked)
            QCOMPARE(kit::expectAll(expected, kit::selectRuleUnticked()), QString());
        QCOMPARE(kit::expect(expected, option, "ticked"), QString());
        // The four options exclude one another, whichever was chosen by the prior.
        for (const QString &other : {ctl::optRead, ctl::optWrite, ctl::optLock, ctl::optContRead})
            if (other != option)
                QCOMPARE(kit::expect(expected, other, "unticked"), QString());

        kit::click(w, option);
        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void shouldPrepareTheContinuousReadWhenChosen_data()
    {
        QTest::addColumn<QString>("prior");
        // "after write" takes the place of "after continuous read" here, since choosing the
        // continuous read when it is already chosen would change nothing.
        for (const QString &prior : {QStringLiteral("at start"), QStringLiteral("after write"),
                                     QStringLiteral("everything on"), QStringLiteral("everything off")})
            QTest::newRow(qPrintable(prior)) << prior;
    }
    void shouldPrepareTheContinuousReadWhenChosen()
    {
        QFETCH(QString, prior);
        MainWindow &w = *m_window;
        // Password and SELECT are fixed because this table has no words for them; both must simply
        // stay as they are.
        prepare(w, prior, " ", false);
        kit::WindowState expected = kit::snapshot(w);
        // Of the parameters only fraParams is named. The page boxes, the password box and SELECT
        // have no row, so hiding the frame must not come with changes to their own settings.
        const kit::Expectations table{{ctl::fraParams, "hidden"},
                                      {ctl::cmdRead, "lightblue disabled"},
                                      {ctl::cmdWrite, "lightblue disabled"},
                                      {ctl::cmdLock, "lightblue disabled"},
                                      {ctl::cmdContRead, "yellow enabled"},
                                      {ctl::lblPageData, "hidden"},
                                      {ctl::optContRead, "ticked"},
                                      {ctl::optRead, "unticked"},
                                      {ctl::optWrite, "unticked"},
                                      {ctl::optLock, "unticked"}};
        QCOMPARE(kit::expectAll(expected, table), QString());

        kit::click(w, ctl::optContRead);
        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Looks at the window straight from init(), with no prepare(), because a click or a scramble
    // would replace the state in question.
    void shouldAllowOnlyReadAtStart()
    {
        MainWindow &w = *m_window;
        for (const QString &button : {ctl::cmdWrite, ctl::cmdLock, ctl::cmdContRead})
            QVERIFY2(!w.control(button)->isEnabled(), qPrintable(button));
        QVERIFY(w.control(ctl::cmdRead)->isEnabled());
    }

    void shouldFollowSelectOnEveryChangeOfItsValue_data()
    {
        QTest::addColumn<bool>("byOperator");
        QTest::addColumn<bool>("tick");
        QTest::newRow("operator ticks") << true << true;
        QTest::newRow("operator unticks") << true << false;
        QTest::newRow("program ticks") << false << true;
        QTest::newRow("program unticks") << false << false;
    }
    void shouldFollowSelectOnEveryChangeOfItsValue()
    {
        QFETCH(bool, byOperator);
        QFETCH(bool, tick);
        MainWindow &w = *m_window;
        // The password has to be there before Write is chosen, since the choice decides from it
        // whether SELECT is enabled. The choice also leaves SELECT unticked, which is the start
        // the ticking rows need.
        w.apply(step::text(ctl::txtPWD, "A5")); // a known password: SELECT can be ticked
        kit::click(w, ctl::optWrite);
        // The unticking rows need the opposite start, so one click ticks SELECT first.
        if (!tick)
            kit::click(w, ctl::chkSelect);
        // Guards the start: if SELECT already had its target value, no change would happen and the
        // rule would go untested.
        QCOMPARE(w.isTicked(ctl::chkSelect), !tick);

        kit::WindowState expected = kit::snapshot(w);
        const kit::Expectations rule =
            tick ? kit::Expectations{{ctl::chkSelect, "ticked"},
                                     {ctl::lblADR, "enabled"},
                                     {ctl::txtPWD, "enabled white"},
                                     {ctl::lblSelect, "enabled"}}
                 : kit::Expectations{{ctl::chkSelect, "unticked"}} + kit::selectRuleUnticked();
        QCOMPARE(kit::expectAll(expected, rule), QString());

        // The same expectation serves both ways, so the rule must hang on the change of value and
        // not on the operator's click.
        if (byOperator)
            kit::click(w, ctl::chkSelect);
        else
            w.apply(tick ? step::tick(ctl::chkSelect) : step::untick(ctl::chkSelect));
        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void shouldRunNoRuleWhenSelectKeepsItsValue()
    {
        MainWindow &w = *m_window;
        // Enables the controls that ticking would enable while SELECT stays unticked, so that a
        // rule run by mistake has something to change.
        w.apply({step::enable(ctl::lblADR), step::enable(ctl::txtPWD), step::enable(ctl::lblSelect)});
        const kit::WindowState before = kit::snapshot(w);
        w.apply(step::untick(ctl::chkSelect)); // already unticked
        const QString wrong = kit::differences(kit::snapshot(w), before);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void shouldClearOnlyTheResponseAndItsHeadings()
    {
        MainWindow &w = *m_window;
        // Some text must stand in the response, or clearing it could not be told from doing
        // nothing.
        w.apply(step::text(ctl::txtResp, " 01 FF   Unlocked\r\n"));
        // Six headings are shown but the table below hides four. lblRPage and lblPassWord have no
        // row, so they must still be shown after CLEAR.
        for (const QString &heading :
             {ctl::lblRPage, ctl::lblPassWord, ctl::lblPWD, ctl::lblPageData, ctl::lblID, ctl::lblManCode})
            w.apply(step::show(heading));
        kit::ContinuousReadRig contRead(w);
        // Started before the snapshot, so whatever the running read does to the window is already
        // part of the expectation.
        QVERIFY(contRead.read.start()); // a continuous read is running
        kit::WindowState expected = kit::snapshot(w);
        const kit::Expectations table{{ctl::txtResp, "text="},
                                      {ctl::lblPageData, "hidden"},
                                      {ctl::lblID, "hidden"},
                                      {ctl::lblManCode, "hidden"},
                                      {ctl::lblPWD, "hidden"}};
        QCOMPARE(kit::expectAll(expected, table), QString());

        kit::click(w, ctl::cmdClear);
        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Clearing must not stop the read, so its timer is checked on its own after the window has
        // been compared.
        QVERIFY(w.timer2()->isActive());
    }

    void shouldSetTheWindowAsTheChosenCommandSaysHoweverItIsChosen_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("way");
        // One row for each way and option picked, not every combination. Each row must end in the
        // same window as a mouse click on that option.
        QTest::newRow("optWrite by the accessible Toggle") << ctl::optWrite << "accessible";
        QTest::newRow("optLock by toggle()") << ctl::optLock << "toggle";
        QTest::newRow("optWrite by Down from optRead") << ctl::optWrite << "Down";
        QTest::newRow("optLock by Space") << ctl::optLock << "Space";
        QTest::newRow("optRead by the accessible Toggle after Write") << ctl::optRead << "accessible";
    }
    void shouldSetTheWindowAsTheChosenCommandSaysHoweverItIsChosen()
    {
        QFETCH(QString, option);
        QFETCH(QString, way);
        MainWindow &w = *m_window;
        // A widget gets the keyboard focus only in an active window, and the key rows below wait
        // for it.
        kit::activate(w);
        // Moves the choice away from Read first, so that choosing Read is a change.
        if (option == ctl::optRead)
            kit::click(w, ctl::optWrite);
        // With everything off the choice has to show and enable what it needs. SELECT starts
        // ticked, so the unticking rule is expected in every row, without the condition the click
        // test has. The "pwd" state below belongs to this A5.
        prepare(w, "everything off", "A5", true);
        kit::WindowState expected = kit::snapshot(w);
        QCOMPARE(kit::expectAll(expected, commandTables().value(option), "pwd"), QString());
        QCOMPARE(kit::expectAll(expected, kit::selectRuleUnticked()), QString());
        for (const QString &other : {ctl::optRead, ctl::optWrite, ctl::optLock, ctl::optContRead})
            QCOMPARE(kit::expect(expected, other, other == option ? "ticked" : "unticked"), QString());

        auto *button = qobject_cast<QAbstractButton *>(w.control(option));
        if (way == QLatin1String("accessible")) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else if (way == QLatin1String("toggle")) {
            // toggle() changes the checked state without emitting clicked(), so a window that
            // listened to clicks alone would miss this choice.
            button->toggle();
        } else if (way == QLatin1String("Down")) {
            // The key goes to optRead, not to the option under test: the arrow moves the choice on
            // to the neighbouring button, which this row expects to be optWrite.
            QWidget *from = w.control(ctl::optRead);
            from->setFocus();
            QTRY_VERIFY(from->hasFocus());
            QTest::keyClick(from, Qt::Key_Down);
        } else {
            // Reached for any other text in "way", so a new way needs a branch above. The wait
            // lets pending events deliver the focus before the key is sent.
            button->setFocus();
            QTRY_VERIFY(button->hasFocus());
            QTest::keyClick(button, Qt::Key_Space);
        }
        const QString wrong = kit::differences(kit::snapshot(w), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

private:
    // Owned from init() to cleanup(); the references the tests take to it must not outlive their
    // row.
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(CommandSelectionTest)
#include "tst_console_commandselection.moc"
