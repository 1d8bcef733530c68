#pragma once

#include "link/exchange.h"
#include "transponder/operationplan.h"
#include "transponder/outcome.h"

#include <QString>

// Pieces the operations share while decoding a reply; not for the runner.
namespace tavo::transponder::detail {

// The page the response line names: the box's text as it is after the wait,
// unless the operator moved the box to another page during it; then the page
// that was sent.
QString shownPage(const QString &boxNow, const QString &pageSent);
// Reply byte n (numbered from 1) as two hex digits; empty when the reply is shorter.
QString replyByte(const QString &reply, int n);
// Reply bytes first..last, empty when the reply is shorter.
QString replyBytes(const QString &reply, int first, int last);
// Bytes 5 to 13 (the tag's answer and its CRC) are all there and check out.
// A reply too short to hold them cannot carry a tag answer.
bool tagCrcGood(const QString &reply);
// The status byte, reply byte 11, as a number; -1 when it is missing.
int statusByte(const QString &reply);
// A two-digit address as a number (0 when it is not one): the base a status
// byte is judged against.
int addressValue(const QString &address);

// The response texts of the replies that carry no tag answer.
struct UnansweredTexts {
    QString badBlockCheck;
    QString noTag;
    QString badTagCrc;
};
// An outcome of the plan's exchange, with the kind and the reply filled in,
// and for a reply without a tag answer its response text.
Outcome judged(const Plan &plan, const link::Exchange &ex, const UnansweredTexts &texts);

} // namespace tavo::transponder::detail
