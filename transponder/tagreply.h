#pragma once

#include "link/exchange.h"
#include "core/display.h"

#include <QString>

#include <optional>

// Pieces the operations share while decoding a reply; not for the runner.
namespace tavo::transponder::detail {

// The page number the response line names: the box's text as it is after
// the wait ("8" as typed), unless the operator moved the box to another page
// during it; then the page that was sent. The fields and headings always
// follow the page sent, so a reply never lands in another page's fields
// (page 08's data in the password box, say).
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

// The headings that go when the reader reports that no tag answered.
Steps hideHeadings();
// The one reaction of an operation to a missing reply, the clock switched on
// last: the runner's, a continuous-read cycle's, and a decoder's should
// NoReply ever reach one.
Steps noReplySteps();
// What a write or a lock shows for a reply that carries no tag answer (bad
// block check, no tag, bad tag CRC); nothing when the reply is one to decode.
std::optional<Steps> writeOrLockFailure(const link::Exchange &ex);

} // namespace tavo::transponder::detail
