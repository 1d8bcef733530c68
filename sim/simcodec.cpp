/*
 * Builds and checks the frames on the reader line and computes the tag's CRC. The block check is a
 * plain XOR that closes a frame, while the CRC runs through a table built at compile time. feed()
 * keeps unfinished input in m_buffer between calls, so a frame may arrive in pieces.
 */
#include "sim/simcodec.h"

#include <array>

namespace tavo::sim {

namespace {
constexpr quint8 StartByte = 0x01;
constexpr quint16 CrcPolynomialReflected = 0x8408;
constexpr quint16 CrcStart = 0x3791;

constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 reg = quint16(i);
        // Table entry i is the register after i has been shifted out bit by bit, lowest first;
        // entry 1 comes out as 0x1189, for example.
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? quint16((reg >> 1) ^ CrcPolynomialReflected) : quint16(reg >> 1);
        table[i] = reg;
    }
    return table;
}

constexpr std::array<quint16, 256> CrcTable = makeCrcTable();
} // namespace

quint8 blockCheck(const QByteArray &bytes)
{
    quint8 acc = 0;
    for (char b : bytes)
        acc ^= quint8(b);
    return acc;
}

quint16 tagCrc(const QByteArray &bytes)
{
    quint16 reg = CrcStart;
    for (char b : bytes)
        reg = quint16((reg >> 8) ^ CrcTable[(reg ^ quint8(b)) & 0xFF]);
    return reg;
}

QByteArray withTagCrc(const QByteArray &bytes)
{
    const quint16 crc = tagCrc(bytes);
    return bytes + char(crc & 0xFF) + char(crc >> 8);
}

QByteArray buildFrame(const QByteArray &payload) { return char(StartByte) + payload + char(blockCheck(payload)); }

bool isValidFrame(const QByteArray &frame)
{
    if (frame.size() < 3 || quint8(frame[0]) != StartByte || quint8(frame[1]) + 3 != frame.size())
        return false;
    return blockCheck(frame.mid(1, frame.size() - 2)) == quint8(frame.back());
}

QList<QByteArray> FrameSplitter::feed(const QByteArray &bytes)
{
    m_buffer += bytes;
    QList<QByteArray> frames;
    while (!m_buffer.isEmpty()) {
        const qsizetype start = m_buffer.indexOf(char(StartByte));
        if (start < 0) {
            m_buffer.clear();
            break;
        }
        m_buffer.remove(0, start);
        if (m_buffer.size() < 2)
            break;
        // The length byte leaves out the start byte, itself and the check, hence + 3: 01 01 03 02
        // has length 1 and size 4.
        const qsizetype total = quint8(m_buffer[1]) + 3;
        if (m_buffer.size() < total)
            break;
        frames.append(m_buffer.left(total));
        m_buffer.remove(0, total);
    }
    return frames;
}

} // namespace tavo::sim
