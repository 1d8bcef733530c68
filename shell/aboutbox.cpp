/*
 * Builds a fixed-size dialog from its generated form and hands it out through showFor, which keeps
 * a guarded pointer to a single modeless instance. Closing the dialog deletes it and clears that
 * pointer, so the next showFor builds a new one.
 */
#include "aboutbox.h"

#include "display.h"
#include "ui_aboutbox.h"
#include "widgetcolours.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace tavo {

AboutBox::AboutBox(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutBox>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Read after setupUi, so the form's size is the one frozen.
    setFixedSize(size());
    setAttribute(Qt::WA_DeleteOnClose);

    console::setBackground(this, colours::LightGrey);
    console::setBackground(m_ui->Line1, colours::Grey);

    m_ui->lblTitle->setFont(QFont(QStringLiteral("Arial"), 18));
    m_ui->Image1->setPixmap(QPixmap(QStringLiteral(":/images/emblem.png")));
    // Enter presses the default button; Esc rejects, which closes the box too.
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

AboutBox::~AboutBox() = default;

AboutBox *AboutBox::showFor(QWidget *owner)
{
    static QPointer<AboutBox> box;
    if (!box) {
        box = new AboutBox(owner);
        // Centred only on creation: a box the user has moved stays put when shown again.
        if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
            box->move(screen->availableGeometry().center() - box->rect().center());
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace tavo
