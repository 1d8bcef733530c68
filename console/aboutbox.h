#pragma once

#include "core/appfolders.h"

#include <QDialog>

#include <memory>

namespace Ui {
class AboutBox;
}

namespace tavo::console {

// The About box: modeless, one at a time; OK, Enter and Esc close it. It
// shows the program's version and where its settings and log are.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const core::AppFolders &folders, QWidget *parent = nullptr);
    ~AboutBox() override;

    // Shows the one About box of the given window, creating it when needed,
    // and brings it to the front.
    static AboutBox *showFor(QWidget *owner, const core::AppFolders &folders);

private:
    std::unique_ptr<Ui::AboutBox> m_ui;
};

} // namespace tavo::console
