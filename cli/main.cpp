#include "cli/clitexts.h"
#include "cli/output.h"
#include "cli/portlist.h"
#include "cli/session.h"
#include "cli/verify.h"
#include "core/appfolders.h"
#include "core/settings.h"
#include "core/stopsignals.h"
#include "core/timings.h"
#include "link/hextext.h"
#include "link/linktexts.h"
#include "link/portnames.h"
#include "link/readerport.h"
#include "tavoversion.h"
#include "transponder/operation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <csignal>
#include <cstring>

#include <unistd.h>

using namespace tavo;
using namespace tavo::cli;

namespace {

int usage(const QString &text)
{
    err(text);
    err(QStringLiteral("try '%1 --help'").arg(texts::Program));
    return exitcode::Usage;
}

const char Description[] =
    "Drives the Pellix reader from the command line with the console's own operations.\n"
    "\n"
    "Commands:\n"
    "  ports                      list the serial devices and their port numbers\n"
    "  version                    ask the reader for its version\n"
    "  read PAGE                  read a page (with --password: the SELECT read)\n"
    "  write PAGE DATA            write a page (2 hex digits for pages 01/02, 10 for 08 to 12);\n"
    "                             --verify reads it back and compares\n"
    "  lock PAGE                  lock a page for good (asks first; --yes when not on a terminal)\n"
    "  watch                      continuous read of page 3, one line per tag, until Ctrl+C,\n"
    "                             --count, or the end of whoever reads its output; a reader\n"
    "                             unplugged is opened again each cycle (--no-reopen: exit 3)\n"
    "\n"
    "Exit status:\n"
    "  0 success, 1 the tag refused (status not a success), 2 usage error or request\n"
    "  refused before sending, 3 no reply from the reader, 4 no tag, 5 bad reply (block\n"
    "  check or tag CRC), 6 the port could not be opened, 7 the log could not be opened\n"
    "  or written (after the operation's own outcome), 8 write --verify: the page read\n"
    "  back differs from what was written, or could not be read back, 10 standard output\n"
    "  could not be written (a full disk, /dev/full; one line on standard error says why;\n"
    "  a reader of it that went away is no failure).\n"
    "  SIGINT, SIGTERM or SIGHUP during version, read, write or lock: the exchange under\n"
    "  way is finished and its outcome printed, then the program ends by that signal\n"
    "  (status 130, 143 or 129 in the shell). watch ends after its cycle with status 0.\n"
    "\n"
    "Settings.INI is read once at start. One that is no regular file (a FIFO, a device)\n"
    "or larger than 1 MiB reads as missing and is never written; one line on standard\n"
    "error says so.";

struct Options {
    bool json = false;
};

void report(const Result &r, const Options &o)
{
    if (o.json)
        out(QString::fromUtf8(toJson(r)));
    else if (r.outcome == outcome::NotSent)
        return; // its message is on standard error already
    else if (r.command == command::Watch && r.outcome == outcome::Ok)
        out(r.fields.value(1).second + QLatin1Char(' ') + r.fields.value(2).second);
    else if (r.command == command::Watch && r.response.isEmpty())
        out(r.outcome);
    else
        out(toText(r));
}

// A command that ended on something other than the tag's answer: the reason
// on standard error, and with --json the result too.
int fail(const Result &r, const Options &o)
{
    for (const QString &line : r.messages)
        err(line);
    if (o.json)
        out(QString::fromUtf8(toJson(r)));
    return r.exitCode;
}

int fail(const QString &command, const QString &outcome, int code, const QString &why, const Options &o)
{
    // Message texts end their lines the console's way, CR LF.
    const QString lines = QString(why).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return fail(failure(command, outcome, code, lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)), o);
}

int listPortsCommand(const core::SettingsFile &settings, const Options &o)
{
    const QList<PortEntry> ports = listPorts(settings);
    if (!o.json) {
        outText(formatPorts(ports, settings.path()).toLocal8Bit());
        return exitcode::Success;
    }
    for (const PortEntry &e : ports) {
        QJsonObject obj{{QStringLiteral("command"), command::Ports},    {QStringLiteral("port"), e.number},
                        {QStringLiteral("device"), e.device},           {QStringLiteral("byId"), e.byId},
                        {QStringLiteral("description"), e.description}, {QStringLiteral("usb"), e.usbId},
                        {QStringLiteral("portsLine"), e.portsLine()}};
        out(QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)));
    }
    return exitcode::Success;
}

enum class Confirmation { Given, NeedsYes, Declined };

Confirmation confirmLock(const QString &page, bool yes)
{
    if (yes)
        return Confirmation::Given;
    if (!::isatty(0))
        return Confirmation::NeedsYes;
    std::fputs(qPrintable(texts::LockConfirm.arg(page)), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes") ? Confirmation::Given
                                                                          : Confirmation::Declined;
}

bool isWholeNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// What one run is asked to do, as the command line says it.
struct Job {
    QString command;
    PanelValues values;
    LineChoice line;
    Options options;
    QString logPath;            // empty: no log
    bool makeLogFolder = false; // the console's own state folder, made on first use as the console does
    int count = 0;
    bool unique = false;
    bool reopen = true;
    bool fullWait = false;
    int intervalMs = core::timing::ContinuousReadMs;
    bool verify = false;
};

// What happens to a run from outside it: a signal, a log that fails.
struct RunState {
    bool stop = false;
    QString logFailure;
};

int watchCommand(Session &session, const Job &job, RunState &state)
{
    QString lastNote;
    Session::WatchOptions watch;
    watch.count = job.count;
    watch.unique = job.unique;
    watch.reopen = job.reopen;
    watch.intervalMs = job.intervalMs;
    watch.report = [&job](const Result &r) { report(r, job.options); };
    watch.note = [&lastNote](const QString &note) {
        err(note);
        lastNote = note;
    };
    watch.stopRequested = [&state] { return state.stop || outputClosed() || !state.logFailure.isEmpty(); };
    session.setMessageShown({}); // the timeout shows as a line of its own
    const int code = session.watch(watch);
    if (code == exitcode::NoReply && job.options.json)
        out(QString::fromUtf8(toJson(failure(command::Watch, outcome::PortClosed, code, {lastNote}))));
    return code;
}

int run(Session &session, const Job &job, RunState &state)
{
    const Options &o = job.options;
    if (!job.logPath.isEmpty()) {
        // Told before the log is opened, so that a header that cannot be
        // written (a full disk) is heard of too.
        session.log().setWriteFailed([&state](const QString &path, const QString &reason) {
            if (state.logFailure.isEmpty())
                state.logFailure = texts::LogNotWritten.arg(path, reason);
        });
        session.log().setReopened([](const QString &path) { err(texts::LogReopened.arg(path)); });
        if (job.makeLogFolder)
            QDir().mkpath(QFileInfo(job.logPath).absolutePath());
        QString why;
        if (!session.log().switchOn(job.logPath, &why))
            return fail(job.command, outcome::LogError, exitcode::LogError, texts::LogNotOpened.arg(job.logPath, why),
                        o);
    }

    // A port that cannot be opened is reported once the line is chosen, with its way out.
    const auto showMessage = [](const QString &text) {
        if (!link::isOpenErrorMessage(text))
            err(text);
    };
    // A port named outright that fails to open is reported below in one line.
    if (job.line.device.isEmpty() && job.line.port == 0)
        session.setMessageShown(showMessage);
    QString why;
    const int opened = session.open(job.line, &why);
    session.setMessageShown(showMessage);
    // A signal that came before anything of the command's own was sent ends it here.
    QCoreApplication::processEvents();
    if (state.stop)
        return exitcode::Success;
    if (opened != exitcode::Success &&
        !(job.command == command::Version && session.versionQueried() && opened != exitcode::PortError)) {
        const QString outcome = opened == exitcode::PortError  ? outcome::PortError
                                : opened == exitcode::BadReply ? outcome::BadBlockCheck
                                                               : outcome::NoReply;
        return fail(job.command, outcome, opened, why, o);
    }
    if (!why.isEmpty())
        err(why);

    int code = exitcode::Success;
    if (job.command == command::Watch) {
        code = watchCommand(session, job, state);
    } else {
        Result r;
        if (job.command == command::Version) {
            r = session.version(); // its boxes were told as they opened
        } else {
            r = session.operation(job.command, job.values);
            for (const QString &message : r.messages)
                showMessage(message);
        }
        report(r, o);
        code = r.exitCode;
        // No new exchange once a signal asked the program to end.
        if (job.verify && code == exitcode::Success && !state.stop) {
            const Result check = verifyWrite(session, r, job.values);
            for (const QString &message : check.messages)
                showMessage(message);
            report(check, o);
            code = check.exitCode;
        }
    }
    if (!state.logFailure.isEmpty())
        return fail(job.command, outcome::LogError, exitcode::LogError, state.logFailure, o);
    return code;
}

// The command line run to its end. A signal that asked the program to end
// is left in endingSignal, for the end to be by that signal.
int runCommandLine(int &endingSignal)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Use port number <n> (1 to 50), as in the console."),
                                        QStringLiteral("n"));
    const QCommandLineOption deviceOption(QStringLiteral("device"), QStringLiteral("Use the serial device <path>."),
                                          QStringLiteral("path"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Settings file (default: the console's Settings.INI)."),
                                            QStringLiteral("file"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"), QStringLiteral("Send the tag's password <hh>, two hex digits (ticks SELECT)."),
        QStringLiteral("hh"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("One JSON object per result."));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Append every exchange to the log."));
    const QCommandLineOption logFileOption(
        QStringLiteral("log-file"),
        QStringLiteral("Log to <path> (default: the console's TAVO-Log.txt); its folder must exist."),
        QStringLiteral("path"));
    const QCommandLineOption yesOption(QStringLiteral("yes"), QStringLiteral("Lock without asking."));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("watch: stop after <n> good reads."),
                                         QStringLiteral("n"));
    const QCommandLineOption verifyOption(
        QStringLiteral("verify"),
        QStringLiteral("write: read the page back and compare (exit status 8 when it differs or cannot be read)."));
    const QCommandLineOption uniqueOption(QStringLiteral("unique"), QStringLiteral("watch: show each tag once."));
    const QCommandLineOption noReopenOption(
        QStringLiteral("no-reopen"),
        QStringLiteral("watch: end with exit status 3 when the reader's line closes, instead of opening it again."));
    const QCommandLineOption fullWaitOption(
        QStringLiteral("full-wait"),
        QStringLiteral("Wait the console's fixed time for every reply, not only until a complete frame is in."));
    const QCommandLineOption intervalOption(
        QStringLiteral("interval"), QStringLiteral("watch: start a cycle every <ms> milliseconds (default 200)."),
        QStringLiteral("ms"));
    parser.addOptions({portOption, deviceOption, settingsOption, passwordOption, jsonOption, logOption, logFileOption,
                       yesOption, countOption, uniqueOption, noReopenOption, fullWaitOption, intervalOption,
                       verifyOption});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("ports, version, read, write, lock or watch."));
    parser.addPositionalArgument(QStringLiteral("args"), QStringLiteral("PAGE, and DATA for write."),
                                 QStringLiteral("[args...]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser.errorText());
    if (parser.isSet(helpOption)) {
        out(parser.helpText());
        return exitcode::Success;
    }
    if (parser.isSet(versionOption)) {
        out(texts::Program + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return exitcode::Success;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usage(QStringLiteral("no command given"));
    const QString command = args.first();
    static const QMap<QString, int> argCounts{{command::Ports, 0}, {command::Version, 0}, {command::Read, 1},
                                              {command::Write, 2}, {command::Lock, 1},    {command::Watch, 0}};
    if (!argCounts.contains(command))
        return usage(QStringLiteral("unknown command '%1'").arg(command));
    if (args.size() - 1 != argCounts.value(command))
        return usage(QStringLiteral("'%1' takes %2 argument(s)").arg(command).arg(argCounts.value(command)));
    if (parser.isSet(portOption) && parser.isSet(deviceOption))
        return usage(QStringLiteral("--port and --device exclude each other"));
    // The console's port numbers: its selector holds 1 to 50 and nothing else.
    int number = 0;
    if (parser.isSet(portOption) && (!isWholeNumber(parser.value(portOption), &number) ||
                                     number < link::FirstSearchPort || number > link::LastSearchPort))
        return usage(link::texts::CheckPort.arg(parser.value(portOption)));
    // An unset shell variable must not stand for "no password".
    const QString password = parser.value(passwordOption).toUpper();
    if (parser.isSet(passwordOption) && (password.size() != 2 || !link::isHexText(password)))
        return usage(texts::PasswordNotHex.arg(parser.value(passwordOption)));
    int count = 0;
    if (parser.isSet(countOption) && (!isWholeNumber(parser.value(countOption), &count) || count < 1))
        return usage(QStringLiteral("--count takes a number of reads, 1 or more"));
    int interval = core::timing::ContinuousReadMs;
    if (parser.isSet(intervalOption) && (!isWholeNumber(parser.value(intervalOption), &interval) || interval < 1))
        return usage(QStringLiteral("--interval takes milliseconds, 1 or more"));

    Job job;
    job.command = command;
    job.options.json = parser.isSet(jsonOption);
    job.count = count;
    job.unique = parser.isSet(uniqueOption);
    job.reopen = !parser.isSet(noReopenOption);
    job.fullWait = parser.isSet(fullWaitOption);
    job.intervalMs = interval;
    job.verify = parser.isSet(verifyOption);
    if (job.verify && command != command::Write)
        return usage(QStringLiteral("--verify goes with write only"));

    const bool needFolders = !parser.isSet(settingsOption) || (parser.isSet(logOption) && !parser.isSet(logFileOption));
    const core::AppFolders folders =
        needFolders ? core::chooseAppFolders(core::standardPlaces(QCoreApplication::applicationDirPath()))
                    : core::AppFolders{};
    const core::SettingsFile settings =
        core::SettingsFile::read(parser.isSet(settingsOption) ? parser.value(settingsOption) : folders.iniPath);

    if (command == command::Ports)
        return listPortsCommand(settings, job.options);

    if (args.size() > 1)
        job.values.page = args.at(1);
    if (args.size() > 2)
        job.values.data = args.at(2).toUpper(); // the console's data boxes take hex digits in upper case
    job.values.password = password;
    if (command == command::Read || command == command::Write || command == command::Lock) {
        // A request refused for what was typed is refused before the line is
        // opened, and a lock asks about the page it would really lock.
        const transponder::Plan plan = Session(settings).plan(command, job.values);
        if (!plan.request) {
            const Result r = fromOutcome(command, {.started = true, .refusal = plan.refusal, .page = plan.page});
            for (const QString &message : r.messages)
                err(message);
            report(r, job.options);
            return r.exitCode;
        }
        const Confirmation confirmed =
            command == command::Lock ? confirmLock(plan.page, parser.isSet(yesOption)) : Confirmation::Given;
        if (confirmed != Confirmation::Given) {
            const QString why =
                confirmed == Confirmation::NeedsYes ? texts::LockNeedsYes : texts::LockDeclined.arg(plan.page);
            Result r = failure(command, outcome::NotSent, exitcode::Usage, {why});
            r.page = plan.page;
            return fail(r, job.options);
        }
    }
    if (parser.isSet(logFileOption)) {
        job.logPath = parser.value(logFileOption);
    } else if (parser.isSet(logOption)) {
        job.logPath = folders.logPath;
        job.makeLogFolder = true;
    }
    job.line.device = parser.value(deviceOption);
    job.line.port = parser.isSet(portOption) ? number : 0;

    RunState state;
    int code = exitcode::Success;
    {
        Session session(settings);
        session.setFullWait(job.fullWait);
        const core::StopSignals stopSignals([&state, &session] {
            state.stop = true;
            session.cancel();
        });
        code = run(session, job, state);
        if (command != command::Watch)
            endingSignal = stopSignals.lastSignal();
    } // the log closed and the port released
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same name as the console's: the same settings folder (~/.config/tavo).
    QCoreApplication::setApplicationName(QStringLiteral("tavo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::Version));
    qSetMessagePattern(texts::Program + QStringLiteral(": %{message}"));
    // A reader of the output that goes away is noticed where a write fails
    // (or by watch, before it writes), so the program ends in order.
    std::signal(SIGPIPE, SIG_IGN);

    int endingSignal = 0;
    int code = runCommandLine(endingSignal);
    // Whatever the command's outcome, it did not reach whoever asked for it.
    if (const int error = outputError()) {
        err(texts::OutputNotWritten.arg(QString::fromLocal8Bit(std::strerror(error))));
        code = exitcode::OutputError;
    }
    if (endingSignal != 0) {
        // Ended as the signal would have ended it, now that the exchange is
        // finished and told: a script's loop stops as on any Ctrl+C.
        std::signal(endingSignal, SIG_DFL);
        std::raise(endingSignal);
    }
    return code;
}
