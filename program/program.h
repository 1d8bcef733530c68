#pragma once

#include "link/readerport.h"
#include "core/appfolders.h"
#include "core/cueplayer.h"
#include "core/display.h"
#include "core/logbook.h"
#include "core/settings.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tavo::console {
class MainWindow;
}
namespace tavo::link {
class Connection;
}
namespace tavo::transponder {
class ContinuousRead;
}

namespace tavo {

// The running program: the window, the serial line, the log and the cues,
// and the roads between them. Everything lives on the window's thread.
class Program : public QObject, public Display {
    Q_OBJECT
public:
    // Settings.INI and the log file where folders says (chooseAppFolders).
    explicit Program(const AppFolders &folders, QObject *parent = nullptr);
    // Settings.INI and the log file in folder: a scratch folder in tests.
    explicit Program(const QString &folder, QObject *parent = nullptr);
    ~Program() override;

    // Reads the settings, shows the window and finds the reader. Returns when
    // the search is over; from then on the program lives on window events.
    void StartUp();
    // Closes the log, releases the port, starts the exit cue and ends the
    // program. Nothing reaches the window afterwards.
    void Exit();

    // Display: the window, until Exit closes the gate.
    void apply(const Step &s) override;
    using Display::apply;
    QString text(const QString &control) const override;
    bool isTicked(const QString &control) const override;
    Rgb background(const QString &control) const override;

    const AppFolders &folders() const { return m_folders; }
    QString iniPath() const { return m_iniPath; }
    // Settings.INI as StartUp read it.
    const SettingsFile &settings() const { return m_settings; }
    console::MainWindow &window() { return *m_window; }
    link::ReaderPort &port() { return m_port; }
    link::Connection &connection() { return *m_connection; }
    LogBook &log() { return m_log; }
    CuePlayer &cues() { return m_cues; }
    transponder::ContinuousRead &continuousRead() { return *m_contRead; }
    bool isExiting() const { return m_exiting; }

    // How the program ends once Exit is done; tests replace it.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

private:
    void switchLog();
    void logWriteFailed(const QString &path, const QString &why);
    void switchSound();
    void pickPort();
    void runRead();
    void runWrite();
    void runLock();

    AppFolders m_folders;
    QString m_iniPath;
    SettingsFile m_settings;
    CuePlayer m_cues;
    LogBook m_log;
    link::ReaderPort m_port;
    std::unique_ptr<console::MainWindow> m_window;
    std::unique_ptr<link::Connection> m_connection;
    std::unique_ptr<transponder::ContinuousRead> m_contRead;
    std::function<void()> m_quit;
    bool m_exiting = false;
};

} // namespace tavo
