/*
 * Turns the port numbers an operator picks into serial devices, and finds the devices present that
 * no number leads to. A number resolves through its settings entry first and through a platform
 * naming rule otherwise. To find unreached devices, both the numbers and the nodes present are
 * followed to their canonical paths and compared there, so different links to one device count as
 * one. Each device left over is paired with a free number while any remain, and the pairs become
 * settings lines to show the operator.
 */
#include "link/portnames.h"

#include "core/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavo::link {

namespace {
QString portKey(int n) { return QStringLiteral("COM%1").arg(n); }

bool hasPortsLine(int n, const core::SettingsFile &settings)
{
    // An entry with an empty value counts as no entry, the same test deviceForPort makes before it
    // falls back.
    return !settings.value(core::ini::Ports, portKey(n), QString()).isEmpty();
}

#ifndef Q_OS_WIN
// The device a name leads to, links followed; empty when there is none.
QString realDevice(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

// The nodes a USB serial adapter or a USB modem-class reader gets.
const QStringList UsbNodes{QStringLiteral("ttyACM*"), QStringLiteral("ttyUSB*")};

// Every serial device present, once however many names lead to it, in the
// order of its node: by its first by-id name when it has one (a name that
// stays put when the device is plugged in again), else by its own node.
QList<QPair<QString, QString>> presentDevices()
{
    const QDir dev(devFolder());
    QList<QPair<QString, QString>> found; // real device, name to give
    QHash<QString, qsizetype> at;         // real device -> its place in found
    QSet<QString> byIdNamed;
    // Device nodes are not regular files, so QDir lists them only with System. That also lets in
    // dangling links, which the empty canonical path drops below.
    const QDir::Filters entries = QDir::System | QDir::Files | QDir::NoDotAndDotDot;
    for (const QFileInfo &node : dev.entryInfoList(UsbNodes, entries, QDir::Name)) {
        const QString real = realDevice(node.absoluteFilePath());
        if (!real.isEmpty() && !at.contains(real)) {
            at.insert(real, found.size());
            found.append({real, node.absoluteFilePath()});
        }
    }
    const QDir byId(dev.filePath(QStringLiteral("serial/by-id")));
    for (const QFileInfo &link : byId.entryInfoList(entries, QDir::Name)) {
        const QString real = realDevice(link.absoluteFilePath());
        if (real.isEmpty() || byIdNamed.contains(real))
            continue;
        byIdNamed.insert(real);
        if (at.contains(real)) {
            // Only the name changes; the device keeps the place its node gave it.
            found[at.value(real)].second = link.absoluteFilePath();
        } else {
            at.insert(real, found.size());
            found.append({real, link.absoluteFilePath()});
        }
    }
    return found;
}
#endif
} // namespace

int portNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    const double value = std::nearbyint(m.captured(1).toDouble());
    // Checked before the cast, since converting a double outside int's range is undefined;
    // "99999999999" gives 0.
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    return int(value);
}

QString devFolder()
{
    const QString own = qEnvironmentVariable("TAVO_TEST_DEV");
    return own.isEmpty() ? QStringLiteral("/dev") : own;
}

QString deviceForPort(int n, const core::SettingsFile &settings)
{
    if (n < 1)
        return {};
    const QString mapped = settings.value(core::ini::Ports, portKey(n), QString());
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return portKey(n);
#else
    return devFolder() + QStringLiteral("/ttyUSB%1").arg(n - 1);
#endif
}

QString portsLine(int n, const QString &device) { return portKey(n) + QLatin1Char('=') + device; }

QList<UnreachedDevice> unreachedDevices(const core::SettingsFile &settings)
{
#ifdef Q_OS_WIN
    Q_UNUSED(settings);
    return {};
#else
    QSet<QString> reached;
    QList<int> free;
    for (int n = FirstSearchPort; n <= LastSearchPort; ++n) {
        const QString real = realDevice(deviceForPort(n, settings));
        // A number whose device is absent but which has an entry is neither reached nor free, so
        // no suggested line competes with one already in the settings.
        if (!real.isEmpty())
            reached.insert(real);
        else if (!hasPortsLine(n, settings))
            free.append(n);
    }
    QList<UnreachedDevice> unreached;
    for (const auto &[real, name] : presentDevices()) {
        // Taking the number out keeps two devices from sharing it. With no entries and only
        // ttyUSB0 and ttyACM0 present, 1 reaches ttyUSB0 and ttyACM0 is given 2.
        if (!reached.contains(real))
            unreached.append({name, free.isEmpty() ? 0 : free.takeFirst()});
    }
    return unreached;
#endif
}

QString unreachedDevicesHint(const QList<UnreachedDevice> &devices, const QString &iniPath)
{
    if (devices.isEmpty())
        return {};
    QList<UnreachedDevice> byPort = devices;
    std::stable_sort(byPort.begin(), byPort.end(), [](const UnreachedDevice &a, const UnreachedDevice &b) {
        // Zero means no number, so it sorts as the largest value and those devices come last, in
        // their given order.
        return (a.freePort ? a.freePort : INT_MAX) < (b.freePort ? b.freePort : INT_MAX);
    });
    QStringList lines{texts::UnreachedDevices.arg(QDir::toNativeSeparators(iniPath))};
    for (const UnreachedDevice &d : byPort)
        lines << (d.freePort > 0 ? portsLine(d.freePort, d.device) : texts::NoFreePort.arg(d.device));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace tavo::link
