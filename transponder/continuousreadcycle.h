#pragma once

#include "transponder/operationplan.h"

namespace tavo::transponder {

// The page every continuous-read cycle reads.
inline const QString ContReadPage = QStringLiteral("03");
// The status byte of a cycle that read the page's data.
inline const QString CycleDataStatus = QStringLiteral("0E");
// Characters kept in the history; the oldest line may be cut in the middle.
inline constexpr int HistoryLimit = 1000;

// The request every continuous-read cycle sends: the plain read of ContReadPage.
Request contReadRequest();

// One cycle's outcome: the history as it now stands (newest line first) and
// what the window shows of it.
struct Cycle {
    QString history;
    Steps steps;
};
// Turns one cycle's reply into the new history and its steps. For NoReply the
// steps are those shown after the extra pause (ContReadTimeoutPauseMs), which
// the caller waits before applying them.
Cycle decodeCycle(const QString &history, const link::Exchange &ex);

} // namespace tavo::transponder
