#pragma once

#include "transponder/operation.h"

namespace tavo::transponder {

// Read one page: the plain read, the read with the password (SELECT ticked),
// or the long read that pages 11 and 12 always need.
Plan planReadPage(const Panel &p);
// The outcome of the read's reply. `now` is the window after the wait: the
// page box and SELECT are read again, as the operator may have changed them.
Steps decodeReadPage(const Plan &plan, const Panel &now, const link::Exchange &ex);

} // namespace tavo::transponder
