/*
 * Lists the serial devices with the port numbers that open them, and formats the list as a table.
 * listPorts merges three sources: the system's list, the devices that port numbers map to, and the
 * devices no number reaches. The canonical path is the key throughout, so a device known by both
 * its node and a link gets one entry. formatPorts then prints the entries and adds the hint for
 * the unreached ones.
 */
#include "cli/portlist.h"

#include "core/settings.h"
#include "link/portnames.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>
#include <QSet>

namespace tavo::cli {

namespace {
QString canonical(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist; keeping the path itself stops all
    // absent devices from sharing one empty key.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

QMap<QString, QString> byIdNames()
{
    QMap<QString, QString> names;
    const QDir dir(link::devFolder() + QStringLiteral("/serial/by-id"));
    // QDir::System is needed because device nodes are not regular files, and links to them would
    // be left out.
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
        // Numbers are tried upwards and the first is kept: when 2 and 5 lead to one device, it is
        // listed as 2. mapped keeps the name the number gave, before links were resolved.
        if (!numbers.contains(key)) {
            numbers.insert(key, n);
            mapped->insert(key, device);
        }
    }
    return numbers;
}
} // namespace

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
        // 0 stands for no number; the table shows it as a dash and the sort puts it last.
        e.number = numbers.value(key, 0);
        e.byId = byId.value(key);
        if (unreached.contains(key))
            e.unreached = unreached.value(key);
        e.description = info.description();
        // Padded to four hex digits each: 1027 and 24577 give 0403:6001.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            e.usbId = QStringLiteral("%1:%2")
                          .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                          .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        entries.append(e);
    }
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        // A number may map to a device that is not plugged in, so existence is checked before it
        // is listed.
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
        // For a device named by its link, the node becomes the device and the link the by-id name.
        // e.unreached keeps the link, which is therefore the name portsLine uses.
        e.device = byIdName ? it.key() : it->device;
        e.byId = byIdName ? it->device : byId.value(it.key());
        e.unreached = *it;
        entries.append(e);
    }
    std::sort(entries.begin(), entries.end(), [](const PortEntry &a, const PortEntry &b) {
        // 1000 lies above the port numbers searched, so devices without one follow the numbered
        // ones, ordered by path.
        const int an = a.number ? a.number : 1000, bn = b.number ? b.number : 1000;
        return an != bn ? an < bn : a.device < b.device;
    });
    return entries;
}

QString PortEntry::portsLine() const
{
    // Without a free port number there is no line to suggest, and the result is empty.
    return unreached && unreached->freePort > 0 ? link::portsLine(unreached->freePort, unreached->device) : QString();
}

QString formatPorts(const QList<PortEntry> &ports, const QString &iniPath)
{
    QString text = QStringLiteral("PORT\tDEVICE\tBY-ID\tDESCRIPTION\tUSB\n");
    for (const PortEntry &e : ports) {
        const auto orDash = [](const QString &s) { return s.isEmpty() ? QStringLiteral("-") : s; };
        // One arg call with all five strings fills the places in a single pass, so a %1 inside a
        // description is not replaced.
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
        text +=
            QLatin1Char('\n') + QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QLatin1Char('\n');
    return text;
}

} // namespace tavo::cli
