#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tavo::core {

// Turns SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C in the
// terminal that started the console, the terminal closing) into a call of
// the given function on the window's thread, so the program ends through
// Exit and releases the port and the log, instead of dying in the middle of
// an exchange. One instance per process.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(std::function<void()> onStop, QObject *parent = nullptr);
    ~StopSignals() override;

    // The last of the signals that came, 0 before any: a program that ends
    // on one can end as killed by it once it has tidied up.
    int lastSignal() const { return m_lastSignal; }

private:
    void readSignal();

    std::function<void()> m_onStop;
    QSocketNotifier *m_notifier = nullptr;
    int m_lastSignal = 0;
};

} // namespace tavo::core
