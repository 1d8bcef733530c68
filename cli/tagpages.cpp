#include "cli/tagpages.h"

#include "cli/clitexts.h"
#include "cli/output.h"
#include "cli/session.h"
#include "cli/verify.h"
#include "transponder/readpage.h"

namespace tavo::cli {

namespace {
// The page's value as the console shows it and as write takes it.
QString valueOf(const QString &page, const transponder::TagFields &f)
{
    if (page == QLatin1String("01"))
        return f.password;
    if (page == QLatin1String("02"))
        return f.byte;
    if (page == QLatin1String("03"))
        return f.manufacturer + f.serial;
    return f.data;
}
} // namespace

PageRead readTagPage(Session &session, const QString &page, const QString &password)
{
    const transponder::Outcome o = session.outcome(command::Read, {.page = page, .password = password});
    PageRead r{.page = page, .read = fromOutcome(command::Read, o)};
    if (r.read.exitCode != exitcode::Success)
        return r;
    const std::optional<bool> locked = transponder::lockStateOfRead(o.status);
    const QString data = valueOf(page, o.fields);
    if (locked && data.size() == pageDigits(page)) {
        r.found = PageImage{data, *locked};
        return r;
    }
    // Read, but with a status that says nothing of a lock ("Programming OK").
    r.read.outcome = outcome::TagRefused;
    r.read.exitCode = exitcode::TagRefused;
    return r;
}

TagIdentity identityOf(const PageImage &page03) { return {page03.data.left(2), page03.data.mid(2)}; }

int pageUnread(const QString &command, const PageRead &read, bool json)
{
    const QString why = readBackWhy(read.read);
    Result r = read.read;
    r.command = command;
    r.messages = {texts::PageUnread.arg(read.page, why)};
    return fail(r, json);
}

} // namespace tavo::cli
