/*
 * Carries a bill's data rows from the file to the printer. BatchBill::load reads the template
 * once. MatchColumns and RememberedMapping decide which column feeds each item. ReviewRows fills
 * every row, chaining automatic numbers from start() through NextAfterPrint. CorrectBatchRow and
 * RefillRow redo single rows. PrintBatchRow fills a row again from the store's present numbers
 * just before it prints, and writes the outcome into the row. describe is the one place that turns
 * a row's errors into its state, message and choice. ChosenTotals and ExportReview summarise the
 * rows afterwards.
 */
#include "issuing/BatchPrint.h"

#include "issuing/BillPicture.h"
#include "issuing/BillPrint.h"
#include "issuing/CurrencyTable.h"
#include "issuing/HistoryQuery.h"
#include "issuing/ItemValueRules.h"
#include "issuing/PreBillTable.h"
#include "issuing/PrintFilledBill.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SpreadsheetWriter.h"
#include "store/BillStore.h"
#include "templates/TemplateError.h"

#include <QUrl>

#include <array>

namespace {

// Percent-encoding turns the slash between type and name, and any slash in the name, into %2F. So
// the whole entry stays one segment after "BatchColumns/".
QString settingsKey(const MainItemFlag& entry) {
    return QStringLiteral("BatchColumns/") +
           QString::fromLatin1(
               QUrl::toPercentEncoding(QString::number(entry.typeIndex) + QLatin1Char('/') + entry.billName));
}

// The item names and the cells of a data row as the row filling takes them.
void mappedRow(const QStringList& header, const ColumnMapping& mapping, const QStringList& cells,
               QStringList& names, QStringList& values) {
    // The outputs are cleared first, so they hold only this row. A mapped column missing from the
    // header is skipped. A row shorter than the header gives "" for that item through
    // QStringList::value.
    names.clear();
    values.clear();
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        const qsizetype column = header.indexOf(it.value());
        if (column < 0)
            continue;
        names << it.key();
        values << cells.value(column);
    }
}

// A font problem joins the row's errors with an empty item name, so describe shows its reason
// without a “item”： prefix.
FilledRow fillRow(const FilledBill& start, const QStringList& header, const ColumnMapping& mapping,
                  const QStringList& cells, RecordSearch::ExactIndex* index) {
    QStringList names, values;
    mappedRow(header, mapping, cells, names, values);
    // The operator sees every row before it prints, as in the filling window.
    FilledRow filled = FillBillRow(start, names, values, index, TextsThatAreNoCode::Kept);
    try {
        CheckPrintFonts(filled.bill);
    } catch (const TemplateError& e) {
        filled.errors << RowFillError{QString(), e.message()};
    }
    return filled;
}

// Without errors, only an Error row goes back to Ready; Printed, PreBilled and Failed rows keep
// their state. A reason is shown as “金额”：不是数字 when it names an item, and reasons are joined with
// "；".
void describe(BatchRow& row) {
    row.texts = PrintedTexts(row.filled.bill, row.filled.currency);
    const auto said = [](const QList<RowFillError>& list) {
        QStringList reasons;
        for (const RowFillError& e : list)
            reasons << (e.item.isEmpty() ? e.reason : QStringLiteral("“%1”：%2").arg(e.item, e.reason));
        return reasons.join(QStringLiteral("；"));
    };
    if (row.filled.errors.isEmpty()) {
        if (row.state == BatchRow::State::Error)
            row.state = BatchRow::State::Ready;
        // A row that prints may still deserve a look before it does.
        row.message = said(row.filled.marks);
        return;
    }
    row.state = BatchRow::State::Error;
    row.chosen = false;
    row.message = said(row.filled.errors);
}

// Only automatic-number items with a value count, joined in item order, e.g. "0001、A12".
QString automaticNumbers(const FilledBill& bill) {
    QStringList numbers;
    for (int i = 0; i < bill.count(); ++i)
        if (bill.items.at(i).type == ItemType::AutoNumber && !bill.values.at(i).isEmpty())
            numbers << bill.values.at(i);
    return numbers.join(QStringLiteral("、"));
}

bool countsAsAmount(const TemplateItem& item) {
    return item.statistics && ItemTypes::isAmount(item.type);
}

} // namespace

// loadWorkingTemplate must run before LoadWorkingBill, which reads the working template it has
// just replaced.
BatchBill BatchBill::load(const MainItemFlag& entry, int screenDpi) {
    BatchBill b;
    b.entry = entry;
    b.screenDpi = screenDpi;
    BillStore store;
    store.loadWorkingTemplate(entry);
    b.blank = LoadWorkingBill(screenDpi);
    b.blank.placement = entry.placement;
    // The picture moves the boxes of items that show their title, as on screen. Printing needs
    // the background picture only where the page prints it.
    BillPicture picture;
    picture.placeBoxes(b.blank, screenDpi);
    if (b.blank.page.printBackground)
        b.background = BillPicture::loadBackground(b.blank.page.pictureFormat);
    return b;
}

// Defaults take the present clock time, and the remembered items are loaded after them. Two calls
// can differ when the store's remembered numbers moved in between.
FilledBill BatchBill::start() const {
    FilledBill bill = blank;
    SetDefaultValues(bill, Clock::now());
    LoadRememberedItems(entry.autoTable, bill, Remembered::All);
    return bill;
}

// An item name that appears on several items is offered once. Items not shown for input are never
// mappable.
QStringList MappableNames(const FilledBill& blank) {
    QStringList names;
    for (const TemplateItem& item : blank.items)
        if (item.showInput && !names.contains(item.name))
            names << item.name;
    if (blank.page.currencyChoice)
        names << CurrencyColumnName();
    return names;
}

// Headers are trimmed before comparing, so " 金额 " matches the item 金额. A column named like the
// item wins over the remembered one. A remembered column counts only when the new file still has
// it.
ColumnMapping MatchColumns(const FilledBill& blank, const QStringList& header,
                           const ColumnMapping& remembered) {
    ColumnMapping mapping;
    QStringList trimmed;
    for (const QString& h : header)
        trimmed << h.trimmed();
    for (const QString& name : MappableNames(blank)) {
        if (trimmed.contains(name))
            mapping.insert(name, name);
        else if (remembered.contains(name) && trimmed.contains(remembered.value(name)))
            mapping.insert(name, remembered.value(name));
    }
    return mapping;
}

// The stored text is "item=column&item=column", each side percent-encoded. A pair without '=', or
// with an empty item name (eq of 0), is skipped.
ColumnMapping RememberedMapping(const MainItemFlag& entry) {
    ColumnMapping mapping;
    const QString stored = Settings::value(settingsKey(entry));
    for (const QString& pair : stored.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        mapping.insert(QUrl::fromPercentEncoding(pair.left(eq).toLatin1()),
                       QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1()));
    }
    return mapping;
}

// Sorting makes the same mapping always store the same text, whatever order the hash gives.
// Returns whatever Settings::setValue reports.
bool RememberMapping(const MainItemFlag& entry, const ColumnMapping& mapping) {
    QStringList pairs;
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                     QUrl::toPercentEncoding(it.value()));
    pairs.sort();
    return Settings::setValue(settingsKey(entry), pairs.join(QLatin1Char('&')));
}

// A missing line number falls back to r + 2, the header being row 1. Only a Ready row advances the
// numbers. So if row 1 is ready with 0001 and row 2 has errors, row 3 gets 0002. One index serves
// every row's code lookups.
QList<BatchRow> ReviewRows(const BatchBill& bill, const QStringList& header, const QList<QStringList>& rows,
                           const QList<int>& lines, const ColumnMapping& mapping) {
    QList<BatchRow> review;
    RecordSearch::ExactIndex index;
    const FilledBill first = bill.start();
    FilledBill next = first;
    for (int r = 0; r < rows.size(); ++r) {
        BatchRow row;
        row.line = lines.value(r, r + 2);
        row.cells = rows.at(r);
        row.filled = fillRow(next, header, mapping, row.cells, &index);
        describe(row);
        if (row.state == BatchRow::State::Ready) {
            row.chosen = true;
            next = NextAfterPrint(first, row.filled.bill);
        }
        review << row;
    }
    return review;
}

// A corrected row keeps the operator's values. Only the remembered numbers are reloaded into it,
// so it prints with the present automatic numbers. Its old errors are dropped before the font
// check.
void RefillRow(const BatchBill& bill, const QStringList& header, const ColumnMapping& mapping, BatchRow& row,
               RecordSearch::ExactIndex* index) {
    if (row.corrected) {
        row.filled = FilledRow{*row.corrected, row.correctedCurrency, {}};
        LoadRememberedItems(bill.entry.autoTable, row.filled.bill, Remembered::NumbersOnly);
        try {
            CheckPrintFonts(row.filled.bill);
        } catch (const TemplateError& e) {
            row.filled.errors << RowFillError{QString(), e.message()};
        }
    } else {
        row.filled = fillRow(bill.start(), header, mapping, row.cells, index);
    }
    describe(row);
}

// A Failed or PreBilled row becomes Ready, so the correction can print. A Printed row stays
// Printed.
void CorrectBatchRow(const BatchBill& bill, QList<BatchRow>& rows, int index, const FilledBill& values,
                     int currency) {
    BatchRow& row = rows[index];
    row.corrected = values;
    row.correctedCurrency = currency;
    if (row.state == BatchRow::State::Failed || row.state == BatchRow::State::PreBilled)
        row.state = BatchRow::State::Ready;
    RefillRow(bill, {}, {}, row);
    if (row.state == BatchRow::State::Ready)
        row.chosen = true;
    // The numbers each row would print with, as the review showed them: a row that could not
    // print before takes a place in the sequence now, and the rows after it move on by one.
    const FilledBill first = bill.start();
    FilledBill next = first;
    // Numbering restarts from start() over the Ready rows in list order. If A and C were ready
    // with 0001 and 0002, correcting B between them gives A 0001, B 0002 and C 0003. Only
    // automatic-number values are overwritten.
    for (BatchRow& r : rows) {
        if (r.state != BatchRow::State::Ready)
            continue;
        for (int i = 0; i < r.filled.bill.count(); ++i)
            if (r.filled.bill.items.at(i).type == ItemType::AutoNumber)
                r.filled.bill.values[i] = next.values.value(i);
        r.texts = PrintedTexts(r.filled.bill, r.filled.currency);
        next = NextAfterPrint(first, r.filled.bill);
    }
}

// A row counts when it printed, or when it is chosen and has no errors. A currency index outside
// the table is left out.
QList<BatchTotal> ChosenTotals(const BatchBill& bill, const QList<BatchRow>& rows) {
    QList<BatchTotal> totals;
    for (int i = 0; i < bill.blank.count(); ++i) {
        if (!countsAsAmount(bill.blank.items.at(i)))
            continue;
        std::array<DecimalSum, CurrencyTable::Count> sums;
        for (const BatchRow& row : rows) {
            const bool counted =
                row.state == BatchRow::State::Printed || (row.chosen && row.state != BatchRow::State::Error);
            if (counted && row.filled.currency >= 0 && row.filled.currency < CurrencyTable::Count)
                sums[size_t(row.filled.currency)].add(row.filled.bill.values.value(i));
        }
        BatchTotal total;
        total.item = bill.blank.items.at(i).name;
        for (int c = 0; c < CurrencyTable::Count; ++c)
            if (!sums[size_t(c)].isZero())
                total.perCurrency << TotalAmountText(c, sums[size_t(c)]);
        // When every sum is zero, one zero total in currency 0 is shown instead of an empty cell.
        if (total.perCurrency.isEmpty())
            total.perCurrency << TotalAmountText(0, DecimalSum());
        totals << total;
    }
    return totals;
}

PrintOutcome PrintBatchRow(const BatchBill& bill, const QStringList& header, const ColumnMapping& mapping,
                           BatchRow& row, const PrintJobSetup& setup, RecordSearch::ExactIndex* index,
                           const QString& leaf) {
    if (row.state == BatchRow::State::Error)
        return {PrintOutcome::NotPrinted, row.message};
    // The numbers are the store's at this moment: another bill may have printed since the review.
    RefillRow(bill, header, mapping, row, index);
    if (row.state == BatchRow::State::Error)
        return {PrintOutcome::NotPrinted, row.message};
    const QString numbers = automaticNumbers(row.filled.bill);
    // PrintFilledBill works on row.filled.bill through the pointer. This copy is what the row
    // keeps, and its numbers are the ones the list shows.
    const FilledBill printedValues = row.filled.bill;
    FilledBillPrint print;
    print.entry = &bill.entry;
    print.bill = &row.filled.bill;
    print.currency = row.filled.currency;
    print.currencyShown = bill.blank.page.currencyChoice;
    print.background = bill.background;
    print.screenDpi = bill.screenDpi;
    print.moment = Clock::now();
    print.jobTitle = bill.jobTitle;
    print.extras.leaf = leaf;
    const PrintOutcome outcome = PrintFilledBill(print, setup);
    // The row keeps the values it printed with; the bill's advanced numbers belong to the next.
    row.filled.bill = printedValues;
    switch (outcome.kind) {
    case PrintOutcome::Recorded:
        row.state = BatchRow::State::Printed;
        row.numbers = numbers;
        row.leaf = outcome.leaf;
        row.message.clear();
        row.chosen = false;
        row.jobId = outcome.jobId;
        row.historyNumber = outcome.historyNumber;
        SaveNewListEntries(printedValues);
        break;
    case PrintOutcome::PrintedUnrecorded:
        // On paper, so never printed again by accident; the message says what was not kept.
        row.state = BatchRow::State::Printed;
        row.numbers = numbers;
        row.message = outcome.message;
        row.chosen = false;
        break;
    // A failed row stays chosen, so it can be printed again.
    default:
        row.state = BatchRow::State::Failed;
        row.message = outcome.message;
        break;
    }
    return outcome;
}

// Renumbering first makes the count the highest number, so the row goes at the end: with 4
// pre-bills it becomes number 5.
void PreBillBatchRow(const BatchBill& bill, BatchRow& row) {
    const PreBillTable table(bill.entry.preBillTable);
    const int number = int(table.renumberAndRead().size()) + 1;
    table.append(number, row.filled.currency, row.filled.bill);
    row.state = BatchRow::State::PreBilled;
    row.chosen = false;
}

QString StateText(BatchRow::State state) {
    switch (state) {
    case BatchRow::State::Ready:
        return QStringLiteral("可打印");
    case BatchRow::State::Error:
        return QStringLiteral("有错误");
    case BatchRow::State::Printed:
        return QStringLiteral("已打印");
    case BatchRow::State::PreBilled:
        return QStringLiteral("已预开票");
    case BatchRow::State::Failed:
        return QStringLiteral("打印失败");
    }
    // Reached only for a value outside the five states; the list then shows nothing.
    return {};
}

void ExportReview(const QString& path, const BatchBill& bill, const QList<BatchRow>& rows) {
    SpreadsheetWriter writer(path);
    QStringList header{QStringLiteral("行号"), QStringLiteral("选择"), QStringLiteral("状态"),
                       QStringLiteral("编号"), QStringLiteral("说明")};
    header << PrintedItemNames(bill.blank);
    writer.addRow(header);
    for (const BatchRow& row : rows) {
        QStringList line{QString::number(row.line), row.chosen ? QStringLiteral("√") : QString(),
                         StateText(row.state), row.numbers, row.message};
        line << row.texts;
        writer.addRow(line);
    }
    // An empty row separates the rows from the totals. Each total puts 合计 in the first column, the
    // item name under 说明, and one currency text per column after it.
    writer.addRow({});
    for (const BatchTotal& total : ChosenTotals(bill, rows))
        writer.addRow(QStringList{QStringLiteral("合计"), QString(), QString(), QString(), total.item} +
                      total.perCurrency);
    writer.save();
}
