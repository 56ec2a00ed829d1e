/*
 * A modal dialog for editing one calculation formula. setFormula() must come first: it loads the
 * text and the item names that may appear in it. The operator types only figures, operators and
 * the point, and adds names by choosing them from the selector. confirm() checks the text against
 * those names with ItemRelations::validateFormula; a failure warns and leaves the dialog open, and
 * a success keeps the checked formula and accepts.
 */
#include "templates/ui/TSetCalWayForm.h"

#include "platform/ui/ConfirmCancelRow.h"
#include "platform/ui/Prompter.h"
#include "templates/ItemRelations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TSetCalWayForm::TSetCalWayForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSetCalWayForm"));
    setWindowTitle(QStringLiteral("计算方法"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    formulaEditor = new QPlainTextEdit(this);
    formulaEditor->setObjectName(QStringLiteral("formulaEditor"));
    formulaEditor->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter sees each key press before the editor does, so Enter and disallowed characters
    // never reach the text.
    formulaEditor->installEventFilter(this);
    layout->addWidget(formulaEditor);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("插入的子项名称:"), this));
    entrySelector = new QComboBox(this);
    entrySelector->setObjectName(QStringLiteral("entrySelector"));
    row->addWidget(entrySelector, 1);
    layout->addLayout(row);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    // Otherwise Qt makes Cancel the default button while it has focus, and Enter would then
    // cancel.
    buttons.cancel->setAutoDefault(false);
    formulaEditor->setAccessibleName(QStringLiteral("计算方法"));
    entrySelector->setAccessibleName(QStringLiteral("插入的子项名称"));
    connect(buttons.ok, &QPushButton::clicked, this, &TSetCalWayForm::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on the operator's choice, so the clearing and refilling in setFormula()
    // insert nothing.
    connect(entrySelector, &QComboBox::activated, this, &TSetCalWayForm::insertEntry);
    resize(420, 220);
}

void TSetCalWayForm::setFormula(const QString& formula, const QStringList& entries) {
    m_entries = entries;
    m_formula = formula;
    formulaEditor->setPlainText(formula);
    entrySelector->clear();
    entrySelector->addItems(entries);
    // No name starts as current, so choosing even the first name counts as a choice and inserts
    // it.
    entrySelector->setCurrentIndex(-1);
}

void TSetCalWayForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    formulaEditor->setFocus();
    formulaEditor->moveCursor(QTextCursor::End);
}

bool TSetCalWayForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == formulaEditor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A formula is one line: Enter confirms it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            confirm();
            return true;
        }
        // Any printable character outside the allowed set is swallowed. For example "a", "(" and
        // "/" are dropped and "7" or "*" pass through.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Names come only from the list; typed are figures, operators and the point.
        // Keys that type nothing (Backspace, Esc, arrows) keep their own meaning.
        if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7f &&
            !QStringLiteral("0123456789*+-.").contains(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSetCalWayForm::insertEntry(int index) {
    // Guards against a choice that carries no row.
    if (index < 0)
        return;
    // The name goes in at the editor's cursor. Focus then returns to the editor so typing can go
    // on.
    formulaEditor->insertPlainText(entrySelector->itemText(index));
    formulaEditor->setFocus();
}

void TSetCalWayForm::confirm() {
    const QString text = formulaEditor->toPlainText();
    const ItemRelations::FormulaCheck check = ItemRelations::validateFormula(text, m_entries);
    if (!check.ok) {
        Prompter::instance().warning(this, QStringLiteral("算法错误 ！"));
        formulaEditor->setFocus();
        QTextCursor c = formulaEditor->textCursor();
        // check.stop is the character position where validation stopped, so the cursor lands at
        // the error.
        c.setPosition(check.stop);
        formulaEditor->setTextCursor(c);
        return;
    }
    // The formula kept is the one the check returns, not the raw editor text.
    m_formula = check.formula;
    accept();
}
