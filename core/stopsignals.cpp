/*
 * Turns SIGTERM, SIGINT and SIGHUP into a callback run from the event loop. The handler sends the
 * signal number through a process-wide socket pair, and a notifier on the other end wakes the
 * reader that calls back.
 */
#include "core/stopsignals.h"

#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavo::core {

namespace {
// A signal handler may only write to a descriptor; the window's thread reads
// the other end when its event loop (or a wait's nested loop) runs.
int g_pipe[2] = {-1, -1};

extern "C" void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}
} // namespace

StopSignals::StopSignals(std::function<void()> onStop, QObject *parent) : QObject(parent), m_onStop(std::move(onStop))
{
    // Without the pair no handler is installed, so the signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // Default actions come back before the descriptors close, so no later signal writes to a
    // closed one.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void StopSignals::readSignal()
{
    char bytes[16];
    ssize_t got = 0;
    // Non-blocking reads empty the socket, so signals that piled up give one callback: 15 then 2
    // leaves 2 in m_lastSignal.
    while ((got = ::read(g_pipe[1], bytes, sizeof bytes)) > 0)
        m_lastSignal = bytes[got - 1];
    if (m_onStop)
        m_onStop();
}

} // namespace tavo::core
