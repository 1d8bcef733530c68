// Hex text, page addresses, the tag CRC and port numbers on any text. The
// first four input bytes give the positions that the slicing helpers take;
// the rest is the text, read once as Latin-1 and once as UTF-8.
#include "fuzz/fuzzcheck.h"

#include "link/hextext.h"
#include "link/portnames.h"
#include "transponder/addressing.h"
#include "transponder/tagcrc.h"

#include <cstddef>
#include <cstdint>

using namespace tavo::link;
using tavo::transponder::PageAddress;
using tavo::transponder::ReverseHexBytes;
using tavo::transponder::TagCrc;

namespace {
void checkText(const QString &text, int a, int b)
{
    const bool hex = isHexText(text);
    const QByteArray bytes = HexToBytes(text);
    FUZZ_CHECK(bytes.size() == text.size() / 2);
    if (hex) {
        FUZZ_CHECK(BytesToHex(bytes) == text);
        FUZZ_CHECK(ReverseHexBytes(ReverseHexBytes(text)) == text);
        // The CRC over bytes followed by their own CRC comes out zero.
        FUZZ_CHECK(TagCrc(text + TagCrc(text)) == QLatin1String("0000"));
    }
    const QString check = BlockCheck(text);
    FUZZ_CHECK(check.size() == 2 && isHexText(check));
    const QString frame = BuildFrame(text);
    FUZZ_CHECK(frame.startsWith(QLatin1String("01")) && frame.endsWith(check));
    FUZZ_CHECK(!hex || BlockCheck(frame.mid(2)) == QLatin1String("00"));
    FUZZ_CHECK(TagCrc(text).size() == 4);

    const QString mid = midText(text, a, b);
    FUZZ_CHECK(mid.size() <= qMax(b, 0) && mid.size() <= text.size());
    FUZZ_CHECK(hexBytes(text, a, b).size() <= text.size());
    FUZZ_CHECK(ReverseHexBytes(text).size() <= text.size());

    QString page = text;
    const QString address = PageAddress(page, a);
    FUZZ_CHECK(address.size() == 2 && isHexText(address));

    (void)portNumber(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int a = int16_t(uint16_t(data[0]) << 8 | data[1]);
    const int b = int16_t(uint16_t(data[2]) << 8 | data[3]);
    const QByteArray rest(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    // Any bytes come back unchanged through their hex text.
    const QString hex = BytesToHex(rest);
    FUZZ_CHECK(HexToBytes(hex) == rest);
    FUZZ_CHECK(isHexText(hex) == !rest.isEmpty());

    checkText(QString::fromLatin1(rest), a, b);
    checkText(QString::fromUtf8(rest), a, b);
    return 0;
}
