/*
 * Judges received bytes through their hex text, two digits to a byte; isCompleteFrame adds start
 * and length tests to that judgement.
 */
#include "link/exchange.h"

#include "link/hextext.h"

namespace tavo::link {

Exchange judgeReply(const QByteArray &bytes)
{
    if (bytes.size() < 3)
        return {};
    const QString reply = BytesToHex(bytes);
    // Bytes 01 02 AA BB 13 leave 02AABB here, whose XOR is 13, so the reply counts as answered.
    const QString covered = reply.mid(2, reply.size() - 4);
    const bool good = BlockCheck(covered) == reply.right(2);
    return {good ? ExchangeOutcome::Answered : ExchangeOutcome::BadBlockCheck, reply};
}

bool isCompleteFrame(const QByteArray &bytes)
{
    return bytes.size() >= 3 && bytes.front() == '\x01' && bytes.size() == qsizetype(quint8(bytes.at(1))) + 3 &&
           judgeReply(bytes).outcome == ExchangeOutcome::Answered;
}

} // namespace tavo::link
