// pellix-sim: a virtual Pellix reader with a tray of tags, served on a
// pseudo-terminal so the console can be run and tried without the hardware.

#include "sim/tagitems.h"
#include "sim/virtualreader.h"
#include "tavoversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The exit status when the arguments are refused, before the line is opened; 0 is left for --help,
// --version and a normal end.
constexpr int UsageError = 2;
// The exit status when the arguments were good but the signal watch or the reader's line could not
// be set up.
constexpr int StartError = 1;
constexpr int MaxDelayMs = 60000;
// The limit counts tag 1 and the --tag tags too, not just the blank ones that --tray adds.
constexpr int MaxTrayTags = 1000;

// At file scope because a signal handler is passed nothing but the signal number. onSignal writes
// to end 0 and the notifier in main reads end 1; both are -1 until watchSignals has made the pair.
int signalPipe[2] = {-1, -1};

// Runs in the middle of whatever the signal interrupted, so it may only make async-signal-safe
// calls: write() is one, Qt's functions are not. The byte wakes the event loop, which then does
// the real work.
void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
}

// An empty text prints nothing at all, so a command with no answer leaves no blank line.
void say(const QString &text)
{
    if (text.isEmpty())
        return;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Into a pipe or a file stdout is block-buffered; without the flush a script waiting for a
    // line would not see it in time.
    std::fflush(stdout);
}

void complain(const QString &text)
{
    std::fputs(("pellix-sim: " + text + '\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Exactly two characters are taken: "1F" gives 31, while "5" and "1FF" give nothing. The length
// check also keeps the value within 0 to 255, so the narrowing cast loses nothing.
std::optional<quint8> hexByte(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (text.size() != 2 || !ok)
        return std::nullopt;
    return quint8(value);
}

// Accepts one or two characters, so "3" and "03" both give page 3, but "003" does not. A number in
// range still fails when the model has no such page.
std::optional<int> pageNumber(const QString &text)
{
    bool ok = false;
    const int page = text.toInt(&ok, 10);
    if (text.isEmpty() || text.size() > 2 || !ok || !tavo::sim::ReaderModel::hasPage(page))
        return std::nullopt;
    return page;
}

// Two upper-case digits a byte with nothing between them: the bytes 0A FF become "0AFF".
QString hexText(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// Tags 2, 3, ... from each --tag in turn, then blank ones up to --tray; an
// error text when one is wrong.
QString applyTray(const QCommandLineParser &parser, tavo::sim::ReaderModel &model)
{
    for (const QString &items : parser.values(QStringLiteral("tag"))) {
        QString error;
        if (model.addTagFromItems(items, &error) == 0)
            return QStringLiteral("--tag %1: %2").arg(items, error);
    }
    if (!parser.isSet(QStringLiteral("tray")))
        return {};
    const QString text = parser.value(QStringLiteral("tray"));
    bool ok = false;
    const int count = text.toInt(&ok);
    // toInt alone would also take a sign or surrounding spaces, so "+5" has to be caught here. An
    // empty text passes all_of, which is why it is tested separately below; a number too big for
    // int shows up as ok being false.
    const bool digits = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (text.isEmpty() || !digits || !ok || count < 1 || count > MaxTrayTags)
        return QStringLiteral("--tray %1: give the number of tags in the tray, 1 to %2").arg(text).arg(MaxTrayTags);
    // --tray gives the total, not the number to add, and tags are never taken away to reach it.
    // With two --tag options there are already three tags, so --tray 2 is refused.
    if (count < model.tagCount())
        return QStringLiteral("--tray %1: tag 1 and the --tag options make %2 tags already")
            .arg(text)
            .arg(model.tagCount());
    // With tag 1 and two --tag tags, --tray 5 adds two blank ones; --tray 3 adds none.
    while (model.tagCount() < count)
        model.addBlankTag();
    return {};
}

// The starting state from the options; an error text when one is wrong.
QString applyOptions(const QCommandLineParser &parser, tavo::sim::VirtualReader &reader)
{
    // Each option is put into the model as soon as it is checked, so an error can leave the model
    // partly changed. That is harmless only because main ends on an error before the reader is
    // started.
    tavo::sim::ReaderModel &model = reader.model();
    for (const QString &assignment : parser.values(QStringLiteral("page"))) {
        // Splits at the first equals sign: "08=1234" gives page 8 and the text "1234". Without
        // one, indexOf gives -1 and left(-1) is the whole text, so eq has to be tested as well as
        // the page.
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        const std::optional<int> page = pageNumber(assignment.left(eq));
        if (eq < 0 || !page)
            return QStringLiteral("--page %1: give NN=HEX with NN one of 01 02 03 08 09 10 11 12").arg(assignment);
        if (!model.setPageText(*page, assignment.mid(eq + 1)))
            return QStringLiteral("--page %1: page %2 takes %3 hex digits")
                .arg(assignment)
                .arg(*page, 2, 10, QLatin1Char('0'))
                .arg(2 * tavo::sim::ReaderModel::pageSize(*page));
    }
    for (const QString &text : parser.values(QStringLiteral("locked"))) {
        const std::optional<int> page = pageNumber(text);
        if (!page)
            return QStringLiteral("--locked %1: not a page of the tag (01 02 03 08 09 10 11 12)").arg(text);
        // Locks are set after all the pages have been filled, whatever the order on the command
        // line.
        model.setLocked(*page, true);
    }
    if (parser.isSet(QStringLiteral("password"))) {
        const std::optional<quint8> password = hexByte(parser.value(QStringLiteral("password")));
        if (!password)
            return QStringLiteral("--password takes two hex digits");
        model.setPassword(*password);
    }
    if (parser.isSet(QStringLiteral("reader-version"))) {
        const std::optional<quint8> version = hexByte(parser.value(QStringLiteral("reader-version")));
        if (!version)
            return QStringLiteral("--reader-version takes two hex digits");
        model.setVersion(*version);
    }
    if (parser.isSet(QStringLiteral("reply-delay"))) {
        bool ok = false;
        const int ms = parser.value(QStringLiteral("reply-delay")).toInt(&ok);
        if (!ok || ms < 0 || ms > MaxDelayMs)
            return QStringLiteral("--reply-delay takes milliseconds from 0 to %1").arg(MaxDelayMs);
        reader.setReplyDelay(ms);
    }
    if (const QString error = applyTray(parser, model); !error.isEmpty())
        return error;
    // Set on every successful run, so the field's state follows the option and not what adding
    // tags may have left.
    model.setTagPresent(!parser.isSet(QStringLiteral("no-tag")));
    return {};
}

// The log to answer from; an error text when it cannot be used.
QString applyReplay(const QCommandLineParser &parser, tavo::sim::VirtualReader &reader)
{
    // An empty result means success here as well, so a plain run without either replay option
    // leaves the reader answering from its model.
    if (!parser.isSet(QStringLiteral("replay")))
        return parser.isSet(QStringLiteral("unlogged-start")) ? QStringLiteral("--unlogged-start goes with --replay")
                                                              : QString();
    // The tag's starting state would be silently ignored: the log answers for the tag.
    for (const char *tagOption : {"password", "page", "locked", "no-tag", "tag", "tray"}) {
        // Only options that describe tags are refused; --reader-version and --reply-delay may be
        // combined with a replay.
        if (parser.isSet(QLatin1String(tagOption)))
            return QStringLiteral("--replay answers from the log: --%1 does not go with it").arg(tagOption);
    }
    QString error;
    const std::optional<tavo::sim::ReplayLog> log =
        tavo::sim::ReplayLog::load(parser.value(QStringLiteral("replay")), &error);
    if (!log)
        return QStringLiteral("--replay ") + error;
    using Start = tavo::sim::VirtualReader::ReplayStart;
    reader.setReplay(*log, parser.isSet(QStringLiteral("unlogged-start")) ? Start::Unlogged : Start::Logged);
    return {};
}

// The socket pair has to exist before the handlers are installed, since onSignal writes to it
// without checking. On failure no handler has been changed.
bool watchSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts carry on where the system can restart them,
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // A closed stdout must not kill us before the link is removed.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

} // namespace

// The order matters: arguments are settled first, then signals are watched, then the line is
// opened, and only then are the notifiers made and the loop entered. Everything the lambdas
// capture by reference lives in this function until the loop has ended.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellix-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tavo::build::Version));

    QCommandLineParser parser;
    // The commands indented under their heading, as --help lists options (and
    // as help2man then lays them out in the manual page).
    QString commands = tavo::sim::VirtualReader::helpText();
    // In multiline mode the pattern matches the empty spot at the start of each line, so "a\nb"
    // becomes "  a\n  b".
    commands.replace(QRegularExpression(QStringLiteral("^"), QRegularExpression::MultilineOption),
                     QStringLiteral("  "));
    parser.setApplicationDescription(
        QStringLiteral("Virtual Pellix reader with a tray of tags, on a pseudo-terminal.\n\n"
                       "Commands on standard input:\n") +
        commands);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("link"), QStringLiteral("Make a symbolic link to the reader's line at PATH (required)."),
         QStringLiteral("PATH")},
        {QStringLiteral("reader-version"), QStringLiteral("The reader's version byte (default 14)."),
         QStringLiteral("HH")},
        {QStringLiteral("password"), QStringLiteral("Tag 1's password, FF for none (default FF)."),
         QStringLiteral("HH")},
        {QStringLiteral("page"),
         QStringLiteral("Starting contents of a page of tag 1, as the console shows them (repeatable)."),
         QStringLiteral("NN=HEX")},
        {QStringLiteral("locked"),
         QStringLiteral("Start with the page of tag 1 locked (repeatable; page 03 always is)."), QStringLiteral("NN")},
        {QStringLiteral("no-tag"), QStringLiteral("Start with no tag in the field (tag 1 is there otherwise).")},
        {QStringLiteral("tag"),
         QStringLiteral(
             "Another tag in the tray, tag 2 for the first --tag and so on (repeatable). ITEMS is "
             "ITEM[,ITEM...] of %1; what it leaves out is as on a blank tag, whose serial number no other tag holds.")
             .arg(tavo::sim::tagItemNames()),
         QStringLiteral("ITEMS")},
        {QStringLiteral("tray"),
         QStringLiteral("Blank tags, each with a serial number of its own, after tag 1 and the --tag tags, up to N "
                        "tags in all (1 to %1).")
             .arg(MaxTrayTags),
         QStringLiteral("N")},
        {QStringLiteral("reply-delay"),
         QStringLiteral("Milliseconds between a request and its reply (default %1).")
             .arg(tavo::sim::VirtualReader::DefaultReplyDelayMs),
         QStringLiteral("MS")},
        {QStringLiteral("verbose"), QStringLiteral("Print every request (>) and reply (<) as hex.")},
        {QStringLiteral("replay"),
         QStringLiteral("Answer every request with the reply a log of the console or tavo-cli holds for it, "
                        "in the log's order, instead of from the tag."),
         QStringLiteral("LOG")},
        {QStringLiteral("unlogged-start"),
         QStringLiteral("With --replay: the first reader check is the replayed program's own, made before its log "
                        "could be on (the console's search at start), and is answered as the reader answers; "
                        "the logged checks get the log's answers in their turn.")},
    });
    // parse() only reports, whereas process() would print and exit by itself. That leaves the
    // wording, the exit status and the order of the checks below to this function.
    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        return UsageError;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // Trimmed because say() adds the line end itself.
        say(parser.helpText().trimmed());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("unexpected argument ") + parser.positionalArguments().first());
        return UsageError;
    }
    // After the argument check, so the old "--version HH" for the reader's byte is refused, not obeyed.
    if (parser.isSet(QStringLiteral("version"))) {
        say(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return 0;
    }
    // value() is empty for an option that was not given, so a missing --link and an empty PATH are
    // refused alike.
    const QString linkPath = parser.value(QStringLiteral("link"));
    if (linkPath.isEmpty()) {
        complain(QStringLiteral("--link PATH is required (try --help)"));
        return UsageError;
    }

    tavo::sim::VirtualReader reader;
    if (const QString error = applyOptions(parser, reader); !error.isEmpty()) {
        complain(error);
        return UsageError;
    }
    if (const QString error = applyReplay(parser, reader); !error.isEmpty()) {
        complain(error);
        return UsageError;
    }
    // Before start(), so a signal that arrives while the line is being set up is not fatal: its
    // byte waits in the socket until the loop runs, and the program then ends through stop().
    if (!watchSignals()) {
        complain(QStringLiteral("cannot watch for signals"));
        return StartError;
    }
    if (!reader.start(linkPath)) {
        complain(reader.errorString());
        return StartError;
    }
    // Queued, so the code that emits the signal finishes first and the quit is handled on a later
    // turn of the loop.
    QObject::connect(&reader, &tavo::sim::VirtualReader::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Reported even without --verbose, unlike ordinary traffic.
    QObject::connect(&reader, &tavo::sim::VirtualReader::requestUnanswered,
                     [](const QByteArray &frame, const QString &why) {
                         say(QStringLiteral("no reply (%1): > %2").arg(why, hexText(frame)));
                     });
    if (parser.isSet(QStringLiteral("verbose"))) {
        QObject::connect(&reader, &tavo::sim::VirtualReader::requestReceived,
                         [](const QByteArray &frame) { say(QStringLiteral("> ") + hexText(frame)); });
        QObject::connect(&reader, &tavo::sim::VirtualReader::replySent,
                         [](const QByteArray &bytes) { say(QStringLiteral("< ") + hexText(bytes)); });
    }

    QSocketNotifier signalNotifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        // Takes the byte out, or the notifier would keep firing. Its value is not looked at, as
        // the three watched signals all end the program the same way.
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[1], &byte, 1);
        app.quit();
    });

    // Commands come line by line; at the end of input (stdin at /dev/null
    // when started in the background) the reader simply keeps serving.
    QByteArray pendingInput;
    std::optional<QSocketNotifier> input;
    // F_GETFD fails when descriptor 0 is not open; there is then nothing to watch and input stays
    // empty.
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1) {
        input.emplace(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&*input, &QSocketNotifier::activated, &app, [&] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                // At end of input the descriptor stays readable for good, so the notifier would
                // fire without pause unless disabled. EINTR and EAGAIN pass, so those leave it on
                // for another try.
                if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    input->setEnabled(false);
                return;
            }
            pendingInput.append(buffer, n);
            // One read may hold part of a line or several lines. After "ab\ncd" the command "ab"
            // is carried out and "cd" waits for the rest of its line.
            qsizetype end;
            while ((end = pendingInput.indexOf('\n')) >= 0) {
                // Decoded only once the line is complete, so a multi-byte character split between
                // two reads still comes out whole.
                const QString line = QString::fromLocal8Bit(pendingInput.left(end));
                pendingInput.remove(0, end + 1);
                say(reader.command(line));
            }
        });
    }

    if (reader.isReplaying())
        say(tavo::sim::VirtualReader::replayText(*reader.replay()));
    // Comes after the line is open and the handlers are connected, so a script can wait for this
    // text before using the link.
    say(QStringLiteral("pellix-sim listening: %1 -> %2").arg(reader.linkPath(), reader.slavePath()));
    const int status = app.exec();
    // Both the quit request and the watched signals leave through the loop, so they all reach this
    // call.
    reader.stop();
    return status;
}
