#pragma once

#include <QString>

// What the program layer shows the operator.
namespace tavo::program {

namespace texts {
// %1 the log file's path, %2 the system's reason.
inline const QString LogNotOpened = QStringLiteral("The log file could not be opened:\r\n%1\r\n%2");
// %1 the log file's path, %2 the system's reason.
inline const QString LogNotWritten = QStringLiteral("The log file could not be written:\r\n%1\r\n%2");
inline const QString NoDisplay =
    QStringLiteral("tavo: no display found. Run it on a desktop, or headless with: xvfb-run -a ./run.sh");
// The About box: the version and where the files are.
inline const QString VersionPrefix = QStringLiteral("Version ");
inline const QString SettingsFileCaption = QStringLiteral("Settings: ");
inline const QString LogFileCaption = QStringLiteral("Log file: ");
} // namespace texts

} // namespace tavo::program
