#pragma once

#include "cli/tagimage.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The record of a batch: a CSV file, one line a record, appended to and
// never rewritten, each record on disk before the step that depends on it.
//
//   time,manufacturer,serial,page,value,outcome,status
//   2027-01-03T09:30:00.123Z,1C,123456,08,0123456789,pending,
//   2027-01-03T09:30:00.388Z,1C,123456,08,0123456789,verified,0
namespace tavo::cli {

namespace batchoutcome {
inline const QString Verified = QStringLiteral("verified");              // the tag reads back the value
inline const QString Locked = QStringLiteral("locked");                  // and the page is locked too
inline const QString VerifyMismatch = QStringLiteral("verify-mismatch"); // the tag reads back other data
inline const QString VerifyUnread = QStringLiteral("verify-unread");     // the tag could not be read back
inline const QString Refused = QStringLiteral("refused");                // the tag refused the write
inline const QString NoReply = QStringLiteral("no-reply");               // the write got no reply ...
inline const QString NoTag = QStringLiteral("no-tag");                   // ... no tag answered it ...
inline const QString BadReply = QStringLiteral("bad-reply"); // ... its reply was bad; the tag reads back other data
inline const QString Pending = QStringLiteral("pending");    // about to be written
} // namespace batchoutcome

struct BatchRecord {
    QString time; // UTC, with milliseconds
    TagIdentity tag;
    QString page;
    QString value;
    QString outcome;
    QString status; // the exit status the tag's outcome has; empty for a pending record

    // The tag holds the value for good.
    bool isProgrammed() const;
    // The tag may hold the value: it was about to be written, or it could
    // not be read back. The value is given to no other tag until this tag
    // has been read again.
    bool isUnsettled() const;
};

class ResultsFile {
public:
    static inline const QString Header = QStringLiteral("time,manufacturer,serial,page,value,outcome,status");

    ResultsFile() = default;
    ResultsFile(ResultsFile &&other) noexcept;
    ResultsFile &operator=(ResultsFile &&other) noexcept;
    ResultsFile(const ResultsFile &) = delete;
    ResultsFile &operator=(const ResultsFile &) = delete;
    ~ResultsFile();

    // Opens the file for the page's batch, creating it with its header when
    // it is missing, and reads what it holds. Refused (why) when it is no
    // regular file, its header differs, a line is no record, or another run
    // holds it. A last line cut short (a crash in the middle of a write) is
    // left out and cut off, so the next record starts on a line of its own.
    static std::optional<ResultsFile> open(const QString &path, const QString &page, QString *why);
    QString page() const { return m_page; }

    // The last record of each value and of each tag, for the batch's page.
    std::optional<BatchRecord> lastForValue(const QString &value) const;
    std::optional<BatchRecord> lastForTag(const TagIdentity &tag) const;
    // The values given already: on a tag for good, or maybe.
    bool isGiven(const QString &value) const;
    // The records that leave their value unsettled, in the order they came.
    QList<BatchRecord> unsettled() const;

    // One record, on disk (synced) before this returns true.
    bool append(const BatchRecord &record, QString *why);

private:
    void note(const BatchRecord &record);

    int m_fd = -1;
    QString m_page;
    QList<QString> m_values;                    // each value once, in the order it first came
    QHash<QString, BatchRecord> m_lastForValue; // by value
    QHash<QString, BatchRecord> m_lastForTag;   // by the tag's identity as text
};

} // namespace tavo::cli
