#pragma once

// A fresh Debian 12 system to install the packages into: a minimal root that
// debootstrap makes, with the machine's /proc, /sys, /dev and /dev/pts bound
// in (the virtual reader's pseudo-terminals), entered by chroot.
//
// debootstrap runs once; its root is kept in the build folder and every run
// works in a copy of it, so each run starts from the same untouched system.
// The packages apt downloads into the copy are kept too, so a later run
// fetches only what changed. Every command runs in a mount namespace of its
// own: the bind mounts end with it, even when the test is killed, and never
// show outside it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace debianroot {

inline const QString Mirror = QStringLiteral("http://deb.debian.org/debian");
inline const QString Suite = QStringLiteral("bookworm");
// The ordinary user the programs run as.
inline const QString User = QStringLiteral("tester");

struct Ran {
    int exitCode = -1; // -1: it did not start, did not end in time or crashed
    QString output;    // standard output and error together
};

inline Ran runHere(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(1000);
        return {-1, QString::fromLocal8Bit(p.readAll()) + p.errorString()};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
}

// Why no root can be had here, or nothing when one can.
inline QString whyNot()
{
    if (::geteuid() != 0)
        return QStringLiteral("making a Debian root needs root (debootstrap, chroot, bind mounts)");
    for (const char *tool : {"debootstrap", "unshare", "chroot", "wget"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (Debian: apt-get install debootstrap)").arg(QLatin1String(tool));
    if (runHere(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("true")}, 10000).exitCode != 0)
        return QStringLiteral("no mount namespace can be made here (a container without CAP_SYS_ADMIN?)");
    const QString release = Mirror + QStringLiteral("/dists/") + Suite + QStringLiteral("/Release");
    if (runHere(QStringLiteral("wget"), {"-q", "--spider", "--tries=2", "--timeout=15", release}, 60000).exitCode != 0)
        return QStringLiteral("the Debian mirror cannot be reached: ") + release;
    return {};
}

// rm -rf that stays on the folder's own file system: whatever might be
// mounted inside is left alone.
inline bool removeTree(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return runHere(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--one-file-system"), path}, 600000)
               .exitCode == 0;
}

class Root {
public:
    // folder: where the made root, the working copy and the package cache are kept.
    explicit Root(const QString &folder)
        : m_made(folder + QStringLiteral("/debian12-minbase")), m_root(folder + QStringLiteral("/debian12-fresh")),
          m_archives(folder + QStringLiteral("/apt-archives")), m_log(folder + QStringLiteral("/debootstrap.log"))
    {
        QDir().mkpath(folder);
    }

    // Starts debootstrap when no root was made before; it runs while the
    // caller builds the packages. Its output goes to a file, so that it never
    // waits on a full pipe while nobody reads it.
    void startMaking()
    {
        if (QFileInfo(m_made).isDir())
            return;
        const QString partial = m_made + QStringLiteral(".partial");
        removeTree(partial);
        m_debootstrap.setProcessChannelMode(QProcess::MergedChannels);
        m_debootstrap.setStandardOutputFile(m_log);
        m_debootstrap.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                                        QStringLiteral("private"), QStringLiteral("debootstrap"),
                                                        QStringLiteral("--variant=minbase"), Suite, partial, Mirror});
        m_making = true;
    }

    // Waits for debootstrap, then lays down a fresh copy of its root, ready
    // for apt and with the ordinary user. Empty, or what went wrong.
    QString makeFresh()
    {
        if (m_making) {
            m_making = false;
            const bool ended = m_debootstrap.waitForFinished(30 * 60 * 1000);
            QFile log(m_log);
            log.open(QIODevice::ReadOnly);
            const QString said = QString::fromLocal8Bit(log.readAll()).right(3000);
            if (!ended || m_debootstrap.exitStatus() != QProcess::NormalExit || m_debootstrap.exitCode() != 0)
                return QStringLiteral("debootstrap failed (%1):\n").arg(m_log) + said;
            if (!QDir().rename(m_made + QStringLiteral(".partial"), m_made))
                return QStringLiteral("cannot keep the root debootstrap made in ") + m_made;
        }
        if (!QFileInfo(m_made).isDir())
            return QStringLiteral("no root was made in ") + m_made;
        if (!removeTree(m_root))
            return QStringLiteral("cannot remove the root of an earlier run: ") + m_root;
        if (runHere(QStringLiteral("cp"), {QStringLiteral("-a"), m_made, m_root}, 600000).exitCode != 0)
            return QStringLiteral("cannot copy the root to ") + m_root;
        if (QFileInfo(m_archives).isDir() &&
            runHere(QStringLiteral("cp"), {"-a", "-T", m_archives, path(QStringLiteral("/var/cache/apt/archives"))},
                    600000)
                    .exitCode != 0)
            return QStringLiteral("cannot copy the kept packages into the root");
        // Names resolve as on the machine; no service starts inside; apt asks
        // nothing and keeps its downloads.
        QFile::remove(path(QStringLiteral("/etc/resolv.conf")));
        if (!QFile::copy(QStringLiteral("/etc/resolv.conf"), path(QStringLiteral("/etc/resolv.conf"))) ||
            !write(QStringLiteral("/usr/sbin/policy-rc.d"), "#!/bin/sh\nexit 101\n", true) ||
            !write(QStringLiteral("/etc/apt/apt.conf.d/90tavo-test"),
                   "APT::Get::Assume-Yes \"true\";\n"
                   // apt, unlike apt-get, deletes what it downloaded
                   "Binary::apt::APT::Keep-Downloaded-Packages \"true\";\n"))
            return QStringLiteral("cannot set up the root's files");
        const Ran user =
            asRoot({QStringLiteral("useradd"), QStringLiteral("--create-home"), QStringLiteral("--user-group"), User});
        if (user.exitCode != 0)
            return QStringLiteral("useradd: ") + user.output;
        const Ran update = asRoot({QStringLiteral("apt-get"), QStringLiteral("update"), QStringLiteral("-q")});
        if (update.exitCode != 0)
            return QStringLiteral("apt-get update: ") + update.output;
        return {};
    }

    // Keeps what apt downloaded for the next run, but not what the archive
    // no longer has.
    bool keepDownloads()
    {
        if (asRoot({QStringLiteral("apt-get"), QStringLiteral("autoclean")}).exitCode != 0)
            return false;
        return removeTree(m_archives) &&
               runHere(QStringLiteral("cp"), {"-a", "-T", path(QStringLiteral("/var/cache/apt/archives")), m_archives},
                       600000)
                       .exitCode == 0;
    }

    // Removes this run's copy (about 1 GB once both packages were installed).
    bool removeFresh() { return removeTree(m_root); }

    // A path inside the root, as the machine sees it.
    QString path(const QString &inside) const { return m_root + inside; }

    // The command, in the root, as root, with a plain environment and apt
    // asking nothing.
    Ran asRoot(const QStringList &command, int timeoutMs = 20 * 60 * 1000) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        startInside(p, QStringList{QStringLiteral("env"), QStringLiteral("-i"), QStringLiteral("HOME=/root"),
                                   QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), QStringLiteral("LANG=C.UTF-8"),
                                   QStringLiteral("DEBIAN_FRONTEND=noninteractive")} +
                           command);
        return finish(p, timeoutMs);
    }

    // The command, in the root, as the ordinary user in a login's plain
    // environment: no display, no variables of the test's.
    Ran asUser(const QStringList &command, int timeoutMs = 60000) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        startAsUser(p, command);
        return finish(p, timeoutMs);
    }

    // Starts the command as the ordinary user and leaves it running.
    void startAsUser(QProcess &p, const QStringList &command) const
    {
        startInside(p, QStringList{QStringLiteral("chroot"), QStringLiteral("--userspec=%1:%1").arg(User),
                                   QStringLiteral("/"), QStringLiteral("env"), QStringLiteral("-i"),
                                   QStringLiteral("HOME=/home/") + User, QStringLiteral("USER=") + User,
                                   QStringLiteral("LOGNAME=") + User, QStringLiteral("PATH=/usr/bin:/bin"),
                                   QStringLiteral("LANG=C.UTF-8")} +
                           command);
    }

private:
    // unshare makes the mount namespace and execs the shell, which binds the
    // folders and execs chroot: the process started is the command itself,
    // and the mounts are gone once it ends.
    void startInside(QProcess &p, const QStringList &command) const
    {
        static const QString bindAndEnter =
            QStringLiteral("root=$1; shift; for d in proc sys dev dev/pts; do "
                           "mount --bind \"/$d\" \"$root/$d\" || exit 125; done; exec chroot \"$root\" \"$@\"");
        p.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                            QStringLiteral("sh"), QStringLiteral("-c"), bindAndEnter, QStringLiteral("sh"), m_root} +
                    command);
    }

    static Ran finish(QProcess &p, int timeoutMs)
    {
        if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
            p.kill();
            p.waitForFinished(1000);
            return {-1, QString::fromLocal8Bit(p.readAll()) + p.errorString()};
        }
        return {p.exitCode(), QString::fromLocal8Bit(p.readAll())};
    }

    bool write(const QString &inside, const QByteArray &text, bool executable = false) const
    {
        QFile file(path(inside));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush())
            return false;
        file.close();
        return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                  QFileDevice::ExeOther);
    }

    QString m_made;     // debootstrap's root, never changed once made
    QString m_root;     // this run's copy
    QString m_archives; // the packages apt downloaded, for the next run
    QString m_log;      // debootstrap's output
    QProcess m_debootstrap;
    bool m_making = false;
};

} // namespace debianroot
