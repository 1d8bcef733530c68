#include "cli/output.h"

#include "cli/clitexts.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace tavo::cli {

namespace {
// Set by the first write to standard output that failed.
bool g_outputFailed = false;
int g_outputError = 0;
} // namespace

void outText(const QByteArray &text)
{
    if (g_outputFailed)
        return; // the stream is broken: what follows would land out of order
    errno = 0;
    if (std::fputs(text.constData(), stdout) != EOF && std::fflush(stdout) != EOF)
        return;
    g_outputFailed = true;
    // A reader that went away is the end of a watch, not a failure.
    if (errno != EPIPE)
        g_outputError = errno ? errno : EIO;
}

void out(const QString &line) { outText((line + QLatin1Char('\n')).toLocal8Bit()); }

void err(const QString &text)
{
    std::fputs(qPrintable(texts::Program + QStringLiteral(": ") + withLineFeeds(text) + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

QString withLineFeeds(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QStringList terminalLines(const QString &text)
{
    return withLineFeeds(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool outputClosed()
{
    pollfd fd{STDOUT_FILENO, 0, 0};
    return g_outputFailed || (::poll(&fd, 1, 0) == 1 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0);
}

int outputError() { return g_outputError; }

} // namespace tavo::cli
