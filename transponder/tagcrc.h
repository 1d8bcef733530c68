#pragma once

#include <QString>

namespace tavo::transponder {

// The tag's CRC-16 over the bytes of the hex text: four hex digits, low byte
// first, so that the CRC over bytes followed by their own CRC is "0000".
// A character that is not an upper-case hex digit counts as 0 and a trailing
// odd digit is left out; a request holding one is never sent anyway.
QString TagCrc(const QString &hex);
// TagCrc over bytes followed by their own CRC: the sign of an intact answer.
inline const QString GoodTagCrc = QStringLiteral("0000");

} // namespace tavo::transponder
