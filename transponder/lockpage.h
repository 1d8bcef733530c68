#pragma once

#include "transponder/operation.h"

namespace tavo::transponder {

// Lock one page, with the password where the tag has one; pages 11 and 12
// take their long request without it.
Plan planLockPage(const Panel &p);
// The outcome of the lock's reply; the page box is read again from `now`, for the page number the response line names.
Outcome decodeLockPage(const Plan &plan, const Panel &now, const link::Exchange &ex);

// The lock LOCK PAGE starts, planned, sent and decoded by runOperation.
Outcome LockPage(const Context &context, Front &front);

} // namespace tavo::transponder
