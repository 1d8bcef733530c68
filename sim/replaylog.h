#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tavo::sim {

// The exchanges of a log the console or tavo-cli wrote, kept to be answered
// again. A ">" line opens a request; every "<" line after it, up to the next
// request, title or empty line, is one of its replies in turn (a continuous
// read logs its request once and then a reply per cycle). A request with no
// reply under it was met with silence, and is met with silence again.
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

    // The log's text, whole. Lines that hold no usable request or reply (a
    // title, the header, an empty reply, hex cut short) are skipped and
    // counted; a text with no request line at all is no log.
    static ReplayLog parse(const QByteArray &text);
    // Reads the file; an empty optional and the reason when it is no
    // regular file, too large, unreadable or no log.
    static std::optional<ReplayLog> load(const QString &path, QString *error);

    bool isLog() const { return m_requests > 0; }
    // The next answer to the request, in the log's order.
    Answer take(const QByteArray &frame);

    int requestCount() const { return m_requests; }
    int answerCount() const { return m_answers; }
    int answersLeft() const { return m_answers - m_given; }
    int skippedLines() const { return m_skipped; }
    // The last reply held for the version query, for a query the log does
    // not hold (the console's own search, before its log was switched on).
    std::optional<QByteArray> versionReply() const { return m_versionReply; }

private:
    void addLine(QByteArray line);
    void endGroup();

    QHash<QByteArray, QList<std::optional<QByteArray>>> m_queues;
    QHash<QByteArray, qsizetype> m_next;
    std::optional<QByteArray> m_open;
    std::optional<QByteArray> m_versionReply;
    int m_openReplies = 0;
    int m_requests = 0;
    int m_answers = 0;
    int m_given = 0;
    int m_skipped = 0;
};

} // namespace tavo::sim
