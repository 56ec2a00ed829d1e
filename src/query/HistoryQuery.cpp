/*
 * A bill history table is listed between two print dates, either for the query window or for any
 * HistoryRowSink, with void columns and per-currency totals. The same code also reads one record,
 * deletes records and formats total amounts. ListHistory reads each item's type, suffix and
 * statistics flag from the item table. It makes sure of an index on the date worked out from the
 * stored print date text, and selects the rows in range. It then sends the header, each row and
 * finally the total rows to the sink. Voided records are listed but left out of every sum.
 * DeleteHistoryRows removes records and their void marks in one transaction.
 */
#include "query/HistoryQuery.h"

#include "issuing/Conversion.h"
#include "issuing/CurrencyTable.h"
#include "query/DecimalSum.h"
#include "query/QueryDates.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/VoidedRecords.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <vector>

namespace {
// These three columns are listed apart from, or left out of, the item columns: the record number,
// the print date and the currency.
const QString kNumber = QStringLiteral("HistoryNumber");
const QString kDate = QStringLiteral("打印日期");
const QString kCurrency = QStringLiteral("货币种类");

// Values come from the item table; a column whose name is not found there gets these defaults
// through items.value: type 0, no suffix, no sums.
struct ItemInfo {
    int type = 0;
    bool printSuffix = false;
    bool statistics = false;
};

// A listed item column and what is summed in it.
struct Column {
    QString name;
    int field = -1; // position in the history query's record
    ItemInfo item;
    bool amountSum = false;  // types 7, 8, 9: one sum per currency
    bool integerSum = false; // types 11, 17: one whole-number sum
    // There is one sum per currency index from 0 to Count - 1, used only when amountSum is set.
    std::array<DecimalSum, CurrencyTable::Count> sums;
    // This sum is used only when integerSum is set.
    DecimalSum integer;
};

QHash<QString, ItemInfo> readItems(const QSqlDatabase& db, const QString& itemTable) {
    QHash<QString, ItemInfo> items;
    QSqlQuery q =
        Sql::exec(db, QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                              .arg(Sql::q(QStringLiteral("设置项目名称")),
                                   Sql::q(QStringLiteral("设置项类型")), Sql::q(QStringLiteral("打印后缀")),
                                   Sql::q(QStringLiteral("统计")), Sql::q(itemTable)) +
                          Sql::naturalOrder());
    while (q.next()) {
        const QString name = q.value(0).toString();
        // The first item of a name decides, as a look-up by name finds it first.
        if (!items.contains(name))
            items.insert(name, {q.value(1).toInt(), q.value(2).toInt() != 0, q.value(3).toInt() != 0});
    }
    return items;
}

ItemType itemType(int type) {
    // Types outside 0 to 25 are treated as Text instead of being cast to a value the enum does not
    // name.
    return type >= 0 && type <= 25 ? static_cast<ItemType>(type) : ItemType::Text;
}

QString dateExpression(const QSqlDatabase& db) {
    // Year from the first four characters, month and day from the two characters after "年" and
    // "月" of the stored print date.
    const QString d = Sql::q(kDate);
    // after("年") takes the two characters that follow the position Dialect::findText gives for the
    // mark.
    const auto after = [&](const char* mark) {
        return QStringLiteral("substr(%1, %2 + 1, 2)")
            .arg(d, Dialect::findText(db, d, QString::fromUtf8(mark)));
    };
    // This builds year * 10000 + month * 100 + day as one integer, so that a range is a plain
    // BETWEEN on numbers. For example, month 12 and day 31 add 1231 to the year part.
    return QStringLiteral("(%1 * 10000 + %2 * 100 + %3)")
        .arg(Dialect::integerPrefix(db, QStringLiteral("substr(%1, 1, 4)").arg(d)),
             Dialect::integerPrefix(db, after("年")), Dialect::integerPrefix(db, after("月")));
}

QString dateIndexTarget(const QSqlDatabase& db, const QString& historyTable) {
    // The index is named after the table plus "_打印日期" and is built on the same dateExpression text
    // that the listing's WHERE clauses use.
    return QStringLiteral("%1 ON %2 (%3)")
        .arg(Sql::q(historyTable + QStringLiteral("_打印日期")), Sql::q(historyTable), dateExpression(db));
}

// The date of every record kept in an index, so that a listing reads only the rows of its dates
// instead of working the date out of every stored record. The index adds no column; it is made the
// first time a table is listed. A store that cannot be written to is listed without it.
void ensureDateIndex(const QSqlDatabase& db, const QString& historyTable) {
    QSqlQuery create(db);
    create.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + dateIndexTarget(db, historyTable));
}
} // namespace

QString historyDateIndexDefinition(const QSqlDatabase& db, const QString& historyTable) {
    // This gives the same target as ensureDateIndex, but without IF NOT EXISTS, as a definition
    // text.
    return QStringLiteral("CREATE INDEX ") + dateIndexTarget(db, historyTable);
}

QList<QStringList> HistoryListing::allRows() const {
    QList<QStringList> all;
    // The result is the header, then the rows, then the totals; the extra 1 in the reserve is for
    // the header.
    all.reserve(rows.size() + totals.size() + 1);
    all << header;
    all += rows;
    all += totals;
    return all;
}

namespace {
// Collects a listing for the query window.
class ListingSink : public HistoryRowSink {
public:
    explicit ListingSink(HistoryListing& list) : m_list(list) {}
    void header(const QStringList& header) override { m_list.header = header; }
    // The three lists grow together, so index i of numbers and voidReasons belongs to rows[i].
    void row(const QStringList& row, qint64 number, const QString& voidReason) override {
        m_list.rows << row;
        m_list.numbers << number;
        m_list.voidReasons << voidReason;
    }
    void totals(const QList<QStringList>& totals) override { m_list.totals = totals; }

private:
    HistoryListing& m_list;
};

// Whether a record of the dates is voided: the void columns are listed only then, so that other
// listings stay as they always were. Asked before the first row goes out.
bool anyVoidedWithin(const QSqlDatabase& db, const QString& historyTable, const QString& numberColumn,
                     qint64 from, qint64 to, const QHash<qint64, VoidedRecords::Mark>& voids) {
    // With no void marks for the table, no query is run.
    if (voids.isEmpty())
        return false;
    // Only record numbers in the date range are read, and reading stops at the first one that
    // carries a void mark.
    QSqlQuery q = Sql::exec(db,
                            QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN ? AND ?")
                                .arg(numberColumn, Sql::q(historyTable), dateExpression(db)),
                            {from, to});
    while (q.next())
        if (voids.contains(q.value(0).toLongLong()))
            return true;
    return false;
}
} // namespace

int ListHistory(const QString& historyTable, const QString& itemTable, const QString& fromDate,
                const QString& toDate, HistoryListing& list) {
    // The listing is cleared first; a range without rows leaves it wholly empty, header included,
    // since the header is sent only with a first row.
    list.clear();
    ListingSink sink(list);
    return ListHistory(historyTable, itemTable, fromDate, toDate, sink);
}

int ListHistory(const QString& historyTable, const QString& itemTable, const QString& fromDate,
                const QString& toDate, HistoryRowSink& sink) {
    // An empty table name lists nothing and returns 0.
    if (historyTable.isEmpty())
        return 0;
    const auto from = QueryDates::dateNumber(fromDate);
    const auto to = QueryDates::dateNumber(toDate);
    // A date that dateNumber cannot read stops the listing before the store is touched.
    if (!from || !to)
        throw HistoryValueError(QStringLiteral("打印日期不完整，请输入八位数字的日期。"));

    QSqlDatabase db = Database::get(Db::Bill);
    const QHash<QString, ItemInfo> items = readItems(db, itemTable);
    // The index is made before the select, so the very first listing of a table can already use
    // it.
    ensureDateIndex(db, historyTable);

    QSqlQuery q = Sql::exec(db,
                            Sql::selectAll(db, historyTable) +
                                QStringLiteral(" WHERE %1 BETWEEN ? AND ?").arg(dateExpression(db)) +
                                Sql::naturalOrder(),
                            {*from, *to});
    const QSqlRecord record = q.record();
    // indexOf gives -1 for a missing column; each use below checks for this and falls back to 0 or
    // an empty string.
    const int numberField = record.indexOf(kNumber);
    const int dateField = record.indexOf(kDate);
    const int currencyField = record.indexOf(kCurrency);

    std::vector<Column> columns;
    // Every other column becomes an item column, in the record's own order.
    for (int f = 0; f < record.count(); ++f) {
        const QString name = record.fieldName(f);
        if (name == kNumber || name == kDate || name == kCurrency)
            continue;
        Column c;
        c.name = name;
        c.field = f;
        c.item = items.value(name);
        const int t = c.item.type;
        // Example: an item of type 8 with 统计 set is summed per currency, and type 11 with 统计 set
        // is summed as a whole number. An item without 统计 is not summed at all.
        c.amountSum = c.item.statistics && (t == 7 || t == 8 || t == 9);
        c.integerSum = c.item.statistics && (t == 11 || t == 17);
        columns.push_back(std::move(c));
    }

    // The header is 序号, 打印日期, the item columns, and 作废 and 作废原因 when they are needed. Total rows
    // use the same width.
    QStringList header{QStringLiteral("序号"), kDate};
    for (const Column& c : columns)
        header << c.name;

    const QHash<qint64, VoidedRecords::Mark> voids = VoidedRecords::of(historyTable);
    // Without a number column the query selects the constant 0, and every row's number is read as
    // 0.
    const bool voidColumns = anyVoidedWithin(
        db, historyTable, numberField >= 0 ? Sql::q(kNumber) : QStringLiteral("0"), *from, *to, voids);
    if (voidColumns)
        header << QStringLiteral("作废") << QStringLiteral("作废原因");

    int listed = 0;
    while (q.next()) {
        // The header goes out only with the first row, so an empty range sends nothing to the
        // sink.
        if (listed == 0)
            sink.header(header);
        const qint64 number = numberField >= 0 ? q.value(numberField).toLongLong() : 0;
        const int currency = currencyField >= 0 ? q.value(currencyField).toInt() : 0;
        const auto voided = voids.constFind(number);
        const QString voidReason = voided != voids.cend() ? voided->reason : QString();
        QStringList row;
        row.reserve(int(columns.size()) + 4);
        row << QString::number(number) << (dateField >= 0 ? q.value(dateField).toString() : QString());
        for (const Column& c : columns)
            // The stored currency is 0 whenever the bill offers no choice, so the currency word
            // can always be shown.
            row << FormatListValue(ValueList::History, itemType(c.item.type), q.value(c.field).toString(),
                                   c.item.printSuffix, currency, true);
        if (voidColumns)
            row << (voidReason.isEmpty() ? QString() : QStringLiteral("作废")) << voidReason;
        // A row is sent before it is summed, so a value error further on leaves the rows already
        // sent, with no totals.
        sink.row(row, number, voidReason);
        ++listed;
        // A voided record is still listed, but it counts toward no sum.
        if (voided != voids.cend())
            continue; // a spoiled bill counts for nothing

        for (Column& c : columns) {
            if (!c.amountSum && !c.integerSum)
                continue;
            const QString value = q.value(c.field).toString();
            // Empty values add nothing and raise no error.
            if (value.isEmpty())
                continue;
            if (c.amountSum) {
                // A currency outside the table stops the listing with an error, since it has no
                // sum to go into.
                if (currency < 0 || currency >= CurrencyTable::Count)
                    throw HistoryValueError(
                        QStringLiteral("序号为 %1 的记录的货币种类“%2”不正确，无法合计“%3”。"
                                       "已列出的记录没有合计。")
                            .arg(number)
                            .arg(currency)
                            .arg(c.name));
                if (!c.sums[size_t(currency)].add(value))
                    throw HistoryValueError(
                        QStringLiteral("序号为 %1 的记录中，“%2”的值“%3”不是数字，无法合计。"
                                       "已列出的记录没有合计。")
                            .arg(number)
                            .arg(c.name, value));
            } else if (!c.integer.add(value, true)) {
                throw HistoryValueError(QStringLiteral("序号为 %1 的记录中，“%2”的值“%3”不是整数，无法合计。"
                                                       "已列出的记录没有合计。")
                                            .arg(number)
                                            .arg(c.name, value));
            }
        }
    }
    // When no row was listed, neither a header nor totals were sent.
    if (listed == 0)
        return 0;

    // Total rows: as many as the most currencies summed in one amount column, at least one when a
    // whole-number sum is not zero.
    int totalRows = 0;
    bool integerTotal = false;
    for (const Column& c : columns) {
        if (c.amountSum) {
            int n = 0;
            for (const DecimalSum& s : c.sums)
                n += s.isZero() ? 0 : 1;
            // Example: if column A has sums in currencies 0 and 2 and column B only in currency 1,
            // two total rows are made.
            totalRows = std::max(totalRows, n);
        }
        if (c.integerSum && !c.integer.isZero())
            integerTotal = true;
    }
    // A non-zero whole-number sum alone still needs one total row.
    if (totalRows == 0 && integerTotal)
        totalRows = 1;
    if (totalRows == 0)
        return listed;

    // All total rows start with empty cells; only the first carries the label 合计.
    QList<QStringList> totals(totalRows, QStringList(header.size()));
    totals[0][0] = QStringLiteral("合计");
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        // Adding 2 skips the 序号 and 打印日期 columns at the front of the header.
        const qsizetype col = qsizetype(i) + 2;
        if (c.amountSum) {
            int r = 0;
            // Each amount column fills its rows from the top, in currency order, so rows need not
            // line up by currency across columns. Example: column A's currencies 0 and 2 go to
            // rows 0 and 1, while column B's currency 1 goes to row 0.
            for (int currency = 0; currency < CurrencyTable::Count; ++currency)
                if (!c.sums[size_t(currency)].isZero())
                    totals[r++][col] = TotalAmountText(currency, c.sums[size_t(currency)]);
        } else if (c.integerSum) {
            // The whole-number total goes into the first row only, even when it is zero, once some
            // total row exists.
            totals[0][col] = c.integer.text();
        }
    }
    // Totals reach the sink only when at least one total row exists.
    sink.totals(totals);
    return listed;
}

std::optional<HistoryRecord> ReadHistoryRecord(const QString& historyTable, qint64 number) {
    const QSqlDatabase db = Database::get(Db::Bill);
    QSqlQuery q =
        Sql::exec(db, Sql::selectAll(db, historyTable) + QStringLiteral(" WHERE %1 = ?").arg(Sql::q(kNumber)),
                  {number});
    if (!q.next())
        return std::nullopt;
    HistoryRecord r;
    const QSqlRecord fields = q.record();
    for (int f = 0; f < fields.count(); ++f) {
        const QString name = fields.fieldName(f);
        // The currency is kept apart, the number and date are dropped, and every other column
        // becomes a value under its name.
        if (name == kCurrency)
            r.currency = q.value(f).toInt();
        else if (name != kNumber && name != kDate)
            r.values.insert(name, q.value(f).toString());
    }
    return r;
}

void DeleteHistoryRows(const QString& historyTable, const QList<qint64>& numbers) {
    if (historyTable.isEmpty() || numbers.isEmpty())
        return;
    QSqlDatabase db = Database::get(Db::Bill);
    // commit at the end is reached only when every delete and the unmarking have succeeded; any
    // throw skips it.
    Sql::Transaction tx(db);
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Sql::q(historyTable), Sql::q(kNumber));
    QSqlQuery del(db);
    // The statement is prepared once and rebound for each number; a number without a row deletes
    // nothing and raises no error.
    if (!del.prepare(sql))
        throw StoreError(QStringLiteral("数据库错误：%1\n%2").arg(del.lastError().text(), sql));
    for (qint64 n : numbers) {
        del.bindValue(0, n);
        if (!del.exec())
            throw StoreError(QStringLiteral("数据库错误：%1\n%2").arg(del.lastError().text(), sql));
    }
    VoidedRecords::unmark(historyTable, numbers);
    tx.commit();
}

QString TotalAmountText(int currency, const DecimalSum& sum) {
    QString amount = sum.amountText();
    QString minus;
    // The minus sign is taken off before ToFigureAmount and put back after the currency sign,
    // giving the currency sign, then "-", then the figures.
    if (amount.startsWith(QLatin1Char('-'))) {
        minus = QStringLiteral("-");
        amount.remove(0, 1);
    }
    QString figures = ToFigureAmount(amount);
    // If ToFigureAmount gives empty figures, "0.00" is shown instead.
    if (figures.isEmpty())
        figures = QStringLiteral("0.00");
    return CurrencyTable::sign(currency) + minus + figures;
}
