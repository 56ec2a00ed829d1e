#pragma once

#include "issuing/FilledBill.h"
#include "reference/RecordSearch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Filling a bill from a row of named values (a line of a data file) as an operator would type each
// value into the bill filling window and confirm it with Enter: the bill starts with its default
// and remembered values, each value is judged as its editor judges typing and stored through the
// same value rules (mirrors, reference look-ups, check-box groups, month days, calculation
// methods). Nothing is written to the store: new entries of the lists of bill kinds, reasons,
// handlers and telephones are left for SaveNewListEntries() once the bill printed.

// The column naming the currency: by its name in the currency table or by its index.
QString CurrencyColumnName();

// One refusal: the item (or column) and why, in words for the operator.
struct RowFillError {
    QString item;
    QString reason;
};

struct FilledRow {
    FilledBill bill; // the values as stored
    int currency = 0;
    QList<RowFillError> errors;  // empty when the row can be printed
    QList<RowFillError> marks{}; // what prints but deserves a look (a text wider than its box)
};

// The columns of a header that name neither an input item of the bill nor the currency, and the
// names given twice, as errors of the header.
QList<RowFillError> CheckRowHeader(const FilledBill& blank, const QStringList& header);

// The currency index a text names for a bill that does or does not offer a currency choice.
std::optional<int> CurrencyFromText(const QString& text, bool currencyChoice);

// Fills one row into a copy of blank (whose values are the defaults and remembered values). Values
// are applied in the bill's item order; an empty cell leaves the item as it is. An amount that
// does not fit its item on paper is an error, any other text too wide for its item a mark. Codes
// are looked up in the index of the run the row belongs to (none: the reference tables are read
// for this row alone). A text that is no code of its look-up is refused, or, where the operator
// reviews each row as the filling window shows it, taken as the value itself and marked.
// Throws StoreError when a reference table cannot be read.
enum class TextsThatAreNoCode { Refused, Kept };
FilledRow FillBillRow(const FilledBill& blank, const QStringList& header, const QStringList& row,
                      RecordSearch::ExactIndex* index = nullptr,
                      TextsThatAreNoCode noCode = TextsThatAreNoCode::Refused);
// Adds the row's amounts that do not fit their items on paper to its errors and its other texts
// too wide for their items to its marks.
void CheckRowFit(FilledRow& row);

// The texts that would be printed, one per printed item in order: each value converted as on
// paper ("" for an empty value).
QStringList PrintedTexts(const FilledBill& bill, int currency);
// The names of the printed items, in the same order.
QStringList PrintedItemNames(const FilledBill& bill);

// blank with the remembered items (passwords, automatic numbers, fixed texts) of another bill of
// the same template: what the next bill starts with after that one printed.
FilledBill WithRememberedOf(const FilledBill& blank, const FilledBill& other);
// What the bill after `printed` starts with when `printed` prints: blank with its remembered items,
// the numbers one higher. Rows of a data file are filled one after the other this way.
FilledBill NextAfterPrint(const FilledBill& blank, const FilledBill& printed);
