#include "console/events.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace tavo::console::events {

namespace {
bool isReturn(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The keys with which a focused, closed box steps to another entry. Home and
// End move the text cursor of an editable box instead.
bool stepsThroughTheList(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
    }
}

bool isOperatorInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: return true;
    default: return false;
    }
}
} // namespace

ListPicks *ListPicks::of(QComboBox *box)
{
    if (auto *existing = box->findChild<ListPicks *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ListPicks(box);
}

ListPicks::ListPicks(QComboBox *box) : QObject(box), m_box(box), m_edit(box->lineEdit())
{
    // A box that took the focus from the wheel would then let the wheel pick.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(this);
    if (m_edit)
        m_edit->installEventFilter(this);
    // The open list: the view, the area it draws its entries in, and the
    // popup frame around it, whichever of them the keys and the mouse reach.
    QAbstractItemView *view = box->view();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    if (QWidget *popup = view->parentWidget())
        popup->installEventFilter(this);
    connect(box, &QComboBox::activated, this, [this](int) {
        if (m_mayPick)
            emit picked();
    });
    // An entry's accessible action ("Toggle") only selects its row or clears
    // it; the list neither closes nor reports anything. The mouse and the keys
    // in the list move the current entry along with the selection, at once,
    // so a selection change the current entry does not follow is that action.
    // A single-selection list ignores the action on the entry highlighted (it
    // keeps one row selected), so the entry shown could not be chosen again
    // that way; extended selection lets the action clear it, while plain
    // pointer and key moves still select one row as before.
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QItemSelectionModel *selection = view->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, &ListPicks::noteChosenRow);
    connect(selection, &QItemSelectionModel::currentChanged, this, [this] { m_chosenRow = -1; });
}

void ListPicks::noteChosenRow(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Showing the list selects its current entry before the list is visible.
    if (!m_box->view()->isVisible())
        return;
    const QModelIndexList rows = selected.isEmpty() ? deselected.indexes() : selected.indexes();
    if (rows.isEmpty())
        return;
    m_chosenRow = rows.first().row();
    QMetaObject::invokeMethod(this, &ListPicks::takeChosenRow, Qt::QueuedConnection);
}

void ListPicks::takeChosenRow()
{
    const int row = std::exchange(m_chosenRow, -1);
    if (row < 0 || row >= m_box->count() || !m_box->view()->isVisible())
        return;
    // As a click on the entry: the list closes, the box shows the entry (a
    // typed text too gives way to it), and the pick is reported.
    m_box->hidePopup();
    m_box->setCurrentIndex(row);
    m_box->setEditText(m_box->itemText(row));
    emit picked();
}

bool ListPicks::eventFilter(QObject *watched, QEvent *event)
{
    // Only input and focus matter here. Other events also come while the box
    // is being destroyed, when it is no longer a combo box to ask anything.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::FocusOut: break;
    default: return false;
    }
    if (watched == m_box)
        return filterBoxEvent(event);
    if (watched == m_edit)
        return isReturn(event); // Return would take a typed text as a pick
    // Whatever the operator does in the open list: the list itself knows
    // which of it chooses an entry.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
        event->type() == QEvent::MouseButtonRelease)
        m_mayPick = true;
    return false;
}

bool ListPicks::filterBoxEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: m_mayPick = stepsThroughTheList(event); return isReturn(event);
    case QEvent::Wheel:
        if (!m_box->hasFocus()) {
            m_mayPick = false;
            event->ignore(); // on to the form under the box
            return true;
        }
        m_mayPick = true;
        return false;
    case QEvent::FocusOut:
        // Leaving the box, or opening its list, finishes the typed text.
        m_mayPick = false;
        return false;
    default: return false;
    }
}

OptionChoices *OptionChoices::of(QAbstractButton *button)
{
    if (auto *existing = button->findChild<OptionChoices *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new OptionChoices(button);
}

OptionChoices::OptionChoices(QAbstractButton *button) : QObject(button), m_button(button), m_wasOn(button->isChecked())
{
    button->installEventFilter(this);
    connect(button, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            emit chosen();
        else
            m_wasOn = false;
    });
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_wasOn)
            emit chosen();
        m_wasOn = m_button->isChecked();
    });
}

bool OptionChoices::eventFilter(QObject *, QEvent *event)
{
    // Every click by the operator starts with input on the button itself, or
    // with an arrow key on the option chosen before, which is then turned off.
    if (isOperatorInput(event))
        m_wasOn = m_button->isChecked();
    return false;
}

EnterPresses *EnterPresses::of(QPushButton *button)
{
    if (auto *existing = button->findChild<EnterPresses *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new EnterPresses(button);
}

EnterPresses::EnterPresses(QPushButton *button) : QObject(button), m_button(button)
{
    button->installEventFilter(this);
}

bool EnterPresses::eventFilter(QObject *, QEvent *event)
{
    if (!isReturn(event))
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Ctrl+Enter and the like are not a press of the button.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (!key->isAutoRepeat() && m_button->isEnabled())
        m_button->click();
    return true;
}

} // namespace tavo::console::events
