/*
 * Turns one display step into a line of text by trying the variant's alternatives in turn;
 * file-local helpers spell out property names, values and colours.
 */
#include "console/display.h"

namespace tavo::console {

namespace {
QString rgbText(Rgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.r).arg(c.g).arg(c.b); }

QString propName(Prop p)
{
    switch (p) {
    case Prop::Text: return QStringLiteral("text");
    case Prop::Visible: return QStringLiteral("visible");
    case Prop::Enabled: return QStringLiteral("enabled");
    case Prop::Background: return QStringLiteral("background");
    case Prop::Ticked: return QStringLiteral("ticked");
    }
    return {};
}

QString valueText(const PropValue &v)
{
    if (const auto *s = std::get_if<QString>(&v))
        return QLatin1Char('"') + *s + QLatin1Char('"');
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    return rgbText(std::get<Rgb>(v));
}
} // namespace

QString describe(const Step &s)
{
    if (const auto *p = std::get_if<SetProperty>(&s))
        return p->control + QLatin1Char('.') + propName(p->prop) + QStringLiteral(" = ") + valueText(p->value);
    // The enumerator's own number is printed, so Cue::NoReply, which is 3, reads "cue Sound3".
    if (const auto *c = std::get_if<PlayCue>(&s))
        return QStringLiteral("cue Sound%1").arg(int(c->cue));
    // Both texts go in with one arg call, so a "%1" inside the message itself is left as it
    // stands.
    if (const auto *m = std::get_if<ShowMessage>(&s))
        return QStringLiteral("message %1 \"%2\"")
            .arg(m->icon == Icon::Critical ? QStringLiteral("critical") : QStringLiteral("information"), m->text);
    if (std::holds_alternative<StartClock>(s))
        return QStringLiteral("Timer1 on");
    if (const auto *l = std::get_if<ShowLink>(&s))
        return ctl::cmbComms + QStringLiteral(".link = ") + rgbText(linkColour(l->state));
    // Only MoveFocus is left at this point; a new Step alternative needs its own branch above, or
    // std::get throws std::bad_variant_access.
    return QStringLiteral("focus ") + std::get<MoveFocus>(s).control;
}

} // namespace tavo::console
