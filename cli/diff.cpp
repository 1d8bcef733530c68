/*
 * Compares the tag in the field with a saved image and reports where they differ. diffCommand()
 * loads the image first and then hands diff() to runOnLine() as the work for the open line. diff()
 * reads the pages one by one, gathers a text line and a JSON entry for each difference, and prints
 * one of the two forms after the last page. The two identities are compared as well, so a tag can
 * differ from the image even when the compared pages match.
 */
#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/result.h"
#include "cli/session.h"
#include "cli/tagimage.h"
#include "cli/tagpages.h"

#include <QJsonObject>

namespace tavo::cli {

namespace {
QString lockWord(bool locked) { return locked ? QStringLiteral("locked") : QStringLiteral("unlocked"); }

// "08: tag 0811223344, image 8584838281", "09: tag locked, image unlocked",
// or both at once.
QString differenceLine(const QString &page, const PageImage &tag, const PageImage &image)
{
    // Expects the two sides to differ in data, lock state or both. Just the parts that differ are
    // shown; if neither did, the lock words would be printed.
    const bool data = tag.data != image.data;
    const bool lock = tag.locked != image.locked;
    const auto side = [&](const PageImage &p) {
        return data && lock ? p.data + QLatin1Char(' ') + lockWord(p.locked) : data ? p.data : lockWord(p.locked);
    };
    return texts::PageDiffers.arg(page, side(tag), side(image));
}

QJsonObject pageJson(const PageImage &p)
{
    return {{QStringLiteral("data"), p.data}, {QStringLiteral("locked"), p.locked}};
}

QJsonObject identityJson(const TagIdentity &t)
{
    return {{QStringLiteral("manufacturer"), t.manufacturer}, {QStringLiteral("serial"), t.serial}};
}

int diff(Session &session, const Job &job, const TagImage &image)
{
    // Both forms are gathered and printed after the loop, so a page that cannot be read ends the
    // command without a partial comparison.
    QStringList lines;
    QJsonObject differences;
    TagIdentity tag;
    for (const QString &page : image::pages()) {
        // Page 03 is read whatever the image holds: it says which tag this is.
        if (!image.pages.contains(page) && page != QLatin1String("03"))
            continue;
        const PageRead read = readTagPage(session, page, job.values.password);
        if (!read.found)
            return pageUnread(job.command, read, job.json);
        if (page == QLatin1String("03"))
            tag = identityOf(*read.found);
        // A page 03 that the image does not hold has served its purpose by giving the identity,
        // and is not counted as a difference.
        if (!image.pages.contains(page) || *read.found == image.pages.value(page))
            continue;
        lines << differenceLine(page, *read.found, image.pages.value(page));
        differences.insert(page, QJsonObject{{QStringLiteral("tag"), pageJson(*read.found)},
                                             {QStringLiteral("image"), pageJson(image.pages.value(page))}});
    }
    // Put first, so the reader learns that this is another tag before seeing its pages. It has no
    // entry in differences: if nothing else differs, the JSON has an empty differences object,
    // same false and the Differs exit code.
    if (tag != image.tag)
        lines.prepend(texts::TagDiffers.arg(tag.text(), image.tag.text()));
    const int code = lines.isEmpty() ? exitcode::Success : exitcode::Differs;
    if (job.json) {
        const QJsonObject o{
            {QStringLiteral("command"), job.command},     {QStringLiteral("same"), lines.isEmpty()},
            {QStringLiteral("tag"), identityJson(tag)},   {QStringLiteral("image"), identityJson(image.tag)},
            {QStringLiteral("differences"), differences}, {QStringLiteral("exitCode"), code}};
        outJson(o);
    } else {
        for (const QString &line : lines)
            out(line);
    }
    return code;
}
} // namespace

// The tag against an image, page by page. An image that cannot be used is
// refused before the line is opened.
int diffCommand(const Job &job, Context &context)
{
    QString why;
    const std::optional<TagImage> image = loadImage(job.file, &why);
    if (!image)
        return fail(job.command, outcome::NotSent, exitcode::Usage, {why}, job.json);
    // The lambda may hold job and image by reference because runOnLine() calls it before
    // returning.
    return runOnLine(job, context, {.body = [&job, &image](Session &session, const RunState &) {
                         return diff(session, job, *image);
                     }});
}

} // namespace tavo::cli
