#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelection>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// What a control's Click means, in one place; every handler of the window is
// connected through these, so they all follow the same rules.
namespace tavo::console::events {

// Tells a pick from a combo box's list from Qt's other reasons for
// `activated`: an editable box also reports a typed text that names an entry
// when the box loses the focus or opens its list, and the wheel moves a box
// to its next entry even when the pointer merely passes over it.
//
// A pick is an entry chosen in the open list (mouse, keyboard, or the
// entry's own action as assistive technology performs it), or the box moved
// to another entry by Up, Down, PageUp or PageDown or by the wheel while it
// has the focus. Typing, Return, leaving the box and the wheel over a box
// without the focus pick nothing; the wheel then goes on to the form.
class ListPicks : public QObject {
    Q_OBJECT
public:
    // The box's one watcher, made on first use.
    static ListPicks *of(QComboBox *box);

signals:
    void picked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ListPicks(QComboBox *box);
    bool filterBoxEvent(QEvent *event);
    void noteChosenRow(const QItemSelection &selected, const QItemSelection &deselected);
    void takeChosenRow();

    QComboBox *m_box = nullptr;
    QObject *m_edit = nullptr; // the box's text field, if it has one
    // Whether the input the box is handling now can pick an entry.
    bool m_mayPick = false;
    // The row of the open list whose selection changed without the current
    // entry moving with it, until it is taken as a pick; -1 for none.
    int m_chosenRow = -1;
};

// Reports each choice of an option button once, however it is made: by the
// mouse, by the keyboard (Space, or an arrow key from the chosen option), or
// by toggle() as assistive technology does it, which changes the button
// without a click. A click on the option already chosen is a choice again;
// toggling the chosen option changes nothing and is none, and an option that
// the choice of another turns off reports nothing.
class OptionChoices : public QObject {
    Q_OBJECT
public:
    static OptionChoices *of(QAbstractButton *button);

signals:
    void chosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OptionChoices(QAbstractButton *button);

    QAbstractButton *m_button = nullptr;
    // Whether the button was on when the click now under way began; only such
    // a click is a choice of its own, since one that turns the button on has
    // been reported by the toggle.
    bool m_wasOn = false;
};

// Enter, and the keypad's Enter, press a command button that has the focus
// as a click does, as on the desktops where Enter presses the focused
// button; Space presses it as before. A key held down presses it once.
class EnterPresses : public QObject {
    Q_OBJECT
public:
    static EnterPresses *of(QPushButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterPresses(QPushButton *button);

    QPushButton *m_button = nullptr;
};

// A combo box's Click: the operator picked an entry from its list (see
// ListPicks). Text set by code or typed into the box is not a pick.
template <typename Handler> void onClick(QComboBox *box, QObject *context, Handler handler)
{
    QObject::connect(ListPicks::of(box), &ListPicks::picked, context, handler);
}

// A check box's Click: every change of its value, whether the operator or
// the program makes it. Setting the value it already has is no change.
template <typename Handler> void onClick(QCheckBox *box, QObject *context, Handler handler)
{
    QObject::connect(box, &QCheckBox::toggled, context, [handler](bool) { handler(); });
}

// An option button's Click: the operator chose it (see OptionChoices).
template <typename Handler> void onClick(QRadioButton *button, QObject *context, Handler handler)
{
    QObject::connect(OptionChoices::of(button), &OptionChoices::chosen, context, handler);
}

// A command button's Click, by the mouse, Space or Enter (see EnterPresses).
template <typename Handler> void onClick(QPushButton *button, QObject *context, Handler handler)
{
    EnterPresses::of(button);
    QObject::connect(button, &QPushButton::clicked, context, [handler](bool) { handler(); });
}

// A menu entry's Click.
template <typename Handler> void onClick(QAction *action, QObject *context, Handler handler)
{
    QObject::connect(action, &QAction::triggered, context, [handler](bool) { handler(); });
}

// A timer's Timer event.
template <typename Handler> void onTimer(QTimer *timer, QObject *context, Handler handler)
{
    QObject::connect(timer, &QTimer::timeout, context, handler);
}

} // namespace tavo::console::events
