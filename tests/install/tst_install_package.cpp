/*
 * Builds a Debian package once by running the README's commands through readme::run, then examines
 * that one file from several sides with dpkg-deb, lintian and CPack. initTestCase stores the
 * package's path in m_deb, and the other tests depend on it, so a skip or failure there stops them
 * all. External tools go through runTool, which folds exit status and merged output into a Ran.
 * The last test moves the package aside while it runs CPack again, and must put it back.
 */
#include "tests/install/readmeroute.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int TimeoutMs = 10 * 60 * 1000;
// readme::run moves build-<something> folders under ROUTE_DIR, so this path matches only while the
// README calls its folder build-package.
const QString PackageFolder = QStringLiteral(ROUTE_DIR "/build-package");

// An exitCode of -1 means the tool did not start, crashed or ran out of time; output then holds
// whatever it had printed.
struct Ran {
    int exitCode = -1;
    QString output;
};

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

// Reads the folder afresh on each call and returns bare file names, so callers add PackageFolder
// themselves.
QStringList debs() { return QDir(PackageFolder).entryList({QStringLiteral("tavo_*.deb")}, QDir::Files); }
} // namespace

// README's package route, run as written: a package with its dependencies,
// every file a user and Debian expect, and nothing lintian objects to.
class TestInstallPackage : public QObject {
    Q_OBJECT

    QString m_deb;
    // dpkg-deb prints a single field as its bare value with a newline at the end, which is why
    // callers trim or split it.
    QString field(const QString &name) { return runTool(QStringLiteral("dpkg-deb"), {"--field", m_deb, name}).output; }

private slots:
    void initTestCase()
    {
        // README installs them first; a test does not install into the machine.
        for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg-buildflags", "help2man"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("README's package route needs %1: apt-get install dpkg-dev help2man")
                                     .arg(QString::fromLatin1(tool))));
        const QStringList commands = readme::commandsUnder(QStringLiteral("### The Debian package"));
        // A missing heading yields an empty list, and readme::run reports success for an empty
        // list, so this check must come first.
        QVERIFY2(commands.join(QLatin1Char('\n')).contains(QStringLiteral("cpack -G DEB")),
                 "README's Debian package section makes no package");
        for (const QString &old : debs())
            QVERIFY(QFile::remove(QDir(PackageFolder).filePath(old)));
        const readme::Outcome route = readme::run(commands, QStringLiteral(ROUTE_DIR), ROUTE_DIR "/stage-unused");
        QVERIFY2(route.ok, qPrintable(route.said));
        // With old packages deleted above, exactly one match means these commands made it, and
        // first() is unambiguous.
        QCOMPARE(debs().size(), 1);
        m_deb = QDir(PackageFolder).filePath(debs().first());
    }

    void shouldNameWhatItIs()
    {
        QCOMPARE(field(QStringLiteral("Package")).trimmed(), QStringLiteral("tavo"));
        QCOMPARE(field(QStringLiteral("Version")).trimmed(), QStringLiteral(TAVO_PROJECT_VERSION));
        // The synopsis is the first line only; the long text does not begin by repeating it.
        const QStringList description = field(QStringLiteral("Description")).split(QLatin1Char('\n'));
        // The final newline adds an empty last element: "synopsis\n long text\n" splits into
        // three, so more than two means at least one line of long text.
        QVERIFY(description.size() > 2);
        QVERIFY2(!description.at(1).contains(description.at(0).trimmed(), Qt::CaseInsensitive),
                 qPrintable(description.join('\n')));
    }

    // Computed from the libraries the programs link: a package without them
    // would install and then fail to start.
    void shouldDependOnTheLibrariesItLinks()
    {
        // Matching by substring tolerates version constraints and suffixes such as libqt6core6t64.
        const QString depends = field(QStringLiteral("Depends"));
        for (const char *library : {"libc6", "libqt6core6", "libqt6widgets6", "libqt6serialport6", "libqt6multimedia6"})
            QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));
    }

    void shouldHoldWhatAUserAndDebianExpect()
    {
        // The leading space and the newline in the pattern pin the whole path, so
        // "./usr/bin/tavo-cli" cannot stand in for "./usr/bin/tavo".
        const QString contents = runTool(QStringLiteral("dpkg-deb"), {"--contents", m_deb}).output;
        for (const char *file :
             {"./usr/bin/tavo", "./usr/bin/tavo-cli", "./usr/bin/pellix-sim", "./usr/share/man/man1/tavo.1.gz",
              "./usr/share/man/man1/tavo-cli.1.gz", "./usr/share/man/man1/pellix-sim.1.gz",
              "./usr/share/doc/tavo/copyright", "./usr/share/doc/tavo/changelog.gz",
              "./usr/share/doc/tavo/70-tavo-reader.rules", "./usr/share/bash-completion/completions/tavo-cli",
              "./usr/share/tavo/Settings.INI", "./usr/share/applications/tavo.desktop",
              "./usr/share/metainfo/org.tavo.tavo.metainfo.xml"})
            QVERIFY2(contents.contains(QStringLiteral(" %1\n").arg(QLatin1String(file))), file);
    }

    void shouldPassLintian()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
            QSKIP("lintian is not installed (Debian: apt-get install lintian)");
        // Only errors and warnings give a failing exit code; lintian's milder tags do not.
        const Ran lintian = runTool(QStringLiteral("lintian"), {"--fail-on", "error,warning", m_deb});
        QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.output));
    }

    // Without dpkg-shlibdeps CPack would make a package with no Depends.
    void shouldRefuseToPackWithoutItsDependencies()
    {
        QTemporaryDir emptyPath; // nothing to run on PATH: no dpkg-shlibdeps
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), emptyPath.path());
        // The added suffix takes the package out of reach of the tavo_*.deb pattern, so debs()
        // sees only what the next CPack run leaves.
        const QString good = m_deb + QStringLiteral(".good");
        QVERIFY(QFile::rename(m_deb, good));
        const Ran refused = runTool(QStringLiteral(CPACK_COMMAND), {"-G", "DEB"}, PackageFolder, env);
        const bool madeOne = !debs().isEmpty();
        // Restoring comes before the checks because a failing QVERIFY returns at once. The remove
        // is needed first, as QFile::rename does not overwrite an existing file.
        QFile::remove(m_deb);
        QVERIFY(QFile::rename(good, m_deb));
        QVERIFY2(refused.exitCode != 0 && !madeOne, qPrintable(refused.output));
        // A CPack that never started would also give a nonzero code, -1; the install hint in its
        // output shows that it ran and refused for the expected reason.
        QVERIFY2(refused.output.contains(QStringLiteral("apt-get install dpkg-dev")), qPrintable(refused.output));
    }
};

QTEST_GUILESS_MAIN(TestInstallPackage)
#include "tst_install_package.moc"
