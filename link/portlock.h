#pragma once

#include <QByteArray>
#include <QString>

// How programs on one machine keep off a serial device that another holds:
// a lock file in the system's lock folder that names the holder's process
// (minicom's, or the serial port's own), and flock on the device itself (tio's
// and picocom's). The serial port honours no flock at all, and as root it
// takes over a lock file whose process is alive; the reader port asks here
// before it opens anything.
namespace tavo::link {

// The process that holds a device, as far as it can be known.
struct PortHolder {
    qint64 pid = 0;  // 0: no process known
    QString program; // its name as the system gives it ("minicom", "tavo"); empty when not known
    friend bool operator==(const PortHolder &, const PortHolder &) = default;
};

// The pid a lock file's text names: minicom's "      1234\n", or the serial
// port's own "1234\napp\nhost\n"; 0 for any other text.
qint64 lockFilePid(const QByteArray &text);
// The pid that holds a flock on the file (device major:minor and inode of its
// file system entry), as /proc/locks lists it; 0 when none is listed.
qint64 flockHolderPid(const QByteArray &procLocks, quint32 devMajor, quint32 devMinor, quint64 inode);

// A live process that a lock file for the device names, in the system's lock
// folder; its pid is 0 when there is no such file or its process is gone.
PortHolder lockFileHolder(const QString &device);
// The live process that holds a flock on the device, when the system says.
PortHolder flockHolder(const QString &device);

// flock on a descriptor of its own, held for as long as the port is open
// here, so that other programs find the device busy as this one finds theirs.
class DeviceLock {
public:
    DeviceLock() = default;
    ~DeviceLock() { release(); }
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    // 0 once held (or where the device takes no flock); otherwise the
    // system's error number, EBUSY for a device another holds by flock.
    int take(const QString &device);
    void release();

private:
    int m_fd = -1;
};

} // namespace tavo::link
