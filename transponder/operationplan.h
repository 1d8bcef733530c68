#pragma once

#include "link/exchange.h"
#include "core/display.h"
#include "transponder/tagtimings.h"

#include <QString>

#include <optional>

// The shape every tag operation shares: read the window once, plan a request
// (or refuse it), and later turn the reply into steps for the window. The
// runner in between owns the port, the log and the waiting.
namespace tavo::transponder {

// What an operation reads from the window, taken at one moment.
struct Panel {
    QString readPage, writePage, lockPage; // cmbReadPage/cmbWritePage/cmbLockPage text
    QString pwd, data2, data10;            // txtPWD, txtData2, txtData10 text
    bool select = false;                   // chkSelect ticked
    static Panel from(const Display &d);
};

struct Request {
    QString title; // the log's title line, e.g. "Read Page 08 Command"
    QString frame; // the whole frame as hex text (BuildFrame of the payload)
    int waitMs = timing::OperationWaitMs;
};

struct Plan {
    Steps before;                   // applied first whatever follows (e.g. hide lblPassWord)
    std::optional<Request> request; // empty: refused, nothing is sent or logged
    Steps refusal;                  // the message box(es) of a refusal
    QString page;                   // the page text as sent and logged (padded to two characters)
    QString address;                // the address byte sent to the tag, two hex digits
    bool select = false;            // chkSelect as the request was built: the reply is judged by it
};

} // namespace tavo::transponder
