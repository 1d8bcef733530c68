#pragma once

#include "core/displaystate.h"

#include <QStringList>

namespace tavo::cli {

// What the link indicator's colour says about the last exchange.
enum class Link { Unknown, Answered, BadReply, NoReply };

// A port the reader search could not open, and the message that said why.
struct RefusedPort {
    QString port;
    QString message;
};

// The window without a window, so the layers that drive the console's window
// can drive a program that has none. Beside the controls' state it remembers
// what an operation showed (the texts it set, the message boxes, the cues)
// for the caller to report.
class HeadlessDisplay : public DisplayState {
public:
    void apply(const Step &s) override;
    using Display::apply;

    // Seeding is not an operation's doing: it leaves changedTexts() alone.
    void seedText(const QString &control, const QString &value) { DisplayState::apply(step::text(control, value)); }
    void seedTick(const QString &control, bool ticked)
    {
        DisplayState::apply(ticked ? step::tick(control) : step::untick(control));
    }

    // Forgets what was shown, keeping the controls as they stand.
    void clearShown();
    // Controls whose text was set since the last clearShown, in order, once each.
    QStringList changedTexts() const { return m_changed; }
    Link link() const;
    // Each port that could not be opened since the last clearShown, once.
    QList<RefusedPort> refusedPorts() const { return m_refused; }

private:
    QStringList m_changed;
    QList<RefusedPort> m_refused;
};

} // namespace tavo::cli
