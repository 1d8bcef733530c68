#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavo::sim {

// The ways the virtual reader can misbehave, to exercise the console's
// handling of a bad line.
enum class Fault {
    None,    // replies as the model says
    Silent,  // no reply at all
    Bcc,     // the last byte (block check) inverted
    Crc,     // a tag reply's CRC low byte (byte 12) inverted; block check made right again
    Late,    // the right reply, but after the late delay instead of the reply delay
    Short,   // only the first two bytes of the reply
    Noise,   // stray bytes FF 55 AA in front of the reply
    NoWrite, // the tag answers a write as programmed and keeps its old contents
};

QString faultName(Fault fault);
// Names as faultName gives them, either case.
std::optional<Fault> faultFromName(const QString &name);

QByteArray noiseBytes();

// The bytes that go out in place of the model's reply. Silence stays silence;
// Late leaves the bytes alone (only their time changes).
QByteArray faultedReply(const QByteArray &reply, Fault fault);

} // namespace tavo::sim
