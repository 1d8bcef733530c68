#pragma once

#include "link/exchange.h"
#include "transponder/outcome.h"

#include <QString>

#include <optional>

// The shape every tag operation shares: take the panel's values, plan a
// request (or refuse it), and later turn the reply into an outcome. The
// runner in between owns the port, the log and the waiting.
namespace tavo::transponder {

// The operator's values for an operation, taken at one moment.
struct Panel {
    QString readPage, writePage, lockPage; // the page boxes' texts
    QString pwd, data2, data10;            // the password and data boxes' texts
    bool select = false;                   // SELECT ticked: the password goes with the request
};

struct Plan {
    std::optional<link::Request> request; // empty: refused, nothing is sent or logged
    std::optional<Refusal> refusal;
    QString page;        // the page text as sent and logged (padded to two characters)
    QString address;     // the address byte sent to the tag, two hex digits
    bool select = false; // SELECT as the request was built: the reply is judged by it
};

} // namespace tavo::transponder
