/*
 * Keeps a register of blank bill leaves for each history table. A book records an account, a first
 * serial and a count; each of its leaves is a row whose state is one of states(). addBook
 * registers a book and its unused leaves. take then hands out leaves in use order while printing,
 * marking skipped any earlier unused leaves in the same book. giveBack, voidLeaf and the mark
 * functions change a leaf later. Most changes write an audit entry. History tables with no books
 * opt out: take returns an empty serial and reminders stay silent. dayCheck sorts each book's
 * leaves by state for a date range and totals the amounts used per currency.
 */
#include "issuing/BlankLeaves.h"

#include "issuing/CurrencyTable.h"
#include "issuing/Decimal.h"
#include "platform/Clock.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using Sql::q;

namespace BlankLeaves {

namespace {
const QString kId = QStringLiteral("ID");
const QString kHistoryTable = QStringLiteral("历史文件名");
const QString kAccount = QStringLiteral("帐户");
const QString kFirst = QStringLiteral("首张号码");
const QString kCount = QStringLiteral("张数");
const QString kReceived = QStringLiteral("领用日期");
const QString kClosed = QStringLiteral("已关闭");
const QString kBook = QStringLiteral("票据本");
const QString kSerial = QStringLiteral("号码");
const QString kState = QStringLiteral("状态");
const QString kNumber = QStringLiteral("HistoryNumber");
const QString kReason = QStringLiteral("原因");
const QString kDate = QStringLiteral("日期");
const QString kPayee = QStringLiteral("收款人");
const QString kAmount = QStringLiteral("金额");
const QString kCurrency = QStringLiteral("货币种类");
const QString kPurpose = QStringLiteral("用途");
const QString kOperator = QStringLiteral("操作员");
const QString kTime = QStringLiteral("时间");
// Upper limit both for a book's leaf count and for the reminder threshold.
constexpr int kMaxLeaves = 1000;

QSqlDatabase db() {
    return Database::get(Db::Bill);
}

QString now() {
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isSerial(const QString& s) {
    // At most 16 digits, so toULongLong in serialAfter always fits in 64 bits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,16}$"));
    return digits.match(s).hasMatch();
}

Book bookOf(const QSqlRecord& r) {
    return {r.value(kId).toLongLong(),    r.value(kHistoryTable).toString(), r.value(kAccount).toString(),
            r.value(kFirst).toString(),   r.value(kCount).toInt(),           r.value(kReceived).toString(),
            r.value(kClosed).toInt() != 0};
}

Leaf leafOfRecord(const QSqlRecord& r) {
    Leaf l;
    l.id = r.value(kId).toLongLong();
    l.book = r.value(kBook).toLongLong();
    l.historyTable = r.value(kHistoryTable).toString();
    l.serial = r.value(kSerial).toString();
    l.state = r.value(kState).toString();
    l.historyNumber = r.value(kNumber).toLongLong();
    l.reason = r.value(kReason).toString();
    l.date = r.value(kDate).toString();
    l.payee = r.value(kPayee).toString();
    l.amount = r.value(kAmount).toString();
    l.currency = r.value(kCurrency).toInt();
    l.purpose = r.value(kPurpose).toString();
    l.operatorName = r.value(kOperator).toString();
    l.time = r.value(kTime).toString();
    return l;
}

// Leaves in the order they are used: books by their first serials (as numbers), leaves by serial.
QString leafOrder() {
    // The book's first serial comes from a correlated subquery; within a book, leaves follow ID.
    // Because addBook inserts each book's leaves in ascending serial, ID order is serial order.
    return QStringLiteral(" ORDER BY (SELECT %1 FROM %2 b WHERE b.%3 = %4.%5), %4.%6")
        .arg(q(kFirst), q(bookTable()), q(kId), q(leafTable()), q(kBook), q(kId));
}

// where must use ? placeholders, which are bound in order to values.
QList<Leaf> selectLeaves(const QString& where, const QVariantList& values) {
    QSqlQuery rows = Sql::exec(
        db(), QStringLiteral("SELECT * FROM %1 WHERE %2").arg(q(leafTable()), where) + leafOrder(), values);
    QList<Leaf> list;
    while (rows.next())
        list << leafOfRecord(rows.record());
    return list;
}

Leaf requireLeaf(const QString& historyTable, const QString& serial) {
    const std::optional<Leaf> leaf = leafOf(historyTable, serial);
    if (!leaf)
        throw StoreError(QStringLiteral("这张票据的登记簿里没有纸号 %1。").arg(serial));
    return *leaf;
}

// cols and values must match in count and order. The leaf ID is appended as the last bound value
// for the WHERE clause.
void setLeaf(qint64 id, const QStringList& cols, const QVariantList& values) {
    QStringList sets;
    for (const QString& c : cols)
        sets << q(c) + QStringLiteral(" = ?");
    Sql::exec(db(),
              QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                  .arg(q(leafTable()), sets.join(QLatin1Char(',')), q(kId)),
              QVariantList(values) << id);
}

void markUnused(const QString& historyTable, const QString& serial, const QString& state,
                const QString& reason) {
    // A blank reason is refused before any transaction starts.
    if (reason.trimmed().isEmpty())
        throw StoreError(QStringLiteral("请写明原因。"));
    Sql::Transaction tx(db());
    const Leaf leaf = requireLeaf(historyTable, serial);
    // Only unused leaves can be marked; a second mark on the same leaf fails.
    if (leaf.state != unused())
        throw StoreError(QStringLiteral("纸号 %1 已是“%2”，不能再记为“%3”。").arg(serial, leaf.state, state));
    setLeaf(leaf.id, {kState, kReason, kDate, kOperator, kTime},
            {state, reason.trimmed(), Clock::today().toString(Qt::ISODate), AuditLog::operatorName(), now()});
    AuditLog::append(QStringLiteral("空白票据") + state, historyTable,
                     QStringLiteral("纸号 %1：%2").arg(serial, reason));
    tx.commit();
}
} // namespace

QString bookTable() {
    return QStringLiteral("票据本");
}
QString leafTable() {
    return QStringLiteral("票据纸");
}

QStringList states() {
    return {unused(), issued(), voided(), skipped(), handWritten(), lost()};
}

QString Book::lastSerial() const {
    return serialAfter(firstSerial, count - 1);
}

QString serialAfter(const QString& first, int offset) {
    // Keeps leading zeros: "0099" plus 2 gives 101, which is padded back to the first serial's
    // width as "0101". A result longer than that width is left as it is.
    QString digits = QString::number(first.toULongLong() + quint64(offset));
    if (digits.size() < first.size())
        digits.prepend(QString(first.size() - digits.size(), QLatin1Char('0')));
    return digits;
}

qint64 addBook(const QString& historyTable, const QString& account, const QString& first, int count,
               const QString& received) {
    const QString serial = first.trimmed();
    // Checks the leading-zero serial after trimming; the error message still shows the operator's
    // text as typed.
    if (!isSerial(serial))
        throw StoreError(QStringLiteral("首张号码“%1”应为 1 到 16 位数字。").arg(first));
    if (count < 1 || count > kMaxLeaves)
        throw StoreError(QStringLiteral("张数应在 1 到 %1 之间。").arg(kMaxLeaves));
    // The last serial must also be at most 16 digits: "9999999999999999" with a count of 2 would
    // need 17 digits and is refused.
    if (!isSerial(serialAfter(serial, count - 1)))
        throw StoreError(QStringLiteral("从 %1 起的 %2 张票据号码超过 16 位。").arg(serial).arg(count));
    Sql::Transaction tx(db());
    // The lock is taken before the duplicate check, so two desks cannot register the same serials
    // between the check and the inserts.
    Dialect::lockForNumbering(db(), leafTable());
    for (int i = 0; i < count; ++i)
        if (leafOf(historyTable, serialAfter(serial, i)))
            throw StoreError(QStringLiteral("纸号 %1 已经登记过。").arg(serialAfter(serial, i)));
    const qint64 id = Sql::insertRowReturning(db(), bookTable(),
                                              {kHistoryTable, kAccount, kFirst, kCount, kReceived, kClosed},
                                              {historyTable, account, serial, count, received, 0}, kId);
    for (int i = 0; i < count; ++i)
        Sql::insertRow(db(), leafTable(), {kBook, kHistoryTable, kSerial, kState, kNumber},
                       {id, historyTable, serialAfter(serial, i), unused(), 0});
    AuditLog::append(QStringLiteral("登记票据本"), historyTable,
                     QStringLiteral("帐户 %1，纸号 %2 至 %3，共 %4 张，领用日期 %5")
                         .arg(account, serial, serialAfter(serial, count - 1))
                         .arg(count)
                         .arg(received));
    tx.commit();
    return id;
}

void closeBook(qint64 id, bool closed) {
    Sql::Transaction tx(db());
    // The closed flag is set unchecked. Closed books drop out of available() and unusedCount() but
    // keep their leaves.
    Sql::exec(db(),
              QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q(bookTable()), q(kClosed), q(kId)),
              {closed ? 1 : 0, id});
    AuditLog::append(closed ? QStringLiteral("关闭票据本") : QStringLiteral("重新启用票据本"), bookTable(),
                     QStringLiteral("票据本 %1").arg(id));
    tx.commit();
}

QList<Book> books(const QString& historyTable) {
    QString sql = QStringLiteral("SELECT * FROM %1").arg(q(bookTable()));
    QVariantList values;
    // An empty historyTable lists the books of every table.
    if (!historyTable.isEmpty()) {
        sql += QStringLiteral(" WHERE %1 = ?").arg(q(kHistoryTable));
        values << historyTable;
    }
    QSqlQuery rows =
        Sql::exec(db(), sql + QStringLiteral(" ORDER BY %1, %2").arg(q(kHistoryTable), q(kFirst)), values);
    QList<Book> list;
    while (rows.next())
        list << bookOf(rows.record());
    return list;
}

QList<Leaf> leaves(const QString& historyTable, const QString& state) {
    // An empty state lists leaves in every state.
    if (state.isEmpty())
        return selectLeaves(QStringLiteral("%1 = ?").arg(q(kHistoryTable)), {historyTable});
    return selectLeaves(QStringLiteral("%1 = ? AND %2 = ?").arg(q(kHistoryTable), q(kState)),
                        {historyTable, state});
}

std::optional<Leaf> leafOf(const QString& historyTable, const QString& serial) {
    const QList<Leaf> found = selectLeaves(
        QStringLiteral("%1 = ? AND %2 = ?").arg(q(kHistoryTable), q(kSerial)), {historyTable, serial});
    if (found.isEmpty())
        return std::nullopt;
    // Serials are unique per history table because addBook refuses duplicates, so the first match
    // is the only one.
    return found.first();
}

std::optional<Leaf> nextUnused(const QString& historyTable) {
    // The earliest leaf in use order among unused leaves of open books.
    const QList<Leaf> found = available(historyTable);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool hasBooks(const QString& historyTable) {
    // Checks that the table exists first, so a database without the book table answers false
    // instead of failing the query.
    return Sql::tableExists(db(), bookTable()) &&
           Sql::scalar(
               db(),
               QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(q(bookTable()), q(kHistoryTable)),
               {historyTable})
                   .toInt() > 0;
}

int unusedCount(const QString& historyTable) {
    // Counts only leaves of open books, the same set that available() returns.
    return Sql::scalar(db(),
                       QStringLiteral("SELECT COUNT(*) FROM %1 l WHERE l.%2 = ? AND l.%3 = ? AND l.%4 IN "
                                      "(SELECT %5 FROM %6 WHERE %7 = 0)")
                           .arg(q(leafTable()), q(kHistoryTable), q(kState), q(kBook), q(kId), q(bookTable()),
                                q(kClosed)),
                       {historyTable, unused()})
        .toInt();
}

QList<Leaf> available(const QString& historyTable) {
    return selectLeaves(QStringLiteral("%1 = ? AND %2 = ? AND %3 IN (SELECT %4 FROM %5 WHERE %6 = 0)")
                            .arg(q(kHistoryTable), q(kState), q(kBook), q(kId), q(bookTable()), q(kClosed)),
                        {historyTable, unused()});
}

QList<Leaf> passedOver(const QString& historyTable, const QString& wanted) {
    const std::optional<Leaf> leaf = leafOf(historyTable, wanted);
    // Only a wanted leaf that is still unused has passed-over leaves.
    if (!leaf || leaf->state != unused())
        return {};
    // Unused leaves of the same book with a smaller ID, which means earlier serials. In a book
    // 0001–0005 where 0001 is issued, taking 0003 passes over 0002 only.
    return selectLeaves(QStringLiteral("%1 = ? AND %2 = ? AND %3 < ?").arg(q(kBook), q(kState), q(kId)),
                        {leaf->book, unused(), leaf->id});
}

int reminderThreshold(const QString& historyTable) {
    const QVariant stored =
        Sql::scalar(db(),
                    QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                        .arg(q(Schema::leafReminderColumn()), q(BillStore::masterTable()), q(kHistoryTable)),
                    {historyTable});
    // A table with no stored value uses kDefaultReminder.
    return stored.isNull() ? kDefaultReminder : stored.toInt();
}

void setReminderThreshold(const QString& historyTable, int leaves) {
    if (leaves < 0 || leaves > kMaxLeaves)
        throw StoreError(QStringLiteral("提醒张数应在 0 到 %1 之间。").arg(kMaxLeaves));
    Sql::Transaction tx(db());
    Sql::exec(db(),
              QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                  .arg(q(BillStore::masterTable()), q(Schema::leafReminderColumn()), q(kHistoryTable)),
              {leaves, historyTable});
    AuditLog::append(QStringLiteral("设置空白票据提醒"), historyTable,
                     QStringLiteral("未用张数不多于 %1 张时提醒").arg(leaves));
    tx.commit();
}

QString lowStockReminder(const QString& historyTable) {
    if (!hasBooks(historyTable))
        return {};
    const int left = unusedCount(historyTable);
    // Reminds when the count left is at or below the threshold: with a threshold of 10, 10 left
    // reminds and 11 does not.
    if (left > reminderThreshold(historyTable))
        return {};
    return left == 0 ? QStringLiteral("空白票据已用完") : QStringLiteral("空白票据只剩 %1 张").arg(left);
}

QHash<QString, QString> lowStockReminders(const QStringList& historyTables) {
    QHash<QString, QString> reminders;
    // One query finds the tables that have books, so tables without books are not queried one by
    // one.
    if (!Sql::tableExists(db(), bookTable()))
        return reminders;
    QSet<QString> withBooks;
    QSqlQuery books =
        Sql::exec(db(), QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(q(kHistoryTable), q(bookTable())));
    while (books.next())
        withBooks.insert(books.value(0).toString());
    for (const QString& table : historyTables)
        if (withBooks.contains(table))
            if (const QString reminder = lowStockReminder(table); !reminder.isEmpty())
                reminders.insert(table, reminder);
    return reminders;
}

QString take(const QString& historyTable, qint64 historyNumber, const Issue& issue, const QString& wanted) {
    // Without books, printing goes on with no leaf unless a serial was asked for.
    if (!hasBooks(historyTable)) {
        if (!wanted.isEmpty())
            throw StoreError(QStringLiteral("这张票据没有登记票据本，不能指定纸号 %1。").arg(wanted));
        return {};
    }
    // Two desks never take the same leaf: the leaves are taken under the numbering lock.
    Dialect::lockForNumbering(db(), leafTable());
    Leaf leaf;
    if (wanted.isEmpty()) {
        const std::optional<Leaf> next = nextUnused(historyTable);
        if (!next)
            throw StoreError(
                QStringLiteral("这张票据登记的空白票据已经用完，请先在票据登记簿中登记新的票据本。"));
        leaf = *next;
    } else {
        leaf = requireLeaf(historyTable, wanted);
        // Only an unused leaf can be printed on; issued, voided or other leaves are refused.
        if (leaf.state != unused())
            throw StoreError(
                QStringLiteral("纸号 %1 是“%2”的票据，不能再用来打印。").arg(wanted, leaf.state));
        // The unused leaves before it in its book were passed over.
        for (const Leaf& before : passedOver(historyTable, wanted)) {
            setLeaf(before.id, {kState, kReason, kDate, kOperator, kTime},
                    {skipped(), QStringLiteral("打印时放入的是纸号 %1").arg(wanted), issue.date,
                     AuditLog::operatorName(), now()});
            AuditLog::append(QStringLiteral("空白票据跳过"), historyTable,
                             QStringLiteral("纸号 %1：打印时放入的是纸号 %2").arg(before.serial, wanted));
        }
    }
    setLeaf(leaf.id,
            {kState, kNumber, kReason, kDate, kPayee, kAmount, kCurrency, kPurpose, kOperator, kTime},
            {issued(), historyNumber, QString(), issue.date, issue.payee, issue.amount, issue.currency,
             issue.purpose, AuditLog::operatorName(), now()});
    return leaf.serial;
}

void giveBack(const QString& historyTable, const QString& serial) {
    // An empty serial is a no-op, matching take's empty result for tables without books.
    if (serial.isEmpty())
        return;
    const Leaf leaf = requireLeaf(historyTable, serial);
    // Every field goes back to an unused leaf's empty values, so the leaf can be taken again.
    setLeaf(leaf.id,
            {kState, kNumber, kReason, kDate, kPayee, kAmount, kCurrency, kPurpose, kOperator, kTime},
            {unused(), 0, QString(), QString(), QString(), QString(), 0, QString(), QString(), QString()});
}

void voidLeaf(const QString& historyTable, const QString& serial, const QString& reason) {
    if (serial.isEmpty())
        return;
    const Leaf leaf = requireLeaf(historyTable, serial);
    // The issue details are kept; only the state, reason and time change.
    setLeaf(leaf.id, {kState, kReason, kTime}, {voided(), reason, now()});
}

void markSkipped(const QString& historyTable, const QString& serial, const QString& reason) {
    markUnused(historyTable, serial, skipped(), reason);
}

void markLost(const QString& historyTable, const QString& serial, const QString& reason) {
    markUnused(historyTable, serial, lost(), reason);
}

void markHandWritten(const QString& historyTable, const QString& serial, const Issue& issue) {
    // The amount must parse as a decimal; it is stored with two places, so "12.5" becomes "12.50".
    if (issue.payee.trimmed().isEmpty() || !Decimal::parse(issue.amount) || issue.date.isEmpty())
        throw StoreError(QStringLiteral("手工开出的票据要写明收款人、金额和日期。"));
    Sql::Transaction tx(db());
    const Leaf leaf = requireLeaf(historyTable, serial);
    if (leaf.state != unused())
        throw StoreError(QStringLiteral("纸号 %1 已是“%2”，不能再记为手工开出。").arg(serial, leaf.state));
    setLeaf(leaf.id, {kState, kDate, kPayee, kAmount, kCurrency, kPurpose, kOperator, kTime},
            {handWritten(), issue.date, issue.payee.trimmed(), Decimal::parse(issue.amount)->toFixed(2),
             issue.currency, issue.purpose, AuditLog::operatorName(), now()});
    AuditLog::append(
        QStringLiteral("空白票据手工开出"), historyTable,
        QStringLiteral("纸号 %1：%2，%3，%4").arg(serial, issue.payee, issue.amount, issue.date));
    tx.commit();
}

bool BookCheck::addsUp() const {
    // Every leaf of the book must land in exactly one list or in outsideRange; unused leaves count
    // whatever their date.
    return issued.size() + voided.size() + skipped.size() + handWritten.size() + lost.size() + unused.size() +
               outsideRange ==
           book.count;
}

DayCheck dayCheck(const QString& historyTable, const QString& fromDay, const QString& toDay) {
    DayCheck day;
    QMap<int, Decimal> sums;
    for (const Book& book : books(historyTable)) {
        BookCheck c;
        c.book = book;
        for (const Leaf& leaf : selectLeaves(QStringLiteral("%1 = ?").arg(q(kBook)), {book.id})) {
            if (leaf.state == unused()) {
                c.unused << leaf;
                continue;
            }
            // A leaf with no date falls back to the date part of its time stamp. Both are
            // "yyyy-MM-dd" text here, so string comparison orders them by day.
            const QString when = leaf.date.isEmpty() ? leaf.time.left(10) : leaf.date;
            if (when < fromDay || when > toDay) {
                ++c.outsideRange;
                continue;
            }
            // Any used state other than issued, voided, skipped or hand-written is filed as lost.
            if (leaf.state == issued())
                c.issued << leaf;
            else if (leaf.state == voided())
                c.voided << leaf;
            else if (leaf.state == skipped())
                c.skipped << leaf;
            else if (leaf.state == handWritten())
                c.handWritten << leaf;
            else
                c.lost << leaf;
            // Only issued and hand-written amounts count toward totals; an amount that does not
            // parse is left out.
            if (leaf.state == issued() || leaf.state == handWritten())
                if (const std::optional<Decimal> amount = Decimal::parse(leaf.amount))
                    sums[leaf.currency] = sums.value(leaf.currency) + *amount;
        }
        day.books << c;
    }
    // The QMap keeps totals in ascending currency-code order. Each is written as name, sign and
    // the sum to two places.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        day.totals << QStringLiteral("%1 %2%3").arg(CurrencyTable::name(it.key()),
                                                    CurrencyTable::sign(it.key()), it.value().toFixed(2));
    return day;
}

} // namespace BlankLeaves
