#pragma once

#include "transponder/operationplan.h"
#include "transponder/operationrunner.h"

namespace tavo::transponder {

// Lock one page, with the password where the tag has one; pages 11 and 12
// take their long request without it.
Plan planLockPage(const Panel &p);
// The outcome of the lock's reply; the page box is read again from `now`.
Steps decodeLockPage(const Plan &plan, const Panel &now, const link::Exchange &ex);

// The lock cmdLock starts, planned, sent and decoded by runOperation.
void LockPage(const Context &context);

} // namespace tavo::transponder
