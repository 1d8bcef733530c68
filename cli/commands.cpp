/*
 * Ties each command name to its entry point and carries a parsed job from there to the work on the
 * reader's line. runJob() finds the command's row, reads the settings, settles where the log goes
 * and calls the entry point with a Context. An entry point that works on the line hands a LineWork
 * to runOnLine(), which sets up the session and the signal handling; workOnLine() then switches
 * the log on, opens the line, runs the body and looks for a log failure, in that order. RunState
 * is how the callbacks reach that sequence, and a signal travels back to the caller through
 * Context.
 */
#include "cli/commands.h"

#include "cli/clitexts.h"
#include "cli/output.h"
#include "cli/result.h"
#include "cli/session.h"
#include "core/appfolders.h"
#include "core/settings.h"
#include "core/stopsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tavo::cli {

// The table is built at the first call and lives until the program ends, so pointers into it stay
// valid. A field that a row leaves out takes its default from Command: no arguments, not a file,
// and usesPassword true. A command that sends no password therefore has to say so in its row.
const QList<Command> &commands()
{
    static const QList<Command> table{
        {.name = command::Ports,
         .synopsis = QStringLiteral("ports"),
         .summary = {QStringLiteral("list the serial devices and their port numbers")},
         .run = portsCommand,
         .usesPassword = false},
        {.name = command::Version,
         .synopsis = QStringLiteral("version"),
         .summary = {QStringLiteral("ask the reader for its version")},
         .run = versionCommand,
         .usesPassword = false},
        {.name = command::Read,
         .arguments = 1,
         .synopsis = QStringLiteral("read PAGE"),
         .summary = {QStringLiteral("read a page (with --password: the SELECT read)")},
         .run = operationCommand},
        {.name = command::Write,
         .arguments = 2,
         .synopsis = QStringLiteral("write PAGE DATA"),
         .summary = {QStringLiteral("write a page (2 hex digits for pages 01/02, 10 for 08 to 12);"),
                     QStringLiteral("--verify reads it back and compares")},
         .run = operationCommand},
        {.name = command::Lock,
         .arguments = 1,
         .synopsis = QStringLiteral("lock PAGE"),
         .summary = {QStringLiteral("lock a page for good (asks first; --yes when not on a terminal)")},
         .run = operationCommand},
        {.name = command::Watch,
         .synopsis = QStringLiteral("watch"),
         .summary = {QStringLiteral("continuous read of page 3, one line per tag, until Ctrl+C,"),
                     QStringLiteral("--count, or the end of whoever reads its output; a reader"),
                     QStringLiteral("unplugged is opened again each cycle (--no-reopen: exit 3);"),
                     QStringLiteral("--events: a timed line as each tag arrives and as it leaves")},
         .run = watchCommand,
         .usesPassword = false},
        {.name = command::Dump,
         .synopsis = QStringLiteral("dump"),
         .summary = {QStringLiteral("read the tag's pages into one JSON image (--output FILE;"),
                     QStringLiteral("--with-password adds page 01)")},
         .run = dumpCommand},
        {.name = command::Restore,
         .arguments = 1,
         .synopsis = QStringLiteral("restore FILE"),
         .summary = {QStringLiteral("write an image back, every page read back, the password last"),
                     QStringLiteral("(--dry-run, --other-tag, --apply-locks --yes)")},
         .run = restoreCommand,
         .takesFile = true},
        {.name = command::Diff,
         .arguments = 1,
         .synopsis = QStringLiteral("diff FILE"),
         .summary = {QStringLiteral("compare the tag with an image, page by page (exit 9: they differ)")},
         .run = diffCommand,
         .takesFile = true},
        {.name = command::Batch,
         .arguments = 1,
         .synopsis = QStringLiteral("batch PAGE"),
         .summary = {QStringLiteral("program one tag after another: each new tag in the field gets"),
                     QStringLiteral("the next of --values FILE or --counter START[+STEP], read back,"),
                     QStringLiteral("recorded in --results FILE (a CSV file that survives a crash)")},
         .run = batchCommand},
        {.name = command::Pool,
         .arguments = 2,
         .synopsis = QStringLiteral("pool ACTION URL"),
         .summary = {QStringLiteral("a pool of values in a PostgreSQL database for batch --pool URL:"),
                     QStringLiteral("init (--values FILE | --counter START+STEP --count N) --page PAGE,"),
                     QStringLiteral("status, export --csv, settle (the tag in the field)")},
         .run = poolCommand},
    };
    return table;
}

// The match is exact and case-sensitive. The pointer leads into the static table, so the caller
// does not own it and must not free it.
const Command *findCommand(const QString &name)
{
    for (const Command &c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

int runJob(const Job &job, int *endingSignal)
{
    const Command *command = findCommand(job.command);
    if (!command)
        return usageError(QStringLiteral("unknown command '%1'").arg(job.command));
    // The standard folders are looked up only if one of their paths will be used. With both a
    // settings file and a log file named, the lookup is skipped; with a settings file and a plain
    // --log it is still needed for the log's path. When it is skipped, settingsFile is set, so the
    // empty iniPath below is not used.
    const bool needFolders = !job.settingsFile || (job.log && !job.logFile);
    const core::AppFolders folders =
        needFolders ? core::chooseAppFolders(core::standardPlaces(QCoreApplication::applicationDirPath()))
                    : core::AppFolders{};
    // Context keeps a reference to this object, so it has to stay alive until the command's run
    // has returned.
    const core::SettingsFile settings = core::SettingsFile::read(job.settingsFile.value_or(folders.iniPath));
    Context context{.settings = settings};
    // A log file named outright wins over plain --log, and its folder is not created:
    // makeLogFolder stays false, so a missing folder shows up as a log that cannot be opened.
    if (job.logFile) {
        context.logPath = *job.logFile;
    } else if (job.log) {
        context.logPath = folders.logPath;
        context.makeLogFolder = true;
    }
    const int code = command->run(job, context);
    *endingSignal = context.endingSignal;
    return code;
}

namespace {
// Names the outcome for an opening that failed; a code other than PortError and BadReply counts as
// no reply.
QString openOutcome(int code)
{
    return code == exitcode::PortError  ? outcome::PortError
           : code == exitcode::BadReply ? outcome::BadBlockCheck
                                        : outcome::NoReply;
}

int workOnLine(Session &session, const Job &job, const Context &context, RunState &state, const LineWork &work)
{
    // The log is set up before the line is opened, so a log that cannot be opened ends the command
    // before session.open() is called.
    if (!context.logPath.isEmpty()) {
        // Told before the log is opened, so that a header that cannot be
        // written (a full disk) is heard of too.
        session.log().setWriteFailed([&state](const QString &path, const QString &reason) {
            // The first failure is kept and later ones are dropped. It is reported after the body
            // has run, so a failing log does not interrupt the exchanges.
            if (state.logFailure.isEmpty())
                state.logFailure = texts::LogNotWritten.arg(path, reason);
        });
        session.log().setReopened([](const QString &path) { err(texts::LogReopened.arg(path)); });
        if (context.makeLogFolder)
            QDir().mkpath(QFileInfo(context.logPath).absolutePath());
        QString why;
        if (!session.log().switchOn(context.logPath, &why))
            return fail(job.command, outcome::LogError, exitcode::LogError,
                        terminalLines(texts::LogNotOpened.arg(context.logPath, why)), job.json);
    }

    const auto showMessage = [](const QString &text) { err(text); };
    // A port named outright that fails to open is reported below in one line.
    if (job.line.device.isEmpty() && job.line.port == 0)
        session.setMessageShown(showMessage);
    const Session::Opened opened = session.open(job.line);
    session.setMessageShown(showMessage);
    // A signal that came before anything of the command's own was sent ends it here.
    QCoreApplication::processEvents();
    // Nothing is printed here. If the command ends by signal, runOnLine() still passes the signal
    // on, and that decides how the program ends rather than this status.
    if (state.stop)
        return exitcode::Success;
    // A failed opening is let through when the command wants the search's own answer, the version
    // query was made and the port did open. With searchAnswers set, a BadReply after the query
    // goes on to the body, while a PortError still fails here.
    if (opened.code != exitcode::Success &&
        !(work.searchAnswers && session.versionQueried() && opened.code != exitcode::PortError))
        return fail(job.command, openOutcome(opened.code), opened.code, opened.why, job.json);
    for (const QString &line : opened.why)
        err(line);

    const int code = work.body(session, state);
    // A log failure replaces the body's status: a body that returned Success still ends with
    // LogError.
    if (!state.logFailure.isEmpty())
        return fail(job.command, outcome::LogError, exitcode::LogError, terminalLines(state.logFailure), job.json);
    return code;
}
} // namespace

int runOnLine(const Job &job, Context &context, const LineWork &work)
{
    // The order of these locals matters. They are destroyed in reverse, so the signal handler goes
    // before the session it cancels, and the session goes before the state its log callback writes
    // to.
    RunState state;
    Session session(context.settings);
    session.setFullWait(job.fullWait);
    // The handler sets the flag and cancels on the session; it does not end the program itself, so
    // the body can finish and tell its outcome first.
    const core::StopSignals stopSignals([&state, &session] {
        state.stop = true;
        session.cancel();
    });
    const int code = workOnLine(session, job, context, state, work);
    // Without endsBySignal the context keeps its 0, and the command's own status stands.
    if (work.endsBySignal)
        context.endingSignal = stopSignals.lastSignal();
    return code;
}

} // namespace tavo::cli
