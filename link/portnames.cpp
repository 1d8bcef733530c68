/*
 * Turns the selector's text into a port number, and that number into a device name, where a
 * settings entry wins over the platform's default.
 */
#include "link/portnames.h"

#include "core/settings.h"

#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace tavo::link {

int portNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    const double value = std::nearbyint(m.captured(1).toDouble());
    // Compared while still a double: converting a value beyond int's range is undefined, so a long
    // run of digits gives 0.
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    return int(value);
}

QString deviceForPort(int n, const core::SettingsFile &settings)
{
    if (n < 1)
        return {};
    const QString mapped = settings.value(core::ini::Ports, QStringLiteral("COM%1").arg(n), QString());
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    return QStringLiteral("/dev/ttyUSB%1").arg(n - 1);
#endif
}

} // namespace tavo::link
