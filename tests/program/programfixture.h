#pragma once

// The whole program in the test process: a scratch folder for Settings.INI
// and the log, virtual readers on real pseudo-terminals mapped to port
// numbers, and every message box and cue recorded instead of shown.

#include "console/controls.h"
#include "console/mainwindow.h"
#include "console/messages.h"
#include "program/program.h"
#include "sim/virtualreader.h"
#include "tests/core/warnings.h"
#include "transponder/continuousread.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace app {

using tavo::console::Cue;
using tavo::console::Icon;
using tavo::sim::Fault;
using tavo::sim::VirtualReader;
namespace ctl = tavo::console::ctl;

struct Message {
    Icon icon;
    QString text;
    friend bool operator==(const Message &, const Message &) = default;
};

inline char *toString(const Message &m)
{
    return QTest::toString(
        QStringLiteral("%1 \"%2\"")
            .arg(m.icon == Icon::Critical ? QStringLiteral("critical") : QStringLiteral("information"), m.text));
}

// A log's text as its lines. Every line, the last too, ends in CR LF, so the
// text's own end starts no line.
inline QStringList logLines(const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class Fixture {
public:
    Fixture()
    {
        m_dir.setAutoRemove(true);
        // The serial devices the program looks at are the test's own, none
        // unless it makes some: a machine's own take no part.
        QDir().mkpath(devFolder());
        qputenv("TAVO_TEST_DEV", QFile::encodeName(devFolder()));
    }
    ~Fixture()
    {
        tavo::console::setMessageHandler({});
        program.reset();
        readers.clear();
        qunsetenv("TAVO_TEST_DEV");
    }

    QString folder() const { return m_dir.path(); }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Settings.INI")); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("TAVO-Log.txt")); }
    // The folder that stands for /dev.
    QString devFolder() const { return m_dir.filePath(QStringLiteral("dev")); }

    // A virtual reader answering on port n.
    VirtualReader &addReader(int n, Fault fault = Fault::None)
    {
        auto reader = std::make_unique<VirtualReader>();
        if (!reader->start(m_dir.filePath(QStringLiteral("reader%1").arg(n))))
            qFatal("virtual reader did not start: %s", qPrintable(reader->errorString()));
        reader->setFault(fault);
        VirtualReader &ref = *reader;
        readers.insert(n, std::shared_ptr<VirtualReader>(std::move(reader)));
        mapPort(n, ref.linkPath());
        return ref;
    }

    // Port n opens the given device; unmapped ports open a path that does not
    // exist, so a machine's own serial ports never take part.
    void mapPort(int n, const QString &device) { m_ports.insert(n, device); }

    // Writes Settings.INI: the [General] and [Sound] lines given, and [Ports].
    void writeIni(const QByteArray &generalAndSound = {})
    {
        QByteArray text = generalAndSound;
        text += "\n[Ports]\n";
        for (int n = 1; n <= 50; ++n)
            text += QStringLiteral("COM%1=%2\n")
                        .arg(n)
                        .arg(m_ports.value(n, m_dir.filePath(QStringLiteral("none%1").arg(n))))
                        .toUtf8();
        QFile f(iniPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(iniPath()));
        f.write(text);
    }

    // Creates the program with every box and cue recorded; its files in the
    // scratch folder unless folders says otherwise.
    tavo::program::Program &create() { return create(tavo::core::foldersBeside(folder())); }
    tavo::program::Program &create(const tavo::core::AppFolders &folders)
    {
        program = std::make_unique<tavo::program::Program>(folders);
        program->setQuit([this] { ++quitCalls; });
        tavo::console::setMessageHandler([this](Icon icon, const QString &text) {
            messages.append({icon, text});
            if (whileBoxIsOpen)
                whileBoxIsOpen(icon, text);
        });
        QObject::connect(&program->cues(), &tavo::console::CuePlayer::cueStarted,
                         [this](Cue cue, const QString &) { cues.append(cue); });
        return *program;
    }

    tavo::program::Program &start()
    {
        create();
        program->StartUp();
        return *program;
    }

    // The program started with one reader answering on the port Settings.INI
    // remembers, so start-up finds it without a search.
    VirtualReader &startWithReader(int port)
    {
        VirtualReader &reader = addReader(port);
        writeIni(QStringLiteral("[General]\nPort=%1\n").arg(port).toUtf8());
        start();
        return reader;
    }

    // A log left by an earlier session, which the program appends to.
    bool writeEarlierLog(const QByteArray &text) const
    {
        QFile old(logPath());
        return old.open(QIODevice::WriteOnly) && old.write(text) == text.size();
    }

    // The continuous read is over: its button is yellow again and no cycle is
    // under way.
    bool continuousReadStopped()
    {
        return colour(ctl::cmdContRead) == tavo::console::colours::Yellow && !program->continuousRead().isInCycle();
    }

    tavo::console::MainWindow &window() { return program->window(); }
    QString text(const QString &control) { return program->window().text(control); }
    tavo::console::Rgb colour(const QString &control) { return program->window().background(control); }
    QString ini() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    // The log's lines after its header (an empty line, the date and time, an empty line).
    QStringList logBody() const { return logLines(log()).mid(3); }

    std::unique_ptr<tavo::program::Program> program;
    QMap<int, std::shared_ptr<VirtualReader>> readers;
    QList<Message> messages;
    QList<Cue> cues;
    std::function<void(Icon, const QString &)> whileBoxIsOpen;
    int quitCalls = 0;

private:
    QTemporaryDir m_dir;
    QMap<int, QString> m_ports;
};

using coretest::failOnWarnings;

// For a test class whose every test function gets a fresh program, started
// against one reader on port 7: startProgram() from init(), endProgram() from
// cleanup().
class ProgramPerTest {
protected:
    void startProgram()
    {
        failOnWarnings();
        m_fixture = std::make_unique<Fixture>();
        m_reader = &m_fixture->startWithReader(7);
    }
    void endProgram()
    {
        m_reader = nullptr;
        m_fixture.reset();
    }
    Fixture &f() { return *m_fixture; }
    VirtualReader &reader() { return *m_reader; }

private:
    std::unique_ptr<Fixture> m_fixture;
    VirtualReader *m_reader = nullptr;
};

// Calls the action once the reader has received its nth request since it was
// last cleared, before it answers.
inline void atRequest(VirtualReader &reader, qsizetype n, QObject *receiver, const std::function<void()> &action)
{
    QObject::connect(&reader, &VirtualReader::requestReceived, receiver, [&reader, n, action] {
        if (reader.requests().size() == n)
            action();
    });
}

inline Message critical(const QString &text) { return {Icon::Critical, text}; }
inline Message information(const QString &text) { return {Icon::Information, text}; }

} // namespace app
