#include "console/accessiblenames.h"

#include <QEvent>
#include <QLabel>

namespace tavo::console {

QString commName(LinkState state)
{
    switch (state) {
    case LinkState::Answered: return texts::CommAnswered;
    case LinkState::BadReply: return texts::CommBadReply;
    case LinkState::NoReply: break;
    }
    return texts::CommNoReply;
}

SharedCaption::SharedCaption(QLabel *caption, const QList<QWidget *> &boxes)
    : QObject(caption), m_caption(caption), m_boxes(boxes)
{
    for (QWidget *box : boxes)
        box->installEventFilter(this);
    follow();
}

bool SharedCaption::eventFilter(QObject *, QEvent *event)
{
    // Sent whenever a box is shown or hidden, whether the window is on the
    // screen yet or not.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        follow();
    return false;
}

void SharedCaption::follow()
{
    for (QWidget *box : m_boxes) {
        if (box->isVisibleTo(box->parentWidget())) {
            m_caption->setBuddy(box);
            return;
        }
    }
}

} // namespace tavo::console
