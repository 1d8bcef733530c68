/*
 * Opens files by descriptor on Unix, where the flags that keep an open from blocking can be given,
 * and hands the descriptor to a QFile. The type is checked on the path before the open and on the
 * descriptor after it; refuse() turns a failure into a reason and false. writeAll() stands apart,
 * on a bare descriptor.
 */
#include "core/regularfile.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace tavo::core {

namespace {
bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

#ifdef Q_OS_UNIX
QString systemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString notRegularReason(mode_t mode) { return S_ISDIR(mode) ? systemReason(EISDIR) : regularfile::NotRegular; }

int openFlags(QIODevice::OpenMode mode)
{
    // O_NONBLOCK lets the open of a FIFO return at once, O_NOCTTY keeps a terminal from becoming
    // the controlling one, O_CLOEXEC keeps the descriptor out of programs executed later.
    const int always = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!(mode & QIODevice::WriteOnly))
        return always | O_RDONLY;
    const int access = (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    return always | access | O_CREAT | ((mode & QIODevice::Append) ? O_APPEND : 0);
}
#endif
} // namespace

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        // After a short write the rest follows: 4 of 10 bytes taken leaves 6, written from offset
        // 4.
        done += wrote;
    }
    return true;
}

bool openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *why)
{
    file.close();
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Asked first so that a FIFO is named for what it is rather than by the
    // error its non-blocking open happens to give.
    struct stat st {};
    // A failed stat() refuses nothing yet: a missing file may still be created, and open() reports
    // other errors.
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(why, notRegularReason(st.st_mode));
    const int fd = ::open(name.constData(), openFlags(mode), 0666);
    if (fd < 0)
        return refuse(why, systemReason(errno));
    // Asked again of what was opened: the path may have changed meanwhile.
    QString reason;
    if (::fstat(fd, &st) != 0)
        reason = systemReason(errno);
    else if (!S_ISREG(st.st_mode))
        reason = notRegularReason(st.st_mode);
    else if (file.open(fd, mode, QFileDevice::AutoCloseHandle)) // O_NONBLOCK does nothing to a regular file
        return true;
    else
        reason = file.errorString();
    ::close(fd);
    // The reason is already text here, so close() may change errno.
    return refuse(why, reason);
#else
    file.setFileName(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return refuse(why, regularfile::NotRegular);
    return file.open(mode) || refuse(why, file.errorString());
#endif
}

} // namespace tavo::core
