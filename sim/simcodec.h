#pragma once

#include <QByteArray>
#include <QList>

// The reader's frame and the tag's CRC, written here apart from the console's
// own versions so that a fault on one side of the line is not copied to the
// other.
namespace tavo::sim {

// XOR of the bytes given: a frame's block check covers its length byte and
// command bytes (everything between the start byte and the check itself).
quint8 blockCheck(const QByteArray &bytes);

// The tag's CRC-16 register (polynomial 0x1021 taken bit-reversed, start
// 0x3791, no final XOR) after the bytes. Over bytes followed by their own
// CRC, low byte first, it comes out 0.
quint16 tagCrc(const QByteArray &bytes);

// The bytes followed by their tag CRC, low byte first, as they travel.
QByteArray withTagCrc(const QByteArray &bytes);

// 01 + payload + block check of the payload. The payload starts with its
// own length byte.
QByteArray buildFrame(const QByteArray &payload);

// True when the bytes are one whole frame: start byte 01, a length byte
// that matches the size, and a right block check.
bool isValidFrame(const QByteArray &frame);

// Cuts a byte stream into frames: skips anything before a start byte 01, then
// takes the length byte and waits until the frame is complete. It does not
// judge the block check; that is the model's business.
class FrameSplitter {
public:
    // Complete frames found once the bytes are added, in order.
    QList<QByteArray> feed(const QByteArray &bytes);
    // True while a frame has begun but is not complete.
    bool hasPartial() const { return !m_buffer.isEmpty(); }
    void reset() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

} // namespace tavo::sim
