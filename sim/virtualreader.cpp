/*
 * Plays the reader at the far end of a serial line, using a pseudo-terminal whose slave side the
 * console opens as its port. Bytes read from the master are cut into frames, answered by the model
 * or by a replayed log, bent by the chosen fault and queued with a due time; one timer sends them
 * when due. The same object takes typed commands that move tags, choose faults or report the
 * state. start must succeed before anything reaches the line, and stop undoes it, dropping replies
 * still queued.
 */
#include "sim/virtualreader.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tavo::sim {

namespace {
constexpr int RetryAfterHangupMs = 50;
constexpr int FloodEveryMs = 1;
constexpr qsizetype FloodChunkBytes = 64 * 1024;

// Reads errno, so it has to be called right after the call that failed, before another one can
// overwrite it.
QString systemError(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Leaves -1 behind, so closing twice, or closing a descriptor that was never opened, does nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

VirtualReader::VirtualReader(QObject *parent) : VirtualReader(ReaderModel::Options{}, parent) {}

VirtualReader::VirtualReader(const ReaderModel::Options &options, QObject *parent) : QObject(parent), m_model(options)
{
    // Request times and due times are milliseconds on this one clock. It runs from construction,
    // and neither start nor clearRequests sets it back.
    m_clock.start();
    m_model.setFieldListener([this](int tagInField) { emit fieldChanged(tagInField); });
    m_partialTimer.setSingleShot(true);
    m_partialTimer.setInterval(PartialFrameTimeoutMs);
    connect(&m_partialTimer, &QTimer::timeout, this, &VirtualReader::onPartialTimeout);
    // One single-shot timer serves the whole queue: scheduleReplies sets it for the first reply
    // due. A coarse timer may be off by some percent, which would blur the reply delay.
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_replyTimer, &QTimer::timeout, this, &VirtualReader::sendDueReplies);
    m_floodTimer.setInterval(FloodEveryMs);
    connect(&m_floodTimer, &QTimer::timeout, this, [this] {
        // What the line does not take now is lost, as a flooding device's would be.
        static const QByteArray noise(FloodChunkBytes, char(0x55));
        writeToLine(noise);
    });
}

VirtualReader::~VirtualReader() { stop(); }

bool VirtualReader::start(const QString &linkPath)
{
    if (isRunning()) {
        m_error = QStringLiteral("the virtual reader is already running on ") + m_slavePath;
        return false;
    }
    m_error.clear();
    // Close-on-exec: a program started meanwhile (a test's tavo-cli) must not
    // hold the line up after the reader has gone.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        m_error = systemError(QStringLiteral("cannot open a pseudo-terminal"));
        return false;
    }
    char name[256] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        // The error text is made before closeFd, whose own close could change errno.
        m_error = systemError(QStringLiteral("cannot prepare the pseudo-terminal"));
        closeFd(master);
        return false;
    }
    // Holding a slave descriptor of our own keeps the line up while the
    // console closes and reopens its port: with no slave open the master
    // reports a hang-up on every read.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The settings are read, made raw and written back. In its default mode a terminal echoes
    // input, translates line ends and holds bytes until a newline, which would spoil binary
    // frames.
    termios tio{};
    if (slave < 0 || ::tcgetattr(slave, &tio) != 0) {
        m_error = systemError(QStringLiteral("cannot open ") + QString::fromLocal8Bit(name));
        closeFd(slave);
        closeFd(master);
        return false;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);

    // From here stop() can release everything, which the failed link below relies on. makeLink
    // also needs m_slavePath to be set already.
    m_master = master;
    m_heldSlave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    if (!linkPath.isEmpty() && !makeLink(linkPath)) {
        const QString error = m_error;
        stop();
        m_error = error;
        return false;
    }
    // The master was opened non-blocking, so onReadable can read until nothing is left without
    // stalling the event loop.
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VirtualReader::onReadable);
    return true;
}

// The order matters: the notifier goes before the descriptor it watches is closed, and removeLink
// runs while m_slavePath still holds the path it compares with. Calling it on a reader that is not
// running is harmless. The model, the fault and the recorded requests are kept.
void VirtualReader::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_partialTimer.stop();
    m_replyTimer.stop();
    m_floodTimer.stop();
    m_pending.clear();
    m_splitter.reset();
    removeLink();
    closeFd(m_heldSlave);
    closeFd(m_master);
    m_slavePath.clear();
}

bool VirtualReader::makeLink(const QString &linkPath)
{
    const QFileInfo existing(linkPath);
    // Asked before exists(), which follows a link and so says no for one whose target has gone,
    // such as a link left over from an earlier run.
    if (existing.isSymLink()) {
        if (!QFile::remove(linkPath)) {
            m_error = QStringLiteral("cannot replace the link ") + linkPath;
            return false;
        }
    } else if (existing.exists()) {
        m_error = linkPath + QStringLiteral(" exists and is not a symbolic link; not replaced");
        return false;
    }
    if (::symlink(m_slavePath.toLocal8Bit().constData(), linkPath.toLocal8Bit().constData()) != 0) {
        m_error = systemError(QStringLiteral("cannot make the link ") + linkPath);
        return false;
    }
    // Noted only once the link is made, so removeLink has nothing to do with a path that was
    // refused.
    m_linkPath = linkPath;
    return true;
}

void VirtualReader::removeLink()
{
    if (m_linkPath.isEmpty())
        return;
    // Someone may have pointed the path elsewhere since; leave that alone.
    const QFileInfo link(m_linkPath);
    if (link.isSymLink() && link.symLinkTarget() == QFileInfo(m_slavePath).absoluteFilePath())
        QFile::remove(m_linkPath);
    m_linkPath.clear();
}

// Reads until the line is empty, then cuts everything received into frames. One call may complete
// several requests or none, and bytes read before a hang-up are still handled.
void VirtualReader::onReadable()
{
    QByteArray received;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // A hang-up (no slave open): never spin on it, look again shortly.
        m_notifier->setEnabled(false);
        // The timer may fire after stop() has deleted the notifier, hence the check.
        QTimer::singleShot(RetryAfterHangupMs, this, [this] {
            if (m_notifier)
                m_notifier->setEnabled(true);
        });
        break;
    }
    if (received.isEmpty())
        return;
    const QList<QByteArray> frames = m_splitter.feed(received);
    for (const QByteArray &frame : frames)
        handleFrame(frame);
    // Restarted by each read that leaves a frame incomplete, so the time runs from the last bytes
    // received, not from the frame's start.
    if (m_splitter.hasPartial())
        m_partialTimer.start();
    else
        m_partialTimer.stop();
}

// Drops a frame that was cut off; otherwise the start of the next request would be taken as its
// missing bytes.
void VirtualReader::onPartialTimeout() { m_splitter.reset(); }

// Records the request and queues its reply, if there is one. The two lists grow together, so a
// request and its time share an index.
void VirtualReader::handleFrame(const QByteArray &frame)
{
    m_requests.append(frame);
    m_requestTimes.append(m_clock.elapsed());
    // A directly connected slot runs before the answer is worked out, so a fault it sets already
    // applies to this request.
    emit requestReceived(frame);
    const QByteArray reply = faultedReply(answer(frame), m_fault);
    if (reply.isEmpty())
        return;
    // The late delay replaces the normal one; they are not added.
    const int delay = m_fault == Fault::Late ? m_lateDelayMs : m_replyDelayMs;
    const PendingReply pending{m_clock.elapsed() + delay, reply};
    // Keeps the queue sorted by due time, and replies due at the same moment in the order of their
    // requests. A late reply due at 900 is overtaken by one queued after it and due at 650.
    const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), pending.due,
                                     [](qint64 due, const PendingReply &p) { return due < p.due; });
    m_pending.insert(at, pending);
    scheduleReplies();
}

// Gives the bytes to send, empty for silence. Without a log the model answers; with one, the log
// does, and the version query alone can fall back on the model.
QByteArray VirtualReader::answer(const QByteArray &frame)
{
    if (!m_replay)
        return m_model.respond(frame);
    // The flag is spent by the first version query that finds it set; other requests leave it
    // alone. That query is answered without take(), so it uses up none of the log's replies.
    if (frame == ReaderModel::versionRequest() && std::exchange(m_unloggedCheck, false))
        return m_replay->versionReply().value_or(m_model.respond(frame));
    const ReplayLog::Answer held = m_replay->take(frame);
    switch (held.kind) {
    case ReplayLog::Kind::Reply: return held.bytes;
    // Silence the log itself holds is a proper answer, so requestUnanswered is not emitted for it.
    case ReplayLog::Kind::Silent: return {};
    case ReplayLog::Kind::NotHeld:
    case ReplayLog::Kind::UsedUp: break;
    }
    // The reader's own answer, not the tag's: a console searching for its
    // reader before its log was on must still find it.
    if (frame == ReaderModel::versionRequest())
        return m_replay->versionReply().value_or(m_model.respond(frame));
    emit requestUnanswered(frame, held.kind == ReplayLog::Kind::NotHeld
                                      ? QStringLiteral("not in the log")
                                      : QStringLiteral("every reply the log holds for it given"));
    return {};
}

void VirtualReader::sendDueReplies()
{
    const qint64 now = m_clock.elapsed();
    while (!m_pending.isEmpty() && m_pending.first().due <= now) {
        // Taken off the queue before it is written and announced, so a slot on replySent that
        // calls stop() finds the queue in order, and the loop then ends.
        const QByteArray bytes = m_pending.takeFirst().bytes;
        writeToLine(bytes);
        emit replySent(bytes);
    }
    // Sets the timer for the next reply; if the timer fired early and nothing was due, this waits
    // out the remainder.
    scheduleReplies();
}

void VirtualReader::scheduleReplies()
{
    if (m_pending.isEmpty()) {
        m_replyTimer.stop();
        return;
    }
    // A reply may already be overdue, and a timer takes no negative interval. Starting a running
    // timer sets it anew, which is needed when the reply just queued is now the first.
    m_replyTimer.start(int(qMax<qint64>(0, m_pending.first().due - m_clock.elapsed())));
}

// NoWrite is kept in the model, not in m_fault, and is reported while no line fault hides it.
// After nowrite and then bcc this gives Bcc, though the tag still ignores writes; none then clears
// both.
Fault VirtualReader::fault() const
{
    if (m_fault == Fault::None && m_model.ignoresWrites())
        return Fault::NoWrite;
    return m_fault;
}

void VirtualReader::setFault(Fault fault)
{
    // Choosing a fault has always replaced the one before, nowrite included;
    // a line fault leaves the tag as it is, so that a tag of the tray that
    // ignores writes keeps doing so while the line misbehaves.
    if (fault == Fault::NoWrite || fault == Fault::None)
        m_model.setIgnoresWrites(fault == Fault::NoWrite);
    m_fault = fault == Fault::NoWrite ? Fault::None : fault;
}

// Goes out at once, ahead of queued replies, with no fault applied and no replySent.
void VirtualReader::sendRaw(const QByteArray &bytes) { writeToLine(bytes); }

void VirtualReader::setFlooding(bool on)
{
    // Turning it on again while it runs leaves the timer's rhythm alone. stop() ends flooding too,
    // and start() does not bring it back.
    if (!on)
        m_floodTimer.stop();
    else if (!m_floodTimer.isActive())
        m_floodTimer.start();
}

void VirtualReader::writeToLine(const QByteArray &bytes)
{
    if (!isRunning())
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take just part of the bytes; the loop goes on from where it ended. As the
        // master does not block, a full buffer comes back as an error instead of a wait.
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // the line's buffer is full: nobody reads it, the rest is lost as on a real line
    }
}

QString VirtualReader::replayText(const ReplayLog &log)
{
    return QStringLiteral("replaying: %1 requests, %2 answers (%3 left), %4 lines skipped")
        .arg(log.requestCount())
        .arg(log.answerCount())
        .arg(log.answersLeft())
        .arg(log.skippedLines());
}

void VirtualReader::clearRequests()
{
    m_requests.clear();
    m_requestTimes.clear();
}

QString VirtualReader::usageText()
{
    return QStringLiteral("commands: tag on | tag off | tag N | tag add [ITEMS] | tray | "
                          "fault none|silent|bcc|crc|late|short|noise|nowrite | show | help | quit");
}

QString VirtualReader::helpText()
{
    return QStringLiteral("tag on          lay the tag last in the field back in it\n"
                          "tag off         take the tag away: every tag request gets 01 01 03 02\n"
                          "tag N           lay tag N of the tray in the field, taking away the one there\n"
                          "tag add [ITEMS] add a tag to the tray: a blank one, or as ITEMS say (see --tag)\n"
                          "tray            the tags of the tray, and which one is in the field\n"
                          "fault none      reply as the model says; the tag at the reader takes writes again\n"
                          "fault silent    no reply\n"
                          "fault bcc       reply with the block check inverted\n"
                          "fault crc       tag replies with the tag CRC low byte inverted\n"
                          "fault late      reply after the late delay\n"
                          "fault short     only the first two bytes of the reply\n"
                          "fault noise     FF 55 AA in front of the reply\n"
                          "fault nowrite   the tag at the reader answers writes but keeps its old pages\n"
                          "show            the reader and the tag at the reader (in the field, or last in it)\n"
                          "help            this text\n"
                          "quit            end the virtual reader");
}

QString VirtualReader::layTag(const QString &number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    // toInt alone would also take a sign, as in "+1". An empty text passes this test but fails
    // toInt. The model is asked last, because layTag already moves the tag when it accepts the
    // number.
    const bool digits = std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || !ok || !m_model.layTag(n)) {
        const int count = m_model.tagCount();
        return QStringLiteral("no tag %1 in the tray (%2)")
            .arg(number,
                 count == 1 ? QStringLiteral("it holds tag 1") : QStringLiteral("it holds tags 1 to %1").arg(count));
    }
    return QStringLiteral("tag %1 in the field: %2").arg(n).arg(m_model.tag(n)->identityText());
}

QString VirtualReader::addTag(const QString &items)
{
    QString error;
    const int n = items.isEmpty() ? m_model.addBlankTag() : m_model.addTagFromItems(items, &error);
    // 0 stands for failure here, so tag(n) is looked up just for a number the model gave out.
    if (n == 0)
        return QStringLiteral("no tag added: ") + error;
    return QStringLiteral("tag %1 added: %2").arg(n).arg(m_model.tag(n)->identityText());
}

// Runs one typed line and returns the text to show for it; an empty line gives an empty answer.
// Commands are matched in lower case, while the text as typed is kept for tag items and for the
// echo of an unknown command.
QString VirtualReader::command(const QString &line)
{
    const QString simple = line.simplified();
    const QString text = simple.toLower();
    if (text.isEmpty())
        return {};
    // During a replay these are refused before any branch below can touch the model's tags; fault,
    // show, help and quit still work.
    const bool movesTags = text == QLatin1String("tray") || text.startsWith(QLatin1String("tag "));
    if (m_replay && movesTags)
        return QStringLiteral("replaying a log: the log answers, there is no tag to move");
    if (text == QLatin1String("tag on")) {
        m_model.setTagPresent(true);
        return QStringLiteral("tag on");
    }
    if (text == QLatin1String("tag off")) {
        m_model.setTagPresent(false);
        return QStringLiteral("tag off");
    }
    // "tag add" is seven characters, so mid(8) is empty without items, and addTag then adds a
    // blank tag.
    if (text == QLatin1String("tag add") || text.startsWith(QLatin1String("tag add ")))
        return addTag(simple.mid(8));
    // simplified() has removed trailing spaces, so a text starting with "tag " has a character at
    // index 4.
    if (text.startsWith(QLatin1String("tag ")) && text.at(4).isDigit())
        return layTag(text.mid(4));
    if (text == QLatin1String("tray"))
        return m_model.describeTray();
    if (text.startsWith(QLatin1String("fault "))) {
        // An unknown fault name falls through to the unknown-command answer at the end, which
        // lists the valid ones.
        if (const std::optional<Fault> fault = faultFromName(text.mid(6))) {
            setFault(*fault);
            return QStringLiteral("fault ") + faultName(*fault);
        }
    }
    if (text == QLatin1String("show") && m_replay)
        return replayText(*m_replay) + QStringLiteral("\nfault ") + faultName(fault());
    if (text == QLatin1String("show"))
        return m_model.describe() + QStringLiteral("\nfault ") + faultName(fault());
    if (text == QLatin1String("help"))
        return helpText();
    if (text == QLatin1String("quit")) {
        // Just asks for the end: the line stays up until the owner calls stop() or destroys the
        // reader.
        emit quitRequested();
        return QStringLiteral("bye");
    }
    return QStringLiteral("unknown command: ") + simple + QLatin1Char('\n') + usageText();
}

} // namespace tavo::sim
