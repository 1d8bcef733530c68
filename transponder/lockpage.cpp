#include "transponder/lockpage.h"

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
// One table for every page. Pages 11 and 12 need no texts of their own: their
// lock address is their base + 2 (2E, 32), which this table already calls
// "  Page Locked".
QString statusText(int status, int a0)
{
    if (status == 0)
        return lockStatus::NotExecuted;
    if (status == 2)
        return lockStatus::LockingUnreliable;
    if (status == a0)
        return lockStatus::Unlocked;
    if (status == a0 + 2)
        return lockStatus::Locked;
    return lockStatus::UnknownError;
}
} // namespace

Plan planLockPage(const Panel &p)
{
    Plan plan;
    plan.before = {step::hide(ctl::lblPassWord)};
    plan.page = padPage(p.lockPage);
    // Any other page would lock page 01, the password's page, for good.
    if (!isKnownPage(plan.page))
        return refused(plan, Icon::Critical, texts::PageNotLockable);
    plan.address = PageAddress(plan.page, PageMode::Lock);

    if (isLongPage(plan.page))
        return requested(plan, texts::LockTitle, templates::LockLong + withCrc(plan.address + templates::ZeroBlock));

    if (p.select && p.pwd != ctl::pwd::NoPassword) {
        if (!isPasswordText(p.pwd))
            return refused(plan, Icon::Information, texts::PwdRequired);
        return requested(plan, texts::LockTitle, templates::LockPwd + withCrc(plan.address + p.pwd));
    }
    if (!p.select && p.pwd == ctl::pwd::NoPassword)
        return requested(plan, texts::LockTitle, templates::LockPlain + withCrc(plan.address));
    return refused(plan, Icon::Information, texts::SelectMismatchLock);
}

Steps decodeLockPage(const Plan &plan, const Panel &now, const link::Exchange &ex)
{
    if (std::optional<Steps> failure = writeOrLockFailure(ex))
        return *failure;

    QString page = plan.page;
    const QString status = statusText(statusByte(ex.reply), addressValue(PageAddress(page, PageMode::Read)));
    Steps steps{step::cue(Cue::Sound1), step::link(LinkState::Answered)};

    // The page locked decides what is shown; the line names it as typed.
    const bool listedPage =
        page == QLatin1String("01") || page == QLatin1String("02") || isDataPage(page) || isLongPage(page);
    if (page == QLatin1String("01"))
        steps << step::text(ctl::txtPWD, replyByte(ex.reply, 5));
    if (listedPage)
        steps << step::hide(ctl::lblPWD) << step::show(ctl::lblPageData) << step::hide(ctl::lblManCode)
              << step::hide(ctl::lblID);

    const QString linePage = detail::shownPage(now.lockPage, plan.page);
    steps << step::text(ctl::txtResp, QLatin1Char(' ') + linePage + status) << step::clock();
    return steps;
}

void LockPage(const Context &context) { runOperation(context, planLockPage, decodeLockPage); }

} // namespace tavo::transponder
