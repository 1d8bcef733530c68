#pragma once

#include <QList>
#include <QString>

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
};

// The serial devices present, and the devices the settings map to a port
// number that exist but are not listed by the system (a pseudo-terminal).
// Numbers follow the console's rule for ports 1 to 50.
QList<PortEntry> listPorts(const core::SettingsFile &settings);
QString formatPorts(const QList<PortEntry> &ports);

} // namespace tavo::cli
