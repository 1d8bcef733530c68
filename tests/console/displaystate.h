#pragma once

#include "console/display.h"

#include <QMap>

#include <functional>
#include <optional>

namespace tavo::console {

// The window as nothing but what its steps left: every property a step set,
// kept per control, and what happens rather than stays (cues, message boxes,
// the clock coming on) written down as it comes. A program without a window
// runs its operations on it, and an outcome applied to it can be compared by
// what the operator would see instead of by the steps that made it.
class DisplayState {
public:
    using MessageShown = std::function<void(Icon, const QString &)>;

    void apply(const Step &s);
    void apply(const Steps &steps)
    {
        for (const Step &s : steps)
            apply(s);
    }
    QString text(const QString &control) const;
    bool isTicked(const QString &control) const;
    // White where no step gave the control a colour.
    Rgb background(const QString &control) const;

    // The value a step last gave, nothing where no step gave one.
    std::optional<PropValue> value(const QString &control, Prop prop) const;
    // Every property a step gave, as it stands, by control and then property.
    QList<SetProperty> properties() const;
    QList<ShowMessage> messages() const { return m_messages; }
    QList<Cue> cues() const { return m_cues; }
    bool clockStarted() const { return m_clockStarted; }
    // The last control the focus was moved to.
    QString focus() const { return m_focus; }

    // Called as each message box would open, with the window as it stands then.
    void setMessageShown(MessageShown handler) { m_messageShown = std::move(handler); }

protected:
    void forget(const QString &control, Prop prop);
    // Forgets the message boxes and cues, keeping the controls as they stand.
    void forgetMessagesAndCues();

private:
    QMap<QString, QMap<Prop, PropValue>> m_values;
    QList<ShowMessage> m_messages;
    QList<Cue> m_cues;
    bool m_clockStarted = false;
    QString m_focus;
    MessageShown m_messageShown;
};

} // namespace tavo::console
