#pragma once

#include <QString>

// Where the program keeps Settings.INI and TAVO-Log.txt. A program run from a
// folder it may write (a build tree, an unpacked folder) keeps them beside
// itself; an installed program, or one in a folder it cannot write, keeps
// them in the user's own folders.
namespace tavo::core {

struct AppFolders {
    QString iniPath;
    QString logPath;
};

// What the choice is made from.
struct FolderPlaces {
    QString programFolder; // where the running program is
    QString configFolder;  // the user's configuration folder for the program
    QString stateFolder;   // the user's state folder for the program (the log)
    QString defaultIni;    // the settings an installation ships; absent in a build tree
};

namespace folders {
inline const QString StateName = QStringLiteral("tavo");
} // namespace folders

// This user's places for a program running in programFolder: the
// configuration folder of QStandardPaths::AppConfigLocation, the state folder
// $XDG_STATE_HOME/tavo (~/.local/state/tavo when unset or not absolute), and
// the installed default beside the program's shared data.
FolderPlaces standardPlaces(const QString &programFolder);

// Both files beside the program while it can write its folder and is not an
// installed copy (no installed default beside it). Otherwise Settings.INI in
// the configuration folder, which is created and, the first time, seeded from
// the installed default; the log in the state folder. Problems go to standard
// error; the program starts whatever happens.
AppFolders chooseAppFolders(const FolderPlaces &places);

// Both files in the given folder.
AppFolders foldersBeside(const QString &folder);

} // namespace tavo::core
