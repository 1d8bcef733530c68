#pragma once

#include "link/exchange.h"
#include "transponder/operation.h"

#include <QString>

namespace tavo::core {
class LogBook;
}
namespace tavo::link {
class ReaderPort;
}

namespace tavo::transponder {

// The page every continuous-read cycle reads.
inline const QString ContReadPage = QStringLiteral("03");
// The status byte of a cycle that read the page's data.
inline const QString CycleDataStatus = QStringLiteral("0E");
// Characters kept in the history; the oldest line may be cut in the middle.
inline constexpr int HistoryLimit = 1000;

// The request every continuous-read cycle sends: the plain read of ContReadPage.
link::Request contReadRequest();

// What one cycle did. The history is the lines the response box shows,
// newest first: a data line added at the top, or a line that replaced them
// all (no tag, a status, a timeout); a bad block check or tag CRC leaves it
// as it was.
struct CycleOutcome {
    ReplyKind kind = ReplyKind::NoReply;
    QString history;
    QString line;         // the line this cycle put at the top, without its line break; empty when none
    QString status;       // the status text, when the status byte is not the data status
    bool success = false; // the tag's data line is the new top line
    TagFields fields;     // its password, manufacturer code and serial number
    QString reply;
};

// Turns one cycle's reply into the new history.
CycleOutcome decodeCycle(const QString &history, const link::Exchange &ex);

// One cycle: the exchange with its reply line in the log, the extra pause
// before a timeout is told, and the decoded outcome. The console's timer and
// tavo-cli's watch both run their cycles through it.
CycleOutcome ContinuousReadCycle(link::ReaderPort &port, core::LogBook &log, const QString &history);

} // namespace tavo::transponder
