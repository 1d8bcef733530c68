#pragma once

// Other processes holding a serial device the ways terminal programs do: by
// flock on the device (tio's and picocom's way; here util-linux flock, which
// takes the same flock(LOCK_EX | LOCK_NB)), and by a lock file in the
// system's lock folder that names a live process (minicom's way).

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace holdertest {

// flock(1) holding the device by flock until it is destroyed. The process
// that took the lock is the one the system lists as its holder.
class FlockHolder {
public:
    explicit FlockHolder(const QString &device)
    {
        // -o: the command waits without the lock's descriptor, so ending
        // flock itself lets the device go; cat ends when its input closes.
        m_process.start(QStringLiteral("flock"),
                        {QStringLiteral("-x"), QStringLiteral("-n"), QStringLiteral("-o"), device, QStringLiteral("sh"),
                         QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
    }
    ~FlockHolder()
    {
        m_process.closeWriteChannel();
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Waits until it says it holds the device.
    bool holds()
    {
        while (!m_said.contains("held") && m_process.waitForReadyRead(5000))
            m_said += m_process.readAllStandardOutput();
        return m_said.contains("held");
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_said;
};

// A live process for a lock file to name, ended when it is destroyed.
class Sleeper {
public:
    Sleeper()
    {
        m_process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        m_process.waitForStarted(5000);
    }
    ~Sleeper()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// The pid of a process that has ended.
inline qint64 endedPid()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted(5000))
        return 0;
    const qint64 pid = p.processId();
    p.waitForFinished(5000);
    return pid;
}

// A lock file's text as minicom writes it, and as the serial port does.
inline QByteArray minicomLockText(qint64 pid) { return QByteArray::number(pid).rightJustified(10, ' ') + '\n'; }
inline QByteArray serialPortLockText(qint64 pid, const QString &app)
{
    return QByteArray::number(pid) + '\n' + app.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

// A lock file for the device in the system's lock folder, named as minicom
// and the serial port name it ("LCK..pts_3" for /dev/pts/3), removed again
// when it is destroyed.
class LockFile {
public:
    static QString folder() { return QStringLiteral("/run/lock"); }
    static bool canWrite()
    {
        const QFileInfo info(folder());
        return info.isDir() && info.isWritable();
    }

    LockFile(const QString &device, const QByteArray &text)
        : m_path(folder() + QStringLiteral("/LCK..") +
                 QString(device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device)
                     .replace(QLatin1Char('/'), QLatin1Char('_')))
    {
        QFile f(m_path);
        m_written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() && f.flush();
    }
    ~LockFile()
    {
        if (m_written)
            QFile::remove(m_path);
    }
    bool isWritten() const { return m_written; }
    QString path() const { return m_path; }
    QByteArray text() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString m_path;
    bool m_written = false;
};

// Whether another process can take a flock on the device: flock(1) tries,
// on a descriptor opened before anyone held the device and handed to it
// alone (the kernel's exclusive open that the serial port sets keeps any
// new open out, except root's). A lock it gets is let go at once.
class FlockProbe {
public:
    explicit FlockProbe(const QString &device)
        : m_fd(::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~FlockProbe()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FlockProbe(const FlockProbe &) = delete;
    FlockProbe &operator=(const FlockProbe &) = delete;

    enum Answer { Refused, Taken, NotTried };
    Answer tryLock() const
    {
        if (m_fd < 0)
            return NotTried;
        QProcess p;
        const int fd = m_fd;
        p.setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
        p.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-n"), QStringLiteral("-E"),
                                          QStringLiteral("99"), QString::number(fd)});
        if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit)
            return NotTried;
        if (p.exitCode() == 0)
            ::flock(m_fd, LOCK_UN); // the lock is the descriptor's, shared with this process
        return p.exitCode() == 99 ? Refused : p.exitCode() == 0 ? Taken : NotTried;
    }

private:
    int m_fd = -1;
};

} // namespace holdertest
