#include "console/widgetcolours.h"
#include "core/appfolders.h"
#include "core/stopsignals.h"
#include "program/program.h"
#include "program/programtexts.h"
#include "tavoversion.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDirIterator>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {
// Without a display Qt would abort with a long message; say it in one line.
bool hasDisplay()
{
#ifdef Q_OS_LINUX
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

void say(FILE *stream, const QString &text) { std::fputs(qPrintable(text + QLatin1Char('\n')), stream); }

const QString Name = QStringLiteral("tavo");

// --help, --version and the display, answered before any window exists: they
// work without a display, and the manual page is made from them at build time.
// An exit status when the program ends here.
std::optional<int> answerBeforeTheWindow(QCommandLineParser &parser, int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's own options (-style, -platform) are unknown here; QApplication takes them.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, parser.helpText().replace(QStringLiteral("<executable_name>"), Name).trimmed());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        say(stdout, Name + QLatin1Char(' ') + QString::fromLatin1(tavo::build::Version));
        return 0;
    }
    if (!hasDisplay()) {
        say(stderr, tavo::program::texts::NoDisplay.arg(arguments.value(0, Name)));
        return 2;
    }
    return std::nullopt;
}
} // namespace

int main(int argc, char *argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(tavo::program::texts::Description);
    // Not addHelpOption(): its --help-all, with Qt's options, would need the application object.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, tavo::program::texts::HelpOption});
    parser.addVersionOption();
    if (const std::optional<int> status = answerBeforeTheWindow(parser, argc, argv))
        return *status;

    QApplication app(argc, argv);
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString why = parser.errorText().isEmpty() ? tavo::program::texts::NoArguments : parser.errorText();
        say(stderr, QStringLiteral("%1: %2\ntry '%1 --help'").arg(Name, why));
        return 2;
    }
    // The name names the user's settings folder (~/.config/tavo) and, on X11,
    // the window class the desktop entry's StartupWMClass matches.
    QApplication::setApplicationName(Name);
    QApplication::setApplicationVersion(QString::fromLatin1(tavo::build::Version));
    QGuiApplication::setDesktopFileName(Name);
    // Built in, so a build tree that was never installed shows it too.
    QIcon icon;
    for (QDirIterator it(QStringLiteral(":/icons/hicolor"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        icon.addFile(it.next());
    QApplication::setWindowIcon(icon);
    // The window's colours are the program's own on every desktop, dark themes
    // included.
    tavo::console::useOwnLook();
    QApplication::setQuitOnLastWindowClosed(false); // only Exit ends the program

    tavo::program::Program program(
        tavo::core::chooseAppFolders(tavo::core::standardPlaces(QCoreApplication::applicationDirPath())));
    const tavo::core::StopSignals stopSignals([&program] { program.Exit(); });
    // The start-up search runs inside the main loop, so an Exit chosen during
    // one of its waits can end the program like any later Exit.
    QTimer::singleShot(0, &program, &tavo::program::Program::StartUp);
    return app.exec();
}
