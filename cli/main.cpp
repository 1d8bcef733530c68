#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "tavoversion.h"

#include <QCoreApplication>

#include <csignal>
#include <cstring>

using namespace tavo::cli;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same name as the console's: the same settings folder (~/.config/tavo).
    QCoreApplication::setApplicationName(QStringLiteral("tavo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tavo::build::Version));
    qSetMessagePattern(texts::Program + QStringLiteral(": %{message}"));
    // A reader of the output that goes away is noticed where a write fails
    // (or by watch, before it writes), so the program ends in order.
    std::signal(SIGPIPE, SIG_IGN);

    const Parsed parsed = parseArguments(QCoreApplication::arguments());
    int code = exitcode::Success;
    // A signal that asked the program to end, for the end to be by it.
    int endingSignal = 0;
    switch (parsed.kind) {
    case Parsed::Kind::Print: out(parsed.text); break;
    case Parsed::Kind::Usage: code = usageError(parsed.text); break;
    case Parsed::Kind::Run: code = runJob(parsed.job, &endingSignal); break;
    }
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
