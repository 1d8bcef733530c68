// What counts as the operator's Click on a combo box and on an option
// button, by every way the operator has of making one: a small form with a
// page list, a button to leave it for, and three option buttons, each Click
// counted.

#include "console/events.h"
#include "tests/console/consoletestkit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <array>
#include <memory>

namespace events = tavo::console::events;

namespace {
// The order matters to the rows below: Down from 01 must give 02 and Up from 11 must give 10. The
// 08 that is typed and the 09 that is clicked are entries too.
const QStringList pages{"01", "02", "03", "08", "09", "10", "11", "12"};

struct Form : QWidget {
    Form()
    {
        auto *layout = new QVBoxLayout(this);
        box->setEditable(true);
        box->addItems(pages);
        // With a completer the box could change the typed text or open a list of its own, and the
        // typing rows would no longer test plain typing.
        box->setCompleter(nullptr);
        layout->addWidget(box);
        layout->addWidget(button);
        for (int i = 0; i < int(options.size()); ++i) {
            options[i] = new QRadioButton(QStringLiteral("option %1").arg(i), this);
            options[i]->setChecked(i == 0); // chosen before the handlers come, as a form loads
            layout->addWidget(options[i]);
            events::onClick(options[i], this, [this, i] { ++chosen[i]; });
        }
        // The text is read at the moment the handler runs, so picked also shows whether the box
        // already held the new entry when the Click came.
        events::onClick(box, this, [this] { picked << box->currentText(); });
    }

    // These initialisers run before the body of the constructor, so box and button exist there
    // although they are declared below it.
    QComboBox *box = new QComboBox(this);
    QPushButton *button = new QPushButton(QStringLiteral("READ PAGE"), this);
    std::array<QRadioButton *, 3> options{};
    std::array<int, 3> chosen{};
    QStringList picked;
};

QWidget *openList()
{
    QWidget *popup = QApplication::activePopupWidget();
    return popup && popup->isVisible() ? popup : nullptr;
}

// Keys go where the keyboard sends them: to the open list while it is open.
void press(Form &f, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A key for the open list goes to the popup's window and not to a chosen widget, so Qt finds
    // the receiver as it does for a real key. With the list shut, the key goes to the focused
    // widget, or to the box if there is none.
    if (QWidget *popup = openList())
        QTest::keyClick(popup->windowHandle(), key, modifiers);
    else
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.box, key, modifiers);
}

void wheel(QComboBox *box, int notches)
{
    const QPointF at = box->rect().center();
    // An angle of 120 is one notch of a common wheel. One notch down is -1 * 120 = -120, which
    // takes the focused box to the next entry, from 01 to 02.
    QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &event);
}

void clickArrow(QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    // initFrom() does not fill in whether the box is editable, and a style may place the arrow by
    // it, so it is set here before the style is asked for the arrow's place.
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, arrow.center());
}

// The operator replaces the box's text with `text` by typing.
void type(Form &f, const QString &text)
{
    QTest::mouseClick(f.box->lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(f.box->hasFocus());
    press(f, Qt::Key_End);
    // The length is read once, before the loop, because the text shrinks with each Backspace. For
    // the 01 of a new form that makes two presses.
    for (qsizetype i = f.box->currentText().size(); i > 0; --i)
        press(f, Qt::Key_Backspace);
    QTest::keyClicks(f.box, text);
}
} // namespace

class EventsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gets a form of its own, so picked is empty and the counters are zero at its start.
    // The form must be active, or the focus checks and key presses would not reach it.
    void init()
    {
        m_form = std::make_unique<Form>();
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    // The column picks holds what the handler recorded, in order, and text what the box shows at
    // the end. The two are kept apart because typing changes the text without being a Click, while
    // choosing the shown entry again is a Click that changes no text.
    void shouldTakeOnlyAPickFromTheListOrTheArrowKeysAsAPick_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("text");
        QTest::newRow("an entry of the open list clicked") << "list mouse" << QStringList{"09"} << "09";
        QTest::newRow("the shown entry clicked in the open list") << "list mouse same" << QStringList{"01"} << "01";
        QTest::newRow("Down and Return in the open list") << "list Return" << QStringList{"02"} << "02";
        QTest::newRow("Down and Enter in the open list") << "list Enter" << QStringList{"02"} << "02";
        QTest::newRow("Down on the focused box") << "Down" << QStringList{"02"} << "02";
        QTest::newRow("Up on the focused box") << "Up" << QStringList{"10"} << "10";
        QTest::newRow("PageDown on the focused box") << "PageDown" << QStringList{"02"} << "02";
        QTest::newRow("wheel over the focused box") << "wheel focused" << QStringList{"02"} << "02";
        QTest::newRow("wheel over the box without focus") << "wheel" << QStringList{} << "01";
        QTest::newRow("typed, then Return") << "typed Return" << QStringList{} << "08";
        QTest::newRow("typed, then Tab") << "typed Tab" << QStringList{} << "08";
        QTest::newRow("typed, then a click on a button") << "typed click" << QStringList{} << "08";
        QTest::newRow("typed, then the list opened and shut") << "typed list Escape" << QStringList{} << "08";
        QTest::newRow("Home on the focused box") << "Home" << QStringList{} << "01";
        QTest::newRow("an entry of the open list chosen by its accessible action")
            << "accessible" << QStringList{"09"} << "09";
        QTest::newRow("the shown entry chosen by its accessible action")
            << "accessible same" << QStringList{"01"} << "01";
        QTest::newRow("the accessible action on an entry of the shut list")
            << "accessible shut" << QStringList{} << "01";
        QTest::newRow("Down in the open list, then Escape") << "list Down Escape" << QStringList{} << "01";
        QTest::newRow("the pointer over an entry of the open list, then Escape")
            << "list hover Escape" << QStringList{} << "01";
    }
    void shouldTakeOnlyAPickFromTheListOrTheArrowKeysAsAPick()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, picks);
        QFETCH(QString, text);
        Form &f = *m_form;
        // A change by program is no Click: the row expects only the 10 that Up leads to, not the
        // 11 set here.
        if (gesture == QLatin1String("Up"))
            f.box->setCurrentIndex(pages.indexOf("11"));

        // The order of the branches matters, since they match parts of the gesture's name:
        // "accessible shut" must come before the other accessible ones, and the list gestures
        // ending in Escape before the other list ones. "typed list Escape" has the same ending but
        // starts with "typed", so it reaches the typing branch.
        if (gesture == QLatin1String("accessible shut")) {
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.box->view());
            QVERIFY(list && list->child(pages.indexOf("09")) && list->child(pages.indexOf("09"))->actionInterface());
            list->child(pages.indexOf("09"))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QCoreApplication::processEvents(); // where a pick would be taken
        } else if (gesture.startsWith(QLatin1String("accessible"))) {
            kit::pickAccessibly(f.box, gesture.endsWith(QLatin1String("same")) ? "01" : "09");
        } else if (gesture.endsWith(QLatin1String("Escape")) && gesture.startsWith(QLatin1String("list"))) {
            clickArrow(f.box);
            QTRY_VERIFY(openList());
            QAbstractItemView *list = f.box->view();
            const QModelIndex entry = f.box->model()->index(pages.indexOf("09"), 0);
            if (gesture.contains(QLatin1String("hover")))
                QTest::mouseMove(list->viewport(), list->visualRect(entry).center());
            else
                press(f, Qt::Key_Down);
            QVERIFY(list->currentIndex().row() != 0); // the highlight moved
            QCoreApplication::processEvents();        // where a pick would be taken
            press(f, Qt::Key_Escape);
            QTRY_VERIFY(!openList());
        } else if (gesture.startsWith(QLatin1String("list"))) {
            clickArrow(f.box);
            QTRY_VERIFY(openList());
            QAbstractItemView *list = f.box->view();
            if (gesture.startsWith(QLatin1String("list mouse"))) {
                const int row = gesture.endsWith(QLatin1String("same")) ? 0 : pages.indexOf("09");
                const QRect item = list->visualRect(f.box->model()->index(row, 0));
                // A release this soon after the press that opened the list is taken as part of that press.
                QTest::qWait(QApplication::doubleClickInterval() + 50);
                // visualRect() gives its result in the coordinates of the viewport, so the click
                // has to go there and not to the list widget.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
            } else {
                press(f, Qt::Key_Down);
                press(f, gesture.endsWith(QLatin1String("Enter")) ? Qt::Key_Enter : Qt::Key_Return);
            }
            // Waiting for the list to shut also runs the event loop, so a pick that is taken late
            // has arrived before the results are compared.
            QTRY_VERIFY(!openList());
        } else if (gesture.startsWith(QLatin1String("wheel"))) {
            if (gesture.endsWith(QLatin1String("focused"))) {
                QTest::mouseClick(f.box->lineEdit(), Qt::LeftButton);
                QTRY_VERIFY(f.box->hasFocus());
            } else {
                // The focus is moved to the button explicitly, because the box may hold it when
                // the form opens, and the same wheel turn would then count as a pick.
                f.button->setFocus();
                QTRY_VERIFY(f.button->hasFocus());
            }
            wheel(f.box, -1);
        } else if (gesture.startsWith(QLatin1String("typed"))) {
            type(f, QStringLiteral("08"));
            if (gesture.endsWith(QLatin1String("Return"))) {
                press(f, Qt::Key_Return);
            } else if (gesture.endsWith(QLatin1String("Tab"))) {
                press(f, Qt::Key_Tab);
                QTRY_VERIFY(!f.box->hasFocus());
            } else if (gesture.endsWith(QLatin1String("click"))) {
                QTest::mouseClick(f.button, Qt::LeftButton);
                QTRY_VERIFY(f.button->hasFocus());
            } else {
                // Alt with Down opens the list instead of stepping to the next entry, so the typed
                // 08 has to survive both the opening and the shutting.
                press(f, Qt::Key_Down, Qt::AltModifier);
                QTRY_VERIFY(openList());
                press(f, Qt::Key_Escape);
                QTRY_VERIFY(!openList());
            }
        } else {
            QTest::mouseClick(f.box->lineEdit(), Qt::LeftButton);
            QTRY_VERIFY(f.box->hasFocus());
            const QMap<QString, Qt::Key> keys{
                {"Down", Qt::Key_Down}, {"Up", Qt::Key_Up}, {"PageDown", Qt::Key_PageDown}, {"Home", Qt::Key_Home}};
            press(f, keys.value(gesture));
        }

        // The whole list is compared, so a Click that comes twice fails the row just as a missing
        // one does.
        QCOMPARE(f.picked, picks);
        QCOMPARE(f.box->currentText(), text);
    }

    // The column runs holds the number of handler calls for each of the three options. Option 0 is
    // chosen at the start, so choosing option 1 must give 0, 1, 0: losing the choice is not a
    // Click on option 0.
    void shouldRunAnOptionsClickOncePerChoiceHoweverItIsMade_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("option");
        QTest::addColumn<QList<int>>("runs");
        QTest::newRow("another option clicked") << "mouse" << 1 << QList<int>{0, 1, 0};
        QTest::newRow("the chosen option clicked again") << "mouse" << 0 << QList<int>{1, 0, 0};
        QTest::newRow("Space on another option") << "Space" << 1 << QList<int>{0, 1, 0};
        QTest::newRow("Space on the chosen option") << "Space" << 0 << QList<int>{1, 0, 0};
        QTest::newRow("Down from the chosen option") << "Down" << 1 << QList<int>{0, 1, 0};
        QTest::newRow("toggle() on another option") << "toggle" << 1 << QList<int>{0, 1, 0};
        QTest::newRow("accessible Toggle on another option") << "accessible" << 2 << QList<int>{0, 0, 1};
        // Toggling the chosen button of an exclusive group leaves it chosen, so nothing runs. A
        // mouse click or Space on it does count, as the rows above show.
        QTest::newRow("accessible Toggle on the chosen option") << "accessible" << 0 << QList<int>{0, 0, 0};
        // toggle() makes the choice and counts once, then the click on the option now chosen
        // counts once more, which gives the 2.
        QTest::newRow("toggle() and then a click on that option") << "toggle mouse" << 1 << QList<int>{0, 2, 0};
    }
    void shouldRunAnOptionsClickOncePerChoiceHoweverItIsMade()
    {
        QFETCH(QString, gesture);
        QFETCH(int, option);
        QFETCH(QList<int>, runs);
        Form &f = *m_form;
        QRadioButton *target = f.options[option];

        if (gesture == QLatin1String("mouse")) {
            // A radio button takes clicks only on its circle and its text, and the layout can make
            // it much wider than those. Six pixels from the left edge lies on the circle, where
            // the centre of the widget might miss.
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(6, target->height() / 2));
        } else if (gesture == QLatin1String("Space")) {
            target->setFocus();
            QTRY_VERIFY(target->hasFocus());
            QTest::keyClick(target, Qt::Key_Space);
        } else if (gesture == QLatin1String("Down")) {
            f.options[0]->setFocus();
            QTRY_VERIFY(f.options[0]->hasFocus());
            QTest::keyClick(f.options[0], Qt::Key_Down);
            // The key was sent to option 0, so the focus arriving at the target shows that the
            // arrow key itself moved on to it.
            QVERIFY(target->hasFocus());
        } else if (gesture == QLatin1String("accessible")) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(target);
            QVERIFY(accessible && accessible->actionInterface());
            QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else {
            target->toggle();
            if (gesture.endsWith(QLatin1String("mouse")))
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(6, target->height() / 2));
        }

        // Holds for each row, also where the chosen option is clicked or toggled again: an
        // exclusive option cannot be switched off that way.
        QVERIFY(target->isChecked());
        QCOMPARE(QList<int>(f.chosen.begin(), f.chosen.end()), runs);
    }

private:
    std::unique_ptr<Form> m_form;
};

QTEST_MAIN(EventsTest)
#include "tst_console_events.moc"
