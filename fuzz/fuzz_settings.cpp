// The settings file under any bytes: a write changes the bytes of one value,
// or adds one key line (or a section line and a key line), and nothing else;
// a write it refuses leaves the file byte for byte. Input: byte 0 picks the
// section and key, byte 1 the length of the value that follows (read as
// UTF-8), and the rest is the file.
#include "core/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

using namespace tavo;
using namespace tavo::core;

namespace {

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "settings property broken: %s\n", what);
        std::abort();
    }
}

struct Target {
    const char *section;
    const char *key;
};
// Names present in the seeds in other spellings, and names no seed has.
constexpr Target Targets[] = {{"General", "Port"}, {"gENERAL", "pORT"}, {"Sound", "Sound1"},
                              {"Ports", "COM3"},   {"New", "Fresh"},    {"General", "Diagnostics"}};

bool refused = false;

void noteWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(ini::NotSavedWarning))
        refused = true;
}

const QString &scratchFile()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(ini::FileName);
    return path;
}

void put(const QByteArray &bytes)
{
    QFile f(scratchFile());
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "scratch file");
}

QByteArray get()
{
    QFile f(scratchFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBreak(char c) { return c == '\r' || c == '\n'; }

// What reading gives back after writing: one line, up to a NUL, trimmed, cut.
QString readBack(const QString &value)
{
    const qsizetype nul = value.indexOf(QChar(0));
    QString oneLine = nul < 0 ? value : value.left(nul);
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray bytes = oneLine.toLocal8Bit();
    while (!bytes.isEmpty() && isBlank(bytes.front()))
        bytes.remove(0, 1);
    while (!bytes.isEmpty() && isBlank(bytes.back()))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes.left(ini::MaxValueLength));
}

qsizetype lineBreaks(const QByteArray &bytes)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++n;
    }
    return n;
}

// Section and key names as a rough scan of the file sees them: enough to ask
// for the other values before and after the write.
void collectNames(const QByteArray &bytes, QStringList &sections, QStringList &keys)
{
    for (const QByteArray &raw : bytes.split('\n')) {
        for (const QByteArray &line : raw.split('\r')) {
            const qsizetype open = line.indexOf('[');
            const qsizetype close = line.indexOf(']');
            if (open >= 0 && close > open && sections.size() < 8)
                sections.append(QString::fromLocal8Bit(line.sliced(open + 1, close - open - 1)).trimmed());
            const qsizetype equals = line.indexOf('=');
            if (equals > 0 && keys.size() < 8)
                keys.append(QString::fromLocal8Bit(line.left(equals)).trimmed());
        }
    }
}

// The changed bytes sit after the '=' of one line, inside that line.
void checkValueChange(const QByteArray &before, qsizetype from, qsizetype to)
{
    qsizetype lineStart = from;
    while (lineStart > 0 && !isBreak(before[lineStart - 1]))
        --lineStart;
    qsizetype lineEnd = from;
    while (lineEnd < before.size() && !isBreak(before[lineEnd]))
        ++lineEnd;
    check(to <= lineEnd, "a value change reaches past its line");
    const qsizetype equals = before.indexOf('=', lineStart);
    check(equals >= 0 && equals < from, "a change before the '=' of its line");
    qsizetype valueStart = equals + 1;
    while (valueStart < lineEnd && isBlank(before[valueStart]))
        ++valueStart;
    check(from >= valueStart, "the blanks after '=' changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler installed = qInstallMessageHandler(noteWarning);
    (void)installed;
    if (size < 2)
        return 0;
    const Target &target = Targets[data[0] % std::size(Targets)];
    const QString section = QString::fromLatin1(target.section);
    const QString key = QString::fromLatin1(target.key);
    const size_t valueLength = qMin<size_t>(data[1], size - 2);
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(valueLength));
    const QByteArray before(reinterpret_cast<const char *>(data + 2 + valueLength), qsizetype(size - 2 - valueLength));

    put(before);
    QStringList sections;
    QStringList keys;
    collectNames(before, sections, keys);
    QStringList othersBefore;
    for (const QString &s : sections) {
        for (const QString &k : keys)
            othersBefore.append(ReadIniValue(scratchFile(), s, k, QStringLiteral("\x01")));
    }

    refused = false;
    WriteIniValue(scratchFile(), section, key, value);
    const QByteArray after = get();
    if (refused) {
        check(after == before, "a refused write changed the file");
        return 0;
    }
    check(ReadIniValue(scratchFile(), section, key, QStringLiteral("\x01")) == readBack(value),
          "the written value does not read back");

    // The other values read as before.
    qsizetype n = 0;
    for (const QString &s : sections) {
        for (const QString &k : keys) {
            const bool written =
                s.compare(section, Qt::CaseInsensitive) == 0 && k.compare(key, Qt::CaseInsensitive) == 0;
            check(written || ReadIniValue(scratchFile(), s, k, QStringLiteral("\x01")) == othersBefore[n],
                  "another value changed");
            ++n;
        }
    }

    // Bytes: one stretch of the old file replaced by one stretch of the new.
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QByteArray removed = before.sliced(prefix, before.size() - suffix - prefix);
    const QByteArray inserted = after.sliced(prefix, after.size() - suffix - prefix);
    check(!removed.contains('\n') && !removed.contains('\r'), "a line end was lost");
    const qsizetype added = lineBreaks(after) - lineBreaks(before);
    if (inserted.contains('\n') || inserted.contains('\r')) {
        check(removed.isEmpty(), "bytes replaced along with an added line");
        check(added == 1 || added == 2, "more than a section line and a key line added");
    } else if (prefix < before.size() || !inserted.isEmpty()) {
        check(added == 0, "line count changed by a value change");
        checkValueChange(before, prefix, before.size() - suffix);
    }

    // Writing the same again changes nothing: the file never grows by itself.
    WriteIniValue(scratchFile(), section, key, value);
    check(!refused && get() == after, "a second write of the same value changed the file");
    return 0;
}
