#include "console/captionfit.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace tavo::console {

namespace {
// Below this a caption is no longer read at a glance; it stays cut instead.
constexpr qreal SmallestPoints = 6.0;
constexpr qreal PointStep = 0.2;

struct Caption {
    QString text;
    QRect room; // where the style draws the text
    int flags = 0;
};

// A label's or a push button's caption; no text for anything else.
Caption captionOf(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (!label->pixmap().isNull())
            return {};
        const int m = label->margin();
        return {label->text(), label->contentsRect().adjusted(m, m, -m, -m),
                int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0)};
    }
    if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return {button->text(), button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                Qt::AlignCenter | Qt::TextShowMnemonic};
    }
    return {};
}

bool fits(const QFont &font, const Caption &c)
{
    return c.room.contains(QFontMetrics(font).boundingRect(c.room, c.flags, c.text));
}

void shrinkToFit(QWidget *control)
{
    const Caption c = captionOf(control);
    if (c.text.isEmpty())
        return;
    QFont font = control->font();
    while (!fits(font, c) && font.pointSizeF() - PointStep >= SmallestPoints)
        font.setPointSizeF(font.pointSizeF() - PointStep);
    if (font != control->font())
        control->setFont(font);
}
} // namespace

void fitCaptions(QWidget *window)
{
    for (QWidget *control : window->findChildren<QWidget *>())
        shrinkToFit(control);
}

} // namespace tavo::console
