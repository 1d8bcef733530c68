#pragma once

#include "cli/options.h"
#include "cli/result.h"
#include "core/delay.h"
#include "core/logbook.h"
#include "core/settings.h"
#include "link/connection.h"
#include "link/readerport.h"
#include "transponder/operation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavo::cli {

// The operation's plan for these values, made without the line: the page
// the request goes to, or the refusal the operation would show.
transponder::Plan plan(const QString &command, const PanelValues &values);

class Session;
// The name a station's records carry: --station, else the host's name and
// the reader's device ("line3:/dev/ttyUSB0").
QString stationName(const Job &job, Session &session);

// One run of the tool: the line and the log, and the console's own
// Connection and operations working on them. It is the operations' front
// end (transponder::Front): their panel is the command line's values.
class Session : public transponder::Front {
public:
    // settings: the settings file as read at start.
    explicit Session(const core::SettingsFile &settings);
    ~Session() override;

    link::ReaderPort &port() { return m_port; }
    core::LogBook &log() { return m_log; }

    // Told each message box the console would show, as it would open; but
    // not a port that could not be opened: open() says why, with the way out,
    // once the line is chosen.
    void setMessageShown(std::function<void(const QString &)> shown) { m_messageShown = std::move(shown); }

    // How opening the line went: Success, NoReply (the search found no
    // reader), BadReply or NoReply (the remembered port's reader did not
    // answer well), or PortError; and the lines that say why, if any.
    struct Opened {
        int code = 0;
        QStringList why;
    };
    // A found-by-search reader has answered the version query already.
    Opened open(const LineChoice &choice);
    bool versionQueried() const { return m_version.has_value(); }
    // The program is to end: a search stops after the exchange under way,
    // and a pause between a watch's cycles ends at once.
    void cancel()
    {
        m_connection->cancel();
        m_pause.stop();
    }
    // Waits ms milliseconds, unless the program is to end.
    void pause(qint64 ms) { m_pause.wait(double(ms)); }
    // Every exchange waits until a complete frame is in, unless told to wait
    // the console's fixed time and judge what came in it as the console does.
    void setFullWait(bool full) { m_port.setReplyWait(full ? link::ReplyWait::Fixed : link::ReplyWait::UntilFrame); }

    // Whether the next exchange can go out on the line. A line that closed
    // itself (the reader unplugged) is told of once and, with reopen, opened
    // again by the same name; lostTold keeps whether the loss was told.
    bool lineIsUp(bool reopen, bool *lostTold, const std::function<void(const QString &)> &note);

    Result version();
    Result operation(const QString &command, const PanelValues &values);
    // The operation's outcome itself, for a command that judges it further.
    transponder::Outcome outcome(const QString &command, const PanelValues &values);

    // transponder::Front
    transponder::Panel panel() const override { return m_panel; }

private:
    // A port the search could not open, and why.
    struct RefusedPort {
        int port = 0;
        link::OpenErrorMessage message;
    };

    void connectReaderCheck();
    void shown(const QString &message);
    QStringList refusedPortsReport() const;

    link::ReaderPort m_port;
    core::LogBook m_log;
    core::SettingsFile m_settings;
    std::unique_ptr<link::Connection> m_connection;
    transponder::Panel m_panel;
    std::function<void(const QString &)> m_messageShown;
    QStringList m_messages;
    QList<RefusedPort> m_refused;
    int m_lastOpenError = 0;
    link::PortHolder m_lastOpenHolder;
    int m_portTried = 0;
    std::optional<link::VersionOutcome> m_version;
    core::StoppableDelay m_pause;
};

} // namespace tavo::cli
