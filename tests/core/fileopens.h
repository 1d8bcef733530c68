#pragma once

// What happens to files, by anyone (this process or a child), from the
// system's own record of file events.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

namespace coretest {

// The events of the given kinds (IN_OPEN, IN_CREATE, ...) on the paths
// watched, and for a folder on the files in it.
class FileEvents {
public:
    struct Event {
        quint32 mask = 0;
        QString name; // the file's name within a watched folder; empty for the path itself
    };

    FileEvents(const QStringList &paths, quint32 kinds) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &path : paths) {
            if (m_fd >= 0 && !path.isEmpty())
                ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), kinds);
        }
    }
    ~FileEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileEvents(const FileEvents &) = delete;
    FileEvents &operator=(const FileEvents &) = delete;

    // False when the system keeps no record.
    bool isWatching() const { return m_fd >= 0; }

    // The events since the last call (or since the watch began).
    QList<Event> take()
    {
        QList<Event> events;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while (m_fd >= 0 && (got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                events.append({event->mask, event->len ? QFile::decodeName(event->name) : QString()});
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return events;
    }

private:
    int m_fd;
};

// Counts how often a file is opened.
class FileOpens {
public:
    // Closes are watched too: the system folds an event into the one before
    // it when both are the same, so open after open would count once.
    explicit FileOpens(const QString &path) : m_events({path}, IN_OPEN | IN_CLOSE) {}

    // The opens since the last call (or since the watch began); -1 when the
    // system keeps no record.
    int count()
    {
        if (!m_events.isWatching())
            return -1;
        int opens = 0;
        for (const FileEvents::Event &event : m_events.take())
            opens += (event.mask & IN_OPEN) ? 1 : 0;
        return opens;
    }

private:
    FileEvents m_events;
};

} // namespace coretest
