#include "transponder/tagreply.h"

#include "link/hextext.h"
#include "link/readerframes.h"
#include "link/versionquery.h"
#include "core/controls.h"
#include "transponder/tagcrc.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder::detail {

namespace {
constexpr int TagFirstByte = 5;
constexpr int TagCrcLastByte = 13;
constexpr int StatusByte = 11;
} // namespace

QString shownPage(const QString &boxNow, const QString &pageSent)
{
    // Padded as the address lookup pads the page it sends (an empty box too).
    const QString padded = boxNow.size() < 2 ? QLatin1Char('0') + boxNow : boxNow;
    return padded == pageSent ? boxNow : pageSent;
}

QString replyBytes(const QString &reply, int first, int last)
{
    const QString bytes = link::hexBytes(reply, first, last);
    return bytes.size() == 2 * (last - first + 1) ? bytes : QString();
}

QString replyByte(const QString &reply, int n) { return replyBytes(reply, n, n); }

bool tagCrcGood(const QString &reply)
{
    const QString answer = replyBytes(reply, TagFirstByte, TagCrcLastByte);
    return !answer.isEmpty() && TagCrc(answer) == GoodTagCrc;
}

int statusByte(const QString &reply)
{
    bool ok = false;
    const int value = replyByte(reply, StatusByte).toInt(&ok, 16);
    return ok ? value : -1;
}

int addressValue(const QString &address)
{
    bool ok = false;
    const int value = address.toInt(&ok, 16);
    return ok ? value : 0;
}

Steps hideHeadings()
{
    return {step::hide(ctl::lblPWD), step::hide(ctl::lblPageData), step::hide(ctl::lblManCode), step::hide(ctl::lblID)};
}

Steps noReplySteps() { return link::noReplyReaction() << step::clock(); }

std::optional<Steps> writeOrLockFailure(const link::Exchange &ex)
{
    switch (ex.outcome) {
    case link::ExchangeOutcome::NoReply: return noReplySteps();
    case link::ExchangeOutcome::BadBlockCheck:
        return Steps{step::text(ctl::txtResp, texts::NoTagLrc), step::link(LinkState::BadReply),
                     step::cue(Cue::Sound4)};
    case link::ExchangeOutcome::Answered: break;
    }
    if (ex.reply == link::frames::NoTag)
        return Steps{step::text(ctl::txtResp, texts::NoTag)} + hideHeadings();
    if (!tagCrcGood(ex.reply))
        return Steps{step::text(ctl::txtResp, texts::NoTagCrc), step::cue(Cue::Sound4)};
    return std::nullopt;
}

} // namespace tavo::transponder::detail
