#pragma once

#include "console/display.h"
#include "console/panelrules.h"
#include "transponder/continuousread.h"

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QCloseEvent;
class QComboBox;
class QStyle;
class QTimer;

namespace Ui {
class frmMain;
}

namespace tavo::console {

class CuePlayer;

// The main window, frmMain: every control of the console, the choices the
// operator makes before a command runs, and the steps that change it. The
// commands themselves are carried out elsewhere, on the signals below.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Cues go to the player; without one they are not played.
    explicit MainWindow(CuePlayer *cues = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Carries out a step the layers below decided on, or each of the steps in order.
    void apply(const Step &s);
    void apply(const Steps &steps)
    {
        for (const Step &s : steps)
            apply(s);
    }
    // The controls as the operator sees them, by their names.
    QString text(const QString &control) const;
    bool isTicked(const QString &control) const;
    Rgb background(const QString &control) const;

    // The operator's values for an operation, as the boxes hold them now.
    transponder::Panel panel() const;
    // Whether the continuous read is the chosen command (its button ready to
    // start).
    bool isContinuousReadChosen() const { return !m_chosen; }
    // The continuous read the window's START/STOP button runs: whether it
    // runs decides what choosing its option again does.
    void setContinuousRead(transponder::ContinuousRead *read) { m_contRead = read; }

    // The program is ending: the clock stops and does not start again.
    void shutDown();

    QTimer *timer1() const { return m_timer1; }
    // The continuous read's timer; none without a continuous read.
    QTimer *timer2() const { return m_contRead ? m_contRead->timer() : nullptr; }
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
    void setUpAccessibleNames();
    void connectHandlers();

    void chooseCommand(transponder::Operation command);
    void pickPage(transponder::Operation list, QComboBox *box);
    void tickClock();
    void startClock();

    void applyProperty(const SetProperty &p);
    QObject *object(const QString &name) const;

    std::unique_ptr<Ui::frmMain> m_ui;
    CuePlayer *m_cues = nullptr;
    // Every control, menu entry and timer by its name, found once.
    QHash<QString, QObject *> m_objects;
    // The operation whose option is chosen; none while the continuous read's is.
    std::optional<transponder::Operation> m_chosen = transponder::Operation::Read;
    QStyle *m_style = nullptr;
    QTimer *m_timer1 = nullptr;
    transponder::ContinuousRead *m_contRead = nullptr;
    // The response box's text as last set, line ends and all.
    QString m_response;
    bool m_shutDown = false;
};

} // namespace tavo::console
