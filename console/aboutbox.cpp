#include "console/aboutbox.h"

#include "console/centreonscreen.h"
#include "console/consoletexts.h"
#include "console/display.h"
#include "console/widgetcolours.h"
#include "tavoversion.h"
#include "ui_aboutbox.h"

#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>

namespace tavo::console {

namespace {
// A long path loses its middle on screen; the tooltip keeps it whole, and the
// text can be selected and copied. The path takes the width the rest of the
// box gives it, so the box is laid out before this.
void showPath(QLabel *label, const QString &caption, const QString &path)
{
    const QString whole = caption + QDir::toNativeSeparators(path);
    label->setText(label->fontMetrics().elidedText(whole, Qt::ElideMiddle, label->contentsRect().width()));
    label->setToolTip(whole);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}
} // namespace

AboutBox::AboutBox(const core::AppFolders &folders, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AboutBox>())
{
    m_ui->setupUi(this);
    m_ui->lblVersion->setText(texts::VersionLine.arg(QString::fromLatin1(build::Version)));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    console::setOwnPalette(this);
    console::setBackground(this, console::colours::LightGrey);
    console::setBackground(m_ui->Line1, console::colours::Grey);

    m_ui->lblTitle->setFont(QFont(QStringLiteral("Arial"), 18));
    m_ui->Image1->setPixmap(QPixmap(QStringLiteral(":/images/emblem.png")));
    // The box takes the size its texts need in the fonts at hand (its layout
    // fixes it there); the paths then fit into the width that gives.
    layout()->activate();
    showPath(m_ui->lblSettingsFile, texts::SettingsFileCaption, folders.iniPath);
    showPath(m_ui->lblLogFile, texts::LogFileCaption, folders.logPath);
    // Enter presses the default button; Esc rejects, which closes the box too.
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

AboutBox::~AboutBox() = default;

AboutBox *AboutBox::showFor(QWidget *owner, const core::AppFolders &folders)
{
    static QPointer<AboutBox> box;
    if (!box) {
        box = new AboutBox(folders, owner);
        console::centreOnScreen(box, owner ? owner->screen() : QGuiApplication::primaryScreen());
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace tavo::console
