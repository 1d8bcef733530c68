#pragma once

// The operator's gestures on the real window, written as short scripts so a
// table row can say how the window was set up:
//   "pwd=3C; cmd=write; page=08; select; data=0123456789"
// pwd=  the password box's text, as a read of page 01 would leave it
// cmd=  read | write | lock | cont: clicks the command's option button
// page= picks the page from the command's list (page~ types it instead)
// select / unselect  clicks SELECT when it is not already so
// typepwd=  types into the password box after erasing it
// data=     types into the data box the page shows

#include "tests/console/consoletestkit.h"
#include "tests/program/programfixture.h"

#include <QCheckBox>
#include <QLineEdit>

namespace app {

// The tag in a reader's field, as a table row describes it: pages 08 and 11
// filled, and "password=3C", "locked=8", "absent" or "fault=late" as given.
inline void prepareTag(VirtualReader &reader, const QString &tag)
{
    reader.model().setPageText(8, QStringLiteral("8877665544"));
    reader.model().setPageText(11, QStringLiteral("1122334455"));
    for (const QString &word : tag.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1String("password=")))
            reader.model().setPassword(quint8(word.mid(9).toUInt(nullptr, 16)));
        else if (word.startsWith(QLatin1String("locked=")))
            reader.model().setLocked(word.mid(7).toInt(), true);
        else if (word == QLatin1String("absent"))
            reader.model().setTagPresent(false);
        else if (word.startsWith(QLatin1String("fault=")))
            reader.setFault(*tavo::sim::faultFromName(word.mid(6)));
    }
}

inline QWidget *widget(Fixture &f, const QString &name) { return f.window().control(name); }

// Erases a field with backspaces and types the text, key by key.
inline void typeInto(Fixture &f, const QString &name, const QString &text)
{
    QWidget *w = widget(f, name);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_End);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, text);
}

// The controls a script's command works with.
struct CommandControls {
    QString option;
    QString button;
    QString pageBox;
};

inline CommandControls controlsOf(const QString &cmd)
{
    if (cmd == QLatin1String("write"))
        return {ctl::optWrite, ctl::cmdWrite, ctl::cmbWritePage};
    if (cmd == QLatin1String("lock"))
        return {ctl::optLock, ctl::cmdLock, ctl::cmbLockPage};
    if (cmd == QLatin1String("cont"))
        return {ctl::optContRead, ctl::cmdContRead, ctl::cmbReadPage};
    return {ctl::optRead, ctl::cmdRead, ctl::cmbReadPage};
}

inline void setUp(Fixture &f, const QString &script)
{
    QString cmd = QStringLiteral("read");
    const QStringList gestures = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString gesture : gestures) {
        gesture = gesture.trimmed();
        const QString key = gesture.section(QLatin1Char('='), 0, 0).section(QLatin1Char('~'), 0, 0);
        const QString value = gesture.mid(key.size() + 1);
        if (key == QLatin1String("pwd")) {
            f.program->apply(tavo::console::step::text(ctl::txtPWD, value));
        } else if (key == QLatin1String("cmd")) {
            cmd = value;
            kit::click(f.window(), controlsOf(cmd).option);
        } else if (key == QLatin1String("page") && gesture.contains(QLatin1Char('~'))) {
            typeInto(f, controlsOf(cmd).pageBox, value);
        } else if (key == QLatin1String("page")) {
            kit::pick(f.window(), controlsOf(cmd).pageBox, value);
        } else if (key == QLatin1String("select") || key == QLatin1String("unselect")) {
            if (f.window().isTicked(ctl::chkSelect) != (key == QLatin1String("select")))
                kit::click(f.window(), ctl::chkSelect);
        } else if (key == QLatin1String("typepwd")) {
            typeInto(f, ctl::txtPWD, value);
        } else if (key == QLatin1String("data")) {
            typeInto(f, widget(f, ctl::txtData10)->isVisible() ? ctl::txtData10 : ctl::txtData2, value);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown gesture: ") + gesture));
        }
    }
}

// Presses the command button of the script's command.
inline void press(Fixture &f, const QString &script)
{
    QString cmd = QStringLiteral("read");
    for (const QString &g : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (g.trimmed().startsWith(QLatin1String("cmd=")))
            cmd = g.trimmed().mid(4);
    }
    kit::click(f.window(), controlsOf(cmd).button);
}

} // namespace app
