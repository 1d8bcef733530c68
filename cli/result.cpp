#include "cli/result.h"

#include "cli/clitexts.h"
#include "cli/output.h"
#include "link/linktexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace tavo::cli {

namespace {
using transponder::ReplyKind;

// r is a copy, so the caller's Result stays as it was and the returned one must be used.
Result with(Result r, const QString &outcome, int code)
{
    r.outcome = outcome;
    r.exitCode = code;
    return r;
}

// The outcome's name and exit code for a reply without a tag answer, or for
// one the tag gave (a success or not).
Result judged(Result r, ReplyKind kind, bool success)
{
    // success is looked at only for Answered; the other kinds return before it matters. Both kinds
    // of damaged reply share the exit code BadReply, and the outcome name tells them apart.
    switch (kind) {
    case ReplyKind::NoReply: return with(r, outcome::NoReply, exitcode::NoReply);
    case ReplyKind::BadBlockCheck: return with(r, outcome::BadBlockCheck, exitcode::BadReply);
    case ReplyKind::NoTag: return with(r, outcome::NoTag, exitcode::NoTag);
    case ReplyKind::BadTagCrc: return with(r, outcome::BadTagCrc, exitcode::BadReply);
    case ReplyKind::Answered: break;
    }
    return success ? with(r, outcome::Ok, exitcode::Success) : with(r, outcome::TagRefused, exitcode::TagRefused);
}

// The tag's values as tavo-cli reports them: a page holds a byte or five
// bytes of data, never both.
Fields tagFields(const transponder::TagFields &f)
{
    return {.password = f.password,
            .data = f.data.isEmpty() ? f.byte : f.data,
            .manufacturer = f.manufacturer,
            .serial = f.serial};
}

// The values reported, by name, in the order the text gives them.
QList<QPair<QString, QString>> named(const Fields &f)
{
    QList<QPair<QString, QString>> fields;
    const QPair<QString, QString> shownIfAny[] = {{QStringLiteral("password"), f.password},
                                                  {QStringLiteral("data"), f.data},
                                                  {QStringLiteral("manufacturer"), f.manufacturer},
                                                  {QStringLiteral("serial"), f.serial},
                                                  {QStringLiteral("version"), f.version}};
    for (const auto &field : shownIfAny) {
        if (!field.second.isEmpty())
            fields.append(field);
    }
    if (f.written)
        fields.append({QStringLiteral("written"), *f.written});
    if (f.read)
        fields.append({QStringLiteral("read"), *f.read});
    return fields;
}
} // namespace

Result fromOutcome(const QString &command, const transponder::Outcome &o)
{
    Result r;
    r.command = command;
    r.page = o.page;
    if (!o.started || o.refusal) {
        if (o.refusal)
            r.messages = {o.refusal->text};
        return with(r, outcome::NotSent, exitcode::Usage);
    }
    r.response = o.response;
    r.status = o.status;
    r.reply = o.reply;
    r.fields = tagFields(o.fields);
    if (o.kind == ReplyKind::NoReply)
        r.messages = {link::texts::Timeout};
    return judged(r, o.kind, o.success);
}

Result fromVersion(const link::VersionOutcome &o, const QStringList &messages)
{
    Result r;
    r.command = command::Version;
    r.reply = o.reply;
    r.messages = messages;
    switch (o.kind) {
    case link::ExchangeOutcome::Answered:
        r.response = o.version;
        r.fields.version = o.number;
        return with(r, outcome::Ok, exitcode::Success);
    case link::ExchangeOutcome::BadBlockCheck:
        r.response = link::texts::BadChecksum;
        return with(r, outcome::BadBlockCheck, exitcode::BadReply);
    case link::ExchangeOutcome::NoReply: break;
    }
    r.response = link::texts::Timeout;
    return with(r, outcome::NoReply, exitcode::NoReply);
}

Result fromCycle(const transponder::CycleOutcome &o)
{
    Result r;
    r.command = command::Watch;
    r.page = transponder::ContReadPage;
    r.reply = o.reply;
    r.status = o.status;
    // The line the response box gained: the tag's data, its status, no tag,
    // the timeout; none after a bad block check or tag CRC.
    r.response = o.line;
    r.fields = tagFields(o.fields);
    // A status other than the data status is the tag's, but not a success.
    return judged(r, o.kind, o.success);
}

// Response and fields stay empty, so the reason is in messages, which toJson writes and toText
// does not.
Result failure(const QString &command, const QString &outcome, int exitCode, const QStringList &messages)
{
    Result r;
    r.command = command;
    r.messages = messages;
    return with(r, outcome, exitCode);
}

QString timeText(const QDateTime &moment) { return moment.toUTC().toString(Qt::ISODateWithMs); }

QByteArray toJson(const Result &r)
{
    QJsonObject data;
    for (const auto &[name, value] : named(r.fields))
        data.insert(name, value);
    QJsonObject o{{QStringLiteral("command"), r.command},
                  {QStringLiteral("outcome"), r.outcome},
                  {QStringLiteral("response"), r.response},
                  {QStringLiteral("status"), r.status},
                  {QStringLiteral("data"), data},
                  {QStringLiteral("reply"), r.reply},
                  {QStringLiteral("elapsedMs"), r.elapsedMs},
                  {QStringLiteral("exitCode"), r.exitCode},
                  {QStringLiteral("time"), timeText(r.made)}};
    if (!r.page.isEmpty())
        o.insert(QStringLiteral("page"), r.page);
    if (!r.messages.isEmpty())
        o.insert(QStringLiteral("messages"), QJsonArray::fromStringList(r.messages));
    if (!r.readBack.isEmpty())
        o.insert(QStringLiteral("readBack"), r.readBack);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString toText(const Result &r)
{
    QString text = r.response;
    for (const auto &[name, value] : named(r.fields))
        text += QLatin1Char('\n') + name + QStringLiteral(": ") + value;
    return text;
}

void outJson(QJsonObject o, const QDateTime &made)
{
    o.insert(QStringLiteral("time"), timeText(made));
    out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void report(const Result &r, bool json)
{
    if (json)
        out(QString::fromUtf8(toJson(r)));
    else if (r.outcome != outcome::NotSent) // its message is on standard error already
        out(toText(r));
}

int fail(const Result &r, bool json)
{
    for (const QString &line : r.messages)
        err(line);
    if (json)
        out(QString::fromUtf8(toJson(r)));
    return r.exitCode;
}

int fail(const QString &command, const QString &outcome, int exitCode, const QStringList &why, bool json)
{
    return fail(failure(command, outcome, exitCode, why), json);
}

} // namespace tavo::cli
