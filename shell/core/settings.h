#pragma once

#include <QString>

// The settings file: an INI file beside the program. Missing file, section
// or key give the default; section and key names match without regard to
// case; the first of repeated keys counts; values come back trimmed and cut
// to 254 bytes. A write changes the bytes of that one value, or adds one key
// line (or a section and key) with the file's own line end, and keeps every
// other byte. A file that cannot be read whole as 8-bit text, or where the
// key's place is unclear, reads as missing and is never written over: the
// write prints one warning line instead.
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
// Starts the one warning line printed when a write leaves the file as it was:
// "settings not saved: <path>: <reason>".
inline const QString NotSavedWarning = QStringLiteral("settings not saved");
} // namespace ini

QString ReadIniValue(const QString &path, const QString &section, const QString &key, const QString &fallback);
void WriteIniValue(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace tavo
