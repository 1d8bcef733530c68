#pragma once

#include "cli/headlessdisplay.h"
#include "cli/result.h"
#include "link/connection.h"
#include "link/readerport.h"
#include "core/logbook.h"
#include "core/settings.h"
#include "transponder/operationrunner.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavo::cli {

// How the reader's line is chosen: a device path, a port number, or (with
// neither) the remembered port and then the search, as the console starts.
struct LineChoice {
    QString device;
    QString port;
};

// The values an operation takes from the window's boxes.
struct PanelValues {
    QString page;
    QString data;
    QString password; // empty: SELECT not ticked and the tag has no password (FF)
};

// One run of the tool: the headless window, the line and the log, and the
// console's own Connection and operations working on them.
class Session {
public:
    // settings: the settings file as read at start.
    explicit Session(const SettingsFile &settings);
    ~Session();

    HeadlessDisplay &display() { return m_display; }
    LogBook &log() { return m_log; }

    // Opens the line. Success, NoReply (the search found no reader) or PortError.
    // A found-by-search reader has answered the version query already.
    int open(const LineChoice &choice, QString *error);
    bool versionQueried() const { return m_versionQueried; }
    // The program is to end: a search stops after the exchange under way.
    void cancel() { m_connection->cancel(); }

    Result version();
    Result operation(const QString &command, const PanelValues &values);
    // The operation's plan for these values, made without the line: the
    // page the request goes to, or the refusal the operation would show.
    transponder::Plan plan(const QString &command, const PanelValues &values);
    // A refused plan shown and judged as the operation reports it.
    Result refused(const QString &command, const transponder::Plan &plan);

    struct WatchOptions {
        int count = 0; // good reads before it ends; 0: until stopped
        bool unique = false;
        // When the line closes (the reader unplugged): open it again each
        // cycle, or end.
        bool reopen = true;
        std::function<void(const Result &)> report;
        // What the operator is told on the side: the line closed, it is back.
        std::function<void(const QString &)> note;
        std::function<bool()> stopRequested;
    };
    // The continuous read of page 3 until stopped, or until count good reads.
    // Success, or NoReply when the line closed and is not to be reopened.
    int watch(const WatchOptions &options);

private:
    struct Operation {
        transponder::Planner plan;
        transponder::Decoder decode;
        QString page;
    };
    // The window's boxes filled in for the command, as the operator would.
    Operation seed(const QString &command, const PanelValues &values);
    // Whether the next cycle can send. A line that closed itself is told of
    // once and, if so asked, opened again by the same name each cycle.
    bool lineIsUp(const WatchOptions &options, bool *lostTold);

    HeadlessDisplay m_display;
    link::ReaderPort m_port;
    LogBook m_log;
    SettingsFile m_settings;
    std::unique_ptr<link::Connection> m_connection;
    bool m_versionQueried = false;
    int m_lastQuery = 2;
};

} // namespace tavo::cli
