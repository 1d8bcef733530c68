#pragma once

#include "link/exchange.h"
#include "tests/transponder/tagreplies.h"
#include "transponder/operation.h"

#include <QTest>

#include <optional>
#include <utility>

// The rows of an operation's two tables: what a panel plans (the request, or
// the refusal), and what a reply to that request turns into (the outcome, in
// the tag's and the reader's terms). No control, colour or cue here: those
// are the console's.
namespace outcomerows {

using tavo::link::Exchange;
using tavo::transponder::Outcome;
using tavo::transponder::Panel;
using tavo::transponder::Refusal;
using tavo::transponder::ReplyKind;
using tavo::transponder::TagFields;

struct PlanRow {
    Panel panel;
    QString page;  // as sent and logged
    QString title; // the log's title line; empty when refused
    QString frame; // the whole frame; empty when refused
    std::optional<Refusal> refusal;
};

struct DecodeRow {
    Panel asked;              // the panel the request was planned from
    std::optional<Panel> now; // the panel after the wait; `asked` when unset
    Exchange exchange;
    ReplyKind kind = ReplyKind::Answered;
    QString page;
    QString response;
    QString status;
    bool success = false;
    TagFields fields;
};

inline Refusal failure(const QString &text) { return {Refusal::Kind::Failure, text}; }
inline Refusal hint(const QString &text) { return {Refusal::Kind::Hint, text}; }

// Page texts the tag has no address for, as typed and as padded: a read or a
// lock of one would reach page 01 instead.
inline const QList<std::pair<QString, QString>> UnknownPages{{"5", "05"},  {"05", "05"}, {"13", "13"}, {"99", "99"},
                                                             {"AB", "AB"}, {"0", "00"},  {"", ""},     {"8 ", "8 "}};

// What an operation calls the replies that carry no tag answer.
struct UnansweredTexts {
    QString badBlockCheck;
    QString noTag;
    QString badTagCrc;
};

// The rows of the replies without a tag answer, to the request `asked`
// plans for `page`: every operation meets them alike but for their texts.
// `contents` and `status` make the answer whose CRC is spoilt.
inline void addUnansweredRows(const Panel &asked, const QString &page, const QString &contents, const QString &status,
                              const UnansweredTexts &texts)
{
    using namespace tagreplies;
    const auto row = [&](const char *name, const Exchange &exchange, ReplyKind kind, const QString &response) {
        QTest::newRow(name) << DecodeRow{
            .asked = asked, .exchange = exchange, .kind = kind, .page = page, .response = response};
    };
    row("bad block check", {tavo::link::ExchangeOutcome::BadBlockCheck, "010203"}, ReplyKind::BadBlockCheck,
        texts.badBlockCheck);
    row("no tag", answered("01010302"), ReplyKind::NoTag, texts.noTag);
    row("bad crc", badCrcAnswer(contents, status), ReplyKind::BadTagCrc, texts.badTagCrc);
    row("three bytes", answered(framed("01")), ReplyKind::BadTagCrc, texts.badTagCrc);
    row("cut short behind a good crc", answered(framed("0B7E810C5B4F")), ReplyKind::BadTagCrc, texts.badTagCrc);
    row("empty reply text", answered(""), ReplyKind::BadTagCrc, texts.badTagCrc);
    row("odd reply text", answered("0101030"), ReplyKind::BadTagCrc, texts.badTagCrc);
    row("no reply", {}, ReplyKind::NoReply, QStringLiteral(" Timeout - No response"));
}

} // namespace outcomerows

Q_DECLARE_METATYPE(outcomerows::PlanRow)
Q_DECLARE_METATYPE(outcomerows::DecodeRow)

// QCOMPARE names the values it compares through these.
namespace tavo::transponder {
inline char *toString(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::NoReply: return qstrdup("NoReply");
    case ReplyKind::BadBlockCheck: return qstrdup("BadBlockCheck");
    case ReplyKind::NoTag: return qstrdup("NoTag");
    case ReplyKind::BadTagCrc: return qstrdup("BadTagCrc");
    case ReplyKind::Answered: return qstrdup("Answered");
    }
    return qstrdup("?");
}
inline char *toString(Refusal::Kind kind) { return qstrdup(kind == Refusal::Kind::Hint ? "Hint" : "Failure"); }
} // namespace tavo::transponder

namespace outcomerows {

// The current row of a plan table: a refusal sends nothing; a request
// carries the row's title and frame and waits the operations' 500 ms.
inline void verifyPlan(tavo::transponder::Planner plan)
{
    QFETCH(PlanRow, row);
    const tavo::transponder::Plan planned = plan(row.panel);
    QCOMPARE(planned.page, row.page);
    QCOMPARE(planned.refusal.has_value(), row.refusal.has_value());
    QCOMPARE(planned.request.has_value(), !row.refusal.has_value());
    if (row.refusal) {
        QCOMPARE(planned.refusal->kind, row.refusal->kind);
        QCOMPARE(planned.refusal->text, row.refusal->text);
        return;
    }
    QCOMPARE(planned.request->title, row.title);
    QCOMPARE(planned.request->frame, row.frame);
    QCOMPARE(planned.request->waitMs, 500);
}

// The tag's values, field by field, so that a failure names the field.
inline void verifyFields(const TagFields &shown, const TagFields &expected)
{
    QCOMPARE(shown.password, expected.password);
    QCOMPARE(shown.byte, expected.byte);
    QCOMPARE(shown.manufacturer, expected.manufacturer);
    QCOMPARE(shown.serial, expected.serial);
    QCOMPARE(shown.data, expected.data);
}

// The current row of a reply table: the reply to what `asked` planned,
// decoded against the panel as it is after the wait.
inline void verifyDecode(tavo::transponder::Planner plan, tavo::transponder::Decoder decode)
{
    QFETCH(DecodeRow, row);
    const tavo::transponder::Plan planned = plan(row.asked);
    QVERIFY(planned.request);
    const Outcome out = decode(planned, row.now.value_or(row.asked), row.exchange);
    QVERIFY(out.started);
    QVERIFY(!out.refusal);
    QCOMPARE(out.kind, row.kind);
    QCOMPARE(out.page, row.page);
    QCOMPARE(out.response, row.response);
    QCOMPARE(out.status, row.status);
    QCOMPARE(out.success, row.success);
    QCOMPARE(out.reply, row.exchange.reply);
    verifyFields(out.fields, row.fields);
}

} // namespace outcomerows
