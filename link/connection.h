#pragma once

#include "link/linkstate.h"
#include "link/readerport.h"
#include "link/versionquery.h"

#include <QObject>
#include <QString>

namespace tavo::core {
class LogBook;
class SettingsFile;
} // namespace tavo::core

namespace tavo::link {

// Where a reader check ended: the port last opened or tried, and the state
// of the line there.
struct ReaderCheck {
    int port = 0;
    LinkState state = LinkState::NoReply;
};

// The port's life and the reader check: opening a port by its number, the
// version query, the search at start-up and the operator's port pick. It
// works on port numbers and reports what happens as it happens, on the
// signals below, so a front end shows each step while the next one waits
// (a message box holds the search until it is closed).
class Connection : public QObject {
    Q_OBJECT
public:
    // settings is the file as read at start; it must outlive the connection.
    Connection(ReaderPort &port, core::LogBook &log, const core::SettingsFile &settings, QObject *parent = nullptr);

    // Opens port number `port` (or the device set with setDevice): 0 open,
    // 1 no such port, 3 any other error (reported with openFailed).
    int OpenCommPort(int port);
    // Asks the reader on the open port for its version. A good reply makes
    // the port opened the one remembered in the settings file.
    VersionOutcome checkReader();

    // Start-up: the remembered port, else a search of ports 1 to 50.
    ReaderCheck discover(int rememberedPort);
    // The operator picked a port. While another procedure holds the port the
    // pick is refused (pickRefused) and nothing is opened.
    ReaderCheck pickPort(int port);
    // The operator picked a port while the search holds the line: the pick
    // wins. The search ends once the exchange under way has ended, tries no
    // other port and shows no closing box; the pick is the caller's to carry
    // out then. Outside a search it changes nothing.
    void yieldToPick() { m_pickWaits = m_searching; }

    // A device named outright (the command-line tool's --device) is opened
    // in place of a port number's; having no number, it is never remembered.
    void setDevice(const QString &device) { m_device = device; }

    // The port number last opened (or tried); 0 before any.
    int CurrentPort() const { return m_currentPort; }
    void setCurrentPort(int port) { m_currentPort = port; }

    // The program is ending: a search or a query still inside a wait stops
    // there, opens no other port and remembers nothing.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

signals:
    // The search is about to try port n.
    void portTried(int port);
    // The line's state changed: an open failed, or a reply was judged.
    void linkChanged(tavo::link::LinkState state);
    // An open ended, whether it worked or failed with an error that was
    // reported (not for a port that does not exist).
    void openEnded();
    // The port could not be opened for a reason other than its absence; the
    // system's error number and, for a port another process holds, that
    // process when it is known.
    void openFailed(int errorCode, const tavo::link::PortHolder &holder);
    // A version query is about to send its request.
    void versionQueryStarted();
    // A version query's outcome, for the port that was opened.
    void versionChecked(const tavo::link::VersionOutcome &outcome, int port);
    // Start-up opened the remembered port, but no reader answered there.
    void readerNotConnected();
    // The search tried every port and found no reader.
    void noReaderFound();
    // A pick that another procedure's use of the port kept from being carried out.
    void pickRefused(int currentPort);
    // The picked port could not be opened.
    void pickFailed(int port);
    // The picked port opened, but no reader answered there.
    void noResponseFromReader();

private:
    int openAttempt(int port, bool mayReopen);
    ReaderCheck ended() const { return {m_currentPort, m_state}; }
    bool searchStopped() const { return m_cancelled || m_pickWaits; }
    void setState(LinkState state);

    ReaderPort &m_port;
    core::LogBook &m_log;
    const core::SettingsFile &m_settings;
    int m_currentPort = 0;
    LinkState m_state = LinkState::NoReply;
    QString m_device;
    bool m_cancelled = false;
    bool m_searching = false;
    bool m_pickWaits = false;
};

} // namespace tavo::link
