#include "cli/clitexts.h"
#include "cli/portlist.h"
#include "cli/session.h"
#include "link/readerport.h"
#include "shell/core/appfolders.h"
#include "shell/core/stopsignals.h"
#include "tavoversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

using namespace tavo;
using namespace tavo::cli;

namespace {

void out(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fputs(qPrintable(texts::Program + QStringLiteral(": ") + line + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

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
    "  write PAGE DATA            write a page (2 hex digits for pages 01/02, 10 for 08 to 12)\n"
    "  lock PAGE                  lock a page for good (asks first; --yes when not on a terminal)\n"
    "  watch                      continuous read of page 3, one line per tag, until Ctrl+C\n"
    "\n"
    "Exit status:\n"
    "  0 success, 1 the tag refused (status not a success), 2 usage error or request\n"
    "  refused before sending, 3 no reply from the reader, 4 no tag, 5 bad reply (block\n"
    "  check or tag CRC), 6 the port could not be opened, 7 the log could not be opened.";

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

int listPortsCommand(const QString &iniPath, const Options &o)
{
    const QList<PortEntry> ports = listPorts(iniPath);
    if (!o.json) {
        std::fputs(qPrintable(formatPorts(ports)), stdout);
        return exitcode::Success;
    }
    for (const PortEntry &e : ports) {
        QJsonObject obj{{QStringLiteral("command"), command::Ports},    {QStringLiteral("port"), e.number},
                        {QStringLiteral("device"), e.device},           {QStringLiteral("byId"), e.byId},
                        {QStringLiteral("description"), e.description}, {QStringLiteral("usb"), e.usbId}};
        out(QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)));
    }
    return exitcode::Success;
}

bool confirmLock(const QString &page, bool yes)
{
    if (yes)
        return true;
    if (!::isatty(0)) {
        err(texts::LockNeedsYes);
        return false;
    }
    std::fputs(qPrintable(texts::LockConfirm.arg(page)), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

bool isWholeNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same name as the console's: the same settings folder (~/.config/tavo).
    QCoreApplication::setApplicationName(QStringLiteral("tavo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::Version));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Use port number <n>, as in the console."), QStringLiteral("n"));
    const QCommandLineOption deviceOption(QStringLiteral("device"), QStringLiteral("Use the serial device <path>."),
                                          QStringLiteral("path"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Settings file (default: the console's Settings.INI)."),
                                            QStringLiteral("file"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
                                            QStringLiteral("Send the tag's password <hh> (ticks SELECT)."),
                                            QStringLiteral("hh"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("One JSON object per result."));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Append every exchange to the log."));
    const QCommandLineOption logFileOption(QStringLiteral("log-file"),
                                           QStringLiteral("Log to <path> (default: the console's TAVO-Log.txt)."),
                                           QStringLiteral("path"));
    const QCommandLineOption yesOption(QStringLiteral("yes"), QStringLiteral("Lock without asking."));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("watch: stop after <n> good reads."),
                                         QStringLiteral("n"));
    const QCommandLineOption uniqueOption(QStringLiteral("unique"), QStringLiteral("watch: show each tag once."));
    parser.addOptions({portOption, deviceOption, settingsOption, passwordOption, jsonOption, logOption, logFileOption,
                       yesOption, countOption, uniqueOption});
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
    int number = 0;
    if (parser.isSet(portOption) && !isWholeNumber(parser.value(portOption), &number))
        return usage(QStringLiteral("--port takes a port number"));
    int count = 0;
    if (parser.isSet(countOption) && (!isWholeNumber(parser.value(countOption), &count) || count < 1))
        return usage(QStringLiteral("--count takes a number of reads, 1 or more"));

    Options options;
    options.json = parser.isSet(jsonOption);

    const bool needFolders = !parser.isSet(settingsOption) || (parser.isSet(logOption) && !parser.isSet(logFileOption));
    const AppFolders folders =
        needFolders ? chooseAppFolders(standardPlaces(QCoreApplication::applicationDirPath())) : AppFolders{};
    const QString iniPath = parser.isSet(settingsOption) ? parser.value(settingsOption) : folders.iniPath;

    if (command == command::Ports)
        return listPortsCommand(iniPath, options);

    PanelValues values;
    if (args.size() > 1)
        values.page = args.at(1);
    if (args.size() > 2)
        values.data = args.at(2).toUpper(); // the console's data boxes take hex digits in upper case
    values.password = parser.value(passwordOption).toUpper();
    if (command == command::Lock && !confirmLock(values.page, parser.isSet(yesOption)))
        return exitcode::Usage;

    Session session(iniPath);
    // A port that cannot be opened is reported once the line is chosen, with its way out.
    const auto showMessage = [](Icon, const QString &text) {
        if (!link::isOpenErrorMessage(text))
            err(text);
    };
    // A port named outright that fails to open is reported below in one line.
    if (!parser.isSet(portOption) && !parser.isSet(deviceOption))
        session.display().setMessageShown(showMessage);
    if (parser.isSet(logOption) || parser.isSet(logFileOption)) {
        const QString logPath = parser.isSet(logFileOption) ? parser.value(logFileOption) : folders.logPath;
        QDir().mkpath(QFileInfo(logPath).absolutePath());
        QString why;
        if (!session.log().switchOn(logPath, &why)) {
            err(QStringLiteral("cannot open the log %1: %2").arg(logPath, why));
            return exitcode::LogError;
        }
        session.log().setWriteFailed(
            [](const QString &path, const QString &reason) { err(QStringLiteral("log %1: %2").arg(path, reason)); });
    }

    LineChoice line;
    line.device = parser.value(deviceOption);
    line.port = parser.isSet(portOption) ? QString::number(number) : QString();
    QString why;
    const int opened = session.open(line, &why);
    session.display().setMessageShown(showMessage);
    if (opened != exitcode::Success) {
        if (!why.isEmpty())
            err(why);
        if (command == command::Version && session.versionQueried() && opened != exitcode::PortError) {
            const Result r = session.version();
            report(r, options);
            return r.exitCode;
        }
        return opened;
    }

    if (command == command::Version) {
        const Result r = session.version();
        report(r, options);
        return r.exitCode;
    }
    if (command == command::Watch) {
        bool stop = false;
        const StopSignals stopSignals([&stop] { stop = true; });
        Session::WatchOptions watch;
        watch.count = count;
        watch.unique = parser.isSet(uniqueOption);
        watch.report = [&options](const Result &r) { report(r, options); };
        watch.stopRequested = [&stop] { return stop; };
        session.display().setMessageShown({}); // the timeout shows as a line of its own
        session.watch(watch);
        return exitcode::Success;
    }
    const Result r = session.operation(command, values);
    report(r, options);
    return r.exitCode;
}
