#pragma once

#include "console/display.h"

#include <QList>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;

// How assistive technology names what the window shows in other ways: by a
// caption's place over several boxes, and the state of the line that the port
// selector's colour shows.
namespace tavo::console {

namespace texts {
// The port frame's accessible name: its caption "Comm" and the link's state.
// The selector itself is named by its text (the port number), and the frame
// is what labels it for a screen reader.
inline const QString CommAnswered = QStringLiteral("Comm, reader answered");
inline const QString CommBadReply = QStringLiteral("Comm, bad reply or port error");
inline const QString CommNoReply = QStringLiteral("Comm, no reply or no port");
} // namespace texts

// The port frame's accessible name for the state of the line.
QString commName(LinkState state);

// A caption standing over boxes that share one place (the page boxes, the
// data boxes) labels the one shown: a screen reader then speaks it with that
// box, as Qt gives a combo box no other name than its text.
class SharedCaption : public QObject {
    Q_OBJECT
public:
    SharedCaption(QLabel *caption, const QList<QWidget *> &boxes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QLabel *m_caption;
    QList<QWidget *> m_boxes;
};

} // namespace tavo::console
