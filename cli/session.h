#pragma once

#include "cli/result.h"
#include "core/delay.h"
#include "core/logbook.h"
#include "core/settings.h"
#include "core/timings.h"
#include "link/connection.h"
#include "link/readerport.h"
#include "transponder/operation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavo::cli {

// How the reader's line is chosen: a device path, a port number, or (with
// neither) the remembered port and then the search, as the console starts.
struct LineChoice {
    QString device;
    int port = 0; // 0: none given
};

// The values an operation takes, as the console's boxes would hold them.
struct PanelValues {
    QString page;
    QString data;
    QString password; // empty: SELECT not ticked and the tag has no password (FF)
};

// One run of the tool: the line and the log, and the console's own
// Connection and operations working on them. It is the operations' front
// end (transponder::Front): their panel is the command line's values.
class Session : public transponder::Front {
public:
    // settings: the settings file as read at start.
    explicit Session(const core::SettingsFile &settings);
    ~Session() override;

    core::LogBook &log() { return m_log; }

    // Told each message box the console would show, as it would open.
    void setMessageShown(std::function<void(const QString &)> shown) { m_messageShown = std::move(shown); }

    // Opens the line. Success, NoReply (the search found no reader), BadReply
    // or NoReply (the remembered port's reader did not answer well), or
    // PortError. A found-by-search reader has answered the version query
    // already.
    int open(const LineChoice &choice, QString *error);
    bool versionQueried() const { return m_version.has_value(); }
    // The program is to end: a search stops after the exchange under way,
    // and a watch's wait between its cycles ends at once.
    void cancel()
    {
        m_connection->cancel();
        m_pause.stop();
    }
    // Every exchange waits until a complete frame is in, unless told to wait
    // the console's fixed time and judge what came in it as the console does.
    void setFullWait(bool full) { m_port.setReplyWait(full ? link::ReplyWait::Fixed : link::ReplyWait::UntilFrame); }

    Result version();
    Result operation(const QString &command, const PanelValues &values);
    // The operation's plan for these values, made without the line: the
    // page the request goes to, or the refusal the operation would show.
    transponder::Plan plan(const QString &command, const PanelValues &values);

    struct WatchOptions {
        int count = 0; // good reads before it ends; 0: until stopped
        bool unique = false;
        // When the line closes (the reader unplugged): open it again each
        // cycle, or end.
        bool reopen = true;
        // From the start of one cycle to the start of the next, at the least.
        int intervalMs = core::timing::ContinuousReadMs;
        std::function<void(const Result &)> report;
        // What the operator is told on the side: the line closed, it is back.
        std::function<void(const QString &)> note;
        std::function<bool()> stopRequested;
    };
    // The continuous read of page 3 until stopped, or until count good reads.
    // Success, or NoReply when the line closed and is not to be reopened.
    int watch(const WatchOptions &options);

    // transponder::Front
    transponder::Panel panel() const override { return m_panel; }

private:
    // A port the search could not open, and the message that said why.
    struct RefusedPort {
        int port = 0;
        QString message;
    };

    void connectReaderCheck();
    void shown(const QString &message);
    QString refusedPortsReport() const;
    // Whether the next cycle can send. A line that closed itself is told of
    // once and, if so asked, opened again by the same name each cycle.
    bool lineIsUp(const WatchOptions &options, bool *lostTold);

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
