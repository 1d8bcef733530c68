#pragma once

#include <QString>

#include <optional>

class QComboBox;

namespace tavo::core {
class SettingsFile;
}

// The tooltips of the port selector's entries: which device each port number
// opens and, when it is plugged in, what it is.
namespace tavo::console {

namespace porttips::texts {
// %1 the port number, %2 the device it opens.
inline const QString Opens = QStringLiteral("Port %1 opens %2");
// %1 the device a link leads to.
inline const QString LinkTo = QStringLiteral(" (%1)");
inline const QString NotConnected = QStringLiteral(" (not connected)");
inline const QString SerialNumber = QStringLiteral("Serial number %1");
// %1 vendor, %2 product, four hex digits each.
inline const QString UsbIds = QStringLiteral("USB %1:%2");
} // namespace porttips::texts

// What the system reports about a serial device.
struct DeviceFacts {
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
};

// Port n's tooltip. device is what the port opens, target where a link there
// leads (empty when it is no link or leads nowhere), present whether it
// exists, facts what the system knows of it (none for a pseudo-terminal).
QString portToolTip(int n, const QString &device, const QString &target, bool present,
                    const std::optional<DeviceFacts> &facts);

// Gives each entry of the selector its tooltip now, and again each time the
// list opens, so a device plugged in meanwhile shows up.
void attachPortToolTips(QComboBox *box, const core::SettingsFile &settings);

} // namespace tavo::console
