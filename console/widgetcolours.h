#pragma once

#include "console/display.h"

class QPalette;
class QWidget;

// Each kind of control paints its background with a different palette role:
// these functions know which, so the rest of the console speaks only of
// "the background" as the steps do.
namespace tavo::console {

// The text of a disabled control: clearly lighter than enabled text, and
// readable on the light grey of the window and of a disabled box (the
// style's own disabled grey is all but the light grey itself).
inline constexpr Rgb DisabledText = colours::Grey;

// The program's own colours, every role in every colour group: the light
// scheme Fusion has on a plain desktop, with DisabledText for disabled text.
// The window's backgrounds are light whatever the desktop's theme, so its
// texts, menus and boxes must not take a dark theme's light text either.
QPalette ownPalette();

// Fusion and ownPalette() for the whole program, its menus, boxes and
// tooltips included, so no colour comes from the desktop's theme.
void useOwnLook();

// Gives a window of the program ownPalette(): it then holds even where
// something changes the application's palette after start.
void setOwnPalette(QWidget *window);

// Sets the background and, unless the control has a text colour of its own,
// the scheme's text colour with it: text and background always come from
// the same scheme.
void setBackground(QWidget *widget, Rgb colour);
Rgb background(const QWidget *widget);

// The colour of a label's or a text box's text, or of a frame's caption,
// while the control is enabled; disabled, it shows DisabledText. A frame's
// children keep the window's text colour.
void setForeground(QWidget *widget, Rgb colour);

} // namespace tavo::console
