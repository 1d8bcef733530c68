#include "program/program.h"

#include "console/aboutbox.h"
#include "console/consoletexts.h"
#include "console/controls.h"
#include "console/mainwindow.h"
#include "console/messages.h"
#include "console/outcomeview.h"
#include "console/porttips.h"
#include "core/settings.h"
#include "core/timings.h"
#include "link/connection.h"
#include "link/linktexts.h"
#include "link/portnames.h"
#include "link/readerport.h"
#include "program/programtexts.h"
#include "transponder/continuousread.h"
#include "transponder/lockpage.h"
#include "transponder/readpage.h"
#include "transponder/writepage.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace tavo::program {

using namespace console;
namespace view = console::view;

namespace {
// A message box's text on standard error too, one line per line.
void sayOnTerminal(const QString &text) { std::fprintf(stderr, "tavo: %s\n", qPrintable(withLineFeeds(text))); }
} // namespace

Program::Program(const QString &folder, QObject *parent) : Program(core::foldersBeside(folder), parent) {}

Program::Program(const core::AppFolders &folders, QObject *parent)
    : QObject(parent), m_folders(folders), m_iniPath(folders.iniPath), m_settings(folders.iniPath),
      m_window(std::make_unique<MainWindow>(&m_cues)),
      m_connection(std::make_unique<link::Connection>(m_port, m_log, m_settings)),
      m_contRead(std::make_unique<transponder::ContinuousRead>(transponder::Context{m_port, m_log})),
      m_quit([] { QTimer::singleShot(core::timing::ExitCueMs, qApp, &QCoreApplication::quit); })
{
    MainWindow *w = m_window.get();
    const transponder::Context line{m_port, m_log};
    connect(w, &MainWindow::readClicked, this, [this, line] {
        // The password box shows SELECT as it stood once the read had ended:
        // the operator may change it during the wait.
        apply(view::operationShown(transponder::ReadPage(line, *this)));
        runWaitingPick();
    });
    connect(w, &MainWindow::writeClicked, this, [this, line] {
        apply(view::operationShown(transponder::WritePage(line, *this)));
        runWaitingPick();
    });
    connect(w, &MainWindow::lockClicked, this, [this, line] {
        apply(view::operationShown(transponder::LockPage(line, *this)));
        runWaitingPick();
    });
    connect(w, &MainWindow::contReadClicked, this, &Program::startStopContinuousRead);
    w->setContinuousRead(m_contRead.get());
    connect(m_contRead.get(), &transponder::ContinuousRead::runningChanged, this,
            [this](bool running) { apply(view::continuousRead(running)); });
    connect(m_contRead.get(), &transponder::ContinuousRead::cycleDone, this,
            [this](const transponder::CycleOutcome &outcome) { apply(view::cycleShown(outcome)); });
    connect(w, &MainWindow::portPicked, this, &Program::pickPort);
    connect(w, &MainWindow::logSwitchClicked, this, &Program::switchLog);
    connect(w, &MainWindow::soundSwitchClicked, this, &Program::switchSound);
    connect(w, &MainWindow::aboutClicked, this, [this, w] { AboutBox::showFor(w, m_folders); });
    connect(w, &MainWindow::exitClicked, this, &Program::Exit);
    connectReaderCheck();
    m_log.setWriteFailed([this](const QString &path, const QString &why) { logWriteFailed(path, why); });
    m_log.setReopened([this](const QString &path) {
        apply(step::message(Icon::Critical, texts::LogReopened.arg(QDir::toNativeSeparators(path))));
    });
}

// What the reader check does shows in the window as it happens: the search
// waits while its message boxes are open.
void Program::connectReaderCheck()
{
    link::Connection *c = m_connection.get();
    connect(c, &link::Connection::portTried, this, [this](int port) { apply(view::portShown(port)); });
    connect(c, &link::Connection::linkChanged, this, [this](link::LinkState state) { apply(step::link(state)); });
    connect(c, &link::Connection::openEnded, this, [this] { apply(step::focus(ctl::cmdRead)); });
    connect(c, &link::Connection::openFailed, this, [this](int code, const link::PortHolder &holder) {
        // A port that cannot be opened is said on the terminal too, where the
        // way out (a command to type) can be copied from.
        if (!m_exiting)
            sayOnTerminal(view::openErrorText(link::openErrorMessage(code, holder)));
        apply(view::openFailed(code, holder));
    });
    connect(c, &link::Connection::versionQueryStarted, this, [this] { apply(step::text(ctl::txtResp, QString())); });
    connect(c, &link::Connection::versionChecked, this,
            [this](const link::VersionOutcome &outcome, int port) { apply(view::versionShown(outcome, port)); });
    connect(c, &link::Connection::readerNotConnected, this, [this] { apply(view::readerNotConnected()); });
    connect(c, &link::Connection::noReaderFound, this, [this] {
        // A reader the port numbers do not reach is named, with the line that
        // gives it a number, in the box and on the terminal.
        const QString hint = link::unreachedDevicesHint(link::unreachedDevices(m_settings), m_iniPath);
        if (!hint.isEmpty() && !m_exiting)
            sayOnTerminal(hint);
        apply(view::noReaderFound(hint));
    });
    connect(c, &link::Connection::pickRefused, this, [this](int port) {
        apply(step::text(ctl::cmbComms, port > 0 ? QString::number(port) : m_rememberedPort));
    });
    connect(c, &link::Connection::pickFailed, this, [this] { apply(view::pickFailed(m_window->text(ctl::cmbComms))); });
    connect(c, &link::Connection::noResponseFromReader, this, [this] { apply(view::noResponseFromReader()); });
}
Program::~Program() = default;

void Program::StartUp()
{
    m_settings = core::SettingsFile::read(m_iniPath);
    m_rememberedPort = m_settings.value(core::ini::General, core::ini::Port, core::ini::Missing);
    const int remembered = link::portNumber(m_rememberedPort);
    m_connection->setCurrentPort(remembered);
    // The tooltips first: giving the shown entry its tooltip puts that
    // entry's text back into the box, and the box must show the port remembered.
    attachPortToolTips(qobject_cast<QComboBox *>(m_window->control(ctl::cmbComms)), m_settings);
    apply(step::text(ctl::cmbComms, m_rememberedPort));
    m_cues.setFiles(m_settings.value(core::ini::Sound, core::ini::Sound1, core::ini::Missing),
                    m_settings.value(core::ini::Sound, core::ini::Sound3, core::ini::Missing),
                    m_settings.value(core::ini::Sound, core::ini::Sound4, core::ini::Missing));

    m_window->show();
    apply(step::text(ctl::lblReader, link::texts::ReaderName));
    m_connection->discover(remembered);
    runWaitingPick();
}

void Program::Exit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    m_log.switchOff();
    m_cues.playAlways(Cue::Success);
    // Whatever is still inside a wait (the start-up search, a cycle, a tick)
    // must find on waking that nothing may start again.
    m_connection->cancel();
    m_contRead->halt();
    m_window->shutDown();
    m_port.close();
    m_window->hide();
    // An operation still inside its wait finishes quietly: the gate above
    // keeps its outcome (and any message box) away from the hidden window.
    m_quit();
}

void Program::apply(const Step &s)
{
    if (!m_exiting)
        m_window->apply(s);
}

void Program::apply(const Steps &steps)
{
    for (const Step &s : steps)
        apply(s);
}

transponder::Panel Program::panel() const { return m_window->panel(); }

void Program::sending(const transponder::Plan &) { apply(view::sending()); }

void Program::switchLog()
{
    QAction *entry = m_window->action(ctl::mnuLog);
    if (m_log.isOn()) {
        m_log.switchOff();
    } else {
        const QString path = m_folders.logPath;
        QDir().mkpath(QFileInfo(path).absolutePath()); // the user's state folder, on first use
        QString why;
        if (!m_log.switchOn(path, &why))
            apply(step::message(Icon::Critical, texts::LogNotOpened.arg(QDir::toNativeSeparators(path), why)));
    }
    // The entry's own toggle is not trusted: its mark shows whether the log is open.
    entry->setChecked(m_log.isOn());
}

void Program::logWriteFailed(const QString &path, const QString &why)
{
    // The log is off already; the operation that wrote the line goes on once
    // the box is closed.
    m_window->action(ctl::mnuLog)->setChecked(false);
    apply(step::message(Icon::Critical, texts::LogNotWritten.arg(QDir::toNativeSeparators(path), why)));
}

void Program::switchSound()
{
    QAction *entry = m_window->action(ctl::mnuSound);
    if (m_cues.isSoundOn()) {
        m_cues.setSoundOff(QStringLiteral("1"));
        entry->setChecked(false);
    } else {
        m_cues.setSoundOff(QStringLiteral("0"));
        entry->setChecked(true);
        m_cues.PlayCue(Cue::Success);
    }
}

void Program::pickPort()
{
    // A pick nearly always lands inside a wait of whatever holds the port (an
    // operation, the search, another pick, a continuous-read cycle): it waits
    // for that to end, and the selector keeps showing the port picked until
    // then. The search gives way to it after its exchange; the last pick counts.
    m_waitingPick = m_window->text(ctl::cmbComms);
    m_connection->yieldToPick();
    m_contRead->betweenCycles([this] { runWaitingPick(); });
}

void Program::runWaitingPick()
{
    // Whatever holds the port calls here again once it has shown its outcome.
    while (m_waitingPick && !m_exiting && !m_port.isBusy()) {
        const QString picked = *std::exchange(m_waitingPick, std::nullopt);
        apply(step::text(ctl::cmbComms, picked));
        m_connection->pickPort(link::portNumber(picked));
    }
}

void Program::startStopContinuousRead()
{
    if (m_contRead->isRunning())
        m_contRead->stop();
    else if (m_window->isContinuousReadChosen())
        m_contRead->start();
}

} // namespace tavo::program
