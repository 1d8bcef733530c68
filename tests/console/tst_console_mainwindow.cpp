// The main window at start, and the window as the layers below see it: the
// steps it applies and reads back, and the signals it gives for the commands.

#include "console/cueplayer.h"
#include "console/mainwindow.h"
#include "console/messages.h"
#include "core/logbook.h"
#include "tests/console/consoletestkit.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

// Runs a Qt Test suite on a main window built afresh by init() for each test and each data row,
// and dropped by cleanup(). The tests drive the window with steps passed to apply() or with
// simulated clicks, keys and wheel turns, then read it back through control(), text(), isTicked(),
// background() and the accessibility interfaces, or count its signals with spies. A method ending
// in _data fills a table of rows first, and the method of the same name then runs once per row,
// fetching the columns by name. The two metatype declarations let steps and colours travel in such
// columns.
Q_DECLARE_METATYPE(tavo::console::Step)
Q_DECLARE_METATYPE(tavo::console::Rgb)

using tavo::console::MainWindow;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;

namespace {
// The table of controls at start. State words as in the kit; colour
// is the background ("face" is the palette's button face), ink the colour of
// the text or caption; no font means the window's, Arial 8.4.
struct Initial {
    // Used both to look the control up and as the name of the data row, so a failure names the
    // control it is about.
    const char *name;
    const char *state;
    // Checked for every row, even when empty: "" means the control must start with no text.
    const char *text;
    // Left empty, the background is not checked, because the expected state keeps whatever colour
    // the window really has.
    const char *colour = "";
    // Left empty, the text colour is not checked.
    const char *ink = "";
    // Unlike colour and ink, an empty font is still checked, against Arial 8.4.
    const char *font = "";
    // Left empty, the alignment is not checked.
    const char *align = "";
};

// The names here must match the window's named controls exactly, one row each:
// shouldCoverEveryNamedControlInTheStartTable() compares the two lists, so a control added to or
// taken from the window needs the same change here.
const Initial initialTable[] = {
    {"frmMain", "shown enabled", "   TAVO Demonstration Program", "grey", "", "Arial 8.4"},
    {"fraLogo", "shown enabled", "", "grey"},
    {"lblRFID", "shown enabled", "RFID", "", "red", "Arial 16.2 bold"},
    {"imgLogo", "shown enabled", ""},
    {"fraCommand", "shown enabled", " Select ", "grey", "darkblue", "Arial 9.6"},
    {"Label1", "shown enabled", "  Send", "", "darkblue", "Arial 9.6"},
    {"optRead", "shown enabled ticked", ""},
    {"cmdRead", "shown enabled", "READ PAGE", "yellow", "", "Arial 9.6"},
    {"optWrite", "shown enabled unticked", ""},
    {"cmdWrite", "shown disabled", "WRITE PAGE", "lightblue", "", "Arial 9.6"},
    {"optLock", "shown enabled unticked", ""},
    {"cmdLock", "shown disabled", "LOCK PAGE", "lightblue", "", "Arial 10.2"},
    {"optContRead", "shown enabled unticked", ""},
    {"cmdContRead", "shown disabled", "CONT. READ (Page 3)", "lightblue", "", "Arial 10.2"},
    {"cmdClear", "shown enabled", "CLEAR", "", "", "MS Sans Serif 7.8"},
    {"Frame1", "shown enabled", " Response", "grey", "darkblue", "Arial 11.4"},
    {"txtResp", "shown enabled", "", "", "", "Courier New 11.4"},
    {"lblRPage", "hidden enabled", "PAGE"},
    {"lblPassWord", "hidden enabled", "PWD"},
    {"lblPWD", "hidden enabled", "PWD"},
    {"lblPageData", "hidden enabled", "DATA"},
    {"lblID", "hidden enabled", "SERIAL No."},
    {"lblManCode", "hidden enabled", " MFG CODE", "", "", "Arial 7.2", "centre"},
    {"fraParams", "shown enabled", "", "grey"},
    {"Label2", "shown enabled", " Parameters", "", "darkblue", "Arial 10.8"},
    {"lblSelect", "shown disabled", "SELECT", "", "", "Arial 9.6"},
    {"chkSelect", "shown enabled unticked", "", "", "", "Arial 9.6"},
    {"lblADR", "shown disabled", "PWD", "", "", "Arial 9.6"},
    {"txtPWD", "shown disabled", " ", "face", "", "Courier New 10.8", "centre"},
    {"lblPage", "shown enabled", "PAGE", "", "", "Arial 9.6"},
    {"cmbReadPage", "shown enabled", "01", "", "", "Courier New 12"},
    {"cmbWritePage", "hidden enabled", "01", "", "", "Courier New 12"},
    {"cmbLockPage", "hidden enabled", "01", "white", "", "Courier New 12"},
    {"lblData", "shown disabled", "DATA", "", "", "Arial 10.2"},
    {"txtData2", "shown disabled", "", "face", "", "Courier New 12", "centre"},
    {"txtData10", "hidden disabled", "", "face", "", "Courier New 10.8", "centre"},
    {"lblSerialNo", "hidden enabled", "SERIAL NO.", "", "", "Arial 10.2"},
    {"txtSerialNo", "hidden enabled", "", "face", "", "Courier New 10.8", "centre"},
    {"lblCode", "hidden enabled", "MFG CODE", "", "", "Arial 7.8", "centre"},
    {"txtCode", "hidden enabled", "", "face", "", "Courier New 10.8", "centre"},
    {"lblMutualAuth", "hidden disabled", "SPECIAL ADDRESSING", "", "", "Arial 10.2", "centre"},
    {"chkMutualAuth", "hidden disabled ticked", ""},
    {"fraCommsPorts", "shown enabled", "Comm", "", "blue"},
    {"cmbComms", "shown enabled", "1", "red", "", "Arial 10.2"},
    {"lblReader", "shown enabled", "", "", "", "Arial 9.6"},
    {"txtVersion", "shown enabled", "", "grey", "darkblue", "Arial 10.8", "right"},
};

// Brings a Qt colour into the console's own type so that palette colours can be compared with the
// named ones; the alpha channel is dropped.
tavo::console::Rgb rgb(const QColor &c) { return {c.red(), c.green(), c.blue()}; }

// Qt paints the text of edit boxes with the palette's Text role, and that of labels and group box
// captions with WindowText. The rows that give an ink are of these kinds; a push button paints
// with ButtonText, so a row giving ink for one would need another branch here.
QColor ink(const QWidget *widget)
{
    const bool isBox = qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
    return widget->palette().color(isBox ? QPalette::Text : QPalette::WindowText);
}

// Only labels and line edits are looked at. Any other widget gives an empty alignment, which fails
// both the "centre" and the "right" check, so a row with an align word must name one of these two
// kinds.
Qt::Alignment alignmentOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->alignment();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->alignment();
    return {};
}
} // namespace

// Qt Test finds the tests by listing the private slots: init and cleanup are hooks, names ending
// in _data supply rows, and any other private slot added here runs as a test.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so no test sees what another did to the window.
    // If the check fails here, Qt Test skips the test function, which may therefore use m_window
    // without checking it.
    void init()
    {
        m_window = kit::shownWindow();
        QVERIFY(m_window);
    }
    void cleanup()
    {
        // The handler is shared by the whole program, and the one set in
        // shouldShowMessagesThroughTheMessagePlace() holds a reference to a list local to that
        // test. It must be taken out here, since that list is already gone by now.
        tavo::console::setMessageHandler({});
        m_window.reset();
    }

    void shouldStartEveryControlInItsStartState_data()
    {
        // The row travels as an index, as Initial is not declared as a metatype and so cannot be a
        // column itself.
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(initialTable)); ++i)
            QTest::newRow(initialTable[i].name) << i;
    }
    void shouldStartEveryControlInItsStartState()
    {
        QFETCH(int, row);
        const Initial &want = initialTable[row];
        MainWindow &w = *m_window;
        const QString name = QString::fromLatin1(want.name);
        QWidget *widget = w.control(name);
        QVERIFY(widget);

        // The expected state starts as a copy of the real one and the table's values are then laid
        // over it. What the row leaves open stays equal on both sides, so it cannot fail the
        // comparison further down.
        kit::WindowState expected{{name, kit::stateOf(w, name)}};
        QCOMPARE(kit::expect(expected, name, QString::fromLatin1(want.state)), QString());
        expected[name].text = QString::fromLatin1(want.text);
        const QString colour = QString::fromLatin1(want.colour);
        // The button face is taken from the window's palette at run time because it depends on the
        // style, so it has no fixed colour to compare with.
        if (colour == QLatin1String("face"))
            expected[name].colour = rgb(w.palette().color(QPalette::Button));
        else if (!colour.isEmpty())
            QCOMPARE(kit::expect(expected, name, colour), QString());
        // Both sides are compared as descriptions, so that a failure prints the two whole states
        // and not merely that they differ.
        QCOMPARE(kit::describe(kit::stateOf(w, name)), kit::describe(expected[name]));

        const QString inkName = QString::fromLatin1(want.ink);
        if (!inkName.isEmpty()) {
            // An ink word missing from this map would be compared with a default Rgb instead of
            // being reported, so a new word in the table needs an entry here too.
            const QMap<QString, tavo::console::Rgb> inks{{"red", tavo::console::colours::Red},
                                                         {"darkblue", tavo::console::colours::DarkBlue},
                                                         {"blue", tavo::console::colours::Blue}};
            QCOMPARE(rgb(ink(widget)), inks.value(inkName));
        }

        // The size is the last word, or the one before "bold", and the family is everything in
        // front of it. "Courier New 10.8" gives sizeAt 2 and the family "Courier New"; "Arial 16.2
        // bold" gives sizeAt 1 and the family "Arial".
        const QStringList font = QString::fromLatin1(*want.font ? want.font : "Arial 8.4").split(QLatin1Char(' '));
        const bool bold = font.last() == QLatin1String("bold");
        const qsizetype sizeAt = font.size() - (bold ? 2 : 1);
        QCOMPARE(widget->font().family(), font.mid(0, sizeAt).join(QLatin1Char(' ')));
        // Sizes such as 8.4 have no exact binary form, so they are compared with a tolerance. A
        // font set in pixels reports a point size of -1 and fails here.
        QVERIFY2(qFuzzyCompare(widget->font().pointSizeF(), font.at(sizeAt).toDouble()),
                 qPrintable(QString::number(widget->font().pointSizeF())));
        QCOMPARE(widget->font().bold(), bold);

        const QString align = QString::fromLatin1(want.align);
        // The mask removes the vertical bits, which labels and line edits usually carry as well;
        // without it a text centred both ways would not equal AlignHCenter.
        if (align == QLatin1String("centre"))
            QCOMPARE(alignmentOf(widget) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        else if (align == QLatin1String("right"))
            QVERIFY(alignmentOf(widget) & Qt::AlignRight);

        // The form name is also given out as the accessible description, so tools that cannot see
        // the objectName can still find the control.
        QCOMPARE(widget->accessibleDescription(), name);
    }

    void shouldCoverEveryNamedControlInTheStartTable()
    {
        // Every control the window really has under a name of the window's
        // kinds (a kind prefix, or a form-designer default name) has a start row.
        QStringList inTable;
        for (const Initial &i : initialTable)
            inTable << QString::fromLatin1(i.name);
        // A kind prefix must be followed by a capital or a digit, and Label or Frame by digits up
        // to the end. This keeps out the helper widgets Qt creates inside combo boxes and scroll
        // areas, such as qt_scrollarea_viewport.
        static const QRegularExpression controlName(
            QStringLiteral("^((fra|lbl|img|opt|cmd|txt|chk|cmb)[A-Z0-9]|(Label|Frame)[0-9]+$)"));
        // findChildren() does not return the window itself, so its name is put in by hand to meet
        // the frmMain row.
        QStringList inWindow{m_window->objectName()};
        for (const QWidget *widget : m_window->findChildren<QWidget *>()) {
            if (controlName.match(widget->objectName()).hasMatch())
                inWindow << widget->objectName();
        }
        // Sorting makes the order of the widgets irrelevant while duplicates still count: a name
        // used by two controls appears twice in the window's list and fails against its single
        // row.
        inTable.sort();
        inWindow.sort();
        QCOMPARE(inWindow, inTable);
    }

    void shouldBeAFixedUncloseableWindowInTheMiddleOfTheScreen()
    {
        MainWindow &w = *m_window;
        QCOMPARE(w.objectName(), ctl::frmMain);
        // Equal minimum and maximum sizes are what make the window fixed: no resize can take
        // effect.
        QCOMPARE(w.minimumSize(), QSize(597, 418));
        QCOMPARE(w.maximumSize(), QSize(597, 418));
        const Qt::WindowFlags flags = w.windowFlags();
        // This flag turns off the default title bar hints, so that only buttons asked for by name
        // appear; the loop then makes sure that none of these four was asked for.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint})
            QVERIFY(!(flags & button));
        const QPoint screenCentre = w.screen()->availableGeometry().center();
        // The distance is the horizontal plus the vertical offset, so 15 across and 20 down gives
        // 35 and passes. The slack is needed because geometry() leaves out the window frame.
        QVERIFY((w.geometry().center() - screenCentre).manhattanLength() < 40);
        QCOMPARE(w.style()->name(), QStringLiteral("fusion"));
        // A child widget can be given a style of its own, so the style is checked on a button as
        // well as on the window.
        QCOMPARE(w.control(ctl::cmdRead)->style()->name(), QStringLiteral("fusion"));
    }

    void shouldHaveTheConsoleMenus()
    {
        MainWindow &w = *m_window;
        auto *file = w.findChild<QMenu *>(ctl::mnuFile);
        QVERIFY(file);
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QCOMPARE(file->accessibleDescription(), ctl::mnuFile);
        QList<QAction *> fileEntries{w.action(ctl::mnuLog), w.action(ctl::mnuSound), w.action(ctl::mnuExit)};
        // Comparing the whole list fixes the order of the entries too, and a separator would fail
        // it, since that is an action as well.
        QCOMPARE(file->actions(), fileEntries);
        // A menu sits in the menu bar as its menuAction(), whereas About is a plain action there
        // and opens no menu.
        QCOMPARE(w.menuBar()->actions(), (QList<QAction *>{file->menuAction(), w.action(ctl::mnuAbout)}));

        QCOMPARE(w.action(ctl::mnuLog)->text(), QStringLiteral("Logfile"));
        QVERIFY(w.action(ctl::mnuLog)->isCheckable());
        QVERIFY(!w.isTicked(ctl::mnuLog));
        QCOMPARE(w.action(ctl::mnuSound)->text(), QStringLiteral("&Sound"));
        QVERIFY(w.action(ctl::mnuSound)->isCheckable());
        QVERIFY(w.isTicked(ctl::mnuSound));
        QCOMPARE(w.action(ctl::mnuExit)->text(), QStringLiteral("&Exit"));
        QCOMPARE(w.action(ctl::mnuAbout)->text(), QStringLiteral("&About"));
    }

    void shouldHaveBothTimersStopped()
    {
        MainWindow &w = *m_window;
        // The timers are read with the kit's continuous read rig in place on the window, so
        // putting it there must not start either of them.
        const kit::ContinuousReadRig contRead(w);
        QCOMPARE(w.timer1()->objectName(), ctl::Timer1);
        QCOMPARE(w.timer1()->interval(), 1000);
        QVERIFY(!w.timer1()->isActive());
        QVERIFY(!w.timer1()->isSingleShot());
        QCOMPARE(w.timer2()->objectName(), ctl::Timer2);
        QCOMPARE(w.timer2()->interval(), 200);
        QVERIFY(!w.timer2()->isActive());
        QVERIFY(!w.timer2()->isSingleShot());
    }

    void shouldOfferThePageAndPortLists()
    {
        MainWindow &w = *m_window;
        // A control that is missing or not a combo box gives an empty list, so the comparison
        // fails with a readable message instead of a crash on a null pointer.
        auto entries = [&](const QString &name) {
            auto *box = qobject_cast<QComboBox *>(w.control(name));
            QStringList list;
            for (int i = 0; box && i < box->count(); ++i)
                list << box->itemText(i);
            return list;
        };
        // Page 03 is absent here, as it is offered for reading only. Writing and locking share one
        // list.
        const QStringList writeLock{"01", "02", "08", "09", "10", "11", "12"};
        QCOMPARE(entries(ctl::cmbReadPage), (QStringList{"01", "02", "03", "08", "09", "10", "11", "12"}));
        QCOMPARE(entries(ctl::cmbWritePage), writeLock);
        QCOMPARE(entries(ctl::cmbLockPage), writeLock);
        QStringList ports;
        for (int i = 1; i <= 50; ++i)
            ports << QString::number(i);
        QCOMPARE(entries(ctl::cmbComms), ports);
        QCOMPARE(w.control(ctl::cmbComms)->toolTip(), QStringLiteral("Select COM Port"));
        for (const QString &name : {ctl::cmbReadPage, ctl::cmbWritePage, ctl::cmbLockPage, ctl::cmbComms}) {
            auto *box = qobject_cast<QComboBox *>(w.control(name));
            QVERIFY2(box->isEditable(), qPrintable(name));
            // Without NoInsert, an editable combo box adds typed text to its list when Return is
            // pressed, and the fixed lists checked above would grow.
            QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
        }
    }

    void shouldShowPicturesAndAScrollingResponseBox()
    {
        MainWindow &w = *m_window;
        auto *logo = qobject_cast<QLabel *>(w.control(ctl::imgLogo));
        QVERIFY(!logo->pixmap().isNull());
        QVERIFY(logo->hasScaledContents());
        // A null pixmap here would mean that the image was not built into the program under this
        // resource path.
        QVERIFY(!QPixmap(QStringLiteral(":/images/emblem.png")).isNull());

        auto *response = qobject_cast<QPlainTextEdit *>(w.control(ctl::txtResp));
        QVERIFY(response->isReadOnly());
        QCOMPARE(response->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!qobject_cast<QLineEdit *>(w.control(ctl::txtVersion))->hasFrame());

        const QList<QRadioButton *> options = w.findChildren<QRadioButton *>();
        QCOMPARE(options.size(), 4);
        // Qt makes radio buttons exclusive only among those with the same parent. One option
        // placed in another frame could stay ticked beside the rest, so all four must share a
        // parent.
        for (QRadioButton *option : options)
            QVERIFY(option->autoExclusive() && option->parentWidget() == options.first()->parentWidget());
    }

    void shouldReadBackWhatAStepSets_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<tavo::console::Step>("step");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<tavo::console::Rgb>("colour");

        // The text is compared for every row, but ticked and colour only when the step sets that
        // property, so the defaults stand for "not looked at".
        auto row = [](const char *name, const QString &control, const tavo::console::Step &s, const QString &text,
                      bool ticked = false, tavo::console::Rgb colour = {}) {
            QTest::newRow(name) << control << s << text << ticked << colour;
        };
        row("text box", ctl::txtPWD, step::text(ctl::txtPWD, "A5"), "A5");
        row("label", ctl::lblReader, step::text(ctl::lblReader, "Pellix"), "Pellix");
        row("command button", ctl::cmdContRead, step::text(ctl::cmdContRead, "STOP CONT. READ"), "STOP CONT. READ");
        row("combo box entry", ctl::cmbComms, step::text(ctl::cmbComms, "7"), "7");
        // "?" is not in the port list while "7" above is. Both must read back, so text() cannot
        // rely on the selected entry alone.
        row("combo box other text", ctl::cmbComms, step::text(ctl::cmbComms, "?"), "?");
        row("frame caption", ctl::Frame1, step::text(ctl::Frame1, " Other"), " Other");
        row("response with line ends", ctl::txtResp, step::text(ctl::txtResp, " 12  34   567890\r\n No Tag Found\r\n"),
            " 12  34   567890\r\n No Tag Found\r\n");
        row("response emptied", ctl::txtResp, step::text(ctl::txtResp, QString()), QString());
        row("check box ticked", ctl::chkMutualAuth, step::tick(ctl::chkMutualAuth), QString(), true);
        row("check box unticked", ctl::chkMutualAuth, step::untick(ctl::chkMutualAuth), QString(), false);
        // Sound starts ticked and Logfile unticked, so each of these two rows changes its entry.
        // The expected text keeps the ampersand that marks the shortcut key.
        row("menu entry unticked", ctl::mnuSound, step::untick(ctl::mnuSound), "&Sound", false);
        row("menu entry ticked", ctl::mnuLog, step::tick(ctl::mnuLog), "Logfile", true);
        // In the colour rows the expected text is the control's start text: a new background must
        // leave the text as it was.
        row("button colour", ctl::cmdContRead, step::colour(ctl::cmdContRead, tavo::console::colours::Green),
            "CONT. READ (Page 3)", false, tavo::console::colours::Green);
        row("text box colour", ctl::txtData10, step::colour(ctl::txtData10, tavo::console::colours::White), "", false,
            tavo::console::colours::White);
        row("combo box colour", ctl::cmbComms, step::colour(ctl::cmbComms, tavo::console::colours::Yellow), "1", false,
            tavo::console::colours::Yellow);
        row("response box colour", ctl::txtResp, step::colour(ctl::txtResp, tavo::console::colours::LightGrey), "",
            false, tavo::console::colours::LightGrey);
        row("label colour", ctl::lblReader, step::colour(ctl::lblReader, tavo::console::colours::Green), "", false,
            tavo::console::colours::Green);
        row("frame colour", ctl::fraParams, step::colour(ctl::fraParams, tavo::console::colours::White), "", false,
            tavo::console::colours::White);
    }
    void shouldReadBackWhatAStepSets()
    {
        QFETCH(QString, control);
        // This local variable hides the namespace alias of the same name, so step::text() and its
        // siblings cannot be called in this method.
        QFETCH(tavo::console::Step, step);
        QFETCH(QString, text);
        QFETCH(bool, ticked);
        QFETCH(tavo::console::Rgb, colour);
        MainWindow &w = *m_window;
        w.apply(step);
        QCOMPARE(w.text(control), text);
        // std::get throws if the variant holds another kind of step, so only steps that set a
        // property may be rows of this test; a cue or StartClock would not do.
        if (std::get<tavo::console::SetProperty>(step).prop == tavo::console::Prop::Ticked)
            QCOMPARE(w.isTicked(control), ticked);
        if (std::get<tavo::console::SetProperty>(step).prop == tavo::console::Prop::Background)
            QCOMPARE(w.background(control), colour);
    }

    void shouldShowTheResponseLineEndsAsLineBreaks()
    {
        MainWindow &w = *m_window;
        w.apply(step::text(ctl::txtResp, " Timeout - No response\r\n A\r\n"));
        auto *response = qobject_cast<QPlainTextEdit *>(w.control(ctl::txtResp));
        // The box holds plain newlines, while text() gives back the "\r\n" that was set, as the
        // "response with line ends" row checks. Code that reads the widget directly must not
        // expect carriage returns.
        QCOMPARE(response->toPlainText(), QStringLiteral(" Timeout - No response\n A\n"));
        // Two line ends make three blocks, as the empty line after the last one counts too.
        QCOMPARE(response->blockCount(), 3);
    }

    void shouldShowAndEnableControlsAndMenuEntries()
    {
        MainWindow &w = *m_window;
        // One call takes a whole list of steps, and the same disable step serves a widget and a
        // menu entry. isVisible() is true only when all parents are shown too, so the label has to
        // be really on show.
        w.apply({step::show(ctl::lblPWD), step::disable(ctl::cmdRead), step::disable(ctl::mnuLog)});
        QVERIFY(w.control(ctl::lblPWD)->isVisible());
        QVERIFY(!w.control(ctl::cmdRead)->isEnabled());
        QVERIFY(!w.action(ctl::mnuLog)->isEnabled());
        w.apply({step::hide(ctl::lblPWD), step::enable(ctl::cmdRead)});
        QVERIFY(!w.control(ctl::lblPWD)->isVisible());
        QVERIFY(w.control(ctl::cmdRead)->isEnabled());
    }

    void shouldWarnAboutAControlThatDoesNotExist()
    {
        MainWindow &w = *m_window;
        // The expected warning has to be announced before the call that causes it. The test also
        // fails if the warning never comes, so both writing to and reading from an unknown control
        // must give it.
        QTest::ignoreMessage(QtWarningMsg, "no control named cmdNothing");
        w.apply(step::text(QStringLiteral("cmdNothing"), QStringLiteral("x")));
        QTest::ignoreMessage(QtWarningMsg, "no control named txtNothing");
        QCOMPARE(w.text(QStringLiteral("txtNothing")), QString());
    }

    void shouldMoveTheFocusOnlyToAControlThatCanTakeIt_data()
    {
        QTest::addColumn<tavo::console::Steps>("before");
        QTest::addColumn<bool>("moves");
        QTest::newRow("enabled and shown") << tavo::console::Steps{} << true;
        QTest::newRow("disabled") << tavo::console::Steps{step::disable(ctl::cmdRead)} << false;
        QTest::newRow("hidden") << tavo::console::Steps{step::hide(ctl::cmdRead)} << false;
        // The button's own flag is untouched here, yet it is invisible because its frame is. A
        // check of the button's own hidden flag alone would let the focus through.
        QTest::newRow("inside a hidden frame") << tavo::console::Steps{step::hide(ctl::fraCommand)} << false;
    }
    void shouldMoveTheFocusOnlyToAControlThatCanTakeIt()
    {
        QFETCH(tavo::console::Steps, before);
        QFETCH(bool, moves);
        MainWindow &w = *m_window;
        // The focus is parked elsewhere first, so that finding it on the READ PAGE button can only
        // be the work of the focus step.
        w.control(ctl::cmbComms)->setFocus();
        w.apply(before);
        w.apply(step::focus(ctl::cmdRead));
        // focusWidget() names the child that has the focus or would get it once the window is
        // activated, so the result does not depend on the window being active.
        QCOMPARE(w.focusWidget() == w.control(ctl::cmdRead), moves);
    }

    void shouldTickTheClockOnceStarted()
    {
        MainWindow &w = *m_window;
        w.timer1()->setInterval(10); // the tick, not the second, is under test
        // The second may turn over while the clock starts. The text is therefore accepted if it
        // equals the time taken here or the time at the moment of the check.
        const QString before = tavo::core::timeOfDay();
        w.apply(tavo::console::StartClock{});
        QVERIFY(w.timer1()->isActive());
        QTRY_VERIFY(!w.text(ctl::txtVersion).isEmpty());
        QVERIFY(w.text(ctl::txtVersion) == before || w.text(ctl::txtVersion) == tavo::core::timeOfDay());
        QVERIFY(w.timer1()->isActive());
        // Overwriting the clock and waiting for the text to go shows that the ticking goes on
        // after the first tick, and that the next tick replaces whatever else was in the box.
        w.apply(step::text(ctl::txtVersion, " Bad Checksum"));
        QTRY_VERIFY(w.text(ctl::txtVersion) != QStringLiteral(" Bad Checksum"));
    }

    void shouldPlayCuesOnlyThroughAPlayer()
    {
        // The spy can record the cue as a signal argument, and value() can take it out again, only
        // when its type is known to the meta-object system.
        qRegisterMetaType<tavo::console::Cue>();
        tavo::console::CuePlayer player;
        player.setSoundOff(QStringLiteral("0"));
        QSignalSpy started(&player, &tavo::console::CuePlayer::cueStarted);
        // The shared window has no player, so this test builds its own. The player is declared
        // first and therefore outlives the window that holds a pointer to it.
        MainWindow withPlayer(&player);
        withPlayer.apply(step::cue(tavo::console::Cue::NoReply));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first().value<tavo::console::Cue>(), tavo::console::Cue::NoReply);
        m_window->apply(step::cue(tavo::console::Cue::Success)); // no player: nothing to play, nothing breaks
        QCOMPARE(started.size(), 1);
    }

    void shouldShowMessagesThroughTheMessagePlace()
    {
        QList<QPair<tavo::console::Icon, QString>> shown;
        // The handler has to be in place before the step is applied, as the message is expected to
        // have arrived by the time apply() returns.
        tavo::console::setMessageHandler([&](tavo::console::Icon icon, const QString &text) {
            shown.append({icon, text});
        });
        m_window->apply(step::message(tavo::console::Icon::Information, "Error code 13"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first, tavo::console::Icon::Information);
        QCOMPARE(shown.first().second, QStringLiteral("Error code 13"));
    }

    void shouldSignalWhatTheOperatorAsksFor_data()
    {
        QTest::addColumn<QString>("control");
        // SIGNAL() turns a signature into text, which lets one column carry different signals and
        // QSignalSpy look each of them up by name.
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("READ PAGE") << ctl::cmdRead << QByteArray(SIGNAL(readClicked()));
        QTest::newRow("WRITE PAGE") << ctl::cmdWrite << QByteArray(SIGNAL(writeClicked()));
        QTest::newRow("LOCK PAGE") << ctl::cmdLock << QByteArray(SIGNAL(lockClicked()));
        QTest::newRow("CONT. READ") << ctl::cmdContRead << QByteArray(SIGNAL(contReadClicked()));
        QTest::newRow("port pick") << ctl::cmbComms << QByteArray(SIGNAL(portPicked()));
        QTest::newRow("Logfile") << ctl::mnuLog << QByteArray(SIGNAL(logSwitchClicked()));
        QTest::newRow("Sound") << ctl::mnuSound << QByteArray(SIGNAL(soundSwitchClicked()));
        QTest::newRow("About") << ctl::mnuAbout << QByteArray(SIGNAL(aboutClicked()));
        QTest::newRow("Exit") << ctl::mnuExit << QByteArray(SIGNAL(exitClicked()));
        QTest::newRow("window closed") << ctl::frmMain << QByteArray(SIGNAL(exitClicked()));
    }
    void shouldSignalWhatTheOperatorAsksFor()
    {
        QFETCH(QString, control);
        QFETCH(QByteArray, signal);
        MainWindow &w = *m_window;
        QSignalSpy spy(&w, signal.constData());
        // A second spy watches the exit signal in every row, so that no other command can ask to
        // end the program unnoticed.
        QSignalSpy anyExit(&w, SIGNAL(exitClicked()));
        // The name decides the gesture: a push button is clicked, a menu entry triggered and the
        // port list picked from. What remains is the window itself, which is asked to close.
        if (qobject_cast<QPushButton *>(w.control(control))) {
            // WRITE PAGE, LOCK PAGE and CONT. READ start disabled, and a disabled button gives no
            // signal when clicked.
            w.apply(step::enable(control));
            kit::click(w, control);
        } else if (QAction *entry = w.action(control)) {
            entry->trigger();
        } else if (control == ctl::cmbComms) {
            kit::pick(w, control, QStringLiteral("5"));
            QCOMPARE(w.text(ctl::cmbComms), QStringLiteral("5"));
        } else {
            QVERIFY(!w.close()); // closing is refused; Exit does the rest
            QVERIFY(w.isVisible());
        }
        QCOMPARE(spy.size(), 1);
        if (signal != QByteArray(SIGNAL(exitClicked())))
            QCOMPARE(anyExit.size(), 0);
    }

    void shouldTakeOnlyAListPickAsAPortPick()
    {
        MainWindow &w = *m_window;
        QSignalSpy picked(&w, &MainWindow::portPicked);
        auto *box = qobject_cast<QComboBox *>(w.control(ctl::cmbComms));
        // The spy is already listening, so this also shows that a text set by a step does not
        // count as a pick.
        w.apply(step::text(ctl::cmbComms, "12"));
        box->lineEdit()->clear();
        // The typed "5" is itself an entry of the list. Even so, neither typing it nor confirming
        // it with Return or Enter may signal a pick.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("5"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(picked.size(), 0);
        QCOMPARE(w.text(ctl::cmbComms), QStringLiteral("5"));

        QTest::keyClick(box, Qt::Key_Down); // the keyboard moves through the list: a pick
        QCOMPARE(picked.size(), 1);
    }

    void shouldTakeNoFocusChangeOrWheelWithoutFocusAsAPortPick_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("text");
        // In the typed rows the "5" must stay in the box after the focus has left, while in the
        // wheel rows the "12" must not change.
        QTest::newRow("typed, then Tab") << "Tab"
                                         << "5";
        QTest::newRow("typed, then a click on READ PAGE") << "READ PAGE"
                                                          << "5";
        QTest::newRow("wheel down over it without focus") << "wheel -1"
                                                          << "12";
        QTest::newRow("wheel up over it without focus") << "wheel 1"
                                                        << "12";
    }
    void shouldTakeNoFocusChangeOrWheelWithoutFocusAsAPortPick()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, text);
        MainWindow &w = *m_window;
        // Focus moves for real only in an active window, and the waits on hasFocus() below depend
        // on that.
        kit::activate(w);
        QSignalSpy picked(&w, &MainWindow::portPicked);
        auto *box = qobject_cast<QComboBox *>(w.control(ctl::cmbComms));
        w.apply(step::text(ctl::cmbComms, "12"));

        if (gesture.startsWith(QLatin1String("wheel"))) {
            w.control(ctl::cmdRead)->setFocus();
            QTRY_VERIFY(!box->hasFocus());
            const QPointF at = box->rect().center();
            // One wheel notch is 120 units, and the number after the space gives its direction:
            // "wheel -1" becomes -120, a turn downwards.
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120 * gesture.section(' ', 1).toInt()),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Sent straight to the box, so the event arrives wherever the real pointer is, and it
            // has been handled by the time the call returns.
            QApplication::sendEvent(box, &wheel);
        } else {
            // When the focus leaves an editable combo box whose typed text matches an entry, Qt
            // may report that entry as activated. That must not come out as a port pick.
            kit::typeOver(box, QStringLiteral("5"));
            if (gesture == QLatin1String("Tab"))
                QTest::keyClick(box, Qt::Key_Tab);
            else
                kit::click(w, ctl::cmdRead);
            QTRY_VERIFY(!box->hasFocus());
        }
        QCOMPARE(picked.size(), 0);
        QCOMPARE(w.text(ctl::cmbComms), text);
    }

    void shouldTakeAnEntryChosenThroughItsAccessibleActionAsAPortPick()
    {
        MainWindow &w = *m_window;
        QSignalSpy picked(&w, &MainWindow::portPicked);
        // A screen reader chooses an entry without any key or mouse event. It must count as
        // exactly one pick, as an operator's own choice does.
        kit::pickAccessibly(w, ctl::cmbComms, QStringLiteral("4"));
        QCOMPARE(picked.size(), 1);
        QCOMPARE(w.text(ctl::cmbComms), QStringLiteral("4"));
    }

    // Assistive technology knows a control by its accessible name, never by
    // its objectName: the controls an operator chooses with say what they are.
    void shouldNameTheControlsForAssistiveTechnology_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // The option buttons have no text of their own, as the start table shows, so Qt has
        // nothing to derive a name from and each must be given one.
        QTest::newRow("optRead") << ctl::optRead << "READ PAGE";
        QTest::newRow("optWrite") << ctl::optWrite << "WRITE PAGE";
        QTest::newRow("optLock") << ctl::optLock << "LOCK PAGE";
        QTest::newRow("optContRead") << ctl::optContRead << "CONT. READ (Page 3)";
        QTest::newRow("chkSelect") << ctl::chkSelect << "SELECT";
        QTest::newRow("txtPWD") << ctl::txtPWD << "PWD";
        QTest::newRow("txtData2") << ctl::txtData2 << "DATA";
        QTest::newRow("txtData10") << ctl::txtData10 << "DATA";
        QTest::newRow("txtSerialNo") << ctl::txtSerialNo << "SERIAL NO.";
        QTest::newRow("txtCode") << ctl::txtCode << "MFG CODE";
        QTest::newRow("chkMutualAuth") << ctl::chkMutualAuth << "SPECIAL ADDRESSING";
        QTest::newRow("txtResp") << ctl::txtResp << "Response";
    }
    void shouldNameTheControlsForAssistiveTechnology()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        // Qt's accessibility cache owns the returned interface, so it must not be deleted here.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(m_window->control(control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    // A screen reader speaks a box with the caption that labels it. Qt names
    // an editable combo box by its text alone ("08"), so the page boxes are
    // labelled by their caption; where boxes share one place, the caption
    // labels the one shown and no other.
    void shouldLabelEachBoxByTheCaptionBesideIt_data()
    {
        QTest::addColumn<QStringList>("options"); // clicked in this order
        QTest::addColumn<QString>("pageList");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("boxes"); // the one shown first, then the others in its place
        const QStringList pageBoxes{ctl::cmbReadPage, ctl::cmbWritePage, ctl::cmbLockPage};
        QTest::newRow("read page at start") << QStringList() << QString() << QString() << ctl::lblPage << pageBoxes;
        QTest::newRow("write page") << QStringList{ctl::optWrite} << QString() << QString() << ctl::lblPage
                                    << QStringList{ctl::cmbWritePage, ctl::cmbReadPage, ctl::cmbLockPage};
        QTest::newRow("lock page") << QStringList{ctl::optLock} << QString() << QString() << ctl::lblPage
                                   << QStringList{ctl::cmbLockPage, ctl::cmbReadPage, ctl::cmbWritePage};
        QTest::newRow("read page again") << QStringList{ctl::optWrite, ctl::optRead} << QString() << QString()
                                         << ctl::lblPage << pageBoxes;
        // The page decides which data box is shown: with writing chosen, 02 brings up txtData2 and
        // 08 brings up txtData10 in the same place, under the same caption.
        QTest::newRow("one data byte") << QStringList{ctl::optWrite} << ctl::cmbWritePage << "02" << ctl::lblData
                                       << QStringList{ctl::txtData2, ctl::txtData10};
        QTest::newRow("five data bytes") << QStringList{ctl::optWrite} << ctl::cmbWritePage << "08" << ctl::lblData
                                         << QStringList{ctl::txtData10, ctl::txtData2};
        // Page 03 under READ PAGE shows the serial number and the manufacturer code together, so
        // each caption gets a row. Neither box shares its place, hence lists of one.
        QTest::newRow("serial number") << QStringList{ctl::optRead} << ctl::cmbReadPage << "03" << ctl::lblSerialNo
                                       << QStringList{ctl::txtSerialNo};
        QTest::newRow("manufacturer code")
            << QStringList{ctl::optRead} << ctl::cmbReadPage << "03" << ctl::lblCode << QStringList{ctl::txtCode};
        QTest::newRow("password") << QStringList() << QString() << QString() << ctl::lblADR << QStringList{ctl::txtPWD};
        QTest::newRow("special addressing") << QStringList{ctl::optRead} << ctl::cmbReadPage << "11"
                                            << ctl::lblMutualAuth << QStringList{ctl::chkMutualAuth};
    }
    void shouldLabelEachBoxByTheCaptionBesideIt()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, pageList);
        QFETCH(QString, page);
        QFETCH(QString, caption);
        QFETCH(QStringList, boxes);
        MainWindow &w = *m_window;
        // The options are clicked before the page is picked, because the chosen option decides
        // which of the three page lists is on show.
        for (const QString &option : options)
            kit::click(w, option);
        if (!pageList.isEmpty())
            kit::pick(w, pageList, page);
        QVERIFY(w.control(boxes.first())->isVisible());
        // Gives each label as "name=text", for example "lblPage=PAGE". The text alone would not
        // do, as lblRPage reads "PAGE" too, and a box tied to the wrong caption would pass.
        const auto labels = [&w](const QString &box) {
            QStringList names;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w.control(box));
            for (const auto &[label, relation] : accessible->relations(QAccessible::Label))
                names << label->object()->objectName() + QLatin1Char('=') + label->text(QAccessible::Name);
            return names;
        };
        const QString spoken = caption + QLatin1Char('=') + qobject_cast<QLabel *>(w.control(caption))->text();
        QVERIFY2(labels(boxes.first()).contains(spoken), qPrintable(labels(boxes.first()).join(", ")));
        // mid(1) is empty for a box that has its place to itself, and nothing more is checked
        // then. For the others, a caption left behind on a hidden box fails here.
        for (const QString &other : boxes.mid(1))
            QVERIFY2(!labels(other).contains(spoken), qPrintable(other));
    }

    // The selector's colour is the link's state; the frame that labels it for
    // a screen reader says the same in words, and every control keeps its
    // form name as its description.
    void shouldTellTheLinkStateInWords_data()
    {
        using tavo::console::LinkState;
        QTest::addColumn<QList<LinkState>>("states"); // as the steps gave them, in order
        QTest::addColumn<QString>("name");
        QTest::newRow("at start") << QList<LinkState>{} << "Comm, no reply or no port";
        // The window already starts with the "no reply" words, so the state goes through NoReply
        // before Answered to show that it can leave them again.
        QTest::newRow("reader answered") << QList{LinkState::NoReply, LinkState::Answered} << "Comm, reader answered";
        QTest::newRow("bad reply") << QList{LinkState::Answered, LinkState::BadReply}
                                   << "Comm, bad reply or port error";
        // Answered comes first because "no reply" is also the wording at start; alone, the NoReply
        // step could do nothing and the row would still pass.
        QTest::newRow("no reply") << QList{LinkState::Answered, LinkState::NoReply} << "Comm, no reply or no port";
    }
    void shouldTellTheLinkStateInWords()
    {
        using tavo::console::LinkState;
        QFETCH(QList<LinkState>, states);
        QFETCH(QString, name);
        MainWindow &w = *m_window;
        for (LinkState state : states)
            w.apply(step::link(state));
        QAccessibleInterface *selector = QAccessible::queryAccessibleInterface(w.control(ctl::cmbComms));
        QStringList labels;
        for (const auto &[label, relation] : selector->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        // The whole list is compared, so the selector must have exactly one label; an old wording
        // left beside the new one would fail.
        QCOMPARE(labels, QStringList{name});
        QCOMPARE(selector->text(QAccessible::Description), ctl::cmbComms);
        QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(w.control(ctl::fraCommsPorts));
        QCOMPARE(frame->text(QAccessible::Description), ctl::fraCommsPorts);
        // Only the accessible name follows the link state; the caption seen on screen stays
        // "Comm".
        QCOMPARE(qobject_cast<QGroupBox *>(w.control(ctl::fraCommsPorts))->title(), QStringLiteral("Comm"));
    }

private:
    // Set in init() and emptied in cleanup(), so it is valid only while a test runs. Widget
    // pointers taken from it must not be kept beyond that.
    std::unique_ptr<MainWindow> m_window;
};

// Supplies main() with the application object that widgets need before they can be made. The test
// class is declared in a source file, so the meta-object code generated for it has to be included
// below.
QTEST_MAIN(MainWindowTest)
#include "tst_console_mainwindow.moc"
