#include "program/program.h"

#include "console/mainwindow.h"
#include "console/messages.h"
#include "link/connection.h"
#include "link/linktexts.h"
#include "link/readerport.h"
#include "core/controls.h"
#include "core/settings.h"
#include "program/aboutbox.h"
#include "program/porttips.h"
#include "program/programtexts.h"
#include "program/programtimings.h"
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

namespace tavo {

Program::Program(const QString &folder, QObject *parent) : Program(foldersBeside(folder), parent) {}

Program::Program(const AppFolders &folders, QObject *parent)
    : QObject(parent), m_folders(folders), m_iniPath(folders.iniPath), m_settings(folders.iniPath),
      m_window(std::make_unique<console::MainWindow>(&m_cues)),
      m_connection(std::make_unique<link::Connection>(*this, m_port, m_log, m_settings)),
      m_contRead(std::make_unique<transponder::ContinuousRead>(transponder::Context{*this, m_port, m_log},
                                                               m_window->timer2())),
      m_quit([] { QTimer::singleShot(program::timing::ExitCueMs, qApp, &QCoreApplication::quit); })
{
    console::MainWindow *w = m_window.get();
    connect(w, &console::MainWindow::readClicked, this, &Program::runRead);
    connect(w, &console::MainWindow::writeClicked, this, &Program::runWrite);
    connect(w, &console::MainWindow::lockClicked, this, &Program::runLock);
    connect(w, &console::MainWindow::contReadClicked, m_contRead.get(), &transponder::ContinuousRead::startStop);
    connect(w->timer2(), &QTimer::timeout, m_contRead.get(), &transponder::ContinuousRead::tick);
    connect(w, &console::MainWindow::portPicked, this, &Program::pickPort);
    connect(w, &console::MainWindow::logSwitchClicked, this, &Program::switchLog);
    connect(w, &console::MainWindow::soundSwitchClicked, this, &Program::switchSound);
    connect(w, &console::MainWindow::aboutClicked, this, [this, w] { AboutBox::showFor(w, m_folders); });
    connect(w, &console::MainWindow::exitClicked, this, &Program::Exit);
    m_log.setWriteFailed([this](const QString &path, const QString &why) { logWriteFailed(path, why); });
}

Program::~Program() = default;

void Program::StartUp()
{
    m_settings = SettingsFile::read(m_iniPath);
    m_connection->setCurrentPort(m_settings.value(ini::General, ini::Port, ini::Missing));
    apply(step::text(ctl::cmbComms, m_connection->CurrentPort()));
    attachPortToolTips(qobject_cast<QComboBox *>(m_window->control(ctl::cmbComms)), m_settings);
    m_cues.setFiles(m_settings.value(ini::Sound, ini::Sound1, ini::Missing),
                    m_settings.value(ini::Sound, ini::Sound3, ini::Missing),
                    m_settings.value(ini::Sound, ini::Sound4, ini::Missing));

    m_window->show();
    apply(step::text(ctl::lblReader, link::texts::ReaderName));
    m_connection->discover();
}

void Program::Exit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    m_log.switchOff();
    m_cues.playAlways(Cue::Sound1);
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
    if (m_exiting)
        return;
    // A port that cannot be opened is said on the terminal too, where the
    // way out (a command to type) can be copied from.
    if (const auto *message = std::get_if<ShowMessage>(&s); message && link::isOpenErrorMessage(message->text))
        std::fprintf(stderr, "tavo: %s\n",
                     qPrintable(QString(message->text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    m_window->apply(s);
}

QString Program::text(const QString &control) const { return m_window->text(control); }
bool Program::isTicked(const QString &control) const { return m_window->isTicked(control); }
Rgb Program::background(const QString &control) const { return m_window->background(control); }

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
            apply(step::message(Icon::Critical, program::texts::LogNotOpened.arg(QDir::toNativeSeparators(path), why)));
    }
    // The entry's own toggle is not trusted: its mark shows whether the log is open.
    entry->setChecked(m_log.isOn());
}

void Program::logWriteFailed(const QString &path, const QString &why)
{
    // The log is off already; the operation that wrote the line goes on once
    // the box is closed.
    m_window->action(ctl::mnuLog)->setChecked(false);
    apply(step::message(Icon::Critical, program::texts::LogNotWritten.arg(QDir::toNativeSeparators(path), why)));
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
        m_cues.PlayCue(Cue::Sound1);
    }
}

void Program::pickPort()
{
    // A continuous read holds the port through each cycle's wait, where a pick
    // nearly always lands: the pick waits for the cycle to end, and the
    // selector keeps showing the port picked until then.
    const QString picked = text(ctl::cmbComms);
    m_contRead->betweenCycles([this, picked] {
        apply(step::text(ctl::cmbComms, picked));
        m_connection->pickPort();
    });
}

void Program::runRead() { transponder::ReadPage({*this, m_port, m_log}); }
void Program::runWrite() { transponder::WritePage({*this, m_port, m_log}); }
void Program::runLock() { transponder::LockPage({*this, m_port, m_log}); }

} // namespace tavo
