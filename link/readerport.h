#pragma once

#include "link/exchange.h"
#include "link/portlock.h"

#include <QObject>
#include <QSerialPort>

namespace tavo::link {

enum class OpenError {
    None,
    InvalidPort, // no such device, or no hardware behind it
    AlreadyOpen, // open here already, or held by another program
    Other,       // anything else; code holds the platform's error number
};

struct OpenResult {
    OpenError error = OpenError::None;
    int code = 0;
    PortHolder holder; // for a device another process holds, that process when it is known
};

// How an exchange waits for its reply.
enum class ReplyWait {
    Fixed,      // the whole wait, whatever arrives (the console's rule)
    UntilFrame, // until the bytes in are one complete frame, else the whole wait
};

class ReaderPort;

// Holds the port for one procedure (an operation, a port pick, the search).
// While any claim is alive no other procedure may use the port.
class PortClaim {
public:
    PortClaim() = default;
    PortClaim(PortClaim &&other) noexcept : m_port(std::exchange(other.m_port, nullptr)) {}
    PortClaim &operator=(PortClaim &&other) noexcept;
    PortClaim(const PortClaim &) = delete;
    PortClaim &operator=(const PortClaim &) = delete;
    ~PortClaim();
    explicit operator bool() const { return m_port != nullptr; }

private:
    friend class ReaderPort;
    explicit PortClaim(ReaderPort *port);
    ReaderPort *m_port = nullptr;
};

// The serial line to the reader: opening with the fixed line settings, and
// one request/reply exchange at a time. No widgets: it reports through its
// results and lets the caller show them.
class ReaderPort : public QObject {
    Q_OBJECT
public:
    static constexpr int BaudRate = 9600;
    // The most bytes one reply is judged on, and all the line may hold
    // between exchanges. The longest reply the reader sends is 16 bytes and a
    // reply with stray bytes in front is a few more; 256 is far beyond any of
    // them, yet a line that never stops sending costs no memory and leaves a
    // log line of at most 513 characters.
    static constexpr qint64 MaxReplyBytes = 256;

    explicit ReaderPort(QObject *parent = nullptr);
    ~ReaderPort() override;

    OpenResult open(const QString &device);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    // The device as it was given to the last open, links and all.
    QString device() const { return m_device; }

    // Clears pending input, sends the frame in one write, waits waitMs with
    // the event loop running (or, waiting UntilFrame, until a complete frame
    // is in), and judges the bytes that arrived, the first MaxReplyBytes of
    // them. A frame that is not hex text is never sent, and the line is not
    // read for it: the exchange then has no reply.
    Exchange ReaderExchange(const QString &frame, int waitMs);
    void setReplyWait(ReplyWait wait) { m_replyWait = wait; }

    // Takes in and drops whatever the line sends until it has been quiet for
    // quietMs (a late reply to a request some other run made), or mostMs
    // have gone by. False when it never went quiet.
    bool waitForQuiet(int quietMs, int mostMs);

    // Empty when another procedure holds the port.
    [[nodiscard]] PortClaim claim();
    bool isBusy() const { return m_claimed; }

signals:
    // Every frame that went out, for anyone who watches the line.
    void frameSent(const QString &frame);

private:
    friend class PortClaim;
    void onError(QSerialPort::SerialPortError error);
    void waitForReply(int waitMs);

    QSerialPort m_port;
    DeviceLock m_lock;
    QString m_device;
    bool m_claimed = false;
    ReplyWait m_replyWait = ReplyWait::Fixed;
};

// The platform's error number behind a failed open of the device.
int openErrorNumber(const QString &device, QSerialPort::SerialPortError error);

// What the operator is told when a port cannot be opened: the headline
// "Error code n", and below it what the number means and, where it is known,
// what to do; for a busy device, who holds it when that is known. Each front
// end lays the two out its own way.
struct OpenErrorMessage {
    QString headline;
    QString hint; // empty when nothing is known of the number
};
OpenErrorMessage openErrorMessage(int code, const PortHolder &holder = {});

} // namespace tavo::link
