/*
 * Sorts an exchange into one ReplyKind: the link's verdict first, then the reader's no-tag frame,
 * then the tag CRC.
 */
#include "transponder/outcome.h"

#include "link/readerframes.h"
#include "transponder/tagreply.h"

namespace tavo::transponder {

ReplyKind classify(const link::Exchange &ex)
{
    switch (ex.outcome) {
    case link::ExchangeOutcome::NoReply: return ReplyKind::NoReply;
    case link::ExchangeOutcome::BadBlockCheck: return ReplyKind::BadBlockCheck;
    case link::ExchangeOutcome::Answered: break;
    }
    // Tested before the CRC, since a reply shorter than 13 bytes would otherwise count as
    // BadTagCrc.
    if (ex.reply == link::frames::NoTag)
        return ReplyKind::NoTag;
    return detail::tagCrcGood(ex.reply) ? ReplyKind::Answered : ReplyKind::BadTagCrc;
}

} // namespace tavo::transponder
