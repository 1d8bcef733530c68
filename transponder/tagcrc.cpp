#include "transponder/tagcrc.h"

#include "link/hextext.h"

namespace tavo::transponder {

namespace {
// The tag's register after no input: 0x89EC reflected for a right-shifting register.
constexpr quint16 CrcStart = 0x3791;
constexpr quint16 CrcPoly = 0x8408; // 0x1021 reflected
} // namespace

// Own loop: the tag's CRC starts at 0x89EC, qChecksum's two CRC-16s at 0xFFFF or 0x6363 (fixed); std has none.
QString TagCrc(const QString &hex)
{
    quint16 reg = CrcStart;
    for (char c : link::HexToBytes(hex)) {
        quint8 byte = quint8(c);
        for (int bit = 0; bit < 8; ++bit) {
            const bool differs = ((byte ^ reg) & 1) != 0;
            reg >>= 1;
            if (differs)
                reg ^= CrcPoly;
            byte >>= 1;
        }
    }
    const char lowFirst[] = {char(reg & 0xFF), char(reg >> 8)};
    return link::BytesToHex(QByteArray(lowFirst, sizeof lowFirst));
}

} // namespace tavo::transponder
