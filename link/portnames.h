#pragma once

#include <QList>
#include <QString>

namespace tavo::core {
class SettingsFile;
}

namespace tavo::link {

// The port numbers the reader search tries, in this order.
inline constexpr int FirstSearchPort = 1;
inline constexpr int LastSearchPort = 50;

namespace texts {
// Below the search's "No connection Possible!" text: the serial devices
// present that no port number opens, each as the [Ports] line that would
// give it one. %1 the settings file.
inline const QString UnreachedDevices =
    QStringLiteral("No port number opens these serial devices. To try one, add its line\r\n"
                   "to the [Ports] section of %1 and pick its number:");
// A device for which every port number is taken.
inline const QString NoFreePort = QStringLiteral("%1 (no port number is free for it)");
} // namespace texts

// The port number at the start of the selector's text: leading blanks
// skipped, rounded to the nearest whole number (halves to even); a text
// that does not start with a number gives 0.
int portNumber(const QString &text);

// The folder the serial devices are in: /dev, unless the environment's
// TAVO_TEST_DEV names a folder that stands for it (a test's own devices).
QString devFolder();

// The device that port number n opens: key COM<n> of section [Ports] in the
// settings when present, otherwise the platform's n-th serial port
// (/dev/ttyUSB<n-1> on Linux, COM<n> on Windows). Empty for n < 1.
QString deviceForPort(int n, const core::SettingsFile &settings);

// The [Ports] line that makes port number n open device: "COM2=/dev/ttyACM0".
QString portsLine(int n, const QString &device);

// A serial device present that no port number from 1 to 50 opens.
struct UnreachedDevice {
    // Its /dev/serial/by-id/ name when it has one, else its node (/dev/ttyACM0).
    QString device;
    // The port number its [Ports] line would give it: the first with no
    // [Ports] line whose own device is absent, each device its own; 0 when
    // none is left.
    int freePort = 0;
};

// The devices in /dev/serial/by-id/ and the /dev/ttyACM* and /dev/ttyUSB*
// devices themselves (whatever the system's device database knows), less
// those some port number opens. None on Windows.
QList<UnreachedDevice> unreachedDevices(const core::SettingsFile &settings);

// What the operator is told of them, below the search's own text; empty when
// there are none. iniPath is the settings file the lines belong in.
QString unreachedDevicesHint(const QList<UnreachedDevice> &devices, const QString &iniPath);

} // namespace tavo::link
