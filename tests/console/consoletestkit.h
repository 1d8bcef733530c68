#pragma once

// Shared by the console's tests: the window's controls as a comparable
// state, expectations written in the words of the window's state tables, and the
// operator's gestures (choosing a command, picking from a list).

#include "console/controls.h"
#include "console/display.h"
#include "console/mainwindow.h"
#include "core/logbook.h"
#include "link/readerport.h"
#include "tests/core/warnings.h"
#include "transponder/continuousread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <memory>

namespace kit {

using tavo::console::Rgb;
namespace ctl = tavo::console::ctl;

// A continuous read for a window without the rest of the program: on a line
// that is not open, so its cycles send nothing, and with the log off.
struct ContinuousReadRig {
    explicit ContinuousReadRig(tavo::console::MainWindow &w) : window(w) { window.setContinuousRead(&read); }
    ~ContinuousReadRig() { window.setContinuousRead(nullptr); }
    ContinuousReadRig(const ContinuousReadRig &) = delete;
    ContinuousReadRig &operator=(const ContinuousReadRig &) = delete;
    tavo::console::MainWindow &window;
    tavo::link::ReaderPort port;
    tavo::core::LogBook log;
    tavo::transponder::ContinuousRead read{{port, log}};
};

// Every widget of the window that has a name of its own.
inline const QStringList &widgetNames()
{
    static const QStringList names{
        ctl::frmMain,       ctl::fraLogo,       ctl::lblRFID,       ctl::imgLogo,     ctl::fraCommand,
        ctl::Label1,        ctl::optRead,       ctl::cmdRead,       ctl::optWrite,    ctl::cmdWrite,
        ctl::optLock,       ctl::cmdLock,       ctl::optContRead,   ctl::cmdContRead, ctl::cmdClear,
        ctl::Frame1,        ctl::txtResp,       ctl::lblRPage,      ctl::lblPassWord, ctl::lblPWD,
        ctl::lblPageData,   ctl::lblID,         ctl::lblManCode,    ctl::fraParams,   ctl::Label2,
        ctl::lblSelect,     ctl::chkSelect,     ctl::lblADR,        ctl::txtPWD,      ctl::lblPage,
        ctl::cmbReadPage,   ctl::cmbWritePage,  ctl::cmbLockPage,   ctl::lblData,     ctl::txtData2,
        ctl::txtData10,     ctl::lblSerialNo,   ctl::txtSerialNo,   ctl::lblCode,     ctl::txtCode,
        ctl::lblMutualAuth, ctl::chkMutualAuth, ctl::fraCommsPorts, ctl::cmbComms,    ctl::lblReader,
        ctl::txtVersion,
    };
    return names;
}

// What the state tables speak of for one control.
struct ControlState {
    bool visible = false;
    bool enabled = false;
    bool ticked = false;
    Rgb colour;
    QString text;
    friend bool operator==(const ControlState &, const ControlState &) = default;
};

using WindowState = QMap<QString, ControlState>;

// The control's own Visible and Enabled, as the tables mean them: a control
// inside a hidden frame is still "shown".
inline ControlState stateOf(tavo::console::MainWindow &w, const QString &name)
{
    QWidget *widget = w.control(name);
    ControlState s;
    QWidget *parent = widget->parentWidget();
    s.visible = parent ? widget->isVisibleTo(parent) : widget->isVisible();
    s.enabled = parent ? widget->isEnabledTo(parent) : widget->isEnabled();
    const auto *button = qobject_cast<QAbstractButton *>(widget);
    s.ticked = button && button->isCheckable() && button->isChecked();
    s.colour = w.background(name);
    s.text = w.text(name);
    return s;
}

inline WindowState snapshot(tavo::console::MainWindow &w)
{
    WindowState state;
    for (const QString &name : widgetNames())
        state.insert(name, stateOf(w, name));
    return state;
}

inline QString describe(const ControlState &s)
{
    return QStringLiteral("%1 %2 %3 rgb(%4,%5,%6) \"%7\"")
        .arg(QLatin1String(s.visible ? "shown" : "hidden"), QLatin1String(s.enabled ? "enabled" : "disabled"),
             QLatin1String(s.ticked ? "ticked" : "unticked"))
        .arg(s.colour.r)
        .arg(s.colour.g)
        .arg(s.colour.b)
        .arg(s.text);
}

// Lists every control that differs, so one failure shows the whole picture.
inline QString differences(const WindowState &actual, const WindowState &expected)
{
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const ControlState got = actual.value(it.key());
        if (!(got == it.value()))
            lines << QStringLiteral("%1: expected %2, got %3").arg(it.key(), describe(it.value()), describe(got));
    }
    return lines.join(QLatin1Char('\n'));
}

// The password states of the panel's tables, by the name the expectations use.
inline QString passwordStateName(const QString &passwordText)
{
    if (passwordText == QLatin1String("FF"))
        return QStringLiteral("ff");
    if (passwordText.isEmpty() || passwordText == QLatin1String(" "))
        return QStringLiteral("blank");
    return QStringLiteral("pwd");
}

// Changes `state` as the words say: shown, hidden, enabled, disabled, ticked,
// unticked, white, grey, yellow, lightblue, green, text=...; a word ending in
// @ff, @blank or @pwd (or several joined by |) counts only in that password
// state. Returns the first word it does not know.
inline QString expect(WindowState &state, const QString &control, const QString &words, const QString &password = {})
{
    static const QMap<QString, Rgb> colours{{QStringLiteral("white"), tavo::console::colours::White},
                                            {QStringLiteral("grey"), tavo::console::colours::LightGrey},
                                            {QStringLiteral("yellow"), tavo::console::colours::Yellow},
                                            {QStringLiteral("lightblue"), tavo::console::colours::LightBlue},
                                            {QStringLiteral("green"), tavo::console::colours::Green},
                                            {QStringLiteral("red"), tavo::console::colours::Red}};
    if (!state.contains(control))
        return control;
    ControlState &s = state[control];
    for (const QString &entry : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString word = entry.section(QLatin1Char('@'), 0, 0);
        const QString when = entry.section(QLatin1Char('@'), 1);
        if (!when.isEmpty() && !when.split(QLatin1Char('|')).contains(password))
            continue;
        if (word == QLatin1String("shown") || word == QLatin1String("hidden"))
            s.visible = word == QLatin1String("shown");
        else if (word == QLatin1String("enabled") || word == QLatin1String("disabled"))
            s.enabled = word == QLatin1String("enabled");
        else if (word == QLatin1String("ticked") || word == QLatin1String("unticked"))
            s.ticked = word == QLatin1String("ticked");
        else if (colours.contains(word))
            s.colour = colours.value(word);
        else if (word.startsWith(QLatin1String("text=")))
            s.text = word.mid(5);
        else
            return entry;
    }
    return {};
}

struct Expectation {
    QString control;
    QString words;
};
using Expectations = QList<Expectation>;

inline QString expectAll(WindowState &state, const Expectations &list, const QString &password = {})
{
    for (const Expectation &e : list) {
        const QString unknown = expect(state, e.control, e.words, password);
        if (!unknown.isEmpty())
            return e.control + QLatin1Char(' ') + unknown;
    }
    return {};
}

// The SELECT rule for an unticked box, which has the last word whenever a
// rule unticks a ticked SELECT.
inline const Expectations &selectRuleUnticked()
{
    static const Expectations e{
        {ctl::lblADR, "disabled"}, {ctl::txtPWD, "disabled grey"}, {ctl::lblSelect, "disabled"}};
    return e;
}

// The operator clicks a control with the mouse.
inline void click(tavo::console::MainWindow &w, const QString &name)
{
    auto *button = qobject_cast<QAbstractButton *>(w.control(name));
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// The operator opens the list and picks the entry with the keyboard.
inline void pick(QComboBox *box, const QString &entry)
{
    QVERIFY(box);
    const int row = box->findText(entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(box->model()->index(row, box->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
}

inline void pick(tavo::console::MainWindow &w, const QString &name, const QString &entry)
{
    pick(qobject_cast<QComboBox *>(w.control(name)), entry);
}

// Assistive technology opens the list through the box's own action and
// chooses the entry through the entry's ("Toggle", all Qt offers a list
// entry), as a screen reader's user does over the accessibility bus.
inline void pickAccessibly(QComboBox *box, const QString &entry)
{
    QVERIFY(box);
    const int row = box->findText(entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(box);
    QVERIFY(combo && combo->actionInterface());
    combo->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(box->view()->isVisible());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(box->view());
    QVERIFY(list && list->role() == QAccessible::List);
    QAccessibleInterface *item = list->child(row);
    QVERIFY(item && item->actionInterface());
    QCOMPARE(item->text(QAccessible::Name), entry);
    QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_VERIFY(!box->view()->isVisible());
}

inline void pickAccessibly(tavo::console::MainWindow &w, const QString &name, const QString &entry)
{
    pickAccessibly(qobject_cast<QComboBox *>(w.control(name)), entry);
}

// Focus moves only inside the active window.
inline void activate(QWidget &window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The operator clicks into the box's text and types `text` over it.
inline void typeOver(QComboBox *box, const QString &text)
{
    QVERIFY(box);
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_End);
    for (qsizetype i = box->currentText().size(); i > 0; --i)
        QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

using coretest::failOnWarnings;

// A fresh window, shown; empty when it never came on screen. Every window
// test starts from one, with warnings failing the test.
inline std::unique_ptr<tavo::console::MainWindow> shownWindow()
{
    failOnWarnings();
    auto window = std::make_unique<tavo::console::MainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        window.reset();
    return window;
}

} // namespace kit
