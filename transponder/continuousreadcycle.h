#pragma once

#include "transponder/operationplan.h"

namespace tavo::transponder {

// The request every continuous-read cycle sends: the plain read of page 03.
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
