#include "tests/console/textfit.h"
#include "tests/core/filefaults.h"
#include "tests/program/programfixture.h"

#include "console/widgetcolours.h"
#include "core/appfolders.h"
#include "core/settings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>

using namespace app;
namespace colours = tavo::console::colours;

// The installed program's files: settings and log in the user's folders when
// the program's own folder is not its to write, the About box telling where
// they are, and a port that cannot be saved said on standard error.
class TestAppFiles : public QObject {
    Q_OBJECT

    // The installed program's places: a program folder below a regular file
    // (root cannot write there either), the fixture's Settings.INI, with the
    // readers' ports, as the installed default, and the user's folders.
    static tavo::core::FolderPlaces installedPlaces(const Fixture &f)
    {
        QFile blocker(f.folder() + QStringLiteral("/usr"));
        if (!blocker.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(blocker.fileName()));
        return {f.folder() + QStringLiteral("/usr/bin"), f.folder() + QStringLiteral("/home/.config/tavo"),
                f.folder() + QStringLiteral("/home/.local/state/tavo"), f.iniPath()};
    }

    static QDialog *aboutBox()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmAbout") && w->isVisible())
                return qobject_cast<QDialog *>(w);
        }
        return nullptr;
    }

private slots:
    void init() { failOnWarnings(); }

    void shouldKeepPortAndLogInTheUserFoldersWhenInstalled()
    {
        Fixture f;
        f.addReader(7);
        f.writeIni(); // no Port yet: the reader is found by the search
        const QString installedDefault = f.ini();
        const tavo::core::FolderPlaces places = installedPlaces(f);
        f.create(tavo::core::chooseAppFolders(places));
        f.program->StartUp();
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);

        const QString userIni = places.configFolder + QStringLiteral("/Settings.INI");
        QCOMPARE(
            tavo::core::ReadIniValue(userIni, tavo::core::ini::General, tavo::core::ini::Port, QStringLiteral("?")),
            QStringLiteral("7"));
        QCOMPARE(f.ini(), installedDefault); // the installed file is never written

        f.window().action(ctl::mnuLog)->trigger();
        QVERIFY(f.program->log().isOn());
        QCOMPARE(f.program->log().path(), places.stateFolder + QStringLiteral("/TAVO-Log.txt"));
        QVERIFY(f.messages.isEmpty());
    }

    void shouldSayOnStandardErrorWhenThePortCannotBeSaved()
    {
        Fixture f;
        VirtualReader &reader = f.addReader(7);
        f.writeIni("[General]\nPort=7\n");
        const QString settingsFolder = f.folder() + QStringLiteral("/settings");
        QVERIFY(QDir().mkpath(settingsFolder));
        QVERIFY(QFile::copy(f.iniPath(), settingsFolder + QStringLiteral("/Settings.INI")));
        // Once the port is open (its device read from the file), the settings
        // folder turns into a regular file, so the write that follows the
        // reader's answer fails, for root too.
        QObject::connect(&reader, &VirtualReader::requestReceived, [&settingsFolder] {
            QDir(settingsFolder).removeRecursively();
            QFile blocker(settingsFolder);
            if (!blocker.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(settingsFolder));
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^settings not saved: .*Settings.INI")));
        f.create({settingsFolder + QStringLiteral("/Settings.INI"), f.logPath()});
        f.program->StartUp();
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("7"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        QVERIFY(f.messages.isEmpty()); // the window's own reactions are as they were
    }

    // The port the reader answered on cannot be saved whole: Settings.INI
    // stays as it was, byte for byte, and one line on standard error says why.
    void shouldLeaveTheSettingsAsTheyWereWhenTheyCannotBeSavedWhole_data() { coretest::addDiskFaultRows(); }
    void shouldLeaveTheSettingsAsTheyWereWhenTheyCannotBeSavedWhole()
    {
        coretest::DiskFaultRow row;
        if (row.cannotRun())
            QSKIP(coretest::NoSmallFileSystem);
        Fixture f;
        f.addReader(7);
        f.writeIni("; the operator's notes: " + QByteArray(8000, 'n') + "\n[General]\nPort=3\n[Sound]\nSound1=?\n");
        const QString settings = row.full ? row.disk.filePath(QStringLiteral("Settings.INI")) : f.iniPath();
        const QByteArray before = f.ini().toUtf8();
        if (row.full) {
            QVERIFY(QFile::copy(f.iniPath(), settings));
            QVERIFY(row.disk.fill());
        }
        QTest::ignoreMessage(
            QtWarningMsg,
            QStringLiteral("settings not saved: %1: cannot be written: %2").arg(settings, row.why).toUtf8());
        f.create({settings, f.logPath()});
        // A limit low enough for the settings, high enough for the port's lock file.
        std::optional<coretest::FileSizeLimit> limit;
        if (!row.full)
            limit.emplace(4096);
        f.program->StartUp();
        // The search found the reader on port 7 and tried to remember it.
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("7"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        limit.reset();
        QFile saved(settings);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), before);
    }

    void shouldShowVersionAndFilesInTheAboutBox_data() { kit::addFontRows(); }
    void shouldShowVersionAndFilesInTheAboutBox()
    {
        QFETCH(QString, family);
        QVERIFY2(family.isEmpty() || QFontDatabase::hasFamily(family), qPrintable(family + " is not installed"));
        const kit::SansSerifAs substitution(family);
        Fixture f;
        f.writeIni();
        const tavo::core::FolderPlaces places = installedPlaces(f);
        const tavo::core::AppFolders folders = tavo::core::chooseAppFolders(places);
        f.create(folders);
        f.window().show();
        f.window().action(ctl::mnuAbout)->trigger();
        QDialog *box = aboutBox();
        QVERIFY(box);
        auto *notice = box->findChild<QLabel *>(QStringLiteral("lblDisclaimer"));
        if (!family.isEmpty())
            QCOMPARE(QFontInfo(notice->font()).family(), family);
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Version ") + QStringLiteral(TAVO_PROJECT_VERSION));
        const QList<std::pair<QString, QString>> shown{{QStringLiteral("lblSettingsFile"), folders.iniPath},
                                                       {QStringLiteral("lblLogFile"), folders.logPath}};
        for (const auto &[name, path] : shown) {
            auto *label = box->findChild<QLabel *>(name);
            QVERIFY2(label, qPrintable(name));
            QVERIFY2(label->toolTip().endsWith(path), qPrintable(label->toolTip()));
            QVERIFY2(label->text().contains(path.right(20)), qPrintable(label->text()));
            QVERIFY(label->isVisible());
            QVERIFY(box->rect().contains(label->geometry()));
        }
        // The notice stays two lines, each whole; every other text whole too.
        QCOMPARE(notice->text().count(QLatin1Char('\n')), 1);
        const QStringList cut = kit::cutTexts(box);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        box->close();
    }
};

QTEST_MAIN(TestAppFiles)
#include "tst_program_files.moc"
