#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

namespace tavo::sim {

// The exchanges of a log the console or tavo-cli wrote, kept to be answered
// again. A ">" line opens a request; every "<" line after it, up to the next
// request, title or empty line, is one of its replies in turn (a continuous
// read logs its request once and then a reply per cycle). A request with no
// reply under it was met with silence, and is met with silence again.
//
// The log's text is read a line at a time and never kept: only each
// exchange's request frame and replies, as bytes, in one block, and an index
// of the exchanges by request. A log so takes no more memory than its file,
// whatever lines it holds.
class ReplayLog {
public:
    enum class Kind {
        Reply,   // the bytes the log holds, in turn
        Silent,  // the log holds this request going unanswered
        NotHeld, // the log never holds this request
        UsedUp,  // every answer the log holds for it has been given
    };
    struct Answer {
        Kind kind = Kind::NotHeld;
        QByteArray bytes;
    };

    // The log's text, whole (at most MaxTextBytes of it). Lines that hold no
    // usable request or reply (a title, the header, an empty reply, hex cut
    // short) are skipped and counted; a text with no request line at all is
    // no log.
    static ReplayLog parse(const QByteArray &text);
    // The same from a device, read pieceBytes at a time up to maxBytes; an
    // empty optional when the device fails.
    static std::optional<ReplayLog> read(QIODevice &device, qint64 maxBytes, qint64 pieceBytes = 64 * 1024);
    // Reads the file; an empty optional and the reason when it is no
    // regular file, too large, unreadable or no log.
    static std::optional<ReplayLog> load(const QString &path, QString *error);

    // The counts and the block's offsets are 32-bit: a text beyond this (four
    // times the largest file load takes) is read only so far.
    static constexpr qsizetype MaxTextBytes = qsizetype(1) << 30;

    bool isLog() const { return m_requests > 0; }
    // The next answer to the request, in the log's order.
    Answer take(const QByteArray &frame);

    int requestCount() const { return m_requests; }
    int answerCount() const { return m_answers; }
    int answersLeft() const { return m_answers - m_given; }
    int skippedLines() const { return m_skipped; }
    // The last whole reply held for the version query: the reader's own
    // answer, for a query the log does not hold (the console's search at
    // start, before its log can be on).
    std::optional<QByteArray> versionReply() const;

private:
    class Reader;
    // Where a request's next answer is: the exchange (a place in
    // m_byRequest) and the reply in it (an offset in m_exchanges).
    struct Cursor {
        qsizetype slot = 0;
        qsizetype at = 0;
    };
    // A reply in m_exchanges: its bytes start at `at`, the next record at `next`.
    struct Record {
        qsizetype at = 0;
        qsizetype size = 0;
        qsizetype next = 0;
    };

    void index(qsizetype exchanges);
    qsizetype firstExchange(QByteArrayView frame) const;
    QByteArrayView frameAt(qsizetype exchange) const;
    Record recordAt(qsizetype offset) const;
    Cursor startOf(qsizetype slot) const;

    // Each exchange in the log's order: its request frame (its own length
    // byte gives its size), each reply as its size (7 bits a byte, the high
    // bit set on all but the last) and its bytes, then a 0 (a reply is never
    // empty, so an exchange that is only a 0 was met with silence).
    QByteArray m_exchanges;
    // The exchanges' offsets, sorted by request and, for one request, in the
    // log's order.
    QList<quint32> m_byRequest;
    // Only the requests asked so far, keyed by their first place in m_byRequest.
    QHash<qsizetype, Cursor> m_cursors;
    std::optional<quint32> m_versionReply;
    int m_requests = 0;
    int m_answers = 0;
    int m_given = 0;
    int m_skipped = 0;
};

} // namespace tavo::sim
