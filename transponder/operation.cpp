#include "transponder/operation.h"

#include "core/timings.h"
#include "link/hextext.h"
#include "link/linktexts.h"
#include "link/loggedexchange.h"
#include "link/readerframes.h"
#include "link/readerport.h"
#include "transponder/addressing.h"
#include "transponder/lockpage.h"
#include "transponder/readpage.h"
#include "transponder/tagcrc.h"
#include "transponder/tagtexts.h"
#include "transponder/writepage.h"

namespace tavo::transponder {

namespace {
constexpr int TagFirstByte = 5;
constexpr int TagCrcLastByte = 13;
constexpr int StatusByte = 11;
} // namespace

QString Panel::page(Operation op) const
{
    switch (op) {
    case Operation::Write: return writePage;
    case Operation::Lock: return lockPage;
    case Operation::Read: break;
    }
    return readPage;
}

ReplyKind classify(const link::Exchange &ex)
{
    switch (ex.outcome) {
    case link::ExchangeOutcome::NoReply: return ReplyKind::NoReply;
    case link::ExchangeOutcome::BadBlockCheck: return ReplyKind::BadBlockCheck;
    case link::ExchangeOutcome::Answered: break;
    }
    if (ex.reply == link::frames::NoTag)
        return ReplyKind::NoTag;
    return detail::tagCrcGood(ex.reply) ? ReplyKind::Answered : ReplyKind::BadTagCrc;
}

Outcome runOperation(const Context &context, Front &front, Planner plan, Decoder decode)
{
    const link::PortClaim claim = context.port.claim();
    if (!claim)
        return {};
    const Plan planned = plan(front.panel());
    Outcome refused{.operation = planned.operation, .started = true, .refusal = planned.refusal, .page = planned.page};
    if (!planned.request)
        return refused;
    if (!link::isHexText(planned.request->frame)) {
        refused.refusal = Refusal{Refusal::Kind::Failure, texts::NotHex};
        return refused;
    }
    front.sending(planned);
    const link::Exchange ex = link::exchangeLogged(context.port, context.log, *planned.request);
    // The panel is taken again: the operator may have changed it during the wait.
    return decode(planned, front.panel(), ex);
}

Planner plannerFor(Operation op)
{
    switch (op) {
    case Operation::Write: return planWritePage;
    case Operation::Lock: return planLockPage;
    case Operation::Read: break;
    }
    return planReadPage;
}

Decoder decoderFor(Operation op)
{
    switch (op) {
    case Operation::Write: return decodeWritePage;
    case Operation::Lock: return decodeLockPage;
    case Operation::Read: break;
    }
    return decodeReadPage;
}

namespace detail {

QString plannedPage(const QString &box) { return box.isEmpty() ? box : padPage(box); }

bool isPasswordText(const QString &pwd) { return pwd.size() == 2 && link::isHexText(pwd); }

QString withCrc(const QString &hex) { return hex + TagCrc(hex); }

Plan refused(Plan plan, Refusal::Kind kind, const QString &message)
{
    plan.request.reset();
    plan.refusal = Refusal{kind, message};
    return plan;
}

Plan requested(Plan plan, const QString &title, const QString &payload)
{
    plan.request = link::Request{title.arg(plan.page), link::BuildFrame(payload), core::timing::OperationWaitMs};
    return plan;
}

QString shownPage(const QString &boxNow, const QString &pageSent)
{
    return padPage(boxNow) == pageSent ? boxNow : pageSent;
}

QString replyBytes(const QString &reply, int first, int last)
{
    const QString bytes = link::hexBytes(reply, first, last);
    return bytes.size() == 2 * (last - first + 1) ? bytes : QString();
}

QString replyByte(const QString &reply, int n) { return replyBytes(reply, n, n); }

bool tagCrcGood(const QString &reply)
{
    const QString answer = replyBytes(reply, TagFirstByte, TagCrcLastByte);
    return !answer.isEmpty() && TagCrc(answer) == GoodTagCrc;
}

Outcome judged(const Plan &plan, const Panel &now, const link::Exchange &ex, const UnansweredTexts &texts)
{
    Outcome out{.operation = plan.operation,
                .started = true,
                .kind = classify(ex),
                .page = plan.page,
                .reply = ex.reply,
                .selectAfter = now.select};
    switch (out.kind) {
    case ReplyKind::NoReply: out.response = link::texts::Timeout; break;
    case ReplyKind::BadBlockCheck: out.response = texts.badBlockCheck; break;
    case ReplyKind::NoTag: out.response = texts.noTag; break;
    case ReplyKind::BadTagCrc: out.response = texts.badTagCrc; break;
    case ReplyKind::Answered: break;
    }
    return out;
}

int statusByte(const QString &reply)
{
    bool ok = false;
    const int value = replyByte(reply, StatusByte).toInt(&ok, 16);
    return ok ? value : -1;
}

QString statusText(const QString &reply, int base, const StatusTexts &texts)
{
    const int status = statusByte(reply);
    const bool ok = status >= 0;
    const std::pair<int, const QString *> rows[] = {{0, &texts.zero},
                                                    {1, &texts.one},
                                                    {2, &texts.two},
                                                    {base, &texts.atBase},
                                                    {base + 1, &texts.baseAndOne},
                                                    {base + 2, &texts.baseAndTwo}};
    for (const auto &[value, text] : rows) {
        if (ok && status == value && !text->isEmpty())
            return *text;
    }
    return texts.other;
}

int addressValue(const QString &address)
{
    bool ok = false;
    const int value = address.toInt(&ok, 16);
    return ok ? value : 0;
}

} // namespace detail

} // namespace tavo::transponder
