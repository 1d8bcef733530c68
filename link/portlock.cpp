#include "link/portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace tavo::link {

namespace {
// The folders where serial programs leave their lock files; on Debian one is
// a link to the other.
const QStringList LockFolders{QStringLiteral("/run/lock"), QStringLiteral("/var/lock")};
// A lock file is a line or three; more is not a lock file.
constexpr qint64 MaxLockFileBytes = 1024;

// The lock file's name for a device, as minicom and the serial port make it:
// the path below /dev with each '/' made '_' ("LCK..pts_3", "LCK..ttyUSB0").
QString lockFileName(const QString &device)
{
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

#ifdef Q_OS_UNIX
bool isAlive(qint64 pid) { return pid > 0 && pid <= INT_MAX && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

QString programName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(64)).trimmed();
}

PortHolder liveHolder(qint64 pid)
{
    if (!isAlive(pid))
        return {};
    return {pid, programName(pid)};
}
#endif
} // namespace

qint64 lockFilePid(const QByteArray &text)
{
    const qsizetype end = text.indexOf('\n');
    const QByteArray first = (end < 0 ? text : text.left(end)).trimmed();
    if (first.isEmpty() || first.size() > 10 ||
        !std::all_of(first.cbegin(), first.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const qint64 pid = first.toLongLong();
    return pid <= INT_MAX ? pid : 0;
}

qint64 flockHolderPid(const QByteArray &procLocks, quint32 devMajor, quint32 devMinor, quint64 inode)
{
    // "1: FLOCK  ADVISORY  WRITE 4242 00:1e:5 0 EOF"; a waiter's line has
    // "->" after its number and holds nothing.
    const QByteArray file = QByteArray::number(devMajor, 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(devMinor, 16).rightJustified(2, '0') + ':' + QByteArray::number(inode);
    for (const QByteArray &line : procLocks.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != file)
            continue;
        bool ok = false;
        const qint64 pid = fields.at(4).toLongLong(&ok);
        if (ok && pid > 0)
            return pid;
    }
    return 0;
}

PortHolder lockFileHolder(const QString &device)
{
#ifdef Q_OS_UNIX
    QStringList seen;
    for (const QString &folder : LockFolders) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            continue;
        seen << real;
        QFile file(real + QLatin1Char('/') + lockFileName(device));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // A process that is gone left a stale file, which the serial port
        // clears away as it opens.
        const PortHolder holder = liveHolder(lockFilePid(file.read(MaxLockFileBytes)));
        if (holder.pid > 0)
            return holder;
    }
#else
    Q_UNUSED(device);
#endif
    return {};
}

PortHolder flockHolder(const QString &device)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // The pid listed is the one that took the lock; a child that inherited
    // the descriptor may hold it after that one is gone, and is not named.
    return liveHolder(flockHolderPid(locks.readAll(), major(st.st_dev), minor(st.st_dev), quint64(st.st_ino)));
#else
    Q_UNUSED(device);
    return {};
#endif
}

int DeviceLock::take(const QString &device)
{
    release();
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return 0;
    }
    const int code = errno;
    ::close(fd);
    // A device that takes no flock at all is used as it was before.
    return code == EWOULDBLOCK ? EBUSY : 0;
#else
    Q_UNUSED(device);
    return 0;
#endif
}

void DeviceLock::release()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

} // namespace tavo::link
