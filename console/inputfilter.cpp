/*
 * Keeps the edit field of a hex box to short upper-case hex text by looking at its events before
 * the field does. Single keys are judged by the rule and either passed on or swallowed, while
 * pasted and composed text is first cut down to what the rule admits and then put in by the filter
 * itself. Both ways count the whole present text, so a selection makes no room. Drops are refused,
 * and the standard context menu appears with its paste entry rerouted. Each filter is a child of
 * its field and lives as long as it does.
 */
#include "console/inputfilter.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace tavo::console {

namespace {
constexpr QChar Backspace(8);

// Editing commands that bring no new character into the field: they only
// copy, remove or go back to an earlier text of the field.
bool isEditCommand(const QKeyEvent *event)
{
    // Paste is not in the list because filterKey() has dealt with it before it asks here.
    for (QKeySequence::StandardKey k :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo}) {
        if (event->matches(k))
            return true;
    }
    return false;
}
} // namespace

bool HexRule::allows(QChar c) const
{
    // Lower case is refused, not converted: with highest at F, "A" passes and "a" does not.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= highest);
}

bool HexRule::acceptsKey(const QString &current, QChar key) const
{
    if (key == Backspace)
        return true;
    if (current.size() >= length)
        return false;
    return allows(key);
}

QString HexRule::admit(const QString &current, const QString &inserted) const
{
    QString admitted;
    qsizetype size = current.size();
    // Refused characters take no room. With length 2 and "1" in the field, "xA7" gives "A": x is
    // skipped, A fills the field and 7 is cut off.
    for (QChar c : inserted) {
        if (size >= length)
            break;
        if (allows(c)) {
            admitted += c;
            ++size;
        }
    }
    return admitted;
}

InputFilter::InputFilter(HexRule rule, QLineEdit *field) : QObject(field), m_rule(rule), m_edit(field)
{
    field->installEventFilter(this);
    field->setAcceptDrops(false);
}

InputFilter::InputFilter(HexRule rule, QComboBox *field) : QObject(field), m_rule(rule), m_edit(field->lineEdit())
{
    // Keys reach the box itself as well as its edit field, which the box
    // passes them on to directly.
    field->installEventFilter(this);
    if (m_edit) {
        m_edit->installEventFilter(this);
        m_edit->setAcceptDrops(false);
    }
}

bool InputFilter::eventFilter(QObject *watched, QEvent *event)
{
    // A combo box that is not editable has no edit field, so its events pass untouched.
    if (!m_edit)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: return filterKey(static_cast<QKeyEvent *>(event));
    case QEvent::ContextMenu:
        if (watched != m_edit)
            return false;
        showContextMenu(static_cast<QContextMenuEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the selection where the platform has one.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched != m_edit || mouse->button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        // The text goes in where the pointer is. Without a selection, insert() has nothing to
        // replace there.
        m_edit->setCursorPosition(m_edit->cursorPositionAt(mouse->position().toPoint()));
        m_edit->deselect();
        insertAdmitted(QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: event->ignore(); return true;
    case QEvent::InputMethod: {
        auto *input = static_cast<QInputMethodEvent *>(event);
        // Text still being composed is not yet part of the field's text, so the field handles it
        // alone.
        if (input->commitString().isEmpty())
            return false;
        QInputMethodEvent admitted(input->preeditString(), input->attributes());
        const QString current = m_edit->isEnabled() && !m_edit->isReadOnly() ? m_edit->text() : QString();
        admitted.setCommitString(m_rule.admit(current, input->commitString()), input->replacementStart(),
                                 input->replacementLength());
        // Straight to the field, past this filter.
        static_cast<QObject *>(m_edit)->event(&admitted);
        return true;
    }
    default: return false;
    }
}

bool InputFilter::filterKey(QKeyEvent *event)
{
    if (!m_edit->isEnabled() || m_edit->isReadOnly())
        return false; // the field takes no keys anyway
    // Tested first, since Shift+Insert carries no character and would otherwise pass below as a
    // cursor key and paste unfiltered.
    if (event->matches(QKeySequence::Paste)) {
        insertAdmitted(QGuiApplication::clipboard()->text());
        return true;
    }
    // Tab carries a character of its own; judged by the rule it would be swallowed and the focus
    // could not leave the field.
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return false;
    default: break;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || isEditCommand(event))
        return false; // no character: cursor keys and the like
    if (typed.size() == 1)
        return !m_rule.acceptsKey(m_edit->text(), typed.front());
    insertAdmitted(typed);
    return true;
}

void InputFilter::insertAdmitted(const QString &text)
{
    if (!m_edit->isEnabled() || m_edit->isReadOnly())
        return;
    const QString admitted = m_rule.admit(m_edit->text(), text);
    // insert() removes the selected text first, so a call with nothing admitted would still delete
    // the selection.
    if (!admitted.isEmpty())
        m_edit->insert(admitted);
}

void InputFilter::showContextMenu(QContextMenuEvent *event)
{
    QMenu *menu = m_edit->createStandardContextMenu();
    // Looked up in Qt's own translation context, so the comparison holds in whatever language the
    // menu is shown.
    const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
    bool pasteFound = false;
    for (QAction *action : menu->actions()) {
        // A shortcut may follow the caption after a tab: "&Paste\tCtrl+V" is compared as "&Paste".
        if (action->text().section(QLatin1Char('\t'), 0, 0) != pasteText)
            continue;
        // Without this the field's own paste would run beside the filtered one.
        QObject::disconnect(action, &QAction::triggered, m_edit, nullptr);
        connect(action, &QAction::triggered, this, [this] { insertAdmitted(QGuiApplication::clipboard()->text()); });
        pasteFound = true;
    }
    if (!pasteFound) {
        // A menu whose paste entry cannot be told apart could paste anything.
        delete menu;
        return;
    }
    // popup() returns while the menu is still open, so the menu has to delete itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace tavo::console
