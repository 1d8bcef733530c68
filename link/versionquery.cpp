/*
 * Asks the reader for its version in three steps: plan the request, run it as a logged exchange,
 * decode the reply. Planning and decoding touch no port, so they work without one.
 */
#include "link/versionquery.h"

#include "core/timings.h"
#include "link/hextext.h"
#include "link/linktexts.h"
#include "link/loggedexchange.h"
#include "link/readerframes.h"
#include "link/readerport.h"

namespace tavo::link {

Request planVersionQuery()
{
    return {texts::VersionTitle, BuildFrame(frames::VersionPayload), core::timing::ExchangeWaitMs};
}

VersionOutcome decodeVersionQuery(const Exchange &ex)
{
    VersionOutcome out{ex.outcome, {}, {}, ex.reply};
    // Reply byte 4 is the version; its two digits are shown as they are.
    if (ex.outcome == ExchangeOutcome::Answered) {
        // Counted from 1, byte 4 is characters 7 and 8: "14" there gives "1.4".
        out.number = midText(ex.reply, 7, 1) + QLatin1Char('.') + midText(ex.reply, 8, 1);
        out.version = texts::ReaderVersion.arg(out.number);
    }
    return out;
}

VersionOutcome QueryReaderVersion(ReaderPort &port, core::LogBook &log)
{
    return decodeVersionQuery(exchangeLogged(port, log, planVersionQuery()));
}

} // namespace tavo::link
