#pragma once

#include <QHash>
#include <QString>

// The settings file: an INI file beside the program. Missing file, section
// or key give the default; section and key names match without regard to
// case; the first of repeated keys counts; values come back trimmed and cut
// to 254 bytes. A write changes the bytes of that one value, or adds one key
// line (or a section and key) with the file's own line end, keeps every
// other byte, and keeps the file's owner and group; a new copy that cannot
// be written whole (a full disk, a file-size limit) leaves the file as it
// was, and one warning line says why. A file that is no regular file (a
// FIFO, a device), is larger than MaxFileBytes, cannot be read whole as 8-bit
// text, or where the key's place is unclear, reads as missing and is never
// written over: the write prints one warning line instead.
namespace tavo::core {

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
// A settings file holds a few dozen short lines; one far beyond that is not
// one, and reading it would only hold up the start.
inline constexpr qint64 MaxFileBytes = 1024 * 1024;
// Starts the one warning line printed when a write leaves the file as it was:
// "settings not saved: <path>: <reason>".
inline const QString NotSavedWarning = QStringLiteral("settings not saved");
// Starts the one warning line printed when the file read at start cannot be
// used: "settings not read: <path>: <reason>".
inline const QString NotReadWarning = QStringLiteral("settings not read");
} // namespace ini

// The settings file as read once at start: every value the program asks for
// afterwards comes from that one reading, so a start costs one pass over the
// file however many ports it tries. Changes made to the file meanwhile count
// from the next start.
class SettingsFile {
public:
    // The file at path, not read yet: every value is its default.
    explicit SettingsFile(const QString &path = {}) : m_path(path) {}
    // Reads the file. One that exists but cannot be used reads as missing,
    // and one warning line says why.
    static SettingsFile read(const QString &path);

    QString path() const { return m_path; }
    // Why the file that exists could not be used; empty when it was read or is missing.
    QString fault() const { return m_fault; }
    QString value(const QString &section, const QString &key, const QString &fallback) const;
    // WriteIniValue on the file, unless it could not be used when it was
    // read: then it is left as it is, as that warning said.
    void write(const QString &section, const QString &key, const QString &value) const;

private:
    friend QString ReadIniValue(const QString &, const QString &, const QString &, const QString &);
    static SettingsFile parse(const QString &path);

    QString m_path;
    QString m_fault;
    // "section\nkey" in case-folded form -> value.
    QHash<QString, QString> m_values;
};

QString ReadIniValue(const QString &path, const QString &section, const QString &key, const QString &fallback);
void WriteIniValue(const QString &path, const QString &section, const QString &key, const QString &value);

} // namespace tavo::core
