/*
 * Prints a bill once for each row of a data file. The operator picks a file and matches its
 * columns to the bill's items; reviewing then turns each value row into a BatchRow in m_rows,
 * which the review list shows with a choice box. Printing builds a queue of the chosen rows and
 * holds back, as pre-bills, the rows that still need approval. It sets up the printer once and
 * then prints one row per event-loop turn through m_run, so the window stays responsive and pause
 * or stop take effect between rows. The jobs of printed rows are polled every second to show their
 * state, and cancelled ones can be voided once no run is going. m_showing keeps the cellChanged
 * handler from reacting while the form writes cells itself.
 */
#include "issuing/ui/TBatchPrintForm.h"

#include "issuing/Approval.h"
#include "issuing/ValuesFile.h"
#include "issuing/ui/CancelledPrintJob.h"
#include "issuing/ui/LeafChoice.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/SpreadsheetError.h"
#include "platform/SpreadsheetWriter.h"
#include "platform/ui/Prompter.h"
#include "printing/PrintJob.h"
#include "printing/ui/PrintJobFollower.h"
#include "printing/ui/SetUpPrintJob.h"
#include "store/BillStore.h"
#include "store/StoreError.h"
#include "templates/CheckPrintDefine.h"
#include "templates/TemplateError.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The first entry of every column drop-down; index 0 means the item takes no data column.
const QString kUnmatched = QStringLiteral("（不对应）");
// Columns of the review list before the printed items.
enum ReviewColumn {
    ChoiceColumn,
    LineColumn,
    StateColumn,
    NumberColumn,
    LeafColumn,
    MessageColumn,
    FirstItemColumn
};

} // namespace

TBatchPrintForm::TBatchPrintForm(QWidget* parent, const MainItemFlag& entry, const QStringList& typeNames)
    : QDialog(parent), m_entry(entry), m_typeNames(typeNames) {
    setObjectName(QStringLiteral("TBatchPrintForm"));
    setWindowTitle(QStringLiteral("%1--%2  批量打印").arg(typeNames.value(entry.typeIndex), entry.billName));
    resize(1000, 640);
    // The timer only starts once a printed row has a job to follow, and followJobs stops it when
    // none are left.
    m_jobPoll = new QTimer(this);
    m_jobPoll->setInterval(1000);
    connect(m_jobPoll, &QTimer::timeout, this, &TBatchPrintForm::followJobs);

    dataFileEdit = new QLineEdit(this);
    dataFileEdit->setReadOnly(true);
    chooseFileButton = new QPushButton(QStringLiteral("选择数据文件…"), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("数据文件："), this));
    fileRow->addWidget(dataFileEdit, 1);
    fileRow->addWidget(chooseFileButton);

    columnMatches = new QTableWidget(0, 2, this);
    columnMatches->setHorizontalHeaderLabels({QStringLiteral("设置项"), QStringLiteral("数据列")});
    columnMatches->horizontalHeader()->setStretchLastSection(true);
    columnMatches->verticalHeader()->hide();
    columnMatches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reviewButton = new QPushButton(QStringLiteral("核对"), this);
    auto* matchBox = new QVBoxLayout;
    matchBox->addWidget(new QLabel(QStringLiteral("数据列与设置项的对应："), this));
    matchBox->addWidget(columnMatches, 1);
    matchBox->addWidget(reviewButton);
    auto* matchPanel = new QWidget(this);
    matchPanel->setLayout(matchBox);

    // Created with the fixed columns only; showRows adds one column per printed item.
    reviewList = new QTableWidget(0, FirstItemColumn, this);
    reviewList->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("行号"),
                                           QStringLiteral("状态"), QStringLiteral("编号"),
                                           QStringLiteral("纸号"), QStringLiteral("说明")});
    reviewList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reviewList->setSelectionBehavior(QAbstractItemView::SelectRows);
    reviewList->verticalHeader()->hide();
    // Tab leaves the lists for the next control; the arrows move within them.
    columnMatches->setTabKeyNavigation(false);
    reviewList->setTabKeyNavigation(false);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(matchPanel);
    splitter->addWidget(reviewList);
    splitter->setStretchFactor(1, 3);

    totalsLabel = new QLabel(this);
    totalsLabel->setObjectName(QStringLiteral("totalsLabel"));
    totalsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progressLabel = new QLabel(this);
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    leafChoice = new LeafChoice(this);
    // The leaf choice reads the bill's books through its history table. Its changes redraw the
    // leaf column so each coming row shows the leaf it will take.
    leafChoice->setBill(m_entry.historyTable);
    connect(leafChoice, &LeafChoice::changed, this, &TBatchPrintForm::showLeaves);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& text) {
        auto* b = new QPushButton(text, this);
        buttons->addWidget(b);
        return b;
    };
    printChosenButton = button(QStringLiteral("打印所选"));
    pauseButton = button(QStringLiteral("暂停"));
    stopButton = button(QStringLiteral("停止"));
    resumeButton = button(QStringLiteral("继续"));
    buttons->addStretch();
    preBillButton = button(QStringLiteral("预开票"));
    exportButton = button(QStringLiteral("导出核对表"));
    closeButton = button(QStringLiteral("关闭"));
    // Enter on a button gives that button; elsewhere it reviews the rows, which prints nothing.
    reviewButton->setDefault(true);

    dataFileEdit->setAccessibleName(QStringLiteral("数据文件"));
    columnMatches->setAccessibleName(QStringLiteral("数据列与设置项的对应"));
    reviewList->setAccessibleName(QStringLiteral("核对表：每行数据的状态与编号"));
    totalsLabel->setAccessibleName(QStringLiteral("合计"));
    progressLabel->setAccessibleName(QStringLiteral("打印进度"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(totalsLabel);
    layout->addWidget(progressLabel);
    layout->addWidget(leafChoice);
    layout->addLayout(buttons);

    connect(chooseFileButton, &QPushButton::clicked, this, &TBatchPrintForm::chooseDataFile);
    connect(reviewButton, &QPushButton::clicked, this, &TBatchPrintForm::reviewRows);
    connect(reviewList, &QTableWidget::cellChanged, this, &TBatchPrintForm::rowChoiceChanged);
    connect(reviewList, &QTableWidget::cellDoubleClicked, this, &TBatchPrintForm::correctRow);
    // The keyboard's double click: Enter or F2 opens the current row, Space chooses it or not
    // whichever column the cursor is in.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)})
        connect(new QShortcut(keys, reviewList, nullptr, nullptr, Qt::WidgetShortcut), &QShortcut::activated,
                this, [this] { correctRow(reviewList->currentRow(), reviewList->currentColumn()); });
    // Only rows with a check box can be toggled, so Error rows cannot, and nothing is toggled
    // during a run. setCheckState fires cellChanged, so rowChoiceChanged stores the new choice.
    connect(new QShortcut(QKeySequence(Qt::Key_Space), reviewList, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, [this] {
                QTableWidgetItem* choice = reviewList->item(reviewList->currentRow(), ChoiceColumn);
                if (choice && (choice->flags() & Qt::ItemIsUserCheckable) && !running())
                    choice->setCheckState(choice->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            });
    connect(printChosenButton, &QPushButton::clicked, this, &TBatchPrintForm::printChosen);
    // Pause and stop only pass the request to the run. The run reports Paused or Stopped from a
    // later printNext, which ends the chain of printNextRow calls.
    connect(pauseButton, &QPushButton::clicked, this, [this] {
        if (running())
            m_run->pause();
        updateButtons();
    });
    connect(stopButton, &QPushButton::clicked, this, [this] {
        if (running())
            m_run->stop();
        updateButtons();
    });
    // 继续 passes false, so the question callback answers no for every printed row without asking.
    connect(resumeButton, &QPushButton::clicked, this, [this] { startRun(false); });
    connect(preBillButton, &QPushButton::clicked, this, &TBatchPrintForm::preBillChosen);
    connect(exportButton, &QPushButton::clicked, this, &TBatchPrintForm::exportReview);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    guarded(this, [this] {
        // When the screen reports no positive DPI, 96 is used. If loading fails, m_bill stays
        // empty and most actions return at once. The empty mapping shows every item as unmatched
        // before any file is chosen.
        m_bill = BatchBill::load(m_entry, logicalDpiX() > 0 ? logicalDpiX() : 96);
        fillColumnMatches({});
    });
    updateButtons();
}

TBatchPrintForm::~TBatchPrintForm() = default;

void TBatchPrintForm::chooseDataFile() {
    FileDialogSpec spec;
    spec.title = QStringLiteral("选择数据文件");
    spec.filter = QStringLiteral("数据文件(*.xlsx *.xls *.ods *.txt *.tsv);;所有文件(*)");
    const QString path = Prompter::instance().openFile(this, spec);
    if (!path.isEmpty())
        openDataFile(path);
}

// Returns false with no bill loaded or during a run; otherwise it returns guarded's result for
// reading the file.
bool TBatchPrintForm::openDataFile(const QString& path) {
    if (!m_bill || running())
        return false;
    return guarded(this, [&] {
        const ValuesFile values = ValuesFile::read(path);
        m_header = values.header;
        m_valueRows = values.rows;
        m_lines = values.lineNumbers;
        dataFileEdit->setText(path);
        // The rows of an earlier run are gone, and with them what 继续 would go on with.
        m_run.reset();
        m_rows.clear();
        // The matches are proposed from the new header and the mapping remembered for this bill.
        fillColumnMatches(MatchColumns(m_bill->blank, m_header, RememberedMapping(m_entry)));
        showRows();
        reviewButton->setFocus(Qt::OtherFocusReason);
    });
}

void TBatchPrintForm::fillColumnMatches(const ColumnMapping& mapping) {
    const QStringList names = MappableNames(m_bill->blank);
    columnMatches->setRowCount(int(names.size()));
    QStringList choices{kUnmatched};
    for (const QString& h : std::as_const(m_header))
        if (!h.isEmpty())
            choices << h;
    for (int r = 0; r < names.size(); ++r) {
        columnMatches->setItem(r, 0, new QTableWidgetItem(names.at(r)));
        auto* box = new QComboBox(columnMatches);
        box->setAccessibleName(QStringLiteral("“%1”的数据列").arg(names.at(r)));
        box->addItems(choices);
        const QString chosen = mapping.value(names.at(r));
        // A remembered column that the header no longer has falls back to the unmatched entry,
        // since indexOf gives -1 and max(0, -1) is 0.
        box->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, int(choices.indexOf(chosen))));
        columnMatches->setCellWidget(r, 1, box);
    }
    // The drop-downs are made after the buttons; Tab reaches them in their place, before 核对.
    QWidget* previous = columnMatches;
    for (int r = 0; r < columnMatches->rowCount(); ++r) {
        QWidget* box = columnMatches->cellWidget(r, 1);
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, reviewButton);
    columnMatches->resizeColumnToContents(0);
}

// Only items whose drop-down is past index 0 enter the mapping, keyed by item name with the chosen
// header text as value.
ColumnMapping TBatchPrintForm::chosenMapping() const {
    ColumnMapping mapping;
    for (int r = 0; r < columnMatches->rowCount(); ++r) {
        const auto* box = qobject_cast<QComboBox*>(columnMatches->cellWidget(r, 1));
        if (box && box->currentIndex() > 0)
            mapping.insert(columnMatches->item(r, 0)->text(), box->currentText());
    }
    return mapping;
}

void TBatchPrintForm::reviewRows() {
    if (!m_bill || running())
        return;
    if (m_header.isEmpty()) {
        Prompter::instance().notice(this, QStringLiteral("请先选择数据文件。"));
        return;
    }
    // The question comes once, at the first printed row: "no" returns without reviewing, "yes"
    // breaks out so it is not asked again. With no printed rows, nothing is asked.
    for (const BatchRow& row : std::as_const(m_rows))
        if (row.state == BatchRow::State::Printed &&
            !Prompter::instance().question(this,
                                           QStringLiteral("重新核对会清除已打印的标记。要重新核对吗？")))
            return;
        else if (row.state == BatchRow::State::Printed)
            break;
    // The mapping is remembered before the review runs. m_run is only reset after ReviewRows has
    // returned.
    guarded(this, [this] {
        m_mapping = chosenMapping();
        RememberMapping(m_entry, m_mapping);
        m_rows = ReviewRows(*m_bill, m_header, m_valueRows, m_lines, m_mapping);
        // A new review is chosen afresh: 继续 never prints rows of it that nobody chose to print.
        m_run.reset();
    });
    showRows();
    if (!m_rows.isEmpty()) {
        reviewList->setCurrentCell(0, ChoiceColumn);
        reviewList->setFocus(Qt::OtherFocusReason);
    }
}

void TBatchPrintForm::showRows() {
    // Every setItem below fires cellChanged; m_showing makes rowChoiceChanged ignore those
    // signals.
    m_showing = true;
    const QStringList items = PrintedItemNames(m_bill->blank);
    reviewList->clear();
    reviewList->setColumnCount(FirstItemColumn + int(items.size()));
    reviewList->setHorizontalHeaderLabels(QStringList{QStringLiteral("选择"), QStringLiteral("行号"),
                                                      QStringLiteral("状态"), QStringLiteral("编号"),
                                                      QStringLiteral("纸号"), QStringLiteral("说明")} +
                                          items);
    reviewList->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r)
        showRow(r);
    reviewList->resizeColumnsToContents();
    // A long reason keeps its column narrow enough for the printed texts; the whole stands in its tip.
    reviewList->setColumnWidth(MessageColumn, std::min(reviewList->columnWidth(MessageColumn), 240));
    m_showing = false;
    showLeaves();
    showTotals();
    updateButtons();
}

void TBatchPrintForm::showLeaves() {
    // For a bill without books the leaf choice is hidden, and the column keeps what showRow wrote,
    // the row's own leaf.
    if (leafChoice->isHidden())
        return;
    QList<int> coming;
    // The coming rows, in list order, are the chosen ones that are neither printed nor in error.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).chosen && m_rows.at(i).state != BatchRow::State::Printed &&
            m_rows.at(i).state != BatchRow::State::Error)
            coming << i;
    QStringList leaves;
    guarded(this, [&] { leaves = leafChoice->comingLeaves(int(coming.size())); });
    // The flag is saved and restored because showRows calls this while it is already set.
    const bool wasShowing = m_showing;
    m_showing = true;
    for (int i = 0; i < m_rows.size(); ++i) {
        const int next = int(coming.indexOf(i));
        // A coming row past the end of the leaves gets an empty text. With three coming rows and
        // two leaves left, the third row's cell is blank and its tip says no unused leaves remain.
        auto* cell = new QTableWidgetItem(next >= 0 ? leaves.value(next) : m_rows.at(i).leaf);
        if (next >= 0) {
            cell->setForeground(Qt::gray);
            cell->setToolTip(leaves.value(next).isEmpty() ? QStringLiteral("票据本中没有未用的票据纸了")
                                                          : QStringLiteral("打印时将用这张票据纸"));
        }
        // The state cell's background is copied so the row keeps its colour after the leaf cell is
        // replaced.
        if (QTableWidgetItem* state = reviewList->item(i, StateColumn))
            cell->setBackground(state->background());
        reviewList->setItem(i, LeafColumn, cell);
    }
    m_showing = wasShowing;
}

void TBatchPrintForm::showRow(int index) {
    const bool wasShowing = m_showing;
    m_showing = true;
    const BatchRow& row = m_rows.at(index);
    auto* choice = new QTableWidgetItem;
    // Error rows get no check box, so they can never be chosen from the list.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row.state != BatchRow::State::Error)
        flags |= Qt::ItemIsUserCheckable;
    choice->setFlags(flags);
    choice->setCheckState(row.chosen ? Qt::Checked : Qt::Unchecked);
    reviewList->setItem(index, ChoiceColumn, choice);
    reviewList->setItem(index, LineColumn, new QTableWidgetItem(QString::number(row.line)));
    reviewList->setItem(index, StateColumn, new QTableWidgetItem(StateText(row.state)));
    reviewList->setItem(index, NumberColumn, new QTableWidgetItem(row.numbers));
    reviewList->setItem(index, LeafColumn, new QTableWidgetItem(row.leaf));
    // A message, when the row has one, replaces the job status in the reason column.
    const QString said = row.message.isEmpty() ? row.jobStatus : row.message;
    auto* message = new QTableWidgetItem(said);
    message->setToolTip(said);
    reviewList->setItem(index, MessageColumn, message);
    for (int i = 0; i < row.texts.size(); ++i)
        reviewList->setItem(index, FirstItemColumn + i, new QTableWidgetItem(row.texts.at(i)));
    QColor background;
    if (row.state == BatchRow::State::Error || row.state == BatchRow::State::Failed)
        background = QColor(255, 220, 220);
    else if (row.state == BatchRow::State::Printed)
        background = QColor(220, 245, 220);
    else if (row.state == BatchRow::State::PreBilled)
        background = QColor(230, 230, 245);
    if (background.isValid())
        for (int c = 0; c < reviewList->columnCount(); ++c)
            if (QTableWidgetItem* cell = reviewList->item(index, c))
                cell->setBackground(background);
    m_showing = wasShowing;
}

void TBatchPrintForm::showTotals() {
    // Counted over all rows: "chosen" includes chosen rows in any state. The per-item totals come
    // from ChosenTotals, with one text per currency.
    if (!m_bill || m_rows.isEmpty()) {
        totalsLabel->clear();
        return;
    }
    int chosen = 0, printed = 0, errors = 0;
    for (const BatchRow& row : std::as_const(m_rows)) {
        chosen += row.chosen ? 1 : 0;
        printed += row.state == BatchRow::State::Printed ? 1 : 0;
        errors += row.state == BatchRow::State::Error ? 1 : 0;
    }
    QStringList parts{QStringLiteral("共 %1 行，选中 %2 行，已打印 %3 行，有错误 %4 行")
                          .arg(m_rows.size())
                          .arg(chosen)
                          .arg(printed)
                          .arg(errors)};
    for (const BatchTotal& total : ChosenTotals(*m_bill, m_rows))
        parts << QStringLiteral("%1合计：%2").arg(total.item, total.perCurrency.join(QStringLiteral("，")));
    totalsLabel->setText(parts.join(QStringLiteral("；")));
}

void TBatchPrintForm::rowChoiceChanged(int row, int column) {
    // Ignores cells written by the form itself and every column but the choice.
    if (m_showing || column != ChoiceColumn || row < 0 || row >= m_rows.size())
        return;
    m_rows[row].chosen = reviewList->item(row, column)->checkState() == Qt::Checked;
    showLeaves();
    showTotals();
    updateButtons();
}

// Opens the row in the bill filling window; what the operator leaves there comes back as the row.
void TBatchPrintForm::correctRow(int row, int column) {
    Q_UNUSED(column);
    if (running() || row < 0 || row >= m_rows.size() || !m_bill)
        return;
    BatchRow& r = m_rows[row];
    if (r.state == BatchRow::State::Printed) {
        Prompter::instance().notice(this, QStringLiteral("第 %1 行已打印，不能再修改。").arg(r.line));
        return;
    }
    // The working template is loaded before the filling window opens with the row's values.
    // Whatever the window holds when exec returns goes to CorrectBatchRow.
    guarded(this, [&] {
        BillStore().loadWorkingTemplate(m_entry);
        TMakeBillForm form(this);
        form.setBill(m_entry, m_typeNames);
        QHash<QString, QString> values;
        for (int i = 0; i < r.filled.bill.count(); ++i)
            values.insert(r.filled.bill.items.at(i).name, r.filled.bill.values.at(i));
        form.setReprint(values, r.filled.currency, std::nullopt);
        form.setCorrecting(true);
        form.exec();
        CorrectBatchRow(*m_bill, m_rows, row, form.bill(), form.currency());
    });
    // Every row still to print may show another number now.
    for (int i = 0; i < m_rows.size(); ++i)
        showRow(i);
    showTotals();
    updateButtons();
}

void TBatchPrintForm::printChosen() {
    startRun(true);
}

// With askForPrinted true (打印所选), the operator is asked about each printed row whether to print it
// again.
void TBatchPrintForm::startRun(bool askForPrinted) {
    if (!m_bill || running())
        return;
    QList<int> queue = BatchRun::rowsToPrint(m_rows, [&](const BatchRow& row) {
        return askForPrinted &&
               Prompter::instance().question(
                   this, QStringLiteral("第 %1 行已打印（编号 %2），要再打印一次吗？")
                             .arg(row.line)
                             .arg(row.numbers.isEmpty() ? QStringLiteral("无") : row.numbers));
    });
    // When the approval check fails or the operator declines, the run is abandoned before anything
    // is redrawn.
    if (!holdBackForApproval(queue))
        return;
    // Rows are redrawn because holding back may have turned some into pre-bills.
    for (int i = 0; i < m_rows.size(); ++i)
        showRow(i);
    showTotals();
    if (queue.isEmpty()) {
        Prompter::instance().notice(this, QStringLiteral("没有选中可以打印的行。"));
        updateButtons();
        return;
    }
    CheckPrintDefine def = CheckPrintDefine::fromPage(m_bill->blank.page);
    def.items = m_bill->blank.items;
    std::optional<PrintJobSetup> setup;
    // A failed or cancelled setup returns with any earlier m_run untouched.
    if (!guarded(this, [&] { setup = SetUpPrintJob(this, def); }) || !setup)
        return;
    // Once for the run: a refusing queue is told before any row, a paused one is the operator's choice.
    if (!ConfirmPrinterQueue(this, setup->printerName))
        return;
    m_bill->jobTitle = BillJobTitle(m_typeNames, m_entry);
    m_printer = setup->printerName;
    // Each new run replaces the previous one. Its first row takes the leaf the operator chose, or
    // the next unused one when that is empty.
    m_run.emplace(*m_bill, m_header, m_mapping, *setup, m_rows, queue);
    m_run->firstLeaf = leafChoice->wantedLeaf();
    m_run->rowStarting = [this](int index) {
        progressLabel->setText(QStringLiteral("正在打印第 %1 / %2 张（数据第 %3 行）")
                                   .arg(m_run->done() + 1)
                                   .arg(m_run->total())
                                   .arg(m_rows.at(index).line));
    };
    updateButtons();
    // Printing starts on the next event-loop turn, after the buttons have been updated.
    QTimer::singleShot(0, this, &TBatchPrintForm::printNextRow);
}

// A row is held when it needs approval and has none. The corrected bill and currency are used when
// the row was corrected. Returning false ends the whole print; returning true means the queue may
// go on, minus the held rows.
bool TBatchPrintForm::holdBackForApproval(QList<int>& queue) {
    QList<int> held;
    QStringList lines;
    const bool checked = guarded(this, [&] {
        for (int index : std::as_const(queue)) {
            const BatchRow& row = m_rows.at(index);
            const FilledBill& bill = row.corrected ? *row.corrected : row.filled.bill;
            const int currency = row.corrected ? row.correctedCurrency : row.filled.currency;
            if (Approval::needed(m_entry.historyTable, bill, currency) &&
                Approval::approvedFor(m_entry.historyTable, bill, currency) == 0) {
                held << index;
                lines << QString::number(row.line);
            }
        }
    });
    if (!checked)
        return false;
    if (held.isEmpty())
        return true;
    if (!Prompter::instance().question(this,
                                       QStringLiteral("第 %1 行金额超过审核限额，须由另一人审核后才能打印。\n"
                                                      "把这些行保存为待审核的预开票，其余各行照常打印吗？")
                                           .arg(lines.join(QStringLiteral("、")))))
        return false;
    return guarded(this, [&] {
        // section takes everything after the first "：", so "A：B：C" gives "B：C".
        const QString label = BillJobTitle(m_typeNames, m_entry).section(QStringLiteral("："), 1);
        for (int index : std::as_const(held)) {
            BatchRow& row = m_rows[index];
            const FilledBill& bill = row.corrected ? *row.corrected : row.filled.bill;
            const int currency = row.corrected ? row.correctedCurrency : row.filled.currency;
            const int number = Approval::submit(m_entry, label, bill, currency);
            row.state = BatchRow::State::PreBilled;
            // Unchoosing the row keeps 继续 and the leaf column from counting it again.
            row.chosen = false;
            row.message = QStringLiteral("待审核（预开票第 %1 张）").arg(number);
            queue.removeAll(index);
        }
    });
}

void TBatchPrintForm::printNextRow() {
    if (!running())
        return;
    // The state starts as Failed, so a printNext that throws ends the run. ran is then false,
    // which skips the error box below.
    BatchRun::State state = BatchRun::State::Failed;
    const bool ran = guarded(this, [&] { state = m_run->printNext(); });
    const int index = m_run->lastRow();
    if (index >= 0) {
        const BatchRow& printed = m_rows.at(index);
        // Only rows that printed with a job id are followed. Polling starts with the first such
        // row.
        if (printed.state == BatchRow::State::Printed && printed.jobId > 0) {
            m_followedJobs << FollowedJob{printed.jobId, printed.historyNumber};
            m_jobPoll->start();
        }
        showRow(index);
        // The leaf register is reread after each print so a used chosen leaf is forgotten.
        leafChoice->refresh();
        showTotals();
    }
    switch (state) {
    case BatchRun::State::Running:
        // The next row is queued instead of printed in a loop, so clicks on pause and stop are
        // handled between rows.
        QTimer::singleShot(0, this, &TBatchPrintForm::printNextRow);
        return;
    case BatchRun::State::Finished:
        showRunEnd(QStringLiteral("完成"));
        return;
    case BatchRun::State::Paused:
        showRunEnd(QStringLiteral("已暂停"));
        return;
    case BatchRun::State::Stopped:
        showRunEnd(QStringLiteral("已停止"));
        return;
    case BatchRun::State::Failed:
        break;
    }
    const BatchRow& row = m_rows.at(index);
    showRunEnd(QStringLiteral("在第 %1 行停止").arg(row.line));
    // A failure of kind NotConfirmed ends the run without this error box.
    if (ran && m_run->failure().kind != PrintOutcome::NotConfirmed) {
        const QStringList printed = PrintedLines(m_rows);
        Prompter::instance().error(
            this, QStringLiteral(
                      "数据第 %1 行：%2\n已打印的行：%3\n处理好后点“继续”从第一个未打印的选中行接着打印。")
                      .arg(row.line)
                      .arg(m_run->failure().message,
                           printed.isEmpty() ? QStringLiteral("无") : printed.join(QStringLiteral("、"))));
    }
}

void TBatchPrintForm::showRunEnd(const QString& why) {
    progressLabel->setText(
        QStringLiteral("%1：本次打印 %2 / %3 张").arg(why).arg(m_run->done()).arg(m_run->total()));
    updateButtons();
    // An immediate follow brings forward the questions that waited for the run to end.
    if (!m_followedJobs.isEmpty())
        QTimer::singleShot(0, this, &TBatchPrintForm::followJobs);
}

void TBatchPrintForm::followJobs() {
    // A void question opens a dialog whose event loop lets the timer fire again; the flag keeps
    // followJobs from running inside itself.
    if (m_followingJobs || m_followedJobs.isEmpty())
        return;
    m_followingJobs = true;
    // One question to the printing system for all the run's jobs.
    QHash<int, PrintJobState> states;
    for (const PrintJobEntry& job : Printing::instance().jobs(m_printer))
        states.insert(job.id, job.state);
    for (FollowedJob& job : m_followedJobs)
        job.state = states.value(job.jobId, PrintJobState::Unknown);
    const auto rowOf = [this](const FollowedJob& job) -> BatchRow* {
        // A row is found by both job id and history number.
        for (BatchRow& row : m_rows)
            if (row.jobId == job.jobId && row.historyNumber == job.historyNumber)
                return &row;
        return nullptr;
    };
    for (const FollowedJob& job : std::as_const(m_followedJobs))
        if (BatchRow* row = rowOf(job)) {
            row->jobStatus = PrintJobStatusText(job.jobId, job.state);
            showRow(int(row - m_rows.data()));
        }
    // Questions wait until no run is going: a run goes on while a question is open.
    if (!running()) {
        QList<FollowedJob> left;
        // The walk runs backwards so takeAt does not shift indices still to be visited; prepend
        // keeps the original order. Jobs that left the queue stop being followed, whatever the
        // answer.
        for (int i = int(m_followedJobs.size()) - 1; i >= 0; --i)
            if (PrintJobHasLeftQueue(m_followedJobs.at(i).state))
                left.prepend(m_followedJobs.takeAt(i));
        for (const FollowedJob& job : left)
            if (OfferToVoidCancelledJob(this, m_entry.historyTable, job.historyNumber, job.jobId, job.state))
                if (BatchRow* row = rowOf(job)) {
                    row->message = QStringLiteral("打印任务 %1 被取消，记录已作废").arg(job.jobId);
                    showRow(int(row - m_rows.data()));
                }
    }
    if (m_followedJobs.isEmpty())
        m_jobPoll->stop();
    m_followingJobs = false;
}

void TBatchPrintForm::preBillChosen() {
    if (!m_bill || running())
        return;
    int kept = 0;
    guarded(this, [&] {
        for (int i = 0; i < m_rows.size(); ++i) {
            BatchRow& row = m_rows[i];
            // Only chosen rows in the Ready state are kept. If a save fails, the rows kept before
            // the failure are still counted.
            if (!row.chosen || row.state != BatchRow::State::Ready)
                continue;
            PreBillBatchRow(*m_bill, row);
            ++kept;
            showRow(i);
        }
    });
    showTotals();
    updateButtons();
    progressLabel->setText(QStringLiteral("已把 %1 行存为预开票").arg(kept));
}

void TBatchPrintForm::exportReview() {
    if (!m_bill || m_rows.isEmpty())
        return;
    FileDialogSpec spec;
    spec.title = QStringLiteral("导出核对表");
    spec.filter = QStringLiteral("Excel 工作簿(*.xlsx)");
    spec.defaultSuffix = QStringLiteral("xlsx");
    spec.fileName = m_entry.billName + QStringLiteral("-核对表.xlsx");
    const QString path = Prompter::instance().saveFile(this, spec);
    if (path.isEmpty())
        return;
    // The chosen path goes through xlsxName before the review list is written.
    guarded(this, [&] { ExportReview(SpreadsheetWriter::xlsxName(path), *m_bill, m_rows); });
}

void TBatchPrintForm::updateButtons() {
    const bool haveRows = !m_rows.isEmpty();
    // 继续 needs an earlier run and at least one chosen row that is neither printed nor in error.
    bool unprintedChosen = false;
    for (const BatchRow& row : std::as_const(m_rows))
        unprintedChosen = unprintedChosen || (row.chosen && row.state != BatchRow::State::Printed &&
                                              row.state != BatchRow::State::Error);
    chooseFileButton->setEnabled(!running());
    reviewButton->setEnabled(!running() && m_bill.has_value());
    printChosenButton->setEnabled(!running() && haveRows);
    // Pause is disabled once a pause or a stop has been asked for; stop only once a stop has.
    pauseButton->setEnabled(running() && !m_run->pauseAsked() && !m_run->stopAsked());
    stopButton->setEnabled(running() && !m_run->stopAsked());
    resumeButton->setEnabled(!running() && unprintedChosen && m_run.has_value());
    preBillButton->setEnabled(!running() && haveRows);
    exportButton->setEnabled(!running() && haveRows);
    closeButton->setEnabled(!running());
}

void TBatchPrintForm::closeEvent(QCloseEvent* event) {
    // The window cannot be closed while a run is going.
    if (running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TBatchPrintForm::reject() {
    // reject is also reached by Esc and the 关闭 button, so none of them closes the window during a
    // run.
    if (!running())
        QDialog::reject();
}
