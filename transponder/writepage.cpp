#include "transponder/writepage.h"

#include "transponder/addressing.h"
#include "transponder/requesttemplates.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder {

using namespace detail;

namespace {
const StatusTexts WriteTexts{.one = writeStatus::UnreliableProgramming,
                             .two = writeStatus::UnreliablyLocked,
                             .atBase = writeStatus::Unlocked,
                             .baseAndOne = writeStatus::ProgrammedOk,
                             .baseAndTwo = writeStatus::Locked,
                             .other = writeStatus::UnknownError};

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
    Plan plan{.operation = Operation::Write};
    plan.page = plannedPage(p.writePage);

    const PageGroup group = pageGroup(plan.page);
    const bool oneByte = group == PageGroup::Password || group == PageGroup::Byte;
    // A typed page the write has no request for is refused, rather than
    // sending a frame with an empty payload.
    if (!oneByte && group != PageGroup::Data && group != PageGroup::Long)
        return refused(plan, Refusal::Kind::Failure, texts::PageNotWritable);

    QString data;
    if (oneByte) {
        if (p.data2.size() < 2)
            return refused(plan, Refusal::Kind::Failure,
                           group == PageGroup::Password ? texts::DataRequiredPage1 : texts::DataRequired2);
        data = p.data2.right(2);
    } else {
        if (p.data10.size() < 10)
            return refused(plan, Refusal::Kind::Failure, texts::DataRequired10);
        // The tag takes the byte shown last first.
        data = ReverseHexBytes(p.data10.right(10));
    }
    plan.address = PageAddress(plan.page, PageMode::Write);

    if (group == PageGroup::Long)
        return requested(plan, texts::WriteTitle,
                         templates::WriteLong + withCrc(plan.address + templates::ZeroBlock + data));
    if (group != PageGroup::Password)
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
    Outcome out = judged(plan, now, ex, {texts::NoTagLrc, texts::NoTag, texts::NoTagCrc});
    if (out.kind != ReplyKind::Answered)
        return out;

    QString page = plan.page;
    out.status = statusText(ex.reply, addressValue(PageAddress(page, PageMode::Read)), WriteTexts);
    out.success = out.status == writeStatus::ProgrammedOk;
    // The page written decides what the line holds; it names the page as typed.
    QString contents;
    switch (pageGroup(plan.page)) {
    case PageGroup::Password:
        // The tag's password as it now stands, for the next guarded request.
        out.fields.password = replyByte(ex.reply, 5);
        contents = QStringLiteral("  ") + out.fields.password;
        break;
    case PageGroup::Byte: contents = QStringLiteral("  ") + replyByte(ex.reply, 6); break;
    default: // 08 to 12: a write of any other page is never sent
        contents = QLatin1Char(' ') + ReverseHexBytes(replyBytes(ex.reply, 6, 10));
        break;
    }
    out.response = QLatin1Char(' ') + shownPage(now.writePage, plan.page) + contents + out.status;
    return out;
}

Outcome WritePage(const Context &context, Front &front)
{
    return runOperation(context, front, planWritePage, decodeWritePage);
}

} // namespace tavo::transponder
