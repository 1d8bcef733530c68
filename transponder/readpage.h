#pragma once

#include "transponder/operation.h"

namespace tavo::transponder {

// Read one page: the plain read, the read with the password (SELECT ticked),
// or the long read that pages 11 and 12 always need.
Plan planReadPage(const Panel &p);
// The outcome of the read's reply, judged by the request the plan built
// (its page and its SELECT). `now` is the panel after the wait: its page box
// gives the page number as typed for the response line.
Outcome decodeReadPage(const Plan &plan, const Panel &now, const link::Exchange &ex);

// The read READ PAGE starts, planned, sent and decoded by runOperation.
Outcome ReadPage(const Context &context, Front &front);

// Whether a read's status says the page is locked: true for a locked page
// (pages 11 and 12 have a text of their own for it), false for an unlocked
// one; none for any other status, a success or not.
std::optional<bool> lockStateOfRead(const QString &status);

} // namespace tavo::transponder
