#include "transponder/writepage.h"

#include "link/hextext.h"
#include "core/controls.h"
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
    if (p.select && p.pwd != ctl::pwd::NoPassword) {
        if (!isPasswordText(p.pwd))
            return refused(plan, Icon::Information, texts::PwdRequired);
        return requested(plan, texts::WriteTitle, withPwd + withCrc(plan.address + p.pwd + fields));
    }
    if (!p.select && p.pwd == ctl::pwd::NoPassword)
        return requested(plan, texts::WriteTitle, withoutPwd + withCrc(plan.address + fields));
    return refused(plan, Icon::Information, texts::SelectMismatchWrite);
}
} // namespace

Plan planWritePage(const Panel &p)
{
    Plan plan;
    plan.before = {step::hide(ctl::lblPassWord)};
    plan.page = padPage(p.writePage);

    const bool oneByte = isOneBytePage(plan.page);
    // A typed page the write has no request for is refused, rather than
    // sending a frame with an empty payload.
    if (!oneByte && !isDataPage(plan.page) && !isLongPage(plan.page))
        return refused(plan, Icon::Critical, texts::PageNotWritable);

    QString data;
    if (oneByte) {
        if (p.data2.size() < 2)
            return refused(plan, Icon::Critical,
                           plan.page == QLatin1String("01") ? texts::DataRequiredPage1 : texts::DataRequired2);
        data = p.data2.right(2);
    } else {
        if (p.data10.size() < 10)
            return refused(plan, Icon::Critical, texts::DataRequired10);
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
    if (p.pwd == ctl::pwd::NoPassword)
        return requested(plan, texts::WriteTitle, templates::WriteOne + withCrc(plan.address + data));
    if (!isPasswordText(p.pwd))
        return refused(plan, Icon::Information, texts::PwdRequiredPage1);
    return requested(plan, texts::WriteTitle, templates::WriteOnePwd + withCrc(plan.address + p.pwd + data));
}

Steps decodeWritePage(const Plan &plan, const Panel &now, const link::Exchange &ex)
{
    if (std::optional<Steps> failure = writeOrLockFailure(ex))
        return *failure;

    QString page = plan.page;
    const QString status = statusText(statusByte(ex.reply), addressValue(PageAddress(page, PageMode::Read)));
    Steps steps{step::cue(Cue::Sound1), step::link(LinkState::Answered)};

    // The page written decides what is shown; the line names it as typed.
    const QString line = QLatin1Char(' ') + detail::shownPage(now.writePage, plan.page);
    const Steps pageHeadings{step::show(ctl::lblPageData), step::hide(ctl::lblManCode), step::hide(ctl::lblID)};
    QString contents;
    if (plan.page == QLatin1String("01")) {
        const QString pwd = replyByte(ex.reply, 5);
        contents = QStringLiteral("  ") + pwd;
        steps << step::show(ctl::lblPWD) << step::text(ctl::txtPWD, pwd) << pageHeadings;
    } else if (plan.page == QLatin1String("02")) {
        contents = QStringLiteral("  ") + replyByte(ex.reply, 6);
        steps << step::hide(ctl::lblPWD) << pageHeadings;
    } else { // 08 to 12: a write of any other page is never sent
        contents = QLatin1Char(' ') + ReverseHexBytes(replyBytes(ex.reply, 6, 10));
        steps << step::hide(ctl::lblPWD) << pageHeadings;
    }
    steps << step::text(ctl::txtResp, line + contents + status) << step::clock();
    return steps;
}

void WritePage(const Context &context) { runOperation(context, planWritePage, decodeWritePage); }

} // namespace tavo::transponder
