#include "console/messages.h"

#include "console/consoletexts.h"
#include "console/widgetcolours.h"

#include <QMessageBox>

namespace tavo::console {

namespace {
// Returned by reference, so that setMessageHandler can assign through it.
MessageHandler &messageHandler()
{
    static MessageHandler handler;
    return handler;
}
} // namespace

void showMessage(QWidget *parent, tavo::console::Icon icon, const QString &text)
{
    if (const MessageHandler handler = messageHandler()) { // a copy: it may replace itself
        handler(icon, text);
        return;
    }
    QMessageBox box(icon == tavo::console::Icon::Critical ? QMessageBox::Critical : QMessageBox::Information,
                    texts::MessageTitle, withLineFeeds(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // a reply text is never markup
    setOwnPalette(&box);
    box.exec();
}

void setMessageHandler(MessageHandler handler) { messageHandler() = std::move(handler); }

} // namespace tavo::console
