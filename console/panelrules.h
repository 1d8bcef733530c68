#pragma once

#include "console/display.h"
#include "transponder/operation.h"

#include <QString>

// The operator's choices before a command runs, as plain property settings:
// the command options, the SELECT rule, CLEAR, and the page rules of the
// three page lists. Each rule is a list of steps in the order the window
// applies them; none reads the window except through its arguments.
namespace tavo::console {

// What the password box says about the tag's password.
enum class PasswordState {
    NoPassword, // "FF": the tag has none
    Blank,      // " " or empty: not known yet
    Known,      // anything else
};

PasswordState passwordState(const QString &passwordText);

// optRead, optWrite, optLock Click.
Steps chooseCommand(transponder::Operation command, PasswordState password);
// optContRead Click. While the continuous read runs (Timer2 on, its button green) the
// option is already chosen, and choosing it again must not turn the running
// read's button back to ready with its timer still going.
Steps chooseContinuousRead(bool selected, bool running = false);
// chkSelect Click: runs on every change of its value.
Steps selectRule(bool ticked);
// cmdClear Click.
Steps clearResponse();
// A pick from the page list of the command's page box. A page that no rule
// knows gives no steps.
Steps pickPage(transponder::Operation list, const QString &page, PasswordState password);

} // namespace tavo::console
