#pragma once

// The real tavo-cli as a child process, against virtual readers served on
// real pseudo-terminals by this process (so the event loop must run while
// the child works).

#include "sim/virtualreader.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace clitest {

// A terminal for the child's standard input: the master of a pseudo-terminal
// this test holds (-1 when none can be had); its slave is ptsname(master).
inline int openTerminal()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && (::grantpt(master) != 0 || ::unlockpt(master) != 0)) {
        ::close(master);
        return -1;
    }
    return master;
}

using tavo::sim::Fault;
using tavo::sim::VirtualReader;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// A log's lines after its header (an empty line, the date and time, an empty line).
inline QStringList logBody(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.mid(3);
}

class Rig {
public:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString iniPath() const { return path(QStringLiteral("Settings.INI")); }
    QString logPath() const { return path(QStringLiteral("TAVO-Log.txt")); }

    VirtualReader &addReader(int n = 0)
    {
        auto reader = std::make_unique<VirtualReader>();
        if (!reader->start(path(QStringLiteral("reader%1").arg(n))))
            qFatal("virtual reader did not start: %s", qPrintable(reader->errorString()));
        VirtualReader &ref = *reader;
        m_readers.push_back(std::move(reader));
        if (n > 0)
            m_ports.insert(n, ref.linkPath());
        return ref;
    }

    // Settings.INI with the given [General] lines; ports not given open
    // devices that do not exist, so the machine's own ports take no part.
    void writeIni(const QByteArray &general = {})
    {
        QByteArray text = "[General]\r\n" + general + "[Ports]\r\n";
        for (int n = 1; n <= 50; ++n)
            text += QStringLiteral("COM%1=%2\r\n")
                        .arg(n)
                        .arg(m_ports.value(n, path(QStringLiteral("none%1").arg(n))))
                        .toUtf8();
        QFile f(iniPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(iniPath()));
        f.write(text);
    }
    QString ini() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A copy of tavo-cli to start in place of the build tree's: one that a
    // child of another user can reach.
    void setProgram(const QString &path) { m_program = path; }

    // Starts the child; standard input is closed (not a terminal).
    void start(QProcess &p, const QStringList &args) const
    {
        p.setProgram(m_program);
        p.setArguments(args);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
    }

    Run run(const QStringList &args) const
    {
        QProcess p;
        start(p, args);
        return finish(p);
    }

    static Run finish(QProcess &p, int timeoutMs = 30000)
    {
        if (p.state() != QProcess::NotRunning) {
            QSignalSpy finished(&p, &QProcess::finished);
            if (!finished.wait(timeoutMs))
                p.kill();
        }
        p.waitForFinished(1000);
        Run r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private:
    QString m_program = QStringLiteral(TAVO_CLI_EXE);
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<VirtualReader>> m_readers;
    QMap<int, QString> m_ports;
};

} // namespace clitest
