#include "sim/replaylog.h"

#include "sim/readermodel.h"
#include "sim/simcodec.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tavo::sim {

namespace {
// A field log grows for years; one far beyond this is no log, or no log
// anyone means to replay whole.
constexpr qint64 MaxLogBytes = 256 * 1024 * 1024;
// 01, a length byte up to FF, that many bytes and the block check.
constexpr qsizetype MaxFrameBytes = 255 + 3;

// As QByteArray::trimmed() has it.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray sizeBytes(qsizetype size)
{
    QByteArray bytes;
    do {
        const char low = char(size & 0x7f);
        size >>= 7;
        bytes += size > 0 ? char(low | 0x80) : low;
    } while (size > 0);
    return bytes;
}
} // namespace

// Takes a log's text in pieces of any size and keeps, line by line, only the
// bytes of its exchanges; the hex of a request or reply goes straight into
// the block as bytes, and is taken out again if the line turns out unusable.
class ReplayLog::Reader {
public:
    explicit Reader(ReplayLog &log) : m_log(log), m_store(log.m_exchanges) {}

    void feed(QByteArrayView text)
    {
        while (!text.isEmpty()) {
            const qsizetype end = text.indexOf('\n');
            takeText(end < 0 ? text : text.first(end));
            if (end < 0)
                return;
            endLine();
            text = text.sliced(end + 1);
        }
    }

    void finish()
    {
        endLine(); // a last line without its newline, if any
        endExchange();
        m_store.squeeze();
        m_log.index(m_exchanges);
    }

private:
    enum class Hex { Leading, Digits, Trailing, Bad };

    void takeText(QByteArrayView text)
    {
        if (text.isEmpty())
            return;
        if (m_length == 0) {
            beginLine(text.front());
            text = text.sliced(1);
            ++m_length;
        }
        m_length += text.size();
        if (m_decoding)
            takeHex(text);
    }

    void beginLine(char mark)
    {
        m_mark = mark;
        m_hex = Hex::Leading;
        m_nibble = -1;
        m_frameTooLong = false;
        if (mark != '<')
            endExchange(); // a request, a title or an empty line ("\r") ends the one before
        m_lineStart = m_store.size();
        m_decoding = mark == '>' || (mark == '<' && m_open);
        if (mark == '<' && m_open)
            m_store.append('\0'); // the reply's size, once it is known
    }

    void takeHex(QByteArrayView text)
    {
        for (const char c : text) {
            if (m_hex == Hex::Bad)
                return;
            if (isSpace(c)) {
                if (m_hex == Hex::Digits)
                    m_hex = Hex::Trailing;
                continue;
            }
            const int digit = hexDigit(c);
            if (digit < 0 || m_hex == Hex::Trailing) {
                m_hex = Hex::Bad;
                return;
            }
            m_hex = Hex::Digits;
            if (m_nibble < 0) {
                m_nibble = digit;
                continue;
            }
            keep(char(m_nibble << 4 | digit));
            m_nibble = -1;
        }
    }

    void keep(char byte)
    {
        // A request longer than any frame is skipped anyway: no need to hold it.
        if (m_mark == '>' && m_store.size() - m_lineStart >= MaxFrameBytes)
            m_frameTooLong = true;
        else
            m_store.append(byte);
    }

    void endLine()
    {
        const qsizetype length = m_length;
        m_length = 0;
        m_decoding = false;
        if (length == 0 || (length == 1 && m_mark == '\r'))
            return endExchange(); // an empty line, CR LF or LF
        const bool wholeBytes = (m_hex == Hex::Digits || m_hex == Hex::Trailing) && m_nibble < 0;
        if (m_mark == '>')
            return endRequest(wholeBytes && !m_frameTooLong);
        if (m_mark == '<' && m_open)
            return endReply(wholeBytes);
        ++m_log.m_skipped; // a title, the header's date, a reply with no request above it
    }

    void endRequest(bool wholeBytes)
    {
        const QByteArray frame =
            QByteArray::fromRawData(m_store.constData() + m_lineStart, m_store.size() - m_lineStart);
        if (!wholeBytes || !isValidFrame(frame)) {
            m_store.truncate(m_lineStart);
            ++m_log.m_skipped; // a frame cut short, and with it the replies under it
            return;
        }
        m_open = true;
        m_openIsVersion = frame == ReaderModel::versionRequest();
        ++m_log.m_requests;
    }

    void endReply(bool wholeBytes)
    {
        if (!wholeBytes) {
            m_store.truncate(m_lineStart);
            ++m_log.m_skipped;
            return;
        }
        // Kept as received, a bad block check or stray bytes included: the
        // replay shows what the original run showed.
        const qsizetype size = m_store.size() - m_lineStart - 1;
        if (size < 0x80)
            m_store[m_lineStart] = char(size);
        else
            m_store.replace(m_lineStart, 1, sizeBytes(size)); // stray bytes, or many
        ++m_log.m_answers;
        ++m_openReplies;
        // The reader's own answer to its check: a whole frame, not a reply
        // that failed its block check.
        if (m_openIsVersion && isValidFrame(QByteArray::fromRawData(m_store.constData() + m_store.size() - size, size)))
            m_log.m_versionReply = quint32(m_lineStart);
    }

    void endExchange()
    {
        if (!m_open)
            return;
        m_store.append('\0');
        if (m_openReplies == 0)
            ++m_log.m_answers; // the silence it was met with
        ++m_exchanges;
        m_open = false;
        m_openReplies = 0;
    }

    ReplayLog &m_log;
    QByteArray &m_store;
    // The line under way: its length so far (its newline not counted), its
    // first character, and how its hex after that character reads.
    qsizetype m_length = 0;
    char m_mark = 0;
    Hex m_hex = Hex::Leading;
    int m_nibble = -1;
    bool m_frameTooLong = false;
    bool m_decoding = false;
    qsizetype m_lineStart = 0;
    // The exchange under way, open since its request line.
    bool m_open = false;
    bool m_openIsVersion = false;
    int m_openReplies = 0;
    qsizetype m_exchanges = 0;
};

ReplayLog ReplayLog::parse(const QByteArray &text)
{
    ReplayLog log;
    Reader reader(log);
    reader.feed(QByteArrayView(text).first(std::min(text.size(), MaxTextBytes)));
    reader.finish();
    return log;
}

std::optional<ReplayLog> ReplayLog::read(QIODevice &device, qint64 maxBytes, qint64 pieceBytes)
{
    ReplayLog log;
    Reader reader(log);
    QByteArray piece(qsizetype(std::max<qint64>(pieceBytes, 1)), Qt::Uninitialized);
    for (qint64 left = std::min<qint64>(maxBytes, MaxTextBytes); left > 0;) {
        const qint64 got = device.read(piece.data(), std::min<qint64>(left, piece.size()));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        reader.feed(QByteArrayView(piece).first(got));
        left -= got;
    }
    reader.finish();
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
    std::optional<ReplayLog> log = read(file, MaxLogBytes + 1);
    if (!log)
        return fail(file.errorString());
    if (!log->isLog())
        return fail(QStringLiteral("not a log: no request line (\">\" and a whole frame in hex) in it"));
    return log;
}

ReplayLog::Answer ReplayLog::take(const QByteArray &frame)
{
    const qsizetype first = firstExchange(frame);
    if (first < 0)
        return {Kind::NotHeld, {}};
    auto cursor = m_cursors.find(first);
    if (cursor == m_cursors.end())
        cursor = m_cursors.insert(first, startOf(first));
    if (cursor->slot >= m_byRequest.size() || frameAt(m_byRequest[cursor->slot]) != QByteArrayView(frame))
        return {Kind::UsedUp, {}};
    ++m_given;
    const Record reply = recordAt(cursor->at);
    if (reply.size == 0) {
        *cursor = startOf(cursor->slot + 1);
        return {Kind::Silent, {}};
    }
    cursor->at = reply.next;
    if (recordAt(cursor->at).size == 0)
        *cursor = startOf(cursor->slot + 1);
    return {Kind::Reply, m_exchanges.sliced(reply.at, reply.size)};
}

std::optional<QByteArray> ReplayLog::versionReply() const
{
    if (!m_versionReply)
        return std::nullopt;
    const Record reply = recordAt(*m_versionReply);
    return m_exchanges.sliced(reply.at, reply.size);
}

void ReplayLog::index(qsizetype exchanges)
{
    m_byRequest.reserve(exchanges);
    for (qsizetype at = 0; at < m_exchanges.size();) {
        m_byRequest.append(quint32(at));
        at += frameAt(at).size();
        for (Record reply = recordAt(at);; reply = recordAt(at)) {
            at = reply.next;
            if (reply.size == 0)
                break;
        }
    }
    // Sorting the offsets alone keeps no second copy of anything.
    std::sort(m_byRequest.begin(), m_byRequest.end(), [this](quint32 a, quint32 b) {
        const QByteArrayView frameA = frameAt(a);
        const QByteArrayView frameB = frameAt(b);
        return frameA < frameB || (frameA == frameB && a < b);
    });
}

qsizetype ReplayLog::firstExchange(QByteArrayView frame) const
{
    const auto found = std::lower_bound(m_byRequest.cbegin(), m_byRequest.cend(), frame,
                                        [this](quint32 exchange, QByteArrayView f) { return frameAt(exchange) < f; });
    if (found == m_byRequest.cend() || frameAt(*found) != frame)
        return -1;
    return found - m_byRequest.cbegin();
}

QByteArrayView ReplayLog::frameAt(qsizetype exchange) const
{
    return QByteArrayView(m_exchanges).sliced(exchange, quint8(m_exchanges[exchange + 1]) + 3);
}

ReplayLog::Record ReplayLog::recordAt(qsizetype offset) const
{
    Record record;
    int shift = 0;
    quint8 byte = 0;
    do {
        byte = quint8(m_exchanges[offset++]);
        record.size |= qsizetype(byte & 0x7f) << shift;
        shift += 7;
    } while (byte & 0x80);
    record.at = offset;
    record.next = offset + record.size;
    return record;
}

ReplayLog::Cursor ReplayLog::startOf(qsizetype slot) const
{
    if (slot >= m_byRequest.size())
        return {slot, 0};
    return {slot, m_byRequest[slot] + frameAt(m_byRequest[slot]).size()};
}

} // namespace tavo::sim
