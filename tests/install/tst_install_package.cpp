#include "tests/install/debianroot.h"
#include "tests/install/readmeroute.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int TimeoutMs = 10 * 60 * 1000;
const QString PackageFolder = QStringLiteral(ROUTE_DIR "/build-package");
const QString Cli = QStringLiteral("tavo-cli");
const QString Console = QStringLiteral("tavo");

using debianroot::Ran;

// Output and error streams are merged, so a failure message shows both in order. An empty folder
// leaves the tool in the test's own working directory.
Ran runTool(const QString &program, const QStringList &arguments, const QString &folder = {},
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(TimeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QString::fromLocal8Bit(p.readAll())};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

QStringList debs() { return QDir(PackageFolder).entryList({QStringLiteral("*.deb")}, QDir::Files, QDir::Name); }

// The package file of that name: tavo-cli_1.4_amd64.deb for tavo-cli.
QString debOf(const QString &package)
{
    const QStringList found = QDir(PackageFolder).entryList({package + QStringLiteral("_*.deb")}, QDir::Files);
    return found.size() == 1 ? QDir(PackageFolder).filePath(found.first()) : QString();
}

// The names in a Depends field, without versions or alternatives.
QStringList dependedOn(const QString &depends)
{
    QStringList names;
    for (const QString &entry : depends.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << entry.trimmed().section(QLatin1Char(' '), 0, 0);
    return names;
}

// What the window and the sound are made of; tavo-cli needs none of it.
const QStringList WindowAndSound{"libqt6gui6", "libqt6widgets6", "libqt6multimedia6", "libpulse0", "libasound2",
                                 "libx11-6",   "libgl1",         "libwayland-client0"};
} // namespace

// README's package route, run as written: two packages, each with its
// dependencies and nothing more, every file a user and Debian expect in the
// right one, nothing lintian objects to; then installed on a fresh Debian 12
// as README says, tavo-cli alone first, and purged again.
class TestInstallPackage : public QObject {
    Q_OBJECT

    debianroot::Root m_root{QStringLiteral(ROUTE_DIR "/fresh-root")};
    QString m_noRoot;           // why no fresh root can be had here
    QString m_rootFailed;       // what went wrong making it
    QStringList m_installLines; // README's apt lines for the two packages
    bool m_cliInstalled = false;
    bool m_consoleInstalled = false;

    QString field(const QString &package, const QString &name)
    {
        return runTool(QStringLiteral("dpkg-deb"), {"--field", debOf(package), name}).output.trimmed();
    }
    QString contents(const QString &package)
    {
        return runTool(QStringLiteral("dpkg-deb"), {"--contents", debOf(package)}).output;
    }

    // The packages the root has installed.
    QStringList installedInRoot()
    {
        const Ran query = m_root.asRoot({QStringLiteral("dpkg-query"), QStringLiteral("-W"),
                                         QStringLiteral("-f=${db:Status-Abbrev} ${Package}\\n")});
        QStringList names;
        for (const QString &line : query.output.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("ii ")))
                names << line.section(QLatin1Char(' '), -1);
        return names;
    }

    // README's line that installs the package, run in the root as README
    // says (as root, without sudo, from a folder that holds build-package/).
    // How many packages it added.
    int installAsReadmeSays(const QString &package)
    {
        const QString deb = QStringLiteral("./build-package/%1_").arg(package);
        QString line;
        for (const QString &l : m_installLines)
            if (l.contains(deb))
                line = l;
        if (line.isEmpty()) {
            qWarning("README installs no %s", qPrintable(deb));
            return -1;
        }
        line.remove(QRegularExpression(QStringLiteral("^sudo\\s+")));
        const qsizetype before = installedInRoot().size();
        const Ran apt =
            m_root.asRoot({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cd /src && ") + line});
        if (apt.exitCode != 0) {
            qWarning("%s\n%s", qPrintable(line), qPrintable(apt.output.right(4000)));
            return -1;
        }
        const int added = int(installedInRoot().size() - before);
        qInfo("%s installed %d packages on a fresh Debian 12", qPrintable(line), added);
        return added;
    }

    void needRoot()
    {
        if (!m_noRoot.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no fresh Debian root: ") + m_noRoot));
        QVERIFY2(m_rootFailed.isEmpty(), qPrintable(m_rootFailed));
    }

private slots:
    void initTestCase()
    {
        // README installs them first; a test does not install into the machine.
        for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg-buildflags", "help2man"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("README's package route needs %1: apt-get install dpkg-dev help2man")
                                     .arg(QString::fromLatin1(tool))));
        const QStringList commands = readme::commandsUnder(QStringLiteral("### The Debian package"));
        QVERIFY2(commands.join(QLatin1Char('\n')).contains(QStringLiteral("cpack -G DEB")),
                 "README's Debian package section makes no package");
        for (const QString &line : commands)
            if (readme::changesTheSystem(line) && line.contains(QStringLiteral("./build-package/")))
                m_installLines << line;

        // The fresh root is made while the packages build.
        m_noRoot = debianroot::whyNot();
        if (m_noRoot.isEmpty())
            m_root.startMaking();

        for (const QString &old : debs())
            QVERIFY(QFile::remove(QDir(PackageFolder).filePath(old)));
        const readme::Outcome route = readme::run(commands, QStringLiteral(ROUTE_DIR), ROUTE_DIR "/stage-unused");
        QVERIFY2(route.ok, qPrintable(route.said));
        QCOMPARE(debs().size(), 2);
        for (const QString &package : {Cli, Console})
            QVERIFY2(
                QFileInfo(debOf(package)).fileName().startsWith(package + QStringLiteral("_" TAVO_PROJECT_VERSION "_")),
                qPrintable(debs().join(' ')));

        if (m_noRoot.isEmpty()) {
            m_rootFailed = m_root.makeFresh();
            if (m_rootFailed.isEmpty()) {
                QDir().mkpath(m_root.path(QStringLiteral("/src/build-package")));
                for (const QString &deb : debs())
                    if (!QFile::copy(QDir(PackageFolder).filePath(deb), m_root.path("/src/build-package/" + deb)))
                        m_rootFailed = QStringLiteral("cannot copy %1 into the root").arg(deb);
            }
        }
    }

    void shouldNameWhatItIs_data()
    {
        QTest::addColumn<QString>("package");
        QTest::newRow("tavo-cli") << Cli;
        QTest::newRow("tavo") << Console;
    }
    void shouldNameWhatItIs()
    {
        QFETCH(QString, package);
        QCOMPARE(field(package, QStringLiteral("Package")), package);
        QCOMPARE(field(package, QStringLiteral("Version")), QStringLiteral(TAVO_PROJECT_VERSION));
        // The synopsis is the first line only; the long text does not begin by repeating it.
        const QStringList description = field(package, QStringLiteral("Description")).split(QLatin1Char('\n'));
        QVERIFY(description.size() > 2);
        QVERIFY2(!description.at(1).contains(description.at(0).trimmed(), Qt::CaseInsensitive),
                 qPrintable(description.join('\n')));
    }

    // Computed from the libraries each package's programs link: a package
    // without them would install and then fail to start. tavo-cli's have
    // nothing of the window or of sound; the console needs tavo-cli of its
    // own version.
    void shouldDependOnWhatItLinks_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("unwanted");
        QTest::addColumn<QString>("recommended");
        QTest::newRow("tavo-cli") << Cli << QStringList{"libc6", "libqt6core6", "libqt6serialport6", "libqt6sql6"}
                                  << (QStringList{Console} + WindowAndSound)
                                  << QStringLiteral("libqt6sql6-psql"); // pool's driver, a plugin
        QTest::newRow("tavo") << Console << QStringList{Cli,
                                                        "libc6",
                                                        "libqt6core6",
                                                        "libqt6gui6",
                                                        "libqt6widgets6",
                                                        "libqt6serialport6",
                                                        "libqt6multimedia6"}
                              << QStringList{} << QStringLiteral("fonts-liberation"); // Arial's widths
    }
    void shouldDependOnWhatItLinks()
    {
        QFETCH(QString, package);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, unwanted);
        QFETCH(QString, recommended);
        const QString depends = field(package, QStringLiteral("Depends"));
        const QStringList names = dependedOn(depends);
        for (const QString &name : wanted)
            QVERIFY2(names.contains(name), qPrintable(name + QStringLiteral(" not in ") + depends));
        for (const QString &name : unwanted)
            QVERIFY2(!names.contains(name), qPrintable(name + QStringLiteral(" in ") + depends));
        if (names.contains(Cli))
            QVERIFY2(depends.contains(QStringLiteral("tavo-cli (= " TAVO_PROJECT_VERSION ")")), qPrintable(depends));
        QCOMPARE(dependedOn(field(package, QStringLiteral("Recommends"))), QStringList{recommended});
    }

    // Each file in the package a user expects it in, and in that one alone.
    void shouldHoldEachFileInItsPackage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("package");
        for (const char *file : {"usr/bin/tavo-cli", "usr/bin/pellix-sim", "usr/share/man/man1/tavo-cli.1.gz",
                                 "usr/share/man/man1/pellix-sim.1.gz", "usr/share/bash-completion/completions/tavo-cli",
                                 "usr/share/tavo/Settings.INI", "usr/share/doc/tavo-cli/copyright",
                                 "usr/share/doc/tavo-cli/changelog.gz", "usr/share/doc/tavo-cli/README.md",
                                 "usr/share/doc/tavo-cli/pellix-sim.md", "usr/share/doc/tavo-cli/70-tavo-reader.rules"})
            QTest::newRow(file) << QString::fromLatin1(file) << Cli;
        for (const char *file :
             {"usr/bin/tavo", "usr/share/man/man1/tavo.1.gz", "usr/share/applications/tavo.desktop",
              "usr/share/metainfo/org.tavo.tavo.metainfo.xml", "usr/share/icons/hicolor/48x48/apps/tavo.png",
              "usr/share/icons/hicolor/scalable/apps/tavo.svg", "usr/share/tavo/sounds/success.wav",
              "usr/share/tavo/sounds/noreply.wav", "usr/share/tavo/sounds/badreply.wav", "usr/share/doc/tavo/copyright",
              "usr/share/doc/tavo/changelog.gz"})
            QTest::newRow(file) << QString::fromLatin1(file) << Console;
    }
    void shouldHoldEachFileInItsPackage()
    {
        QFETCH(QString, file);
        QFETCH(QString, package);
        const QString entry = QStringLiteral(" ./%1\n").arg(file);
        QVERIFY2(contents(package).contains(entry), qPrintable(contents(package)));
        const QString other = package == Cli ? Console : Cli;
        QVERIFY2(!contents(other).contains(entry), qPrintable(other));
    }

    // No errors, no warnings; and no hardening lintian finds missing, even
    // among what it only mentions.
    void shouldPassLintian()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
            QSKIP("lintian is not installed (Debian: apt-get install lintian)");
        const Ran lintian = runTool(QStringLiteral("lintian"),
                                    {"--fail-on", "error,warning", "--display-info", debOf(Cli), debOf(Console)});
        QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.output));
        QVERIFY2(!lintian.output.contains(QStringLiteral("hardening-no-")), qPrintable(lintian.output));
    }

    // Debian's compiler flags in every compile of the package build, so that
    // lintian's word on the binaries is not the only check (tavo-cli's
    // lintian override on fortified functions cannot hide a flag lost).
    void shouldCompileWithDebiansHardening()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("DEB_BUILD_MAINT_OPTIONS")))
            env.insert(QStringLiteral("DEB_BUILD_MAINT_OPTIONS"), QStringLiteral("hardening=+all"));
        QStringList flags;
        for (const char *kind : {"CPPFLAGS", "CXXFLAGS"})
            flags += runTool(QStringLiteral("dpkg-buildflags"), {"--get", kind}, QStringLiteral(SOURCE_DIR), env)
                         .output.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QVERIFY(flags.contains(QStringLiteral("-D_FORTIFY_SOURCE=2")));
        QFile file(PackageFolder + QStringLiteral("/compile_commands.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray compiles = QJsonDocument::fromJson(file.readAll()).array();
        QVERIFY(compiles.size() > 10);
        for (const QJsonValue &compile : compiles) {
            const QStringList words =
                compile.toObject().value(QStringLiteral("command")).toString().split(QLatin1Char(' '));
            for (const QString &flag : flags)
                QVERIFY2(words.contains(flag.trimmed()),
                         qPrintable(flag + QStringLiteral(" not in ") + words.join(' ')));
        }
    }

    // Without dpkg-shlibdeps CPack would make packages with no Depends.
    void shouldRefuseToPackWithoutItsDependencies()
    {
        QTemporaryDir emptyPath; // nothing to run on PATH: no dpkg-shlibdeps
        QTemporaryDir aside(ROUTE_DIR "/aside-XXXXXX");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), emptyPath.path());
        const QStringList good = debs();
        for (const QString &deb : good)
            QVERIFY(QFile::rename(QDir(PackageFolder).filePath(deb), aside.filePath(deb)));
        const Ran refused = runTool(QStringLiteral(CPACK_COMMAND), {"-G", "DEB"}, PackageFolder, env);
        const QStringList made = debs();
        for (const QString &deb : made)
            QFile::remove(QDir(PackageFolder).filePath(deb));
        for (const QString &deb : good)
            QVERIFY(QFile::rename(aside.filePath(deb), QDir(PackageFolder).filePath(deb)));
        QVERIFY2(refused.exitCode != 0 && made.isEmpty(), qPrintable(refused.output));
        QVERIFY2(refused.output.contains(QStringLiteral("apt-get install dpkg-dev")), qPrintable(refused.output));
    }

    // On a fresh system, tavo-cli alone brings nothing of a window or of sound.
    void shouldInstallTheCliAloneWithoutWindowOrSound()
    {
        needRoot();
        QVERIFY2(installAsReadmeSays(Cli) > 0, "README's line for tavo-cli did not install it");
        const QStringList installed = installedInRoot();
        QVERIFY(installed.contains(Cli));
        QVERIFY(!installed.contains(Console));
        for (const QString &name : WindowAndSound)
            QVERIFY2(!installed.contains(name), qPrintable(name));
        m_cliInstalled = true;
    }

    // Installed, run by an ordinary user against the virtual reader on a
    // pseudo-terminal: settings and log in the user's own folders, seeded from
    // the installed default; run by root, nothing beside the program either.
    void shouldRunTheInstalledCliAsAUser()
    {
        needRoot();
        QVERIFY2(m_cliInstalled, "tavo-cli is not installed in the root");
        const QString link = QStringLiteral("/tmp/reader");
        QProcess sim;
        m_root.startAsUser(sim, {QStringLiteral("pellix-sim"), QStringLiteral("--link"), link,
                                 QStringLiteral("--reader-version"), QStringLiteral("27"), QStringLiteral("--page"),
                                 QStringLiteral("08=8584838281")});
        QVERIFY(sim.waitForStarted(TimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_root.path(link)).isSymLink() || sim.state() == QProcess::NotRunning,
                                 20000);
        QVERIFY2(sim.state() == QProcess::Running, sim.readAll().constData());

        const Ran version = m_root.asUser({Cli, QStringLiteral("version"), QStringLiteral("--device"), link});
        const Ran read = m_root.asUser(
            {Cli, QStringLiteral("--log"), QStringLiteral("read"), QStringLiteral("08"), "--device", link});
        const Ran byRoot = m_root.asRoot({Cli, QStringLiteral("--log"), QStringLiteral("version"), "--device", link});
        // The recommended driver is there: a pool on a port nobody serves is
        // unreachable, not undriven.
        const Ran pool = m_root.asUser(
            {Cli, QStringLiteral("pool"), QStringLiteral("status"), QStringLiteral("postgresql://127.0.0.1:1/tavo")});
        sim.terminate();
        QVERIFY(sim.waitForFinished(10000));

        QVERIFY2(version.exitCode == 0 && version.output.contains(QStringLiteral("2.7")), qPrintable(version.output));
        QVERIFY2(read.exitCode == 0 && read.output.contains(QStringLiteral("8584838281")), qPrintable(read.output));
        QVERIFY2(byRoot.exitCode == 0, qPrintable(byRoot.output));
        QVERIFY2(pool.exitCode == 12 && !pool.output.contains(QStringLiteral("driver")), qPrintable(pool.output));
        const QString home = QStringLiteral("/home/") + debianroot::User;
        QFile seeded(m_root.path(home + QStringLiteral("/.config/tavo/Settings.INI")));
        QFile installedDefault(m_root.path(QStringLiteral("/usr/share/tavo/Settings.INI")));
        QVERIFY(seeded.open(QIODevice::ReadOnly) && installedDefault.open(QIODevice::ReadOnly));
        QCOMPARE(seeded.readAll(), installedDefault.readAll());
        QVERIFY(QFileInfo(m_root.path(home + QStringLiteral("/.local/state/tavo/TAVO-Log.txt"))).size() > 0);
        QVERIFY(QFileInfo(m_root.path(QStringLiteral("/root/.local/state/tavo/TAVO-Log.txt"))).size() > 0);
        const QStringList beside = QDir(m_root.path(QStringLiteral("/usr/bin")))
                                       .entryList({QStringLiteral("*.INI"), QStringLiteral("*.txt")}, QDir::Files);
        QVERIFY2(beside.isEmpty(), qPrintable(beside.join(' ')));
    }

    // The console added as README says; it starts, without a display too.
    void shouldAddTheConsole()
    {
        needRoot();
        QVERIFY2(m_cliInstalled, "tavo-cli is not installed in the root");
        QVERIFY2(installAsReadmeSays(Console) > 0, "README's line for tavo did not install it");
        QVERIFY(installedInRoot().contains(Console));
        m_consoleInstalled = true;
        QVERIFY2(m_root.keepDownloads(), "cannot keep apt's downloads for the next run");
        const Ran version = m_root.asUser({Console, QStringLiteral("--version")});
        QCOMPARE(version.output.trimmed(), QStringLiteral("tavo " TAVO_PROJECT_VERSION));
        QCOMPARE(version.exitCode, 0);
        const Ran help = m_root.asUser({Console, QStringLiteral("--help")});
        QVERIFY2(help.exitCode == 0 && help.output.startsWith(QStringLiteral("Usage: tavo")), qPrintable(help.output));
    }

    // dpkg --purge of the console, then of tavo-cli: tavo-cli works without
    // the console, and at the end nothing of either is left but folders
    // other packages hold too.
    void shouldLeaveNothingWhenPurged()
    {
        needRoot();
        QVERIFY2(m_consoleInstalled, "tavo is not installed in the root");
        const Ran owned = m_root.asRoot({QStringLiteral("dpkg"), QStringLiteral("-L"), Console, Cli});
        QVERIFY(owned.exitCode == 0);
        const QStringList paths = owned.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(paths.contains(QStringLiteral("/usr/bin/tavo-cli")));

        const Ran console = m_root.asRoot({QStringLiteral("dpkg"), QStringLiteral("--purge"), Console});
        QVERIFY2(console.exitCode == 0, qPrintable(console.output));
        QVERIFY(!QFileInfo::exists(m_root.path(QStringLiteral("/usr/bin/tavo"))));
        const Ran alone = m_root.asUser({Cli, QStringLiteral("--version")});
        QCOMPARE(alone.output.trimmed(), QStringLiteral("tavo-cli " TAVO_PROJECT_VERSION));
        const Ran cli = m_root.asRoot({QStringLiteral("dpkg"), QStringLiteral("--purge"), Cli});
        QVERIFY2(cli.exitCode == 0, qPrintable(cli.output));

        const QStringList installed = installedInRoot();
        QVERIFY(!installed.contains(Console) && !installed.contains(Cli));
        QStringList left;
        for (const QString &path : paths) {
            const QFileInfo info(m_root.path(path));
            if (!info.exists() && !info.isSymLink())
                continue;
            if (!info.isDir() || m_root.asRoot({QStringLiteral("dpkg"), QStringLiteral("-S"), path}).exitCode != 0)
                left << path;
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }

    void cleanupTestCase()
    {
        if (m_noRoot.isEmpty())
            QVERIFY(m_root.removeFresh());
    }
};

QTEST_GUILESS_MAIN(TestInstallPackage)
#include "tst_install_package.moc"
