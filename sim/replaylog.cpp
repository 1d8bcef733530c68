#include "sim/replaylog.h"

#include "sim/readermodel.h"
#include "sim/simcodec.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>

namespace tavo::sim {

namespace {
// A field log grows for years; one far beyond this is no log, or no log
// anyone means to replay whole.
constexpr qint64 MaxLogBytes = 256 * 1024 * 1024;

// Hex digits, two a byte, at least one byte; anything else is no frame.
std::optional<QByteArray> hexBytes(const QByteArray &digits)
{
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(digits);
}
} // namespace

ReplayLog ReplayLog::parse(const QByteArray &text)
{
    ReplayLog log;
    for (const QByteArray &line : text.split('\n'))
        log.addLine(line);
    log.endGroup();
    return log;
}

std::optional<ReplayLog> ReplayLog::load(const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("no such file"));
    if (!info.isFile())
        return fail(QStringLiteral("not a regular file"));
    if (info.size() > MaxLogBytes)
        return fail(QStringLiteral("larger than %1 MiB").arg(MaxLogBytes / 1024 / 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    ReplayLog log = parse(file.read(MaxLogBytes + 1));
    if (!log.isLog())
        return fail(QStringLiteral("not a log: no request line (\">\" and a whole frame in hex) in it"));
    return log;
}

void ReplayLog::addLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return endGroup();
    const char mark = line.front();
    const std::optional<QByteArray> bytes = hexBytes(line.mid(1).trimmed());
    if (mark == '>') {
        endGroup();
        if (!bytes || !isValidFrame(*bytes)) {
            ++m_skipped; // a frame cut short, and with it the replies under it
            return;
        }
        m_open = *bytes;
        ++m_requests;
        return;
    }
    if (mark == '<' && bytes && m_open) {
        // Kept as received, a bad block check or stray bytes included: the
        // replay shows what the original run showed.
        m_queues[*m_open].append(*bytes);
        ++m_answers;
        ++m_openReplies;
        if (*m_open == ReaderModel::versionRequest())
            m_versionReply = *bytes;
        return;
    }
    if (mark != '<')
        endGroup(); // a title: the next request's, or the header's date
    ++m_skipped;
}

void ReplayLog::endGroup()
{
    if (m_open && m_openReplies == 0) {
        m_queues[*m_open].append(std::nullopt);
        ++m_answers;
    }
    m_open.reset();
    m_openReplies = 0;
}

ReplayLog::Answer ReplayLog::take(const QByteArray &frame)
{
    const auto queue = m_queues.constFind(frame);
    if (queue == m_queues.cend())
        return {Kind::NotHeld, {}};
    qsizetype &next = m_next[frame];
    if (next >= queue->size())
        return {Kind::UsedUp, {}};
    const std::optional<QByteArray> &reply = queue->at(next++);
    ++m_given;
    if (!reply)
        return {Kind::Silent, {}};
    return {Kind::Reply, *reply};
}

} // namespace tavo::sim
