/*
 * Edits a month, day, hour and minute held as one string of two-digit pairs, month first. One
 * table builds the four parts, each a right-aligned field with an UpDown beside it and a
 * TypingGuard on it. edit() passes the value to setValue() and runs the dialog modally. Each
 * showing spreads m_value over the arrows, and OK goes through confirm(), which writes the four
 * positions back into m_value before accepting; any other close makes edit() return nullopt.
 */
#include "issuing/ui/TMonthDayTimeForm.h"

#include "issuing/ui/TypingGuard.h"
#include "issuing/ui/UpDown.h"
#include "platform/ui/ConfirmCancelRow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A typed number must lie in its field's typing range, which for the hour is narrower than the
// arrows' (a typed 0 is refused). The day and minute fields take digits of the main keyboard only.
TypingGuard::Rule typingRule(int low, int high, bool mainKeyboardOnly) {
    // Only a digit or Backspace/Delete may change the field, and a change made without a key (code
    // 0, empty text) is always refused, so pasting never stands. A removal is still range-checked:
    // in the hour field, deleting the 1 of "10" leaves "0", below the typing low of 1, so it is
    // undone.
    return [=](const TypingGuard::Key& key, const QString&, const QString& after) {
        const bool digit = key.isDigit() && !(mainKeyboardOnly && key.keypad);
        if (!digit && !key.isBackspace())
            return false;
        const QString t = after.trimmed();
        // An empty field stands, so a part can be cleared and retyped; position() then falls back
        // to the arrows' last position.
        if (t.isEmpty())
            return true;
        bool ok = false;
        const int n = t.toInt(&ok);
        // Example: the minute field holds "6" and 7 is typed, giving "67", which is above 59, so
        // the text goes back to "6".
        return ok && n >= low && n <= high;
    };
}
} // namespace

TMonthDayTimeForm::TMonthDayTimeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TMonthDayTimeForm"));
    setWindowTitle(QStringLiteral("月、日、时、分"));
    setModal(true);
    auto* grid = new QGridLayout;
    // Holds the addresses of the member pointers so the loop can fill them. The arrow range bounds
    // stepping and the value read back, and the typing range bounds only what may be typed.
    struct Field {
        QLineEdit** editor;
        UpDown** arrows;
        const char* name; // of the editor and its arrows
        const char* label;
        int low, high;         // arrows
        int typeLow, typeHigh; // typing
        bool mainKeyboardOnly;
    };
    const Field fields[] = {{&monthEditor, &monthArrows, "month", "月", 1, 12, 1, 12, false},
                            {&dayEditor, &dayArrows, "day", "日", 1, 31, 1, 31, true},
                            {&hourEditor, &hourArrows, "hour", "时", 0, 24, 1, 24, false},
                            {&minuteEditor, &minuteArrows, "minute", "分", 0, 59, 0, 59, true}};
    int column = 0;
    for (const Field& f : fields) {
        auto* editor = new QLineEdit(this);
        editor->setObjectName(QString::fromLatin1(f.name) + QStringLiteral("Editor"));
        editor->setAccessibleName(QString::fromUtf8(f.label));
        editor->setAlignment(Qt::AlignRight);
        editor->setFixedWidth(40);
        auto* arrows = new UpDown(this);
        arrows->setObjectName(QString::fromLatin1(f.name) + QStringLiteral("Arrows"));
        arrows->setAssociate(editor);
        arrows->setRange(f.low, f.high);
        auto* guard = new TypingGuard(editor, this);
        guard->setRule(typingRule(f.typeLow, f.typeHigh, f.mainKeyboardOnly));
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(editor);
        box->addWidget(arrows);
        // Each field takes two grid columns, the field with its arrows and then its label, so
        // month takes columns 0 and 1 and minute takes 6 and 7.
        grid->addLayout(box, 0, column++);
        grid->addWidget(new QLabel(QString::fromUtf8(f.label), this), 0, column++);
        *f.editor = editor;
        *f.arrows = arrows;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    connect(okButton, &QPushButton::clicked, this, &TMonthDayTimeForm::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<QString> TMonthDayTimeForm::edit(const QString& value) {
    setValue(value);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_value;
}

void TMonthDayTimeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    showValue();
}

void TMonthDayTimeForm::showValue() {
    // A value that is not eight digits shows the lowest position in the fields it lacks.
    UpDown* arrows[] = {monthArrows, dayArrows, hourArrows, minuteArrows};
    // A missing or non-numeric pair reads as 0, which setPosition() clamps into the range: "0315"
    // gives month 3, day 15, hour 0 and minute 0, and an empty value gives month 1 and day 1.
    for (int i = 0; i < 4; ++i)
        arrows[i]->setPosition(m_value.mid(2 * i, 2).toInt());
    monthEditor->setFocus();
}

void TMonthDayTimeForm::confirm() {
    QString value;
    for (const UpDown* arrows : {monthArrows, dayArrows, hourArrows, minuteArrows})
        value += QStringLiteral("%1").arg(arrows->position(), 2, 10, QLatin1Char('0'));
    m_value = value;
    accept();
}
