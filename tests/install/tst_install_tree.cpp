/*
 * Installs the program into a staging folder by running the README's commands, then checks the
 * resulting tree: its files, its desktop integration, its manual pages and how its programs behave
 * when started. initTestCase fills m_stage and works out m_prefix from where the tavo program
 * landed; the tests then reach installed files through at(), so nothing works before it has
 * succeeded. Text files are read with read() and picked apart with valueOf(), while programs and
 * validators run as child processes with an environment adjusted for the case. Several tests take
 * their rows from a _data function of the same name.
 */
#include "tests/install/readmeroute.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Limit in milliseconds for each wait on a child process; the README commands themselves run under
// the limit in readme::run.
constexpr int TimeoutMs = 60000;

// A file that cannot be opened reads as an empty string, so a caller cannot tell a missing file
// from an empty one.
QString read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The value of key in the first group of a desktop entry or INI text.
QString valueOf(const QString &text, const QString &key)
{
    // Anchoring at the line start keeps "Name" from matching "GenericName=", and the "=" right
    // after the key keeps it from matching "Name[de]=". The first matching line in the text wins.
    // A missing key and an empty value both give an empty string.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1).trimmed();
}
} // namespace

// README's install route, run as written (into a staging folder): every
// file a desktop and a user need, valid where the freedesktop tools can
// tell, and programs that run.
class TestInstallTree : public QObject {
    Q_OBJECT

    QString m_stage = QStringLiteral(ROUTE_DIR "/stage");
    QString m_prefix; // where README installs, /usr/local
    // Joins staging folder, prefix and relative path: "bin/tavo" becomes
    // <stage>/usr/local/bin/tavo. The prefix brings its own leading slash, so none is added before
    // it.
    QString at(const QString &relative) const { return m_stage + m_prefix + QLatin1Char('/') + relative; }

private slots:
    void initTestCase()
    {
        const QStringList commands = readme::commandsUnder(QStringLiteral("## Installing"));
        // An empty command list would count as a successful run, so a renamed heading has to be
        // caught here.
        QVERIFY2(commands.join(QLatin1Char('\n')).contains(QStringLiteral("cmake --install")),
                 "README's Installing has no install command");
        // Removing a folder that does not exist also succeeds, so the first run passes this line
        // too.
        QVERIFY(QDir(m_stage).removeRecursively()); // nothing left from an earlier run passes for installed
        const readme::Outcome route = readme::run(commands, QStringLiteral(ROUTE_DIR), m_stage);
        QVERIFY2(route.ok, qPrintable(route.said));
        // The filter matches the exact name and files only, so folders called tavo, such as
        // share/tavo, are passed over and the program in bin is what it finds.
        QDirIterator it(m_stage, {QStringLiteral("tavo")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(it.hasNext(), "README's commands installed no tavo");
        // Strips the file name, then the bin folder, then the staging part:
        // <stage>/usr/local/bin/tavo gives <stage>/usr/local, and mid() leaves "/usr/local".
        // Deriving the prefix here keeps the tests from assuming one.
        m_prefix = QFileInfo(QFileInfo(it.next()).path()).path().mid(m_stage.size());
    }

    // Rows hold paths relative to the prefix; the test itself turns them into full paths with
    // at().
    void shouldHoldEveryFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        for (const char *program : {"bin/tavo", "bin/pellix-sim", "bin/tavo-cli"})
            QTest::newRow(program) << QString::fromLatin1(program) << true;
        for (const char *file :
             {"share/tavo/Settings.INI", "share/tavo/sounds/success.wav", "share/tavo/sounds/noreply.wav",
              "share/tavo/sounds/badreply.wav", "share/applications/tavo.desktop",
              "share/metainfo/org.tavo.tavo.metainfo.xml", "share/icons/hicolor/scalable/apps/tavo.svg",
              "share/man/man1/tavo.1.gz", "share/man/man1/tavo-cli.1.gz", "share/man/man1/pellix-sim.1.gz",
              "share/bash-completion/completions/tavo-cli", "share/doc/tavo/README.md", "share/doc/tavo/copyright",
              "share/doc/tavo/changelog.gz", "share/doc/tavo/70-tavo-reader.rules"})
            QTest::newRow(file) << QString::fromLatin1(file) << false;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            // A single arg() fills both places marked %1, so 48 gives the folder "48x48".
            const QString icon = QStringLiteral("share/icons/hicolor/%1x%1/apps/tavo.png").arg(size);
            QTest::newRow(qPrintable(icon)) << icon << false;
        }
    }
    void shouldHoldEveryFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo file(at(path));
        QVERIFY2(file.isFile(), qPrintable(file.filePath()));
        QVERIFY(file.size() > 0);
        // Checked in both directions: a program without the execute bit fails, and so does a data
        // file that has it.
        QCOMPARE(file.isExecutable(), executable);
    }

    void shouldPointTheDefaultCuesAtTheInstalledSounds()
    {
        const QString ini = read(at(QStringLiteral("share/tavo/Settings.INI")));
        for (const char *key : {"Sound1", "Sound3", "Sound4"}) {
            const QString cue = valueOf(ini, QString::fromLatin1(key));
            // The settings must name the final location, without the staging folder, since that is
            // where the files sit after a real install. An empty cue fails here as well, before
            // the lookup below.
            QVERIFY2(cue.startsWith(m_prefix + QStringLiteral("/share/tavo/sounds/")), qPrintable(cue));
            // The cue is already absolute, so it is appended to m_stage directly; at() would add
            // the prefix a second time.
            QVERIFY2(QFileInfo(m_stage + cue).isFile(), qPrintable(cue));
        }
        QVERIFY(valueOf(ini, QStringLiteral("Port")).isEmpty()); // the reader is searched for at first start
    }

    void shouldPassTheFreedesktopValidators_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList()
                                       << QStringLiteral("share/applications/tavo.desktop");
        QTest::newRow("AppStream metainfo")
            << QStringLiteral("appstreamcli") << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
            << QStringLiteral("share/metainfo/org.tavo.tavo.metainfo.xml");
    }
    void shouldPassTheFreedesktopValidators()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        const QString program = QStandardPaths::findExecutable(tool);
        // The skip applies to this row alone; the other validator still runs if it is installed.
        if (program.isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed (Debian: apt-get install ") +
                             (tool == QLatin1String("appstreamcli") ? QStringLiteral("appstream")
                                                                    : QStringLiteral("desktop-file-utils")) +
                             QLatin1Char(')')));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        // The file goes last, after the tool's own options; appending changes only this row's
        // fetched copy of the list.
        check.start(program, arguments << at(file));
        QVERIFY(check.waitForFinished(TimeoutMs));
        const QByteArray said = check.readAll();
        QVERIFY2(check.exitCode() == 0, said.constData());
        if (tool == QLatin1String("desktop-file-validate")) // it passes hints with exit code 0
            QVERIFY2(said.trimmed().isEmpty(), said.constData());
    }

    void shouldDescribeTheProgramInTheDesktopEntry()
    {
        const QString entry = read(at(QStringLiteral("share/applications/tavo.desktop")));
        QCOMPARE(valueOf(entry, QStringLiteral("Name")), QStringLiteral("TAVO"));
        QCOMPARE(valueOf(entry, QStringLiteral("Exec")), QStringLiteral("tavo"));
        // Exec holds a bare name, looked up on PATH once installed, so the test looks for that
        // name in the installed bin folder.
        QVERIFY(QFileInfo(at(QStringLiteral("bin/") + valueOf(entry, QStringLiteral("Exec")))).isExecutable());
        // Icon is a theme name without folder or extension, hence the path built around it. One
        // size is enough here, since shouldHoldEveryFile covers the others.
        QVERIFY(QFileInfo::exists(
            at(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(valueOf(entry, QStringLiteral("Icon"))))));
        QVERIFY(!valueOf(entry, QStringLiteral("Comment")).isEmpty());
        // Splitting at the semicolons demands a whole category; a longer name that merely contains
        // "Engineering" does not count.
        QVERIFY(valueOf(entry, QStringLiteral("Categories"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("Engineering")));
        // The id must equal the desktop entry's file name, or software centres cannot link the
        // description to the program it launches.
        QVERIFY(read(at(QStringLiteral("share/metainfo/org.tavo.tavo.metainfo.xml")))
                    .contains(QStringLiteral("<launchable type=\"desktop-id\">tavo.desktop</launchable>")));
    }

    // The installed console, started as a user whose home is a scratch
    // folder: its settings land in ~/.config/<its name>, seeded from the
    // installed default, and that name is the window class the desktop
    // entry promises.
    void shouldSeedTheUsersSettingsWhenTheInstalledConsoleStarts()
    {
        QTemporaryDir home;
        const QString wmClass =
            valueOf(read(at(QStringLiteral("share/applications/tavo.desktop"))), QStringLiteral("StartupWMClass"));
        QVERIFY(!wmClass.isEmpty());
        // The folder name comes from the desktop entry, not from a constant, so the test fails if
        // the entry's window class and the program's settings folder drift apart.
        const QString userIni = home.filePath(QStringLiteral(".config/%1/Settings.INI").arg(wmClass));

        QProcess tavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // An inherited XDG_CONFIG_HOME would take precedence over ~/.config and lead the program
        // to the tester's own settings instead of the scratch home. The display variables go so
        // that no real session is touched.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        // Qt's offscreen platform lets the window code run on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tavo.setProcessEnvironment(env);
        tavo.start(at(QStringLiteral("bin/tavo")), {});
        QVERIFY2(tavo.waitForStarted(TimeoutMs), qPrintable(tavo.errorString()));
        // Also stops waiting when the program has ended, so an early exit fails at the comparison
        // below and does not use up the full 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(userIni) || tavo.state() == QProcess::NotRunning, 20000);
        tavo.kill();
        // Waits until the killed process is gone, so nothing is still writing to the home folder
        // when it is read and later deleted.
        tavo.waitForFinished(TimeoutMs);

        QCOMPARE(read(userIni), read(at(QStringLiteral("share/tavo/Settings.INI"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("bin/Settings.INI")))); // nothing beside an installed program
    }

    // The release the AppStream file names is the changelog's newest, with
    // its day, whatever day the programs were built on.
    void shouldDateTheReleaseByTheChangelog()
    {
        QProcess gzip;
        // -dc writes the unpacked text to standard output and leaves the installed file as it is.
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), at(QStringLiteral("share/doc/tavo/changelog.gz"))});
        QVERIFY(gzip.waitForFinished(TimeoutMs));
        const QString changelog = QString::fromUtf8(gzip.readAllStandardOutput());
        // A Debian changelog puts the newest entry first, so its opening line must carry the
        // project's version.
        QVERIFY2(changelog.startsWith(QStringLiteral("tavo (" TAVO_PROJECT_VERSION ") ")), qPrintable(changelog));
        // Matches an entry's closing line, " -- name <mail>  date", with the two spaces the format
        // requires before the date. The first match belongs to the newest entry, the one whose
        // version was just checked.
        const QRegularExpression trailer(QStringLiteral("^ -- .*>  (.*)$"), QRegularExpression::MultilineOption);
        const QDateTime released = QDateTime::fromString(trailer.match(changelog).captured(1), Qt::RFC2822Date);
        QVERIFY(released.isValid());
        // An ISO date and time begins with yyyy-MM-dd, so the first ten characters are the day. It
        // is the day as written in the changelog, in that line's own UTC offset.
        QVERIFY(read(at(QStringLiteral("share/metainfo/org.tavo.tavo.metainfo.xml")))
                    .contains(QStringLiteral("<release version=\"" TAVO_PROJECT_VERSION "\" date=\"%1\"/>")
                                  .arg(released.toString(Qt::ISODate).left(10))));
        // The manual pages carry the same month.
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), at(QStringLiteral("share/man/man1/tavo.1.gz"))});
        // The same QProcess is started a second time, which is possible only because the first run
        // has finished.
        QVERIFY(gzip.waitForFinished(TimeoutMs));
        // The C locale gives English month names whatever language the tester uses, for example
        // "March 2024".
        QVERIFY(gzip.readAllStandardOutput().contains(
            QLocale::c().toString(released, QStringLiteral("MMMM yyyy")).toUtf8()));
    }

    // Made from each program's own help, with what the help does not say.
    void shouldHaveAManualPageForEachProgram_data()
    {
        // Section names are compared exactly, including case, which is why "Exit status:" and
        // "EXIT STATUS" appear as different texts.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("tavo") << "tavo" << QStringList{"NAME",        "SYNOPSIS",     "DESCRIPTION", "OPTIONS",
                                                       "EXIT STATUS", "SERIAL PORTS", "FILES",       "SEE ALSO"};
        // Its exit status is in its --help, under the description.
        QTest::newRow("tavo-cli") << "tavo-cli" << QStringList{"NAME",    "SYNOPSIS",     "DESCRIPTION", "Exit status:",
                                                               "OPTIONS", "SERIAL PORTS", "FILES",       "SEE ALSO"};
        QTest::newRow("pellix-sim") << "pellix-sim" << QStringList{"NAME",    "SYNOPSIS",    "DESCRIPTION",
                                                                   "OPTIONS", "EXIT STATUS", "SEE ALSO"};
    }
    void shouldHaveAManualPageForEachProgram()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, sections);
        if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
            QSKIP("man is not installed (Debian: apt-get install man-db)");
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width makes line breaks independent of the tester's terminal; a narrower page
        // could split the long command looked for at the end.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
        // An empty value overrides one inherited from the tester's environment that would make man
        // keep its formatting codes when writing to a pipe.
        env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
        man.setProcessEnvironment(env);
        // -l reads the given file itself, so a manual page already installed on the machine cannot
        // answer in its place. --warnings sends the formatter's complaints to standard error.
        man.start(QStringLiteral("man"),
                  {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
                   at(QStringLiteral("share/man/man1/%1.1.gz").arg(program))});
        QVERIFY(man.waitForFinished(TimeoutMs));
        // Removes overstriking, in which bold is a letter, a backspace and the letter again:
        // "N\bN" becomes "N". Headings would not compare equal otherwise.
        const QString page =
            QString::fromUtf8(man.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral(".\x08")));
        // Formatter warnings need not change the exit code, so standard error has to be empty as
        // well.
        QVERIFY2(man.exitCode() == 0 && man.readAllStandardError().isEmpty(), qPrintable(page));
        QStringList headings; // sections flush left, subsections indented a little
        // Fewer than four leading spaces counts as a heading, since body text is indented further.
        // The page's header and footer lines are collected too, but do no harm because only the
        // expected names are looked up.
        for (const QString &line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && !line.startsWith(QStringLiteral("    ")))
                headings << line.trimmed();
        // Exactly one: a section that is missing fails, and so does one that appears twice.
        for (const QString &section : sections)
            QVERIFY2(headings.count(section) == 1, qPrintable(section + QStringLiteral(" in ") + headings.join(", ")));
        QVERIFY2(page.contains(QStringLiteral("--version")), qPrintable(page)); // the program's own options
        // Only programs whose row lists SERIAL PORTS must explain how to gain access to the port;
        // pellix-sim is exempt.
        if (sections.contains(QStringLiteral("SERIAL PORTS")))
            QVERIFY2(page.contains(QStringLiteral("sudo usermod -aG dialout $USER")), qPrintable(page));
    }

    // Without a display the console still answers --help and --version, and
    // otherwise says what to do, naming itself as it was started.
    void shouldAnswerWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: tavo [options]";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "tavo " TAVO_PROJECT_VERSION;
        // The @ stands for the full path the program is started by, known only at run time and
        // filled in by the test. The leading spaces count, as the whole line is compared.
        QTest::newRow("no arguments") << QStringList{} << 2 << "    xvfb-run -a @";
    }
    void shouldAnswerWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QProcess tavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM is removed too: an inherited "offscreen" would let the program start
        // normally and never reach the message under test.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        tavo.setProcessEnvironment(env);
        tavo.start(at(QStringLiteral("bin/tavo")), arguments);
        QVERIFY(tavo.waitForFinished(TimeoutMs));
        QCOMPARE(tavo.exitCode(), exitCode);
        // Answers that were asked for belong on standard output and refusals on standard error, so
        // the expected exit code decides which stream is read.
        const QString output =
            QString::fromLocal8Bit(exitCode == 0 ? tavo.readAllStandardOutput() : tavo.readAllStandardError());
        // The text must be a complete line of the output, not part of one. Rows without an @ pass
        // through replace() unchanged.
        QVERIFY2(
            output.split(QLatin1Char('\n')).contains(said.replace(QLatin1Char('@'), at(QStringLiteral("bin/tavo")))),
            qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("run.sh")), qPrintable(output)); // an installed copy has none
    }

    void shouldPrintTheSimulatorsVersion()
    {
        QProcess sim;
        sim.start(at(QStringLiteral("bin/pellix-sim")), {QStringLiteral("--version")});
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitCode(), 0);
        // Trimming drops only the surrounding white space, so anything printed beyond the name and
        // version fails.
        QCOMPARE(sim.readAllStandardOutput().trimmed(), QByteArray("pellix-sim " TAVO_PROJECT_VERSION));
    }
};

// The test itself needs no window system; the graphical program runs only as a child process with
// its own environment.
QTEST_GUILESS_MAIN(TestInstallTree)
#include "tst_install_tree.moc"
