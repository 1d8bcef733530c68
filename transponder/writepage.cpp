#include "transponder/writepage.h"

#include "link/hextext.h"
#include "transponder/addressing.h"
#include "transponder/planning.h"
#include "transponder/requesttemplates.h"
#include "transponder/tagreply.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder {

using namespace detail;

namespace {
bool isOneBytePage(const QString &page) { return page == QLatin1String("01") || page == QLatin1String("02"); }

QString statusText(int status, int a0)
{
    if (status == 1)
        return writeStatus::UnreliableProgramming;
    if (status == 2)
        return writeStatus::UnreliablyLocked;
    if (status == a0)
        return writeStatus::Unlocked;
    if (status == a0 + 1)
        return writeStatus::ProgrammedOk;
    if (status == a0 + 2)
        return writeStatus::Locked;
    return writeStatus::UnknownError;
}

// The password and SELECT must agree for pages 02 and 08 to 10: the password
// goes with the request exactly when SELECT is ticked and the tag has one.
Plan passwordRule(Plan plan, const Panel &p, const QString &fields, bool oneByte)
{
    const QString &withPwd = oneByte ? templates::WriteOnePwd : templates::WriteFivePwd;
    const QString &withoutPwd = oneByte ? templates::WriteOne : templates::WriteFive;
    if (p.select && p.pwd != password::None) {
        if (!isPasswordText(p.pwd))
            return refused(plan, Refusal::Kind::Hint, texts::PwdRequired);
        return requested(plan, texts::WriteTitle, withPwd + withCrc(plan.address + p.pwd + fields));
    }
    if (!p.select && p.pwd == password::None)
        return requested(plan, texts::WriteTitle, withoutPwd + withCrc(plan.address + fields));
    return refused(plan, Refusal::Kind::Hint, texts::SelectMismatchWrite);
}
} // namespace

Plan planWritePage(const Panel &p)
{
    Plan plan;
    plan.page = padPage(p.writePage);

    const bool oneByte = isOneBytePage(plan.page);
    // A typed page the write has no request for is refused, rather than
    // sending a frame with an empty payload.
    if (!oneByte && !isDataPage(plan.page) && !isLongPage(plan.page))
        return refused(plan, Refusal::Kind::Failure, texts::PageNotWritable);

    QString data;
    if (oneByte) {
        if (p.data2.size() < 2)
            return refused(plan, Refusal::Kind::Failure,
                           plan.page == QLatin1String("01") ? texts::DataRequiredPage1 : texts::DataRequired2);
        data = p.data2.right(2);
    } else {
        if (p.data10.size() < 10)
            return refused(plan, Refusal::Kind::Failure, texts::DataRequired10);
        // The tag takes the byte shown last first.
        data = ReverseHexBytes(p.data10.right(10));
    }
    plan.address = PageAddress(plan.page, PageMode::Write);

    if (isLongPage(plan.page))
        return requested(plan, texts::WriteTitle,
                         templates::WriteLong + withCrc(plan.address + templates::ZeroBlock + data));
    if (plan.page != QLatin1String("01"))
        return passwordRule(plan, p, data, oneByte);

    // Page 01 holds the password itself: SELECT is not consulted.
    if (p.pwd == password::None)
        return requested(plan, texts::WriteTitle, templates::WriteOne + withCrc(plan.address + data));
    if (!isPasswordText(p.pwd))
        return refused(plan, Refusal::Kind::Hint, texts::PwdRequiredPage1);
    return requested(plan, texts::WriteTitle, templates::WriteOnePwd + withCrc(plan.address + p.pwd + data));
}

Outcome decodeWritePage(const Plan &plan, const Panel &now, const link::Exchange &ex)
{
    Outcome out = judged(plan, ex, {texts::NoTagLrc, texts::NoTag, texts::NoTagCrc});
    if (out.kind != ReplyKind::Answered)
        return out;

    QString page = plan.page;
    out.status = statusText(statusByte(ex.reply), addressValue(PageAddress(page, PageMode::Read)));
    out.success = out.status == writeStatus::ProgrammedOk;
    // The page written decides what the line holds; it names the page as typed.
    QString contents;
    if (plan.page == QLatin1String("01")) {
        // The tag's password as it now stands, for the next guarded request.
        out.fields.password = replyByte(ex.reply, 5);
        contents = QStringLiteral("  ") + out.fields.password;
    } else if (plan.page == QLatin1String("02")) {
        contents = QStringLiteral("  ") + replyByte(ex.reply, 6);
    } else { // 08 to 12: a write of any other page is never sent
        contents = QLatin1Char(' ') + ReverseHexBytes(replyBytes(ex.reply, 6, 10));
    }
    out.response = QLatin1Char(' ') + shownPage(now.writePage, plan.page) + contents + out.status;
    return out;
}

Outcome WritePage(const Context &context, Front &front)
{
    return runOperation(context, front, planWritePage, decodeWritePage);
}

} // namespace tavo::transponder
