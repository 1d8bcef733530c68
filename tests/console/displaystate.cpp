/*
 * Folds steps into a map of control to property to value, beside lists of cues and boxes, a clock
 * flag and the focus. text(), isTicked() and background() read through value() and give a default
 * for a value that is absent or of another type, so a caller who must tell the two apart asks
 * value().
 */
#include "tests/console/displaystate.h"

namespace tavo::console {

void DisplayState::apply(const Step &s)
{
    if (const auto *set = std::get_if<SetProperty>(&s)) {
        // A later step for the same property replaces the earlier value.
        m_values[set->control].insert(set->prop, set->value);
    } else if (const auto *cue = std::get_if<PlayCue>(&s)) {
        m_cues.append(cue->cue);
    } else if (const auto *box = std::get_if<ShowMessage>(&s)) {
        m_messages.append(*box);
        // Called after the box is recorded but before the steps behind it are applied, so the
        // handler finds this box last in messages().
        if (m_messageShown)
            m_messageShown(box->icon, box->text);
    } else if (std::holds_alternative<StartClock>(s)) {
        m_clockStarted = true;
    } else if (const auto *focus = std::get_if<MoveFocus>(&s)) {
        m_focus = focus->control;
    } else if (const auto *link = std::get_if<ShowLink>(&s)) {
        // Kept as an ordinary background, so a colour step on cmbComms and a link step overwrite
        // each other.
        m_values[ctl::cmbComms].insert(Prop::Background, linkColour(link->state));
    }
}

std::optional<PropValue> DisplayState::value(const QString &control, Prop prop) const
{
    const auto props = m_values.constFind(control);
    if (props == m_values.cend())
        return std::nullopt;
    const auto found = props->constFind(prop);
    if (found == props->cend())
        return std::nullopt;
    return *found;
}

QString DisplayState::text(const QString &control) const
{
    const auto v = value(control, Prop::Text);
    const auto *text = v ? std::get_if<QString>(&*v) : nullptr;
    return text ? *text : QString();
}

bool DisplayState::isTicked(const QString &control) const
{
    const auto v = value(control, Prop::Ticked);
    const auto *ticked = v ? std::get_if<bool>(&*v) : nullptr;
    return ticked && *ticked;
}

Rgb DisplayState::background(const QString &control) const
{
    const auto v = value(control, Prop::Background);
    const auto *rgb = v ? std::get_if<Rgb>(&*v) : nullptr;
    return rgb ? *rgb : colours::White;
}

QList<SetProperty> DisplayState::properties() const
{
    QList<SetProperty> out;
    for (auto control = m_values.cbegin(); control != m_values.cend(); ++control)
        for (auto prop = control->cbegin(); prop != control->cend(); ++prop)
            out.append(SetProperty{control.key(), prop.key(), prop.value()});
    return out;
}

void DisplayState::forget(const QString &control, Prop prop)
{
    // find() adds no entry for an unknown control, as operator[] would.
    const auto props = m_values.find(control);
    if (props != m_values.end())
        props->remove(prop);
}

// The clock flag and the focus stay too.
void DisplayState::forgetMessagesAndCues()
{
    m_messages.clear();
    m_cues.clear();
}

} // namespace tavo::console
