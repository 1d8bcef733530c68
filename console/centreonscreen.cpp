/*
 * Subtracts the window's own centre from the free area's, giving its new top-left corner.
 */
#include "console/centreonscreen.h"

#include <QScreen>
#include <QWidget>

namespace tavo::console {

void centreOnScreen(QWidget *window, const QScreen *screen)
{
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
}

} // namespace tavo::console
