// The key filters of the six hex fields, with real key events on the real
// widgets, and every other way text can get into them.

#include "console/mainwindow.h"
#include "tests/console/consoletestkit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

#include <memory>

using tavo::console::MainWindow;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;

namespace {
// Puts a start text into one of the six fields, feeds it input as a user would, and compares the
// text left in the field. The two table-driven tests share that shape: a slot ending in _data
// fills the rows, and the slot of the same name without the ending runs once per row. Each run
// gets a new window with the six fields shown and enabled, so no text carries over. The last test
// covers the other side, where text set by a step or picked from a list gets in unfiltered.
const QStringList hexFields{ctl::txtData2,    ctl::txtData10,    ctl::txtPWD,
                            ctl::cmbReadPage, ctl::cmbWritePage, ctl::cmbLockPage};

// Where typed keys go: the field, or a combo box's edit field.
QLineEdit *editOf(MainWindow &w, const QString &field)
{
    if (auto *box = qobject_cast<QComboBox *>(w.control(field)))
        return box->lineEdit();
    // Gives null for a control of any other kind. The tests use the result unchecked, so the name
    // has to be one of a text box or an editable combo box.
    return qobject_cast<QLineEdit *>(w.control(field));
}

// Types the keys: \b is backspace, \r return, \x1b escape; any other control
// character is Ctrl with its letter (\x01 is Ctrl+A).
void type(QWidget *target, const QString &keys)
{
    for (QChar c : keys) {
        const char ch = c.toLatin1();
        if (ch == '\b')
            QTest::keyClick(target, Qt::Key_Backspace);
        else if (ch > 0 && ch < 0x20 && ch != '\r' && ch != '\x1b')
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(Qt::Key_A + ch - 1), QString(c), Qt::ControlModifier);
        else
            QTest::keyClick(target, ch);
    }
}
} // namespace

class InputFiltersTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_window = kit::shownWindow();
        QVERIFY(m_window);
        // Some of these fields start hidden or disabled, so they are opened up here for the input
        // to reach them.
        for (const QString &field : hexFields)
            m_window->apply({step::show(field), step::enable(field)});
    }
    void cleanup() { m_window.reset(); }

    void shouldLetOnlyTheFieldsCharactersAndLengthThrough_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("toTheBox");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const QString &field, const QString &start, const QString &keys,
                      const QString &expected,
                      bool toTheBox = false) { QTest::newRow(name) << field << toTheBox << start << keys << expected; };
        row("ten digits full: a letter is dropped", ctl::txtData10, "0123456789", "A", "0123456789");
        row("ten digits full: backspace still deletes", ctl::txtData10, "0123456789", "\b", "012345678");
        row("ten digits: all hex digits pass", ctl::txtData10, "", "0123456789ABCDEF", "0123456789");
        row("one byte: lower case dropped, upper case passes", ctl::txtData2, "1", "fF", "1F");
        row("one byte: letters past F dropped", ctl::txtData2, "", "GZ9", "9");
        // Ctrl+A selects both digits, yet the field still counts as full and the 3 is dropped. The
        // literal is split because \x013 would be read as one character.
        row("one byte: typing over a selection of a full field", ctl::txtData2, "12",
            "\x01"
            "3",
            "12");
        // The field holds two characters and the space is one of them, so A fits and B does not.
        // The next row deletes the space first and has room for both.
        row("password: the start space counts", ctl::txtPWD, " ", "AB", " A");
        row("password: space deleted first", ctl::txtPWD, " ", "\bAB", "AB");
        row("read page: full until a backspace", ctl::cmbReadPage, "01", "1A", "01");
        row("read page: A after a backspace", ctl::cmbReadPage, "01", "\bA", "0A");
        // Two backspaces empty the box, C is dropped, then 1 and B fill it.
        row("write page: B passes, C does not", ctl::cmbWritePage, "01", "\b\bC1B", "1B");
        row("lock page: F is no page digit", ctl::cmbLockPage, "", "F0", "0");
        // With true as the last argument the keys go to the combo box and not to its edit field,
        // so the filter is tried on that path too.
        row("read page typed at the box itself: full", ctl::cmbReadPage, "01", "5", "01", true);
        row("lock page typed at the box itself: after backspace", ctl::cmbLockPage, "01", "\bB", "0B", true);
        // Slash and colon are the neighbours of 0 and 9 in ASCII, the at sign comes just before A,
        // the bracket just after Z and the backquote just before a. A range test that is off by
        // one shows up here.
        for (const QString &field : hexFields)
            QTest::addRow("%s: spaces, punctuation, lower case and control keys dropped", qPrintable(field))
                << field << false << ""
                << " .-/:@[`a\x1b\r\x02\x0f"
                << "";
    }
    void shouldLetOnlyTheFieldsCharactersAndLengthThrough()
    {
        QFETCH(QString, field);
        QFETCH(bool, toTheBox);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        MainWindow &w = *m_window;
        // Set as program text, which is not filtered, so a row can start from a space or from a
        // full field.
        w.apply(step::text(field, start));
        type(toTheBox ? w.control(field) : editOf(w, field), keys);
        QCOMPARE(w.text(field), expected);
    }

    void shouldPasteOnlyWhatTypingWouldLetThrough_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const QString &field, const QString &start, const QString &pasted,
                      const QString &way,
                      const QString &expected) { QTest::newRow(name) << field << start << pasted << way << expected; };
        // The characters that belong are kept in their order and the rest skipped: 1, 2, 3, C and
        // 9 remain.
        row("Ctrl+V drops what does not belong", ctl::txtData10, "", "12ab 3C-x9", "ctrl+v", "123C9");
        row("Shift+Insert stops at the length", ctl::txtData10, "12345678", "ABCD", "shift+insert", "12345678AB");
        row("context menu: the start space counts", ctl::txtPWD, " ", "FF", "menu", " F");
        row("context menu stops at the length", ctl::txtData2, "", "ABCDEF", "menu", "AB");
        row("page box: Ctrl+V", ctl::cmbReadPage, "0", "1C", "ctrl+v", "01");
        row("page box: context menu", ctl::cmbLockPage, "", "b1B", "menu", "1B");
        // As with typing, selected text gives no room: the field counts as full and the paste
        // changes nothing.
        row("over a selection of a full field", ctl::txtData2, "12", "34", "select all, ctrl+v", "12");
        row("input method", ctl::txtData10, "", "1g2", "input method", "12");
        row("dropped text is refused", ctl::txtData2, "", "12", "drop", "");
        row("disabled field takes nothing", ctl::txtData2, "", "12", "ctrl+v disabled", "");
    }
    void shouldPasteOnlyWhatTypingWouldLetThrough()
    {
        QFETCH(QString, field);
        QFETCH(QString, start);
        QFETCH(QString, pasted);
        QFETCH(QString, way);
        QFETCH(QString, expected);
        MainWindow &w = *m_window;
        w.apply(step::text(field, start));
        QLineEdit *edit = editOf(w, field);
        QGuiApplication::clipboard()->setText(pasted);
        const QPoint inside(4, edit->height() / 2);

        // The words of a way are matched by their start, end or content, so one row can combine a
        // preparation with a paste, as in "select all, ctrl+v".
        if (way.endsWith(QLatin1String("disabled")))
            w.apply(step::disable(field));
        if (way.startsWith(QLatin1String("select all")))
            edit->selectAll();
        if (way.contains(QLatin1String("ctrl+v"))) {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QLatin1String("shift+insert")) {
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == QLatin1String("menu")) {
            QContextMenuEvent request(QContextMenuEvent::Mouse, inside, edit->mapToGlobal(inside));
            QApplication::sendEvent(edit, &request);
            // The menu has to open without blocking, because it is looked up after sendEvent has
            // returned.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *paste = nullptr;
            // Only the start of the text is compared, since Qt can append the shortcut to the
            // caption after a tab.
            for (QAction *entry : menu->actions())
                if (entry->text().startsWith(QLatin1String("&Paste")))
                    paste = entry;
            QVERIFY(paste);
            paste->trigger();
            // Triggering an entry from code leaves the popup open, so it is closed by hand.
            menu->close();
        } else if (way == QLatin1String("input method")) {
            QInputMethodEvent input;
            input.setCommitString(pasted);
            QApplication::sendEvent(edit, &input);
        } else if (way == QLatin1String("drop")) {
            QMimeData data;
            data.setText(pasted);
            QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QVERIFY(!enter.isAccepted());
            // The drop is sent although the drag was refused, to show that the text stays out even
            // then.
            QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
        }
        QCOMPARE(w.text(field), expected);
    }

    void shouldNotFilterProgramTextOrListPicks()
    {
        MainWindow &w = *m_window;
        w.apply(step::text(ctl::txtPWD, "zz?"));
        QCOMPARE(w.text(ctl::txtPWD), QStringLiteral("zz?"));
        QCOMPARE(w.text(ctl::cmbReadPage), QStringLiteral("01")); // full: typing is blocked
        // The box is full, so this also shows that a pick replaces the text where typing would be
        // blocked.
        kit::pick(w, ctl::cmbReadPage, "11");
        QCOMPARE(w.text(ctl::cmbReadPage), QStringLiteral("11"));
    }

private:
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(InputFiltersTest)
#include "tst_console_inputfilters.moc"
