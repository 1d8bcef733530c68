#include "transponder/continuousreadcycle.h"

#include "core/delay.h"
#include "core/timings.h"
#include "link/hextext.h"
#include "link/linktexts.h"
#include "link/loggedexchange.h"
#include "transponder/addressing.h"
#include "transponder/operation.h"
#include "transponder/requesttemplates.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder {

using namespace detail;

namespace {
QString statusText(const QString &status)
{
    // Compared as text with case, so "0c" would end as UnknownError.
    if (status == QLatin1String("00"))
        return cycleStatus::BadLocking;
    if (status == QLatin1String("01"))
        return cycleStatus::BadProgramming;
    if (status == QLatin1String("02"))
        return cycleStatus::UnreliableLock;
    if (status == QLatin1String("0C"))
        return cycleStatus::PageUnlocked;
    if (status == QLatin1String("0D"))
        return cycleStatus::ProgrammedOk;
    return cycleStatus::UnknownError;
}

// Password, manufacturer code and serial number (shown byte 10 first), under
// the headings PWD, MFG CODE and SERIAL No.
QString dataLine(const TagFields &f)
{
    return QLatin1Char(' ') + f.password + QStringLiteral("  ") + f.manufacturer + QStringLiteral("   ") + f.serial;
}
} // namespace

link::Request contReadRequest()
{
    // PageAddress may pad its argument in place, so it gets a local copy. Page 03 in read mode
    // gives 4 x 3 + 0 = 12, hence "0C".
    QString page = ContReadPage;
    return {texts::ContReadTitle, link::BuildFrame(templates::ReadPlain + PageAddress(page, PageMode::Read)),
            core::timing::ContReadWaitMs};
}

CycleOutcome decodeCycle(const QString &history, const link::Exchange &ex)
{
    CycleOutcome out{.kind = classify(ex), .history = history, .reply = ex.reply};
    switch (out.kind) {
    case ReplyKind::NoReply:
        out.line = link::texts::Timeout;
        out.history = out.line;
        return out;
    case ReplyKind::NoTag:
        out.line = texts::NoTag;
        out.history = out.line + texts::LineBreak;
        return out;
    case ReplyKind::BadBlockCheck:
    case ReplyKind::BadTagCrc: return out;
    case ReplyKind::Answered: break;
    }
    const QString status = replyByte(ex.reply, 11);
    if (status == CycleDataStatus) {
        out.success = true;
        out.fields = {.password = replyByte(ex.reply, 5),
                      .manufacturer = replyByte(ex.reply, 7),
                      .serial = ReverseHexBytes(replyBytes(ex.reply, 8, 10))};
        out.line = dataLine(out.fields);
        out.history.prepend(out.line + texts::LineBreak);
    } else {
        // A status line replaces the history; no line break follows it.
        out.status = statusText(status);
        out.line = QLatin1Char(' ') + out.status;
        out.history = out.line;
    }
    // The oldest line may be cut in the middle.
    out.history.truncate(HistoryLimit);
    return out;
}

CycleOutcome ContinuousReadCycle(link::ReaderPort &port, core::LogBook &log, const QString &history)
{
    const link::Exchange ex = link::exchangeLoggedReply(port, log, contReadRequest());
    // This pause lies inside the cycle: the caller still holds the port and reports the timeout
    // only afterwards.
    if (ex.outcome == link::ExchangeOutcome::NoReply)
        core::Delay(core::timing::ContReadTimeoutPauseMs);
    return decodeCycle(history, ex);
}

} // namespace tavo::transponder
