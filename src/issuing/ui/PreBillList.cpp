/*
 * Shows the kept pre-bills of the bill being filled as a table: row 0 is a header row of ordinary
 * cells holding the item names, column 0 holds each pre-bill's number, and each row from 1 on
 * holds one pre-bill. showColumns lays out the header from the bill's items, fill rereads the
 * whole pre-bill table and rewrites every row, and keepBill appends the bill now being filled both
 * to the store and as a new row. m_count is the number of pre-bill rows shown; keepBill,
 * deleteSelected and clearAll all depend on it. The currentCellChanged handler keeps the header
 * row from staying current, and store calls run inside guarded with the window as parent.
 */
#include "issuing/ui/PreBillList.h"

#include "issuing/Approval.h"
#include "issuing/BillInFilling.h"
#include "issuing/Conversion.h"
#include "issuing/PreBillTable.h"
#include "platform/ui/Prompter.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// Height of every row in pixels; the list is never shorter than five rows.
constexpr int kRowHeight = 18;

// Cells of the pre-bill list: the header row and the number column on the window's colour, the
// selected pre-bill in the inactive caption's colours, the others black on white.
class PreBillDelegate : public QStyledItemDelegate {
public:
    // The grid is kept so that paint can ask for its current row: the selected look follows the
    // current row, not the item's own selection state.
    explicit PreBillDelegate(QTableWidget* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data().toString();
        // Fixed cells are the header row and the number column; they are never drawn as selected,
        // even on the current row.
        const bool fixed = index.row() == 0 || index.column() == 0;
        const bool selected = !fixed && index.row() == m_grid->currentRow();
        const QPalette& pal = option.palette;
        QColor fill = Qt::white;
        QColor ink = Qt::black;
        if (fixed) {
            fill = pal.color(QPalette::Window);
            ink = pal.color(QPalette::WindowText);
        } else if (selected) {
            fill = pal.color(QPalette::Inactive, QPalette::Highlight);
            ink = Qt::white;
        }
        painter->save();
        painter->fillRect(option.rect, fill);
        painter->setPen(ink);
        // The text is inset 2 pixels from each side so it does not touch the cell's edges.
        const QRect r = option.rect.adjusted(2, 0, -2, 0);
        painter->drawText(r, Qt::AlignVCenter | (fixed ? Qt::AlignHCenter : Qt::AlignLeft), text);
        painter->restore();
    }

private:
    QTableWidget* m_grid;
};
} // namespace

PreBillList::PreBillList(QWidget* window, const BillInFilling& filling)
    : QTableWidget(window), m_window(window), m_filling(filling) {
    setObjectName(QStringLiteral("preBillList"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate draws every cell, so all of the list's colours come from it rather than from
    // the style.
    setItemDelegate(new PreBillDelegate(this));
    setMinimumHeight(5 * kRowHeight);
    // The picture takes the room the window has beyond the list's.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The header row stays where it is.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int oldRow, int) {
        // When the header row becomes current and pre-bill rows exist, the cursor goes back to the
        // row it came from, or to row 1 if it came from row 0 or from nowhere. For example,
        // pressing up on row 1 gives oldRow 1, so row 1 stays current. The repaint runs on every
        // change because the delegate colours cells by the current row.
        if (row == 0 && rowCount() > 1)
            setCurrentCell(oldRow > 0 ? oldRow : 1, column);
        viewport()->update();
    });

    // Double clicking only emits menuAsked; this menu is shown elsewhere. choosePreBillAction gets
    // no slot here, unlike the delete and clear actions.
    preBillMenu = new QMenu(this);
    choosePreBillAction = preBillMenu->addAction(QStringLiteral("选择预开票"));
    preBillMenu->addSeparator();
    deletePreBillAction =
        preBillMenu->addAction(QStringLiteral("删除预开票"), this, &PreBillList::deleteSelected);
    clearPreBillsAction = preBillMenu->addAction(QStringLiteral("清空预开票"), this, &PreBillList::clearAll);
}

QString PreBillList::table() const {
    return m_filling.entry.preBillTable;
}

void PreBillList::mouseDoubleClickEvent(QMouseEvent*) {
    emit menuAsked();
}

// One column per bill item plus the number column. Two rows leave one blank pre-bill row under the
// header even when there are no pre-bills. clear() also drops the old header texts.
void PreBillList::showColumns() {
    const FilledBill& bill = m_filling.bill;
    clear();
    setColumnCount(bill.count() + 1);
    setRowCount(2);
    setItem(0, 0, new QTableWidgetItem(QStringLiteral("序号")));
    for (int i = 0; i < bill.count(); ++i)
        setItem(0, i + 1, new QTableWidgetItem(bill.items.at(i).name));
}

// valueOf looks up each item's value by name, so both a stored pre-bill's values and the bill now
// being filled can fill a row the same way.
void PreBillList::setRowTexts(int row, int number, int currency,
                              const std::function<QString(const QString&)>& valueOf) {
    setItem(row, 0, new QTableWidgetItem(QString::number(number)));
    const FilledBill& bill = m_filling.bill;
    for (int i = 0; i < bill.count(); ++i) {
        const TemplateItem& it = bill.items.at(i);
        setItem(row, i + 1,
                new QTableWidgetItem(FormatListValue(ValueList::PreBills, it.type, valueOf(it.name),
                                                     it.printSuffix, currency, m_filling.currencyShown())));
    }
}

void PreBillList::fill() {
    // Shrinking to one row drops the items of every pre-bill row while keeping the header; growing
    // back to two restores the blank row.
    setRowCount(1);
    setRowCount(2);
    m_count = 0;
    const QList<PreBill> list = PreBillTable(table()).renumberAndRead();
    // Where approval was asked for this bill, a last column tells the maker what became of each
    // pre-bill's values.
    const QStringList states = Approval::preBillStates(m_filling.entry.historyTable, m_filling.bill, list);
    const int stateColumn = m_filling.bill.count() + 1;
    // The state column sits after the item columns. When there are no states, setColumnCount also
    // removes a state column left over from an earlier fill.
    setColumnCount(stateColumn + (states.isEmpty() ? 0 : 1));
    if (!states.isEmpty())
        setItem(0, stateColumn, new QTableWidgetItem(QStringLiteral("审核")));
    for (const PreBill& p : list) {
        const int row = m_count + 1;
        if (row >= rowCount())
            setRowCount(row + 1);
        setRowTexts(row, p.number, p.currency, [&p](const QString& name) { return p.values.value(name); });
        if (!states.isEmpty())
            setItem(row, stateColumn, new QTableWidgetItem(states.at(m_count)));
        ++m_count;
    }
    // Row 1 becomes current even with no pre-bills, in which case it is the blank row.
    setCurrentCell(1, 0);
    sizeColumns();
}

// Each column is as wide as its widest text, at least two "中" widths, plus one "中" of padding. If
// u is 12 and the widest text is 30 pixels, the column is 42. When the total is narrower than the
// viewport, the last column takes the rest of the room.
void PreBillList::sizeColumns() {
    const QFontMetrics fm(font());
    const int u = fm.horizontalAdvance(QStringLiteral("中"));
    int total = 0;
    for (int c = 0; c < columnCount(); ++c) {
        int widest = 2 * u;
        for (int r = 0; r < rowCount(); ++r)
            if (const QTableWidgetItem* cell = item(r, c))
                widest = std::max(widest, fm.horizontalAdvance(cell->text()));
        setColumnWidth(c, widest + u);
        total += widest + u;
    }
    const int room = viewport()->width();
    const int last = columnCount() - 1;
    if (last >= 0 && total < room)
        setColumnWidth(last, columnWidth(last) + room - total);
}

// The new row goes at m_count + 1, the first free row. The table only grows when the blank row is
// already in use. The store append runs first, so the row is only written after it returns.
void PreBillList::keepBill() {
    guarded(m_window, [this] {
        const int number = nextNumber();
        PreBillTable(table()).append(number, m_filling.currency, m_filling.bill);
        const int row = m_count + 1;
        if (row >= rowCount())
            setRowCount(row + 1);
        setRowTexts(row, number, m_filling.currency,
                    [this](const QString& name) { return m_filling.bill.valueOf(name); });
        setCurrentCell(row, 0);
        sizeColumns();
        ++m_count;
    });
}

int PreBillList::selectedNumber() const {
    const int row = currentRow();
    // Gives 0 for the header row, when there is no current row, or for an empty cell such as the
    // blank row.
    const QTableWidgetItem* cell = row > 0 ? item(row, 0) : nullptr;
    return cell ? cell->text().toInt() : 0;
}

// After removing by number, the whole list is reread so the rows match the store again.
void PreBillList::deleteSelected() {
    if (m_count == 0)
        return;
    const int number = selectedNumber();
    if (!Prompter::instance().question(m_window, QStringLiteral("确定要删除序号 ") + QString::number(number) +
                                                     QStringLiteral("  的预开票吗 ？")))
        return;
    guarded(m_window, [&] {
        PreBillTable(table()).remove(number);
        fill();
    });
}

void PreBillList::clearAll() {
    if (m_count == 0)
        return;
    if (!Prompter::instance().question(m_window, QStringLiteral("确定要清空预开票吗 ？")))
        return;
    guarded(m_window, [this] {
        PreBillTable(table()).clear();
        fill();
    });
}
