#pragma once

#include <QString>

namespace tavo::core {
class SettingsFile;
}

namespace tavo::link {

// The port numbers the reader search tries, in this order.
inline constexpr int FirstSearchPort = 1;
inline constexpr int LastSearchPort = 50;

// The port number at the start of the selector's text: leading blanks
// skipped, rounded to the nearest whole number (halves to even); a text
// that does not start with a number gives 0.
int portNumber(const QString &text);

// The device that port number n opens: key COM<n> of section [Ports] in the
// settings when present, otherwise the platform's n-th serial port
// (/dev/ttyUSB<n-1> on Linux, COM<n> on Windows). Empty for n < 1.
QString deviceForPort(int n, const core::SettingsFile &settings);

} // namespace tavo::link
