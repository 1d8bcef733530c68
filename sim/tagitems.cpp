/*
 * Turns a one-line description of a tag into a TagModel. tagFromItems copies the base tag, splits
 * the text at commas and hands the pieces to applyItem in turn, which changes the copy and notes
 * in a shared set what has been given. The first wrong item ends the work: the half-changed copy
 * is dropped and the caller gets the reason, so the base stays untouched. Values are checked here
 * before they reach the tag, which lets the results of setPageText go unread.
 */
#include "sim/tagitems.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tavo::sim {

namespace {
bool isHex(const QString &text, qsizetype digits)
{
    if (text.size() != digits)
        return false;
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// Kept apart from pageNumber so that applyItem can tell "04" (digits, but no page of the tag) from
// "foo" (no item at all) and word the error to suit.
bool isPageDigits(const QString &text)
{
    return !text.isEmpty() && text.size() <= 2 &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A page number as the console writes it, one or two decimal digits; 0 for
// anything else or a page the tag does not have.
int pageNumber(const QString &text)
{
    const int page = isPageDigits(text) ? text.toInt() : 0;
    return TagModel::hasPage(page) ? page : 0;
}

QString twoDigits(int page) { return QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0')); }

QString pageList()
{
    QStringList pages;
    for (int page : TagModel::pageNumbers())
        pages << twoDigits(page);
    return pages.join(QLatin1Char(' '));
}

// Applies one item to the tag; the things it gives go into given. An error
// text when the item is wrong or gives something a second time.
QString applyItem(const QString &item, TagModel &tag, QSet<QString> &given)
{
    // Looks at all the things before noting the first, since 03= gives two. Things are named by
    // what they set, not by the key used, so password=00,01=11 is refused as the password given
    // twice.
    const auto give = [&given](const QStringList &things) -> QString {
        for (const QString &thing : things) {
            if (given.contains(thing))
                return thing + QStringLiteral(" is given twice");
        }
        for (const QString &thing : things)
            given.insert(thing);
        return {};
    };
    // Both halves of page 3 are read from the tag as it stands now, so an earlier item is kept:
    // from 15A1B2C3, serial=010203 makes 15010203, and manufacturer=20 after it makes 20010203.
    const QString manufacturerText = tag.pageText(3).left(2);
    const QString serialText = tag.pageText(3).mid(2);
    const QString lower = item.toLower();
    if (lower == QLatin1String("nowrite")) {
        tag.setIgnoresWrites(true);
        return give({QStringLiteral("nowrite")});
    }
    // All taken from the lower-case text: a letter may lower into more than one.
    const qsizetype eq = lower.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QStringLiteral("not an item of a tag (%1)").arg(tagItemNames());
    const QString key = lower.left(eq);
    const QString value = lower.mid(eq + 1);
    if (key == QLatin1String("serial")) {
        if (!isHex(value, 6))
            return QStringLiteral("the serial number takes six hex digits");
        tag.setPageText(3, manufacturerText + value);
        return give({QStringLiteral("the serial number")});
    }
    if (key == QLatin1String("manufacturer")) {
        if (!isHex(value, 2))
            return QStringLiteral("the manufacturer code takes two hex digits");
        tag.setPageText(3, value + serialText);
        return give({QStringLiteral("the manufacturer code")});
    }
    if (key == QLatin1String("password")) {
        if (!isHex(value, 2))
            return QStringLiteral("the password takes two hex digits");
        tag.setPageText(1, value);
        return give({QStringLiteral("the password")});
    }
    if (key == QLatin1String("locked")) {
        const int page = pageNumber(value);
        if (page == 0)
            return QStringLiteral("not a page of the tag (%1)").arg(pageList());
        // Setting page contents does not look at locks, so locked=08 may stand before or after
        // 08=HEX.
        tag.setLocked(page, true);
        return give({QStringLiteral("the lock of page ") + twoDigits(page)});
    }
    // One digit will do: 8= and 08= both mean page 8, and twoDigits gives them the same name in
    // the set.
    const int page = pageNumber(key);
    if (page == 0 && isPageDigits(key))
        return QStringLiteral("not a page of the tag (%1)").arg(pageList());
    if (page == 0)
        return QStringLiteral("not an item of a tag (%1)").arg(tagItemNames());
    // Two digits a byte: page 8 holds five bytes and so takes ten digits.
    if (!isHex(value, 2 * TagModel::pageSize(page)))
        return QStringLiteral("page %1 takes %2 hex digits").arg(twoDigits(page)).arg(2 * TagModel::pageSize(page));
    tag.setPageText(page, value);
    if (page == 1)
        return give({QStringLiteral("the password")});
    if (page == 3)
        return give({QStringLiteral("the manufacturer code"), QStringLiteral("the serial number")});
    return give({QStringLiteral("page ") + twoDigits(page)});
}
} // namespace

QString tagItemNames()
{
    return QStringLiteral("serial=HHHHHH, manufacturer=HH, password=HH, NN=HEX, locked=NN, nowrite");
}

std::optional<TagModel> tagFromItems(const QString &items, const TagModel &base, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<TagModel> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (items.isEmpty())
        return fail(QStringLiteral("give ITEM[,ITEM...]: %1").arg(tagItemNames()));
    TagModel tag = base;
    QSet<QString> given;
    // split keeps empty parts, so a doubled, leading or trailing comma shows up as an empty item
    // and is refused.
    for (const QString &item : items.split(QLatin1Char(','))) {
        if (item.isEmpty())
            return fail(QStringLiteral("an empty item (items are separated by one comma)"));
        if (const QString why = applyItem(item, tag, given); !why.isEmpty())
            return fail(item + QStringLiteral(": ") + why);
    }
    return tag;
}

} // namespace tavo::sim
