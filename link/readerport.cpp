#include "link/readerport.h"

#include "core/delay.h"
#include "link/hextext.h"
#include "link/linktexts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavo::link {

namespace {
#ifdef Q_OS_UNIX
// A bare name ("ttyACM0") the serial port looks for among the devices.
bool isBare(const QString &device)
{
    return !device.startsWith(QLatin1Char('/')) && !device.startsWith(QLatin1String("./")) &&
           !device.startsWith(QLatin1String("../"));
}

bool isMissing(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}
#endif

// A device that is not there is known without the serial port's lock file
// and without opening anything: the search at start-up passes over fifty of
// them.
bool isAbsent(const QString &device)
{
#ifdef Q_OS_UNIX
    return isMissing(device) && (!isBare(device) || isMissing(QStringLiteral("/dev/") + device));
#else
    Q_UNUSED(device);
    return false; // a port name there is no path
#endif
}

// The device as the serial port opens it, by its own name. Its lock file is
// named after that name, so one device has one lock however many links lead
// to it, and a second program reaching it through another link is told that
// it is busy (root passes the kernel's exclusive open).
QString systemPath(const QString &device)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    if (!real.isEmpty())
        return real;
#ifdef Q_OS_UNIX
    if (isBare(device)) {
        const QString inDev = QFileInfo(QStringLiteral("/dev/") + device).canonicalFilePath();
        if (!inDev.isEmpty())
            return inDev;
    }
#endif
    return device;
}

OpenResult failure(int code, const PortHolder &holder = {})
{
    switch (code) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return {OpenError::InvalidPort, code};
    case EBUSY: return {OpenError::AlreadyOpen, code, holder};
    default: return {OpenError::Other, code};
    }
}
} // namespace

PortClaim::PortClaim(ReaderPort *port) : m_port(port) { m_port->m_claimed = true; }

PortClaim &PortClaim::operator=(PortClaim &&other) noexcept
{
    if (this != &other) {
        if (m_port)
            m_port->m_claimed = false;
        m_port = std::exchange(other.m_port, nullptr);
    }
    return *this;
}

PortClaim::~PortClaim()
{
    if (m_port)
        m_port->m_claimed = false;
}

ReaderPort::ReaderPort(QObject *parent) : QObject(parent)
{
    m_port.setObjectName(QStringLiteral("MSComm1"));
    // A line that keeps sending fills this buffer and then is no longer read
    // at all until the next exchange clears it: memory and processor time
    // stay bounded whatever arrives, and nothing has to drain it while idle.
    m_port.setReadBufferSize(MaxReplyBytes);
    connect(&m_port, &QSerialPort::errorOccurred, this, &ReaderPort::onError);
}

ReaderPort::~ReaderPort() { close(); }

PortClaim ReaderPort::claim() { return m_claimed ? PortClaim() : PortClaim(this); }

OpenResult ReaderPort::open(const QString &device)
{
    if (m_port.isOpen())
        return {OpenError::AlreadyOpen, 0};
    m_device = device;
    if (device.isEmpty() || isAbsent(device))
        return {OpenError::InvalidPort, ENOENT};
    const QString path = systemPath(device);
    // Another program's hold is looked at before anything here touches the
    // line, whose settings the serial port changes as it opens: a lock file
    // whose process is alive (which the serial port takes over as root),
    // then a flock (which it does not know of).
    const PortHolder named = lockFileHolder(path);
    if (named.pid > 0)
        return failure(EBUSY, named);
    if (const int code = m_lock.take(path))
        return failure(code, code == EBUSY ? flockHolder(path) : PortHolder{});
    m_port.setPortName(path);
    const bool opened = m_port.open(QIODevice::ReadWrite);
    const bool configured = opened && m_port.setBaudRate(BaudRate) && m_port.setDataBits(QSerialPort::Data8) &&
                            m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop) &&
                            m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (configured)
        return {};
    const int code = opened ? (errno ? errno : EIO) : openErrorNumber(path, m_port.error());
    close();
    return failure(code);
}

void ReaderPort::close()
{
    m_port.close();
    m_port.clearError();
    m_lock.release();
}

Exchange ReaderPort::ReaderExchange(const QString &frame, int waitMs)
{
    const bool sendable = isHexText(frame);
    if (sendable && m_port.isOpen()) {
        m_port.clear(QSerialPort::Input);
        // Reading also wakes the port's reader, which sleeps once its bounded
        // buffer is full (see the constructor), so the reply is taken in.
        m_port.readAll();
        m_port.write(HexToBytes(frame));
        m_port.flush();
    }
    if (sendable)
        emit frameSent(frame);
    waitForReply(waitMs);
    if (!sendable || !m_port.isOpen())
        return {};
    m_port.waitForReadyRead(0); // take what the kernel holds but has not handed over yet
    return judgeReply(m_port.read(MaxReplyBytes));
}

void ReaderPort::waitForReply(int waitMs)
{
    if (m_replyWait == ReplyWait::Fixed || !m_port.isOpen()) {
        core::Delay(waitMs);
        return;
    }
    // Each arrival is looked at as it comes; the bytes stay in the port's
    // buffer for the reading that follows the wait.
    bool complete = isCompleteFrame(m_port.peek(MaxReplyBytes));
    QEventLoop loop;
    connect(&m_port, &QSerialPort::readyRead, &loop, [this, &complete, &loop] {
        complete = isCompleteFrame(m_port.peek(MaxReplyBytes));
        if (complete)
            loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // never early: the wait is a minimum
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    // The clock, not the timer, says when the wait is over.
    while (!complete && clock.elapsed() < waitMs) {
        timer.start(int(waitMs - clock.elapsed()));
        // A loop refuses to run once the application is quitting.
        if (loop.exec() < 0)
            return;
    }
}

bool ReaderPort::waitForQuiet(int quietMs, int mostMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    m_port.clear(QSerialPort::Input);
    while (m_port.isOpen() && quiet.elapsed() < quietMs) {
        if (total.elapsed() >= mostMs)
            return false;
        core::Delay(qMin<qint64>(quietMs - quiet.elapsed(), mostMs - total.elapsed()));
        // Reading also wakes the port's reader (see the constructor).
        if (!m_port.readAll().isEmpty())
            quiet.start();
    }
    return true;
}

void ReaderPort::onError(QSerialPort::SerialPortError error)
{
    // A device that went away keeps failing every read; close it so the next
    // exchange ends quietly in no reply and the next open starts afresh.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
        m_port.close();
        m_lock.release();
    }
}

int openErrorNumber(const QString &device, QSerialPort::SerialPortError error)
{
#ifdef Q_OS_UNIX
    Q_UNUSED(error);
    // QSerialPort does not give the system's error number, and errno after a
    // failed lock is stale. Opening the device once more tells the cause.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int code = ::isatty(fd) ? EBUSY : ENOTTY; // a terminal we can open is locked by someone
    ::close(fd);
    return code;
#else
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return ENOENT;
    case QSerialPort::PermissionError: return EBUSY; // Windows reports a port in use as access denied
    default: return int(error);
    }
#endif
}

namespace {
// What the number means and, where it is known, what to do.
QString openErrorHint(int code, const PortHolder &holder)
{
    switch (code) {
    case EACCES: return texts::PermissionDeniedHint;
    case EBUSY:
        if (holder.pid <= 0 || holder.program.isEmpty())
            return texts::DeviceBusyHint;
        if (holder.program == texts::ConsoleProgram)
            return texts::ConsoleHoldsPortHint.arg(holder.pid);
        return texts::ProgramHoldsPortHint.arg(holder.program).arg(holder.pid);
    default: break;
    }
#ifdef Q_OS_UNIX
    return qt_error_string(code);
#else
    return {}; // the number is the serial control's own, which the system cannot name
#endif
}
} // namespace

OpenErrorMessage openErrorMessage(int code, const PortHolder &holder)
{
    return {texts::ErrorCode + QString::number(code), openErrorHint(code, holder)};
}

} // namespace tavo::link
