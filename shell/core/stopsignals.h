#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tavo {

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

private:
    void readSignal();

    std::function<void()> m_onStop;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavo
