#pragma once

#include "link/exchange.h"
#include "transponder/tagcrc.h"

// Replies as the reader sends them, built here rather than by the code under
// test: only the tag CRC comes from TagCrc, which has its own vector tests.
namespace tagreplies {

inline QString xorCheck(const QString &hex)
{
    int acc = 0;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        acc ^= hex.mid(i, 2).toInt(nullptr, 16);
    return QStringLiteral("%1").arg(acc, 2, 16, QLatin1Char('0')).toUpper();
}

// Start byte, the body (length byte onwards), and a good block check.
inline QString framed(const QString &body) { return QStringLiteral("01") + body + xorCheck(body); }

inline tavo::link::Exchange answered(const QString &reply) { return {tavo::link::ExchangeOutcome::Answered, reply}; }

// A tag's answer: bytes 5 to 10 the page contents, byte 11 the status, bytes
// 12 and 13 their CRC. Bytes 3 and 4 carry values nothing looks at.
inline QString tagReply(const QString &contents, const QString &status)
{
    const QString tag = contents + status;
    return framed(QStringLiteral("0B7E81") + tag + tavo::transponder::TagCrc(tag));
}

inline tavo::link::Exchange tagAnswer(const QString &contents, const QString &status)
{
    return answered(tagReply(contents, status));
}

// The same answer with a CRC byte spoilt but a good block check.
inline tavo::link::Exchange badCrcAnswer(const QString &contents, const QString &status)
{
    const QString tag = contents + status;
    const QString crc = tavo::transponder::TagCrc(tag);
    const QString spoilt =
        crc.left(2) + QStringLiteral("%1").arg(crc.mid(2).toInt(nullptr, 16) ^ 0x01, 2, 16, QLatin1Char('0')).toUpper();
    return answered(framed(QStringLiteral("0B7E81") + tag + spoilt));
}

} // namespace tagreplies
