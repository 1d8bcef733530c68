#include "link/versionquery.h"

#include "link/hextext.h"
#include "link/linktexts.h"
#include "link/linktimings.h"
#include "link/readerframes.h"
#include "core/controls.h"

namespace tavo::link {

Steps noReplyReaction()
{
    return {step::link(LinkState::NoReply), step::text(ctl::txtResp, texts::Timeout), step::cue(Cue::Sound3),
            step::message(Icon::Critical, texts::Timeout)};
}

VersionRequest planVersionQuery()
{
    return {texts::VersionTitle, BuildFrame(frames::VersionPayload), timing::ExchangeWaitMs};
}

VersionOutcome decodeVersionQuery(const Exchange &ex)
{
    VersionOutcome out;
    switch (ex.outcome) {
    case ExchangeOutcome::NoReply:
        out.result = 2;
        out.steps = noReplyReaction() << step::clock();
        break;
    case ExchangeOutcome::BadBlockCheck:
        out.result = 1;
        out.steps = {step::link(LinkState::BadReply), step::text(ctl::txtVersion, texts::BadChecksum),
                     step::cue(Cue::Sound4), step::clock()};
        break;
    case ExchangeOutcome::Answered: {
        out.result = 0;
        // Reply byte 4 is the version; its two digits are shown as they are.
        const QString version =
            texts::VersionPrefix + midText(ex.reply, 7, 1) + QLatin1Char('.') + midText(ex.reply, 8, 1);
        out.steps = {step::link(LinkState::Answered), step::text(ctl::txtResp, version)};
        out.rememberPort = true;
        out.afterRemember = {step::cue(Cue::Sound1), step::clock()};
        break;
    }
    }
    return out;
}

} // namespace tavo::link
