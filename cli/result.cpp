#include "cli/result.h"

#include "cli/clitexts.h"
#include "link/linktexts.h"
#include "link/readerframes.h"
#include "core/controls.h"
#include "transponder/tagreply.h"
#include "transponder/tagtexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavo::cli {

namespace {
// The status texts that end a successful reply, per command.
QStringList successes(const QString &command)
{
    using namespace transponder;
    if (command == command::Read)
        return {readStatus::Unlocked, readStatus::ProgrammingOk, readStatus::Locked, readStatus::LongUnlocked,
                readStatus::LongLocked};
    if (command == command::Write)
        return {writeStatus::ProgrammedOk};
    if (command == command::Lock)
        return {lockStatus::Locked};
    return {};
}

QStringList failures(const QString &command)
{
    using namespace transponder;
    if (command == command::Read)
        return {readStatus::UnreliableProgramming, readStatus::UnreliablyLocked, readStatus::UnknownError,
                readStatus::LongUnknownError};
    if (command == command::Write)
        return {writeStatus::UnreliableProgramming, writeStatus::UnreliablyLocked, writeStatus::Unlocked,
                writeStatus::Locked, writeStatus::UnknownError};
    if (command == command::Lock)
        return {lockStatus::NotExecuted, lockStatus::LockingUnreliable, lockStatus::Unlocked, lockStatus::UnknownError};
    return {};
}

// The longest status text the response ends with (" Page Locked" is within
// "  Page Locked", so the longer one must win).
QString endingStatus(const QString &response, const QStringList &statuses)
{
    QString best;
    for (const QString &s : statuses)
        if (response.endsWith(s) && s.size() > best.size())
            best = s;
    return best;
}

QStringList messageTexts(const HeadlessDisplay &display)
{
    QStringList texts;
    for (const ShowMessage &m : display.messages())
        texts << m.text;
    return texts;
}

Result base(const QString &command, const std::optional<link::Exchange> &ex, const HeadlessDisplay &display)
{
    Result r;
    r.command = command;
    r.response = display.text(ctl::txtResp);
    r.messages = messageTexts(display);
    if (ex)
        r.reply = ex->reply;
    return r;
}

Result with(Result r, const QString &outcome, int code)
{
    r.outcome = outcome;
    r.exitCode = code;
    return r;
}
} // namespace

Result failure(const QString &command, const QString &outcome, int exitCode, const QStringList &messages)
{
    Result r;
    r.command = command;
    r.messages = messages;
    return with(r, outcome, exitCode);
}

QList<QPair<QString, QString>> shownFields(const HeadlessDisplay &display)
{
    static const QList<QPair<QString, QString>> names{
        {ctl::txtPWD, QStringLiteral("password")},    {ctl::txtData2, QStringLiteral("data")},
        {ctl::txtData10, QStringLiteral("data")},     {ctl::txtCode, QStringLiteral("manufacturer")},
        {ctl::txtSerialNo, QStringLiteral("serial")},
    };
    QList<QPair<QString, QString>> fields;
    const QStringList changed = display.changedTexts();
    for (const auto &[control, name] : names)
        if (changed.contains(control))
            fields.append({name, display.text(control)});
    return fields;
}

Result judgeOperation(const QString &command, const std::optional<link::Exchange> &ex, const HeadlessDisplay &display)
{
    Result r = base(command, ex, display);
    if (!ex)
        return with(r, outcome::NotSent, exitcode::Usage);
    switch (ex->outcome) {
    case link::ExchangeOutcome::NoReply: return with(r, outcome::NoReply, exitcode::NoReply);
    case link::ExchangeOutcome::BadBlockCheck: return with(r, outcome::BadBlockCheck, exitcode::BadReply);
    case link::ExchangeOutcome::Answered: break;
    }
    if (ex->reply == link::frames::NoTag)
        return with(r, outcome::NoTag, exitcode::NoTag);
    if (!transponder::detail::tagCrcGood(ex->reply))
        return with(r, outcome::BadTagCrc, exitcode::BadReply);
    r.fields = shownFields(display);
    r.status = endingStatus(r.response, successes(command));
    if (!r.status.isEmpty())
        return with(r, outcome::Ok, exitcode::Success);
    r.status = endingStatus(r.response, failures(command));
    return with(r, outcome::TagRefused, exitcode::TagRefused);
}

Result judgeVersion(int queryResult, const std::optional<link::Exchange> &ex, const HeadlessDisplay &display)
{
    Result r = base(command::Version, ex, display);
    switch (queryResult) {
    case 0:
        r.fields = {{QStringLiteral("version"), r.response.mid(link::texts::VersionPrefix.size())}};
        return with(r, outcome::Ok, exitcode::Success);
    case 1:
        r.response = display.text(ctl::txtVersion); // where the query shows a bad block check
        return with(r, outcome::BadBlockCheck, exitcode::BadReply);
    default: return with(r, outcome::NoReply, exitcode::NoReply);
    }
}

QByteArray toJson(const Result &r)
{
    QJsonObject data;
    for (const auto &[name, value] : r.fields)
        data.insert(name, value);
    QJsonObject o{{QStringLiteral("command"), r.command},
                  {QStringLiteral("outcome"), r.outcome},
                  {QStringLiteral("response"), r.response},
                  {QStringLiteral("status"), r.status},
                  {QStringLiteral("data"), data},
                  {QStringLiteral("reply"), r.reply},
                  {QStringLiteral("elapsedMs"), r.elapsedMs},
                  {QStringLiteral("exitCode"), r.exitCode}};
    if (!r.page.isEmpty())
        o.insert(QStringLiteral("page"), r.page);
    if (!r.messages.isEmpty())
        o.insert(QStringLiteral("messages"), QJsonArray::fromStringList(r.messages));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString toText(const Result &r)
{
    QString text = r.response;
    for (const auto &[name, value] : r.fields)
        text += QLatin1Char('\n') + name + QStringLiteral(": ") + value;
    return text;
}

} // namespace tavo::cli
