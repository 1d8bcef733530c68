#pragma once

#include <QString>

// What the program layer shows the operator.
namespace tavo::program {

namespace texts {
// %1 the log file's path, %2 the system's reason.
inline const QString LogNotOpened = QStringLiteral("The log file could not be opened:\r\n%1\r\n%2");
// %1 the log file's path, %2 the system's reason.
inline const QString LogNotWritten = QStringLiteral("The log file could not be written:\r\n%1\r\n%2");
// %1 the log file's path.
inline const QString LogReopened = QStringLiteral("The log file was removed or renamed while logging was on:\r\n%1\r\n"
                                                  "Logging goes on in a new file of that name.");
// %1 the program as it was started.
inline const QString NoDisplay =
    QStringLiteral("tavo: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Start it from a desktop session, or on a virtual display (Debian package xvfb):\n"
                   "    xvfb-run -a %1");
// What --help says before the options.
inline const QString Description =
    QStringLiteral("The console for the Pellix reader, a serial RFID reader module, and the tag in its field:\n"
                   "it finds the reader on ports 1 to 50, reads, writes and locks the tag's pages and reads\n"
                   "page 3 continuously. It takes no arguments; Qt's own options (-style, -platform) work.\n"
                   "tavo-cli runs the same operations without a window.");
inline const QString HelpOption = QStringLiteral("Displays help on commandline options.");
inline const QString NoArguments = QStringLiteral("takes no arguments");
} // namespace texts

} // namespace tavo::program
