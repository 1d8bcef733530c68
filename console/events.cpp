#include "events.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tavo::console::events {

namespace {
class ReturnSwallower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void keepTypingFromPicking(QComboBox *box)
{
    if (!box || !box->lineEdit())
        return;
    auto *swallower = new ReturnSwallower(box);
    box->installEventFilter(swallower);
    box->lineEdit()->installEventFilter(swallower);
}

} // namespace tavo::console::events
