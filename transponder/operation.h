#pragma once

#include "link/exchange.h"

#include <QString>

#include <optional>

namespace tavo::core {
class LogBook;
}
namespace tavo::link {
class ReaderPort;
}

// The frame every tag operation shares. An operation takes the panel's
// values once, plans a request (or refuses it), and turns the reply into an
// outcome: what it did, in the tag's and the reader's terms. runOperation
// carries a plan over the port in between. A front end turns the outcome
// into what its user sees: the console into texts, colours, cues and boxes,
// tavo-cli into lines, JSON and an exit code. Read, write and lock each
// plan and decode in a file of their own, top to bottom, with the steps
// below.
namespace tavo::transponder {

enum class Operation { Read, Write, Lock };

// The operator's values for an operation, taken at one moment.
struct Panel {
    QString readPage, writePage, lockPage; // the page boxes' texts
    QString pwd, data2, data10;            // the password and data boxes' texts
    bool select = false;                   // SELECT ticked: the password goes with the request

    // The page box of the operation.
    QString page(Operation op) const;
};

// Why a request was refused before anything was sent: a failure or missing
// data (the console's stop icon), or a hint about the password and SELECT
// (its information icon).
struct Refusal {
    enum class Kind { Failure, Hint };
    Kind kind = Kind::Failure;
    QString text;
    friend bool operator==(const Refusal &, const Refusal &) = default;
};

struct Plan {
    Operation operation = Operation::Read;
    std::optional<link::Request> request; // empty: refused, nothing is sent or logged
    std::optional<Refusal> refusal;
    QString page;        // the page text as sent and logged (padded to two characters)
    QString address;     // the address byte sent to the tag, two hex digits
    bool select = false; // SELECT as the request was built: the reply is judged by it
};

// What came back from the reader, judged in one place for every operation.
enum class ReplyKind {
    NoReply,       // fewer than three bytes
    BadBlockCheck, // the frame's block check failed
    NoTag,         // the reader reports that no tag answered
    BadTagCrc,     // the tag's answer failed its CRC (or is too short to hold one)
    Answered,      // the tag answered; its status byte says how
};

ReplyKind classify(const link::Exchange &ex);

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
    Operation operation = Operation::Read;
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
    // SELECT as the panel stood after the wait, when the reply was decoded.
    bool selectAfter = false;
};

// What an operation works with: the line to the reader and the log.
struct Context {
    link::ReaderPort &port;
    core::LogBook &log;
};

// What an operation asks of the front end that runs it.
class Front {
public:
    virtual ~Front() = default;
    // The operator's values as they stand now: taken before the request is
    // planned, and again after the wait (the response line names the page
    // as the box then shows it).
    virtual Panel panel() const = 0;
    // The request is about to go out.
    virtual void sending(const Plan &) {}
};

using Planner = Plan (*)(const Panel &);
using Decoder = Outcome (*)(const Plan &, const Panel &now, const link::Exchange &);

// The one road of a tag operation: plan from the panel, refuse or send, wait
// for the reply, log it, and decode it. While another procedure holds the
// port the operation does not start.
Outcome runOperation(const Context &context, Front &front, Planner plan, Decoder decode);
// Each operation's own steps: planReadPage and decodeReadPage, and so on.
Planner plannerFor(Operation op);
Decoder decoderFor(Operation op);

// Steps the operations share while planning a request and decoding its reply.
namespace detail {

// The page a plan names: the box's page padded (padPage); an empty box
// names none, and is refused.
QString plannedPage(const QString &box);
// Exactly two upper-case hex digits: the only password a request may carry,
// since every template's length byte counts one password byte.
bool isPasswordText(const QString &pwd);
// The hex text followed by its own tag CRC.
QString withCrc(const QString &hex);
Plan refused(Plan plan, Refusal::Kind kind, const QString &message);
Plan requested(Plan plan, const QString &title, const QString &payload);

// The page the response line names: the box's text as it is after the wait,
// unless the operator moved the box to another page during it; then the page
// that was sent.
QString shownPage(const QString &boxNow, const QString &pageSent);
// Reply byte n (numbered from 1) as two hex digits; empty when the reply is shorter.
QString replyByte(const QString &reply, int n);
// Reply bytes first..last, empty when the reply is shorter.
QString replyBytes(const QString &reply, int first, int last);
// Bytes 5 to 13 (the tag's answer and its CRC) are all there and check out.
// A reply too short to hold them cannot carry a tag answer.
bool tagCrcGood(const QString &reply);

// The response texts of the replies that carry no tag answer.
struct UnansweredTexts {
    QString badBlockCheck;
    QString noTag;
    QString badTagCrc;
};
// An outcome of the plan's exchange, with the kind, the reply and SELECT
// after the wait filled in, and for a reply without a tag answer its
// response text.
Outcome judged(const Plan &plan, const Panel &now, const link::Exchange &ex, const UnansweredTexts &texts);

// The status byte's texts, against the base address of the page (its
// address in mode Read, or the one the request was judged by). A row
// without a text falls to `other`.
struct StatusTexts {
    QString zero;       // status 00
    QString one;        // status 01
    QString two;        // status 02
    QString atBase;     // the base itself
    QString baseAndOne; // the base + 1
    QString baseAndTwo; // the base + 2
    QString other;      // any other byte, or none
};
// The status byte, reply byte 11, as a number; -1 when it is missing.
int statusByte(const QString &reply);
// The five-way rule read, write and lock judge a status byte by (reply byte
// 11), each with its own texts.
QString statusText(const QString &reply, int base, const StatusTexts &texts);
// A two-digit address as a number (0 when it is not one): the base a status
// byte is judged against.
int addressValue(const QString &address);

} // namespace detail

} // namespace tavo::transponder
