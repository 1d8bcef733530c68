/*
 * Carries a tag operation from port claim to decoded outcome; planner and decoder are passed in,
 * so reading, writing and locking share this sequence.
 */
#include "transponder/operationrunner.h"

#include "link/hextext.h"
#include "link/loggedexchange.h"
#include "link/readerport.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder {

Outcome runOperation(const Context &context, Front &front, Planner plan, Decoder decode)
{
    // Held until the function returns, so the claim covers planning, the exchange and decoding.
    const link::PortClaim claim = context.port.claim();
    if (!claim)
        return {};
    const Plan planned = plan(front.panel());
    Outcome refused{.started = true, .refusal = planned.refusal, .page = planned.page};
    if (!planned.request)
        return refused;
    // The write planner checks its data only for length, so a non-hex digit typed there is stopped
    // here.
    if (!link::isHexText(planned.request->frame)) {
        refused.refusal = Refusal{Refusal::Kind::Failure, texts::NotHex};
        return refused;
    }
    front.sending(planned);
    const link::Exchange ex = link::exchangeLogged(context.port, context.log, *planned.request);
    // The panel is taken again: the operator may have changed it during the wait.
    return decode(planned, front.panel(), ex);
}

} // namespace tavo::transponder
