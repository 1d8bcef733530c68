// The pool's URL, any text: a station is started with whatever a script
// gives it. Either it is refused with a reason, or it names a database on a
// host name or a socket folder, a port in range, and no password.
#include "fuzz/fuzzcheck.h"

#include "cli/poolurl.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    const std::optional<tavo::cli::PoolAddress> address = tavo::cli::parsePoolUrl(url, &why);
    if (!address) {
        FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!address->host.isEmpty() && !address->database.isEmpty());
    FUZZ_CHECK(address->port >= 1 && address->port <= 65535);
    FUZZ_CHECK(!url.contains(QStringLiteral("password=")));
    return 0;
}
