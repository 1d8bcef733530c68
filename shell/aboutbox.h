#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutBox;
}

namespace tavo {

// The About box: modeless, one at a time; OK, Enter and Esc close it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    ~AboutBox() override;

    // Shows the one About box of the given window, creating it when needed,
    // and brings it to the front.
    static AboutBox *showFor(QWidget *owner);

private:
    std::unique_ptr<Ui::AboutBox> m_ui;
};

} // namespace tavo
