#pragma once

#include "link/versionquery.h"
#include "core/display.h"

#include <QString>

namespace tavo {
class LogBook;
class SettingsFile;
} // namespace tavo

namespace tavo::link {

class ReaderPort;

// What an operation shows instead of sending a frame that is not hex text.
Steps notHexRefusal();

// The port's life and the reader check: opening the port the selector names,
// the version query, the search at start-up, and the operator's port pick.
class Connection {
public:
    // settings is the file as read at start; it must outlive the connection.
    Connection(Display &display, ReaderPort &port, LogBook &log, const SettingsFile &settings);

    // 0 open, 1 invalid port number, 3 any other error (already shown).
    int OpenCommPort();
    // 0 version shown, 1 bad block check, 2 no reply.
    int QueryReaderVersion();
    // The last version query's exchange, for a caller that reports the reply.
    const Exchange &lastVersionExchange() const { return m_lastVersionExchange; }

    // Start-up: the remembered port, else a search of ports 1 to 50.
    void discover();
    // The operator picked a port from the selector's list. While another
    // procedure holds the port the pick is refused and the selector goes
    // back to the port in use.
    void pickPort();

    // A device named outright (the command-line tool's --device) is opened
    // in place of the selector's port; having no port number, it is never
    // remembered in the settings file. Empty: the selector's port again.
    void setDevice(const QString &device) { m_device = device; }

    QString CurrentPort() const { return m_currentPort; }
    void setCurrentPort(const QString &port) { m_currentPort = port; }

    // The program is ending: a search or a query still inside a wait stops
    // there, opens no other port and remembers nothing.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    int openAttempt(bool mayReopen);

    Display &m_display;
    ReaderPort &m_port;
    LogBook &m_log;
    const SettingsFile &m_settings;
    QString m_currentPort;
    QString m_device;
    Exchange m_lastVersionExchange;
    bool m_cancelled = false;
};

} // namespace tavo::link
