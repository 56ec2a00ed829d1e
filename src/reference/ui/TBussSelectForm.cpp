/*
 * Picks one record from a search. Each Select method passes a kind and a caption to choose(),
 * which runs RecordSearch::lookup on the text, fills the grid with the candidates under the found
 * column names, and copies the chosen row into values. One candidate is taken without showing the
 * dialog, several open it modally, and none returns -1. Column widths come from
 * ColumnFit::selectionWidths after filling and again on show, once the viewport has its final
 * width.
 */
#include "reference/ui/TBussSelectForm.h"

#include "platform/ui/ConfirmCancelRow.h"
#include "reference/ColumnFit.h"
#include "reference/RecordValues.h"
#include "reference/ui/RecordGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

TBussSelectForm::TBussSelectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TBussSelectForm"));
    candidateList = RecordGrid::create(this, 18, RecordGridDelegate::Style::Selection, true);
    candidateList->setObjectName(QStringLiteral("candidateList"));
    candidateList->setFont(QFont(QStringLiteral("宋体"), 9));
    candidateList->setShowGrid(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(candidateList, 1);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    cancelButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The current row is drawn in its own colours; repaint when it moves.
    connect(candidateList, &QTableWidget::currentCellChanged, candidateList->viewport(),
            qOverload<>(&QWidget::update));
    resize(720, 360);
}

int TBussSelectForm::SelectOwnAccount(QStringList& values, QStringList& names) {
    return choose(RecordSearch::Kind::OwnAccount, QStringLiteral("本单位信息选择"), QString(), values, names);
}

int TBussSelectForm::SelectBusinessUnit(const QString& text, QStringList& values, QStringList& names) {
    return choose(RecordSearch::Kind::BusinessUnit, QStringLiteral("业务单位选择"), text, values, names);
}

int TBussSelectForm::SelectContact(const QString& text, QStringList& values, QStringList& names) {
    return choose(RecordSearch::Kind::Contact, QStringLiteral("联系人选择"), text, values, names);
}

int TBussSelectForm::SelectPurpose(const QString& text, QStringList& values, QStringList& names) {
    return choose(RecordSearch::Kind::Purpose, QStringLiteral("票据用途选择"), text, values, names);
}

int TBussSelectForm::choose(RecordSearch::Kind kind, const QString& caption, const QString& text,
                            QStringList& values, QStringList& names) {
    setWindowTitle(caption);
    const RecordSearch::Lookup found = RecordSearch::lookup(kind, text);
    // names takes the lookup's column names even when the result is -1.
    names = found.names;

    RecordGrid::setHeaders(candidateList, found.names);
    candidateList->setRowCount(int(found.candidates.size()));
    for (int r = 0; r < found.candidates.size(); ++r)
        RecordGrid::setRecord(candidateList, r, {-1, found.candidates.at(r)});
    fitColumns();

    if (found.candidates.isEmpty())
        return -1;
    candidateList->setCurrentCell(0, 0);
    // With exactly one candidate the dialog never opens and that row is returned as chosen;
    // several candidates need the dialog accepted.
    if (found.candidates.size() > 1) {
        candidateList->setFocus();
        if (exec() != QDialog::Accepted)
            return -1;
    }
    const int row = candidateList->currentRow();
    if (row < 0)
        return -1;
    // values gets the candidate's texts at the current row, and the result is 1.
    RecordValues::store(values, found.candidates.at(row));
    return 1;
}

void TBussSelectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The grid has its final width only now; the last column takes what the others leave.
    fitColumns();
}

// Measures the grid's texts in its font and passes the width of one "中" and the viewport's width
// to ColumnFit, then applies one width per returned entry.
void TBussSelectForm::fitColumns() {
    const QFontMetrics fm(candidateList->font());
    const QList<int> widths = ColumnFit::selectionWidths(
        RecordGrid::allTexts(candidateList), [&fm](const QString& s) { return fm.horizontalAdvance(s); },
        fm.horizontalAdvance(QStringLiteral("中")), candidateList->viewport()->width());
    for (int c = 0; c < widths.size(); ++c)
        candidateList->setColumnWidth(c, widths.at(c));
}
