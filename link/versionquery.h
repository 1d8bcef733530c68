#pragma once

#include "link/exchange.h"

#include <QString>

namespace tavo::core {
class LogBook;
}

// The reader's version query: the request it sends, what the reply says, and
// the one routine that asks over the port and logs the exchange.
namespace tavo::link {

class ReaderPort;

struct VersionOutcome {
    ExchangeOutcome kind = ExchangeOutcome::NoReply;
    QString number;  // "1.4" when the reader answered in good form
    QString version; // the text shown for it: " Pellix Ver.1.4"
    QString reply;   // the reply's hex text, empty when none came
    // 0 version shown, 1 bad block check, 2 no reply.
    int result() const
    {
        return kind == ExchangeOutcome::Answered ? 0 : kind == ExchangeOutcome::BadBlockCheck ? 1 : 2;
    }
};

Request planVersionQuery();
VersionOutcome decodeVersionQuery(const Exchange &ex);
// Asks the reader on the open port for its version, with the log's lines.
VersionOutcome QueryReaderVersion(ReaderPort &port, core::LogBook &log);

} // namespace tavo::link
