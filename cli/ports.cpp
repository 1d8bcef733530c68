#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/result.h"
#include "core/settings.h"
#include "link/portnames.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace tavo::cli {

namespace {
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
    QString portsLine() const
    {
        return unreached && unreached->freePort > 0 ? link::portsLine(unreached->freePort, unreached->device)
                                                    : QString();
    }
};

QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

QMap<QString, QString> byIdNames()
{
    QMap<QString, QString> names;
    const QDir dir(link::devFolder() + QStringLiteral("/serial/by-id"));
    for (const QFileInfo &link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        names.insert(canonical(link.absoluteFilePath()), link.absoluteFilePath());
    return names;
}

// Device (canonical) -> the first port number that opens it.
QMap<QString, int> portNumbers(const core::SettingsFile &settings, QMap<QString, QString> *mapped)
{
    QMap<QString, int> numbers;
    for (int n = link::FirstSearchPort; n <= link::LastSearchPort; ++n) {
        const QString device = link::deviceForPort(n, settings);
        const QString key = canonical(device);
        if (!numbers.contains(key)) {
            numbers.insert(key, n);
            mapped->insert(key, device);
        }
    }
    return numbers;
}

// The serial devices present, and the devices the settings map to a port
// number that exist but are not listed by the system (a pseudo-terminal).
// Numbers follow the console's rule for ports 1 to 50.
QList<PortEntry> listPorts(const core::SettingsFile &settings)
{
    QMap<QString, QString> mapped;
    const QMap<QString, int> numbers = portNumbers(settings, &mapped);
    const QMap<QString, QString> byId = byIdNames();
    QMap<QString, link::UnreachedDevice> unreached;
    for (const link::UnreachedDevice &u : link::unreachedDevices(settings))
        unreached.insert(canonical(u.device), u);
    QList<PortEntry> entries;
    QSet<QString> listed;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortEntry e;
        e.device = info.systemLocation();
        const QString key = canonical(e.device);
        listed.insert(key);
        e.number = numbers.value(key, 0);
        e.byId = byId.value(key);
        if (unreached.contains(key))
            e.unreached = unreached.value(key);
        e.description = info.description();
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            e.usbId = QStringLiteral("%1:%2")
                          .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                          .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        entries.append(e);
    }
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        if (listed.contains(it.key()) || !QFileInfo::exists(it.key()))
            continue;
        PortEntry e;
        e.number = it.value();
        e.device = mapped.value(it.key());
        e.byId = byId.value(it.key());
        entries.append(e);
    }
    // Devices the system's database does not list (or no database runs).
    for (auto it = unreached.cbegin(); it != unreached.cend(); ++it) {
        if (listed.contains(it.key()))
            continue;
        PortEntry e;
        // Listed by its node, as the others are.
        const bool byIdName = it->device.startsWith(link::devFolder() + QStringLiteral("/serial/by-id/"));
        e.device = byIdName ? it.key() : it->device;
        e.byId = byIdName ? it->device : byId.value(it.key());
        e.unreached = *it;
        entries.append(e);
    }
    std::sort(entries.begin(), entries.end(), [](const PortEntry &a, const PortEntry &b) {
        const int an = a.number ? a.number : 1000, bn = b.number ? b.number : 1000;
        return an != bn ? an < bn : a.device < b.device;
    });
    return entries;
}

// The table, then the [Ports] lines for the devices no port number opens,
// which belong in the settings file at iniPath.
QString formatPorts(const QList<PortEntry> &ports, const QString &iniPath)
{
    QString text = QStringLiteral("PORT\tDEVICE\tBY-ID\tDESCRIPTION\tUSB\n");
    for (const PortEntry &e : ports) {
        const auto orDash = [](const QString &s) { return s.isEmpty() ? QStringLiteral("-") : s; };
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                    .arg(e.number ? QString::number(e.number) : QStringLiteral("-"), e.device, orDash(e.byId),
                         orDash(e.description), orDash(e.usbId));
    }
    QList<link::UnreachedDevice> unreached;
    for (const PortEntry &e : ports) {
        if (e.unreached)
            unreached.append(*e.unreached);
    }
    const QString hint = link::unreachedDevicesHint(unreached, iniPath);
    if (!hint.isEmpty())
        text += QLatin1Char('\n') + withLineFeeds(hint) + QLatin1Char('\n');
    return text;
}
} // namespace

int portsCommand(const Job &job, Context &context)
{
    const QList<PortEntry> ports = listPorts(context.settings);
    if (!job.json) {
        outText(formatPorts(ports, context.settings.path()).toLocal8Bit());
        return exitcode::Success;
    }
    // One moment for the whole list: the devices as they were then.
    const QDateTime listed = QDateTime::currentDateTimeUtc();
    for (const PortEntry &e : ports) {
        QJsonObject obj{{QStringLiteral("command"), command::Ports},    {QStringLiteral("port"), e.number},
                        {QStringLiteral("device"), e.device},           {QStringLiteral("byId"), e.byId},
                        {QStringLiteral("description"), e.description}, {QStringLiteral("usb"), e.usbId},
                        {QStringLiteral("portsLine"), e.portsLine()}};
        outJson(obj, listed);
    }
    return exitcode::Success;
}

} // namespace tavo::cli
