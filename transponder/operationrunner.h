#pragma once

#include "transponder/operationplan.h"

#include <optional>

namespace tavo {
class LogBook;
}
namespace tavo::link {
class ReaderPort;
}

namespace tavo::transponder {

// What an operation works with: the window, the line to the reader and the log.
struct Context {
    Display &display;
    link::ReaderPort &port;
    LogBook &log;
};

using Planner = Plan (*)(const Panel &);
using Decoder = Steps (*)(const Plan &, const Panel &, const link::Exchange &);

// The one road of a tag operation: plan from the window, refuse or send,
// wait for the reply, log it, and hand the decoded outcome to the window.
// While another procedure holds the port the operation does not start.
// Returns the exchange made, so a caller without a window can judge it;
// empty when nothing was sent (refused, or the port was busy).
std::optional<link::Exchange> runOperation(const Context &context, Planner plan, Decoder decode);

} // namespace tavo::transponder
