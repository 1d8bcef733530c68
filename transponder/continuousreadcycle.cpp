#include "transponder/continuousreadcycle.h"

#include "link/hextext.h"
#include "link/linktexts.h"
#include "link/readerframes.h"
#include "core/controls.h"
#include "transponder/addressing.h"
#include "transponder/requesttemplates.h"
#include "transponder/tagreply.h"
#include "transponder/tagtexts.h"
#include "transponder/tagtimings.h"

namespace tavo::transponder {

using namespace detail;

namespace {
QString statusText(const QString &status)
{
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
QString dataLine(const QString &reply)
{
    return QLatin1Char(' ') + replyByte(reply, 5) + QStringLiteral("  ") + replyByte(reply, 7) + QStringLiteral("   ") +
           ReverseHexBytes(replyBytes(reply, 8, 10)) + texts::LineBreak;
}

Steps headings()
{
    return {step::show(ctl::lblPassWord),   step::show(ctl::lblManCode),   step::show(ctl::lblID),
            step::enable(ctl::lblManCode),  step::enable(ctl::lblID),      step::enable(ctl::lblCode),
            step::enable(ctl::lblSerialNo), step::enable(ctl::txtSerialNo)};
}
} // namespace

Request contReadRequest()
{
    QString page = ContReadPage;
    return {texts::ContReadTitle, link::BuildFrame(templates::ReadPlain + PageAddress(page, PageMode::Read)),
            timing::ContReadWaitMs};
}

Cycle decodeCycle(const QString &history, const link::Exchange &ex)
{
    switch (ex.outcome) {
    case link::ExchangeOutcome::NoReply: return {link::texts::Timeout, noReplySteps()};
    case link::ExchangeOutcome::BadBlockCheck: return {history, {step::link(LinkState::BadReply)}};
    case link::ExchangeOutcome::Answered: break;
    }
    if (ex.reply == link::frames::NoTag) {
        const QString noTag = texts::NoTag + texts::LineBreak;
        return {noTag,
                Steps{step::text(ctl::txtResp, noTag)} + hideHeadings() + Steps{step::link(LinkState::Answered)}};
    }
    if (!tagCrcGood(ex.reply))
        return {history, {}};

    Cycle cycle{history, {step::link(LinkState::Answered)}};
    const QString status = replyByte(ex.reply, 11);
    if (status == CycleDataStatus) {
        cycle.history.prepend(dataLine(ex.reply));
        cycle.steps << step::cue(Cue::Sound1);
    } else {
        // A status line replaces the history; no line break follows it.
        cycle.history = QLatin1Char(' ') + statusText(status);
    }
    // The oldest line may be cut in the middle.
    cycle.history.truncate(HistoryLimit);
    cycle.steps << step::text(ctl::txtResp, cycle.history) << headings() << step::clock();
    return cycle;
}

} // namespace tavo::transponder
