#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// What a control's Click means, in one place; every handler of the window is
// connected through these, so they all follow the same rules.
namespace tavo::console::events {

// Keeps typed text from counting as a pick: on Return an editable combo box
// would take a typed text that names an entry as a pick of that entry.
void keepTypingFromPicking(QComboBox *box);

// A combo box's Click: the operator picked an entry from its list, by mouse
// or keyboard. Text set by code or typed into the box is not a pick.
template <typename Handler> void onClick(QComboBox *box, QObject *context, Handler handler)
{
    keepTypingFromPicking(box);
    QObject::connect(box, &QComboBox::activated, context, [handler](int) { handler(); });
}

// A check box's Click: every change of its value, whether the operator or
// the program makes it. Setting the value it already has is no change.
template <typename Handler> void onClick(QCheckBox *box, QObject *context, Handler handler)
{
    QObject::connect(box, &QCheckBox::toggled, context, [handler](bool) { handler(); });
}

// An option button's Click: the operator selected it, by mouse or keyboard
// (clicking the selected one again counts too). The program never selects
// an option, so code changes need no handling.
template <typename Handler> void onClick(QRadioButton *button, QObject *context, Handler handler)
{
    QObject::connect(button, &QRadioButton::clicked, context, [handler](bool) { handler(); });
}

// A command button's Click.
template <typename Handler> void onClick(QPushButton *button, QObject *context, Handler handler)
{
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
