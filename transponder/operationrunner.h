#pragma once

#include "transponder/operationplan.h"

namespace tavo::core {
class LogBook;
}
namespace tavo::link {
class ReaderPort;
}

namespace tavo::transponder {

// What an operation works with: the line to the reader and the log.
struct Context {
    link::ReaderPort &port;
    core::LogBook &log;
};

// What an operation asks of the front end that runs it.
class Front {
public:
    virtual ~Front() = default;
    // The operator's values as they stand now: taken before the request is
    // planned, and again after the wait (the response line names the page
    // as the box then shows it).
    virtual Panel panel() const = 0;
    // The request is about to go out.
    virtual void sending(const Plan &) {}
};

using Planner = Plan (*)(const Panel &);
using Decoder = Outcome (*)(const Plan &, const Panel &now, const link::Exchange &);

// The one road of a tag operation: plan from the panel, refuse or send, wait
// for the reply, log it, and decode it. While another procedure holds the
// port the operation does not start.
Outcome runOperation(const Context &context, Front &front, Planner plan, Decoder decode);

} // namespace tavo::transponder
