#include "cli/headlessdisplay.h"

#include "shell/core/controls.h"

namespace tavo::cli {

void HeadlessDisplay::apply(const Step &s)
{
    if (const auto *set = std::get_if<SetProperty>(&s)) {
        switch (set->prop) {
        case Prop::Text:
            if (const auto *value = std::get_if<QString>(&set->value)) {
                m_texts.insert(set->control, *value);
                if (!m_changed.contains(set->control))
                    m_changed.append(set->control);
            }
            break;
        case Prop::Ticked:
            if (const auto *value = std::get_if<bool>(&set->value))
                m_ticks.insert(set->control, *value);
            break;
        case Prop::Background:
            if (const auto *value = std::get_if<Rgb>(&set->value))
                m_colours.insert(set->control, *value);
            break;
        case Prop::Visible:
        case Prop::Enabled: break; // nothing to see without a window
        }
    } else if (const auto *cue = std::get_if<PlayCue>(&s)) {
        m_cues.append(cue->cue);
    } else if (const auto *box = std::get_if<ShowMessage>(&s)) {
        m_messages.append(*box);
        if (m_messageShown)
            m_messageShown(box->icon, box->text);
    }
}

void HeadlessDisplay::clearShown()
{
    m_changed.clear();
    m_messages.clear();
    m_cues.clear();
    m_colours.remove(ctl::cmbComms);
}

Link HeadlessDisplay::link() const
{
    if (!m_colours.contains(ctl::cmbComms))
        return Link::Unknown;
    const Rgb c = m_colours.value(ctl::cmbComms);
    if (c == linkColour(LinkState::Answered))
        return Link::Answered;
    if (c == linkColour(LinkState::BadReply))
        return Link::BadReply;
    if (c == linkColour(LinkState::NoReply))
        return Link::NoReply;
    return Link::Unknown;
}

} // namespace tavo::cli
