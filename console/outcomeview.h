#pragma once

#include "console/display.h"
#include "link/portlock.h"
#include "link/versionquery.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/operation.h"

#include <QString>

namespace tavo::link {
struct OpenErrorMessage;
}

// What the window shows of what happened: the other half of the panel rules.
// The layers below say what an operation, a cycle or the reader check did;
// here it becomes texts, headings, fields, colours, cues and message boxes,
// in the order the window shows them (what stands behind a message box is
// set before it opens; the clock comes on after it is closed).
namespace tavo::console::view {

// A request refused before anything was sent: its message box.
Steps refused(const transponder::Refusal &refusal);
// A request about to go out: the response box is emptied.
Steps sending();
// The reader did not answer an operation or the version query.
Steps noReply();

// What an operation's outcome shows. A read colours the password box by
// SELECT as the operator had it after the wait.
Steps operationShown(const transponder::Outcome &outcome);
// What one continuous-read cycle shows.
Steps cycleShown(const transponder::CycleOutcome &outcome);
// The continuous read started (running) or stopped.
Steps continuousRead(bool running);

// The reader check: what the version query shows for the port it was made on.
Steps versionShown(const link::VersionOutcome &outcome, int port);
// A port that could not be opened: its error number, what it means and what
// to do; for a busy port, who holds it when that is known.
Steps openFailed(int errorCode, const link::PortHolder &holder = {});
// Its box's text: the hint on the lines below the headline.
QString openErrorText(const link::OpenErrorMessage &message);
// The selector shows a port number: the one the search tries, or the one in use.
Steps portShown(int port);
// Start-up's remembered port opened, but no reader answered there.
Steps readerNotConnected();
// The search found no reader: the selector goes back to its first port. A
// hint (the devices no port number opens) stands below the box's own text.
Steps noReaderFound(const QString &hint = {});
// A picked port that could not be opened, as the selector names it.
Steps pickFailed(const QString &portText);
// A picked port that opened, without a reader answering there.
Steps noResponseFromReader();

} // namespace tavo::console::view
