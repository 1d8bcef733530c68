#include "settings.h"

#include <QFile>
#include <QSaveFile>

#define SI_CONVERT_ICU
#include <SimpleIni.h>

#include <string>

namespace tavo {

namespace {
QByteArray readAll(const QString &path, bool *exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

// The file is 8-bit text; names and values go through the platform's
// 8-bit conversion both ways.
std::string local(const QString &s) { return s.toLocal8Bit().toStdString(); }

// The spelling a name already has in the file, so that writing "port" over
// "Port" keeps "Port" as the file's owner wrote it.
std::string storedName(const CSimpleIniA &ini, const char *section, const std::string &name)
{
    CSimpleIniA::TNamesDepend names;
    if (section)
        ini.GetAllKeys(section, names);
    else
        ini.GetAllSections(names);
    for (const auto &entry : names) {
        if (qstricmp(entry.pItem, name.c_str()) == 0)
            return entry.pItem;
    }
    return name;
}

void configure(CSimpleIniA &ini)
{
    ini.SetUnicode(false);
    ini.SetMultiKey(true); // a hand-edited file may repeat a key: keep them all
    ini.SetSpaces(false);
}
} // namespace

QString ReadIniValue(const QString &path, const QString &section, const QString &key, const QString &fallback)
{
    bool exists = false;
    const QByteArray data = readAll(path, &exists);
    if (!exists)
        return fallback;
    CSimpleIniA ini;
    configure(ini);
    if (ini.LoadData(data.constData(), size_t(data.size())) < 0)
        return fallback;
    const char *value = ini.GetValue(local(section).c_str(), local(key).c_str(), nullptr);
    if (!value)
        return fallback;
    return QString::fromLocal8Bit(QByteArray(value).left(ini::MaxValueLength));
}

void WriteIniValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    bool exists = false;
    const QByteArray data = readAll(path, &exists);
    CSimpleIniA ini;
    configure(ini);
    if (exists && ini.LoadData(data.constData(), size_t(data.size())) < 0)
        return; // an unreadable file is left alone rather than overwritten
    const std::string sectionName = storedName(ini, nullptr, local(section));
    const std::string keyName = storedName(ini, sectionName.c_str(), local(key));
    ini.SetValue(sectionName.c_str(), keyName.c_str(), local(oneLine).c_str(), nullptr, true);

    std::string out;
    if (ini.Save(out) < 0)
        return;
    QByteArray bytes = QByteArray::fromStdString(out);
    if (data.contains("\r\n")) {
        bytes.replace("\r\n", "\n");
        bytes.replace("\n", "\r\n");
    }
    // Written whole and then renamed, so a crash never leaves half a file.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        f.commit();
}

} // namespace tavo
