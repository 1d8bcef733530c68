#pragma once

#include "console/display.h"

#include <QString>

#include <functional>

class QWidget;

// The one place where the program shows a message box, so tests can take
// the boxes instead of having to close them.
namespace tavo::console {

using MessageHandler = std::function<void(tavo::console::Icon, const QString &)>;

// Shows a modal box titled "TAVO" with the icon, the text and an OK button,
// and returns when the operator has closed it.
void showMessage(QWidget *parent, tavo::console::Icon icon, const QString &text);

// Sends every message to the handler instead; an empty handler brings the
// real boxes back.
void setMessageHandler(MessageHandler handler);

} // namespace tavo::console
