/*
 * Installs the program by running the commands in README's Installing section into a staging
 * folder, then checks the installed tree from outside: files, desktop metadata, manual pages and
 * running programs. initTestCase has to come first, because it fills the stage and works out the
 * install prefix from which every later test builds its paths. Small text helpers read files,
 * capture program output and cut values or sections out of it. The tests then compare these texts
 * with each other, for example the help with the manual page and the changelog with the release
 * metadata. Tests with a _data partner run once per row of its table.
 */
#include "tests/install/readmeroute.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One minute, applied to each single wait on a child process, so a test with several waits may
// take longer in total.
constexpr int TimeoutMs = 60000;

// A file that cannot be opened reads as an empty string, just like an empty file. A comparison of
// two results therefore says something only when one side is known to have content.
QString read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What a program prints, standard output and error together.
QString outputOf(const QString &program, const QStringList &arguments)
{
    // The result of the wait is not passed on: a program that cannot start gives an empty string,
    // and one that runs out of time gives what it had printed so far. Callers have to check for
    // the text they need. A process still running is killed when p goes out of scope.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    p.waitForFinished(TimeoutMs);
    return QString::fromUtf8(p.readAll());
}

// The text of a compressed manual page, as groff reads it.
QString roffOf(const QString &page) { return outputOf(QStringLiteral("gzip"), {QStringLiteral("-dc"), page}); }

// A section of a manual page's source, from its heading to the next section.
QString roffSection(const QString &roff, const QString &heading)
{
    // The newlines on both sides make the heading match a whole line, so it must be given as the
    // source spells it, quotes included where it has a space. A heading on the very first line
    // would not be found.
    const qsizetype at = roff.indexOf(QStringLiteral("\n.SH %1\n").arg(heading));
    if (at < 0)
        return {};
    // Searching from at + 1 steps past the newline that starts this heading, otherwise the section
    // would find itself and come out empty. For the last section next is -1, and mid() with length
    // -1 runs to the end of the text.
    const qsizetype next = roff.indexOf(QStringLiteral("\n.SH "), at + 1);
    return roff.mid(at, next < 0 ? -1 : next - at);
}

// The value of key in the first group of a desktop entry or INI text.
QString valueOf(const QString &text, const QString &key)
{
    // The key is escaped so that it is matched literally, and MultilineOption lets ^ and $ stand
    // for line ends rather than for the ends of the text.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    // The first matching line wins. A missing key and a key with no value both give an empty
    // string, and trimmed() also drops the carriage return of a Windows line ending.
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
    // Turns a path below the prefix into its place in the stage: "bin/tavo" becomes the stage
    // folder followed by /usr/local/bin/tavo. It is right only once initTestCase has set m_prefix,
    // and relative takes no leading slash.
    QString at(const QString &relative) const { return m_stage + m_prefix + QLatin1Char('/') + relative; }

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails, so they can
    // rely on a freshly filled stage and a set prefix.
    void initTestCase()
    {
        const QStringList commands = readme::commandsUnder(QStringLiteral("## Installing"));
        // Checked before the stage is deleted and anything is run: if the heading or the command
        // is gone from README, the failure says so instead of showing up as missing files.
        QVERIFY2(commands.join(QLatin1Char('\n')).contains(QStringLiteral("cmake --install")),
                 "README's Installing has no install command");
        // A stage that does not exist counts as removed, so the first run passes here too.
        QVERIFY(QDir(m_stage).removeRecursively()); // nothing left from an earlier run passes for installed
        const readme::Outcome route = readme::run(commands, QStringLiteral(ROUTE_DIR), m_stage);
        QVERIFY2(route.ok, qPrintable(route.said));
        // QDir::Files keeps the folder share/tavo from matching, and the name filter has no
        // wildcard, so tavo-cli does not match either.
        QDirIterator it(m_stage, {QStringLiteral("tavo")}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(it.hasNext(), "README's commands installed no tavo");
        // The prefix is found rather than assumed. From <stage>/usr/local/bin/tavo the first
        // path() leaves <stage>/usr/local/bin, the second <stage>/usr/local, and cutting off the
        // length of the stage leaves /usr/local, with its leading slash and no trailing one.
        m_prefix = QFileInfo(QFileInfo(it.next()).path()).path().mid(m_stage.size());
    }

    // Each row is a path below the prefix and whether the file must be executable. A newly
    // installed file is checked only once it has a row here.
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
              "share/bash-completion/completions/tavo-cli", "share/doc/tavo-cli/README.md",
              "share/doc/tavo-cli/pellix-sim.md", "share/doc/tavo-cli/copyright", "share/doc/tavo-cli/changelog.gz",
              "share/doc/tavo-cli/70-tavo-reader.rules", "share/doc/tavo/copyright", "share/doc/tavo/changelog.gz"})
            QTest::newRow(file) << QString::fromLatin1(file) << false;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            // One arg() call replaces both %1, so size 16 gives hicolor/16x16/apps/tavo.png.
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
        // Compared in both directions: a program without its execute permission fails, and so does
        // a data file that has one.
        QCOMPARE(file.isExecutable(), executable);
    }

    void shouldPointTheDefaultCuesAtTheInstalledSounds()
    {
        // The paths in the settings are those of the final system and know nothing of the stage. A
        // cue must begin with /usr/local/share/tavo/sounds/, and the stage is put in front only to
        // look for the file on disk.
        const QString ini = read(at(QStringLiteral("share/tavo/Settings.INI")));
        for (const char *key : {"Sound1", "Sound3", "Sound4"}) {
            const QString cue = valueOf(ini, QString::fromLatin1(key));
            QVERIFY2(cue.startsWith(m_prefix + QStringLiteral("/share/tavo/sounds/")), qPrintable(cue));
            QVERIFY2(QFileInfo(m_stage + cue).isFile(), qPrintable(cue));
        }
        QVERIFY(valueOf(ini, QStringLiteral("Port")).isEmpty()); // the reader is searched for at first start
    }

    // The arguments column holds only what goes before the file name. The test adds the staged
    // path last.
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
        // A validator that is missing from the build machine skips the row instead of failing it,
        // and the message names the Debian package, which is not called the same as the tool.
        if (program.isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed (Debian: apt-get install ") +
                             (tool == QLatin1String("appstreamcli") ? QStringLiteral("appstream")
                                                                    : QStringLiteral("desktop-file-utils")) +
                             QLatin1Char(')')));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(program, arguments << at(file));
        // False when the tool could not start or ran out of time, so the exit code below is read
        // only after a run that ended.
        QVERIFY(check.waitForFinished(TimeoutMs));
        const QByteArray said = check.readAll();
        QVERIFY2(check.exitCode() == 0, said.constData());
        if (tool == QLatin1String("desktop-file-validate")) // it passes hints with exit code 0
            QVERIFY2(said.trimmed().isEmpty(), said.constData());
    }

    // Checks the entry against the tree it was installed with: its command and its icon must lead
    // to staged files, and the metainfo must point back to the entry by its file name.
    void shouldDescribeTheProgramInTheDesktopEntry()
    {
        const QString entry = read(at(QStringLiteral("share/applications/tavo.desktop")));
        QCOMPARE(valueOf(entry, QStringLiteral("Name")), QStringLiteral("TAVO"));
        QCOMPARE(valueOf(entry, QStringLiteral("Exec")), QStringLiteral("tavo"));
        // Exec can be appended to bin/ like this only because the line above has pinned it to the
        // bare program name, with no path or arguments.
        QVERIFY(QFileInfo(at(QStringLiteral("bin/") + valueOf(entry, QStringLiteral("Exec")))).isExecutable());
        QVERIFY(QFileInfo::exists(
            at(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(valueOf(entry, QStringLiteral("Icon"))))));
        QVERIFY(!valueOf(entry, QStringLiteral("Comment")).isEmpty());
        // Split at the semicolons so that Engineering must be a whole category, not part of a
        // longer word.
        QVERIFY(valueOf(entry, QStringLiteral("Categories"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("Engineering")));
        QVERIFY(read(at(QStringLiteral("share/metainfo/org.tavo.tavo.metainfo.xml")))
                    .contains(QStringLiteral("<launchable type=\"desktop-id\">tavo.desktop</launchable>")));
    }

    // The installed console, started as a user whose home is a scratch
    // folder: its settings land in ~/.config/<its name>, seeded from the
    // installed default, and that name is the window class the desktop
    // entry promises.
    void shouldSeedTheUsersSettingsWhenTheInstalledConsoleStarts()
    {
        // Declared before the process, so it is destroyed after it: even when a check returns
        // early, the console is killed before its home folder is deleted.
        QTemporaryDir home;
        const QString wmClass =
            valueOf(read(at(QStringLiteral("share/applications/tavo.desktop"))), QStringLiteral("StartupWMClass"));
        QVERIFY(!wmClass.isEmpty());
        const QString userIni = home.filePath(QStringLiteral(".config/%1/Settings.INI").arg(wmClass));

        QProcess tavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME alone is not enough. An XDG_CONFIG_HOME inherited from the tester would take
        // precedence over ~/.config and lead the console to the tester's own settings, so the loop
        // below removes it.
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        // Qt's offscreen platform lets the console start its windows on a machine with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tavo.setProcessEnvironment(env);
        tavo.start(at(QStringLiteral("bin/tavo")), {});
        QVERIFY2(tavo.waitForStarted(TimeoutMs), qPrintable(tavo.errorString()));
        // Also ends when the console has stopped, so one that quits early does not use up the 20
        // seconds. The comparison below then decides whether the settings were written.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(userIni) || tavo.state() == QProcess::NotRunning, 20000);
        tavo.kill();
        tavo.waitForFinished(TimeoutMs);

        // The copy must equal the installed default in full. If the console wrote nothing, the
        // left side is empty and the comparison fails.
        QCOMPARE(read(userIni), read(at(QStringLiteral("share/tavo/Settings.INI"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("bin/Settings.INI")))); // nothing beside an installed program
    }

    // The release the AppStream file names is the changelog's newest, with
    // its day, whatever day the programs were built on.
    void shouldDateTheReleaseByTheChangelog()
    {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), at(QStringLiteral("share/doc/tavo/changelog.gz"))});
        QVERIFY(gzip.waitForFinished(TimeoutMs));
        const QString changelog = QString::fromUtf8(gzip.readAllStandardOutput());
        // The newest entry stands first in a Debian changelog, so its version must open the text,
        // followed by the closing bracket and a space.
        QVERIFY2(changelog.startsWith(QStringLiteral("tavo (" TAVO_PROJECT_VERSION ") ")), qPrintable(changelog));
        // An entry's trailer is " -- name <address>", two spaces and the date. match() returns the
        // first one in the text, which belongs to the newest entry, and the capture holds only the
        // date.
        const QRegularExpression trailer(QStringLiteral("^ -- .*>  (.*)$"), QRegularExpression::MultilineOption);
        const QDateTime released = QDateTime::fromString(trailer.match(changelog).captured(1), Qt::RFC2822Date);
        // Without a trailer the capture is empty and the date invalid, which stops the test here
        // rather than in the comparisons below.
        QVERIFY(released.isValid());
        // The first ten characters of the ISO form are the day as yyyy-MM-dd. The date keeps the
        // time offset written in the changelog, so the day does not shift with the time zone of
        // the machine.
        QVERIFY(read(at(QStringLiteral("share/metainfo/org.tavo.tavo.metainfo.xml")))
                    .contains(QStringLiteral("<release version=\"" TAVO_PROJECT_VERSION "\" date=\"%1\"/>")
                                  .arg(released.toString(Qt::ISODate).left(10))));
        // The manual pages carry the same month.
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), at(QStringLiteral("share/man/man1/tavo.1.gz"))});
        QVERIFY(gzip.waitForFinished(TimeoutMs));
        // The C locale gives English month names whatever language the tester uses.
        QVERIFY(gzip.readAllStandardOutput().contains(
            QLocale::c().toString(released, QStringLiteral("MMMM yyyy")).toUtf8()));
    }

    // Made from each program's own help, with what the help does not say,
    // in the sections a reader of Debian's manual pages looks in.
    void shouldHaveAManualPageForEachProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("tavo") << "tavo"
                              << QStringList{"NAME",         "SYNOPSIS",    "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                             "SERIAL PORTS", "ENVIRONMENT", "FILES",       "SEE ALSO"};
        QTest::newRow("tavo-cli") << "tavo-cli"
                                  << QStringList{"NAME",         "SYNOPSIS",    "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                                 "SERIAL PORTS", "ENVIRONMENT", "FILES",       "SEE ALSO"};
        QTest::newRow("pellix-sim") << "pellix-sim" << QStringList{"NAME",    "SYNOPSIS",    "DESCRIPTION",
                                                                   "OPTIONS", "EXIT STATUS", "SEE ALSO"};
    }
    // Renders the page twice: with man, for the text a user sees and its headings, and with groff
    // directly, for the stricter warnings. Both must end with exit code 0 and print nothing on
    // standard error.
    void shouldHaveAManualPageForEachProgram()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, sections);
        if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
            QSKIP("man is not installed (Debian: apt-get install man-db)");
        const QString path = at(QStringLiteral("share/man/man1/%1.1.gz").arg(program));
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width keeps line breaks the same on every terminal, so a phrase searched for
        // below is not wrapped differently from one machine to the next. An empty
        // MAN_KEEP_FORMATTING overrides a value set by the tester, so man leaves out its
        // formatting characters.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
        man.setProcessEnvironment(env);
        // -l reads the staged file itself, so a page of the same name already installed on the
        // machine is not shown in its place.
        man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-l"), path});
        QVERIFY(man.waitForFinished(TimeoutMs));
        // Bold and underlined text may still come as overstrikes, a character, a backspace and the
        // character again. Removing each character together with its backspace turns "N\bN" into
        // "N", so headings compare as plain text.
        const QString page =
            QString::fromUtf8(man.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral(".\x08")));
        QVERIFY2(man.exitCode() == 0 && man.readAllStandardError().isEmpty(), qPrintable(page));
        // Every warning groff has, not only those man asks for.
        QProcess groff;
        groff.start(QStringLiteral("groff"),
                    {QStringLiteral("-ww"), QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-")});
        QVERIFY(groff.waitForStarted(TimeoutMs));
        // groff is told to read standard input by the "-" above. Closing the channel marks the end
        // of the page; without it groff would wait for more until the timeout.
        groff.write(roffOf(path).toUtf8());
        groff.closeWriteChannel();
        QVERIFY(groff.waitForFinished(TimeoutMs));
        const QByteArray warnings = groff.readAllStandardError();
        QVERIFY2(groff.exitCode() == 0 && warnings.isEmpty(), warnings.constData());

        // The header and footer lines of the page are flush left too and land in this list. They
        // do no harm, because sections are compared as whole lines, and each must occur exactly
        // once.
        QStringList headings; // sections flush left, subsections indented a little
        for (const QString &line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && !line.startsWith(QStringLiteral("    ")))
                headings << line.trimmed();
        for (const QString &section : sections)
            QVERIFY2(headings.count(section) == 1, qPrintable(section + QStringLiteral(" in ") + headings.join(", ")));
        // --help's own paragraph on them is not told a second time.
        QVERIFY2(!headings.contains(QStringLiteral("Exit status:")), qPrintable(headings.join(", ")));
        QVERIFY2(page.contains(QStringLiteral("--version")), qPrintable(page)); // the program's own options
        if (sections.contains(QStringLiteral("SERIAL PORTS")))
            QVERIFY2(page.contains(QStringLiteral("sudo usermod -aG dialout $USER")), qPrintable(page));
    }

    // The page's EXIT STATUS lists every status --help names: one added to
    // the help and not to the page fails here.
    void shouldListTheStatusesTheHelpNames()
    {
        const QString help = outputOf(at(QStringLiteral("bin/tavo-cli")), {QStringLiteral("--help")});
        const qsizetype from = help.indexOf(QStringLiteral("\nExit status:\n"));
        QVERIFY2(from >= 0, qPrintable(help));
        QString paragraph; // its indented lines
        // mid(from + 1) skips the newline before the heading and mid(1) the heading line itself.
        // The paragraph ends at the first line that does not begin with a space, which includes an
        // empty one.
        for (const QString &line : help.mid(from + 1).split(QLatin1Char('\n')).mid(1)) {
            if (!line.startsWith(QLatin1Char(' ')))
                break;
            paragraph += line + QLatin1Char('\n');
        }
        QSet<int> helped;
        // Only whole numbers of one to three digits count: 64 is taken, while 1000 is passed over,
        // not cut to 100. The set drops repeats.
        static const QRegularExpression number(QStringLiteral("\\b\\d{1,3}\\b"));
        for (auto it = number.globalMatch(paragraph); it.hasNext();)
            helped.insert(it.next().captured().toInt());

        const QString section =
            roffSection(roffOf(at(QStringLiteral("share/man/man1/tavo-cli.1.gz"))), QStringLiteral("\"EXIT STATUS\""));
        QSet<int> listed;
        // Matches a tagged paragraph whose bold tag is made of numbers. A tag of "3, 4" is split
        // at the comma into "3" and " 4", and trimming gives the statuses 3 and 4.
        static const QRegularExpression tag(QStringLiteral("\n\\.TP\n\\.B ([0-9, ]+)\n"));
        for (auto it = tag.globalMatch(section); it.hasNext();)
            for (const QString &status : it.next().captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                listed.insert(status.trimmed().toInt());
        // An empty set is contained in any other, so the next check would pass if the help were
        // not parsed at all. Asking for more than ten distinct statuses rules that out.
        QVERIFY2(helped.size() > 10, qPrintable(paragraph));
        // The page may list more statuses than the help, but not fewer.
        QVERIFY2(listed.contains(helped), qPrintable(section));
    }

    // Every variable the programs read, and every one --help names, stands
    // in ENVIRONMENT.
    void shouldNameTheEnvironment_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("variables");
        QTest::newRow("tavo") << "tavo" << QStringList{"XDG_CONFIG_HOME", "XDG_STATE_HOME",  "QT_QPA_PLATFORM",
                                                       "DISPLAY",         "WAYLAND_DISPLAY", "TAVO_TEST_DEV"};
        QTest::newRow("tavo-cli") << "tavo-cli"
                                  << QStringList{"XDG_CONFIG_HOME", "XDG_STATE_HOME", "TAVO_TEST_DEV", "TAVO_PASSWORD",
                                                 "PGPASSFILE"};
    }
    // Adds the names found in the help to those of the row, then looks for each in the page's
    // source. pellix-sim has no row, as its page is not expected to have this section.
    void shouldNameTheEnvironment()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, variables);
        // Takes capitals and digits with at least one underscore, such as TAVO_PASSWORD. Names
        // without one, such as DISPLAY or PGPASSFILE, are not picked up from the help and are
        // checked only because the rows list them.
        static const QRegularExpression name(QStringLiteral("\\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\\b"));
        const QString help = outputOf(at(QStringLiteral("bin/") + program), {QStringLiteral("--help")});
        for (auto it = name.globalMatch(help); it.hasNext();)
            variables << it.next().captured();
        const QString section = roffSection(roffOf(at(QStringLiteral("share/man/man1/%1.1.gz").arg(program))),
                                            QStringLiteral("ENVIRONMENT"));
        QVERIFY(!section.isEmpty());
        for (const QString &variable : variables)
            QVERIFY2(section.contains(variable), qPrintable(variable + QStringLiteral(" in ") + section));
    }

    // Without a display the console still answers --help and --version, and
    // otherwise says what to do, naming itself as it was started.
    void shouldAnswerWithoutADisplay_data()
    {
        // In the said column @ stands for the path the console is started by, which is known only
        // when the test runs.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: tavo [options]";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "tavo " TAVO_PROJECT_VERSION;
        QTest::newRow("no arguments") << QStringList{} << 2 << "    xvfb-run -a @";
    }
    void shouldAnswerWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QProcess tavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, since a test environment that sets it to offscreen would let
        // the console start without a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        tavo.setProcessEnvironment(env);
        tavo.start(at(QStringLiteral("bin/tavo")), arguments);
        QVERIFY(tavo.waitForFinished(TimeoutMs));
        QCOMPARE(tavo.exitCode(), exitCode);
        // Answers to a request are expected on standard output and the refusal, with exit code 2,
        // on standard error. Text sent to the wrong one is not found.
        const QString output =
            QString::fromLocal8Bit(exitCode == 0 ? tavo.readAllStandardOutput() : tavo.readAllStandardError());
        // The expected text must be a complete line of the output, indentation included. The last
        // row's becomes four spaces, "xvfb-run -a " and the staged path of bin/tavo.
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
        // The version must be the whole output, apart from white space around it, so an extra line
        // fails.
        QCOMPARE(sim.readAllStandardOutput().trimmed(), QByteArray("pellix-sim " TAVO_PROJECT_VERSION));
    }
};

// Runs the tests under a QCoreApplication, so the test program itself needs no display. The moc
// file is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestInstallTree)
#include "tst_install_tree.moc"
