#pragma once

class QEventLoop;

namespace tavo::core {

// Waits at least ms milliseconds on a monotonic clock while the event loop
// keeps the window alive. It sleeps in the event loop rather than spinning, so
// a wait costs no processor time. A wait of zero (or less) returns at once
// without processing any events.
void Delay(double ms);

// A wait that the program can end early, from a slot that runs inside it (a
// stop signal's): a loop that pauses between its steps for a long time still
// ends at once when asked to.
class StoppableDelay {
public:
    StoppableDelay() = default;
    StoppableDelay(const StoppableDelay &) = delete;
    StoppableDelay &operator=(const StoppableDelay &) = delete;

    // Waits as Delay does, unless stop() was called before or is called
    // during the wait. False when stopped.
    bool wait(double ms);
    // Ends the wait under way, and every later one at once.
    void stop();
    bool isStopped() const { return m_stopped; }

private:
    QEventLoop *m_loop = nullptr;
    bool m_stopped = false;
};

} // namespace tavo::core
