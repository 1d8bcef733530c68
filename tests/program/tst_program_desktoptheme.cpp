// The window, its menu and its boxes in the program's own colours whatever the
// desktop's theme. This executable starts itself again once per desktop: the
// copy sets the program up as tavo does, builds the real window, opens its File
// menu, the About box and a message box, and saves a grab of every control
// with a colour of the window's own, in each state that colour has. The test
// then measures those grabs against the ones a plain desktop gives.

#include "console/aboutbox.h"
#include "console/consoletexts.h"
#include "console/controls.h"
#include "console/display.h"
#include "console/mainwindow.h"
#include "console/messages.h"
#include "console/widgetcolours.h"
#include "core/appfolders.h"
#include "transponder/tagtexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;
using tavo::console::CommandState;
using tavo::console::LinkState;
using tavo::console::MainWindow;

namespace {
// The folder a grabbing copy saves into; set only in the copy's environment.
const char GrabsInto[] = "TAVO_TEST_GRABS_INTO";
// Set in a copy's environment: it forces a dark palette on the application
// after the program's set-up and before any window is built.
const char ForceDarkPalette[] = "TAVO_TEST_FORCE_DARK_PALETTE";
// What the desktop gave the application before the program's own look.
const char DesktopFile[] = "desktop.txt";
// One line per grab: its kind, a space, its name.
const char ShotsFile[] = "shots.txt";

// What a grab is checked for besides looking as on a plain desktop.
namespace kinds {
// Enabled text on a background of the design: readable.
const QString Text = QStringLiteral("text");
// A disabled control, a picture, the whole window: only as on a plain
// desktop (the red title on light grey and the greyed texts have the
// contrast the window has always had).
const QString Plain = QStringLiteral("plain");
// Text in a box or menu whose font comes from the desktop: readable, and
// in the plain desktop's colours.
const QString BoxText = QStringLiteral("boxtext");
// A whole box, whose font and icons come from the desktop: in the plain
// desktop's colours.
const QString Box = QStringLiteral("box");
} // namespace kinds

// A dark scheme as a dark desktop gives it: light text on dark grounds.
QPalette darkPalette()
{
    QPalette p(QColor(53, 53, 53));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, QColor(53, 53, 53));
        p.setColor(group, QPalette::WindowText, QColor(240, 240, 240));
        p.setColor(group, QPalette::Base, QColor(36, 36, 36));
        p.setColor(group, QPalette::AlternateBase, QColor(45, 45, 45));
        p.setColor(group, QPalette::Text, QColor(240, 240, 240));
        p.setColor(group, QPalette::Button, QColor(53, 53, 53));
        p.setColor(group, QPalette::ButtonText, QColor(240, 240, 240));
        p.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        p.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        p.setColor(group, QPalette::ToolTipBase, QColor(30, 30, 30));
        p.setColor(group, QPalette::ToolTipText, QColor(240, 240, 240));
        p.setColor(group, QPalette::PlaceholderText, QColor(150, 150, 150));
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return p;
}

// ---- The grabbing copy -------------------------------------------------------

class Grabber {
public:
    explicit Grabber(const QString &folder) : m_folder(folder) {}

    // Saves the grab of `widget` as `name`, to be checked as `kind` says.
    void save(const QString &name, const QString &kind, QWidget *widget)
    {
        if (!widget) {
            qWarning("nothing to grab for %s", qPrintable(name));
            m_failed = true;
            return;
        }
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (image.isNull() || !image.save(m_folder + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            qWarning("cannot save the grab of %s", qPrintable(name));
            m_failed = true;
            return;
        }
        m_shots << kind + QLatin1Char(' ') + name;
    }
    void fail() { m_failed = true; }
    bool finish() const
    {
        QFile file(m_folder + QLatin1Char('/') + QLatin1String(ShotsFile));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return false;
        file.write((m_shots.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return file.flush() && !m_failed;
    }

private:
    QString m_folder;
    QStringList m_shots;
    bool m_failed = false;
};

// Every colour of the application's palette, a line each: group, role, colour.
void saveDesktop(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(DesktopFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    const QPalette p = QApplication::palette();
    QTextStream out(&file);
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            out << group << ' ' << role << ' '
                << p.color(QPalette::ColorGroup(group), QPalette::ColorRole(role)).name(QColor::HexArgb) << '\n';
}

void press(MainWindow &w, const QString &name)
{
    if (auto *button = qobject_cast<QAbstractButton *>(w.control(name)))
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// The window in each state a colour of its own shows.
void grabWindow(Grabber &g, MainWindow &w)
{
    // A box with a list button or a scroll bar is grabbed whole, and its text
    // alone for the reading: the arrows are no text.
    const auto shoot = [&](const QString &name, const QString &kind, const QString &control) {
        QWidget *widget = w.control(control);
        QWidget *text = nullptr; // the part that shows the text
        if (auto *box = qobject_cast<QComboBox *>(widget))
            text = box->lineEdit();
        else if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
            text = edit->viewport();
        if (!text || kind != kinds::Text) {
            g.save(name, kind, widget);
            return;
        }
        g.save(name, kinds::Plain, widget);
        g.save(name + QStringLiteral(" text"), kind, text);
    };
    w.apply({step::text(ctl::lblReader, QStringLiteral("Pellix")), step::text(ctl::txtVersion, "12:34:56"),
             step::text(ctl::txtResp, QStringLiteral("08  0123456789     Unlocked"))});
    g.save(QStringLiteral("frmMain at start"), kinds::Plain, &w);
    shoot(QStringLiteral("cmdRead chosen"), kinds::Text, ctl::cmdRead);
    shoot(QStringLiteral("cmdWrite not chosen"), kinds::Plain, ctl::cmdWrite);
    shoot(QStringLiteral("optRead chosen"), kinds::Plain, ctl::optRead);
    shoot(QStringLiteral("optWrite not chosen"), kinds::Plain, ctl::optWrite);
    shoot(QStringLiteral("lblRFID"), kinds::Plain, ctl::lblRFID);
    shoot(QStringLiteral("imgLogo"), kinds::Plain, ctl::imgLogo);
    for (const QString &name : {ctl::Label1, ctl::Label2, ctl::lblPage, ctl::lblReader, ctl::txtVersion, ctl::txtResp,
                                ctl::cmdClear, ctl::cmbReadPage})
        shoot(name, kinds::Text, name);
    for (const QString &name : {ctl::lblData, ctl::lblADR, ctl::lblSelect, ctl::txtPWD, ctl::txtData2, ctl::chkSelect})
        shoot(name + QStringLiteral(" at start"), kinds::Plain, name);
    shoot(QStringLiteral("cmbComms red"), kinds::Text, ctl::cmbComms);
    w.apply(step::link(LinkState::Answered));
    shoot(QStringLiteral("cmbComms green"), kinds::Text, ctl::cmbComms);
    w.apply(step::link(LinkState::BadReply));
    shoot(QStringLiteral("cmbComms yellow"), kinds::Text, ctl::cmbComms);

    press(w, ctl::optWrite);
    w.apply(step::text(ctl::txtData2, QStringLiteral("7E")));
    shoot(QStringLiteral("cmdWrite chosen"), kinds::Text, ctl::cmdWrite);
    shoot(QStringLiteral("cmdRead not chosen"), kinds::Plain, ctl::cmdRead);
    shoot(QStringLiteral("optWrite chosen"), kinds::Plain, ctl::optWrite);
    shoot(QStringLiteral("optRead not chosen"), kinds::Plain, ctl::optRead);
    for (const QString &name : {ctl::cmbWritePage, ctl::txtData2, ctl::lblData, ctl::lblRPage})
        shoot(name + QStringLiteral(" for a write"), kinds::Text, name);
    press(w, ctl::optLock);
    shoot(QStringLiteral("cmbLockPage"), kinds::Text, ctl::cmbLockPage);
    shoot(QStringLiteral("cmdLock chosen"), kinds::Text, ctl::cmdLock);

    // A read of page 03 that found a tag with a password.
    press(w, ctl::optRead);
    w.apply({step::text(ctl::txtPWD, QStringLiteral("A5")), step::enable(ctl::chkSelect), step::show(ctl::txtSerialNo),
             step::text(ctl::txtSerialNo, QStringLiteral("1A2B3C4D")),
             step::colour(ctl::txtSerialNo, tavo::console::colours::White), step::enable(ctl::txtSerialNo),
             step::show(ctl::txtCode), step::text(ctl::txtCode, QStringLiteral("3E")),
             step::colour(ctl::txtCode, tavo::console::colours::White), step::enable(ctl::txtCode),
             step::show(ctl::lblSerialNo), step::show(ctl::lblCode), step::show(ctl::txtData10),
             step::text(ctl::txtData10, QStringLiteral("0123456789")),
             step::colour(ctl::txtData10, tavo::console::colours::White), step::enable(ctl::txtData10)});
    for (const QString &name : {ctl::txtSerialNo, ctl::txtCode, ctl::lblSerialNo, ctl::lblCode, ctl::txtData10})
        shoot(name, kinds::Text, name);
    for (const QString &name : {ctl::lblPWD, ctl::lblPageData, ctl::lblID, ctl::lblManCode, ctl::lblPassWord})
        w.apply(step::show(name));
    w.apply(step::enable(ctl::lblPWD));
    for (const QString &name : {ctl::lblPWD, ctl::lblPageData, ctl::lblID, ctl::lblManCode, ctl::lblPassWord})
        shoot(name, kinds::Text, name);
    shoot(QStringLiteral("chkSelect not ticked"), kinds::Plain, ctl::chkSelect);
    press(w, ctl::chkSelect);
    shoot(QStringLiteral("chkSelect ticked"), kinds::Plain, ctl::chkSelect);
    shoot(QStringLiteral("txtPWD for SELECT"), kinds::Text, ctl::txtPWD);
    shoot(QStringLiteral("lblADR for SELECT"), kinds::Text, ctl::lblADR);
    shoot(QStringLiteral("lblSelect for SELECT"), kinds::Text, ctl::lblSelect);

    press(w, ctl::optContRead);
    shoot(QStringLiteral("cmdContRead chosen"), kinds::Text, ctl::cmdContRead);
    w.apply({step::command(ctl::cmdContRead, CommandState::Running),
             step::text(ctl::cmdContRead, tavo::console::texts::ContReadStop)});
    shoot(QStringLiteral("cmdContRead running"), kinds::Text, ctl::cmdContRead);
    g.save(QStringLiteral("frmMain in a continuous read"), kinds::Plain, &w);
}

void grabMenu(Grabber &g, MainWindow &w)
{
    auto *menu = w.findChild<QMenu *>(QStringLiteral("mnuFile"));
    if (!menu) {
        g.fail();
        return;
    }
    menu->popup(w.mapToGlobal(QPoint(10, 30)));
    if (!QTest::qWaitForWindowExposed(menu))
        g.fail();
    g.save(QStringLiteral("mnuFile"), kinds::BoxText, menu);
    menu->hide();
}

void grabAboutBox(Grabber &g, MainWindow &w)
{
    // The same paths on every desktop: the box shows them.
    auto *box = tavo::console::AboutBox::showFor(&w, tavo::core::foldersBeside(QStringLiteral("/opt/tavo")));
    if (!QTest::qWaitForWindowExposed(box))
        g.fail();
    g.save(QStringLiteral("frmAbout"), kinds::Box, box);
    for (const char *name : {"lblTitle", "lblVersion", "lblDescription", "lblDisclaimer", "cmdOK"})
        g.save(QStringLiteral("frmAbout ") + QLatin1String(name), kinds::BoxText,
               box->findChild<QWidget *>(QLatin1String(name)));
    box->close();
}

// The box is modal: it is grabbed and closed from inside its own loop.
void grabMessageBox(Grabber &g, MainWindow &w)
{
    QTimer::singleShot(0, &w, [&g] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !QTest::qWaitForWindowExposed(box)) {
            g.fail();
        } else {
            g.save(QStringLiteral("message box"), kinds::Box, box);
            g.save(QStringLiteral("message box text"), kinds::BoxText,
                   box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")));
            g.save(QStringLiteral("message box OK"), kinds::BoxText, box->button(QMessageBox::Ok));
        }
        if (box)
            box->accept();
    });
    tavo::console::showMessage(&w, tavo::console::Icon::Critical, tavo::transponder::texts::DataRequired2);
}

int grabEverything(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = qEnvironmentVariable(GrabsInto);
    const bool forced = qEnvironmentVariableIsSet(ForceDarkPalette);
    if (!forced)
        saveDesktop(folder);
    tavo::console::useOwnLook(); // as tavo's main does
    if (forced) {
        QApplication::setPalette(darkPalette());
        saveDesktop(folder);
    }

    Grabber g(folder);
    // A text cursor that blinks would make two grabs of one box differ.
    QApplication::setCursorFlashTime(0);
    MainWindow w;
    w.show();
    // The focus frame is drawn in an active window only; with no window
    // manager, the window is activated by hand.
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        return 3;
    grabWindow(g, w);
    grabMenu(g, w);
    grabAboutBox(g, w);
    grabMessageBox(g, w);
    return g.finish() ? 0 : 4;
}

// ---- Measuring ---------------------------------------------------------------

double luminance(QRgb c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString rgbText(QRgb c) { return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

// A grab's text as told apart from its background: the background is the
// most common colour inside the control's edges, the text the colour of its
// strongest strokes (a few pixels at least, so no stray pixel counts; the
// strokes' smoothed edges and a button's shading are weaker).
struct Ink {
    QRgb background = 0;
    QRgb text = 0;
    int pixels = 0;
};

constexpr int Edge = 3;
constexpr int Clearly = 40;
constexpr int Strokes = 5;

std::optional<Ink> inkOf(const QImage &image)
{
    const QRect inside = image.rect().adjusted(Edge, Edge, -Edge, -Edge);
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.empty())
        return std::nullopt;
    Ink ink;
    ink.background = std::max_element(counts.cbegin(), counts.cend(), [](const auto &a, const auto &b) {
                         return a.second < b.second;
                     })->first;
    struct Shade {
        double contrast;
        QRgb colour;
        int count;
    };
    std::vector<Shade> shades;
    for (const auto &[colour, count] : counts) {
        const int off =
            std::max({std::abs(qRed(colour) - qRed(ink.background)), std::abs(qGreen(colour) - qGreen(ink.background)),
                      std::abs(qBlue(colour) - qBlue(ink.background))});
        if (off >= Clearly)
            shades.push_back({contrast(colour, ink.background), colour, count});
    }
    std::sort(shades.begin(), shades.end(), [](const Shade &a, const Shade &b) { return a.contrast > b.contrast; });
    for (const Shade &shade : shades) {
        ink.pixels += shade.count;
        if (ink.pixels >= Strokes && ink.pixels - shade.count < Strokes)
            ink.text = shade.colour;
    }
    if (ink.pixels < Strokes)
        return std::nullopt;
    return ink;
}

QString describe(const Ink &ink)
{
    return QStringLiteral("text %1 on %2, %3:1 (%4 pixels of text)")
        .arg(rgbText(ink.text), rgbText(ink.background))
        .arg(contrast(ink.text, ink.background), 0, 'f', 1)
        .arg(ink.pixels);
}

// One colour as another drawn in another font: the strokes of smaller or
// thinner letters, or a button's shading over another height, are a few
// steps off.
bool near(QRgb a, QRgb b)
{
    constexpr int Steps = 12;
    return std::abs(qRed(a) - qRed(b)) <= Steps && std::abs(qGreen(a) - qGreen(b)) <= Steps &&
           std::abs(qBlue(a) - qBlue(b)) <= Steps;
}

// How many pixels differ between two grabs; all of them when the sizes do.
int differenceOf(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int pixels = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            pixels += a.pixel(x, y) != b.pixel(x, y);
    return pixels;
}

// The mark inside an option's or a check box's indicator: the pixels of its
// middle (its ring and edge left out) that stand out against the window
// around it, 3:1 at least, as any part of a control the operator must see.
// A control without caption is its indicator on the window's colour.
int markOf(const QImage &image)
{
    if (image.isNull())
        return -1;
    const QRgb window = image.pixel(image.width() - 1, 0);
    QRect indicator;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::max({std::abs(qRed(c) - qRed(window)), std::abs(qGreen(c) - qGreen(window)),
                          std::abs(qBlue(c) - qBlue(window))}) >= Clearly)
                indicator |= QRect(x, y, 1, 1);
        }
    constexpr int Ring = 3;
    const QRect middle = indicator.adjusted(Ring, Ring, -Ring, -Ring);
    int mark = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            if (contrast(image.pixel(x, y), window) >= 3.0)
                ++mark;
    return mark;
}

// Xvfb on a display number it picks itself, kept alive between clients.
class VirtualScreen {
public:
    ~VirtualScreen()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    // The display's name (":N"), or empty when Xvfb could not start.
    QString start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return {};
        // -displayfd: Xvfb takes a free display number and writes it once it
        // accepts clients; -noreset: it does not reset between the clients.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        return ok ? QStringLiteral(":%1").arg(display) : QString();
    }

private:
    QProcess m_server;
};

// The desktops the copies start under.
const QString Plain = QStringLiteral("plain desktop");
const QString Gtk3Dark = QStringLiteral("GTK3 theme Adwaita dark");
const QString Qt6ctDark = QStringLiteral("qt6ct dark Fusion scheme");
const QString ForcedDark = QStringLiteral("dark palette forced on the application");

bool hasThemePlugin(const QString &file)
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/") + file);
}

// qt6ct's colour scheme file: each colour group's colours in the order of
// the palette's roles.
QString qt6ctScheme(const QPalette &p)
{
    const auto group = [&p](QPalette::ColorGroup g) {
        QStringList colours;
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            colours << p.color(g, QPalette::ColorRole(role)).name(QColor::HexArgb);
        return colours.join(QStringLiteral(", "));
    };
    return QStringLiteral("[ColorScheme]\nactive_colors=%1\ndisabled_colors=%2\ninactive_colors=%3\n")
        .arg(group(QPalette::Active), group(QPalette::Disabled), group(QPalette::Inactive));
}

bool writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text.toUtf8()) == text.toUtf8().size() &&
           file.flush();
}
} // namespace

class DesktopThemeTest : public QObject {
    Q_OBJECT

    struct Desktop {
        QString folder;
        QStringList shots; // "kind name"
        QString skipped;   // why this desktop could not be tried
    };

    QTemporaryDir m_dir;
    VirtualScreen m_screen;
    QMap<QString, Desktop> m_desktops;
    QString m_display; // once Xvfb runs

    QProcessEnvironment plainEnvironment(const QString &folder) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME",
                                 "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", ForceDarkPalette})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QString::fromLatin1(GrabsInto), folder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1")); // no accessibility bus to wait for
        return env;
    }

    // The environment of a copy under each desktop; empty, with the reason
    // in `skipped`, where this machine lacks what the desktop needs.
    QProcessEnvironment environmentFor(const QString &desktop, const QString &folder, QString *skipped)
    {
        QProcessEnvironment env = plainEnvironment(folder);
        if (desktop == Plain)
            return env;
        if (desktop == ForcedDark) {
            env.insert(QString::fromLatin1(ForceDarkPalette), QStringLiteral("1"));
            return env;
        }
        if (desktop == Gtk3Dark && !hasThemePlugin(QStringLiteral("libqgtk3.so"))) {
            *skipped = QStringLiteral("Qt's GTK3 theme is not installed (Debian: apt-get install qt6-gtk-platformtheme "
                                      "gnome-themes-extra)");
            return {};
        }
        if (desktop == Qt6ctDark && !hasThemePlugin(QStringLiteral("libqt6ct.so"))) {
            *skipped = QStringLiteral("qt6ct is not installed (Debian: apt-get install qt6ct)");
            return {};
        }
        if (m_display.isEmpty())
            m_display = m_screen.start();
        if (m_display.isEmpty()) {
            *skipped = QStringLiteral("Xvfb did not start (Debian: apt-get install xvfb)");
            return {};
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        if (!checkOnX(env, folder)) {
            *skipped = QStringLiteral("cannot write the leak checker's suppressions");
            return {};
        }
        if (desktop == Gtk3Dark) {
            env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
            env.insert(QStringLiteral("GTK_THEME"), QStringLiteral("Adwaita:dark"));
            env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
            env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        } else {
            const QString config = folder + QStringLiteral("/config/qt6ct");
            if (!writeFile(config + QStringLiteral("/colors/dark.conf"), qt6ctScheme(darkPalette())) ||
                !writeFile(config + QStringLiteral("/qt6ct.conf"),
                           QStringLiteral("[Appearance]\ncolor_scheme_path=%1\ncustom_palette=true\nstyle=Fusion\n")
                               .arg(config + QStringLiteral("/colors/dark.conf")))) {
                *skipped = QStringLiteral("cannot write qt6ct's settings");
                return {};
            }
            env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct"));
        }
        return env;
    }

    // A checked build on X: libxkbcommon-x11 strndup()s the counted, not
    // terminated, names of an X reply, which strict string checks take for a
    // read past the end, and D-Bus keeps a buffer for the life of the process.
    // Neither is the program's; the offscreen copies run its code with every
    // check.
    static bool checkOnX(QProcessEnvironment &env, const QString &folder)
    {
        const QString checks = env.value(QStringLiteral("ASAN_OPTIONS"));
        if (checks.isEmpty())
            return true;
        env.insert(QStringLiteral("ASAN_OPTIONS"), QString(checks).replace(QStringLiteral("strict_string_checks=1"),
                                                                           QStringLiteral("strict_string_checks=0")));
        const QString suppressions = folder + QStringLiteral("/leaks.supp");
        if (!writeFile(suppressions, QStringLiteral("leak:libdbus-1.so\n")))
            return false;
        const QString leaks = env.value(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("LSAN_OPTIONS"), (leaks.isEmpty() ? QString() : leaks + QLatin1Char(':')) +
                                                       QStringLiteral("suppressions=") + suppressions);
        return true;
    }

    // The palette a copy found on its desktop.
    static std::optional<QPalette> desktopPalette(const Desktop &d)
    {
        QFile file(d.folder + QLatin1Char('/') + QLatin1String(DesktopFile));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return std::nullopt;
        QPalette p;
        int colours = 0;
        for (const QString &line : QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() != 3)
                return std::nullopt;
            p.setColor(QPalette::ColorGroup(fields[0].toInt()), QPalette::ColorRole(fields[1].toInt()),
                       QColor(fields[2]));
            ++colours;
        }
        if (colours != int(QPalette::NColorGroups) * int(QPalette::NColorRoles))
            return std::nullopt;
        return p;
    }

    static QImage grabOf(const Desktop &d, const QString &name)
    {
        return QImage(d.folder + QLatin1Char('/') + name + QStringLiteral(".png"))
            .convertToFormat(QImage::Format_RGB32);
    }

    // A row for every desktop and every grab of the plain one of the wanted
    // kinds; the rows of a desktop this machine lacks are skipped.
    void addRows(const QStringList &wanted, bool withPlain)
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("grab");
        QTest::addColumn<QString>("kind");
        for (auto it = m_desktops.cbegin(); it != m_desktops.cend(); ++it) {
            if (!withPlain && it.key() == Plain)
                continue;
            for (const QString &shot : m_desktops.value(Plain).shots) {
                const QString k = shot.section(QLatin1Char(' '), 0, 0);
                const QString name = shot.section(QLatin1Char(' '), 1);
                if (wanted.contains(k))
                    QTest::newRow(qPrintable(it.key() + QStringLiteral(": ") + name)) << it.key() << name << k;
            }
        }
    }

    // Skips the row when its desktop could not be tried here.
    bool tried(const QString &desktop)
    {
        const QString why = m_desktops.value(desktop).skipped;
        if (why.isEmpty())
            return true;
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        struct Running {
            QString desktop;
            std::unique_ptr<QProcess> copy;
        };
        std::vector<Running> running;
        for (const QString &desktop : {Plain, Gtk3Dark, Qt6ctDark, ForcedDark}) {
            Desktop d;
            d.folder = m_dir.filePath(QString(desktop).replace(QLatin1Char(' '), QLatin1Char('-')));
            QVERIFY(QDir().mkpath(d.folder));
            const QProcessEnvironment env = environmentFor(desktop, d.folder, &d.skipped);
            m_desktops.insert(desktop, d);
            if (!d.skipped.isEmpty())
                continue;
            auto copy = std::make_unique<QProcess>();
            copy->setProcessEnvironment(env);
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copy->start(QCoreApplication::applicationFilePath(), {});
            running.push_back({desktop, std::move(copy)});
        }
        for (Running &r : running) {
            QVERIFY2(r.copy->waitForFinished(60000), qPrintable(r.desktop));
            QVERIFY2(
                r.copy->exitStatus() == QProcess::NormalExit && r.copy->exitCode() == 0,
                qPrintable(r.desktop + QStringLiteral(": the grabbing copy ended with %1").arg(r.copy->exitCode())));
            Desktop &d = m_desktops[r.desktop];
            QFile shots(d.folder + QLatin1Char('/') + QLatin1String(ShotsFile));
            QVERIFY2(shots.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(r.desktop));
            d.shots = QString::fromUtf8(shots.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(!d.shots.isEmpty(), qPrintable(r.desktop));
        }
    }

    // The desktops are dark indeed, or the test would prove nothing: the
    // colours the desktop gave before the program set its own (for the forced
    // palette, the one forced after).
    void shouldHaveGivenTheApplicationADarkPalette_data()
    {
        QTest::addColumn<QString>("desktop");
        for (const QString &desktop : {Gtk3Dark, Qt6ctDark, ForcedDark})
            QTest::newRow(qPrintable(desktop)) << desktop;
    }
    void shouldHaveGivenTheApplicationADarkPalette()
    {
        QFETCH(QString, desktop);
        if (!tried(desktop))
            return;
        const std::optional<QPalette> seen = desktopPalette(m_desktops.value(desktop));
        QVERIFY(seen);
        const QColor window = seen->color(QPalette::Active, QPalette::Window);
        const QColor text = seen->color(QPalette::Active, QPalette::WindowText);
        QVERIFY2(window.lightness() < 100 && text.lightness() > 180, qPrintable(window.name() + ' ' + text.name()));
    }

    // The program's own scheme is the one a plain desktop gives Fusion, but
    // for the console's greyed disabled text: on a plain desktop the program
    // looks as it always has.
    void shouldKeepThePlainDesktopsScheme()
    {
        const std::optional<QPalette> plain = desktopPalette(m_desktops.value(Plain));
        QVERIFY(plain);
        const QPalette own = tavo::console::ownPalette();
        const QList<QPalette::ColorRole> greyed{QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
        const QColor disabledText(tavo::console::DisabledText.r, tavo::console::DisabledText.g,
                                  tavo::console::DisabledText.b);
        QStringList differing;
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                if (r == QPalette::NoRole)
                    continue;
                const QColor expected =
                    g == QPalette::Disabled && greyed.contains(r) ? disabledText : plain->color(g, r);
                if (own.color(g, r) != expected)
                    differing << QStringLiteral("group %1 role %2: %3 instead of %4")
                                     .arg(group)
                                     .arg(role)
                                     .arg(own.color(g, r).name(QColor::HexArgb), expected.name(QColor::HexArgb));
            }
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    }

    void shouldShowEveryTextReadably_data() { addRows({kinds::Text, kinds::BoxText}, true); }
    void shouldShowEveryTextReadably()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, grab);
        if (!tried(desktop))
            return;
        const QImage image = grabOf(m_desktops.value(desktop), grab);
        QVERIFY2(!image.isNull(), qPrintable(grab));
        const std::optional<Ink> ink = inkOf(image);
        QVERIFY2(ink, "no text to be seen");
        QVERIFY2(contrast(ink->text, ink->background) >= 4.5, qPrintable(describe(*ink)));
    }

    // Where the program sets the colours (the window, its menu and its boxes),
    // the pixels are those of a plain desktop. A box's or a menu's font is the
    // desktop's, so there only its colours are compared.
    void shouldLookAsOnAPlainDesktop_data() { addRows({kinds::Text, kinds::Plain, kinds::BoxText, kinds::Box}, false); }
    void shouldLookAsOnAPlainDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, grab);
        QFETCH(QString, kind);
        if (!tried(desktop))
            return;
        const QImage plain = grabOf(m_desktops.value(Plain), grab);
        const QImage themed = grabOf(m_desktops.value(desktop), grab);
        QVERIFY2(!themed.isNull(), qPrintable(grab));
        if (kind == kinds::BoxText || kind == kinds::Box) {
            const std::optional<Ink> plainInk = inkOf(plain);
            const std::optional<Ink> themedInk = inkOf(themed);
            QVERIFY(plainInk && themedInk);
            QVERIFY2(near(plainInk->background, themedInk->background) && near(plainInk->text, themedInk->text),
                     qPrintable(describe(*themedInk) + QStringLiteral(" instead of ") + describe(*plainInk)));
            return;
        }
        const int differing = differenceOf(plain, themed);
        QVERIFY2(
            differing == 0,
            qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(plain.width() * plain.height())));
    }

    // The chosen option button shows a dot, the ticked SELECT box a tick; the
    // others are empty. A mark is what stands out inside the indicator against
    // the window around it, as a dot does: an indicator filled dark reads as
    // chosen.
    void shouldMarkOnlyTheChosenOption_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("other");
        for (const QString &desktop : m_desktops.keys()) {
            QTest::newRow(qPrintable(desktop + QStringLiteral(": optRead"))) << desktop << "optRead chosen"
                                                                             << "optRead not chosen";
            QTest::newRow(qPrintable(desktop + QStringLiteral(": optWrite"))) << desktop << "optWrite chosen"
                                                                              << "optWrite not chosen";
            QTest::newRow(qPrintable(desktop + QStringLiteral(": chkSelect"))) << desktop << "chkSelect ticked"
                                                                               << "chkSelect not ticked";
        }
    }
    void shouldMarkOnlyTheChosenOption()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, chosen);
        QFETCH(QString, other);
        if (!tried(desktop))
            return;
        const Desktop &d = m_desktops.value(desktop);
        const int chosenMark = markOf(grabOf(d, chosen));
        const int otherMark = markOf(grabOf(d, other));
        const QString said = QStringLiteral("a mark of %1 pixels chosen, %2 not").arg(chosenMark).arg(otherMark);
        QVERIFY2(chosenMark >= 10, qPrintable(said));
        QVERIFY2(otherMark == 0, qPrintable(said));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(GrabsInto))
        return grabEverything(argc, argv);
    QCoreApplication app(argc, argv);
    DesktopThemeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_desktoptheme.moc"
