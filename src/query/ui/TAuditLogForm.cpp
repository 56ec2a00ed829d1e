/*
 * The audit log is shown between two dates, narrowed by action, operator and text, with the chain
 * state above and an export to Excel. The constructor builds the filters, fills the action and
 * operator choices once, and lists the last month. listEntries keeps the listed entries in
 * m_listed, and exportEntries writes those. An export therefore holds what was last listed, even
 * if the filters have changed since.
 */
#include "query/ui/TAuditLogForm.h"

#include "platform/Clock.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/SpreadsheetDialogs.h"
#include "query/SaveQueryThread.h"
#include "query/ui/HistoryListModel.h"
#include "reference/ui/SheetTransfers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// This is the first item of both selectors; index 0 means no narrowing.
const QString kAll = QStringLiteral("全部");
}

TAuditLogForm::TAuditLogForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAuditLogForm"));
    setWindowTitle(QStringLiteral("审计日志"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(900, 520);

    auto* outer = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    fromDateEdit = new QDateEdit(this);
    toDateEdit = new QDateEdit(this);
    for (QDateEdit* e : {fromDateEdit, toDateEdit}) {
        e->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
        e->setCalendarPopup(true);
    }
    const QDate today = Clock::today();
    // The default range runs from one month before today to today.
    fromDateEdit->setDate(today.addMonths(-1));
    toDateEdit->setDate(today);
    actionSelector = new QComboBox(this);
    operatorSelector = new QComboBox(this);
    for (QComboBox* c : {actionSelector, operatorSelector})
        c->setMinimumContentsLength(8);
    textEdit = new QLineEdit(this);
    textEdit->setPlaceholderText(QStringLiteral("对象、详情等中的文字"));
    listButton = new QPushButton(QStringLiteral("查 询"), this);
    listButton->setAutoDefault(false);
    // Enter in a filter lists the entries it chooses.
    listButton->setDefault(true);
    fromDateEdit->setAccessibleName(QStringLiteral("日期从"));
    toDateEdit->setAccessibleName(QStringLiteral("日期至"));
    actionSelector->setAccessibleName(QStringLiteral("动作"));
    operatorSelector->setAccessibleName(QStringLiteral("操作员"));
    textEdit->setAccessibleName(QStringLiteral("包含文字"));
    filters->addWidget(new QLabel(QStringLiteral("日期从"), this));
    filters->addWidget(fromDateEdit);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(toDateEdit);
    filters->addWidget(new QLabel(QStringLiteral("动作"), this));
    filters->addWidget(actionSelector);
    filters->addWidget(new QLabel(QStringLiteral("操作员"), this));
    filters->addWidget(operatorSelector);
    filters->addWidget(new QLabel(QStringLiteral("包含文字"), this));
    filters->addWidget(textEdit, 1);
    filters->addWidget(listButton);
    outer->addLayout(filters);

    chainLabel = new QLabel(this);
    chainLabel->setWordWrap(true);
    outer->addWidget(chainLabel);

    m_model = new HistoryListModel(this);
    entryList = new QTableView(this);
    entryList->setModel(m_model);
    entryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    entryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entryList->setTabKeyNavigation(false);
    entryList->verticalHeader()->hide();
    entryList->horizontalHeader()->setStretchLastSection(true);
    entryList->setWordWrap(false);
    entryList->setAccessibleName(QStringLiteral("审计日志"));
    outer->addWidget(entryList, 1);

    auto* buttons = new QHBoxLayout;
    countLabel = new QLabel(this);
    exportButton = new QPushButton(QStringLiteral("导出 Excel"), this);
    exitButton = new QPushButton(QStringLiteral("退  出"), this);
    // Export and exit take no auto-default, so giving them focus does not take Enter away from 查
    // 询.
    for (QPushButton* b : {exportButton, exitButton})
        b->setAutoDefault(false);
    buttons->addWidget(countLabel);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(exitButton);
    outer->addLayout(buttons);

    connect(listButton, &QPushButton::clicked, this, &TAuditLogForm::listEntries);
    connect(exportButton, &QPushButton::clicked, this, &TAuditLogForm::exportEntries);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    // The choices are filled once, before the first listing; actions or operators added later
    // appear only when the window is opened again.
    fillChoices();
    listEntries();
}

void TAuditLogForm::fillChoices() {
    QStringList actions;
    QStringList operators;
    guarded(this, [&] {
        // If reading fails here, both selectors offer only 全部.
        actions = AuditLog::actions();
        operators = AuditLog::operators();
    });
    actionSelector->clear();
    actionSelector->addItem(kAll);
    actionSelector->addItems(actions);
    operatorSelector->clear();
    operatorSelector->addItem(kAll);
    operatorSelector->addItems(operators);
}

AuditQuery::Filter TAuditLogForm::filter() const {
    AuditQuery::Filter f;
    // Qt::ISODate gives the "yyyy-MM-dd" form that Filter expects.
    f.fromDay = fromDateEdit->date().toString(Qt::ISODate);
    f.toDay = toDateEdit->date().toString(Qt::ISODate);
    // Index 0 is 全部; any other choice narrows by its exact text.
    if (actionSelector->currentIndex() > 0)
        f.action = actionSelector->currentText();
    if (operatorSelector->currentIndex() > 0)
        f.operatorName = operatorSelector->currentText();
    // The text is passed untrimmed; accepts trims it.
    f.text = textEdit->text();
    return f;
}

void TAuditLogForm::listEntries() {
    // These are cleared before the read, so after a failure m_listed is empty and exportEntries
    // does nothing.
    m_listed.clear();
    m_model->clear();
    countLabel->clear();
    QString state;
    bool broken = false;
    if (!guarded(this, [&] {
            m_listed = AuditQuery::entries(filter());
            // The chain state covers the whole log, whatever the filter.
            state = AuditQuery::chainState(&broken);
        }))
        return;
    chainLabel->setText(state);
    // A broken chain is shown in bold red; otherwise the style is cleared.
    chainLabel->setStyleSheet(broken ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
    QList<QStringList> rows;
    rows.reserve(m_listed.size());
    for (const AuditLog::Entry& e : m_listed)
        rows << AuditQuery::row(e);
    m_model->setRows(AuditQuery::header(), rows);
    entryList->resizeColumnsToContents();
    countLabel->setText(QStringLiteral("共 %1 条").arg(m_listed.size()));
    exportButton->setEnabled(!m_listed.isEmpty());
}

void TAuditLogForm::exportEntries() {
    if (m_listed.isEmpty())
        return;
    const SpreadsheetDialogs::ExportTarget target =
        SpreadsheetDialogs::askExportFile(this, QStringLiteral("导出审计日志到Excel文件"));
    if (target.path.isEmpty())
        return;
    // The header is the first row, and firstColumn 0 below keeps every column, so 编号 is exported
    // too.
    QList<QStringList> rows{AuditQuery::header()};
    for (const AuditLog::Entry& e : m_listed)
        rows << AuditQuery::row(e);
    SaveQueryThread worker(target.path, rows, 0);
    // The rename notice is shown only when runExport returns true.
    if (SheetTransfers::runExport(this, QStringLiteral("正在导出审计日志"), worker,
                                  QStringLiteral("审计日志")))
        SpreadsheetDialogs::tellRenamed(this, target);
}
