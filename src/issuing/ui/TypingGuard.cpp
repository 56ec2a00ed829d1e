/*
 * Guards a QLineEdit or a QPlainTextEdit, exactly one of which is set by the constructor. The
 * event filter records the key and snapshots text, caret and anchor on every key press. The edit's
 * change signal then hands key, old text and new text to the rule. An accepted change becomes the
 * new "before"; a refused one is put back by restore(). m_quiet keeps the plain editor's
 * textChanged, which also fires for the program's own changes, from judging setText() and
 * restore().
 */
#include "issuing/ui/TypingGuard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

bool TypingGuard::Key::isDigit() const {
    // Only a single ASCII 0–9 counts, so fullwidth digits are not digits.
    return text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

bool TypingGuard::Key::isBackspace() const {
    return code == Qt::Key_Backspace || code == Qt::Key_Delete;
}

TypingGuard::TypingGuard(QLineEdit* edit, QObject* parent) : QObject(parent), m_line(edit) {
    m_line->installEventFilter(this);
    m_before = m_line->text();
    // textEdited fires only for the user's edits, never for setText(), so restore() cannot set off
    // another check here.
    connect(m_line, &QLineEdit::textEdited, this, [this] { changed(); });
}

TypingGuard::TypingGuard(QPlainTextEdit* edit, QObject* parent) : QObject(parent), m_plain(edit) {
    m_plain->installEventFilter(this);
    m_before = m_plain->toPlainText();
    connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_quiet)
            changed();
    });
}

QString TypingGuard::text() const {
    return m_line ? m_line->text() : m_plain->toPlainText();
}

int TypingGuard::caret() const {
    return m_line ? m_line->cursorPosition() : m_plain->textCursor().position();
}

int TypingGuard::anchor() const {
    if (m_plain)
        return m_plain->textCursor().anchor();
    if (!m_line->hasSelectedText())
        return m_line->cursorPosition();
    // The anchor is the end of the selection away from the cursor. Selecting "bc" in "abcd" left
    // to right leaves the cursor at 3 with selectionStart 1, giving 1; selecting right to left
    // leaves the cursor at 1, giving 3.
    return m_line->cursorPosition() == m_line->selectionStart() ? m_line->selectionEnd()
                                                                : m_line->selectionStart();
}

void TypingGuard::remember() {
    m_before = text();
    m_caretBefore = caret();
    m_anchorBefore = anchor();
}

void TypingGuard::setText(const QString& text) {
    m_quiet = true;
    if (m_line) {
        m_line->setText(text);
        m_line->setCursorPosition(int(text.size()));
    } else {
        m_plain->setPlainText(text);
        m_plain->moveCursor(QTextCursor::End);
    }
    m_quiet = false;
    m_before = text;
    m_caretBefore = m_anchorBefore = int(text.size());
    // Clearing the pending key keeps a later change made without a key from being charged to a key
    // pressed before this setText().
    m_pending = false;
    m_typed = false;
    m_key = Key();
}

bool TypingGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Every key press, including arrows and shortcuts that change nothing, overwrites the key
        // and the snapshot. The key is never consumed; judging waits for the change it makes.
        m_key = Key{key->key(), key->text(), key->modifiers().testFlag(Qt::KeypadModifier)};
        remember();
        m_pending = true;
        m_typed = true;
    }
    return QObject::eventFilter(watched, event);
}

void TypingGuard::changed() {
    // The pending key is used once, so a second change with no new press, such as a paste from the
    // menu, is judged with an empty Key of code 0.
    const Key key = m_pending ? m_key : Key();
    m_pending = false;
    const QString after = text();
    if (!m_rule || m_rule(key, m_before, after)) {
        remember();
        return;
    }
    restore();
}

void TypingGuard::restore() {
    m_quiet = true;
    if (m_line) {
        m_line->setText(m_before);
        if (m_anchorBefore == m_caretBefore)
            m_line->setCursorPosition(m_caretBefore);
        else
            m_line->setSelection(m_anchorBefore, m_caretBefore - m_anchorBefore);
    } else {
        m_plain->setPlainText(m_before);
        const int size = int(m_before.size());
        QTextCursor c = m_plain->textCursor();
        // Positions are clamped to the restored text's length.
        c.setPosition(std::min(m_anchorBefore, size));
        c.setPosition(std::min(m_caretBefore, size), QTextCursor::KeepAnchor);
        m_plain->setTextCursor(c);
    }
    m_quiet = false;
}
