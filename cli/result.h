#pragma once

#include "link/versionquery.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/operation.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavo::cli {

// One result as the tool reports it: on a line for people, or as JSON.
struct Result {
    QString command;
    QString page;
    QString outcome;
    QString response; // the response line, as the console's response box shows it
    QString status;   // the status text within it, when the tag answered
    QList<QPair<QString, QString>> fields;
    QString reply; // the reply's hex text
    qint64 elapsedMs = 0;
    QStringList messages; // the message boxes the console would have shown
    int exitCode = 0;
};

// A tag operation's outcome. The successes: a read that found the page
// (locked or not), a write the tag reports as programmed, a lock the tag
// reports as locked.
Result fromOutcome(const QString &command, const transponder::Outcome &o);
// The version query's outcome, and the message boxes shown on the way to it.
Result fromVersion(const link::VersionOutcome &o, const QStringList &messages);
// One continuous-read cycle: its data line, or what came instead.
Result fromCycle(const transponder::CycleOutcome &o);

// A command that ended before or beside the tag's answer: the port or the
// log failed, a lock was not confirmed, the line closed. messages say why.
Result failure(const QString &command, const QString &outcome, int exitCode, const QStringList &messages);

QByteArray toJson(const Result &r);
QString toText(const Result &r);

} // namespace tavo::cli
