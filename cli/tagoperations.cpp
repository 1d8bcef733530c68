#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/result.h"
#include "cli/session.h"
#include "cli/verify.h"

#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace tavo::cli {

namespace {
enum class Confirmation { Given, NeedsYes, Declined };

Confirmation confirmLock(const QString &page, bool yes)
{
    if (yes)
        return Confirmation::Given;
    if (!::isatty(0))
        return Confirmation::NeedsYes;
    std::fputs(qPrintable(texts::LockConfirm.arg(page)), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes") ? Confirmation::Given
                                                                          : Confirmation::Declined;
}

// The operation on the line, and with write --verify the page read back.
int operate(Session &session, const Job &job, const RunState &state)
{
    const Result r = session.operation(job.command, job.values);
    for (const QString &message : r.messages)
        err(message);
    report(r, job.json);
    // No new exchange once a signal asked the program to end.
    if (!job.verify || r.exitCode != exitcode::Success || state.stop)
        return r.exitCode;
    const Result check = verifyWrite(session, r, job.values);
    for (const QString &message : check.messages)
        err(message);
    report(check, job.json);
    return check.exitCode;
}
} // namespace

// read, write and lock. A request refused for what was typed is refused
// before the line is opened, and a lock asks about the page it would really
// lock.
int operationCommand(const Job &job, Context &context)
{
    const transponder::Plan planned = plan(job.command, job.values);
    if (!planned.request) {
        const Result r = fromOutcome(job.command, {.started = true, .refusal = planned.refusal, .page = planned.page});
        for (const QString &message : r.messages)
            err(message);
        report(r, job.json);
        return r.exitCode;
    }
    const Confirmation confirmed =
        job.command == command::Lock ? confirmLock(planned.page, job.yes) : Confirmation::Given;
    if (confirmed != Confirmation::Given) {
        const QString why =
            confirmed == Confirmation::NeedsYes ? texts::LockNeedsYes : texts::LockDeclined.arg(planned.page);
        Result r = failure(job.command, outcome::NotSent, exitcode::Usage, {why});
        r.page = planned.page;
        return fail(r, job.json);
    }
    return runOnLine(job, context, {.body = [&job](Session &session, const RunState &state) {
                         return operate(session, job, state);
                     }});
}

} // namespace tavo::cli
