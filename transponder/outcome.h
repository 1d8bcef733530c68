#pragma once

#include "link/exchange.h"

#include <QString>

#include <optional>

// What a tag operation did, in the tag's and the reader's terms. A front end
// turns it into what its user sees: the console into texts, colours, cues
// and boxes, tavo-cli into lines, JSON and an exit code.
namespace tavo::transponder {

// What came back from the reader, judged in one place for every operation.
enum class ReplyKind {
    NoReply,       // fewer than three bytes
    BadBlockCheck, // the frame's block check failed
    NoTag,         // the reader reports that no tag answered
    BadTagCrc,     // the tag's answer failed its CRC (or is too short to hold one)
    Answered,      // the tag answered; its status byte says how
};

ReplyKind classify(const link::Exchange &ex);

// Why a request was refused before anything was sent: a failure or missing
// data (the console's stop icon), or a hint about the password and SELECT
// (its information icon).
struct Refusal {
    enum class Kind { Failure, Hint };
    Kind kind = Kind::Failure;
    QString text;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// The tag's values an answer fills, by what they are; empty where the page
// has none.
struct TagFields {
    QString password;     // page 01: the tag's password
    QString byte;         // page 02: its data byte
    QString manufacturer; // page 03: the manufacturer code
    QString serial;       // page 03: the serial number, as shown (byte 10 first)
    QString data;         // pages 08 to 12: the five data bytes, as shown
    friend bool operator==(const TagFields &, const TagFields &) = default;
};

struct Outcome {
    // False when another procedure held the port: nothing happened at all.
    bool started = false;
    // Set when the request was refused: nothing was sent or logged.
    std::optional<Refusal> refusal;
    ReplyKind kind = ReplyKind::NoReply;
    QString page;     // the page sent and logged, padded to two digits
    QString response; // the response line as the response box shows it
    QString status;   // the tag's status text within it, when the tag answered
    bool success = false;
    TagFields fields;
    QString reply; // the reply's hex text
};

} // namespace tavo::transponder
