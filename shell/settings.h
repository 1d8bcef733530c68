#pragma once

#include <QString>

// The settings file: an INI file beside the program. Missing file, section
// or key give the default; section and key names match without regard to
// case; values come back cut to 254 characters. Writing keeps every other
// section, key, comment and the file's line ends.
namespace tavo {

namespace ini {
inline const QString FileName = QStringLiteral("Settings.INI");
inline const QString General = QStringLiteral("General");
inline const QString Port = QStringLiteral("Port");
inline const QString Sound = QStringLiteral("Sound");
inline const QString Sound1 = QStringLiteral("Sound1");
inline const QString Sound3 = QStringLiteral("Sound3");
inline const QString Sound4 = QStringLiteral("Sound4");
inline const QString Ports = QStringLiteral("Ports");
inline const QString Missing = QStringLiteral("?");
inline constexpr int MaxValueLength = 254;
} // namespace ini

QString ReadIniValue(const QString &path, const QString &section, const QString &key, const QString &fallback);
void WriteIniValue(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace tavo
