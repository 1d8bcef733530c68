// Whatever bytes come down the line: the exchange's judgement of them, and
// the version query's outcome.
#include "fuzz/fuzzcheck.h"

#include "link/exchange.h"
#include "link/hextext.h"
#include "link/versionquery.h"

#include <cstddef>
#include <cstdint>

using namespace tavo;
using namespace tavo::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Exchange ex = judgeReply(bytes);

    FUZZ_CHECK((ex.outcome == ExchangeOutcome::NoReply) == (bytes.size() < 3));
    if (ex.outcome == ExchangeOutcome::NoReply) {
        FUZZ_CHECK(ex.reply.isEmpty());
    } else {
        FUZZ_CHECK(HexToBytes(ex.reply) == bytes);
        FUZZ_CHECK(isHexText(ex.reply));
        FUZZ_CHECK(ex.reply.startsWith(BytesToHex(bytes.left(1))));
    }

    const VersionOutcome outcome = decodeVersionQuery(ex);
    const int expected = ex.outcome == ExchangeOutcome::Answered        ? 0
                         : ex.outcome == ExchangeOutcome::BadBlockCheck ? 1
                                                                        : 2;
    FUZZ_CHECK(outcome.kind == ex.outcome);
    FUZZ_CHECK(outcome.result() == expected);
    FUZZ_CHECK(outcome.reply == ex.reply);
    // Only a good reply names a version.
    FUZZ_CHECK(outcome.version.isEmpty() == (expected != 0));
    FUZZ_CHECK(expected != 0 || outcome.version.startsWith(QStringLiteral(" Pellix Ver.")));

    // The decoder also gets a text the exchange would never make.
    (void)decodeVersionQuery({ExchangeOutcome::Answered, QString::fromLatin1(bytes)});
    return 0;
}
