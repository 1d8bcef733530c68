#pragma once

#include <QString>

// What the tag operations show the operator. Tests compare against these
// same names.
namespace tavo::transponder {

// What the password box holds besides a password read from the tag: "FF"
// when the tag has none, " " (its first text) while that is not known yet.
namespace password {
inline const QString None = QStringLiteral("FF");
inline const QString Unknown = QStringLiteral(" ");
} // namespace password

namespace texts {
// Log titles; %1 is the page as sent.
inline const QString ReadTitle = QStringLiteral("Read Page %1 Command");
inline const QString WriteTitle = QStringLiteral("Write Page %1 Command");
inline const QString LockTitle = QStringLiteral("Lock Page %1 Command");
inline const QString ContReadTitle = QStringLiteral("Continuous Read page 3");

// Refusals, shown before anything is sent.
inline const QString ValidPwdRequired = QStringLiteral("Valid PWD required");
inline const QString PwdRequiredPage1 =
    QStringLiteral("2-Character 'PWD' value required\r\n      (Please read Page 1)");
inline const QString PwdRequired = QStringLiteral("2-character 'PWD' value required\r\n      (Please read Page 1)");
inline const QString DataRequiredPage1 = QStringLiteral("'Data' value required!");
inline const QString DataRequired2 = QStringLiteral("2-character 'Data' value required!");
inline const QString DataRequired10 = QStringLiteral("10-character 'Data' value required!");
inline const QString SelectMismatchWrite =
    QStringLiteral("Select is used when 'PWD' <> FF\r\nTo get the PWD, read Page 1");
inline const QString SelectMismatchLock = QStringLiteral("Select is used when 'PWD' <> FF\r\nTo get PWD, read Page 1");
inline const QString PageNotWritable = QStringLiteral("Only pages 01, 02 and 08 to 12 can be written");
// A read or a lock takes every page whose address the tag knows.
inline const QString PageNotReadable = QStringLiteral("Only pages 01 to 04, 06 to 12 and 28 to 30 can be read");
inline const QString PageNotLockable = QStringLiteral("Only pages 01 to 04, 06 to 12 and 28 to 30 can be locked");
// A request whose parameters are not whole hex bytes is never sent.
inline const QString NotHex = QStringLiteral("Request not sent: the parameters are not valid hex bytes.");

// Replies that carry no tag answer.
inline const QString ReadNoTag = QStringLiteral(" > No Tag Found");
inline const QString NoTagLrc = QStringLiteral(" > No Tag Found (LRC)");
inline const QString NoTagCrc = QStringLiteral(" > No Tag Found (CRC)");
inline const QString NoTag = QStringLiteral(" No Tag Found");
inline const QString LineBreak = QStringLiteral("\r\n");
} // namespace texts

// Status texts of a read, judged against the base address.
namespace readStatus {
inline const QString UnreliableProgramming = QStringLiteral("   Unreliable Programming");
inline const QString UnreliablyLocked = QStringLiteral("   Page unreliably locked");
inline const QString Unlocked = QStringLiteral("   Unlocked");
inline const QString ProgrammingOk = QStringLiteral(" Programming OK");
inline const QString Locked = QStringLiteral("   Locked page");
inline const QString UnknownError = QStringLiteral("   Unknown Error");
// Pages 11 and 12 read without SELECT.
inline const QString LongUnlocked = QStringLiteral(" Page unlocked");
inline const QString LongLocked = QStringLiteral(" Page Locked");
inline const QString LongUnknownError = QStringLiteral(" Unknown Error");
} // namespace readStatus

namespace writeStatus {
inline const QString UnreliableProgramming = QStringLiteral("  Unreliable Programming");
inline const QString UnreliablyLocked = QStringLiteral("  Page unreliably locked");
inline const QString Unlocked = QStringLiteral("  Unlocked");
inline const QString ProgrammedOk = QStringLiteral(" Programmed OK");
inline const QString Locked = QStringLiteral("  Locked page");
inline const QString UnknownError = QStringLiteral("  Unknown Error");
} // namespace writeStatus

namespace lockStatus {
inline const QString NotExecuted = QStringLiteral("  Lock command not executed");
inline const QString LockingUnreliable = QStringLiteral("  Page Locking unreliable");
inline const QString Unlocked = QStringLiteral("  Page Unlocked");
inline const QString Locked = QStringLiteral("  Page Locked");
inline const QString UnknownError = QStringLiteral("  Unknown Error");
} // namespace lockStatus

// Status texts of a continuous-read cycle whose status byte is not "0E".
namespace cycleStatus {
inline const QString BadLocking = QStringLiteral(" Bad locking");
inline const QString BadProgramming = QStringLiteral(" Bad Programming");
inline const QString UnreliableLock = QStringLiteral(" Unreliable Lock");
inline const QString PageUnlocked = QStringLiteral(" Page Unlocked");
inline const QString ProgrammedOk = QStringLiteral(" Programmed OK");
inline const QString UnknownError = QStringLiteral("   Unknown Error");
} // namespace cycleStatus

} // namespace tavo::transponder
