#include "console/mainwindow.h"

#include "console/accessiblenames.h"
#include "console/captionfit.h"
#include "console/centreonscreen.h"
#include "console/consoletexts.h"
#include "console/controls.h"
#include "console/cueplayer.h"
#include "console/events.h"
#include "console/inputfilter.h"
#include "console/messages.h"
#include "console/widgetcolours.h"
#include "core/logbook.h"
#include "core/timings.h"

#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace tavo::console {

using transponder::Operation;

namespace {
QFont fontOf(const ControlFont &f)
{
    QFont font(f.family.toString());
    font.setPointSizeF(f.points);
    font.setBold(f.bold);
    return font;
}

Rgb rgbOf(const QColor &c) { return {c.red(), c.green(), c.blue()}; }

// The box shows the entry the text names, so the arrow keys move on from it.
void setComboText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    // Comes last because setCurrentIndex() writes the entry's own text into the field. A text the
    // list does not have is still shown, and the current entry then stays as it was.
    box->setEditText(text);
}

// Returns false for a kind of object that has no text here, and the caller warns. None of these
// classes derives from another, so the order of the tests is free. A kind added here belongs in
// controlText() too, or its text could be set but not read back.
bool setControlText(QObject *target, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        edit->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(target))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->setText(text);
    else if (auto *box = qobject_cast<QComboBox *>(target))
        setComboText(box, text);
    else if (auto *frame = qobject_cast<QGroupBox *>(target))
        frame->setTitle(text);
    else if (auto *window = qobject_cast<QMainWindow *>(target))
        window->setWindowTitle(text);
    else if (auto *entry = qobject_cast<QAction *>(target))
        entry->setText(text);
    else
        return false;
    return true;
}

// The flag is separate from the result because an empty text is a proper answer for a control that
// has one.
QString controlText(const QObject *target, bool *known)
{
    *known = true;
    if (const auto *edit = qobject_cast<const QLineEdit *>(target))
        return edit->text();
    if (const auto *label = qobject_cast<const QLabel *>(target))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(target))
        return button->text();
    if (const auto *box = qobject_cast<const QComboBox *>(target))
        return box->currentText();
    if (const auto *frame = qobject_cast<const QGroupBox *>(target))
        return frame->title();
    if (const auto *window = qobject_cast<const QMainWindow *>(target))
        return window->windowTitle();
    if (const auto *entry = qobject_cast<const QAction *>(target))
        return entry->text();
    *known = false;
    return {};
}

// The caller keeps Text and Background out, so whatever is neither Visible nor Enabled is taken as
// the tick. A widget that is not a button has no tick and gives false.
bool setControlFlag(QObject *target, Prop prop, bool on)
{
    if (auto *widget = qobject_cast<QWidget *>(target)) {
        if (prop == Prop::Visible)
            widget->setVisible(on);
        else if (prop == Prop::Enabled)
            widget->setEnabled(on);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setChecked(on);
        else
            return false;
        return true;
    }
    if (auto *entry = qobject_cast<QAction *>(target)) {
        if (prop == Prop::Visible)
            entry->setVisible(on);
        else if (prop == Prop::Enabled)
            entry->setEnabled(on);
        else
            entry->setChecked(on);
        return true;
    }
    if (auto *timer = qobject_cast<QTimer *>(target); timer && prop == Prop::Enabled) {
        // For a timer, enabled means running. start() on a running timer begins its interval anew,
        // unlike startClock(), which leaves a running clock alone.
        on ? timer->start() : timer->stop();
        return true;
    }
    return false;
}

void warnUnfit(const SetProperty &p)
{
    qWarning("%s does not fit control %s", qPrintable(describe(Step(p))), qPrintable(p.control));
}
} // namespace

MainWindow::MainWindow(CuePlayer *cues, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::frmMain>()), m_cues(cues)
{
    m_ui->setupUi(this);
    setUpControls();
    m_objects.insert(objectName(), this);
    for (QObject *child : findChildren<QObject *>())
        if (!child->objectName().isEmpty() &&
            (child->isWidgetType() || qobject_cast<QAction *>(child) || qobject_cast<QTimer *>(child)))
            m_objects.insert(child->objectName(), child);
    setUpLook();
    setUpAccessibleNames();
    connectHandlers();
}

// Defined here because the header only declares Ui::frmMain, and unique_ptr needs the complete
// type to delete it.
MainWindow::~MainWindow() = default;

void MainWindow::setUpControls()
{
    // No close, minimise or maximise button: Exit is the way out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(sizes::WindowWidth, sizes::WindowHeight);
    centreOnScreen(this, QGuiApplication::primaryScreen());

    // uic drops a text made of spaces only.
    m_ui->txtPWD->setText(ctl::pwd::UnknownPassword);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(ctl::Timer1);
    m_timer1->setInterval(core::timing::ClockMs);

    // A typed page or port is only what was typed: no completion from the list.
    for (QComboBox *box : {m_ui->cmbReadPage, m_ui->cmbWritePage, m_ui->cmbLockPage, m_ui->cmbComms})
        box->setCompleter(nullptr);

    const HexRule page{limits::PageLength, QChar(limits::PageHighest)};
    new InputFilter({limits::ByteLength, QChar(limits::HexHighest)}, m_ui->txtData2);
    new InputFilter({limits::FiveBytesLength, QChar(limits::HexHighest)}, m_ui->txtData10);
    new InputFilter({limits::ByteLength, QChar(limits::HexHighest)}, m_ui->txtPWD);
    new InputFilter(page, m_ui->cmbReadPage);
    new InputFilter(page, m_ui->cmbWritePage);
    new InputFilter(page, m_ui->cmbLockPage);
}

void MainWindow::setUpLook()
{
    // Fusion paints the command buttons and boxes in their own colours on every
    // desktop. A widget's style does not pass to its children, so every widget
    // gets it, the combo boxes' lists included.
    m_style = QStyleFactory::create(texts::Fusion);
    if (m_style) {
        m_style->setParent(this);
        for (QComboBox *box : findChildren<QComboBox *>())
            box->view();
        setStyle(m_style);
        for (QWidget *widget : findChildren<QWidget *>())
            widget->setStyle(m_style);
    }
    // The program's own colours, not the style's: Fusion takes the desktop
    // theme's. The menus are windows of their own and pass on nothing.
    setOwnPalette(this);
    for (QMenu *menu : findChildren<QMenu *>())
        setOwnPalette(menu);

    // A frame's font is its caption's; the controls inside keep the window's.
    const QFont windowFont = fontOf(WindowFont);
    setFont(windowFont);
    for (QGroupBox *frame : findChildren<QGroupBox *>()) {
        for (QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setFont(windowFont);
    }
    for (const ControlFont &f : Fonts) {
        if (QWidget *widget = control(f.control))
            widget->setFont(fontOf(f));
    }
    fitCaptions(this);

    for (const ControlColour &c : BackgroundsAtStart)
        setBackground(control(c.control), c.rgb);
    const Rgb buttonFace = rgbOf(palette().color(QPalette::Button));
    for (const QString &name : ButtonFaceAtStart)
        setBackground(control(name), buttonFace);
    for (const ControlColour &c : ForegroundsAtStart)
        setForeground(control(c.control), c.rgb);
}

void MainWindow::setUpAccessibleNames()
{
    new SharedCaption(m_ui->lblPage, {m_ui->cmbReadPage, m_ui->cmbWritePage, m_ui->cmbLockPage});
    new SharedCaption(m_ui->lblData, {m_ui->txtData2, m_ui->txtData10});
    m_ui->fraCommsPorts->setAccessibleName(commName(LinkState::NoReply)); // the selector's red at start
}

void MainWindow::connectHandlers()
{
    using events::onClick;
    onClick(m_ui->optRead, this, [this] { chooseCommand(Operation::Read); });
    onClick(m_ui->optWrite, this, [this] { chooseCommand(Operation::Write); });
    onClick(m_ui->optLock, this, [this] { chooseCommand(Operation::Lock); });
    onClick(m_ui->optContRead, this, [this] {
        const bool selected = m_ui->optContRead->isChecked();
        apply(chooseContinuousRead(selected, m_contRead && m_contRead->isRunning()));
        if (selected)
            m_chosen.reset();
    });
    onClick(m_ui->chkSelect, this, [this] { apply(selectRule(m_ui->chkSelect->isChecked())); });
    onClick(m_ui->cmdClear, this, [this] { apply(clearResponse()); });
    onClick(m_ui->cmbReadPage, this, [this] { pickPage(Operation::Read, m_ui->cmbReadPage); });
    onClick(m_ui->cmbWritePage, this, [this] { pickPage(Operation::Write, m_ui->cmbWritePage); });
    onClick(m_ui->cmbLockPage, this, [this] { pickPage(Operation::Lock, m_ui->cmbLockPage); });
    events::onTimer(m_timer1, this, [this] { tickClock(); });

    onClick(m_ui->cmdRead, this, [this] { emit readClicked(); });
    onClick(m_ui->cmdWrite, this, [this] { emit writeClicked(); });
    onClick(m_ui->cmdLock, this, [this] { emit lockClicked(); });
    onClick(m_ui->cmdContRead, this, [this] { emit contReadClicked(); });
    onClick(m_ui->cmbComms, this, [this] { emit portPicked(); });
    onClick(m_ui->mnuLog, this, [this] { emit logSwitchClicked(); });
    onClick(m_ui->mnuSound, this, [this] { emit soundSwitchClicked(); });
    onClick(m_ui->mnuAbout, this, [this] { emit aboutClicked(); });
    onClick(m_ui->mnuExit, this, [this] { emit exitClicked(); });
}

void MainWindow::chooseCommand(Operation command)
{
    apply(console::chooseCommand(command, passwordState(m_ui->txtPWD->text())));
    m_chosen = command;
}

// The values are copies, so typing that goes on afterwards does not alter them. Nothing is checked
// here: an empty or half-filled box is passed on as it stands.
transponder::Panel MainWindow::panel() const
{
    return {.readPage = m_ui->cmbReadPage->currentText(),
            .writePage = m_ui->cmbWritePage->currentText(),
            .lockPage = m_ui->cmbLockPage->currentText(),
            .pwd = m_ui->txtPWD->text(),
            .data2 = m_ui->txtData2->text(),
            .data10 = m_ui->txtData10->text(),
            .select = m_ui->chkSelect->isChecked()};
}

void MainWindow::pickPage(Operation list, QComboBox *box)
{
    apply(console::pickPage(list, box->currentText(), passwordState(m_ui->txtPWD->text())));
}

void MainWindow::tickClock()
{
    // Off while the tick runs, so the events it lets through cannot tick again.
    m_timer1->stop();
    QCoreApplication::processEvents();
    // One of the events just handled may have called shutDown(); the tick then ends without
    // touching the label or the clock.
    if (m_shutDown)
        return;
    apply(step::text(ctl::txtVersion, core::timeOfDay()));
    // The tick stopped the timer, so without this the clock would stand still after one tick. If
    // an event above has already started it again, the call changes nothing.
    startClock();
}

void MainWindow::startClock()
{
    // Switching on a clock that runs must not restart it: a continuous read
    // switches it on every 200 ms and would keep it from ever ticking.
    if (!m_shutDown && !m_timer1->isActive())
        m_timer1->start();
}

void MainWindow::shutDown()
{
    m_shutDown = true;
    m_timer1->stop();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing from the window manager goes the same way as Exit, which saves
    // and releases what it must.
    event->ignore();
    // With the event ignored the window stays open, so ending the program is up to whoever
    // receives this signal.
    emit exitClicked();
}

void MainWindow::apply(const Step &s)
{
    if (const auto *property = std::get_if<SetProperty>(&s)) {
        applyProperty(*property);
    } else if (const auto *cue = std::get_if<PlayCue>(&s)) {
        if (m_cues)
            m_cues->PlayCue(cue->cue);
    } else if (const auto *message = std::get_if<ShowMessage>(&s)) {
        showMessage(this, message->icon, message->text);
    } else if (std::holds_alternative<StartClock>(s)) {
        startClock();
    } else if (const auto *focus = std::get_if<MoveFocus>(&s)) {
        QWidget *widget = control(focus->control);
        if (!widget)
            qWarning("no control named %s", qPrintable(focus->control));
        else if (widget->isVisibleTo(this) && widget->isEnabled())
            widget->setFocus();
    } else if (const auto *link = std::get_if<ShowLink>(&s)) {
        setBackground(m_ui->cmbComms, linkColour(link->state));
        m_ui->fraCommsPorts->setAccessibleName(commName(link->state));
    }
}

void MainWindow::applyProperty(const SetProperty &p)
{
    QObject *target = object(p.control);
    if (!target) {
        qWarning("no control named %s", qPrintable(p.control));
        return;
    }
    bool done = false;
    if (const auto *text = std::get_if<QString>(&p.value); text && p.prop == Prop::Text) {
        if (target == m_ui->txtResp) {
            m_response = *text;
            m_ui->txtResp->setPlainText(withLineFeeds(*text));
            done = true;
        } else {
            done = setControlText(target, *text);
        }
    } else if (const auto *on = std::get_if<bool>(&p.value); on && p.prop != Prop::Text && p.prop != Prop::Background) {
        done = setControlFlag(target, p.prop, *on);
    } else if (const auto *rgb = std::get_if<Rgb>(&p.value); rgb && p.prop == Prop::Background) {
        if (auto *widget = qobject_cast<QWidget *>(target)) {
            setBackground(widget, *rgb);
            done = true;
        }
    }
    if (!done)
        warnUnfit(p);
}

QString MainWindow::text(const QString &control) const
{
    const QObject *target = object(control);
    if (!target) {
        qWarning("no control named %s", qPrintable(control));
        return {};
    }
    if (target == m_ui->txtResp) {
        const QString shown = m_ui->txtResp->toPlainText();
        if (shown == withLineFeeds(m_response))
            return m_response;
        return QString(shown).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    bool known = false;
    const QString result = controlText(target, &known);
    if (!known)
        qWarning("control %s has no text", qPrintable(control));
    return result;
}

bool MainWindow::isTicked(const QString &control) const
{
    const QObject *target = object(control);
    // A button that cannot be ticked counts as not ticked, without a warning.
    if (const auto *button = qobject_cast<const QAbstractButton *>(target))
        return button->isChecked();
    if (const auto *entry = qobject_cast<const QAction *>(target))
        return entry->isChecked();
    // Both formats take exactly one string, so the name fits whichever is picked.
    qWarning(target ? "control %s has no tick" : "no control named %s", qPrintable(control));
    return false;
}

Rgb MainWindow::background(const QString &control) const
{
    // Both qualifiers are needed: the parameter hides control(), and this method hides the free
    // function background(). A menu entry or timer is no widget and is reported like an unknown
    // name.
    if (const QWidget *widget = this->control(control))
        return console::background(widget);
    qWarning("no control named %s", qPrintable(control));
    return {};
}

QWidget *MainWindow::control(const QString &name) const { return qobject_cast<QWidget *>(object(name)); }

// findChild() with a null name takes the first action it meets, whatever it is called, so an empty
// name is answered before the search.
QAction *MainWindow::action(const QString &name) const { return name.isEmpty() ? nullptr : findChild<QAction *>(name); }

// An unknown name gives nullptr, which callers have to test. The table is filled once in the
// constructor, so an object made later is not found here.
QObject *MainWindow::object(const QString &name) const { return m_objects.value(name); }

} // namespace tavo::console
