#pragma once

// A PostgreSQL server of the test's own: initdb and pg_ctl in a scratch
// folder, listening on a Unix socket there and on no network address (unless
// a test in a network of its own asks for its loopback), on a
// port no other server of the machine uses. initdb refuses to run as root,
// so a test run as root runs the server as the user nobody, on a folder that
// user owns. The system's own clusters take no part.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgtest {

inline const QString BinDir = QStringLiteral("/usr/lib/postgresql/15/bin");

struct ServerOptions {
    QString parent = QDir::tempPath(); // the folder the server's own is made in
    // Every commit on disk before it is answered, as on a line's server: for
    // the benchmark's figures. The tests' server skips the syncs.
    bool synced = false;
    // A network address to listen on as well: only in a network namespace of
    // the test's own, where no other program can reach it.
    QString listen;
};

class Server {
public:
    explicit Server(const ServerOptions &options = {})
        : m_dir(options.parent + QStringLiteral("/tavo-pg-XXXXXX")), m_synced(options.synced), m_listen(options.listen)
    {
        if (!QFileInfo::exists(BinDir + QStringLiteral("/initdb"))) {
            m_why = QStringLiteral("no PostgreSQL 15 (Debian: apt-get install postgresql)");
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no folder for the server in %1").arg(options.parent);
            return;
        }
        m_dir.setAutoRemove(true);
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(QFile::encodeName(m_dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_why = QStringLiteral("cannot give the server's folder to nobody");
                return;
            }
            m_uid = nobody->pw_uid;
            m_gid = nobody->pw_gid;
        }
        // A port of its own: the socket's name has it, and no other server here takes it.
        do
            m_port = 20000 + int(QRandomGenerator::global()->bounded(40000));
        while (QFileInfo::exists(QStringLiteral("/tmp/.s.PGSQL.%1").arg(m_port)));
        // No locale of the machine's: one named in LANG but not generated
        // here (a container's, say) would make initdb refuse.
        if (!runAsServer(BinDir + QStringLiteral("/initdb"),
                         {QStringLiteral("-D"), data(), QStringLiteral("-A"), QStringLiteral("trust"),
                          QStringLiteral("-U"), User, QStringLiteral("--no-sync"), QStringLiteral("--no-locale"),
                          QStringLiteral("-E"), QStringLiteral("UTF8")}))
            return;
        if (start())
            createDatabase(QStringLiteral("line"));
    }
    ~Server() { stop(); }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    bool isRunning() const { return m_running; }
    QString why() const { return m_why; }
    QString folder() const { return m_dir.path(); }
    int port() const { return m_port; }
    QString url(const QString &database = QStringLiteral("line")) const
    {
        return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(User, database, m_dir.path()).arg(m_port);
    }

    // The same database over the network address the server listens on as well.
    QString networkUrl(const QString &database = QStringLiteral("line")) const
    {
        return QStringLiteral("postgresql://%1@%2:%3/%4").arg(User, m_listen).arg(m_port).arg(database);
    }

    bool start()
    {
        m_running = runAsServer(BinDir + QStringLiteral("/pg_ctl"),
                                {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                                 m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                                 QStringLiteral("-k %1 -p %2 -c listen_addresses='%3'%4")
                                     .arg(m_dir.path())
                                     .arg(m_port)
                                     .arg(m_listen, m_synced ? QString() : QStringLiteral(" -c fsync=off")),
                                 QStringLiteral("start")});
        return m_running;
    }
    // Immediate: the server drops every connection at once, as a crash would.
    void stop()
    {
        if (m_running)
            runAsServer(BinDir + QStringLiteral("/pg_ctl"),
                        {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                         QStringLiteral("-w"), QStringLiteral("stop")});
        m_running = false;
    }
    bool restart()
    {
        stop();
        return start();
    }

    // One SQL statement through psql, its output in the unaligned form. The
    // server's own psql, not Debian's wrapper that picks one: a wait on this
    // holds up the virtual readers of the test's process.
    QString psql(const QString &sql, const QString &database = QStringLiteral("line")) const
    {
        QProcess p;
        p.setProgram(BinDir + QStringLiteral("/psql"));
        p.setArguments({QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-h"),
                        m_dir.path(), QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"), User,
                        QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
        p.start();
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    bool createDatabase(const QString &name)
    {
        psql(QStringLiteral("CREATE DATABASE %1").arg(name), QStringLiteral("postgres"));
        return psql(QStringLiteral("SELECT 1"), name) == QLatin1String("1");
    }

    static inline const QString User = QStringLiteral("tavo");

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }

    bool runAsServer(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.setProgram(program);
        p.setArguments(arguments);
        p.setWorkingDirectory(m_dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (m_uid != uid_t(-1)) {
            const uid_t uid = m_uid;
            const gid_t gid = m_gid;
            p.setChildProcessModifier([uid, gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(125);
            });
        }
        p.start();
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_why = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed();
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    bool m_synced = false;
    QString m_listen;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
    int m_port = 0;
    bool m_running = false;
    QString m_why;
};

} // namespace pgtest
