#pragma once

#include "transponder/operation.h"

namespace tavo::transponder {

// Write one page: one data byte for pages 01 and 02, five for pages 08 to 12,
// with the password where the tag has one. Page 01 sets the tag's password.
Plan planWritePage(const Panel &p);
// The outcome of the write's reply; the tag answers with the page as it now
// stands, so no read-back is needed. The page box is read again from `now`, for the page number the response line
// names.
Outcome decodeWritePage(const Plan &plan, const Panel &now, const link::Exchange &ex);

// The write WRITE PAGE starts, planned, sent and decoded by runOperation.
Outcome WritePage(const Context &context, Front &front);

} // namespace tavo::transponder
