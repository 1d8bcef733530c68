#include "link/loggedexchange.h"

#include "core/logbook.h"
#include "link/linktexts.h"
#include "link/readerport.h"

namespace tavo::link {

namespace {
void logReply(core::LogBook &log, const Exchange &ex)
{
    // The reply is logged before it is judged: one that then fails its
    // block check is in the log too.
    if (ex.outcome != ExchangeOutcome::NoReply)
        log.WriteLogLine(texts::ReplyMark + ex.reply);
}
} // namespace

void openLogGroup(core::LogBook &log, const Request &request)
{
    log.WriteLogLine(request.title);
    log.WriteLogLine(texts::RequestMark + request.frame);
}

void closeLogGroup(core::LogBook &log) { log.WriteLogLine(QString()); }

Exchange exchangeLogged(ReaderPort &port, core::LogBook &log, const Request &request)
{
    openLogGroup(log, request);
    const Exchange ex = port.ReaderExchange(request.frame, request.waitMs);
    logReply(log, ex);
    if (ex.outcome != ExchangeOutcome::NoReply)
        closeLogGroup(log);
    return ex;
}

Exchange exchangeLoggedReply(ReaderPort &port, core::LogBook &log, const Request &request)
{
    const Exchange ex = port.ReaderExchange(request.frame, request.waitMs);
    logReply(log, ex);
    return ex;
}

} // namespace tavo::link
