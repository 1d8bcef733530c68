#include "console/widgetcolours.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace tavo::console {

namespace {
QColor toColor(Rgb c) { return QColor(c.r, c.g, c.b); }

QPalette::ColorRole backgroundRole(const QWidget *widget)
{
    if (qobject_cast<const QPushButton *>(widget))
        return QPalette::Button;
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
        qobject_cast<const QPlainTextEdit *>(widget))
        return QPalette::Base;
    return QPalette::Window;
}

void setRole(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour); // every colour group: disabled boxes show it too
    widget->setPalette(palette);
}

// Text keeps its colour while the control can be used; a disabled control
// shows it greyed, as every other disabled text is.
void setTextRole(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    palette.setColor(QPalette::Disabled, role, toColor(DisabledText));
    widget->setPalette(palette);
}
} // namespace

void greyDisabledText(QWidget *window)
{
    if (!window)
        return;
    QPalette palette = window->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, toColor(DisabledText));
    window->setPalette(palette);
}

void setBackground(QWidget *widget, Rgb colour)
{
    if (!widget)
        return;
    const QPalette::ColorRole role = backgroundRole(widget);
    setRole(widget, role, toColor(colour));
    if (qobject_cast<QComboBox *>(widget)) {
        // The drop-down button is painted in the button colour; the edit field
        // inherits the base colour from the box.
        setRole(widget, QPalette::Button, toColor(colour));
    } else if (role == QPalette::Window) {
        widget->setAutoFillBackground(true);
    }
}

Rgb background(const QWidget *widget)
{
    if (!widget)
        return {};
    const QColor c = widget->palette().color(QPalette::Active, backgroundRole(widget));
    return {c.red(), c.green(), c.blue()};
}

void setForeground(QWidget *widget, Rgb colour)
{
    if (!widget)
        return;
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)) {
        setTextRole(widget, QPalette::Text, toColor(colour));
        return;
    }
    if (qobject_cast<QGroupBox *>(widget)) {
        // The caption is painted in the window text colour, which the frame
        // would pass on to everything inside it.
        const QColor inherited = widget->palette().color(QPalette::Active, QPalette::WindowText);
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            setTextRole(child, QPalette::WindowText, inherited);
    }
    setTextRole(widget, QPalette::WindowText, toColor(colour));
}

} // namespace tavo::console
