/*
 * Lets the operator pick a bill type and bill name, look up that bill's history and item tables,
 * and list its print records between two typed dates, then export, delete, void, unvoid or reprint
 * them. Choosing a type refills the bill names, and a new bill clears the list and looks up its
 * tables in lookUpHistoryTable; listRecords then fills m_listing, m_listed and the model through
 * ListHistory. m_listed stays zero unless a listing succeeded with records, and export, delete and
 * chosenRows do nothing while it is zero. Void, unvoid and reprint act on record numbers taken
 * from m_listing and list the records again after a change.
 */
#include "query/ui/TQueryForm.h"

#include "issuing/QueryDates.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/Clock.h"
#include "platform/ui/MinimizeFollow.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RoleLimit.h"
#include "platform/ui/SpreadsheetDialogs.h"
#include "platform/ui/TStringInputForm.h"
#include "query/SaveQueryThread.h"
#include "query/ui/HistoryListModel.h"
#include "reference/ColumnFit.h"
#include "reference/ui/SheetTransfers.h"
#include "store/BillStore.h"
#include "store/Roles.h"
#include "store/VoidedRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {
// Qt input mask with eight digit positions between the year, month and day characters and a space
// for each blank position; the fields' width is measured on the same text without the blank part.
const QString kMask = QStringLiteral("0000年00月00日; ");

// Cells of the history list: texts right-aligned 8 pixels from the cell's right edge and centred
// vertically; the selected row on the inactive-caption colour with white text, other rows black
// on white. The header row is the view's header, centred on the window's colour.
// Voided records are drawn grey and struck through.
class HistoryGridDelegate : public QStyledItemDelegate {
public:
    // voided tells for a model row whether it is drawn as voided; the form passes
    // m_listing.isVoided.
    HistoryGridDelegate(QObject* parent, std::function<bool(int)> voided)
        : QStyledItemDelegate(parent), m_voided(std::move(voided)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool voided = m_voided(index.row());
        painter->save();
        // The fill replaces the style's own painting, so only the colours named here appear; no
        // focus frame or other style decoration is drawn.
        painter->fillRect(option.rect, selected ? QColor(191, 205, 219) : QColor(Qt::white));
        // Selection wins over voiding for the pen: a selected voided row gets white text, still
        // struck through.
        painter->setPen(selected ? QColor(Qt::white) : (voided ? QColor(Qt::gray) : QColor(Qt::black)));
        QFont font = option.font;
        font.setStrikeOut(voided);
        painter->setFont(font);
        // Only the display text is drawn; any alignment, colour or font roles the model may give
        // are not used here.
        painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                          index.data().toString());
        painter->restore();
    }

private:
    std::function<bool(int)> m_voided;
};

// A click leaves the focus on the list (its chosen records stay marked); Tab reaches the command,
// and Enter or Space gives it.
QPushButton* commandButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}
} // namespace

TQueryForm::TQueryForm(BillStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("TQueryForm"));
    setWindowTitle(QStringLiteral("统计查询"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(760, 480);

    auto* outer = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    typeSelector = new QComboBox(this);
    billSelector = new QComboBox(this);
    billSelector->setMinimumContentsLength(12);
    fromDateEdit = new QLineEdit(this);
    toDateEdit = new QLineEdit(this);
    // Both date fields get the mask, this form as key filter (see dateKeyPressed), and a width of
    // the full masked text plus 16 pixels.
    for (QLineEdit* e : {fromDateEdit, toDateEdit}) {
        e->setInputMask(kMask);
        e->installEventFilter(this);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000年00月00日")) + 16);
    }
    printCountEdit = new QLineEdit(this);
    // Only listRecords writes the count; the operator cannot edit it.
    printCountEdit->setReadOnly(true);
    printCountEdit->setAlignment(Qt::AlignRight);
    printCountEdit->setFixedWidth(80);
    whoPrintedBox = new QCheckBox(QStringLiteral("显示打印经过"), this);
    whoPrintedBox->setToolTip(QStringLiteral("在票据的项目之后列出操作员、计算机、打印机、打印任务和纸号"));
    // Same focus policy as the command buttons, so clicking the box leaves the focus and the
    // marked rows on the list.
    whoPrintedBox->setFocusPolicy(Qt::TabFocus);
    listButton = commandButton(QStringLiteral("查 询"), this);
    exportButton = commandButton(QStringLiteral("导出 Excel"), this);
    deleteButton = commandButton(QStringLiteral("删 除"), this);
    exitButton = commandButton(QStringLiteral("退  出"), this);
    voidButton = commandButton(QStringLiteral("作 废"), this);
    unvoidButton = commandButton(QStringLiteral("取消作废"), this);
    reprintButton = commandButton(QStringLiteral("重 打"), this);
    // Enter in the fields lists the records chosen by them.
    listButton->setDefault(true);

    typeSelector->setAccessibleName(QStringLiteral("票据类型"));
    billSelector->setAccessibleName(QStringLiteral("票据名称"));
    fromDateEdit->setAccessibleName(QStringLiteral("打印日期从"));
    toDateEdit->setAccessibleName(QStringLiteral("打印日期至"));
    printCountEdit->setAccessibleName(QStringLiteral("打印张数"));
    panel->addWidget(new QLabel(QStringLiteral("票据类型"), this));
    panel->addWidget(typeSelector);
    panel->addWidget(new QLabel(QStringLiteral("票据名称"), this));
    panel->addWidget(billSelector);
    panel->addWidget(new QLabel(QStringLiteral("打印日期从"), this));
    panel->addWidget(fromDateEdit);
    panel->addWidget(new QLabel(QStringLiteral("至"), this));
    panel->addWidget(toDateEdit);
    panel->addWidget(new QLabel(QStringLiteral("打印张数"), this));
    panel->addWidget(printCountEdit);
    panel->addWidget(whoPrintedBox);
    panel->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b :
         {listButton, exportButton, reprintButton, voidButton, unvoidButton, deleteButton, exitButton})
        buttons->addWidget(b);
    outer->addLayout(panel);
    outer->addLayout(buttons);

    m_model = new HistoryListModel(this);
    historyList = new QTableView(this);
    historyList->setModel(m_model);
    // The lambda reads m_listing at paint time, so the grey strike-through follows each new
    // listing without a new delegate; with historyList as parent the delegate goes with the view.
    historyList->setItemDelegate(
        new HistoryGridDelegate(historyList, [this](int row) { return m_listing.isVoided(row); }));
    historyList->setAccessibleName(QStringLiteral("打印记录"));
    historyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several records can be chosen for voiding (Ctrl and Shift with the mouse).
    historyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    historyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control instead of through every cell.
    historyList->setTabKeyNavigation(false);
    historyList->verticalHeader()->hide();
    historyList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Interactive lets the operator drag column widths after sizeColumns has set them.
    historyList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    historyList->horizontalHeader()->setHighlightSections(false);
    outer->addWidget(historyList, 1);

    // currentIndexChanged and textChanged also fire for changes made in code, so fills that must
    // not reach typeChanged or billSelected are done under a QSignalBlocker.
    connect(typeSelector, &QComboBox::currentIndexChanged, this, &TQueryForm::typeChanged);
    connect(billSelector, &QComboBox::currentIndexChanged, this, &TQueryForm::billSelected);
    connect(fromDateEdit, &QLineEdit::textChanged, this, &TQueryForm::fromDateChanged);
    connect(toDateEdit, &QLineEdit::textChanged, this, &TQueryForm::toDateChanged);
    connect(listButton, &QPushButton::clicked, this, &TQueryForm::listRecords);
    // Toggling the box relists only while records are listed, so on its own it never turns an
    // empty list into a query or an error.
    connect(whoPrintedBox, &QCheckBox::toggled, this, [this] {
        if (m_listed > 0)
            listRecords();
    });
    connect(exportButton, &QPushButton::clicked, this, &TQueryForm::exportRecords);
    connect(deleteButton, &QPushButton::clicked, this, &TQueryForm::deleteListed);
    connect(exitButton, &QPushButton::clicked, this, &TQueryForm::leave);
    connect(voidButton, &QPushButton::clicked, this, &TQueryForm::voidRecords);
    connect(unvoidButton, &QPushButton::clicked, this, &TQueryForm::unvoidRecords);
    connect(reprintButton, &QPushButton::clicked, this, &TQueryForm::reprintRecord);
    // The four commands that change or reprint records are tied to their rights; listing, export
    // and leaving are not.
    limitByRole(deleteButton, Roles::whyNot(Roles::Right::DeleteHistory));
    limitByRole(voidButton, Roles::whyNot(Roles::Right::Void));
    limitByRole(unvoidButton, Roles::whyNot(Roles::Right::Unvoid));
    limitByRole(reprintButton, Roles::whyNot(Roles::Right::Print));
    // FormCreate fills the types with signals blocked, so the constructor neither looks up a table
    // nor lists; that happens when the form is shown.
    FormCreate();
}

TQueryForm::~TQueryForm() = default;

void TQueryForm::FormCreate() {
    // Blocked so that clearing and filling the types does not call typeChanged; the bills are
    // filled later by resetFilters.
    const QSignalBlocker block(typeSelector);
    typeSelector->clear();
    for (const QString& name : m_store.typeNames())
        typeSelector->addItem(name.trimmed());
    // First values only; resetFilters writes both fields again on each programmatic show.
    fromDateEdit->setText(QueryDates::masked(QStringLiteral("20070701")));
    toDateEdit->setText(QueryDates::masked(QStringLiteral("20070701")));
}

void TQueryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show asked for by the program resets the filters; a spontaneous show from the window
    // system, such as restoring the window, keeps the operator's choices and list.
    if (!event->spontaneous())
        resetFilters();
}

void TQueryForm::resetFilters() {
    {
        // Selecting the first type under a blocker keeps typeChanged from running; fillBillNames,
        // clearList and lookUpHistoryTable are called below once each, in that order.
        const QSignalBlocker block(typeSelector);
        typeSelector->setCurrentIndex(typeSelector->count() > 0 ? 0 : -1);
    }
    fillBillNames();
    printCountEdit->clear();
    fromDateEdit->setText(QueryDates::masked(QStringLiteral("20070718")));
    // The end date is today from Clock, written as eight digits to match the mask.
    toDateEdit->setText(QueryDates::masked(Clock::today().toString(QStringLiteral("yyyyMMdd"))));
    clearList();
    // The table lookup comes after fillBillNames has chosen the first bill, so a following
    // listRecords uses that bill's tables.
    guarded(this, [this] { lookUpHistoryTable(); });
}

void TQueryForm::fillBillNames() {
    // Blocked so that clear and addItems do not run billSelected; callers run billChanged or
    // lookUpHistoryTable themselves.
    const QSignalBlocker block(billSelector);
    billSelector->clear();
    const int type = typeSelector->currentIndex();
    // A negative type index means there are no types; the bill list then stays empty with
    // selection -1, and lookUpHistoryTable finds nothing.
    if (type >= 0)
        guarded(this, [&] { billSelector->addItems(m_store.billNamesOfType(type)); });
    billSelector->setCurrentIndex(billSelector->count() > 0 ? 0 : -1);
}

void TQueryForm::typeChanged() {
    // The names are refilled before billChanged so that it looks up the newly selected first bill
    // of the new type.
    fillBillNames();
    billChanged();
}

void TQueryForm::billSelected() {
    billChanged();
}

void TQueryForm::billChanged() {
    clearList();
    printCountEdit->clear();
    guarded(this, [this] { lookUpHistoryTable(); });
    historyList->setFocus();
}

void TQueryForm::lookUpHistoryTable() {
    // All three are reset first so that a type or bill not found leaves no tables of the previous
    // bill; listRecords then returns at once on the empty history table.
    m_entry = MainItemFlag();
    m_historyTable.clear();
    m_itemTable.clear();
    const int type = typeSelector->currentIndex();
    if (type < 0 || billSelector->currentIndex() < 0)
        return;
    const QString name = billSelector->currentText();
    // The first entry of the type whose billName equals the shown text wins; any later entry with
    // the same name is not looked at.
    for (const MainItemFlag& e : m_store.billEntriesOfType(type)) {
        if (e.billName == name) {
            m_entry = e;
            m_historyTable = e.historyTable;
            m_itemTable = e.itemTable;
            return;
        }
    }
}

bool TQueryForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the two date fields are filtered; a true from dateKeyPressed stops the
    // key there.
    if ((watched == fromDateEdit || watched == toDateEdit) && event->type() == QEvent::KeyPress)
        return dateKeyPressed(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TQueryForm::dateKeyPressed(QKeyEvent* event) {
    const int key = event->key();
    // The operator types over the eight digit positions; moving between fields, listing (Enter) and
    // leaving (Esc) stay possible.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_Escape)
        return false;
    // Digits count only from the main keys and without Ctrl or Alt; keypad digits, Backspace,
    // Delete and all other keys not listed here are dropped, so a field changes only by typing
    // over its positions.
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9 && !(event->modifiers() & Qt::KeypadModifier) &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    return !(digit || arrow);
}

void TQueryForm::fromDateChanged() {
    normaliseDate(fromDateEdit);
}

void TQueryForm::toDateChanged() {
    normaliseDate(toDateEdit);
}

void TQueryForm::normaliseDate(QLineEdit* edit) {
    // displayText holds the mask's blank positions; QueryDates::digits reduces it to the digits,
    // which QueryDates::normalised may rewrite.
    const QString digits = QueryDates::digits(edit->displayText());
    const auto normalised = QueryDates::normalised(digits);
    // A part still blank is left as typed.
    if (!normalised || *normalised == digits)
        return;
    const int cursor = edit->cursorPosition();
    // setText emits textChanged again, which runs this method once more; the digits are then
    // already normalised, so that call returns at the check above.
    edit->setText(QueryDates::masked(*normalised));
    // setText moves the cursor to the end; putting it back lets typing go on at the same position.
    edit->setCursorPosition(cursor);
}

void TQueryForm::clearList() {
    // Cleared together: with m_listed at zero, export, delete and chosenRows do nothing, and the
    // model no longer shows rows of the old listing.
    m_listing.clear();
    m_listed = 0;
    m_model->clear();
}

void TQueryForm::listRecords() {
    clearList();
    printCountEdit->clear();
    // With no history table, for a bill not found, the list stays empty and no message is shown.
    if (m_historyTable.isEmpty())
        return;
    // The digits of both fields go to ListHistory without any check here.
    const QString from = QueryDates::digits(fromDateEdit->displayText());
    const QString to = QueryDates::digits(toDateEdit->displayText());
    try {
        // ListHistory fills m_listing and returns the number of records listed, which becomes
        // m_listed and the print count; the box decides whether the printing steps are listed too.
        m_listed = ListHistory(m_historyTable, m_itemTable, from, to, m_listing,
                               whoPrintedBox->isChecked() ? WhoPrinted::Shown : WhoPrinted::Hidden);
    } catch (const HistoryValueError& e) {
        // The rows listed before the value stay on show, without totals; nothing counts as listed.
        m_model->setRows(m_listing.header, m_listing.rows);
        sizeColumns();
        m_listed = 0;
        Prompter::instance().error(this, e.message());
        return;
    } catch (const std::exception& e) {
        // Any other failure drops whatever ListHistory had filled, so no half listing stays on
        // show.
        clearList();
        Prompter::instance().error(this, describeException(e));
        return;
    }
    // A listing with no records leaves the model empty and the count field blank.
    if (m_listed == 0)
        return;
    showListing();
    printCountEdit->setText(QString::number(m_listed));
    historyList->setFocus();
}

void TQueryForm::showListing() {
    // Totals rows come after the records, so chosenRows keeps only rows below
    // m_listing.numbers.size().
    m_model->setRows(m_listing.header, m_listing.rows + m_listing.totals);
    sizeColumns();
}

void TQueryForm::sizeColumns() {
    const QFontMetrics fm(historyList->font());
    // The width of two CJK characters is the unit ColumnFit works in.
    const int unit = fm.horizontalAdvance(QStringLiteral("中国"));
    // Header, records and totals are all passed so that each of them is measured, with the
    // viewport width as the space to fit.
    QList<QStringList> rows{m_listing.header};
    rows += m_listing.rows;
    rows += m_listing.totals;
    const QList<int> widths = ColumnFit::selectionWidths(
        rows, [&fm](const QString& s) { return fm.horizontalAdvance(s); }, unit,
        historyList->viewport()->width());
    for (qsizetype c = 0; c < widths.size(); ++c)
        historyList->setColumnWidth(int(c), widths.at(c));
}

void TQueryForm::exportRecords() {
    if (m_listed == 0)
        return;
    const SpreadsheetDialogs::ExportTarget target =
        SpreadsheetDialogs::askExportFile(this, QStringLiteral("导出查询到Excel文件"));
    // An empty path ends the export with nothing written.
    if (target.path.isEmpty())
        return;
    // The rows are taken from m_listing at this moment; runExport's result decides whether
    // tellRenamed is called.
    SaveQueryThread worker(target.path, m_listing.allRows());
    if (SheetTransfers::runExport(this, QStringLiteral("正在查询结果"), worker, QStringLiteral("查询结果")))
        SpreadsheetDialogs::tellRenamed(this, target);
}

void TQueryForm::deleteListed() {
    if (m_listed == 0)
        return;
    if (!Prompter::instance().question(this, QStringLiteral("确定要删除目前的所有记录吗 ？")))
        return;
    // Every listed record, not just the chosen ones, is deleted by its number; the list is cleared
    // only when the delete succeeded, so after a failure the listing stays on show.
    if (guarded(this, [this] { DeleteHistoryRows(m_historyTable, m_listing.numbers); })) {
        clearList();
        printCountEdit->clear();
    }
}

void TQueryForm::leave() {
    reject();
}

QList<int> TQueryForm::chosenRows() const {
    QList<int> rows;
    if (m_listed == 0)
        return rows;
    // selectedRows gives each fully selected row once; rows at or past the record count are totals
    // rows and are left out.
    for (const QModelIndex& index : historyList->selectionModel()->selectedRows())
        if (index.row() < m_listing.numbers.size())
            rows << index.row();
    // selectedRows comes in selection order, so the rows are sorted into list order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TQueryForm::voidRecords() {
    QList<qint64> numbers;
    // Only chosen rows not yet voided are collected; for example rows 0, 2 and 3 with row 2 voided
    // give the numbers of rows 0 and 3.
    for (int row : chosenRows())
        if (!m_listing.isVoided(row))
            numbers << m_listing.numbers.at(row);
    if (numbers.isEmpty()) {
        Prompter::instance().notice(this, QStringLiteral("请先在列表中选择要作废的记录。"));
        return;
    }
    const std::optional<QString> reason =
        TStringInputForm::ask(this, QStringLiteral("作废"), QStringLiteral("作废原因（必须填写）："),
                              QString(), TStringInputForm::Text::Free);
    // A cancelled input ends the command without a message.
    if (!reason)
        return;
    // A blank or whitespace-only reason voids nothing; a reason with text is stored as typed, not
    // trimmed.
    if (reason->trimmed().isEmpty()) {
        Prompter::instance().notice(this, QStringLiteral("没有填写作废原因，记录未作废。"));
        return;
    }
    // Relisting after success draws the newly voided rows grey and struck through.
    if (guarded(this, [&] { VoidedRecords::mark(m_historyTable, numbers, *reason, Clock::now()); }))
        listRecords();
}

void TQueryForm::unvoidRecords() {
    QList<qint64> numbers;
    for (int row : chosenRows())
        if (m_listing.isVoided(row))
            numbers << m_listing.numbers.at(row);
    if (numbers.isEmpty())
        return;
    if (!Prompter::instance().question(
            this, QStringLiteral("确定要取消这 %1 条记录的作废吗 ？").arg(numbers.size())))
        return;
    if (guarded(this, [&] { VoidedRecords::unmark(m_historyTable, numbers); }))
        listRecords();
}

void TQueryForm::reprintRecord() {
    const QList<int> rows = chosenRows();
    // Reprint needs exactly one chosen record; none and several get the same notice.
    if (rows.size() != 1) {
        Prompter::instance().notice(this, QStringLiteral("请在列表中选择一条要重打的记录。"));
        return;
    }
    const qint64 number = m_listing.numbers.at(rows.constFirst());
    std::optional<HistoryRecord> record;
    // The record is read again from the history table by its number; a read error or a missing
    // record ends the command here.
    if (!guarded(this, [&] { record = ReadHistoryRecord(m_historyTable, number); }) || !record)
        return;
    // The question is asked only for a record not yet voided; for a voided original voidOriginal
    // is false without asking.
    const bool voidOriginal =
        !m_listing.isVoided(rows.constFirst()) &&
        Prompter::instance().question(this, QStringLiteral("同时作废原记录（序号 %1）吗 ？").arg(number));
    // The entry is copied before the template is loaded and passed both to loadWorkingTemplate and
    // to the filling form.
    const MainItemFlag entry = m_entry;
    // If loading the working template fails, no filling form opens.
    if (!guarded(this, [&] { m_store.loadWorkingTemplate(entry); }))
        return;
    TMakeBillForm form(this);
    form.setBill(entry, m_store.typeNames());
    form.setReprint(record->values, record->currency, number, voidOriginal);
    form.exec();
    // The list is read again after the form closes, whatever was done there, so a new record or a
    // voided original shows.
    listRecords();
}

void TQueryForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Each change event reaches followMinimizedState after the base handler has run.
    followMinimizedState(this, event);
}
