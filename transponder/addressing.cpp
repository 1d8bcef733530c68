#include "transponder/addressing.h"

#include <algorithm>
#include <array>

namespace tavo::transponder {

namespace {
// The pages whose address the tag knows; everything else lands on page 01.
constexpr std::array<const char16_t *, 14> KnownPages{u"01", u"02", u"03", u"04", u"06", u"07", u"08",
                                                      u"09", u"10", u"11", u"12", u"28", u"29", u"30"};

QString hexByte(int value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
} // namespace

QString padPage(const QString &page) { return page.size() < 2 ? QLatin1Char('0') + page : page; }

QString PageAddress(QString &page, int mode)
{
    page = padPage(page);

    if (!isKnownPage(page))
        return mode == 0 ? QStringLiteral("04") : mode == 1 ? QStringLiteral("05") : QStringLiteral("06");

    const int lowBits = (mode >= 0 && mode <= 2) ? mode : 3;
    return hexByte(4 * page.toInt() + lowBits);
}

bool isKnownPage(const QString &page)
{
    return std::any_of(KnownPages.begin(), KnownPages.end(),
                       [&page](const char16_t *known) { return page == QStringView(known); });
}

PageGroup pageGroup(const QString &page)
{
    if (page == QLatin1String("01"))
        return PageGroup::Password;
    if (page == QLatin1String("02"))
        return PageGroup::Byte;
    if (page == QLatin1String("03"))
        return PageGroup::Identity;
    if (page == QLatin1String("08") || page == QLatin1String("09") || page == QLatin1String("10"))
        return PageGroup::Data;
    if (page == QLatin1String("11") || page == QLatin1String("12"))
        return PageGroup::Long;
    return PageGroup::None;
}

// Own loop: it moves the characters as they are. fromHex/toHex would rewrite the
// operator's data text (lower case, other characters) before the frame check sees it.
QString ReverseHexBytes(const QString &hex)
{
    QString out;
    out.reserve(hex.size());
    for (qsizetype pos = hex.size() - 2; pos >= 0; pos -= 2)
        out += hex.mid(pos, 2);
    return out;
}

} // namespace tavo::transponder
