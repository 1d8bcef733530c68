#pragma once

#include "cli/options.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavo::core {
class SettingsFile;
}

namespace tavo::cli {

class Session;

// What a command is given besides its job: the settings file as read at
// start, and the log its job asks for. A command that ends the program by a
// signal leaves the signal in endingSignal, for the end to be by it.
struct Context {
    const core::SettingsFile &settings;
    QString logPath;            // empty: no log
    bool makeLogFolder = false; // the console's own state folder, made on first use as the console does
    int endingSignal = 0;
};

using Entry = int (*)(const Job &job, Context &context);

// One command of tavo-cli: its name, how many arguments follow it, its
// lines under "Commands:" in --help, and its entry point.
struct Command {
    QString name;
    int arguments = 0;
    QString synopsis;    // "write PAGE DATA"
    QStringList summary; // what it does, a line each
    Entry run = nullptr;
    bool takesFile = false; // its argument is a file, not a page
    // It sends the tag's password: TAVO_PASSWORD is read for it.
    bool usesPassword = true;
};

// The commands, in the order --help lists them.
const QList<Command> &commands();
// The command of that name, nullptr when there is none.
const Command *findCommand(const QString &name);

// The command's run, with the settings file read and the log chosen as the
// console would.
int runJob(const Job &job, int *endingSignal);

// What happens to a command's run on the line from outside it: a signal
// asked the program to end, the log failed.
struct RunState {
    bool stop = false;
    QString logFailure;
};

// What a command does once the line is open, and how it takes the opening.
struct LineWork {
    std::function<int(Session &, const RunState &)> body;
    // The search's own version query answers the command: a reader that
    // answered it badly or not at all is the command's outcome, not a line
    // that failed to open.
    bool searchAnswers = false;
    // A signal ends the program by that signal once the outcome is told;
    // otherwise (watch) it ends the command after its cycle, with its own status.
    bool endsBySignal = true;
};

// The session a command works in: the log switched on, the line opened as the
// console opens it (a failure told, with its way out), then the work, then a
// log that failed on the way. The signals that end the program are heard
// throughout.
int runOnLine(const Job &job, Context &context, const LineWork &work);

// The entry points, each in a file of its own. A new command is its file,
// its line here and its row in commands().
int portsCommand(const Job &job, Context &context);     // ports.cpp
int versionCommand(const Job &job, Context &context);   // version.cpp
int operationCommand(const Job &job, Context &context); // tagoperations.cpp: read, write, lock
int watchCommand(const Job &job, Context &context);     // watch.cpp
int dumpCommand(const Job &job, Context &context);      // dump.cpp
int restoreCommand(const Job &job, Context &context);   // restore.cpp
int diffCommand(const Job &job, Context &context);      // diff.cpp
int batchCommand(const Job &job, Context &context);     // batch.cpp
int poolCommand(const Job &job, Context &context);      // poolcommand.cpp

} // namespace tavo::cli
