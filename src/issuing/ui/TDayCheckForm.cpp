/*
 * Builds and shows the day check for books of blank leaves. The constructor keeps only the bills
 * that have books, fills the bill selector, sets both dates to today and runs showCheck at once.
 * showCheck asks BlankLeaves::dayCheck for each chosen bill over the ISO date range, turns the
 * results into display lines with DayCheckLines, and draws them with bold, larger or shaded cells
 * by line kind. Both exports write the lines kept in m_lines, so exporting before a successful
 * query, or after a failed one, does nothing.
 */
#include "issuing/ui/TDayCheckForm.h"

#include "platform/Clock.h"
#include "platform/SpreadsheetWriter.h"
#include "platform/ui/Prompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TDayCheckForm::TDayCheckForm(QWidget* parent, const QList<MainItemFlag>& bills, const QStringList& typeNames,
                             const QString& current)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TDayCheckForm"));
    setWindowTitle(QStringLiteral("日核对表"));
    resize(900, 640);
    // Each name is the type name, a slash and the bill name; a typeIndex past the end of typeNames
    // gives an empty type name, so the entry reads as a slash followed by the bill name.
    guarded(this, [&] {
        for (const MainItemFlag& b : bills)
            if (BlankLeaves::hasBooks(b.historyTable))
                m_bills.append({typeNames.value(b.typeIndex) + QLatin1Char('/') + b.billName, b});
    });
    billSelector = new QComboBox(this);
    billSelector->setAccessibleName(QStringLiteral("票据"));
    // The all-bills item carries no data, so its currentData reads as an empty string, which
    // showCheck takes as every bill; with one bill or none the item is left out.
    if (m_bills.size() > 1)
        billSelector->addItem(QStringLiteral("全部票据"));
    for (const auto& [name, bill] : std::as_const(m_bills))
        billSelector->addItem(name, bill.historyTable);
    // When current is not among the listed bills, the selector stays on its first item.
    const int start = billSelector->findData(current);
    if (start >= 0)
        billSelector->setCurrentIndex(start);
    // Both dates start on today, so the check shown on opening covers one day.
    fromEdit = new QDateEdit(Clock::today(), this);
    toEdit = new QDateEdit(Clock::today(), this);
    for (QDateEdit* e : {fromEdit, toEdit}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
    }
    fromEdit->setAccessibleName(QStringLiteral("起始日期"));
    toEdit->setAccessibleName(QStringLiteral("截止日期"));
    showButton = new QPushButton(QStringLiteral("查询"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("票据："), this));
    top->addWidget(billSelector, 1);
    top->addWidget(new QLabel(QStringLiteral("日期："), this));
    top->addWidget(fromEdit);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(toEdit);
    top->addWidget(showButton);

    lineList = new QTableWidget(0, kDayCheckColumns, this);
    lineList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lineList->setTabKeyNavigation(false);
    lineList->setAccessibleName(QStringLiteral("日核对表"));
    lineList->horizontalHeader()->hide();
    lineList->verticalHeader()->hide();
    lineList->setWordWrap(true);
    summaryLabel = new QLabel(this);

    exportXlsxButton = new QPushButton(QStringLiteral("导出Excel"), this);
    exportPdfButton = new QPushButton(QStringLiteral("导出PDF"), this);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summaryLabel, 1);
    bottom->addWidget(exportXlsxButton);
    bottom->addWidget(exportPdfButton);
    bottom->addWidget(closeButton);
    for (QPushButton* b : {showButton, exportXlsxButton, exportPdfButton, closeButton})
        b->setAutoDefault(false);
    // Enter shows the check for the bill and days chosen.
    showButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lineList, 1);
    layout->addLayout(bottom);

    connect(showButton, &QPushButton::clicked, this, &TDayCheckForm::showCheck);
    connect(exportXlsxButton, &QPushButton::clicked, this, &TDayCheckForm::exportXlsx);
    connect(exportPdfButton, &QPushButton::clicked, this, &TDayCheckForm::exportPdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    showCheck();
}

void TDayCheckForm::showCheck() {
    // Clearing first means a rejected range or a failed query leaves nothing to export.
    m_lines.clear();
    lineList->setRowCount(0);
    if (fromEdit->date() > toEdit->date()) {
        Prompter::instance().warning(this, QStringLiteral("起始日期不能晚于截止日期。"));
        return;
    }
    const QString from = fromEdit->date().toString(Qt::ISODate);
    const QString to = toEdit->date().toString(Qt::ISODate);
    QList<DayCheckBill> checked;
    // When guarded gives false, the table stays empty and m_lines stays cleared.
    const bool ok = guarded(this, [&] {
        const QString chosen = billSelector->currentData().toString();
        for (const auto& [name, bill] : std::as_const(m_bills))
            if (chosen.isEmpty() || chosen == bill.historyTable)
                checked << DayCheckBill{name, BlankLeaves::dayCheck(bill.historyTable, from, to)};
    });
    if (!ok)
        return;
    // DayCheckLines turns the per-bill results and the range into lines whose kind decides the
    // styling below.
    m_lines = DayCheckLines(checked, from, to);
    lineList->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const DayCheckLine& line = m_lines.at(r);
        // The font is taken afresh for each line, so the bold and the 1.3 times size of a title
        // never carry over to the next line.
        QFont font = lineList->font();
        font.setBold(line.kind != DayCheckLine::Row);
        if (line.kind == DayCheckLine::Title)
            font.setPointSizeF(font.pointSizeF() * 1.3);
        // Cells past kDayCheckColumns are dropped, since the table has only that many columns.
        for (int c = 0; c < line.cells.size() && c < kDayCheckColumns; ++c) {
            auto* item = new QTableWidgetItem(line.cells.at(c));
            item->setFont(font);
            item->setToolTip(line.cells.at(c));
            if (line.kind == DayCheckLine::Header || line.kind == DayCheckLine::Title)
                item->setBackground(QColor(230, 236, 245));
            lineList->setItem(r, c, item);
        }
        // A row of a book's states spreads its serials over the rest of the line.
        if (line.kind != DayCheckLine::Heading && line.cells.size() == 3)
            lineList->setSpan(r, 2, 1, kDayCheckColumns - 2);
    }
    // Columns first take their content width and are then capped at 260 pixels; rows are sized
    // only after that, so texts that wrap at the capped width get the height they need.
    lineList->resizeColumnsToContents();
    for (int c = 0; c < kDayCheckColumns; ++c)
        lineList->setColumnWidth(c, std::min(lineList->columnWidth(c), 260));
    lineList->resizeRowsToContents();
    // An empty list here means no bill with books could be chosen, since each listed bill that
    // matches adds one entry even when it has no lines in the range.
    if (checked.isEmpty())
        summaryLabel->setText(QStringLiteral("没有登记了票据本的票据。"));
    else
        summaryLabel->setText(
            DayCheckAddsUp(checked)
                ? QStringLiteral("各票据本的张数都相符。")
                : QStringLiteral("<font color=red>有票据本的张数不符，请检查票据登记簿。</font>"));
}

QString TDayCheckForm::askFile(const QString& suffix, const QString& filter) {
    // The default name uses the single day when both dates agree and otherwise from-to, both as
    // yyyyMMdd, as in 日核对表-yyyyMMdd-yyyyMMdd.pdf.
    const QString from = fromEdit->date().toString(QStringLiteral("yyyyMMdd"));
    const QString to = toEdit->date().toString(QStringLiteral("yyyyMMdd"));
    FileDialogSpec spec;
    spec.title = QStringLiteral("导出日核对表");
    spec.filter = filter;
    spec.defaultSuffix = suffix;
    spec.fileName =
        QStringLiteral("日核对表-%1.%2").arg(from == to ? from : from + QLatin1Char('-') + to, suffix);
    return Prompter::instance().saveFile(this, spec);
}

void TDayCheckForm::exportXlsx() {
    // Nothing is exported until a query has produced lines.
    if (m_lines.isEmpty())
        return;
    const QString path = askFile(QStringLiteral("xlsx"), QStringLiteral("Excel 工作簿(*.xlsx)"));
    // An empty path means the operator cancelled.
    if (!path.isEmpty())
        guarded(this, [&] { WriteDayCheckXlsx(SpreadsheetWriter::xlsxName(path), m_lines); });
}

void TDayCheckForm::exportPdf() {
    if (m_lines.isEmpty())
        return;
    const QString path = askFile(QStringLiteral("pdf"), QStringLiteral("PDF 文件(*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    // WriteDayCheckPdf reports failure by returning false with the reason in error, which is shown
    // together with the path.
    if (!WriteDayCheckPdf(path, m_lines, &error))
        Prompter::instance().error(this, QStringLiteral("无法写入 PDF 文件“%1”：%2").arg(path, error));
}
