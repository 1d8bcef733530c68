#include "core/settings.h"

#include "core/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavo::core {

namespace {

// One line of the file as byte offsets into it: a write replaces the bytes of
// one value, or inserts one line, and copies everything else as it was. Reading
// and writing take the file apart the same way, so both agree on which line is
// the key.
struct Line {
    enum Kind { Blank, Comment, Section, Key, BrokenSection, Stray };
    Kind kind = Blank;
    qsizetype start = 0; // first byte of the text
    qsizetype end = 0;   // one past the text, where the line end begins
    qsizetype next = 0;  // one past the line end
    QByteArray name;     // section or key name without the blanks around it
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0; // the value without the blanks around it
};

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void classify(const QByteArray &bytes, Line &line)
{
    qsizetype a = line.start;
    qsizetype b = line.end;
    while (a < b && isBlank(bytes[a]))
        ++a;
    while (b > a && isBlank(bytes[b - 1]))
        --b;
    if (a == b) {
        line.kind = Line::Blank;
    } else if (bytes[a] == ';' || bytes[a] == '#') {
        line.kind = Line::Comment;
    } else if (bytes[a] == '[') {
        // Whatever follows the ']' (a comment, say) is ignored.
        const qsizetype close = bytes.indexOf(']', a);
        line.kind = close >= 0 && close < b ? Line::Section : Line::BrokenSection;
        if (line.kind == Line::Section)
            line.name = bytes.sliced(a + 1, close - a - 1).trimmed();
    } else {
        const qsizetype equals = bytes.indexOf('=', a);
        if (equals <= a || equals >= b) {
            line.kind = Line::Stray;
            return;
        }
        line.kind = Line::Key;
        line.name = bytes.sliced(a, equals - a).trimmed();
        qsizetype v = equals + 1;
        while (v < line.end && isBlank(bytes[v]))
            ++v;
        // An empty value sits after any blanks that follow the '=', so that
        // "Key = " becomes "Key = value".
        line.valueStart = v;
        line.valueEnd = qMax(v, b);
    }
}

// Lines end in CR LF, LF or CR alone; the last line may have no line end.
QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype pos = bytes.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    while (pos < bytes.size()) {
        Line line;
        line.start = pos;
        line.end = pos;
        while (line.end < bytes.size() && bytes[line.end] != '\n' && bytes[line.end] != '\r')
            ++line.end;
        line.next = line.end;
        if (line.next < bytes.size()) {
            const bool crlf = bytes[line.next] == '\r' && line.next + 1 < bytes.size() && bytes[line.next + 1] == '\n';
            line.next += crlf ? 2 : 1;
        }
        classify(bytes, line);
        lines.append(line);
        pos = line.next;
    }
    return lines;
}

bool sameName(const QByteArray &inFile, const QString &wanted)
{
    return !wanted.isEmpty() && QString::fromLocal8Bit(inFile).compare(wanted, Qt::CaseInsensitive) == 0;
}

// Where a key is, or where it would go, and the lines that make its place unclear.
struct Place {
    qsizetype keyLine = -1;     // the first line of the key in a section of that name
    qsizetype sectionLine = -1; // the first section line of that name
    qsizetype lastLine = -1;    // that section's last key line, or its section line
    qsizetype sectionEnd = -1;  // the first line after that section
    qsizetype firstBroken = -1; // the first section line without its ']'
    qsizetype firstStray = -1;  // the first line in a section of that name that is no key
};

Place locate(const QList<Line> &lines, const QString &section, const QString &key)
{
    Place place;
    bool inSection = false;
    bool inFirst = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        switch (line.kind) {
        case Line::Section:
        case Line::BrokenSection:
            if (inFirst)
                place.sectionEnd = i;
            // A section line without ']' starts a section that no name matches.
            inSection = line.kind == Line::Section && sameName(line.name, section);
            inFirst = inSection && place.sectionLine < 0;
            if (inFirst)
                place.sectionLine = place.lastLine = i;
            if (line.kind == Line::BrokenSection && place.firstBroken < 0)
                place.firstBroken = i;
            break;
        case Line::Key:
            if (inFirst)
                place.lastLine = i;
            if (inSection && place.keyLine < 0 && sameName(line.name, key))
                place.keyLine = i;
            break;
        case Line::Stray:
            if (inSection && place.firstStray < 0)
                place.firstStray = i;
            break;
        case Line::Blank:
        case Line::Comment: break;
        }
    }
    if (inFirst)
        place.sectionEnd = lines.size();
    return place;
}

// A section line without ']' or a line that is no key in the section, met
// before the place of the write: the file's owner may mean something there
// that a write would contradict or bury, so the file is left for them to mend.
QString placeFault(const Place &place, qsizetype lineCount)
{
    const qsizetype limit = place.keyLine >= 0 ? place.keyLine : place.sectionLine >= 0 ? place.sectionEnd : lineCount;
    if (place.firstBroken >= 0 && place.firstBroken < limit)
        return QStringLiteral("line %1: section line without ']'").arg(place.firstBroken + 1);
    if (place.firstStray >= 0 && place.firstStray < limit)
        return QStringLiteral("line %1: neither section, key nor comment").arg(place.firstStray + 1);
    return {};
}

// An added line ends as the line before it does (else as the file's first
// line, else in LF), so a file keeps the one kind of line end it has.
QByteArray lineEnd(const QByteArray &bytes, const QList<Line> &lines, qsizetype i)
{
    if (i >= 0 && i < lines.size() && lines[i].next > lines[i].end)
        return bytes.sliced(lines[i].end, lines[i].next - lines[i].end);
    for (const Line &line : lines) {
        if (line.next > line.end)
            return bytes.sliced(line.end, line.next - line.end);
    }
    return QByteArrayLiteral("\n");
}

QByteArray edited(const QByteArray &bytes, const QList<Line> &lines, const Place &place, const QByteArray &section,
                  const QByteArray &key, const QByteArray &value)
{
    QByteArray out = bytes;
    if (place.keyLine >= 0) {
        const Line &line = lines[place.keyLine];
        return out.replace(line.valueStart, line.valueEnd - line.valueStart, value);
    }
    const QByteArray keyLine = key + '=' + value;
    const qsizetype after = place.sectionLine >= 0 ? place.lastLine : lines.size() - 1;
    const QByteArray eol = lineEnd(bytes, lines, after);
    const QByteArray added = place.sectionLine >= 0 ? keyLine : '[' + section + ']' + eol + keyLine;
    if (lines.isEmpty())
        return out + added + eol;
    const Line &line = lines[after];
    // The last line of a file may lack its line end: the added line then
    // takes its place as the last line, without one either.
    if (line.next == line.end)
        return out.insert(line.next, eol + added);
    return out.insert(line.next, added + eol);
}

struct Loaded {
    bool exists = false;
    QByteArray bytes;
    QString fault; // why an existing file cannot be used
#ifdef Q_OS_UNIX
    uid_t owner = 0;
    gid_t group = 0;
#endif
};

Loaded load(const QString &path)
{
    Loaded in;
    in.exists = QFileInfo::exists(path);
    if (!in.exists)
        return in;
    // Only a regular file, opened without waiting: a FIFO would hold the
    // start until someone fed it, and a device may never end.
    QFile f;
    QString why;
    if (!openRegularFile(f, path, QIODevice::ReadOnly, &why)) {
        in.fault = QStringLiteral("cannot be opened: ") + why;
        return in;
    }
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::fstat(f.handle(), &st) == 0) {
        in.owner = st.st_uid;
        in.group = st.st_gid;
    }
#endif
    in.bytes = f.read(ini::MaxFileBytes + 1);
    const qsizetype nul = in.bytes.indexOf('\0');
    if (f.error() != QFileDevice::NoError)
        in.fault = QStringLiteral("cannot be read whole: ") + f.errorString();
    else if (in.bytes.size() > ini::MaxFileBytes)
        in.fault = QStringLiteral("larger than %1 bytes").arg(ini::MaxFileBytes);
    else if (in.bytes.startsWith("\xFF\xFE") || in.bytes.startsWith("\xFE\xFF") ||
             in.bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        in.fault = QStringLiteral("UTF-16 or UTF-32 text");
    else if (nul >= 0) // UTF-16 or UTF-32 text without a byte order mark, or a damaged file
        in.fault = QStringLiteral("NUL byte at offset %1").arg(nul);
    if (!in.fault.isEmpty())
        in.bytes.clear();
    return in;
}

// A saved file is a new file, and a new file is its writer's: root saving a
// user's settings would take them from the user (with mode 0600, even from
// reading them). The copy gets the old file's owner and group before it
// takes the old one's place; where that is not allowed, the save is dropped.
QString keepOwner(QSaveFile &f, const Loaded &in)
{
#ifdef Q_OS_UNIX
    if (!in.exists || (in.owner == ::geteuid() && in.group == ::getegid()))
        return {};
    if (::fchown(f.handle(), in.owner, in.group) != 0)
        return QStringLiteral("cannot keep its owner and group: ") + QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(f);
    Q_UNUSED(in);
#endif
    return {};
}

// A write only hands the bytes to a buffer: a full disk or a file-size
// limit shows when the buffer goes to the file, and a copy that did not get
// every byte must never take the old file's place.
QString writtenWhole(QSaveFile &f, const QByteArray &bytes)
{
    // A copy cut short (the limit reached part of the way) fails without the
    // system's reason; the rest, tried once more, fails with it.
    if (f.write(bytes) != bytes.size() || (!f.flush() && !f.flush()))
        return QStringLiteral("cannot be written: ") + f.errorString();
#ifdef Q_OS_UNIX
    // On disk before the rename, so a power cut leaves the old file or the new, never an empty one.
    if (::fsync(f.handle()) != 0)
        return QStringLiteral("cannot be written: ") + QString::fromLocal8Bit(std::strerror(errno));
#endif
    return {};
}

QString indexKey(const QString &section, const QString &key)
{
    return section.trimmed().toCaseFolded() + QLatin1Char('\n') + key.trimmed().toCaseFolded();
}

// Names that would land on a line of another kind, or on two lines, and so
// could never be read back.
bool writableNames(const QString &section, const QString &key)
{
    const auto clean = [](const QString &name, QLatin1String alsoBad) {
        return !name.isEmpty() && std::none_of(name.begin(), name.end(), [&](QChar c) {
            return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull() || alsoBad.contains(c);
        });
    };
    return clean(section, QLatin1String("]")) && clean(key, QLatin1String("=")) &&
           !QLatin1String("[;#").contains(key.front());
}

// Reading drops the blanks around a value, so they are not written either:
// written, they would pile up beside the value at every write.
QByteArray withoutBlanks(const QString &value)
{
    QByteArray bytes = value.toLocal8Bit();
    qsizetype a = 0;
    qsizetype b = bytes.size();
    while (a < b && isBlank(bytes[a]))
        ++a;
    while (b > a && isBlank(bytes[b - 1]))
        --b;
    return bytes.sliced(a, b - a);
}

void warnNotSaved(const QString &path, const QString &reason)
{
    qWarning("%s: %s: %s", qPrintable(ini::NotSavedWarning), qPrintable(path), qPrintable(reason));
}
} // namespace

SettingsFile SettingsFile::read(const QString &path)
{
    SettingsFile file = parse(path);
    if (!file.m_fault.isEmpty())
        qWarning("%s: %s: %s", qPrintable(ini::NotReadWarning), qPrintable(path), qPrintable(file.m_fault));
    return file;
}

SettingsFile SettingsFile::parse(const QString &path)
{
    SettingsFile file(path);
    const Loaded in = load(path);
    file.m_fault = in.fault;
    // One pass over the lines; the first key of a name in any section of a
    // name is the one that counts, as for a write.
    QString section;
    bool inSection = false;
    for (const Line &line : splitLines(in.bytes)) {
        if (line.kind == Line::Section || line.kind == Line::BrokenSection) {
            // A section line without ']' starts a section that no name matches.
            inSection = line.kind == Line::Section;
            section = QString::fromLocal8Bit(line.name);
        } else if (line.kind == Line::Key && inSection) {
            const qsizetype length = qMin<qsizetype>(line.valueEnd - line.valueStart, ini::MaxValueLength);
            const QString key = indexKey(section, QString::fromLocal8Bit(line.name));
            if (!file.m_values.contains(key))
                file.m_values.insert(key, QString::fromLocal8Bit(in.bytes.sliced(line.valueStart, length)));
        }
    }
    return file;
}

QString SettingsFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return fallback;
    return m_values.value(indexKey(section, key), fallback);
}

void SettingsFile::write(const QString &section, const QString &key, const QString &value) const
{
    if (m_fault.isEmpty())
        WriteIniValue(m_path, section, key, value);
}

QString ReadIniValue(const QString &path, const QString &section, const QString &key, const QString &fallback)
{
    // Quietly: a file that cannot be used is told of when it is read at
    // start, or when it is to be written.
    return SettingsFile::parse(path).value(section, key, fallback);
}

void WriteIniValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    // The value goes onto one line; like a C string, it ends at a NUL.
    const qsizetype nul = value.indexOf(QChar(0));
    QString oneLine = nul < 0 ? value : value.left(nul);
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (!writableNames(sectionName, keyName))
        return warnNotSaved(path, QStringLiteral("no line can hold [%1] %2").arg(section, key));

    const Loaded in = load(path);
    if (!in.fault.isEmpty())
        return warnNotSaved(path, in.fault);
    const QList<Line> lines = splitLines(in.bytes);
    const Place place = locate(lines, sectionName, keyName);
    const QString fault = placeFault(place, lines.size());
    if (!fault.isEmpty())
        return warnNotSaved(path, fault);
    const QByteArray bytes =
        edited(in.bytes, lines, place, sectionName.toLocal8Bit(), keyName.toLocal8Bit(), withoutBlanks(oneLine));
    if (in.exists && bytes == in.bytes)
        return;

    // Written whole and then renamed, so a crash never leaves half a file.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return warnNotSaved(path, QStringLiteral("cannot be written: ") + f.errorString());
    QString why = writtenWhole(f, bytes);
    if (why.isEmpty())
        why = keepOwner(f, in);
    if (!why.isEmpty()) {
        f.cancelWriting();
        return warnNotSaved(path, why);
    }
    if (!f.commit())
        warnNotSaved(path, QStringLiteral("cannot be written: ") + f.errorString());
}

} // namespace tavo::core
