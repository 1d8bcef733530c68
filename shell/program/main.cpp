#include "shell/core/appfolders.h"
#include "shell/core/stopsignals.h"
#include "shell/program/program.h"
#include "shell/program/programtexts.h"
#include "tavoversion.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>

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
} // namespace

int main(int argc, char *argv[])
{
    if (!hasDisplay()) {
        std::fprintf(stderr, "%s\n", qPrintable(tavo::program::texts::NoDisplay));
        return 2;
    }
    QApplication app(argc, argv);
    // The name names the user's settings folder (~/.config/tavo) and, on X11,
    // the window class the desktop entry's StartupWMClass matches.
    QApplication::setApplicationName(QStringLiteral("tavo"));
    QApplication::setApplicationVersion(QString::fromLatin1(tavo::build::Version));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavo"));
    // Built in, so a build tree that was never installed shows it too.
    QIcon icon;
    for (QDirIterator it(QStringLiteral(":/icons/hicolor"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        icon.addFile(it.next());
    QApplication::setWindowIcon(icon);
    // Fusion paints the command buttons in their own colours on every desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false); // only Exit ends the program

    tavo::Program program(tavo::chooseAppFolders(tavo::standardPlaces(QCoreApplication::applicationDirPath())));
    const tavo::StopSignals stopSignals([&program] { program.Exit(); });
    // The start-up search runs inside the main loop, so an Exit chosen during
    // one of its waits can end the program like any later Exit.
    QTimer::singleShot(0, &program, &tavo::Program::StartUp);
    return app.exec();
}
