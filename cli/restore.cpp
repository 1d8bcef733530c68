#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/result.h"
#include "cli/session.h"
#include "cli/tagimage.h"
#include "cli/tagpages.h"
#include "cli/verify.h"
#include "transponder/tagtexts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace tavo::cli {

namespace {
// The pages restore writes, in the order it writes them: the password last,
// so that a restore cut short never leaves a tag guarded by a password the
// pages written before could not be read back with.
const QStringList WriteOrder{QStringLiteral("02"), QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("10"),
                             QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("01")};
const QString Password = QStringLiteral("01");

// What is to be done with a page, and how it ended.
struct Step {
    QString page;
    enum class Plan { Identity, LockedOnTag, Already, Write } plan = Plan::Write;
    PageImage onTag; // as read before anything was written
    PageImage wanted;
    QString outcome; // how it ended; empty while not done
    QString line;    // the report's line for it
    int code = exitcode::Success;
    bool asImage = false; // the page holds the image's data at the end
};

// A page's data in a line: a password is never shown.
QString shown(const QString &page, const QString &data) { return page == Password ? texts::PasswordHidden : data; }

QString planLine(const Step &s)
{
    switch (s.plan) {
    case Step::Plan::Identity: return texts::RestoreIdentity.arg(s.page);
    case Step::Plan::LockedOnTag:
        return s.onTag.data == s.wanted.data
                   ? texts::RestoreLockedSame.arg(s.page)
                   : texts::RestoreLocked.arg(s.page, shown(s.page, s.onTag.data), shown(s.page, s.wanted.data));
    case Step::Plan::Already: return texts::RestoreAlready.arg(s.page);
    case Step::Plan::Write: break;
    }
    if (s.page == Password)
        return texts::RestorePasswordToWrite.arg(s.page);
    return texts::RestoreToWrite.arg(s.page, s.wanted.data, s.onTag.data);
}

QString planName(Step::Plan plan)
{
    switch (plan) {
    case Step::Plan::Identity: return QStringLiteral("identity");
    case Step::Plan::LockedOnTag: return QStringLiteral("locked-on-tag");
    case Step::Plan::Already: return QStringLiteral("already");
    case Step::Plan::Write: break;
    }
    return QStringLiteral("write");
}

// The values of a request to the tag, as the console's boxes would hold them.
PanelValues values(const QString &page, const QString &data, const QString &password)
{
    return {.page = page, .data = data, .password = password};
}

// The password a request carries once page 01 holds `written`: none is FF.
QString passwordAfter(const QString &written) { return written == transponder::password::None ? QString() : written; }

class Restore {
public:
    Restore(Session &session, const Job &job, const TagImage &image, const RunState &state)
        : m_session(session), m_job(job), m_image(image), m_state(state), m_password(job.values.password)
    {
    }

    int run();

private:
    int planSteps();
    void write(Step &s);
    void readBack(Step &s, const QString &writeOutcome);
    void lockAll();
    void lock(Step &s);
    bool confirmLocks(const QStringList &pages) const;
    void notDone(Step &s, const QString &why);
    int report() const;

    Session &m_session;
    const Job &m_job;
    const TagImage &m_image;
    const RunState &m_state;
    QString m_password;
    TagIdentity m_tag;
    QList<Step> m_steps;
    QList<Step> m_locks;
    bool m_stopped = false; // the tag or the reader went away, or a signal came
};

int Restore::planSteps()
{
    const PageRead identity = readTagPage(m_session, QStringLiteral("03"), m_password);
    if (!identity.found)
        return pageUnread(m_job.command, identity, m_job.json);
    m_tag = identityOf(*identity.found);
    if (m_tag != m_image.tag && !m_job.otherTag)
        return fail(m_job.command, outcome::NotSent, exitcode::Usage,
                    {texts::RestoreOtherTag.arg(m_job.file, m_image.tag.text(), m_tag.text())}, m_job.json);
    if (m_image.pages.contains(QStringLiteral("03")))
        m_steps << Step{.page = QStringLiteral("03"),
                        .plan = Step::Plan::Identity,
                        .onTag = *identity.found,
                        .wanted = m_image.pages.value(QStringLiteral("03")),
                        .outcome = QStringLiteral("identity"),
                        .line = texts::RestoreIdentity.arg(QStringLiteral("03")),
                        .asImage = true};
    for (const QString &page : WriteOrder) {
        if (!m_image.pages.contains(page))
            continue;
        const PageRead read = readTagPage(m_session, page, m_password);
        if (!read.found)
            return pageUnread(m_job.command, read, m_job.json);
        Step s{.page = page, .onTag = *read.found, .wanted = m_image.pages.value(page)};
        if (s.onTag.locked)
            s.plan = Step::Plan::LockedOnTag;
        else if (s.onTag.data == s.wanted.data)
            s.plan = Step::Plan::Already;
        s.asImage = s.onTag.data == s.wanted.data;
        m_steps << s;
    }
    return exitcode::Success;
}

void Restore::notDone(Step &s, const QString &why)
{
    s.outcome = QStringLiteral("not-done");
    s.line = texts::RestoreNotDone.arg(s.page, why);
}

void Restore::write(Step &s)
{
    const Result written = m_session.operation(command::Write, values(s.page, s.wanted.data, m_password));
    // The tag reports a page it would not program (locked, a wrong password):
    // it holds what it held, and the read-back shows it.
    if (written.exitCode == exitcode::TagRefused) {
        s.code = exitcode::TagRefused;
        s.outcome = QStringLiteral("refused");
        s.line = texts::RestoreRefused.arg(s.page, written.status.trimmed());
        return;
    }
    // A write whose reply went missing may have landed or not: the read-back says.
    readBack(s, written.exitCode == exitcode::Success ? QString() : written.outcome);
    if (s.asImage && s.page == Password)
        m_password = passwordAfter(s.wanted.data);
}

void Restore::readBack(Step &s, const QString &writeOutcome)
{
    // Page 01 is read back with the password just written: the one the tag
    // would ask for from now on.
    const QString password = s.page == Password ? passwordAfter(s.wanted.data) : m_password;
    const PageRead read = readTagPage(m_session, s.page, password);
    const QString lost = writeOutcome.isEmpty() ? QString() : texts::RestoreReplyLost.arg(writeOutcome);
    if (!read.found) {
        const QString why = readBackWhy(read.read);
        s.code = exitcode::VerifyFailed;
        s.outcome = outcome::VerifyUnread;
        s.line = texts::RestoreUnread.arg(s.page, lost, why);
        // Whatever went away (the tag, the reader) takes every later page with it.
        m_stopped = true;
        return;
    }
    s.asImage = read.found->data == s.wanted.data;
    if (s.asImage) {
        s.outcome = outcome::Verified;
        s.line = texts::RestoreWritten.arg(s.page, lost);
        return;
    }
    s.code = exitcode::VerifyFailed;
    s.outcome = outcome::VerifyMismatch;
    s.line = texts::RestoreMismatch.arg(s.page, lost, shown(s.page, read.found->data), shown(s.page, s.wanted.data));
}

bool Restore::confirmLocks(const QStringList &pages) const
{
    if (m_job.yes)
        return true;
    std::fputs(qPrintable(texts::RestoreLockConfirm.arg(pages.join(QLatin1Char(' ')))), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

void Restore::lock(Step &s)
{
    const Result locked = m_session.operation(command::Lock, values(s.page, QString(), m_password));
    const PageRead read = readTagPage(m_session, s.page, m_password);
    if (read.found && read.found->locked) {
        s.asImage = true;
        s.outcome = QStringLiteral("locked");
        s.line = texts::RestoreLockedNow.arg(s.page);
        return;
    }
    s.code = locked.exitCode == exitcode::TagRefused ? exitcode::TagRefused : exitcode::VerifyFailed;
    s.outcome = QStringLiteral("lock-failed");
    const QString why =
        !read.found ? (read.read.response.trimmed().isEmpty() ? read.read.outcome : read.read.response.trimmed())
                    : texts::RestoreStillUnlocked;
    s.line = texts::RestoreLockFailed.arg(s.page, locked.response.trimmed(), why);
    if (!read.found)
        m_stopped = true;
}

void Restore::lockAll()
{
    QStringList pages;
    for (const Step &s : m_steps) {
        if (s.wanted.locked && !s.onTag.locked && s.plan != Step::Plan::Identity)
            m_locks << Step{.page = s.page, .onTag = s.onTag, .wanted = s.wanted};
    }
    for (const Step &s : m_locks)
        pages << s.page;
    if (m_locks.isEmpty())
        return;
    // Locks that will not be sent are not asked about; the report names them.
    if (!m_stopped && !m_state.stop && !confirmLocks(pages)) {
        for (Step &s : m_locks)
            notDone(s, texts::RestoreLockDeclined);
        return;
    }
    for (Step &s : m_locks) {
        if (m_stopped || m_state.stop)
            notDone(s, m_state.stop ? texts::RestoreSignal : texts::RestoreGone);
        else
            lock(s);
    }
}

int Restore::run()
{
    if (const int code = planSteps(); code != exitcode::Success)
        return code;
    if (!m_job.json) {
        for (const Step &s : m_steps)
            out(texts::RestorePlan + planLine(s));
    }
    if (m_job.dryRun)
        return report();
    // Every page written so far read back as written.
    bool writesHold = true;
    for (Step &s : m_steps) {
        if (s.plan == Step::Plan::Identity)
            continue;
        if (s.plan != Step::Plan::Write) {
            s.outcome = planName(s.plan);
            s.line = planLine(s);
            continue;
        }
        if (m_state.stop)
            notDone(s, texts::RestoreSignal);
        else if (m_stopped)
            notDone(s, texts::RestoreGone);
        else if (s.page == Password && !writesHold)
            notDone(s, texts::RestorePasswordWithheld);
        else
            write(s);
        writesHold = writesHold && s.asImage;
    }
    // Locks only once every write has been read back as written; a signal
    // that came meanwhile leaves them not done.
    if (m_job.applyLocks && writesHold)
        lockAll();
    return report();
}

int Restore::report() const
{
    int code = exitcode::Success;
    QJsonObject pages;
    const QList<Step> all = m_steps + m_locks;
    for (const Step &s : all) {
        if (code == exitcode::Success && s.code != exitcode::Success)
            code = s.code;
        if (code == exitcode::Success && !m_job.dryRun && !s.asImage)
            code = exitcode::VerifyFailed;
    }
    if (m_job.json) {
        for (const Step &s : m_steps)
            pages.insert(s.page, QJsonObject{{QStringLiteral("plan"), planName(s.plan)},
                                             {QStringLiteral("outcome"), m_job.dryRun ? QString() : s.outcome},
                                             {QStringLiteral("report"), m_job.dryRun ? planLine(s) : s.line}});
        QJsonObject locks;
        for (const Step &s : m_locks)
            locks.insert(s.page,
                         QJsonObject{{QStringLiteral("outcome"), s.outcome}, {QStringLiteral("report"), s.line}});
        const QJsonObject o{{QStringLiteral("command"), m_job.command},
                            {QStringLiteral("file"), m_job.file},
                            {QStringLiteral("dryRun"), m_job.dryRun},
                            {QStringLiteral("tag"), QJsonObject{{QStringLiteral("manufacturer"), m_tag.manufacturer},
                                                                {QStringLiteral("serial"), m_tag.serial}}},
                            {QStringLiteral("pages"), pages},
                            {QStringLiteral("locks"), locks},
                            {QStringLiteral("exitCode"), code}};
        outJson(o);
        return code;
    }
    if (!m_job.dryRun) {
        for (const Step &s : all)
            out(s.line);
    }
    return code;
}
} // namespace

// An image written back. The image is read, and locks confirmed off a
// terminal, before the line is opened.
int restoreCommand(const Job &job, Context &context)
{
    QString why;
    const std::optional<TagImage> image = loadImage(job.file, &why);
    if (!image)
        return fail(job.command, outcome::NotSent, exitcode::Usage, {why}, job.json);
    if (job.applyLocks && !job.dryRun && !job.yes && !::isatty(0))
        return fail(job.command, outcome::NotSent, exitcode::Usage, {texts::LockNeedsYes}, job.json);
    return runOnLine(job, context, {.body = [&job, &image](Session &session, const RunState &state) {
                         return Restore(session, job, *image, state).run();
                     }});
}

} // namespace tavo::cli
