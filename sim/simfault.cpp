/*
 * Maps fault names to values and back through one table, and turns a correct reply into the faulty
 * bytes that a chosen fault calls for. faultedReply() works on a copy and changes bytes only;
 * delays and ignored writes are left to the caller.
 */
#include "sim/simfault.h"

#include "sim/simcodec.h"

#include <array>
#include <utility>

namespace tavo::sim {

namespace {
constexpr qsizetype TagReplySize = 14;
constexpr qsizetype CrcLowIndex = 11; // reply byte 12
constexpr qsizetype ShortReplySize = 2;

const std::array<std::pair<Fault, const char *>, 8> FaultNames = {{
    {Fault::None, "none"},
    {Fault::Silent, "silent"},
    {Fault::Bcc, "bcc"},
    {Fault::Crc, "crc"},
    {Fault::Late, "late"},
    {Fault::Short, "short"},
    {Fault::Noise, "noise"},
    {Fault::NoWrite, "nowrite"},
}};
} // namespace

QString faultName(Fault fault)
{
    for (const auto &[value, name] : FaultNames) {
        if (value == fault)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<Fault> faultFromName(const QString &name)
{
    for (const auto &[value, text] : FaultNames) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QByteArray noiseBytes() { return QByteArray::fromHex("FF55AA"); }

QByteArray faultedReply(const QByteArray &reply, Fault fault)
{
    if (reply.isEmpty())
        return reply;
    QByteArray out = reply;
    switch (fault) {
    case Fault::None:
    // Late and NoWrite pass through here: VirtualReader picks the longer delay or tells the model
    // to ignore writes.
    case Fault::Late:
    case Fault::NoWrite: break;
    case Fault::Silent: out.clear(); break;
    case Fault::Bcc: out.back() = char(~quint8(out.back())); break;
    case Fault::Crc:
        // Only a tag reply carries a tag CRC; the version and no-tag replies
        // go out as they are.
        if (out.size() == TagReplySize) {
            out[CrcLowIndex] = char(~quint8(out[CrcLowIndex]));
            // The check is taken again over indexes 1 to 12, so the frame is valid and only the
            // tag CRC is wrong.
            out.back() = char(blockCheck(out.mid(1, out.size() - 2)));
        }
        break;
    case Fault::Short: out.truncate(ShortReplySize); break;
    case Fault::Noise: out.prepend(noiseBytes()); break;
    }
    return out;
}

} // namespace tavo::sim
