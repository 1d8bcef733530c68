#pragma once

#include "console/panelrules.h"
#include "core/display.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QCloseEvent;
class QComboBox;
class QStyle;
class QTimer;

namespace Ui {
class frmMain;
}

namespace tavo {
class CuePlayer;
}

namespace tavo::console {

// The main window, frmMain: every control of the console, the choices the
// operator makes before a command runs, and the window as the layers below
// see it (Display). The commands themselves are carried out elsewhere, on
// the signals below.
class MainWindow : public QMainWindow, public tavo::Display {
    Q_OBJECT
public:
    // Cues go to the player; without one they are not played.
    explicit MainWindow(tavo::CuePlayer *cues = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    using Display::apply;
    void apply(const tavo::Step &s) override;
    QString text(const QString &control) const override;
    bool isTicked(const QString &control) const override;
    tavo::Rgb background(const QString &control) const override;

    // The program is ending: both timers stop and neither starts again.
    void shutDown();

    QTimer *timer1() const { return m_timer1; }
    QTimer *timer2() const { return m_timer2; }
    // A control by its name (the window itself is frmMain), or nullptr.
    QWidget *control(const QString &name) const;
    // A menu entry (mnuLog, mnuSound, mnuExit, mnuAbout), or nullptr.
    QAction *action(const QString &name) const;

signals:
    void readClicked();
    void writeClicked();
    void lockClicked();
    void contReadClicked();
    // The operator picked a port from the selector's list.
    void portPicked();
    void logSwitchClicked();
    void soundSwitchClicked();
    void aboutClicked();
    // The Exit menu entry, and an attempt to close the window by other means.
    void exitClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpLook();
    void setUpControls();
    void connectHandlers();

    void chooseCommand(Command command);
    void pickPage(Command list, QComboBox *box);
    void tickClock();
    void startClock();

    void applyProperty(const tavo::SetProperty &p);
    QObject *object(const QString &name) const;

    std::unique_ptr<Ui::frmMain> m_ui;
    tavo::CuePlayer *m_cues = nullptr;
    QStyle *m_style = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
    // The response box's text as last set, line ends and all.
    QString m_response;
    bool m_shutDown = false;
};

} // namespace tavo::console
