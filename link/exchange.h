#pragma once

#include <QByteArray>
#include <QString>

namespace tavo::link {

enum class ExchangeOutcome { NoReply, BadBlockCheck, Answered };

struct Exchange {
    ExchangeOutcome outcome = ExchangeOutcome::NoReply;
    QString reply; // hex text of every byte received; empty for NoReply
};

// One request as it goes out and into the log.
struct Request {
    QString title; // the log's title line, e.g. "Read Page 08 Command"
    QString frame; // the whole frame as hex text
    int waitMs = 0;
};

// Fewer than three bytes is no reply; otherwise the last byte must be the
// block check of the bytes between the first and the last.
Exchange judgeReply(const QByteArray &bytes);

// Whether the bytes are one whole frame and nothing more: start byte 01, as
// many bytes after the length byte as it counts, and a block check that
// matches. A reply judged on such bytes is judged no differently for the
// bytes that a longer wait might still add after them.
bool isCompleteFrame(const QByteArray &bytes);

} // namespace tavo::link
