#pragma once

#include "link/exchange.h"

namespace tavo::core {
class LogBook;
}

namespace tavo::link {

class ReaderPort;

// The log's forms of an exchange, written here for every caller: a group of
// a title line, ">" and the request frame, "<" and the reply (none when no
// reply came) and an empty line. A continuous read opens its group once,
// logs each cycle's reply alone and closes the group when it stops.

// Title and request lines, the exchange, the reply line and the empty line.
Exchange exchangeLogged(ReaderPort &port, core::LogBook &log, const Request &request);
// The exchange of one continuous-read cycle: its reply line only.
Exchange exchangeLoggedReply(ReaderPort &port, core::LogBook &log, const Request &request);
// A continuous read's group: its title and request line, and its closing empty line.
void openLogGroup(core::LogBook &log, const Request &request);
void closeLogGroup(core::LogBook &log);

} // namespace tavo::link
