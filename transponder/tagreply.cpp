/*
 * Cuts numbered bytes out of a reply's hex text and judges them. The lookups go through
 * replyBytes, which gives empty text instead of a partial range, and the CRC and status checks
 * build on that. The Outcome started by judged is completed by the decoders once the tag has
 * answered.
 */
#include "transponder/tagreply.h"

#include "link/hextext.h"
#include "link/linktexts.h"
#include "transponder/tagcrc.h"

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
    // With "03" sent, a box still holding "3" is shown as "3"; one changed to "08" gives "03".
    return padded == pageSent ? boxNow : pageSent;
}

QString replyBytes(const QString &reply, int first, int last)
{
    const QString bytes = link::hexBytes(reply, first, last);
    // Bytes 5 to 13 need 2 * (13 - 5 + 1) = 18 digits.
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
    // -1 equals no status the read, write and lock decoders compare with, so they report an
    // unknown error.
    return ok ? value : -1;
}

int addressValue(const QString &address)
{
    bool ok = false;
    const int value = address.toInt(&ok, 16);
    return ok ? value : 0;
}

Outcome judged(const Plan &plan, const link::Exchange &ex, const UnansweredTexts &texts)
{
    Outcome out{.started = true, .kind = classify(ex), .page = plan.page, .reply = ex.reply};
    switch (out.kind) {
    case ReplyKind::NoReply: out.response = link::texts::Timeout; break;
    case ReplyKind::BadBlockCheck: out.response = texts.badBlockCheck; break;
    case ReplyKind::NoTag: out.response = texts.noTag; break;
    case ReplyKind::BadTagCrc: out.response = texts.badTagCrc; break;
    case ReplyKind::Answered: break;
    }
    return out;
}

} // namespace tavo::transponder::detail
