#pragma once

#include "shell/core/display.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

namespace tavo::cli {

// What the link indicator's colour says about the last exchange.
enum class Link { Unknown, Answered, BadReply, NoReply };

// The window without a window: control texts, ticks and colours kept in a
// map, so the layers that drive the console's window can drive a program
// that has none. It remembers what an operation showed (the texts it set,
// the message boxes, the cues) for the caller to report.
class HeadlessDisplay : public Display {
public:
    using MessageShown = std::function<void(Icon, const QString &)>;

    void apply(const Step &s) override;
    using Display::apply;
    QString text(const QString &control) const override { return m_texts.value(control); }
    bool isTicked(const QString &control) const override { return m_ticks.value(control, false); }
    Rgb background(const QString &control) const override { return m_colours.value(control, colours::White); }

    // Seeding is not an operation's doing: it leaves changedTexts() alone.
    void seedText(const QString &control, const QString &value) { m_texts.insert(control, value); }
    void seedTick(const QString &control, bool ticked) { m_ticks.insert(control, ticked); }

    // Forgets what was shown, keeping the controls as they stand.
    void clearShown();
    // Controls whose text was set since the last clearShown, in order, once each.
    QStringList changedTexts() const { return m_changed; }
    QList<ShowMessage> messages() const { return m_messages; }
    QList<Cue> cues() const { return m_cues; }
    Link link() const;

    // Called as each message box would open.
    void setMessageShown(MessageShown handler) { m_messageShown = std::move(handler); }

private:
    QMap<QString, QString> m_texts;
    QMap<QString, bool> m_ticks;
    QMap<QString, Rgb> m_colours;
    QStringList m_changed;
    QList<ShowMessage> m_messages;
    QList<Cue> m_cues;
    MessageShown m_messageShown;
};

} // namespace tavo::cli
