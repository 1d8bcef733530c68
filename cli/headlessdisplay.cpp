/*
 * Keeps, beside the control state that DisplayState holds, a record of what the steps showed since
 * the last clearShown(), for a caller to report. apply() notes a step before handing it to the
 * base, and link() turns the port selector's background colour back into the outcome of an
 * exchange.
 */
#include "cli/headlessdisplay.h"

#include "link/readerport.h"
#include "core/controls.h"

#include <algorithm>

namespace tavo::cli {

void HeadlessDisplay::apply(const Step &s)
{
    const auto *set = std::get_if<SetProperty>(&s);
    if (set && set->prop == Prop::Text && std::holds_alternative<QString>(set->value) &&
        !m_changed.contains(set->control))
        m_changed.append(set->control);
    // The selector names the port being opened when its error is shown.
    if (const auto *message = std::get_if<ShowMessage>(&s); message && link::isOpenErrorMessage(message->text)) {
        const QString port = text(ctl::cmbComms);
        if (std::none_of(m_refused.cbegin(), m_refused.cend(), [&](const RefusedPort &r) { return r.port == port; }))
            m_refused.append({port, message->text});
    }
    DisplayState::apply(s);
}

void HeadlessDisplay::clearShown()
{
    m_changed.clear();
    m_refused.clear();
    forgetMessagesAndCues();
    // Without this, link() would take the colour left by an earlier exchange for the result of the
    // next one; with it forgotten, link() gives Unknown.
    forget(ctl::cmbComms, Prop::Background);
}

Link HeadlessDisplay::link() const
{
    const auto colour = value(ctl::cmbComms, Prop::Background);
    const auto *c = colour ? std::get_if<Rgb>(&*colour) : nullptr;
    if (!c)
        return Link::Unknown;
    if (*c == linkColour(LinkState::Answered))
        return Link::Answered;
    if (*c == linkColour(LinkState::BadReply))
        return Link::BadReply;
    if (*c == linkColour(LinkState::NoReply))
        return Link::NoReply;
    return Link::Unknown;
}

} // namespace tavo::cli
