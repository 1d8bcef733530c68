#pragma once

#include "console/cueplayer.h"
#include "console/display.h"
#include "core/appfolders.h"
#include "core/logbook.h"
#include "core/settings.h"
#include "link/readerport.h"
#include "transponder/operation.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tavo::console {
class MainWindow;
}
namespace tavo::link {
class Connection;
}
namespace tavo::transponder {
class ContinuousRead;
}

namespace tavo::program {

// The running program: the window, the serial line, the log and the cues,
// and the roads between them: the window's clicks start the operations, and
// what they did goes back to the window through the console's view. The
// operations take the window's values from it (transponder::Front).
// Everything lives on the window's thread.
class Program : public QObject, public transponder::Front {
    Q_OBJECT
public:
    // Settings.INI and the log file where folders says (chooseAppFolders).
    explicit Program(const core::AppFolders &folders, QObject *parent = nullptr);
    // Settings.INI and the log file in folder: a scratch folder in tests.
    explicit Program(const QString &folder, QObject *parent = nullptr);
    ~Program() override;

    // Reads the settings, shows the window and finds the reader. Returns when
    // the search is over; from then on the program lives on window events.
    void StartUp();
    // Closes the log, releases the port, starts the exit cue and ends the
    // program. Nothing reaches the window afterwards.
    void Exit();

    // Shows steps in the window, until Exit closes the gate.
    void apply(const console::Step &s);
    void apply(const console::Steps &steps);

    // transponder::Front: the window's values, and the response box emptied
    // before a request goes out.
    transponder::Panel panel() const override;
    void sending(const transponder::Plan &plan) override;

    const core::AppFolders &folders() const { return m_folders; }
    QString iniPath() const { return m_iniPath; }
    // Settings.INI as StartUp read it.
    const core::SettingsFile &settings() const { return m_settings; }
    console::MainWindow &window() { return *m_window; }
    link::ReaderPort &port() { return m_port; }
    link::Connection &connection() { return *m_connection; }
    core::LogBook &log() { return m_log; }
    console::CuePlayer &cues() { return m_cues; }
    transponder::ContinuousRead &continuousRead() { return *m_contRead; }
    bool isExiting() const { return m_exiting; }

    // How the program ends once Exit is done; tests replace it.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

private:
    void switchLog();
    void logWriteFailed(const QString &path, const QString &why);
    void switchSound();
    void pickPort();
    void runWaitingPick();
    void startStopContinuousRead();
    void connectReaderCheck();

    core::AppFolders m_folders;
    QString m_iniPath;
    core::SettingsFile m_settings;
    console::CuePlayer m_cues;
    core::LogBook m_log;
    link::ReaderPort m_port;
    std::unique_ptr<console::MainWindow> m_window;
    std::unique_ptr<link::Connection> m_connection;
    std::unique_ptr<transponder::ContinuousRead> m_contRead;
    std::function<void()> m_quit;
    // The port as Settings.INI remembers it, shown until a port is opened.
    QString m_rememberedPort;
    // A port picked while another procedure held the line, as the selector
    // named it; carried out when that procedure ends.
    std::optional<QString> m_waitingPick;
    bool m_exiting = false;
};

} // namespace tavo::program
