#include "program.h"
#include "shelltexts.h"
#include "stopsignals.h"

#include <QApplication>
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
        std::fprintf(stderr, "%s\n", qPrintable(tavo::shell::texts::NoDisplay));
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVO"));
    // Fusion paints the command buttons in their own colours on every desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false); // only Exit ends the program

    tavo::Program program(QCoreApplication::applicationDirPath());
    const tavo::StopSignals stopSignals([&program] { program.Exit(); });
    // The start-up search runs inside the main loop, so an Exit chosen during
    // one of its waits can end the program like any later Exit.
    QTimer::singleShot(0, &program, &tavo::Program::StartUp);
    return app.exec();
}
