/*
 * Keeps the record of a batch as lines of comma separated text and answers from memory what last
 * became of a value or a tag. Opening locks the file, reads it whole and replays the records of
 * one page in file order, so a later line overrides an earlier one. Appending writes and syncs a
 * line first and only then notes it in memory, by the same step the replay uses. An unfinished
 * last line is cut off, while a finished line that does not parse makes opening fail.
 */
#include "cli/batchresults.h"

#include "core/regularfile.h"
#include "link/hextext.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::cli {

namespace {
// The records are short; a results file of a few million tags is far below this.
constexpr qint64 MaxFileBytes = qint64(1) << 30;

QString systemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

std::optional<ResultsFile> refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

// An outcome the batch can write has to be listed here too: recordOf turns down a line with an
// unknown one, and the file would then not open again.
const QStringList &outcomes()
{
    static const QStringList all{batchoutcome::Verified,     batchoutcome::Locked,   batchoutcome::VerifyMismatch,
                                 batchoutcome::VerifyUnread, batchoutcome::Refused,  batchoutcome::NoReply,
                                 batchoutcome::NoTag,        batchoutcome::BadReply, batchoutcome::Pending};
    return all;
}

// The length must match exactly: for two digits 05 passes and 5 does not.
bool isHexOf(const QString &text, int digits) { return text.size() == digits && link::isHexText(text); }

std::optional<BatchRecord> recordOf(const QString &line)
{
    const QStringList f = line.split(QLatin1Char(','));
    // The status is the one field left unchecked. A pending record has none, so its line ends in a
    // comma, and split still yields the empty seventh field.
    if (f.size() != 7 || f[0].isEmpty() || !isHexOf(f[1], 2) || !isHexOf(f[2], 6) || !isHexOf(f[3], 2) ||
        f[4].isEmpty() || !link::isHexText(f[4]) || !outcomes().contains(f[5]))
        return std::nullopt;
    return BatchRecord{f[0], {f[1], f[2]}, f[3], f[4], f[5], f[6]};
}

// Nothing is quoted or escaped, so the fields must hold no comma or line feed for recordOf to read
// the line back.
QString lineOf(const BatchRecord &r)
{
    return QStringList{r.time, r.tag.manufacturer, r.tag.serial, r.page, r.value, r.outcome, r.status}.join(
               QLatin1Char(',')) +
           QLatin1Char('\n');
}

} // namespace

bool BatchRecord::isProgrammed() const { return outcome == batchoutcome::Verified || outcome == batchoutcome::Locked; }

bool BatchRecord::isUnsettled() const
{
    // In both cases the value may be on the tag without anyone having seen it. A lost reply is not
    // among them, because the batch records that outcome only after a read back that did not
    // match.
    return outcome == batchoutcome::Pending || outcome == batchoutcome::VerifyUnread;
}

// The other object is left with -1, so its destructor does not close the descriptor that now
// belongs here.
ResultsFile::ResultsFile(ResultsFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_page(std::move(other.m_page)), m_values(std::move(other.m_values)),
      m_lastForValue(std::move(other.m_lastForValue)), m_lastForTag(std::move(other.m_lastForTag))
{
}

ResultsFile &ResultsFile::operator=(ResultsFile &&other) noexcept
{
    // Without this test, moving an object onto itself would close the descriptor and then keep its
    // stale number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_page = std::move(other.m_page);
        m_values = std::move(other.m_values);
        m_lastForValue = std::move(other.m_lastForValue);
        m_lastForTag = std::move(other.m_lastForTag);
    }
    return *this;
}

ResultsFile::~ResultsFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<ResultsFile> ResultsFile::open(const QString &path, const QString &page, QString *why)
{
    QFile file;
    QString reason;
    // Read and written through the one descriptor, held with a lock of its own
    // so that no second run appends to it meanwhile.
    if (!core::openRegularFile(file, path, QIODevice::ReadWrite | QIODevice::Append, &reason))
        return refuse(why, QStringLiteral("%1: %2").arg(path, reason));
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return refuse(why, QStringLiteral("%1: another run holds it").arg(path));
    ::lseek(file.handle(), 0, SEEK_SET);
    QByteArray text;
    char buffer[65536];
    ssize_t got = 0;
    // The size is tested on every round, so an oversized file is given up at most one buffer past
    // the limit instead of being read to its end.
    while ((got = ::read(file.handle(), buffer, sizeof buffer)) > 0 && text.size() <= MaxFileBytes)
        text.append(buffer, got);
    if (got < 0)
        return refuse(why, QStringLiteral("%1: %2").arg(path, systemReason(errno)));
    if (text.size() > MaxFileBytes)
        return refuse(why, QStringLiteral("%1: larger than %2 bytes").arg(path).arg(MaxFileBytes));

    ResultsFile results;
    results.m_page = page;
    QList<QByteArray> lines = text.split('\n');
    // A text of header, r1 and r2 without a last line feed is torn, and r2 is dropped below. With
    // the line feed, split yields an empty last piece instead, and only that is removed.
    const bool torn = !text.isEmpty() && !text.endsWith('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (torn)
        lines.removeLast(); // cut short by a crash: a record never finished
    if (lines.isEmpty() && !text.isEmpty() && !torn)
        return refuse(why, QStringLiteral("%1: no header").arg(path));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Carriage returns are removed, so a file saved with CR LF line ends still matches the
        // header and the records.
        const QString line = QString::fromLatin1(lines[i]).remove(QLatin1Char('\r'));
        if (i == 0) {
            if (line != Header)
                return refuse(why, QStringLiteral("%1: its first line is not %2").arg(path, Header));
            continue;
        }
        const std::optional<BatchRecord> record = recordOf(line);
        // One bad line refuses the whole file: passing over it could forget a claim and give its
        // value a second time.
        if (!record)
            return refuse(why, QStringLiteral("%1: line %2 is no record").arg(path).arg(i + 1));
        // Records of other pages must parse as well but are not noted, so a tag or value used on
        // page 05 is still new to a run on page 06.
        if (record->page == page)
            results.note(*record);
    }
    // The duplicate shares the open file, its append mode and its lock, so all three outlast the
    // QFile that closes when this method returns.
    results.m_fd = ::dup(file.handle());
    // A record a crash cut short is cut off: ended by a line feed it would be
    // a line that is no record, and every later run would refuse the file.
    // It was never finished, so nothing was written to a tag on its word.
    if (torn && ::ftruncate(results.m_fd, text.lastIndexOf('\n') + 1) != 0)
        return refuse(why, QStringLiteral("%1: %2").arg(path, systemReason(errno)));
    // No lines are left for an empty file, and also when the header itself was torn: lastIndexOf
    // then gave -1, the file was cut to length 0, and the header is written anew.
    const QByteArray start = lines.isEmpty() ? Header.toLatin1() + '\n' : QByteArray();
    // An intact file is not synced, since nothing in it was changed.
    if (!core::writeAll(results.m_fd, start) || ((torn || !start.isEmpty()) && ::fsync(results.m_fd) != 0))
        return refuse(why, QStringLiteral("%1: %2").arg(path, systemReason(errno)));
    return results;
}

void ResultsFile::note(const BatchRecord &record)
{
    // Each value is listed once, in order of first appearance, so this test has to come before the
    // insert below.
    if (!m_lastForValue.contains(record.value))
        m_values.append(record.value);
    m_lastForValue.insert(record.value, record);
    m_lastForTag.insert(record.tag.text(), record);
}

std::optional<BatchRecord> ResultsFile::lastForValue(const QString &value) const
{
    const auto it = m_lastForValue.constFind(value);
    return it == m_lastForValue.cend() ? std::nullopt : std::optional<BatchRecord>(*it);
}

std::optional<BatchRecord> ResultsFile::lastForTag(const TagIdentity &tag) const
{
    const auto it = m_lastForTag.constFind(tag.text());
    return it == m_lastForTag.cend() ? std::nullopt : std::optional<BatchRecord>(*it);
}

bool ResultsFile::isGiven(const QString &value) const
{
    const std::optional<BatchRecord> last = lastForValue(value);
    // Only the last record counts: pending then refused leaves the value free, pending then
    // verified keeps it taken. A value without a record is free.
    return last && (last->isProgrammed() || last->isUnsettled());
}

QList<BatchRecord> ResultsFile::unsettled() const
{
    QList<BatchRecord> records;
    for (const QString &value : m_values) {
        const BatchRecord last = m_lastForValue.value(value);
        if (last.isUnsettled())
            records << last;
    }
    return records;
}

bool ResultsFile::append(const BatchRecord &record, QString *why)
{
    // A line counts only once it is synced; on failure the memory stays as it was, and the caller
    // must not act on the record.
    if (m_fd < 0 || !core::writeAll(m_fd, lineOf(record).toLatin1()) || ::fsync(m_fd) != 0) {
        if (why)
            *why = m_fd < 0 ? QStringLiteral("not open") : systemReason(errno);
        return false;
    }
    note(record);
    return true;
}

} // namespace tavo::cli
