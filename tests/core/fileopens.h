#pragma once

// Counts how often a file is opened, by anyone (this process or a child),
// from the system's own record of file events.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

namespace coretest {

class FileOpens {
public:
    explicit FileOpens(const QString &path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too: the system folds an event into the one
        // before it when both are the same, so open after open would count once.
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~FileOpens()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileOpens(const FileOpens &) = delete;
    FileOpens &operator=(const FileOpens &) = delete;

    // The opens since the last call (or since the watch began); -1 when the
    // system keeps no record.
    int count()
    {
        if (m_fd < 0)
            return -1;
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd;
};

} // namespace coretest
