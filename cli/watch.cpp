#include "cli/clitexts.h"
#include "cli/commands.h"
#include "cli/fieldevents.h"
#include "cli/output.h"
#include "cli/result.h"
#include "cli/session.h"
#include "link/loggedexchange.h"
#include "transponder/continuousreadcycle.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSet>

namespace tavo::cli {

namespace {
// A cycle that found no tag's data, in words: its line, or its outcome
// where it has none (a bad block check).
QString otherText(const Result &r) { return r.response.isEmpty() ? r.outcome : toText(r); }

// A cycle's result: the tag it read as its manufacturer code and serial
// number, or what came instead.
void reportCycle(const Result &r, bool json)
{
    if (json)
        out(QString::fromUtf8(toJson(r)));
    else if (r.outcome == outcome::Ok)
        out(r.fields.manufacturer + QLatin1Char(' ') + r.fields.serial);
    else
        out(otherText(r));
}

Sighting sightingOf(const transponder::CycleOutcome &cycle)
{
    if (cycle.success)
        return {.kind = Sighting::Kind::Tag, .tag = {cycle.fields.manufacturer, cycle.fields.serial}};
    if (cycle.kind == transponder::ReplyKind::NoTag)
        return {.kind = Sighting::Kind::Empty};
    return {};
}

QString departureName(FieldEvent::Departure why)
{
    switch (why) {
    case FieldEvent::Departure::NoTag: return event::NoTag;
    case FieldEvent::Departure::OtherTag: return event::OtherTag;
    case FieldEvent::Departure::NoAnswer:
    case FieldEvent::Departure::None: break;
    }
    return event::NoAnswer;
}

// "2027-01-03T09:30:00.123Z arrived 1C 123456", or its JSON object.
void reportEvent(const FieldEvent &e, const QDateTime &at, bool json)
{
    const QString word = e.kind == FieldEvent::Kind::Arrived ? event::Arrived : event::Left;
    if (!json) {
        out(texts::EventLine.arg(timeText(at), word, e.tag.text()));
        return;
    }
    QJsonObject o{{QStringLiteral("command"), command::Watch},
                  {QStringLiteral("event"), word},
                  {QStringLiteral("manufacturer"), e.tag.manufacturer},
                  {QStringLiteral("serial"), e.tag.serial}};
    if (e.kind == FieldEvent::Kind::Left)
        o.insert(QStringLiteral("reason"), departureName(e.departure));
    outJson(o, at);
}

// The continuous read of page 3 until stopped, or until --count good reads
// (with --events: arrivals).
class Watch {
public:
    Watch(Session &session, const Job &job, const RunState &state) : m_session(session), m_job(job), m_state(state) {}

    // Success, or NoReply when the line closed and is not to be reopened.
    int run();
    // What the operator was told last on the side.
    QString lastNote() const { return m_lastNote; }

private:
    bool stopRequested() const { return m_state.stop || outputClosed() || !m_state.logFailure.isEmpty(); }
    void note(const QString &text);
    bool lineIsUp();
    // Whether the watch has its reads (with --events: its arrivals).
    bool reported(const transponder::CycleOutcome &cycle, qint64 elapsedMs);
    bool reportedEvents(const transponder::CycleOutcome &cycle, const Result &r);
    bool told(const QList<FieldEvent> &events, const QDateTime &at);

    Session &m_session;
    const Job &m_job;
    const RunState &m_state;
    QString m_history;
    QSet<QString> m_seen;
    QString m_lastOther;
    QString m_lastNote;
    int m_good = 0;
    bool m_lostTold = false;
    FieldStays m_stays;
    bool m_stayShown = true; // --unique hides the later stays of a tag
};

void Watch::note(const QString &text)
{
    err(text);
    m_lastNote = text;
}

// Whether the next cycle can send. A line that closed itself is told of once
// and, if so asked, opened again by the same name each cycle.
bool Watch::lineIsUp()
{
    link::ReaderPort &port = m_session.port();
    if (port.isOpen())
        return true;
    const QString device = port.device();
    if (!m_lostTold) {
        m_lostTold = true;
        note((m_job.reopen ? texts::LineLost : texts::LineLostEnd).arg(device));
    }
    if (!m_job.reopen || port.open(device).error != link::OpenError::None)
        return false;
    m_lostTold = false;
    note(texts::LineBack.arg(device));
    return true;
}

bool Watch::reported(const transponder::CycleOutcome &cycle, qint64 elapsedMs)
{
    Result r = fromCycle(cycle);
    r.elapsedMs = elapsedMs;
    if (m_job.events)
        return reportedEvents(cycle, r);
    if (cycle.success) {
        m_lastOther.clear();
        const QString tag = cycle.fields.manufacturer + QLatin1Char(' ') + cycle.fields.serial;
        const bool isNew = !m_seen.contains(tag);
        m_seen.insert(tag);
        if (m_job.unique && !isNew)
            return false;
        reportCycle(r, m_job.json);
        return m_job.count > 0 && ++m_good >= m_job.count;
    }
    // A run of the same outcome (no tag, cycle after cycle) is one line.
    if (r.outcome + r.response != m_lastOther) {
        m_lastOther = r.outcome + r.response;
        reportCycle(r, m_job.json);
    }
    return false;
}

// Standard output holds the events alone; what else the cycles say goes to
// standard error, once for each run of the same outcome, so that a reader
// that went silent under a waiting script is heard of.
bool Watch::reportedEvents(const transponder::CycleOutcome &cycle, const Result &r)
{
    if (cycle.success || cycle.kind == transponder::ReplyKind::NoTag) {
        m_lastOther.clear();
    } else if (r.outcome + r.response != m_lastOther) {
        m_lastOther = r.outcome + r.response;
        err(otherText(r));
    }
    return told(m_stays.seen(sightingOf(cycle)), r.made);
}

bool Watch::told(const QList<FieldEvent> &events, const QDateTime &at)
{
    for (const FieldEvent &e : events) {
        if (e.kind == FieldEvent::Kind::Arrived) {
            m_stayShown = !(m_job.unique && m_seen.contains(e.tag.text()));
            m_seen.insert(e.tag.text());
        }
        if (!m_stayShown)
            continue;
        reportEvent(e, at, m_job.json);
        if (e.kind == FieldEvent::Kind::Arrived && m_job.count > 0 && ++m_good >= m_job.count)
            return true;
    }
    return false;
}

int Watch::run()
{
    link::openLogGroup(m_session.log(), transponder::contReadRequest());
    QElapsedTimer clock;
    while (!stopRequested()) {
        clock.start();
        if (!lineIsUp()) {
            if (!m_job.reopen)
                break;
            // A reader away is a cycle that vouches for no tag.
            if (m_job.events)
                told(m_stays.seen({}), QDateTime::currentDateTimeUtc());
            m_lastOther.clear(); // what the reader says once it is back is news
            m_session.pause(m_job.intervalMs - clock.elapsed());
            continue;
        }
        const transponder::CycleOutcome cycle =
            transponder::ContinuousReadCycle(m_session.port(), m_session.log(), m_history);
        // A line that closed during the wait gave no answer to report: the
        // next cycle says what happened to it.
        if (!m_session.port().isOpen())
            continue;
        m_history = cycle.history;
        if (reported(cycle, clock.elapsed()))
            break;
        m_session.pause(m_job.intervalMs - clock.elapsed());
    }
    link::closeLogGroup(m_session.log());
    return m_lostTold && !m_job.reopen ? exitcode::NoReply : exitcode::Success;
}
} // namespace

// Ends after its cycle on a signal, with status 0.
int watchCommand(const Job &job, Context &context)
{
    const auto body = [&job](Session &session, const RunState &state) {
        session.setMessageShown({}); // the timeout shows as a line of its own
        Watch watch(session, job, state);
        const int code = watch.run();
        if (code == exitcode::NoReply && job.json)
            out(QString::fromUtf8(toJson(failure(command::Watch, outcome::PortClosed, code, {watch.lastNote()}))));
        return code;
    };
    return runOnLine(job, context, {.body = body, .endsBySignal = false});
}

} // namespace tavo::cli
