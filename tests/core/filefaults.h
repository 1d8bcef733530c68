#pragma once

// Real faults for files a program keeps: a small file system that is full,
// and a file-size limit on this process, so a save meets the disk's own
// refusal rather than a stand-in for it.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <optional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace coretest {

// A tmpfs of its own, mounted on a scratch folder; only root may mount one.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = m_dir.isValid() && ::geteuid() == 0 &&
                    ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every free block, so the next write that needs one fails with
    // ENOSPC. Files already there keep their contents.
    bool fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // A last block cut short leaves a few bytes that a small file could still take.
        for (int i = 0; i < 4096 && filler.write("x", 1) == 1 && filler.flush(); ++i) {
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// While it lives, no file this process writes grows past the limit: a write
// beyond it fails with EFBIG instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_old) == 0) {
            const rlimit limited{bytes, m_old.rlim_max};
            m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
    void (*m_oldHandler)(int) = SIG_DFL;
};

// The two ways a disk refuses a file part of the way through, as rows:
// "fault" is "full" (a small full file system, for root) or "limit" (a
// file-size limit), "reason" the system's text for it.
inline void addDiskFaultRows()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full file system") << "full" << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("a file-size limit") << "limit" << QString::fromLocal8Bit(std::strerror(EFBIG));
}

// The current row of addDiskFaultRows(), with the small file system a full
// row works on (mounted only for root: skip such a row when it is not).
struct DiskFaultRow {
    DiskFaultRow()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        full = fault == QLatin1String("full");
        why = reason;
    }
    bool cannotRun() const { return full && !disk.isMounted(); }

    bool full = false;
    QString why; // the system's text for the fault
    SmallFileSystem disk{64 * 1024};
};
inline constexpr char NoSmallFileSystem[] = "only root can mount a small file system";

} // namespace coretest
