#pragma once

#include "console/display.h"

class QWidget;

// Each kind of control paints its background with a different palette role:
// these two functions know which, so the rest of the console speaks only of
// "the background" as the operations do.
namespace tavo::console {

void setBackground(QWidget *widget, Rgb colour);
Rgb background(const QWidget *widget);

// The text of a disabled control: clearly lighter than enabled text, and
// readable on the light grey of the window and of a disabled box (the
// style's own disabled grey is all but the light grey itself).
inline constexpr Rgb DisabledText = colours::Grey;

// Gives every control in the window the greyed text of DisabledText while
// it is disabled.
void greyDisabledText(QWidget *window);

// The colour of a label's or a text box's text, or of a frame's caption,
// while the control is enabled; disabled, it shows DisabledText. A frame's
// children keep the window's text colour.
void setForeground(QWidget *widget, Rgb colour);

} // namespace tavo::console
