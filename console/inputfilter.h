#pragma once

#include <QChar>
#include <QObject>
#include <QString>

class QComboBox;
class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;

namespace tavo::console {

// What a hex field lets in: at most `length` characters, each a digit or an
// upper-case letter from "A" up to `highest`.
// Ours, not a QValidator with maxLength: a full field refuses a key even over a selection.
struct HexRule {
    int length = 2;
    QChar highest = QLatin1Char('F');

    bool allows(QChar c) const;
    // Whether a typed character gets into a field holding `current`: backspace
    // always; anything else only below the length (the whole text counts,
    // selected or not) and only when allowed.
    bool acceptsKey(const QString &current, QChar key) const;
    // The part of `inserted` that typing it character by character into a
    // field holding `current` would let through.
    QString admit(const QString &current, const QString &inserted) const;
};

// The key filter of one hex field, watching typed keys and every other way
// text can get in: pasting (Ctrl+V, Shift+Insert, the context menu, the
// middle button) and text from an input method let through what typing the
// same characters would; drops are refused. Text set by the program and
// picks from a combo box's list are not filtered.
// Ours, not a validator: it refuses a paste whole and any edit of a text it finds invalid (the password's start space).
class InputFilter : public QObject {
    Q_OBJECT
public:
    InputFilter(HexRule rule, QLineEdit *field);
    InputFilter(HexRule rule, QComboBox *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool filterKey(QKeyEvent *event);
    void insertAdmitted(const QString &text);
    void showContextMenu(QContextMenuEvent *event);

    HexRule m_rule;
    QLineEdit *m_edit = nullptr;
};

} // namespace tavo::console
