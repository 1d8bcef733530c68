#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/result.h"
#include "cli/session.h"
#include "cli/tagimage.h"
#include "cli/tagpages.h"

#include <QDateTime>
#include <QFileInfo>

namespace tavo::cli {

namespace {
int dump(Session &session, const Job &job, const RunState &state)
{
    TagImage image;
    // The reader the image was taken with: the search's own query, or one.
    Result version = session.version();
    if (version.exitCode != exitcode::Success) {
        // Its boxes were told as they opened.
        version.command = job.command;
        if (job.json)
            out(QString::fromUtf8(toJson(version)));
        return version.exitCode;
    }
    image.reader = version.fields.version;
    for (const QString &page : image::pages()) {
        const PageRead read = readTagPage(session, page, job.values.password);
        if (!read.found)
            return pageUnread(job.command, read, job.json);
        // A signal ends the dump after the read under way: half an image is none.
        if (state.stop)
            return exitcode::Success;
        if (page != QLatin1String("01") || job.withPassword)
            image.pages.insert(page, *read.found);
    }
    image.tag = identityOf(image.pages.value(QStringLiteral("03")));
    image.taken = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QByteArray text = toJson(image);
    if (!job.output) {
        outText(text);
        return exitcode::Success;
    }
    QString why;
    if (!saveImage(*job.output, text, job.force, job.withPassword, &why))
        return fail(job.command, outcome::NotSent, exitcode::Usage, {texts::ImageNotWritten.arg(*job.output, why)},
                    job.json);
    return exitcode::Success;
}
} // namespace

// The tag's pages in one image. An output file that is there already is
// refused before the line is opened, unless it is to be replaced.
int dumpCommand(const Job &job, Context &context)
{
    if (job.output && !job.force && QFileInfo::exists(*job.output))
        return fail(job.command, outcome::NotSent, exitcode::Usage, {texts::ImageExists.arg(*job.output)}, job.json);
    return runOnLine(job, context,
                     {.body = [&job](Session &session, const RunState &state) { return dump(session, job, state); }});
}

} // namespace tavo::cli
