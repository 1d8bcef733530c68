#include "transponder/planning.h"

#include "link/hextext.h"
#include "transponder/tagcrc.h"
#include "transponder/tagtexts.h"
#include "transponder/tagtimings.h"

namespace tavo::transponder::detail {

bool isPasswordText(const QString &pwd) { return pwd.size() == 2 && link::isHexText(pwd); }

QString padPage(const QString &page) { return page.size() == 1 ? QLatin1Char('0') + page : page; }

QString withCrc(const QString &hex) { return hex + TagCrc(hex); }

Plan refused(Plan plan, Icon icon, const QString &message)
{
    plan.request.reset();
    plan.refusal = {step::message(icon, message)};
    return plan;
}

Plan requested(Plan plan, const QString &title, const QString &payload)
{
    plan.request = Request{title + plan.page + texts::TitleEnd, link::BuildFrame(payload), timing::OperationWaitMs};
    return plan;
}

} // namespace tavo::transponder::detail
