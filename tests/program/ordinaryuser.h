#pragma once

// CI runs the tests as root, whom no file permission stops. A test of what an
// operator without access to a serial device meets runs as an ordinary user:
// started as root, it becomes the user nobody for good, before the
// application object exists, with a home and a runtime folder of its own.

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

class OrdinaryUser {
public:
    OrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            m_failed = true;
            return;
        }
        // A change of user makes the process undumpable, and LeakSanitizer
        // could then no longer inspect it at the end of a checked build's run.
        ::prctl(PR_SET_DUMPABLE, 1);
        // Root's folders are not this user's to use.
        for (const char *name : {"HOME", "XDG_RUNTIME_DIR"}) {
            QByteArray folder = QDir::tempPath().toLocal8Bit() + "/tavo-user-XXXXXX";
            m_failed = m_failed || !::mkdtemp(folder.data());
            ::setenv(name, folder.constData(), 1);
            m_made << folder;
        }
    }
    ~OrdinaryUser()
    {
        for (const QByteArray &folder : m_made)
            QDir(QString::fromLocal8Bit(folder)).removeRecursively();
    }
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    // Whether the process runs as an ordinary user now.
    bool isOrdinary() const { return !m_failed && ::geteuid() != 0; }

private:
    bool m_failed = false;
    QByteArrayList m_made;
};
