#include "issuing/HistoryQuery.h"

#include "issuing/Conversion.h"
#include "issuing/CurrencyTable.h"
#include "issuing/DecimalSum.h"
#include "issuing/PrintReservations.h"
#include "issuing/QueryDates.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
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
const QString kNumber = QStringLiteral("HistoryNumber");
const QString kDate = QStringLiteral("打印日期");
const QString kCurrency = QStringLiteral("货币种类");

// Who printed a record, from the print details table, as listed and as told on deletion.
const QStringList& printDetailColumns() {
    static const QStringList columns{QStringLiteral("操作员"), QStringLiteral("计算机"),
                                     QStringLiteral("打印机"), QStringLiteral("打印任务"),
                                     QStringLiteral("纸号")};
    return columns;
}
QString printDetailSelect(const QString& alias = {}) {
    QStringList cols;
    for (const QString& c : printDetailColumns())
        cols << (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + Sql::q(c);
    return cols.join(QLatin1Char(','));
}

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
    std::array<DecimalSum, CurrencyTable::Count> sums;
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
    return type >= 0 && type <= 25 ? static_cast<ItemType>(type) : ItemType::Text;
}

QString dateExpression(const QSqlDatabase& db, const QString& prefix = {}) {
    // Year from the first four characters, month and day from the two characters after "年" and
    // "月" of the stored print date.
    const QString d = prefix + Sql::q(kDate);
    const auto after = [&](const char* mark) {
        return QStringLiteral("substr(%1, %2 + 1, 2)")
            .arg(d, Dialect::findText(db, d, QString::fromUtf8(mark)));
    };
    return QStringLiteral("(%1 * 10000 + %2 * 100 + %3)")
        .arg(Dialect::integerPrefix(db, QStringLiteral("substr(%1, 1, 4)").arg(d)),
             Dialect::integerPrefix(db, after("年")), Dialect::integerPrefix(db, after("月")));
}

QString dateIndexTarget(const QSqlDatabase& db, const QString& historyTable) {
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

// The history records of the dates with who printed each of them: the print details row of the
// record (the latest, should a number have been recorded twice), or empty columns for a record
// printed before the details were kept.
QSqlQuery listingWithPrintDetails(const QSqlDatabase& db, const QString& historyTable, qint64 from,
                                  qint64 to) {
    const QString details = Sql::q(PrintReservations::printDetailsTable());
    const QString table = Sql::q(QStringLiteral("历史文件名"));
    // Found by record through an index, made once like the date index.
    QSqlQuery create(db);
    create.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4)")
                    .arg(Sql::q(PrintReservations::printDetailsTable() + QStringLiteral("_记录")), details,
                         table, Sql::q(kNumber)));
    QStringList cols;
    const QStringList names = Sql::columnNames(db, historyTable);
    for (const QString& c : names)
        cols << QStringLiteral("h.%1 AS %1").arg(Sql::q(c));
    // A table without record numbers has nothing to find its details by.
    const QString number =
        names.contains(kNumber) ? QStringLiteral("h.") + Sql::q(kNumber) : QStringLiteral("NULL");
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM %3 h LEFT JOIN %4 d ON d.%5 = (SELECT MAX(x.%5) FROM %4 x "
                       "WHERE x.%6 = ? AND x.%7 = %8) WHERE %9 BETWEEN ? AND ? ORDER BY h.rowid")
            .arg(cols.join(QLatin1Char(',')), printDetailSelect(QStringLiteral("d")), Sql::q(historyTable),
                 details, Sql::q(QStringLiteral("ID")), table, Sql::q(kNumber), number,
                 dateExpression(db, QStringLiteral("h.")));
    return Sql::exec(db, sql, {historyTable, from, to});
}
} // namespace

QString historyDateIndexDefinition(const QSqlDatabase& db, const QString& historyTable) {
    return QStringLiteral("CREATE INDEX ") + dateIndexTarget(db, historyTable);
}

QList<QStringList> HistoryListing::allRows() const {
    QList<QStringList> all;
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
    if (voids.isEmpty())
        return false;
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
                const QString& toDate, HistoryListing& list, WhoPrinted whoPrinted) {
    list.clear();
    ListingSink sink(list);
    return ListHistory(historyTable, itemTable, fromDate, toDate, sink, whoPrinted);
}

int ListHistory(const QString& historyTable, const QString& itemTable, const QString& fromDate,
                const QString& toDate, HistoryRowSink& sink, WhoPrinted whoPrinted) {
    if (historyTable.isEmpty())
        return 0;
    const auto from = QueryDates::dateNumber(fromDate);
    const auto to = QueryDates::dateNumber(toDate);
    if (!from || !to)
        throw HistoryValueError(QStringLiteral("打印日期不完整，请输入八位数字的日期。"));

    QSqlDatabase db = Database::get(Db::Bill);
    const QHash<QString, ItemInfo> items = readItems(db, itemTable);
    ensureDateIndex(db, historyTable);

    QSqlQuery q = whoPrinted == WhoPrinted::Shown
                      ? listingWithPrintDetails(db, historyTable, *from, *to)
                      : Sql::exec(db,
                                  Sql::selectAll(db, historyTable) +
                                      QStringLiteral(" WHERE %1 BETWEEN ? AND ?").arg(dateExpression(db)) +
                                      Sql::naturalOrder(),
                                  {*from, *to});
    const QSqlRecord record = q.record();
    const int numberField = record.indexOf(kNumber);
    const int dateField = record.indexOf(kDate);
    const int currencyField = record.indexOf(kCurrency);
    // The print details come last in the record.
    const int detailsField =
        whoPrinted == WhoPrinted::Shown ? int(record.count() - printDetailColumns().size()) : record.count();

    std::vector<Column> columns;
    for (int f = 0; f < detailsField; ++f) {
        const QString name = record.fieldName(f);
        if (name == kNumber || name == kDate || name == kCurrency)
            continue;
        Column c;
        c.name = name;
        c.field = f;
        c.item = items.value(name);
        const int t = c.item.type;
        c.amountSum = c.item.statistics && (t == 7 || t == 8 || t == 9);
        c.integerSum = c.item.statistics && (t == 11 || t == 17);
        columns.push_back(std::move(c));
    }

    QStringList header{QStringLiteral("序号"), kDate};
    for (const Column& c : columns)
        header << c.name;
    if (whoPrinted == WhoPrinted::Shown)
        header << printDetailColumns();

    const QHash<qint64, VoidedRecords::Mark> voids = VoidedRecords::of(historyTable);
    const bool voidColumns = anyVoidedWithin(
        db, historyTable, numberField >= 0 ? Sql::q(kNumber) : QStringLiteral("0"), *from, *to, voids);
    if (voidColumns)
        header << QStringLiteral("作废") << QStringLiteral("作废原因");

    int listed = 0;
    while (q.next()) {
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
        for (int f = detailsField; f < record.count(); ++f) {
            const QString value = q.value(f).toString();
            // Job 0 is a record made without a print job (recorded from elsewhere).
            row << (f == detailsField + 3 && value == QLatin1String("0") ? QString() : value);
        }
        if (voidColumns)
            row << (voidReason.isEmpty() ? QString() : QStringLiteral("作废")) << voidReason;
        sink.row(row, number, voidReason);
        ++listed;
        if (voided != voids.cend())
            continue; // a spoiled bill counts for nothing

        for (Column& c : columns) {
            if (!c.amountSum && !c.integerSum)
                continue;
            const QString value = q.value(c.field).toString();
            if (value.isEmpty())
                continue;
            if (c.amountSum) {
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
            totalRows = std::max(totalRows, n);
        }
        if (c.integerSum && !c.integer.isZero())
            integerTotal = true;
    }
    if (totalRows == 0 && integerTotal)
        totalRows = 1;
    if (totalRows == 0)
        return listed;

    QList<QStringList> totals(totalRows, QStringList(header.size()));
    totals[0][0] = QStringLiteral("合计");
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const qsizetype col = qsizetype(i) + 2;
        if (c.amountSum) {
            int r = 0;
            for (int currency = 0; currency < CurrencyTable::Count; ++currency)
                if (!c.sums[size_t(currency)].isZero())
                    totals[r++][col] = TotalAmountText(currency, c.sums[size_t(currency)]);
        } else if (c.integerSum) {
            totals[0][col] = c.integer.text();
        }
    }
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
        if (name == kCurrency)
            r.currency = q.value(f).toInt();
        else if (name != kNumber && name != kDate)
            r.values.insert(name, q.value(f).toString());
    }
    return r;
}

namespace {
// A deleted record as it was, for its audit entry: its stored values, its void and who printed it.
QString deletedRecordText(const QSqlDatabase& db, const QString& historyTable, qint64 number,
                          const QHash<qint64, VoidedRecords::Mark>& voids) {
    QString text = QStringLiteral("第 %1 号").arg(number);
    QSqlQuery row =
        Sql::exec(db, Sql::selectAll(db, historyTable) + QStringLiteral(" WHERE %1 = ?").arg(Sql::q(kNumber)),
                  {number});
    if (!row.next())
        return text + QStringLiteral("：没有这条记录");
    QStringList names;
    QStringList values;
    const QSqlRecord fields = row.record();
    for (int f = 0; f < fields.count(); ++f)
        if (fields.fieldName(f) != kNumber) {
            names << fields.fieldName(f);
            values << row.value(f).toString();
        }
    text += QStringLiteral("：") + AuditLog::describeValues(names, values);
    if (const auto v = voids.constFind(number); v != voids.cend())
        text += QStringLiteral("；已作废：%1（%2）").arg(v->reason, v->time);
    QSqlQuery details = Sql::exec(
        db,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? ORDER BY %5 DESC")
            .arg(printDetailSelect(), Sql::q(PrintReservations::printDetailsTable()),
                 Sql::q(QStringLiteral("历史文件名")), Sql::q(kNumber), Sql::q(QStringLiteral("ID"))),
        {historyTable, number});
    if (details.next()) {
        QStringList printed;
        for (int i = 0; i < printDetailColumns().size(); ++i)
            printed << details.value(i).toString();
        const QString who = AuditLog::describeValues(printDetailColumns(), printed);
        if (!who.isEmpty())
            text += QStringLiteral("；") + who;
    }
    return text;
}
} // namespace

void DeleteHistoryRows(const QString& historyTable, const QList<qint64>& numbers) {
    if (historyTable.isEmpty() || numbers.isEmpty())
        return;
    QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Sql::q(historyTable), Sql::q(kNumber));
    const QString forgetDetails = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                                      .arg(Sql::q(PrintReservations::printDetailsTable()),
                                           Sql::q(QStringLiteral("历史文件名")), Sql::q(kNumber));
    const QHash<qint64, VoidedRecords::Mark> voids = VoidedRecords::of(historyTable);
    const QString bill = BillStore::billLabelOf(historyTable);
    QSqlQuery del(db);
    if (!del.prepare(sql))
        throw StoreError(QStringLiteral("数据库错误：%1\n%2").arg(del.lastError().text(), sql));
    for (qint64 n : numbers) {
        // The entry keeps what the record held, so that a deletion can be told in full afterwards.
        AuditLog::append(QStringLiteral("删除打印记录"), bill, deletedRecordText(db, historyTable, n, voids));
        del.bindValue(0, n);
        if (!del.exec())
            throw StoreError(QStringLiteral("数据库错误：%1\n%2").arg(del.lastError().text(), sql));
        Sql::exec(db, forgetDetails, {historyTable, n});
    }
    VoidedRecords::forget(historyTable, numbers);
    tx.commit();
}

QString TotalAmountText(int currency, const DecimalSum& sum) {
    QString amount = sum.amountText();
    QString minus;
    if (amount.startsWith(QLatin1Char('-'))) {
        minus = QStringLiteral("-");
        amount.remove(0, 1);
    }
    QString figures = ToFigureAmount(amount);
    if (figures.isEmpty())
        figures = QStringLiteral("0.00");
    return CurrencyTable::sign(currency) + minus + figures;
}
