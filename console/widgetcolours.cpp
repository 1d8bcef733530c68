#include "console/widgetcolours.h"

#include "console/consoletexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolTip>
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

// The role a control's text is drawn in over each background role.
QPalette::ColorRole textRoleOver(QPalette::ColorRole background)
{
    switch (background) {
    case QPalette::Button: return QPalette::ButtonText;
    case QPalette::Base: return QPalette::Text;
    default: break;
    }
    return QPalette::WindowText;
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

// The scheme's text over a background of the control, where the control
// has no text colour of its own.
void setSchemeText(QWidget *widget, QPalette::ColorRole background)
{
    const QPalette::ColorRole role = textRoleOver(background);
    if (!widget->palette().isBrushSet(QPalette::Active, role))
        setTextRole(widget, role, ownPalette().color(QPalette::Active, role));
}

// One role of the scheme: its colour while the control can be used, and
// while it is disabled.
struct SchemeRole {
    QPalette::ColorRole role;
    QColor normal;
    QColor disabled;
};
} // namespace

QPalette ownPalette()
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor face(239, 239, 239);
    const QColor disabledText = toColor(DisabledText);
    const QColor placeholder(0, 0, 0, 128);
    const SchemeRole scheme[] = {
        {QPalette::WindowText, black, disabledText},
        {QPalette::Button, face, face},
        {QPalette::Light, white, white},
        {QPalette::Midlight, QColor(202, 202, 202), QColor(202, 202, 202)},
        {QPalette::Dark, QColor(159, 159, 159), QColor(190, 190, 190)},
        {QPalette::Mid, QColor(184, 184, 184), QColor(184, 184, 184)},
        {QPalette::Text, black, disabledText},
        {QPalette::BrightText, white, white},
        {QPalette::ButtonText, black, disabledText},
        {QPalette::Base, white, face},
        {QPalette::Window, face, face},
        {QPalette::Shadow, QColor(118, 118, 118), QColor(177, 177, 177)},
        {QPalette::Highlight, QColor(48, 140, 198), QColor(145, 145, 145)},
        {QPalette::HighlightedText, white, white},
        {QPalette::Link, QColor(0, 0, 255), QColor(0, 0, 255)},
        {QPalette::LinkVisited, QColor(255, 0, 255), QColor(255, 0, 255)},
        {QPalette::AlternateBase, QColor(247, 247, 247), QColor(247, 247, 247)},
        {QPalette::ToolTipBase, QColor(255, 255, 220), QColor(255, 255, 220)},
        {QPalette::ToolTipText, black, black},
        {QPalette::PlaceholderText, placeholder, placeholder},
    };
    QPalette palette;
    for (const SchemeRole &r : scheme) {
        palette.setColor(QPalette::Active, r.role, r.normal);
        palette.setColor(QPalette::Inactive, r.role, r.normal);
        palette.setColor(QPalette::Disabled, r.role, r.disabled);
    }
    return palette;
}

void useOwnLook()
{
    // Fusion paints the command buttons in their own colours on every desktop;
    // the palette set after it keeps the style from taking the theme's.
    QApplication::setStyle(QStyleFactory::create(texts::Fusion));
    QApplication::setPalette(ownPalette());
    QToolTip::setPalette(ownPalette());
}

void setOwnPalette(QWidget *window)
{
    if (window)
        window->setPalette(ownPalette());
}

void setBackground(QWidget *widget, Rgb colour)
{
    if (!widget)
        return;
    const QPalette::ColorRole role = backgroundRole(widget);
    setRole(widget, role, toColor(colour));
    setSchemeText(widget, role);
    if (qobject_cast<QComboBox *>(widget)) {
        // The drop-down button is painted in the button colour; the edit field
        // inherits the base colour from the box.
        setRole(widget, QPalette::Button, toColor(colour));
        setSchemeText(widget, QPalette::Button);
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
