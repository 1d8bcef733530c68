#pragma once

#include "display.h"

class QWidget;

// Each kind of control paints its background with a different palette role:
// these two functions know which, so the rest of the console speaks only of
// "the background" as the operations do.
namespace tavo::console {

void setBackground(QWidget *widget, Rgb colour);
Rgb background(const QWidget *widget);

// The colour of a label's or a text box's text, or of a frame's caption.
// A frame's children keep the window's text colour.
void setForeground(QWidget *widget, Rgb colour);

} // namespace tavo::console
