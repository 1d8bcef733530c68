#include "transponder/readpage.h"

#include "transponder/addressing.h"
#include "transponder/requesttemplates.h"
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
    const PageGroup group = pageGroup(page);
    return group != PageGroup::Long && group != PageGroup::None;
}

const StatusTexts ReadTexts{.one = readStatus::UnreliableProgramming,
                            .two = readStatus::UnreliablyLocked,
                            .atBase = readStatus::Unlocked,
                            .baseAndOne = readStatus::ProgrammingOk,
                            .baseAndTwo = readStatus::Locked,
                            .other = readStatus::UnknownError};
QString statusOf(const QString &reply, int base)
{
    if (base != Page11LongBase && base != Page12LongBase)
        return statusText(reply, base, ReadTexts);
    // Pages 11 and 12 read without SELECT have texts of their own.
    const int status = statusByte(reply);
    if (status == 0x2C || status == 0x30)
        return readStatus::LongUnlocked;
    if (status == 0x2E || status == 0x32)
        return readStatus::LongLocked;
    return readStatus::LongUnknownError;
}

// The response line's piece behind the page number, and the fields the page
// fills: the password (01), the data byte (02), the manufacturer code and
// serial number (03), five data bytes (08 to 12; pages no list offers show
// theirs in the line only).
QString shownAnswer(const QString &page, const QString &reply, TagFields *fields)
{
    switch (pageGroup(page)) {
    case PageGroup::Password: fields->password = replyByte(reply, 5); return QLatin1Char(' ') + fields->password;
    case PageGroup::Byte: fields->byte = replyByte(reply, 6); return QStringLiteral("   ") + fields->byte;
    case PageGroup::Identity:
        fields->manufacturer = replyByte(reply, 7);
        fields->serial = ReverseHexBytes(replyBytes(reply, 8, 10));
        return QStringLiteral("  ") + fields->manufacturer + QStringLiteral("  ") + fields->serial;
    case PageGroup::Data:
    case PageGroup::Long:
        fields->data = ReverseHexBytes(replyBytes(reply, 6, 10));
        return QStringLiteral("  ") + fields->data;
    case PageGroup::None: break;
    }
    return QStringLiteral("  ") + ReverseHexBytes(replyBytes(reply, 6, 10));
}

bool isSuccess(const QString &status)
{
    return status == readStatus::Unlocked || status == readStatus::ProgrammingOk || status == readStatus::Locked ||
           status == readStatus::LongUnlocked || status == readStatus::LongLocked;
}
} // namespace

Plan planReadPage(const Panel &p)
{
    Plan plan{.operation = Operation::Read};
    plan.page = plannedPage(p.readPage);
    plan.select = p.select;
    // Any other page would be read at page 01's address.
    if (!isKnownPage(plan.page))
        return refused(plan, Refusal::Kind::Failure, texts::PageNotReadable);

    QString payload;
    if (isShortPage(plan.page) && p.select) {
        // The check sits where the password goes into the frame, whose length
        // byte counts exactly one password byte.
        if (!isPasswordText(p.pwd))
            return refused(plan, Refusal::Kind::Hint, texts::ValidPwdRequired);
        plan.address = PageAddress(plan.page, PageMode::Select);
        payload = templates::ReadSelect + withCrc(plan.address + p.pwd);
    } else if (pageGroup(plan.page) == PageGroup::Long) {
        plan.address = PageAddress(plan.page, PageMode::Select);
        payload = templates::ReadLong + withCrc(plan.address + templates::ZeroBlock);
    } else {
        plan.address = PageAddress(plan.page, PageMode::Read);
        payload = templates::ReadPlain + plan.address;
    }
    return requested(plan, texts::ReadTitle, payload);
}

Outcome decodeReadPage(const Plan &plan, const Panel &now, const link::Exchange &ex)
{
    Outcome out = judged(plan, now, ex, {texts::ReadNoTag, texts::ReadNoTag, texts::ReadNoTag});
    if (out.kind != ReplyKind::Answered)
        return out;

    // A request sent with SELECT ticked and the mode-3 address is judged
    // against the page's own address, 3 lower; the box as it was when the
    // request was built decides, not as the operator left it during the wait.
    // A plain read (a page no SELECT read serves) keeps its own address.
    const int sent = addressValue(plan.address);
    const bool selectAddress = (sent & 3) == int(PageMode::Select);
    const int base = plan.select && selectAddress ? sent - 3 : sent;
    out.status = statusOf(ex.reply, base);
    out.success = isSuccess(out.status);
    // The page read decides the fields; the line names it as the box shows it.
    const QString answer = shownAnswer(plan.page, ex.reply, &out.fields);
    out.response = QLatin1Char(' ') + shownPage(now.readPage, plan.page) + answer + out.status;
    return out;
}

Outcome ReadPage(const Context &context, Front &front)
{
    return runOperation(context, front, planReadPage, decodeReadPage);
}

std::optional<bool> lockStateOfRead(const QString &status)
{
    if (status == readStatus::Locked || status == readStatus::LongLocked)
        return true;
    if (status == readStatus::Unlocked || status == readStatus::LongUnlocked)
        return false;
    return std::nullopt;
}

} // namespace tavo::transponder
