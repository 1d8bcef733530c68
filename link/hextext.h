#pragma once

#include <QByteArray>
#include <QString>

// Hex text: every frame and reply is handled as upper-case digit pairs, two
// characters a byte, and turned into bytes only at the port.
namespace tavo::link {

// True when the text is one or more whole bytes of upper-case hex digits:
// the only text that may go out as a frame.
bool isHexText(const QString &hex);

// One byte a digit pair. A character outside 0-9/A-F counts as 0 and a
// trailing odd digit is dropped; callers check isHexText before sending.
QByteArray HexToBytes(const QString &hex);
QString BytesToHex(const QByteArray &bytes);

// XOR of the bytes, as two digits; an empty text gives "00".
QString BlockCheck(const QString &hex);
// "01" + payload + the block check of the payload.
QString BuildFrame(const QString &payload);

// Characters [start, start+count) of a text counted from 1, as the reply
// fields are numbered; whatever part lies outside the text is left out.
QString midText(const QString &text, qsizetype start, qsizetype count);
// Bytes first..last of a hex text, numbered from 1; short texts give less.
QString hexBytes(const QString &hex, qsizetype first, qsizetype last);

} // namespace tavo::link
