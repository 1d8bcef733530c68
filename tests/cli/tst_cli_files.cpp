#include "cli/clitexts.h"
#include "core/settings.h"
#include "tests/cli/clirun.h"
#include "tests/core/childlimits.h"
#include "tests/core/filefaults.h"
#include "tests/core/fileopens.h"

#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;
namespace ini = tavo::core::ini;

// The settings file as tavo-cli meets it: of any kind and size, read once,
// and saved without being taken from its owner.
class TestFiles : public QObject {
    Q_OBJECT

private slots:
    // Nothing in the file counts: not even a [Ports] entry for a reader that
    // is there.
    void shouldGoOnWithTheDefaultsWhateverTheSettingsFileIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO no one writes to") << "fifo";
        QTest::newRow("a link to /dev/zero") << "zero";
        QTest::newRow("a file larger than the limit") << "large";
    }
    void shouldGoOnWithTheDefaultsWhateverTheSettingsFileIs()
    {
        QFETCH(QString, kind);
        Rig rig;
        VirtualReader &reader = rig.addReader(7);
        const QString settings = rig.path(QStringLiteral("odd.ini"));
        // The [Ports] entry is well formed and comes first, with the oversized comment line after
        // it. A program that read only up to the limit would still find COM7, and the check on
        // run.out would catch it.
        const QByteArray large =
            "[Ports]\r\nCOM7=" + reader.linkPath().toUtf8() + "\r\n;" + QByteArray(ini::MaxFileBytes, 'x') + "\r\n";
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO for reading normally blocks until a writer appears, so a plain open
            // would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settings));
        } else {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(large) == large.size());
        }
        QProcess p;
        // /dev/zero never reaches an end, so a read without a bound runs into this limit instead
        // of using up the machine's memory.
        coretest::limitChild(p, {.memoryBytes = coretest::FewGigabytes});
        rig.start(p, {"ports", "--settings", settings});
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(run.err.startsWith(tavo::cli::texts::Program + ": " + ini::NotReadWarning + ": " + settings + ": "),
                 qPrintable(run.err));
        QVERIFY2(!run.out.contains(reader.linkPath()), qPrintable(run.out));
        const QFileInfo after(settings);
        // isSymLink() looks at the link itself while isFile() follows it to a device. Together
        // they show that no regular file has replaced the link or the FIFO.
        QCOMPARE(after.isSymLink(), kind == QLatin1String("zero"));
        QCOMPARE(after.isFile(), kind == QLatin1String("large"));
        if (kind == QLatin1String("large"))
            QCOMPARE(after.size(), large.size());
    }

    // The console's 50 port numbers, each looked up in [Ports]: one reading.
    void shouldReadTheSettingsFileOnce()
    {
        Rig rig;
        rig.addReader(12);
        rig.writeIni();
        // Created after writeIni(), so that the test's own write stays out of the count.
        coretest::FileOpens opens(rig.iniPath());
        QCOMPARE(rig.run({"ports", "--settings", rig.iniPath()}).exitCode, exitcode::Success);
        QCOMPARE(opens.count(), 1);
    }

    void shouldKeepTheOwnerOfTheSettingsItSaves()
    {
        if (::geteuid() != 0)
            QSKIP("only root saves a file that another user owns");
        Rig rig;
        rig.addReader(7);
        rig.writeIni();
        const QByteArray path = QFile::encodeName(rig.iniPath());
        const uid_t user = 4242;
        const gid_t group = 4343;
        QCOMPARE(::chown(path.constData(), user, group), 0);
        QCOMPARE(::chmod(path.constData(), 0600), 0);
        QCOMPARE(rig.run({"version", "--port", "7", "--settings", rig.iniPath()}).exitCode, exitcode::Success);
        // Shows that a save took place; on an untouched file the owner checks below would pass
        // without proving anything.
        QVERIFY2(rig.ini().contains(QStringLiteral("Port=7")), qPrintable(rig.ini()));
        struct stat st {};
        QCOMPARE(::stat(path.constData(), &st), 0);
        QCOMPARE(st.st_uid, user);
        QCOMPARE(st.st_gid, group);
        // The mask drops the file type bits that st_mode also holds.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    // The port the reader answered on cannot be saved whole: the settings
    // stay as they were, byte for byte, and one line says why.
    void shouldLeaveTheSettingsAsTheyWereWhenTheyCannotBeSavedWhole_data() { coretest::addDiskFaultRows(); }
    void shouldLeaveTheSettingsAsTheyWereWhenTheyCannotBeSavedWhole()
    {
        coretest::DiskFaultRow row;
        if (row.cannotRun())
            QSKIP(coretest::NoSmallFileSystem);
        Rig rig;
        rig.addReader(7);
        rig.writeIni("Port=3\r\n");
        const QString settings = row.full ? row.disk.filePath(QStringLiteral("Settings.INI")) : rig.iniPath();
        const QByteArray before = rig.ini().toUtf8() + "; " + QByteArray(8000, 'c') + "\r\n[Sound]\r\nSound1=a.wav\r\n";
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(before) == before.size());
        }
        if (row.full)
            QVERIFY(row.disk.fill());
        QProcess p;
        if (!row.full) // room for the port's lock file, not for the settings
            coretest::limitChild(p, {.fileBytes = 4096});
        rig.start(p, {"version", "--port", "7", "--settings", settings});
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::Success); // the reader answered
        QFile f(settings);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(run.err, QStringLiteral("%1: %2: %3: cannot be written: %4\n")
                              .arg(tavo::cli::texts::Program, ini::NotSavedWarning, settings, row.why));
    }

    // Someone saving a file they may write but do not own (a shared folder,
    // a file open to all): the new file could not be given its owner, so the
    // old one stays as it was and one line says why.
    void shouldLeaveTheSettingsAsTheyWereWhenTheOwnerCannotBeKept()
    {
        if (::geteuid() != 0)
            QSKIP("only root can set this up and start the program as another user");
        Rig rig;
        VirtualReader &reader = rig.addReader(7);
        rig.writeIni();
        const uid_t user = 4242;
        const uid_t owner = 4343;
        const QByteArray path = QFile::encodeName(rig.iniPath());
        QCOMPARE(::chmod(QFile::encodeName(QFileInfo(rig.iniPath()).absolutePath()).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(reader.slavePath()).constData(), 0666), 0);
        QCOMPARE(::chown(path.constData(), owner, owner), 0);
        QCOMPARE(::chmod(path.constData(), 0666), 0);
        // The user may not reach the build tree (a clone in root's home).
        const QString program = rig.path(QStringLiteral("tavo-cli"));
        QVERIFY(QFile::copy(QStringLiteral(TAVO_CLI_EXE), program));
        rig.setProgram(program);
        const QString before = rig.ini();
        QProcess p;
        p.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(125);
        });
        rig.start(p, {"version", "--port", "7", "--settings", rig.iniPath()});
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::Success); // the reader answered
        QCOMPARE(rig.ini(), before);
        QCOMPARE(run.err.count(ini::NotSavedWarning), 1);
        struct stat st {};
        QCOMPARE(::stat(path.constData(), &st), 0);
        QCOMPARE(st.st_uid, owner);
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_cli_files.moc"
