#include "transponder/lockpage.h"

#include "transponder/addressing.h"
#include "transponder/requesttemplates.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder {

using namespace detail;

namespace {
// One table for every page. Pages 11 and 12 need no texts of their own: their
// lock address is their base + 2 (2E, 32), which this table already calls
// "  Page Locked".
const StatusTexts LockTexts{.zero = lockStatus::NotExecuted,
                            .two = lockStatus::LockingUnreliable,
                            .atBase = lockStatus::Unlocked,
                            .baseAndTwo = lockStatus::Locked,
                            .other = lockStatus::UnknownError};
} // namespace

Plan planLockPage(const Panel &p)
{
    Plan plan{.operation = Operation::Lock};
    plan.page = plannedPage(p.lockPage);
    // Any other page would lock page 01, the password's page, for good.
    if (!isKnownPage(plan.page))
        return refused(plan, Refusal::Kind::Failure, texts::PageNotLockable);
    plan.address = PageAddress(plan.page, PageMode::Lock);

    if (pageGroup(plan.page) == PageGroup::Long)
        return requested(plan, texts::LockTitle, templates::LockLong + withCrc(plan.address + templates::ZeroBlock));

    if (p.select && p.pwd != password::None) {
        if (!isPasswordText(p.pwd))
            return refused(plan, Refusal::Kind::Hint, texts::PwdRequired);
        return requested(plan, texts::LockTitle, templates::LockPwd + withCrc(plan.address + p.pwd));
    }
    if (!p.select && p.pwd == password::None)
        return requested(plan, texts::LockTitle, templates::LockPlain + withCrc(plan.address));
    return refused(plan, Refusal::Kind::Hint, texts::SelectMismatchLock);
}

Outcome decodeLockPage(const Plan &plan, const Panel &now, const link::Exchange &ex)
{
    Outcome out = judged(plan, now, ex, {texts::NoTagLrc, texts::NoTag, texts::NoTagCrc});
    if (out.kind != ReplyKind::Answered)
        return out;

    QString page = plan.page;
    out.status = statusText(ex.reply, addressValue(PageAddress(page, PageMode::Read)), LockTexts);
    out.success = out.status == lockStatus::Locked;
    // A lock of page 01 answers with the tag's password.
    if (pageGroup(plan.page) == PageGroup::Password)
        out.fields.password = replyByte(ex.reply, 5);
    out.response = QLatin1Char(' ') + shownPage(now.lockPage, plan.page) + out.status;
    return out;
}

Outcome LockPage(const Context &context, Front &front)
{
    return runOperation(context, front, planLockPage, decodeLockPage);
}

} // namespace tavo::transponder
