/*
 * Turns the command line into a Parsed value: a text to print, a usage error, or a Job ready to
 * run. parseArguments() lets Qt split the arguments, answers help and version, then checks the
 * command's name and argument count against the commands() table and fills in the positional
 * values. withOptions() checks the options against that command and copies them into the Job. The
 * first check that fails returns its message, so a job comes out only when they have all passed.
 * The help text is built from the same table, so a new row in it shows up there too.
 */
#include "cli/options.h"

#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/passwordsources.h"
#include "link/linktexts.h"
#include "link/portnames.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace tavo::cli {

namespace {
// Where the commands' own lines begin under "Commands:".
constexpr int SummaryColumn = 29;

const char Introduction[] = "Drives the Pellix reader from the command line with the console's own operations.\n";

// This text is written by hand, unlike the list of commands above it. A change to the exit codes,
// or to which rows of commands() have usesPassword false, has to be repeated here.
const char Closing[] = "Exit status:\n"
                       "  0 success, 1 the tag refused (status not a success), 2 usage error or request\n"
                       "  refused before sending, 3 no reply from the reader, 4 no tag, 5 bad reply (block\n"
                       "  check or tag CRC), 6 the port could not be opened, 7 the log could not be opened\n"
                       "  or written (after the operation's own outcome), 8 write --verify: the page read\n"
                       "  back differs from what was written, or could not be read back (restore: a page\n"
                       "  that does not hold the image's data), 9 diff: the tag and the image differ,\n"
                       "  10 standard output could not be written (a full disk, /dev/full; one line on\n"
                       "  standard error says why; a reader of it that went away is no failure),\n"
                       "  11 batch: its results file could not be written, 12 batch --pool and pool: the\n"
                       "  database could not be reached or went away.\n"
                       "  SIGINT, SIGTERM or SIGHUP during version, read, write, lock, dump or restore: the\n"
                       "  exchange under way (restore: the page under way, write and read-back) is\n"
                       "  finished and its outcome printed, then the program ends by that signal\n"
                       "  (status 130, 143 or 129 in the shell). watch ends after its cycle with status 0.\n"
                       "\n"
                       "Settings.INI is read once at start. One that is no regular file (a FIFO, a device)\n"
                       "or larger than 1 MiB reads as missing and is never written; one line on standard\n"
                       "error says so.\n"
                       "\n"
                       "Environment:\n"
                       "  TAVO_PASSWORD is the tag's password for the commands that send one (not ports,\n"
                       "  version, watch) when neither --password nor --password-file is given. A password\n"
                       "  on the command line is seen by every user in the process list (ps); the\n"
                       "  variable and the file's contents are not.";

// The description --help shows above the options: the commands from their
// table, between the fixed paragraphs.
QString description()
{
    QString text = QString::fromLatin1(Introduction) + QStringLiteral("\nCommands:\n");
    const QString indent(SummaryColumn, QLatin1Char(' '));
    for (const Command &c : commands()) {
        // Two spaces, the synopsis padded to 26 and one space make 29, the column where further
        // lines are indented to. A synopsis longer than 26 is not cut: it pushes its summary to
        // the right, and the single space still keeps the two apart. value(0) gives an empty
        // string for a command with no summary.
        text += QStringLiteral("  ") + c.synopsis.leftJustified(SummaryColumn - 3) + QLatin1Char(' ') +
                c.summary.value(0) + QLatin1Char('\n');
        // Starts at 1 because the first summary line already stands beside the synopsis.
        for (qsizetype i = 1; i < c.summary.size(); ++i)
            text += indent + c.summary.at(i) + QLatin1Char('\n');
    }
    return text + QLatin1Char('\n') + QString::fromLatin1(Closing);
}

// "ports, version, read, write, lock or watch."
QString commandNames()
{
    QStringList names;
    for (const Command &c : commands())
        names << c.name;
    // The last name is taken off so that it can be joined with "or" instead of a comma. Three
    // names a, b and c give "a, b or c.", and a single name stands alone before the full stop.
    const QString last = names.isEmpty() ? QString() : names.takeLast();
    return (names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last) +
           QLatin1Char('.');
}

// Reads a decimal int, and fails on empty text, other characters or a number too large for an int.
// A failure writes 0 over *value, so a caller must not go on with a default it kept there.
// Negative numbers pass, which is why the callers check the range themselves.
bool isWholeNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

Parsed usage(const QString &why) { return {.kind = Parsed::Kind::Usage, .text = why}; }

// An unknown name gives false, so the environment's password is not asked for on its behalf.
bool usesPassword(const QString &name)
{
    const Command *command = findCommand(name);
    return command && command->usesPassword;
}

// Holds the Qt parser together with its options, so that withOptions() can query them by member
// instead of by name. An option with a value name as its last argument takes a value; one without
// is a plain switch. A new option needs a member here and a place in one of the addOptions() calls
// below, since Qt does not recognise an option that was not added.
struct Parser {
    QCommandLineParser parser;
    // These two initialisers call into parser, so parser has to stay declared before them: members
    // are initialised in the order of their declaration.
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Use port number <n> (1 to 50), as in the console."),
                            QStringLiteral("n")};
    QCommandLineOption device{QStringLiteral("device"), QStringLiteral("Use the serial device <path>."),
                              QStringLiteral("path")};
    QCommandLineOption settings{QStringLiteral("settings"),
                                QStringLiteral("Settings file (default: the console's Settings.INI)."),
                                QStringLiteral("file")};
    QCommandLineOption password{
        QStringLiteral("password"),
        QStringLiteral("Send the tag's password <hh>, two hex digits (ticks SELECT). Other users see it in the "
                       "process list (ps): --password-file or TAVO_PASSWORD keep it out."),
        QStringLiteral("hh")};
    QCommandLineOption passwordFile{
        QStringLiteral("password-file"),
        QStringLiteral("Send the password on the first line of <file> (a regular file of at most 4 KiB; chmod 600). "
                       "--password wins over it, it over TAVO_PASSWORD."),
        QStringLiteral("file")};
    QCommandLineOption json{QStringLiteral("json"), QStringLiteral("One JSON object per result.")};
    QCommandLineOption log{QStringLiteral("log"), QStringLiteral("Append every exchange to the log.")};
    QCommandLineOption logFile{
        QStringLiteral("log-file"),
        QStringLiteral("Log to <path> (default: the console's TAVO-Log.txt); its folder must exist."),
        QStringLiteral("path")};
    QCommandLineOption yes{QStringLiteral("yes"), QStringLiteral("Lock without asking.")};
    QCommandLineOption count{
        QStringLiteral("count"),
        QStringLiteral("watch: stop after <n> good reads (with --events: arrivals); batch: after <n> tags programmed."),
        QStringLiteral("n")};
    QCommandLineOption verify{
        QStringLiteral("verify"),
        QStringLiteral("write: read the page back and compare (exit status 8 when it differs or cannot be read).")};
    QCommandLineOption unique{QStringLiteral("unique"), QStringLiteral("watch: show each tag once.")};
    QCommandLineOption events{
        QStringLiteral("events"),
        QStringLiteral("watch: a line when a tag arrives and one when it leaves: the reader reports no tag, "
                       "another tag answers, or five cycles in a row bring no answer.")};
    QCommandLineOption noReopen{
        QStringLiteral("no-reopen"),
        QStringLiteral("watch: end with exit status 3 when the reader's line closes, instead of opening it again.")};
    QCommandLineOption fullWait{
        QStringLiteral("full-wait"),
        QStringLiteral("Wait the console's fixed time for every reply, not only until a complete frame is in.")};
    QCommandLineOption interval{QStringLiteral("interval"),
                                QStringLiteral("watch: start a cycle every <ms> milliseconds (default 200)."),
                                QStringLiteral("ms")};
    QCommandLineOption output{QStringLiteral("output"),
                              QStringLiteral("dump: write the image to <file> (whole, or not at all)."),
                              QStringLiteral("file")};
    QCommandLineOption withPassword{QStringLiteral("with-password"),
                                    QStringLiteral("dump: put page 01, the password, in the image (a file then "
                                                   "readable by its owner alone).")};
    QCommandLineOption force{QStringLiteral("force"), QStringLiteral("dump: replace an existing --output file.")};
    QCommandLineOption dryRun{QStringLiteral("dry-run"),
                              QStringLiteral("restore: print the plan and send reads only.")};
    QCommandLineOption otherTag{QStringLiteral("other-tag"),
                                QStringLiteral("restore: write an image of another tag (its identity is kept).")};
    QCommandLineOption values{QStringLiteral("values"),
                              QStringLiteral("batch: the values to give, one a line, from <file>."),
                              QStringLiteral("file")};
    QCommandLineOption counter{QStringLiteral("counter"),
                               QStringLiteral("batch: the values to give, from <start> up (START or START+STEP)."),
                               QStringLiteral("start")};
    QCommandLineOption results{QStringLiteral("results"),
                               QStringLiteral("batch: the record of every tag, a CSV <file> appended to."),
                               QStringLiteral("file")};
    QCommandLineOption lock{QStringLiteral("lock"),
                            QStringLiteral("batch: lock the page of each tag once it reads back (with --yes "
                                           "when not on a terminal).")};
    QCommandLineOption retries{QStringLiteral("retries"),
                               QStringLiteral("batch: try a tag that failed <n> more times (default 0)."),
                               QStringLiteral("n")};
    QCommandLineOption onFail{QStringLiteral("on-fail"),
                              QStringLiteral("batch: after a tag that failed, go on with the next (next, the "
                                             "default) or end with its status (stop)."),
                              QStringLiteral("what")};
    QCommandLineOption pool{QStringLiteral("pool"),
                            QStringLiteral("batch: the values and the record in the PostgreSQL database at <url> "
                                           "(postgresql://HOST/DATABASE), shared by every station of a line."),
                            QStringLiteral("url")};
    QCommandLineOption station{QStringLiteral("station"),
                               QStringLiteral("batch --pool, pool settle: this station's name in the records "
                                              "(default: the host's name and the reader's device)."),
                               QStringLiteral("name")};
    QCommandLineOption page{QStringLiteral("page"), QStringLiteral("pool init: the page the pool's values are for."),
                            QStringLiteral("page")};
    QCommandLineOption csv{QStringLiteral("csv"), QStringLiteral("pool export: the record as a results file's CSV.")};
    QCommandLineOption noReaderAfter{
        QStringLiteral("no-reader-after"),
        QStringLiteral("batch: end with exit status 3 when the reader has not answered for <ms> (default 5000)."),
        QStringLiteral("ms")};
    QCommandLineOption applyLocks{
        QStringLiteral("apply-locks"),
        QStringLiteral("restore: lock the pages the image marks locked, once every write reads back (with --yes "
                       "when not on a terminal).")};

    Parser()
    {
        // Building the description reads the whole commands() table, on each construction and not
        // just when help is asked for.
        parser.setApplicationDescription(description());
        parser.addOptions({port,    device,       settings, password, json,     log,          logFile,
                           yes,     count,        unique,   noReopen, fullWait, interval,     verify,
                           output,  withPassword, force,    dryRun,   otherTag, applyLocks,   values,
                           counter, results,      lock,     retries,  onFail,   noReaderAfter});
        parser.addOptions({passwordFile, events});
        parser.addOptions({pool, station, page, csv});
        // The positional arguments are declared for the help text alone. Qt does not enforce their
        // number; parseArguments() does that from the command's row.
        parser.addPositionalArgument(QStringLiteral("command"), commandNames());
        parser.addPositionalArgument(QStringLiteral("args"),
                                     QStringLiteral("PAGE, and DATA for write; FILE for restore and diff."),
                                     QStringLiteral("[args...]"));
    }
};

// The options' values, checked: a usage error, or the job with them.
Parsed withOptions(const QCommandLineParser &p, const Parser &o, Job job)
{
    // The job comes in by value with its command and positional values already set, which the
    // checks below rely on. It is returned only at the end, so a usage error leaves no half-filled
    // job behind.
    if (p.isSet(o.port) && p.isSet(o.device))
        return usage(QStringLiteral("--port and --device exclude each other"));
    // The console's port numbers: its selector holds 1 to 50 and nothing else.
    int number = 0;
    // The number is converted before its range is tested, so text that is no number is refused by
    // the same message as one out of range: "x", 0 and 51 are all turned away. Without --port,
    // number stays 0.
    if (p.isSet(o.port) &&
        (!isWholeNumber(p.value(o.port), &number) || number < link::FirstSearchPort || number > link::LastSearchPort))
        return usage(link::texts::CheckPort.arg(p.value(o.port)));
    // Keeps an option that was not given apart from one given with an empty value: the first is
    // nullopt, the second an empty string.
    const auto given = [&p](const QCommandLineOption &option) {
        return p.isSet(option) ? std::optional<QString>(p.value(option)) : std::nullopt;
    };
    // The environment is offered as a source only if the command's row says it uses a password. An
    // option or a file is passed on whatever the command is.
    const ChosenPassword password = choosePassword(
        {.option = given(o.password), .file = given(o.passwordFile), .environment = usesPassword(job.command)});
    if (!password.error.isEmpty())
        return usage(password.error);
    // The number is written straight into the job, and only when the option is given, so the
    // default in Job stands otherwise. The other numeric options below work in the same way.
    if (p.isSet(o.count) && (!isWholeNumber(p.value(o.count), &job.count) || job.count < 1))
        return usage(QStringLiteral("--count takes a number of reads, 1 or more"));
    if (p.isSet(o.interval) && (!isWholeNumber(p.value(o.interval), &job.intervalMs) || job.intervalMs < 1))
        return usage(QStringLiteral("--interval takes milliseconds, 1 or more"));
    // This check stands apart from the table below and has a message of its own.
    job.verify = p.isSet(o.verify);
    if (job.verify && job.command != command::Write)
        return usage(QStringLiteral("--verify goes with write only"));
    // Each of these belongs to one command, or two.
    const std::pair<const QCommandLineOption &, QStringList> owned[] = {{o.output, {command::Dump}},
                                                                        {o.withPassword, {command::Dump}},
                                                                        {o.force, {command::Dump}},
                                                                        {o.dryRun, {command::Restore}},
                                                                        {o.otherTag, {command::Restore}},
                                                                        {o.applyLocks, {command::Restore}},
                                                                        {o.values, {command::Batch, command::Pool}},
                                                                        {o.counter, {command::Batch, command::Pool}},
                                                                        {o.results, {command::Batch}},
                                                                        {o.lock, {command::Batch}},
                                                                        {o.retries, {command::Batch}},
                                                                        {o.onFail, {command::Batch}},
                                                                        {o.noReaderAfter, {command::Batch}},
                                                                        {o.events, {command::Watch}},
                                                                        {o.pool, {command::Batch}},
                                                                        {o.station, {command::Batch, command::Pool}},
                                                                        {o.page, {command::Pool}},
                                                                        {o.csv, {command::Pool}}};
    // An option that belongs to certain commands needs a row in the table above to be refused
    // elsewhere. For example, --dry-run with a command other than restore stops here, and --values
    // is accepted for both batch and pool.
    for (const auto &[option, owners] : owned) {
        // The message takes the option's first name and joins its owners with "and", so two owners
        // read as "goes with batch and pool only".
        if (p.isSet(option) && !owners.contains(job.command))
            return usage(QStringLiteral("--%1 goes with %2 only").arg(option.names().first(), owners.join(" and ")));
    }
    // Set only when given, so that an absent option stays distinct from an empty value. dump
    // relies on this: with no output set, it prints the image instead of saving it.
    if (p.isSet(o.output))
        job.output = p.value(o.output);
    job.withPassword = p.isSet(o.withPassword);
    job.force = p.isSet(o.force);
    job.dryRun = p.isSet(o.dryRun);
    job.otherTag = p.isSet(o.otherTag);
    job.applyLocks = p.isSet(o.applyLocks);
    if (p.isSet(o.values))
        job.valuesFile = p.value(o.values);
    if (p.isSet(o.counter))
        job.counter = p.value(o.counter);
    // No isSet() test here: value() returns an empty string for an option that was not given and
    // has no default.
    job.resultsFile = p.value(o.results);
    job.lock = p.isSet(o.lock);
    if (p.isSet(o.pool))
        job.pool = p.value(o.pool);
    job.poolPage = p.value(o.page);
    job.csv = p.isSet(o.csv);
    job.station = p.value(o.station);
    // The values and counter of a new pool.
    if (job.command == command::Pool && (p.isSet(o.values) || p.isSet(o.counter) || p.isSet(o.count)) &&
        job.poolAction != QLatin1String("init"))
        return usage(QStringLiteral("--values, --counter and --count go with pool init only"));
    // Unlike the counts above, 0 is allowed here: it means no further try after the first.
    if (p.isSet(o.retries) && (!isWholeNumber(p.value(o.retries), &job.retries) || job.retries < 0))
        return usage(QStringLiteral("--retries takes a number of tries, 0 or more"));
    // A misspelt word is refused rather than read as the default.
    if (p.isSet(o.onFail) && p.value(o.onFail) != QLatin1String("stop") && p.value(o.onFail) != QLatin1String("next"))
        return usage(QStringLiteral("--on-fail takes stop or next"));
    // Without --on-fail the value is empty and does not equal "stop", so the batch goes on with
    // the next tag.
    job.stopOnFail = p.value(o.onFail) == QLatin1String("stop");
    if (p.isSet(o.noReaderAfter) &&
        (!isWholeNumber(p.value(o.noReaderAfter), &job.noReaderAfterMs) || job.noReaderAfterMs < 1))
        return usage(QStringLiteral("--no-reader-after takes milliseconds, 1 or more"));

    // The password was chosen and checked near the top, so a bad one was reported before the other
    // options were looked at.
    job.values.password = password.password;
    // An empty device together with port 0 means that neither was named, and workOnLine() tests
    // for just that pair before it shows messages during the opening. The range check above keeps
    // a given port from being 0.
    job.line = {.device = p.value(o.device), .port = p.isSet(o.port) ? number : 0};
    job.json = p.isSet(o.json);
    if (p.isSet(o.settings))
        job.settingsFile = p.value(o.settings);
    // Both log options are passed on as given. runJob() decides between them: --log-file is enough
    // by itself, and it wins when both are present.
    job.log = p.isSet(o.log);
    if (p.isSet(o.logFile))
        job.logFile = p.value(o.logFile);
    job.yes = p.isSet(o.yes);
    job.fullWait = p.isSet(o.fullWait);
    job.unique = p.isSet(o.unique);
    job.events = p.isSet(o.events);
    // The option is negative and the field positive, so opening the line again is what happens
    // unless it is switched off.
    job.reopen = !p.isSet(o.noReopen);
    return {.kind = Parsed::Kind::Run, .job = job};
}
} // namespace

Parsed parseArguments(const QStringList &arguments)
{
    // The options and the parser's results live in this object, so it has to stay in scope until
    // withOptions() has copied the values out.
    Parser o;
    QCommandLineParser &p = o.parser;
    // parse() reports its errors to the caller, where process() would print them and exit. It also
    // leaves help and version to be handled here, so main() keeps control of the output and the
    // exit status.
    if (!p.parse(arguments))
        return usage(p.errorText());
    // Asked for before the command is looked at, so --help works with no command, an unknown one
    // or a wrong number of arguments. An option Qt does not know is still an error first.
    if (p.isSet(o.help))
        return {.kind = Parsed::Kind::Print, .text = p.helpText()};
    if (p.isSet(o.version))
        return {.kind = Parsed::Kind::Print,
                .text = texts::Program + QLatin1Char(' ') + QCoreApplication::applicationVersion()};

    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        return usage(QStringLiteral("no command given"));
    const Command *command = findCommand(args.first());
    if (!command)
        return usage(QStringLiteral("unknown command '%1'").arg(args.first()));
    // The first positional argument is the command itself, hence the minus one. "write 08" leaves
    // 1 where the row asks for 2 and is refused, and an argument too many is refused as well.
    if (args.size() - 1 != command->arguments)
        return usage(QStringLiteral("'%1' takes %2 argument(s)").arg(command->name).arg(command->arguments));

    Job job;
    job.command = command->name;
    // pool is handled apart because its arguments are an action and a URL. Taken the ordinary way,
    // the URL would land in the data field and be turned into upper case.
    if (command->name == command::Pool) {
        job.poolAction = args.value(1);
        job.poolUrl = args.value(2);
        return withOptions(p, o, job);
    }
    // Past the count check, value(1) is empty just for commands that take no argument. The row's
    // takesFile decides whether it is a file or a page, so a new file command needs that flag and
    // no change here.
    if (command->takesFile)
        job.file = args.value(1);
    else
        job.values.page = args.value(1);
    // The console's data boxes take hex digits in upper case.
    job.values.data = args.value(2).toUpper();
    return withOptions(p, o, job);
}

// Shared by main(), for errors found while parsing, and runJob(), for a command that is not in the
// table. It writes the reason and a pointer to the help, and returns the status for the caller to
// pass on; it does not exit.
int usageError(const QString &why)
{
    err(why);
    err(QStringLiteral("try '%1 --help'").arg(texts::Program));
    return exitcode::Usage;
}

} // namespace tavo::cli
