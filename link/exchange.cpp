#include "link/exchange.h"

#include "link/hextext.h"

namespace tavo::link {

Exchange judgeReply(const QByteArray &bytes)
{
    if (bytes.size() < 3)
        return {};
    const QString reply = BytesToHex(bytes);
    const QString covered = reply.mid(2, reply.size() - 4);
    const bool good = BlockCheck(covered) == reply.right(2);
    return {good ? ExchangeOutcome::Answered : ExchangeOutcome::BadBlockCheck, reply};
}

} // namespace tavo::link
