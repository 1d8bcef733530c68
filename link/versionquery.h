#pragma once

#include "link/exchange.h"
#include "core/display.h"

#include <QString>

// The reader's version query as two pure steps around the exchange: the
// request it sends, and what the window shows of the reply. Connection
// carries them over the port.
namespace tavo::link {

// The common reaction of every operation to a missing reply.
Steps noReplyReaction();

struct VersionRequest {
    QString title; // the log's title line
    QString frame; // the whole frame as hex text
    int waitMs = 0;
};

struct VersionOutcome {
    int result = 2;            // 0 version shown, 1 bad block check, 2 no reply
    Steps steps;               // shown first
    bool rememberPort = false; // then the selector's port goes to the settings file
    Steps afterRemember;       // and these follow it
};

VersionRequest planVersionQuery();
// The clock is switched on last whatever the reply was.
VersionOutcome decodeVersionQuery(const Exchange &ex);

} // namespace tavo::link
