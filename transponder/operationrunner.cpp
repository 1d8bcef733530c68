#include "transponder/operationrunner.h"

#include "link/connection.h"
#include "link/hextext.h"
#include "link/linktexts.h"
#include "link/readerport.h"
#include "core/controls.h"
#include "core/logbook.h"
#include "transponder/tagreply.h"

namespace tavo::transponder {

std::optional<link::Exchange> runOperation(const Context &context, Planner plan, Decoder decode)
{
    const link::PortClaim claim = context.port.claim();
    if (!claim)
        return std::nullopt;
    Display &display = context.display;
    const Plan planned = plan(Panel::from(display));
    display.apply(planned.before);
    if (!planned.request) {
        display.apply(planned.refusal);
        return std::nullopt;
    }
    const Request &request = *planned.request;
    if (!link::isHexText(request.frame)) {
        display.apply(link::notHexRefusal());
        return std::nullopt;
    }
    display.apply(step::text(ctl::txtResp, QString()));
    context.log.WriteLogLine(request.title);
    context.log.WriteLogLine(link::texts::RequestMark + request.frame);
    const link::Exchange ex = context.port.ReaderExchange(request.frame, request.waitMs);
    if (ex.outcome == link::ExchangeOutcome::NoReply) {
        display.apply(detail::noReplySteps());
        return ex;
    }
    context.log.WriteLogLine(link::texts::ReplyMark + ex.reply);
    context.log.WriteLogLine(QString());
    // The window is read again: the operator may have changed it during the wait.
    display.apply(decode(planned, Panel::from(display), ex));
    return ex;
}

} // namespace tavo::transponder
