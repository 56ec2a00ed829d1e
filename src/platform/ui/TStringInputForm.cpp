/*
 * A modal single-line input dialog. For names, a "-" is stopped twice: the event filter swallows a
 * typed "-" key press, and the textEdited handler strips any that arrive by paste, keeping the
 * caret in range. On show, the field takes its accessible name from the label and the caret moves
 * to the end. ask builds the form, applies the text mode and returns the text only when the dialog
 * was accepted.
 */
#include "platform/ui/TStringInputForm.h"
#include "platform/ui/ConfirmCancelRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

TStringInputForm::TStringInputForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TStringInputForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    promptLabel = new QLabel(this);
    textEdit = new QLineEdit(this);
    textEdit->installEventFilter(this);
    textEdit->setAccessibleName(QStringLiteral("输入的内容"));
    // Pasted text must not bring a "-" in either.
    connect(textEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_typingName && t.contains(QLatin1Char('-'))) {
            // The caret keeps its old index, clamped to the shorter text; e.g. pasting "a-b" into
            // an empty field leaves "ab" with the caret at 2 rather than 3.
            const int pos = textEdit->cursorPosition();
            QString cleaned = t;
            cleaned.remove(QLatin1Char('-'));
            // setText does not emit textEdited, so this handler does not run again on the cleaned
            // text.
            textEdit->setText(cleaned);
            textEdit->setCursorPosition(std::min<int>(pos, cleaned.size()));
        }
    });
    layout->addWidget(promptLabel);
    layout->addWidget(textEdit);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TStringInputForm::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &TStringInputForm::cancel);
    resize(320, 120);
}

void TStringInputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Read out as what is asked for.
    QString asked = promptLabel->text().trimmed();
    // Trailing full-width or ASCII colons are dropped, so a label such as "Name:" is read out as
    // "Name".
    while (asked.endsWith(QChar(0xff1a)) || asked.endsWith(QLatin1Char(':')))
        asked.chop(1);
    if (!asked.isEmpty())
        textEdit->setAccessibleName(asked);
    // After the focus arrived (which selects all), put the caret after the last character.
    textEdit->setFocus();
    // The zero-delay timer runs after the pending focus handling, so the select-all that focusing
    // does happens first and is then undone.
    QTimer::singleShot(0, this, [this] {
        textEdit->deselect();
        textEdit->setCursorPosition(textEdit->text().size());
    });
}

bool TStringInputForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key press, so the "-" never reaches the line edit.
        if (m_typingName && key->text() == QLatin1String("-"))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TStringInputForm::confirm() {
    accept();
}
void TStringInputForm::cancel() {
    reject();
}

std::optional<QString> TStringInputForm::ask(QWidget* parent, const QString& caption, const QString& label,
                                             const QString& initial, Text text) {
    TStringInputForm form(parent);
    form.m_typingName = text == Text::Name;
    form.setWindowTitle(caption);
    form.promptLabel->setText(label);
    form.textEdit->setText(initial);
    if (text == Text::Password)
        form.textEdit->setEchoMode(QLineEdit::Password);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.textEdit->text();
}
