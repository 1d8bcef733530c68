#pragma once

#include "link/versionquery.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/operation.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavo::cli {

// The values a result reports, under these names. A value is reported (in
// JSON's "data", and on a line of its own in the text) when it is not empty;
// a verify's two values are reported even when empty.
struct Fields {
    QString password;               // page 01: the tag's password
    QString data;                   // page 02's byte, or the five bytes of pages 08 to 12
    QString manufacturer;           // page 03
    QString serial;                 // page 03
    QString version;                // the reader's version number, "1.4"
    std::optional<QString> written; // write --verify: what was written
    std::optional<QString> read;    // and what the page read back gave
};

// One result as the tool reports it: on a line for people, or as JSON.
struct Result {
    QString command;
    QString page;
    QString outcome;
    QString response; // the response line, as the console's response box shows it
    QString status;   // the status text within it, when the tag answered
    Fields fields;
    QString reply; // the reply's hex text
    qint64 elapsedMs = 0;
    QStringList messages; // the message boxes the console would have shown
    int exitCode = 0;
    QString readBack;                                 // write --verify: the outcome of a read-back that gave no page
    QDateTime made = QDateTime::currentDateTimeUtc(); // JSON's "time"
};

// A moment as every JSON result gives it: UTC with milliseconds,
// "2027-01-03T09:30:00.123Z".
QString timeText(const QDateTime &moment);

// A tag operation's outcome. The successes: a read that found the page
// (locked or not), a write the tag reports as programmed, a lock the tag
// reports as locked.
Result fromOutcome(const QString &command, const transponder::Outcome &o);
// The version query's outcome, and the message boxes shown on the way to it.
Result fromVersion(const link::VersionOutcome &o, const QStringList &messages);
// One continuous-read cycle: its data line, or what came instead.
Result fromCycle(const transponder::CycleOutcome &o);

// A command that ended before or beside the tag's answer: the port or the
// log failed, a lock was not confirmed, the line closed. messages say why,
// a line each.
Result failure(const QString &command, const QString &outcome, int exitCode, const QStringList &messages);

QByteArray toJson(const Result &r);
QString toText(const Result &r);
// A JSON result of a command's own shape (ports, diff, restore, a watch's
// event) on a line of standard output, with its "time".
void outJson(QJsonObject o, const QDateTime &made = QDateTime::currentDateTimeUtc());

// The result on standard output: as JSON, or as its text (a request refused
// before sending has its message on standard error and no text).
void report(const Result &r, bool json);
// A command that ended on something other than the tag's answer: the reason
// on standard error, and with --json the result too. Its exit status.
int fail(const Result &r, bool json);
int fail(const QString &command, const QString &outcome, int exitCode, const QStringList &why, bool json);

} // namespace tavo::cli
