#include "core/appfolders.h"

#include "core/logbook.h"
#include "core/settings.h"
#include "tavoversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavo::core {

namespace {
QString stateHome()
{
    // The base directory specification: a relative value is invalid and ignored.
    const QString set = qEnvironmentVariable("XDG_STATE_HOME");
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return set;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

// access(2) underneath: a read-only mount, a missing folder or a path through
// a regular file all count as not writable, for root as for anyone.
bool canWrite(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

void seed(const QString &iniPath, const QString &defaultIni)
{
    if (QFileInfo::exists(iniPath) || !QFileInfo::exists(defaultIni))
        return;
    QFile copy(defaultIni);
    if (!copy.copy(iniPath)) {
        qWarning("tavo: cannot copy the default settings %s to %s: %s", qPrintable(defaultIni), qPrintable(iniPath),
                 qPrintable(copy.errorString()));
        return;
    }
    // The installed file is read-only to the user; the copy is theirs to change.
    QFile::setPermissions(iniPath, QFile::permissions(iniPath) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

FolderPlaces standardPlaces(const QString &programFolder)
{
    return {programFolder, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
            QDir(stateHome()).filePath(folders::StateName),
            QDir::cleanPath(QDir(programFolder).filePath(QString::fromUtf8(build::DataFromProgram)) + QLatin1Char('/') +
                            ini::FileName)};
}

AppFolders foldersBeside(const QString &folder)
{
    const QDir dir(folder);
    return {dir.filePath(ini::FileName), dir.filePath(logfile::FileName)};
}

AppFolders chooseAppFolders(const FolderPlaces &places)
{
    const bool installed = !places.defaultIni.isEmpty() && QFileInfo::exists(places.defaultIni);
    if (!installed && canWrite(places.programFolder))
        return foldersBeside(places.programFolder);

    const AppFolders chosen{QDir(places.configFolder).filePath(ini::FileName),
                            QDir(places.stateFolder).filePath(logfile::FileName)};
    if (!QDir().mkpath(places.configFolder))
        qWarning("tavo: cannot create the settings folder %s", qPrintable(places.configFolder));
    else
        seed(chosen.iniPath, places.defaultIni);
    return chosen;
}

} // namespace tavo::core
