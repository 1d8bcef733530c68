#pragma once

class QScreen;
class QWidget;

namespace tavo::console {

// Puts a window in the middle of the screen's free area (the panels left
// out); without a screen the window stays where it is.
void centreOnScreen(QWidget *window, const QScreen *screen);

} // namespace tavo::console
