#pragma once

// Whether a window shows its texts whole with the fonts at hand: every
// label, button, frame caption and text box measured with its own font
// against the place its style draws the text in.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

namespace kit {

namespace fit {

// QLineEdit keeps this much room between its contents' edge and the text.
inline constexpr int LineEditMargin = 2;

inline QString describe(const QWidget *w, const QString &text, const QRect &room, const QRect &need)
{
    return QStringLiteral("%1 \"%2\" in %3: needs %4x%5 at (%6,%7), has %8x%9 at (%10,%11)")
        .arg(w->objectName(), text, QFontInfo(w->font()).family())
        .arg(need.width())
        .arg(need.height())
        .arg(need.x())
        .arg(need.y())
        .arg(room.width())
        .arg(room.height())
        .arg(room.x())
        .arg(room.y());
}

// The text laid out in its room as the widget lays it out; an empty string
// when it fits.
inline QString check(const QWidget *w, const QString &text, const QRect &room, int flags)
{
    if (text.isEmpty())
        return {};
    const QRect need = w->fontMetrics().boundingRect(room, flags, text);
    return room.contains(need) ? QString() : describe(w, text, room, need);
}

inline QString label(const QLabel *l)
{
    if (!l->pixmap().isNull())
        return {};
    const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    const int margin = l->margin();
    return check(l, l->text(), l->contentsRect().adjusted(margin, margin, -margin, -margin), flags);
}

inline QString button(const QAbstractButton *b)
{
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (qobject_cast<const QCheckBox *>(b)) {
        contents = QStyle::SE_CheckBoxContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    } else if (qobject_cast<const QRadioButton *>(b)) {
        contents = QStyle::SE_RadioButtonContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    }
    return check(b, b->text(), b->style()->subElementRect(contents, &option, b), flags);
}

// A caption is drawn in a place as wide as its text: that place must lie
// inside the frame.
inline QString frame(const QGroupBox *g)
{
    if (g->title().isEmpty())
        return {};
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.textAlignment = g->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    const QRect need = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    return g->rect().contains(need) ? QString() : describe(g, g->title(), g->rect(), need);
}

inline QString box(const QLineEdit *e)
{
    QStyleOptionFrame option;
    option.initFrom(e);
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    const QMargins margins = e->textMargins();
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    const QRect room = contents.marginsRemoved(margins).adjusted(LineEditMargin, 0, -LineEditMargin, 0);
    return check(e, e->text(), room, int(e->alignment()));
}

} // namespace fit

// Every text in `window` (itself included) that its widget cannot show whole,
// hidden widgets too: an operation may show them at any time.
inline QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    QList<const QWidget *> widgets{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        QString found;
        if (const auto *l = qobject_cast<const QLabel *>(w))
            found = fit::label(l);
        else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            found = fit::button(b);
        else if (const auto *g = qobject_cast<const QGroupBox *>(w))
            found = fit::frame(g);
        else if (const auto *e = qobject_cast<const QLineEdit *>(w))
            found = fit::box(e);
        if (!found.isEmpty())
            cut << found;
    }
    return cut;
}

// The font sets a fit test runs with, in column "family": this system's
// fonts, then two wider ones put in place of the sans serifs (SansSerifAs).
inline void addFontRows()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("this system's fonts") << QString();
    QTest::newRow("DejaVu Sans for the sans serifs") << QStringLiteral("DejaVu Sans");
    // What fontconfig gives for them on a system whose only fonts are Liberation's.
    QTest::newRow("a monospace for the sans serifs") << QStringLiteral("Liberation Mono");
}

// Puts `family` in the place of every sans serif a window may ask for: the
// families the console names, and the system's default font, which a widget
// has when nobody gives it one. Undone when it goes; an empty family changes
// nothing.
class SansSerifAs {
public:
    explicit SansSerifAs(const QString &family) : m_default(QApplication::font())
    {
        if (family.isEmpty())
            return;
        m_names = {QStringLiteral("Arial"), QStringLiteral("MS Sans Serif")};
        for (const QString &name : m_names)
            QFont::insertSubstitution(name, family);
        QFont font = m_default;
        font.setFamilies({family});
        QApplication::setFont(font);
    }
    ~SansSerifAs()
    {
        for (const QString &name : m_names)
            QFont::removeSubstitutions(name);
        QApplication::setFont(m_default);
    }
    SansSerifAs(const SansSerifAs &) = delete;
    SansSerifAs &operator=(const SansSerifAs &) = delete;

private:
    QFont m_default;
    QStringList m_names;
};

} // namespace kit
