// A tag's items and the virtual reader's terminal commands, any bytes: both
// come from whoever starts or types into pellix-sim. The first line is the
// items of a --tag; every line is then typed at the terminal of a reader
// holding the tags so far. Items taken make a tag whose every page has its
// size, and that tag written back as items makes the same tag; items refused
// say why.
// The tray only grows, and the field holds one of its tags or none.
#include "fuzz/fuzzcheck.h"

#include "sim/readermodel.h"
#include "sim/tagitems.h"
#include "sim/virtualreader.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

using tavo::sim::ReaderModel;
using tavo::sim::TagModel;

namespace {
// Every item of the tag, in the order the console shows the pages.
QString itemsOf(const TagModel &tag)
{
    QStringList items;
    for (int page : TagModel::pageNumbers())
        items << QStringLiteral("%1=%2").arg(page, 2, 10, QLatin1Char('0')).arg(tag.pageText(page));
    for (int page : tag.lockedPages())
        items << QStringLiteral("locked=%1").arg(page);
    if (tag.ignoresWrites())
        items << QStringLiteral("nowrite");
    return items.join(QLatin1Char(','));
}

bool sameTag(const TagModel &a, const TagModel &b)
{
    for (int page : TagModel::pageNumbers()) {
        if (a.page(page) != b.page(page))
            return false;
    }
    return a.lockedPages() == b.lockedPages() && a.ignoresWrites() == b.ignoresWrites();
}

void checkItems(const QString &items)
{
    const ReaderModel model;
    QString error;
    const std::optional<TagModel> tag = tavo::sim::tagFromItems(items, model.blankTag(), &error);
    FUZZ_CHECK(tag.has_value() == error.isEmpty());
    if (!tag)
        return;
    for (int page : TagModel::pageNumbers())
        FUZZ_CHECK(tag->page(page).size() == TagModel::pageSize(page));
    FUZZ_CHECK(tag->isLocked(3));
    const std::optional<TagModel> again = tavo::sim::tagFromItems(itemsOf(*tag), TagModel(), &error);
    FUZZ_CHECK(again && sameTag(*again, *tag));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    checkItems(lines.first());

    tavo::sim::VirtualReader reader;
    reader.model().addTagFromItems(lines.first());
    for (const QString &line : lines) {
        const int before = reader.model().tagCount();
        const QString answer = reader.command(line);
        FUZZ_CHECK(answer.isEmpty() == line.simplified().isEmpty());
        FUZZ_CHECK(reader.model().tagCount() == before || reader.model().tagCount() == before + 1);
        FUZZ_CHECK(reader.model().tagInField() >= 0 && reader.model().tagInField() <= reader.model().tagCount());
        FUZZ_CHECK(reader.model().tag(reader.model().currentTag()) != nullptr);
    }
    return 0;
}
