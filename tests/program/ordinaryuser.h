#pragma once

// CI runs the tests as root, whom no file permission stops. A test of what an
// operator without access to a serial device meets runs as an ordinary user:
// started as root, it becomes the user nobody for good, before the
// application object exists, with a home and a runtime folder of its own.
//
// The build tree may lie where nobody cannot reach it (a clone in root's
// home, mode 0700): the programs such a test starts are copied, while it is
// still root, into a folder of the user's own, and run from there. They need
// nothing else of the build tree: the libraries are linked in and the
// resources compiled in.

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

class OrdinaryUser {
public:
    // programs: the executables the test starts, by their paths in the build tree.
    explicit OrdinaryUser(const QStringList &programs = {})
    {
        for (const QString &path : programs)
            m_programs.insert(QFileInfo(path).fileName(), path);
        if (::geteuid() != 0)
            return;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) {
            m_failed = true;
            return;
        }
        carryPrograms(nobody->pw_uid, nobody->pw_gid);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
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
    // Where the program of that file name ("tavo-cli") is to be started
    // from; empty when it could not be put where the user reaches it.
    QString program(const QString &name) const { return m_programs.value(name); }

private:
    void carryPrograms(uid_t user, gid_t group)
    {
        if (m_programs.isEmpty())
            return;
        QByteArray folder = QDir::tempPath().toLocal8Bit() + "/tavo-programs-XXXXXX";
        const bool made = ::mkdtemp(folder.data()) && ::chown(folder.constData(), user, group) == 0;
        if (made)
            m_made << folder;
        for (auto it = m_programs.begin(); it != m_programs.end(); ++it) {
            const QString copy = QString::fromLocal8Bit(folder) + QLatin1Char('/') + it.key();
            // The copy keeps the original's mode: readable and executable by all.
            const bool copied =
                made && QFile::copy(it.value(), copy) && ::chown(QFile::encodeName(copy).constData(), user, group) == 0;
            it.value() = copied ? copy : QString();
        }
    }

    bool m_failed = false;
    QByteArrayList m_made;
    QMap<QString, QString> m_programs; // file name: the path to start it by
};
