/*
 * Fills a bill template from one row of a data file. CheckRowHeader first checks the header
 * against the bill's items. FillBillRow then reads an optional currency column and enters each
 * input item's cell as its editor would: refusals become errors, notes become marks, and the fit
 * is checked last. The remaining functions give the printed item names and their formatted texts,
 * and build the next bill after a print, carrying over the remembered items.
 */
#include "issuing/RowFilling.h"

#include "issuing/CalcMethod.h"
#include "issuing/Conversion.h"
#include "issuing/CurrencyTable.h"
#include "issuing/ItemFit.h"
#include "issuing/ItemValueRules.h"
#include "issuing/PrintRecords.h"
#include "issuing/TypedValue.h"
#include "reference/RecordSearch.h"

#include <QDate>

namespace {

const QString kTick = QStringLiteral("√");

// Check boxes: what a data file may write for a ticked and for an empty box.
std::optional<bool> tickOf(const QString& text) {
    // Matching is done after trimming and lowercasing, so "YES" and " True " count; any other text
    // gives nothing, which enterValue reports.
    static const QStringList on{kTick,
                                QStringLiteral("1"),
                                QStringLiteral("是"),
                                QStringLiteral("y"),
                                QStringLiteral("yes"),
                                QStringLiteral("true")};
    static const QStringList off{QStringLiteral("0"), QStringLiteral("否"), QStringLiteral("n"),
                                 QStringLiteral("no"), QStringLiteral("false")};
    const QString t = text.trimmed().toLower();
    if (on.contains(t))
        return true;
    if (off.contains(t))
        return false;
    return std::nullopt;
}

// Only these four item types are looked up in a reference table; any other type falls through to
// enterValue's free-text branch.
std::optional<RecordSearch::Kind> lookupKind(ItemType type) {
    switch (type) {
    case ItemType::BusinessUnit:
        return RecordSearch::Kind::BusinessUnit;
    case ItemType::OwnUnit:
        return RecordSearch::Kind::OwnAccount;
    case ItemType::Purpose:
        return RecordSearch::Kind::Purpose;
    case ItemType::Contact:
        return RecordSearch::Kind::Contact;
    default:
        return std::nullopt;
    }
}

// A date cell of a spreadsheet may come as 2026-03-08; the 年月日 item holds 260308.
QString yearMonthDayOf(const QString& text) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A text that is not yyyy-MM-dd passes unchanged and is checked as written; "2026-03-08"
    // becomes "260308".
    return date.isValid() ? date.toString(QStringLiteral("yyMMdd")) : text;
}

// Stores one value into item i as its editor would, or says why the editor would not take it.
std::optional<QString> enterValue(FilledBill& bill, int i, const QString& cell,
                                  RecordSearch::ExactIndex& index, TextsThatAreNoCode noCode,
                                  QList<RowFillError>& marks) {
    const ItemType type = bill.items.at(i).type;
    const QString text = cell.trimmed();
    if (ItemTypes::isYear(type)) {
        if (!TypedValue::isNumberWithin(text, 1990, 9999))
            return QStringLiteral("年份“%1”应为 1990 到 9999 之间的数字").arg(text);
        // Stored as the number's text, so leading zeros are dropped; for example a month written
        // "03" is stored as "3".
        StoreItemValue(bill, i, QString::number(text.toInt()), NewListEntries::Leave);
    } else if (ItemTypes::isMonth(type)) {
        if (!TypedValue::isNumberWithin(text, 1, 12))
            return QStringLiteral("月份“%1”应为 1 到 12 之间的数字").arg(text);
        StoreItemValue(bill, i, QString::number(text.toInt()), NewListEntries::Leave);
    } else if (ItemTypes::isDay(type)) {
        // The day's limit comes from the related month, so that month must already be stored;
        // FillBillRow's item order gives that.
        const int days = DaysInRelatedMonth(bill, i);
        if (!TypedValue::isNumberWithin(text, 1, days))
            return QStringLiteral("日“%1”应为 1 到 %2 之间的数字").arg(text).arg(days);
        StoreItemValue(bill, i, QString::number(text.toInt()), NewListEntries::Leave);
    } else if (ItemTypes::isAmount(type)) {
        if (!TypedValue::isAmountText(text))
            return QStringLiteral("“%1”不是金额（只能是数字和一个小数点，整数最多 11 位，小数最多 2 位）")
                .arg(text);
        StoreItemValue(bill, i, text, NewListEntries::Leave);
    } else if (type == ItemType::DigitGrid) {
        if (!TypedValue::isDigitText(text))
            return QStringLiteral("“%1”只能由数字组成").arg(text);
        StoreItemValue(bill, i, text, NewListEntries::Leave);
    } else if (type == ItemType::Quantity) {
        if (!TypedValue::isQuantityText(text))
            return QStringLiteral("“%1”不是数量（只能是数字和一个小数点）").arg(text);
        StoreItemValue(bill, i, text, NewListEntries::Leave);
    } else if (type == ItemType::CheckBox) {
        const std::optional<bool> tick = tickOf(text);
        if (!tick)
            return QStringLiteral("“%1”不是检查框的值（√、1、是 或 0、否）").arg(text);
        // ToggleCheckBox flips the box, so it is called only when the wanted state differs from
        // the current one: ticked wanted and value empty, or empty wanted and value set.
        if (*tick == bill.values.at(i).isEmpty())
            ToggleCheckBox(bill, i);
    } else if (type == ItemType::MonthDayTime) {
        if (!TypedValue::isMonthDayTime(text))
            return QStringLiteral("“%1”不是月日时分（8 位数字 MMDDhhmm）").arg(text);
        StoreItemValue(bill, i, text, NewListEntries::Leave);
    } else if (type == ItemType::YearMonthDay) {
        const QString value = yearMonthDayOf(text);
        if (!TypedValue::isYearMonthDay(value))
            return QStringLiteral("“%1”不是日期（YYMMDD 或 YYYY-MM-DD）").arg(text);
        StoreItemValue(bill, i, value, NewListEntries::Leave);
    } else if (const std::optional<RecordSearch::Kind> kind = lookupKind(type)) {
        const RecordSearch::Lookup found = index.find(*kind, text);
        const QString what =
            *kind == RecordSearch::Kind::OwnAccount ? QStringLiteral("名称或帐号") : QStringLiteral("识别码");
        // No match and Refused gives an error; with the other setting the untrimmed cell is stored
        // and a mark is added for the review.
        if (found.candidates.isEmpty() && noCode == TextsThatAreNoCode::Refused)
            return QStringLiteral("%1“%2”在%3中找不到").arg(what, text, RecordSearch::tableOf(*kind));
        if (found.candidates.isEmpty()) {
            // As in the filling window, a text that is no code is the value itself; the review
            // says so, since it may also be a mistyped code.
            StoreItemValue(bill, i, cell, NewListEntries::Leave);
            marks << RowFillError{
                bill.items.at(i).name,
                QStringLiteral("%1中没有“%2”，按原文打印").arg(RecordSearch::tableOf(*kind), text)};
            return std::nullopt;
        }
        // Several matching records are refused rather than guessing, e.g. two units sharing one
        // code.
        if (found.candidates.size() > 1)
            return QStringLiteral("%1“%2”在%3中有 %4 条记录，无法确定是哪一条")
                .arg(what, text, RecordSearch::tableOf(*kind))
                .arg(found.candidates.size());
        // Exactly one match here: the record and its names are applied to the bill.
        ApplyLookup(bill, i, found.candidates.constFirst(), found.names);
    } else {
        // Free texts keep what was written, line breaks included.
        StoreItemValue(bill, i, cell, NewListEntries::Leave);
    }
    return std::nullopt;
}

} // namespace

QString CurrencyColumnName() {
    return QStringLiteral("币种");
}

// Names are compared after trimming, and blank names are skipped. A repeated name is reported each
// time it recurs and is checked only once. The currency column needs no matching item; an unknown
// name, or one naming a non-input item, is an error.
QList<RowFillError> CheckRowHeader(const FilledBill& blank, const QStringList& header) {
    QList<RowFillError> errors;
    QStringList seen;
    for (const QString& raw : header) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue; // a column without a name is no item's
        if (seen.contains(name)) {
            errors << RowFillError{name, QStringLiteral("列名重复")};
            continue;
        }
        seen << name;
        if (name == CurrencyColumnName())
            continue;
        const int i = blank.indexOf(name);
        if (i < 0)
            errors << RowFillError{name, QStringLiteral("票据没有这个设置项")};
        else if (!blank.items.at(i).showInput)
            errors << RowFillError{name, QStringLiteral("这个设置项不是输入项")};
    }
    return errors;
}

std::optional<int> CurrencyFromText(const QString& text, bool currencyChoice) {
    const QString t = text.trimmed();
    // A currency name is tried first, then a number from 0 to Count-1; "2" gives index 2. Without
    // a currency choice only 0 passes.
    int index = int(CurrencyTable::names().indexOf(t));
    if (index < 0 && TypedValue::isNumberWithin(t, 0, CurrencyTable::Count - 1))
        index = t.toInt();
    if (index < 0 || (!currencyChoice && index != 0))
        return std::nullopt;
    return index;
}

FilledRow FillBillRow(const FilledBill& blank, const QStringList& header, const QStringList& row,
                      RecordSearch::ExactIndex* index, TextsThatAreNoCode noCode) {
    RecordSearch::ExactIndex ownIndex;
    // A caller's index is shared across rows; without one a local index serves this row only.
    RecordSearch::ExactIndex& lookups = index ? *index : ownIndex;
    FilledRow out;
    out.bill = blank;
    // The currency column is found by its exact header text. A row shorter than the header reads
    // as empty through row.value, so the currency stays as the blank's.
    const int currencyColumn = int(header.indexOf(CurrencyColumnName()));
    if (currencyColumn >= 0 && !row.value(currencyColumn).trimmed().isEmpty()) {
        const QString text = row.value(currencyColumn);
        const std::optional<int> currency = CurrencyFromText(text, blank.page.currencyChoice);
        if (currency)
            out.currency = *currency;
        else
            out.errors << RowFillError{
                CurrencyColumnName(),
                blank.page.currencyChoice
                    ? QStringLiteral("“%1”不是币种（%2，或 0 到 8）")
                          .arg(text.trimmed(), CurrencyTable::names().join(QStringLiteral("、")))
                    : QStringLiteral("这张票据不选择币种，只能是人民币")};
    }
    // In the bill's order, so that a year comes before its month and a month before its day.
    for (int i = 0; i < blank.count(); ++i) {
        const TemplateItem& item = blank.items.at(i);
        if (!item.showInput)
            continue;
        int column = -1;
        // Takes the first column whose trimmed header equals the item's name; CheckRowHeader
        // reports repeats.
        for (int c = 0; c < header.size() && column < 0; ++c)
            if (header.at(c).trimmed() == item.name)
                column = c;
        if (column < 0 || row.value(column).trimmed().isEmpty())
            continue;
        // A CalculationError raised while entering one item becomes that item's error, and the
        // loop goes on with the next item.
        try {
            if (const std::optional<QString> refused =
                    enterValue(out.bill, i, row.value(column), lookups, noCode, out.marks))
                out.errors << RowFillError{item.name, *refused};
        } catch (const CalculationError& e) {
            out.errors << RowFillError{item.name, e.message()};
        }
    }
    // The fit is checked once all values are in, so it uses the row's chosen currency.
    CheckRowFit(out);
    return out;
}

void CheckRowFit(FilledRow& row) {
    // Refused overflows block the row as errors; the others only mark the item for review.
    for (const ItemOverflow& o : CheckItemsFit(row.bill, row.currency, row.bill.page.currencyChoice)) {
        const QString& name = row.bill.items.at(o.item).name;
        if (o.refused)
            row.errors << RowFillError{name, o.message};
        else
            row.marks << RowFillError{name, OverflowMark()};
    }
}

QStringList PrintedItemNames(const FilledBill& bill) {
    QStringList names;
    for (const TemplateItem& item : bill.items)
        if (item.printed)
            names << item.name;
    return names;
}

QStringList PrintedTexts(const FilledBill& bill, int currency) {
    QStringList texts;
    for (int i = 0; i < bill.count(); ++i) {
        const TemplateItem& item = bill.items.at(i);
        if (!item.printed)
            continue;
        const QString& value = bill.values.at(i);
        // An empty value gives an empty text, so the list stays aligned with PrintedItemNames.
        texts << (value.isEmpty() ? QString()
                                  : FormatItemValue(item.type, value, item.printSuffix, currency,
                                                    bill.page.currencyChoice));
    }
    return texts;
}

FilledBill WithRememberedOf(const FilledBill& blank, const FilledBill& other) {
    FilledBill next = blank;
    // Only remembered items are copied over; every other item keeps the blank's value, and a
    // missing index gives an empty value.
    for (int i : RememberedItems(next))
        next.values[i] = other.values.value(i);
    return next;
}

FilledBill NextAfterPrint(const FilledBill& blank, const FilledBill& printed) {
    FilledBill advanced = printed;
    // AdvanceNumbers runs on a copy of the printed bill, so the remembered items carried into the
    // new blank come from that advanced copy.
    AdvanceNumbers(advanced);
    return WithRememberedOf(blank, advanced);
}
