#include "cli/verify.h"

#include "cli/clitexts.h"

namespace tavo::cli {

namespace {
// The value a read gives for the page, as a write takes it: the password
// (page 01), the byte (page 02), the five bytes (pages 08 to 12).
QString pageValue(const Result &read)
{
    return read.fields.password.isEmpty() ? read.fields.data : read.fields.password;
}
} // namespace

PanelValues readBackValues(const QString &page, const PanelValues &written)
{
    PanelValues values = written;
    values.page = page;
    values.data.clear();
    // A password written to page 01 is the one the tag asks for from now on.
    if (page == QLatin1String("01") && !written.password.isEmpty())
        values.password = written.data;
    return values;
}

Result verified(const QString &page, const QString &written, const Result &readBack)
{
    Result r;
    r.command = command::Write;
    r.page = page;
    r.reply = readBack.reply;
    r.status = readBack.status;
    r.elapsedMs = readBack.elapsedMs;
    const QString read = readBack.exitCode == exitcode::Success ? pageValue(readBack) : QString();
    r.fields = {.written = written, .read = read};
    if (readBack.exitCode != exitcode::Success || read.isEmpty()) {
        r.response = texts::VerifyUnread.arg(page, readBackWhy(readBack));
        r.messages = readBack.messages;
        r.outcome = outcome::VerifyUnread;
        r.readBack = readBack.outcome;
        r.exitCode = exitcode::VerifyFailed;
    } else if (read.compare(written, Qt::CaseInsensitive) != 0) {
        r.response = texts::VerifyMismatch.arg(page, read, written);
        r.outcome = outcome::VerifyMismatch;
        r.exitCode = exitcode::VerifyFailed;
    } else {
        r.response = texts::Verified.arg(page);
        r.outcome = outcome::Verified;
        r.exitCode = exitcode::Success;
    }
    return r;
}

QString readBackWhy(const Result &readBack)
{
    const std::pair<const QString &, const QString &> named[] = {{outcome::NoReply, texts::ReadBackNoReply},
                                                                 {outcome::NoTag, texts::ReadBackNoTag},
                                                                 {outcome::BadBlockCheck, texts::ReadBackBadBlockCheck},
                                                                 {outcome::BadTagCrc, texts::ReadBackBadTagCrc}};
    for (const auto &[name, why] : named) {
        if (readBack.outcome == name)
            return why;
    }
    return texts::ReadBackStatus.arg(readBack.status.trimmed());
}

Result verifyWrite(Session &session, const Result &write, const PanelValues &written)
{
    const Result readBack = session.operation(command::Read, readBackValues(write.page, written));
    return verified(write.page, written.data, readBack);
}

} // namespace tavo::cli
