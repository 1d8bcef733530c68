#pragma once

#include <QString>

// The fixed parts of the requests the tag operations send.
namespace tavo::transponder::templates {

// Payload templates: length byte, fixed bytes, and a last byte that counts
// the bytes the operation appends.
inline const QString ReadPlain = QStringLiteral("0DC80132AA004A01E001080201");
inline const QString ReadSelect = QStringLiteral("10C80132AA004A01E001080204");
inline const QString ReadLong = QStringLiteral("18E801320FAA004A01E00108020B");
inline const QString WriteOne = QStringLiteral("11E801320FAA004A01E001080204");
inline const QString WriteOnePwd = QStringLiteral("12E801320FAA004A01E001080205");
inline const QString WriteFive = QStringLiteral("15E801320FAA004A01E001080208");
inline const QString WriteFivePwd = QStringLiteral("16E801320FAA004A01E001080209");
inline const QString WriteLong = QStringLiteral("1DE801321EAA004A01E001080210");
inline const QString LockLong = QStringLiteral("18E801320FAA004A01E00108020B");
inline const QString LockPwd = QStringLiteral("0868320F04");
inline const QString LockPlain = QStringLiteral("0768320F03");
// Pages 11 and 12 take eight zero bytes behind their address.
inline const QString ZeroBlock = QStringLiteral("0000000000000000");

} // namespace tavo::transponder::templates
