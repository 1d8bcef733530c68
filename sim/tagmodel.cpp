/*
 * Holds the memory of one tag and converts its pages between line order and the order shown to
 * people. pageSize decides which pages exist and how long they are; hasPage and setPage rest on
 * it, so a page cannot take contents of another length. The text forms go through page and setPage
 * and add just the reversal. Locks and the ignore-writes flag are stored here but not applied:
 * setPage changes a locked page too.
 */
#include "sim/tagmodel.h"

#include <algorithm>
#include <optional>

namespace tavo::sim {

namespace {
bool isDataPage(int page) { return page >= 8 && page <= 12; }

QByteArray reversed(QByteArray bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

QString hexText(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// QByteArray::fromHex skips characters that are not hex digits, so bad text has to be refused
// first. Empty text gives zero bytes, which setPage then refuses by size.
std::optional<QByteArray> bytesFromHex(const QString &hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    for (QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
}
} // namespace

QByteArray TagModel::Options::defaultSerial() { return QByteArray::fromHex("C3B2A1"); }

QMap<int, QByteArray> TagModel::Options::defaultDataPages()
{
    // Shown by the console as 0811223344, 0922334455, ...: the first shown
    // byte names the page, so a reply from the wrong page stands out.
    return {{8, QByteArray::fromHex("4433221108")},
            {9, QByteArray::fromHex("5544332209")},
            {10, QByteArray::fromHex("6655443310")},
            {11, QByteArray::fromHex("7766554411")},
            {12, QByteArray::fromHex("8877665512")}};
}

TagModel::TagModel() : TagModel(Options{}) {}

TagModel::TagModel(const Options &options)
    : m_password(options.password), m_page02(options.page02), m_manufacturer(options.manufacturer),
      m_ignoresWrites(options.ignoresWrites)
{
    const Options defaults;
    // page(3) must come out four bytes long, so a serial number of another length gives way to the
    // default.
    m_serial = options.serial.size() == 3 ? options.serial : defaults.serial;
    m_dataPages = defaults.dataPages;
    // Laid over the defaults through setPage: pages not named keep their default, and entries of a
    // wrong size or for an unknown page are dropped.
    for (auto it = options.dataPages.cbegin(); it != options.dataPages.cend(); ++it)
        setPage(it.key(), it.value());
    for (int page : options.lockedPages)
        setLocked(page, true);
}

QList<int> TagModel::pageNumbers() { return {1, 2, 3, 8, 9, 10, 11, 12}; }

bool TagModel::hasPage(int page) { return pageSize(page) > 0; }

int TagModel::pageSize(int page)
{
    if (page == 1 || page == 2)
        return 1;
    if (page == 3)
        return 4;
    return isDataPage(page) ? 5 : 0;
}

QByteArray TagModel::page(int page) const
{
    switch (page) {
    case 1: return QByteArray(1, char(m_password));
    case 2: return QByteArray(1, char(m_page02));
    case 3: return char(m_manufacturer) + m_serial;
    default: return isDataPage(page) ? m_dataPages.value(page) : QByteArray();
    }
}

bool TagModel::setPage(int page, const QByteArray &bytes)
{
    if (!hasPage(page) || bytes.size() != pageSize(page))
        return false;
    switch (page) {
    case 1: m_password = quint8(bytes[0]); break;
    case 2: m_page02 = quint8(bytes[0]); break;
    case 3:
        m_manufacturer = quint8(bytes[0]);
        m_serial = bytes.mid(1);
        break;
    default: m_dataPages[page] = bytes; break;
    }
    return true;
}

QString TagModel::pageText(int page) const
{
    const QByteArray bytes = this->page(page);
    // The manufacturer byte stays in front and the serial number alone is reversed: 15 C3 B2 A1
    // becomes 15A1B2C3.
    if (page == 3)
        return hexText(bytes.left(1)) + hexText(reversed(bytes.mid(1)));
    return hexText(reversed(bytes));
}

bool TagModel::setPageText(int page, const QString &hex)
{
    const std::optional<QByteArray> bytes = bytesFromHex(hex);
    if (!bytes)
        return false;
    if (page == 3)
        return setPage(page, bytes->left(1) + reversed(bytes->mid(1)));
    return setPage(page, reversed(*bytes));
}

QString TagModel::identityText() const { return pageText(3).insert(2, QLatin1Char(' ')); }

void TagModel::setLocked(int page, bool locked)
{
    // Unknown pages are ignored, so lockedPages lists none the tag lacks.
    if (!hasPage(page))
        return;
    if (locked)
        m_locked.insert(page);
    else
        m_locked.remove(page);
}

QList<int> TagModel::lockedPages() const
{
    QList<int> pages = m_locked.values();
    // A QSet has no order of its own; sorting makes the list the same from call to call.
    std::sort(pages.begin(), pages.end());
    return pages;
}

} // namespace tavo::sim
