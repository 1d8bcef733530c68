#include "transponder/readpage.h"

#include "link/hextext.h"
#include "link/readerframes.h"
#include "core/controls.h"
#include "transponder/addressing.h"
#include "transponder/planning.h"
#include "transponder/requesttemplates.h"
#include "transponder/tagreply.h"
#include "transponder/tagtexts.h"

namespace tavo::transponder {

using namespace detail;

namespace {
// The base of pages 11 and 12 read without SELECT: their mode-3 address.
constexpr int Page11LongBase = 0x2F;
constexpr int Page12LongBase = 0x33;

// The pages a SELECT read takes with the password.
bool isShortPage(const QString &page)
{
    return page == QLatin1String("01") || page == QLatin1String("02") || page == QLatin1String("03") ||
           isDataPage(page);
}

QString statusText(int status, int base)
{
    if (base == Page11LongBase || base == Page12LongBase) {
        if (status == 0x2C || status == 0x30)
            return readStatus::LongUnlocked;
        if (status == 0x2E || status == 0x32)
            return readStatus::LongLocked;
        return readStatus::LongUnknownError;
    }
    if (status == 1)
        return readStatus::UnreliableProgramming;
    if (status == 2)
        return readStatus::UnreliablyLocked;
    if (status == base)
        return readStatus::Unlocked;
    if (status == base + 1)
        return readStatus::ProgrammingOk;
    if (status == base + 2)
        return readStatus::Locked;
    return readStatus::UnknownError;
}

// The password box follows SELECT: white while the password is sent.
Step passwordBackground(bool select) { return step::colour(ctl::txtPWD, select ? colours::White : colours::LightGrey); }

// Fields and headings for the page read, and the response line behind its
// page number.
struct Shown {
    QString line;
    Steps steps;
};

Shown showPage01(const QString &reply)
{
    const QString pwd = replyByte(reply, 5);
    Shown s{QLatin1Char(' ') + pwd, {step::text(ctl::txtPWD, pwd)}};
    if (pwd != ctl::pwd::NoPassword)
        s.steps << step::enable(ctl::lblADR);
    s.steps << step::disable(ctl::txtPWD) << step::colour(ctl::txtPWD, colours::LightGrey)
            << step::disable(ctl::lblSelect) << step::untick(ctl::chkSelect) << step::enable(ctl::chkSelect)
            << step::enable(ctl::lblPWD) << step::show(ctl::lblPWD) << step::show(ctl::lblRPage)
            << step::hide(ctl::lblPageData) << step::hide(ctl::lblManCode) << step::hide(ctl::lblID)
            << step::hide(ctl::lblSerialNo) << step::hide(ctl::lblData);
    return s;
}

Shown showPage02(const QString &reply, bool select)
{
    const QString data = replyByte(reply, 6);
    return {QStringLiteral("   ") + data,
            {step::text(ctl::txtData2, data), step::colour(ctl::txtData2, colours::White), step::enable(ctl::txtData2),
             passwordBackground(select), step::show(ctl::lblPageData), step::show(ctl::lblRPage),
             step::hide(ctl::lblPWD), step::hide(ctl::lblManCode), step::hide(ctl::lblID), step::hide(ctl::lblSerialNo),
             step::enable(ctl::lblData)}};
}

Shown showPage03(const QString &reply, bool select)
{
    const QString code = replyByte(reply, 7);
    const QString serial = ReverseHexBytes(replyBytes(reply, 8, 10));
    Shown s{QStringLiteral("  ") + code + QStringLiteral("  ") + serial,
            {step::text(ctl::txtCode, code), step::text(ctl::txtSerialNo, serial),
             step::colour(ctl::txtCode, colours::White), step::enable(ctl::txtCode),
             step::colour(ctl::txtSerialNo, colours::White), step::enable(ctl::txtSerialNo)}};
    s.steps << passwordBackground(select) << (select ? step::enable(ctl::txtPWD) : step::disable(ctl::txtPWD));
    for (const QString &label : {ctl::lblManCode, ctl::lblID, ctl::lblSerialNo})
        s.steps << step::show(label) << step::enable(label);
    s.steps << step::enable(ctl::lblCode) << step::show(ctl::lblRPage) << step::hide(ctl::lblPWD)
            << step::hide(ctl::lblPageData);
    return s;
}

// Pages 08 to 12, and the pages no list offers (04, 06, 07, 28 to 30), show
// five data bytes; only 08 to 12 have a box for them.
Shown showDataPage(const QString &page, const QString &reply, bool select)
{
    const QString data = ReverseHexBytes(replyBytes(reply, 6, 10));
    Shown s{QStringLiteral("  ") + data, {}};
    const bool dataPage = isDataPage(page);
    if (dataPage || isLongPage(page)) {
        s.steps << step::text(ctl::txtData10, data) << step::colour(ctl::txtData10, colours::White)
                << step::enable(ctl::txtData10);
        if (dataPage)
            s.steps << passwordBackground(select);
        s.steps << step::show(ctl::lblPageData) << step::hide(ctl::lblPWD) << step::hide(ctl::lblManCode)
                << step::hide(ctl::lblID) << step::enable(ctl::lblData);
    } else {
        s.steps << passwordBackground(select) << step::show(ctl::lblPageData) << step::show(ctl::lblRPage)
                << step::show(ctl::lblPWD) << step::hide(ctl::lblManCode) << step::hide(ctl::lblID)
                << step::hide(ctl::lblSerialNo);
    }
    return s;
}

Shown showPage(const QString &page, const QString &reply, bool select)
{
    if (page == QLatin1String("01"))
        return showPage01(reply);
    if (page == QLatin1String("02"))
        return showPage02(reply, select);
    if (page == QLatin1String("03"))
        return showPage03(reply, select);
    return showDataPage(page, reply, select);
}
} // namespace

Plan planReadPage(const Panel &p)
{
    Plan plan;
    plan.before = {step::hide(ctl::lblPassWord)};
    plan.page = padPage(p.readPage);
    plan.select = p.select;
    // Any other page would be read at page 01's address.
    if (!isKnownPage(plan.page))
        return refused(plan, Icon::Critical, texts::PageNotReadable);

    QString payload;
    if (isShortPage(plan.page) && p.select) {
        // The check sits where the password goes into the frame, whose length
        // byte counts exactly one password byte.
        if (!isPasswordText(p.pwd))
            return refused(plan, Icon::Information, texts::ValidPwdRequired);
        plan.address = PageAddress(plan.page, PageMode::Select);
        payload = templates::ReadSelect + withCrc(plan.address + p.pwd);
    } else if (isLongPage(plan.page)) {
        plan.address = PageAddress(plan.page, PageMode::Select);
        payload = templates::ReadLong + withCrc(plan.address + templates::ZeroBlock);
    } else {
        plan.address = PageAddress(plan.page, PageMode::Read);
        payload = templates::ReadPlain + plan.address;
    }
    return requested(plan, texts::ReadTitle, payload);
}

Steps decodeReadPage(const Plan &plan, const Panel &now, const link::Exchange &ex)
{
    switch (ex.outcome) {
    case link::ExchangeOutcome::NoReply: return noReplySteps();
    case link::ExchangeOutcome::BadBlockCheck:
        return {step::text(ctl::txtResp, texts::ReadNoTag), step::link(LinkState::BadReply), step::cue(Cue::Sound4)};
    case link::ExchangeOutcome::Answered: break;
    }
    if (ex.reply == link::frames::NoTag)
        return Steps{step::text(ctl::txtResp, texts::ReadNoTag), step::link(LinkState::Answered),
                     step::cue(Cue::Sound4)} +
               hideHeadings();
    if (!tagCrcGood(ex.reply))
        return {step::text(ctl::txtResp, texts::ReadNoTag), step::cue(Cue::Sound4)};

    // A request sent with SELECT ticked and the mode-3 address is judged
    // against the page's own address, 3 lower; the box as it was when the
    // request was built decides, not as the operator left it during the wait.
    // A plain read (a page no SELECT read serves) keeps its own address.
    const int sent = addressValue(plan.address);
    const bool selectAddress = (sent & 3) == int(PageMode::Select);
    const int base = plan.select && selectAddress ? sent - 3 : sent;
    const QString status = statusText(statusByte(ex.reply), base);

    const Shown shown = showPage(plan.page, ex.reply, now.select);
    Steps steps{step::cue(Cue::Sound1), step::link(LinkState::Answered)};
    steps << shown.steps;
    const QString linePage = detail::shownPage(now.readPage, plan.page);
    steps << step::text(ctl::txtResp, QLatin1Char(' ') + linePage + shown.line + status) << step::clock();
    return steps;
}

void ReadPage(const Context &context) { runOperation(context, planReadPage, decodeReadPage); }

} // namespace tavo::transponder
