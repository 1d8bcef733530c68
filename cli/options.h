#pragma once

#include "core/timings.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// What one run is asked to do, as the command line says it.
struct Job {
    QString command; // as typed, and as reported
    PanelValues values;
    LineChoice line;
    bool json = false;
    std::optional<QString> settingsFile; // none: the console's Settings.INI
    bool log = false;                    // --log: the console's own log
    std::optional<QString> logFile;      // --log-file; an empty one logs nothing
    bool yes = false;                    // lock without asking
    bool verify = false;
    bool fullWait = false;
    int count = 0; // watch: good reads (with events: arrivals) before it ends; 0: until stopped
    bool unique = false;
    bool events = false; // watch: a line when a tag arrives and when it leaves
    bool reopen = true;
    int intervalMs = core::timing::ContinuousReadMs;
    // Tag images: the image file restore and diff read.
    QString file;
    std::optional<QString> output; // dump --output
    bool withPassword = false;     // dump: page 01 in the image
    bool force = false;            // dump: an existing output replaced
    bool dryRun = false;           // restore: the plan printed, only reads sent
    bool otherTag = false;         // restore: an image of another tag written anyway
    bool applyLocks = false;       // restore: the pages the image marks locked locked too
    // batch
    std::optional<QString> valuesFile;
    std::optional<QString> counter; // START or START+STEP
    QString resultsFile;
    bool lock = false;
    int retries = 0;
    bool stopOnFail = false;
    int noReaderAfterMs = 5000;
    // pool, and batch --pool
    std::optional<QString> pool; // batch: the database's URL
    QString poolAction;          // pool: init, status, export, settle
    QString poolUrl;
    QString poolPage; // pool init --page
    bool csv = false; // pool export --csv
    QString station;  // the name the records give this station; empty: host and device
};

// What the command line asks for: a job, a text to print and end with
// (--help, --version), or a usage error.
struct Parsed {
    enum class Kind { Run, Print, Usage };
    Kind kind = Kind::Usage;
    Job job;      // Run
    QString text; // Print: the text; Usage: what is wrong
};

// The arguments as QCoreApplication gives them, the program's name first.
Parsed parseArguments(const QStringList &arguments);

// What is wrong with the command line, and where to find how it goes, on
// standard error. The usage error's exit status.
int usageError(const QString &why);

} // namespace tavo::cli
