#pragma once

#include "transponder/operationplan.h"
#include "transponder/operationrunner.h"

namespace tavo::transponder {

// Read one page: the plain read, the read with the password (SELECT ticked),
// or the long read that pages 11 and 12 always need.
Plan planReadPage(const Panel &p);
// The outcome of the read's reply. `now` is the window after the wait: the
// page box and SELECT are read again, as the operator may have changed them.
Steps decodeReadPage(const Plan &plan, const Panel &now, const link::Exchange &ex);

// The read cmdRead starts, planned, sent and decoded by runOperation.
void ReadPage(const Context &context);

} // namespace tavo::transponder
