/*
 * A modal dialog that collects one change for a group of template items: values for seven shared
 * parameters, or a copy or a delete of the whole group. Each time it is shown, reset empties the
 * grid and the pending GroupChange, so nothing from an earlier use carries over. The confirm, copy
 * and delete buttons record their action in m_change and accept. The caller reads change() and
 * lastFont() once exec returns Accepted. Values stay texts, one per row, and a row left empty is
 * passed on as an empty string.
 */
#include "templates/ui/TAttrChangForm.h"

#include "platform/ui/Prompter.h"
#include "templates/RenderEngine.h"
#include "templates/TextAlignment.h"
#include "templates/ui/ParameterGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Row numbers follow the order of the labels set in the constructor, so LeftRow is 横向位置 and
// AlignmentRow is 打印对齐.
enum Row { LeftRow, TopRow, WidthRow, HeightRow, FontRow, SpacingRow, AlignmentRow };
}

TAttrChangForm::TAttrChangForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAttrChangForm"));
    setWindowTitle(QStringLiteral("组修改子项参数"));
    setModal(true);
    setFixedSize(439, 232);
    auto* layout = new QVBoxLayout(this);
    changeGrid = new ParameterGrid(this, 2);
    changeGrid->setObjectName(QStringLiteral("changeGrid"));
    layout->addWidget(changeGrid);
    textEditor = changeGrid->edit();
    choiceEditor = changeGrid->combo();
    textEditor->setObjectName(QStringLiteral("textEditor"));
    choiceEditor->setObjectName(QStringLiteral("choiceEditor"));
    changeGrid->setLabels(
        QString::fromUtf8("横向位置|纵向位置|宽度|高度|字体|字间距|打印对齐").split(QLatin1Char('|')));

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const QString& text,
                                        void (TAttrChangForm::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("okButton", QStringLiteral("确 认"), &TAttrChangForm::confirm);
    // Enter confirms once no cell is being edited; an open editor takes Enter itself.
    findChild<QPushButton*>(QStringLiteral("okButton"))->setDefault(true);
    // Every row but FontRow (4) and AlignmentRow (6) takes typing. Those two open a font picker
    // and a list instead.
    changeGrid->setTypingRows({0, 1, 2, 3, 5});
    changeGrid->setAccessibleName(QStringLiteral("选中项目的共同修改"));
    button("copyButton", QStringLiteral("拷 贝"), &TAttrChangForm::copyItems);
    button("deleteButton", QStringLiteral("删 除"), &TAttrChangForm::deleteItems);
    button("cancelButton", QStringLiteral("取 消"), &TAttrChangForm::cancel);
    layout->addLayout(buttons);

    // A typed text or a chosen entry is stored in the row as it comes. This dialog does not check
    // it.
    connect(changeGrid, &ParameterGrid::valueDoubleClicked, this, &TAttrChangForm::editRow);
    connect(changeGrid, &ParameterGrid::textCommitted, this,
            [this](int row, const QString&, const QString& text) { changeGrid->setValue(row, text); });
    connect(changeGrid, &ParameterGrid::entryChosen, this,
            [this](int row, int, const QString& text) { changeGrid->setValue(row, text); });
}

// The reset runs after the base show event, so each exec starts from an empty grid and an empty
// change.
void TAttrChangForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    reset();
}

void TAttrChangForm::reset() {
    changeGrid->hideEditors();
    textEditor->clear();
    choiceEditor->clear();
    changeGrid->clearValues();
    changeGrid->setCurrentCell(0, 1);
    m_change = CanvasEditing::GroupChange();
}

void TAttrChangForm::editRow(int row) {
    switch (row) {
    case FontRow: {
        // The picker starts from m_lastFont, which the caller may set, and keeps the chosen font
        // so the next edit starts from it. Cancelling the picker leaves the row as it was.
        const std::optional<QFont> font = Prompter::instance().pickFont(this, m_lastFont);
        if (font) {
            m_lastFont = *font;
            changeGrid->setValue(row, FontToText(*font));
        }
        break;
    }
    case AlignmentRow: {
        // An empty entry is appended so the alignment can be cleared. An empty row value matches
        // that last entry, and a text that is not listed makes indexOf return -1, which max turns
        // into entry 0.
        const QStringList entries = TextAlignment::texts() << QString();
        const int current = std::max<int>(0, entries.indexOf(changeGrid->value(row)));
        changeGrid->openComboEditor(row, entries, current, false);
        break;
    }
    default:
        // Every remaining row takes digits only.
        changeGrid->openTextEditor(row, ParameterGrid::Keys::Digits);
        break;
    }
}

void TAttrChangForm::confirm() {
    // Any open cell editor is closed before the rows are read.
    changeGrid->hideEditors();
    m_change.action = CanvasEditing::GroupChange::Change;
    m_change.values.clear();
    // One text per grid row in row order, so values[AlignmentRow] is the alignment row's text.
    for (int r = 0; r < changeGrid->rowCount(); ++r)
        m_change.values << changeGrid->value(r);
    const QString alignment = changeGrid->value(AlignmentRow);
    // The alignment text becomes its index in TextAlignment::texts(); for example, the second
    // listed text becomes "1". An empty row stays empty.
    m_change.values[AlignmentRow] =
        alignment.isEmpty() ? QString() : QString::number(TextAlignment::texts().indexOf(alignment));
    accept();
}

void TAttrChangForm::cancel() {
    reject();
}

void TAttrChangForm::copyItems() {
    // Only the action is set. The values stay as reset left them.
    m_change.action = CanvasEditing::GroupChange::Copy;
    accept();
}

void TAttrChangForm::deleteItems() {
    // Declining the question closes the whole dialog as rejected instead of returning to it.
    if (!Prompter::instance().question(this, QStringLiteral("确认要删除选择的所有的子项目吗？"))) {
        reject();
        return;
    }
    m_change.action = CanvasEditing::GroupChange::Delete;
    accept();
}
