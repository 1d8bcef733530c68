#pragma once

#include "link/portnames.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavo::core {
class SettingsFile;
}

namespace tavo::cli {

// One serial device as `tavo-cli ports` lists it.
struct PortEntry {
    int number = 0; // the console's port number for it, 0 for none
    QString device; // e.g. /dev/ttyUSB0
    QString byId;   // its /dev/serial/by-id/ name, if any
    QString description;
    QString usbId; // VID:PID in hex, if a USB device
    // For a device no port number opens: the name and number its [Ports]
    // line would give it.
    std::optional<link::UnreachedDevice> unreached;
    // That line ("COM2=/dev/ttyACM0"); empty when it has none.
    QString portsLine() const;
};

// The serial devices present, and the devices the settings map to a port
// number that exist but are not listed by the system (a pseudo-terminal).
// Numbers follow the console's rule for ports 1 to 50.
QList<PortEntry> listPorts(const core::SettingsFile &settings);
// The table, then the [Ports] lines for the devices no port number opens,
// which belong in the settings file at iniPath.
QString formatPorts(const QList<PortEntry> &ports, const QString &iniPath = {});

} // namespace tavo::cli
