// Every tag operation's reply decoding, from the bytes on the line through
// the exchange's judgement, and what the console's view makes of the outcome.
// The first three input bytes choose the panel the operator filled in and how
// the reply is prepared; the rest is the reply.
#include "fuzz/fuzzcheck.h"

#include "console/outcomeview.h"
#include "link/exchange.h"
#include "link/hextext.h"
#include "tests/console/displaystate.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/lockpage.h"
#include "transponder/readpage.h"
#include "transponder/tagcrc.h"
#include "transponder/writepage.h"

#include <array>
#include <cstddef>
#include <cstdint>

using namespace tavo;
using namespace tavo::transponder;
namespace view = tavo::console::view;

namespace {
// The pages the lists offer, and texts an operator can still type.
const std::array<QString, 14> Pages{"01", "02", "03", "08", "09", "10", "11", "12", "1", "3", "", "04", "99", "1A"};
const std::array<QString, 5> Passwords{"FF", "A5", " ", "", "7"};

enum Flags : uint8_t {
    Select = 1 << 0,
    FixTagCrc = 1 << 4, // give the tag bytes their right CRC, so the decoders get past it
    FixBlockCheck = 1 << 5,
    OperatorChangedPanel = 1 << 6, // the page box and SELECT changed during the wait
    RawText = 1 << 7,              // a reply text the exchange would never make
};

Panel panel(uint8_t pageChoice, uint8_t flags)
{
    Panel p;
    p.readPage = p.writePage = p.lockPage = Pages[pageChoice % Pages.size()];
    p.pwd = Passwords[(flags >> 1) % Passwords.size()];
    p.data2 = (pageChoice & 0x80) ? QStringLiteral("5") : QStringLiteral("5A");
    p.data10 = (pageChoice & 0x40) ? QStringLiteral("01020") : QStringLiteral("0102030405");
    p.select = (flags & Select) != 0;
    return p;
}

QByteArray prepared(QByteArray reply, uint8_t flags)
{
    if ((flags & FixTagCrc) && reply.size() >= 14) {
        const QString tag = link::BytesToHex(reply.mid(4, 7));
        reply.replace(11, 2, link::HexToBytes(TagCrc(tag)));
    }
    if ((flags & FixBlockCheck) && reply.size() >= 3) {
        char check = 0;
        for (qsizetype i = 1; i + 1 < reply.size(); ++i)
            check ^= reply[i];
        reply[reply.size() - 1] = check;
    }
    return reply;
}

// The window after the steps: the clock comes on after a decoded status and
// after a missing reply, and only a missing reply opens a box.
void show(const console::Steps &steps, ReplyKind kind)
{
    console::DisplayState window;
    window.apply(steps);
    for (const console::Step &s : steps)
        (void)console::describe(s);
    FUZZ_CHECK(window.messages().size() == (kind == ReplyKind::NoReply ? 1 : 0));
    FUZZ_CHECK(window.clockStarted() == (kind == ReplyKind::Answered || kind == ReplyKind::NoReply));
}

void decode(const Plan &plan, const Panel &now, const link::Exchange &ex, Decoder decoder)
{
    if (!plan.request) {
        // A refused plan is never sent, so no reply reaches its decoder;
        // its box opens alone.
        FUZZ_CHECK(plan.refusal && !plan.refusal->text.isEmpty());
        console::DisplayState window;
        window.apply(view::refused(*plan.refusal));
        FUZZ_CHECK(window.messages().size() == 1);
        return;
    }
    const Outcome out = decoder(plan, now, ex);
    FUZZ_CHECK(out.started && !out.refusal);
    FUZZ_CHECK(out.page == plan.page);
    FUZZ_CHECK(out.reply == ex.reply);
    FUZZ_CHECK(!out.response.isEmpty());
    FUZZ_CHECK(out.status.isEmpty() == (out.kind != ReplyKind::Answered));
    FUZZ_CHECK(!out.success || out.kind == ReplyKind::Answered);
    FUZZ_CHECK(out.response.endsWith(out.status));

    FUZZ_CHECK(out.operation == plan.operation);
    FUZZ_CHECK(out.selectAfter == now.select);
    show(view::operationShown(out), out.kind);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t pageChoice = data[0];
    const uint8_t flags = data[1];
    const uint8_t nowChoice = data[2];
    const QByteArray received =
        prepared(QByteArray(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3)), flags);
    const link::Exchange ex = (flags & RawText)
                                  ? link::Exchange{link::ExchangeOutcome::Answered, QString::fromLatin1(received)}
                                  : link::judgeReply(received);

    const Panel before = panel(pageChoice, flags);
    const Panel now = (flags & OperatorChangedPanel) ? panel(nowChoice, flags ^ Select) : before;
    decode(planReadPage(before), now, ex, decodeReadPage);
    decode(planWritePage(before), now, ex, decodeWritePage);
    decode(planLockPage(before), now, ex, decodeLockPage);

    QString history = (nowChoice & 1) ? QString(HistoryLimit, QLatin1Char('x')) : QString();
    for (int cycle = 0; cycle < 2; ++cycle) {
        const CycleOutcome next = decodeCycle(history, ex);
        FUZZ_CHECK(next.history.size() <= HistoryLimit);
        FUZZ_CHECK(next.reply == ex.reply);
        FUZZ_CHECK(!next.success || (next.kind == ReplyKind::Answered && next.status.isEmpty()));
        // Replies that cannot be trusted leave the history as it was.
        if (next.kind == ReplyKind::BadBlockCheck || next.kind == ReplyKind::BadTagCrc)
            FUZZ_CHECK(next.history == history);
        show(view::cycleShown(next), next.kind);
        history = next.history;
    }
    return 0;
}
