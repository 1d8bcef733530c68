/*
 * Builds the parts of a Plan: a refusal drops the request, while a request gets its title, frame
 * and wait time.
 */
#include "transponder/planning.h"

#include "core/timings.h"
#include "link/hextext.h"
#include "transponder/tagcrc.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder::detail {

bool isPasswordText(const QString &pwd) { return pwd.size() == 2 && link::isHexText(pwd); }

// "3" becomes "03"; an empty text stays empty, so it matches no page.
QString padPage(const QString &page) { return page.size() == 1 ? QLatin1Char('0') + page : page; }

// The CRC covers just the text passed in; callers put the template in front afterwards.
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

} // namespace tavo::transponder::detail
