/*
 * Checks, on a scratch folder made anew for each test, where Settings.INI and the log are placed
 * and how the user's settings file first comes into being. The tests of chooseAppFolders()
 * describe a machine with places(), pass that in, and compare the returned paths and what is then
 * on disk. The last test covers standardPlaces(), which works out such a description from a
 * program folder and the environment. Since path() and places() both read m_dir, neither works
 * before init() has filled it.
 */
#include "core/appfolders.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tavo::core::AppFolders;
using tavo::core::FolderPlaces;

namespace {
// A file that cannot be opened and an empty file both give an empty array. The placement test
// relies on this: where nothing was seeded, it expects QByteArray() although no file exists.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and write() took every byte. QFile may still hold the bytes in
// its buffer then; they reach the disk when f is destroyed on return.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Holds a Sound1 but no Port, so a Port read later can only come from a write by the test, and a
// Sound1 only from the seeded copy.
const QByteArray Default = "[General]\n[Sound]\nSound1=/usr/share/tavo/sounds/success.wav\n";
} // namespace

// Where Settings.INI and the log go, decided on scratch folders. Root writes
// through any permission bits, so a folder that cannot be written here is one
// below a regular file: nobody can create anything there.
class TestAppFolders : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Only builds the name below the scratch folder; nothing is created.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A program folder that can or cannot be written, the user's folders
    // (not there yet), and an installed default when asked for.
    FolderPlaces places(bool writable, bool installed) const
    {
        FolderPlaces p;
        if (writable) {
            // mkpath() also makes the missing parent folder prefix.
            QDir(m_dir->path()).mkpath(QStringLiteral("prefix/bin"));
            p.programFolder = path(QStringLiteral("prefix/bin"));
        } else {
            writeFile(path(QStringLiteral("blocker")), "a regular file");
            p.programFolder = path(QStringLiteral("blocker/bin"));
        }
        // This folder and the next are only named here, so a test can tell whether
        // chooseAppFolders() made them.
        p.configFolder = path(QStringLiteral("home/.config/tavo"));
        p.stateFolder = path(QStringLiteral("home/.local/state/tavo"));
        // Set even when nothing is installed. It then names a file that does not exist, which is
        // how the tests express "not installed".
        p.defaultIni = path(QStringLiteral("prefix/share/tavo/Settings.INI"));
        if (installed) {
            // Opening a file for writing does not create missing parent folders, so the folder has
            // to come first.
            QDir(m_dir->path()).mkpath(QStringLiteral("prefix/share/tavo"));
            writeFile(p.defaultIni, Default);
        }
        return p;
    }

private slots:
    // By default Qt takes the application name from the executable, here the test program, while
    // the expected user folders end in tavo.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tavo")); }
    void init()
    {
        // Runs before each data row too. Replacing the old QTemporaryDir destroys it, which
        // deletes its folder, so no seeded file or blocker reaches the next row.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // The rows are all four combinations of writable and installed; only "writable and not
    // installed" puts the files beside the program.
    void shouldChooseBesideTheProgramOnlyWhenItsFolderIsItsOwn_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("beside");
        QTest::newRow("build tree") << true << false << true;
        QTest::newRow("installed where it cannot write") << false << true << false;
        // Root may write /usr/bin, yet an installed program's folder belongs to the package.
        QTest::newRow("installed where it can write") << true << true << false;
        QTest::newRow("unwritable folder, nothing installed") << false << false << false;
    }
    void shouldChooseBesideTheProgramOnlyWhenItsFolderIsItsOwn()
    {
        QFETCH(bool, writable);
        QFETCH(bool, installed);
        QFETCH(bool, beside);
        const FolderPlaces p = places(writable, installed);
        if (!writable) // the folder really refuses a new file, for root too
            QVERIFY(!QFile(p.programFolder + QStringLiteral("/probe")).open(QIODevice::WriteOnly));

        const AppFolders chosen = tavo::core::chooseAppFolders(p);

        // Beside the program both files share one folder; otherwise the settings go to the config
        // folder and the log to the state folder.
        const QString iniFolder = beside ? p.programFolder : p.configFolder;
        const QString logFolder = beside ? p.programFolder : p.stateFolder;
        QCOMPARE(chosen.iniPath, iniFolder + QStringLiteral("/Settings.INI"));
        QCOMPARE(chosen.logPath, logFolder + QStringLiteral("/TAVO-Log.txt"));
        QCOMPARE(QFileInfo(p.configFolder).isDir(), !beside); // made ready for the first Port
        // Reads as (!beside && installed) ? Default : empty. For "installed where it can write"
        // the config folder must hold a copy of the default; for "build tree" no Settings.INI
        // exists and contents() gives the empty array.
        QCOMPARE(contents(chosen.iniPath), !beside && installed ? Default : QByteArray());
        QVERIFY(!QFileInfo::exists(p.stateFolder)); // made when the log is first switched on
    }

    // Chooses twice with a change in between. If the second call copied the default again, Port
    // would be gone and read as "?".
    void shouldSeedOnlyOnceSoTheUsersOwnSettingsStay()
    {
        const FolderPlaces p = places(false, true);
        const AppFolders first = tavo::core::chooseAppFolders(p);
        tavo::core::WriteIniValue(first.iniPath, tavo::core::ini::General, tavo::core::ini::Port, QStringLiteral("7"));
        QVERIFY(QFile::setPermissions(first.iniPath, QFile::ReadOwner | QFile::WriteOwner));

        const AppFolders again = tavo::core::chooseAppFolders(p);
        QCOMPARE(again.iniPath, first.iniPath);
        QCOMPARE(tavo::core::ReadIniValue(again.iniPath, tavo::core::ini::General, tavo::core::ini::Port,
                                          QStringLiteral("?")),
                 QStringLiteral("7"));
        // Sound1 comes from the seeded default, so this shows that writing Port kept the rest of
        // the copy.
        QCOMPARE(tavo::core::ReadIniValue(again.iniPath, tavo::core::ini::Sound, tavo::core::ini::Sound1,
                                          QStringLiteral("?")),
                 QStringLiteral("/usr/share/tavo/sounds/success.wav"));
    }

    // QFile::copy() hands the permissions of the source on to the copy, so a read-only default
    // would leave the user with a read-only file. The test looks at the permission bit instead of
    // opening the file, because root could open it either way.
    void shouldGiveTheUserAWritableCopyOfAReadOnlyDefault()
    {
        const FolderPlaces p = places(false, true);
        QVERIFY(QFile::setPermissions(p.defaultIni, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const AppFolders chosen = tavo::core::chooseAppFolders(p);
        QVERIFY(QFile::permissions(chosen.iniPath) & QFile::WriteOwner);
    }

    void shouldSayWhyWhenTheSettingsFolderCannotBeMade()
    {
        FolderPlaces p = places(false, true);
        // With a regular file named home, home/.config/tavo cannot be created, not even by root.
        writeFile(path(QStringLiteral("home")), "a regular file");
        // Has to be set up before the call. The test also fails if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot create the settings folder")));
        const AppFolders chosen = tavo::core::chooseAppFolders(p);
        QCOMPARE(chosen.iniPath, p.configFolder + QStringLiteral("/Settings.INI")); // the program still starts
    }

    // Qt Test calls this once, before init() runs for the rows, so the scratch folder of a row is
    // not known yet. The word HOME in the expected paths holds its place until the test replaces
    // it.
    void shouldTakeTheUsersFoldersFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("configFolder");
        QTest::addColumn<QString>("stateFolder");
        QTest::newRow("both set") << QByteArray("/x/config") << QByteArray("/x/state")
                                  << QStringLiteral("/x/config/tavo") << QStringLiteral("/x/state/tavo");
        QTest::newRow("state unset") << QByteArray("/x/config") << QByteArray() << QStringLiteral("/x/config/tavo")
                                     << QStringLiteral("HOME/.local/state/tavo");
        // A relative value counts as unset, as the XDG rules demand, so the folder below HOME is
        // expected.
        QTest::newRow("state not absolute")
            << QByteArray("/x/config") << QByteArray("state") << QStringLiteral("/x/config/tavo")
            << QStringLiteral("HOME/.local/state/tavo");
        QTest::newRow("config unset") << QByteArray() << QByteArray("/x/state") << QStringLiteral("HOME/.config/tavo")
                                      << QStringLiteral("/x/state/tavo");
    }
    void shouldTakeTheUsersFoldersFromTheEnvironment()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, configFolder);
        QFETCH(QString, stateFolder);
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", m_dir->path().toLocal8Bit());
        // An empty column means the variable is removed, not set to an empty string.
        configHome.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", configHome);
        stateHome.isEmpty() ? qunsetenv("XDG_STATE_HOME") : qputenv("XDG_STATE_HOME", stateHome);

        const FolderPlaces p = tavo::core::standardPlaces(path(QStringLiteral("prefix/bin")));

        // Comes before the first comparison, because a failing QCOMPARE returns from the test at
        // once and the scratch HOME would stay set for the rest of the process.
        qputenv("HOME", home);
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(p.programFolder, path(QStringLiteral("prefix/bin")));
        // Changes the fetched local copy in place. A path without the word, such as
        // /x/config/tavo, stays as it is.
        QCOMPARE(p.configFolder, configFolder.replace(QStringLiteral("HOME"), m_dir->path()));
        QCOMPARE(p.stateFolder, stateFolder.replace(QStringLiteral("HOME"), m_dir->path()));
        // The default is looked for in share next to the program's own folder: prefix/bin leads to
        // prefix/share/tavo/Settings.INI.
        QCOMPARE(p.defaultIni, path(QStringLiteral("prefix/share/tavo/Settings.INI")));
    }
};

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_core_appfolders.moc"
