/*
 * Turns the day checks of one or more bills into a flat list of DayCheckLine values and writes
 * that list as a workbook or a PDF. DayCheckLines builds every line from each bill's BookCheck
 * results, using SerialRuns and LeafAmountText for the serial and amount cells. The two writers
 * lay the lines out by their kind only and never look at the leaves again. DayCheckAddsUp asks the
 * same per-book question that the 合计 rows answer.
 */
#include "issuing/DayCheckReport.h"

#include "issuing/CurrencyTable.h"
#include "issuing/Decimal.h"
#include "platform/SpreadsheetWriter.h"

#include <QFont>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>

QString SerialRuns(const QList<BlankLeaves::Leaf>& leaves) {
    QStringList serials;
    for (const BlankLeaves::Leaf& l : leaves)
        serials << l.serial;
    // Sorting by length and then by text puts digit strings in numeric order without converting
    // them, so "9" comes before "10".
    std::sort(serials.begin(), serials.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    QStringList runs;
    for (int i = 0; i < serials.size();) {
        int j = i;
        // A run grows while serialAfter of its last serial equals the next one, so 0099 and 0100
        // join. No leaves give an empty text.
        while (j + 1 < serials.size() && BlankLeaves::serialAfter(serials.at(j), 1) == serials.at(j + 1))
            ++j;
        runs << (j == i ? serials.at(i) : QStringLiteral("%1 至 %2").arg(serials.at(i), serials.at(j)));
        i = j + 1;
    }
    return runs.join(QStringLiteral("、"));
}

// An amount Decimal::parse reads is shown with two decimals, otherwise the stored text as written;
// the leaf's currency sign comes first either way.
QString LeafAmountText(const BlankLeaves::Leaf& leaf) {
    if (leaf.amount.isEmpty())
        return {};
    const std::optional<Decimal> amount = Decimal::parse(leaf.amount);
    return CurrencyTable::sign(leaf.currency) + (amount ? amount->toFixed(2) : leaf.amount);
}

// Stops at the first book that does not add up; no bills, or bills without books, count as adding
// up.
bool DayCheckAddsUp(const QList<DayCheckBill>& bills) {
    for (const DayCheckBill& b : bills)
        for (const BlankLeaves::BookCheck& c : b.check.books)
            if (!c.addsUp())
                return false;
    return true;
}

QList<DayCheckLine> DayCheckLines(const QList<DayCheckBill>& bills, const QString& fromDay,
                                  const QString& toDay) {
    using L = DayCheckLine;
    QList<L> lines;
    lines << L{L::Title,
               {QStringLiteral("日核对表"),
                fromDay == toDay ? fromDay : QStringLiteral("%1 至 %2").arg(fromDay, toDay)}};
    for (const DayCheckBill& bill : bills) {
        lines << L{L::Heading, {QStringLiteral("票据：") + bill.name}};
        QList<BlankLeaves::Leaf> written;
        for (const BlankLeaves::BookCheck& c : bill.check.books) {
            // The fifth cell is empty for an open book: the PDF writer drops it and the workbook
            // leaves a blank cell.
            lines << L{L::Heading,
                       {QStringLiteral("票据本 %1 至 %2").arg(c.book.firstSerial, c.book.lastSerial()),
                        QStringLiteral("帐户 ") + c.book.account,
                        QStringLiteral("共 %1 张").arg(c.book.count),
                        QStringLiteral("领用日期 ") + c.book.received,
                        c.book.closed ? QStringLiteral("已关闭") : QString()}};
            lines << L{L::Header, {QStringLiteral("状态"), QStringLiteral("张数"), QStringLiteral("纸号")}};
            // All six states get a row in this fixed order even with no leaves, so every book's
            // table has the same shape; such a row shows 0 and an empty serial cell.
            for (const auto& [state, list] :
                 {std::pair{BlankLeaves::issued(), c.issued}, std::pair{BlankLeaves::voided(), c.voided},
                  std::pair{BlankLeaves::skipped(), c.skipped},
                  std::pair{BlankLeaves::handWritten(), c.handWritten},
                  std::pair{BlankLeaves::lost(), c.lost}, std::pair{BlankLeaves::unused(), c.unused}})
                lines << L{L::Row, {state, QString::number(list.size()), SerialRuns(list)}};
            // Leaves used on other days show only their count, and only when there are any.
            if (c.outsideRange > 0)
                lines << L{L::Row,
                           {QStringLiteral("其他日期已用"), QString::number(c.outsideRange), QString()}};
            // The figure shown is this sum, while the verdict beside it comes from addsUp: 3
            // issued, 1 voided, 1 hand-written, 40 unused and 5 used on other days make 50, which
            // a book of 50 leaves matches.
            const int sum = c.issued.size() + c.voided.size() + c.skipped.size() + c.handWritten.size() +
                            c.lost.size() + c.unused.size() + c.outsideRange;
            lines << L{L::Total,
                       {QStringLiteral("合计"), QString::number(sum),
                        c.addsUp() ? QStringLiteral("与票据本张数相符")
                                   : QStringLiteral("与票据本张数（%1 张）不符！").arg(c.book.count)}};
            // Issued and hand-written leaves of all the bill's books go into one detail table per
            // bill, after its books.
            written << c.issued << c.handWritten;
        }
        if (!written.isEmpty()) {
            // Same length-then-text order as SerialRuns, so details run in serial order across
            // books.
            std::sort(written.begin(), written.end(),
                      [](const BlankLeaves::Leaf& a, const BlankLeaves::Leaf& b) {
                          return a.serial.size() != b.serial.size() ? a.serial.size() < b.serial.size()
                                                                    : a.serial < b.serial;
                      });
            lines << L{L::Header,
                       {QStringLiteral("纸号"), QStringLiteral("状态"), QStringLiteral("日期"),
                        QStringLiteral("收款人"), QStringLiteral("金额"), QStringLiteral("用途"),
                        QStringLiteral("操作员")}};
            for (const BlankLeaves::Leaf& l : written)
                lines << L{
                    L::Row,
                    {l.serial, l.state, l.date, l.payee, LeafAmountText(l), l.purpose, l.operatorName}};
        }
        // Each bill ends with its per-currency totals joined by "；", or 无 when the check has none.
        lines << L{L::Total,
                   {QStringLiteral("金额合计"), bill.check.totals.isEmpty()
                                                    ? QStringLiteral("无")
                                                    : bill.check.totals.join(QStringLiteral("；"))}};
    }
    return lines;
}

void WriteDayCheckXlsx(const QString& path, const QList<DayCheckLine>& lines) {
    SpreadsheetWriter writer(path);
    for (int i = 0; i < lines.size(); ++i) {
        // A blank row before each bill and book keeps the sheet readable.
        if (i > 0 && lines.at(i).kind == DayCheckLine::Heading)
            writer.addRow({});
        writer.addRow(lines.at(i).cells);
    }
    writer.save();
}

bool WriteDayCheckPdf(const QString& path, const QList<DayCheckLine>& lines, QString* error) {
    // inTable tracks whether a table is open, so each table is closed exactly once, by closeTable.
    QString html = QStringLiteral("<html><body>");
    bool inTable = false;
    const auto closeTable = [&] {
        if (inTable)
            html += QStringLiteral("</table>");
        inTable = false;
    };
    for (const DayCheckLine& line : lines) {
        QStringList cells;
        // Escaping here means a payee with < or & prints as written rather than as markup.
        for (const QString& c : line.cells)
            cells << c.toHtmlEscaped();
        switch (line.kind) {
        case DayCheckLine::Title:
            closeTable();
            html += QStringLiteral("<h2 align=\"center\">%1</h2><p align=\"center\">%2</p>")
                        .arg(cells.value(0), cells.value(1));
            break;
        case DayCheckLine::Heading:
            closeTable();
            // Dropping empty cells keeps an open book's heading from ending in a stray separator.
            cells.removeAll(QString());
            html += QStringLiteral("<p><b>%1</b></p>").arg(cells.join(QStringLiteral("　")));
            break;
        case DayCheckLine::Header:
            closeTable();
            html +=
                QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
            for (const QString& c : cells)
                html += QStringLiteral("<th>%1</th>").arg(c);
            html += QStringLiteral("</tr>");
            inTable = true;
            break;
        case DayCheckLine::Row:
        case DayCheckLine::Total: {
            const bool total = line.kind == DayCheckLine::Total;
            // A row with no header before it, such as the 金额合计 row of a bill without written
            // leaves, opens a bare table.
            if (!inTable) {
                html +=
                    QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
                inTable = true;
            }
            html += QStringLiteral("<tr>");
            for (int i = 0; i < cells.size(); ++i)
                html += (total ? QStringLiteral("<td><b>%1</b></td>") : QStringLiteral("<td>%1</td>"))
                            .arg(cells.at(i));
            html += QStringLiteral("</tr>");
            // A total closes its table, so each table ends at its 合计 row and the next header or
            // row starts a new one.
            if (total)
                closeTable();
            break;
        }
        }
    }
    closeTable();
    html += QStringLiteral("</body></html>");

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any earlier file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    {
        // The writer and document live in this scope so the PDF is finished and the writer gone
        // before commit.
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("日核对表"));
        QTextDocument doc;
        QFont font(QStringLiteral("宋体"));
        font.setPointSize(10);
        doc.setDefaultFont(font);
        doc.setHtml(html);
        doc.print(&pdf);
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
