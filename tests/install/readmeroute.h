#pragma once

// README's own commands, run as written: taken from the README itself, so the
// test cannot drift from what a reader types. Only what a test may not do to
// the machine changes: `apt`/`apt-get` lines (they install into the system)
// are left out, `sudo` is dropped, the build folders go into the test's own
// folder, and `cmake --install` goes into a staging folder (DESTDIR).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace readme {

// The lines of the first ```sh block under the heading.
inline QStringList commandsUnder(const QString &heading)
{
    QFile file(QStringLiteral(README_PATH));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(heading);
    if (at < 0)
        return {};
    QStringList commands;
    bool inBlock = false;
    for (qsizetype i = at + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (!inBlock && line.startsWith(QLatin1Char('#')))
            break; // the next heading: no block here
        if (!inBlock && line == QLatin1String("```sh"))
            inBlock = true;
        else if (inBlock && line.startsWith(QLatin1String("```")))
            break;
        else if (inBlock && !line.trimmed().isEmpty())
            commands << line;
    }
    return commands;
}

// Whether a command installs packages into the system.
inline bool changesTheSystem(const QString &command)
{
    static const QRegularExpression apt(QStringLiteral("^(sudo\\s+)?(apt|apt-get)\\s"));
    return apt.match(command).hasMatch();
}

struct Outcome {
    bool ok = false;
    QString said; // the failing command and its output
};

// Runs the commands from the source folder, each with sh, stopping at the
// first that fails. Build folders named build-<something> are made in folder,
// empty at first as in a fresh clone: nothing an earlier run built can stand
// in for what these commands fail to build.
inline Outcome run(const QStringList &commands, const QString &folder, const QString &destDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), destDir);
    // Always the same paths, so that ccache, where it is installed, spares
    // compiling the same sources again on the next run.
    if (!QStandardPaths::findExecutable(QStringLiteral("ccache")).isEmpty())
        env.insert(QStringLiteral("CMAKE_CXX_COMPILER_LAUNCHER"), QStringLiteral("ccache"));
    static const QRegularExpression buildFolder(QStringLiteral("(?<![\\w/.-])(build-[\\w-]+)"));
    for (auto it = buildFolder.globalMatch(commands.join(QLatin1Char('\n'))); it.hasNext();)
        QDir(folder + QLatin1Char('/') + it.next().captured(1)).removeRecursively();
    for (QString command : commands) {
        if (changesTheSystem(command))
            continue;
        command.remove(QRegularExpression(QStringLiteral("^sudo\\s+")));
        command.replace(buildFolder, folder + QStringLiteral("/\\1"));
        QProcess sh;
        sh.setProcessEnvironment(env);
        sh.setWorkingDirectory(QStringLiteral(SOURCE_DIR));
        sh.setProcessChannelMode(QProcess::MergedChannels);
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        const bool finished = sh.waitForFinished(60 * 60 * 1000);
        const QString output = QString::fromLocal8Bit(sh.readAll());
        if (!finished || sh.exitStatus() != QProcess::NormalExit || sh.exitCode() != 0)
            return {false, QStringLiteral("$ %1\n%2").arg(command, output.right(4000))};
    }
    return {true, {}};
}

} // namespace readme
