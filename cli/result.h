#pragma once

#include "cli/headlessdisplay.h"
#include "link/exchange.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tavo::cli {

// One result as the tool reports it: on a line for people, or as JSON.
struct Result {
    QString command;
    QString page;
    QString outcome;
    QString response; // txtResp as the console would show it
    QString status;   // the status text within it, when the tag answered
    QList<QPair<QString, QString>> fields;
    QString reply; // the reply's hex text
    qint64 elapsedMs = 0;
    QStringList messages;
    int exitCode = 0;
};

// Judges a tag operation from the exchange it made and what it showed.
// The successes: a read that found the page (locked or not), a write the tag
// reports as programmed, a lock the tag reports as locked.
Result judgeOperation(const QString &command, const std::optional<link::Exchange> &ex, const HeadlessDisplay &display);
// Judges the version query from QueryReaderVersion's result.
Result judgeVersion(int queryResult, const std::optional<link::Exchange> &ex, const HeadlessDisplay &display);

// A command that ended before or beside the tag's answer: the port or the
// log failed, a lock was not confirmed, the line closed. messages say why.
Result failure(const QString &command, const QString &outcome, int exitCode, const QStringList &messages);

// The data fields an operation filled, by name (password, data, manufacturer, serial).
QList<QPair<QString, QString>> shownFields(const HeadlessDisplay &display);

QByteArray toJson(const Result &r);
QString toText(const Result &r);

} // namespace tavo::cli
