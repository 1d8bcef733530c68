#pragma once

#include <QString>

// What the reader link shows the operator.
namespace tavo::link {

namespace texts {
inline const QString Timeout = QStringLiteral(" Timeout - No response");
inline const QString ErrorCode = QStringLiteral("Error code ");
// Below "Error code n" for the two failures a new user of a real reader
// meets first: what the number means and the way out.
inline const QString PermissionDeniedHint =
    QStringLiteral("Permission denied: this user may not open the serial device.\r\n"
                   "Serial devices belong to the group dialout. Join it with\r\n"
                   "    sudo usermod -aG dialout $USER\r\n"
                   "then log out and log in again.");
inline const QString DeviceBusyHint =
    QStringLiteral("Device busy: another program holds the port.\r\n"
                   "Close that program (a terminal program, or ModemManager probing a new device), then try again.");
// Below "Error code 16" in place of the hint above when the system names the
// process that holds the port (by its lock file or its flock). The console's
// own program is named as the console; %1 its pid.
inline const QString ConsoleProgram = QStringLiteral("tavo");
inline const QString ConsoleHoldsPortHint =
    QStringLiteral("Device busy: the console (tavo, pid %1) holds this port.\r\n"
                   "Close the console, or pick another port in it, then try again.");
// %1 the program's name as the system gives it, %2 its pid.
inline const QString ProgramHoldsPortHint =
    QStringLiteral("Device busy: %1 (pid %2) holds this port.\r\nClose that program, then try again.");
inline const QString BadChecksum = QStringLiteral(" Bad Checksum");
// %1 the version number, "1.4".
inline const QString ReaderVersion = QStringLiteral(" Pellix Ver.%1");
inline const QString UnableToConnect = QStringLiteral("Unable to connect with Reader");
inline const QString NoConnection =
    QStringLiteral("     No connection Possible!\r\nPlease check reader and select COM port");
// %1 the port as the operator gave it.
inline const QString CheckPort = QStringLiteral("Check COM Port - %1 not valid");
inline const QString NoResponseFromReader = QStringLiteral(" No Response from reader ");
inline const QString VersionTitle = QStringLiteral("Version Command");
inline const QString ReaderName = QStringLiteral("Pellix");
inline const QString RequestMark = QStringLiteral(">");
inline const QString ReplyMark = QStringLiteral("<");
} // namespace texts

} // namespace tavo::link
