/*
 * Keeps void marks for the history records of bills in a table of the bill database, one row per
 * bill name and history number, holding the reason and time. `of` reads one bill's marks into a
 * hash. `mark` and `unmark` add or remove rows inside one `Sql::Transaction`. For each record they
 * change, they move its leaf in the blank-leaf register between the issued and voided states and
 * append an audit entry. `forgetBill` and `forget` only delete marks.
 */
#include "store/VoidedRecords.h"

#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <QSqlQuery>

namespace VoidedRecords {

namespace {
const QString kBill = QStringLiteral("历史文件名");
const QString kNumber = QStringLiteral("HistoryNumber");
const QString kReason = QStringLiteral("作废原因");
const QString kTime = QStringLiteral("作废时间");
// The register of blank leaves: a voided record's leaf is voided with it.
const QString kLeaves = QStringLiteral("票据纸");

// Moves a leaf only when it is in state `from`, matched by bill name and history number, so a leaf
// in any other state is left as it is.
void setLeafState(const QSqlDatabase& db, const QString& historyTable, qint64 number, const QString& from,
                  const QString& to, const QString& reason) {
    // A store without the leaf register keeps its voids without any leaf bookkeeping.
    if (!Sql::tableExists(db, kLeaves))
        return;
    Sql::exec(
        db,
        QStringLiteral("UPDATE %1 SET \"状态\" = ?, \"原因\" = ? WHERE \"历史文件名\" = ? AND %2 = ? AND "
                       "\"状态\" = ?")
            .arg(Sql::q(kLeaves), Sql::q(kNumber)),
        {to, reason, historyTable, number, from});
}
} // namespace

QString table() {
    return QStringLiteral("作废记录");
}

QHash<qint64, Mark> of(const QString& historyTable) {
    QHash<qint64, Mark> marks;
    QSqlQuery q =
        Sql::exec(Database::get(Db::Bill),
                  QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                      .arg(Sql::q(kNumber), Sql::q(kReason), Sql::q(kTime), Sql::q(table()), Sql::q(kBill)),
                  {historyTable});
    // `QHash::insert` replaces, so if a number had two rows the last one read wins.
    while (q.next())
        marks.insert(q.value(0).toLongLong(), {q.value(1).toString(), q.value(2).toString()});
    return marks;
}

void mark(const QString& historyTable, const QList<qint64>& numbers, const QString& reason,
          const QDateTime& moment) {
    // A reason of only spaces is refused; the stored reason, leaf reason and log text all use the
    // trimmed form.
    if (reason.trimmed().isEmpty())
        throw StoreError(QStringLiteral("作废原因不能为空。"));
    const QSqlDatabase db = Database::get(Db::Bill);
    // Marks are read once, before any insert, so an already voided number is skipped whole and
    // keeps its first reason, time, leaf state and log entry.
    const QHash<qint64, Mark> before = of(historyTable);
    Sql::Transaction tx(db);
    for (qint64 n : numbers)
        if (!before.contains(n)) {
            Sql::insertRow(
                db, table(), {kBill, kNumber, kReason, kTime},
                {historyTable, n, reason.trimmed(), moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
            setLeafState(db, historyTable, n, QStringLiteral("已开出"), QStringLiteral("作废"),
                         reason.trimmed());
            AuditLog::append(QStringLiteral("作废"), BillStore::billLabelOf(historyTable),
                             QStringLiteral("第 %1 号：%2").arg(n).arg(reason.trimmed()));
        }
    // If any insert or leaf update throws, the transaction is never committed, so none of this
    // call's void rows or leaf changes stay.
    tx.commit();
}

void unmark(const QString& historyTable, const QList<qint64>& numbers) {
    const QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    for (qint64 n : numbers) {
        const QSqlQuery removed = Sql::exec(db,
                                            QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                                                .arg(Sql::q(table()), Sql::q(kBill), Sql::q(kNumber)),
                                            {historyTable, n});
        // Only a number that really had a mark gets its leaf set back to issued, with its reason
        // cleared, and gets a log entry; a number without a mark changes nothing.
        if (removed.numRowsAffected() > 0) {
            setLeafState(db, historyTable, n, QStringLiteral("作废"), QStringLiteral("已开出"), QString());
            AuditLog::append(QStringLiteral("取消作废"), BillStore::billLabelOf(historyTable),
                             QStringLiteral("第 %1 号").arg(n));
        }
    }
    tx.commit();
}

void forgetBill(const QString& historyTable) {
    // A single delete with no leaf or audit change, so it needs no transaction.
    Sql::exec(Database::get(Db::Bill),
              QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Sql::q(table()), Sql::q(kBill)),
              {historyTable});
}

} // namespace VoidedRecords

namespace VoidedRecords {

// Works like `unmark`, but leaves and the audit log stay untouched; all deletes commit together.
void forget(const QString& historyTable, const QList<qint64>& numbers) {
    const QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    for (qint64 n : numbers)
        Sql::exec(db,
                  QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                      .arg(Sql::q(table()), Sql::q(kBill), Sql::q(kNumber)),
                  {historyTable, n});
    tx.commit();
}

} // namespace VoidedRecords
