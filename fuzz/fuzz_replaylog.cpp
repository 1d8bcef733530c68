// A log to replay, any bytes: a bug report's file is whatever the user sends.
// Every request the text names is asked until its answers are used up; the
// answers given and left always add up to those the log holds, and a reply
// is never empty. The file is read a piece at a time: the text read in
// pieces of any size answers as the text parsed whole.
#include "fuzz/fuzzcheck.h"

#include "sim/replaylog.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

using tavo::sim::ReplayLog;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    ReplayLog log = ReplayLog::parse(text);
    FUZZ_CHECK(log.isLog() == (log.requestCount() > 0));
    FUZZ_CHECK(log.answerCount() >= log.requestCount());
    FUZZ_CHECK(log.skippedLines() >= 0);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    const qint64 pieceBytes = size > 0 ? 1 + data[0] % 16 : 1;
    std::optional<ReplayLog> pieces = ReplayLog::read(buffer, text.size(), pieceBytes);
    FUZZ_CHECK(pieces && pieces->requestCount() == log.requestCount() && pieces->answerCount() == log.answerCount() &&
               pieces->skippedLines() == log.skippedLines() && pieces->versionReply() == log.versionReply());
    int given = 0;
    for (QByteArray line : text.split('\n')) {
        if (!line.startsWith('>'))
            continue;
        const QByteArray frame = QByteArray::fromHex(line.mid(1).trimmed());
        for (ReplayLog::Answer a = log.take(frame);
             a.kind == ReplayLog::Kind::Reply || a.kind == ReplayLog::Kind::Silent; a = log.take(frame)) {
            FUZZ_CHECK((a.kind == ReplayLog::Kind::Reply) == !a.bytes.isEmpty());
            const ReplayLog::Answer p = pieces->take(frame);
            FUZZ_CHECK(p.kind == a.kind && p.bytes == a.bytes);
            ++given;
            FUZZ_CHECK(log.answersLeft() == log.answerCount() - given);
        }
        FUZZ_CHECK(pieces->take(frame).kind == log.take(frame).kind);
    }
    FUZZ_CHECK(log.answersLeft() >= 0);
    return 0;
}
