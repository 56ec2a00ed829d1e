/*
 * Carries the backup rows that point at history records into the live store, rewriting each
 * pointer through the HistoryMoves map of where the backup's history records went. carry runs
 * voids first, then print records, books of blank leaves with their leaves, leaf reminders,
 * approval rules and the audit log. A row whose table or number has no entry in the map is dropped
 * rather than left pointing at another record. Books, approval rules and the audit log only come
 * into a live table that is still empty, and reminders only fill values that are still NULL.
 */
#include "exchange/BackupLinkedRecords.h"

#include "store/BillStore.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/VoidedRecords.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <optional>
#include <utility>

using Sql::q;

// m_file and m_moves are held by reference, so the caller must keep both alive for as long as
// carry runs.
BackupLinkedRecords::BackupLinkedRecords(const BackupFile& file, const QSqlDatabase& backup,
                                         const QSqlDatabase& live, const HistoryMoves& moves)
    : m_file(file), m_backup(backup), m_live(live), m_moves(moves) {}

void BackupLinkedRecords::carry() {
    appendVoids();
    appendPrintRecords();
}

void BackupLinkedRecords::appendVoids() {
    // Backups made before voids existed carry none.
    if (!Sql::tableExists(m_backup, VoidedRecords::table()))
        return;
    QSqlQuery voids;
    // A select that throws StoreError is handed to m_file.damaged with its message, so an
    // unreadable table is told as the backup's fault.
    try {
        voids = Sql::exec(m_backup, QStringLiteral("SELECT \"历史文件名\", \"HistoryNumber\", \"作废原因\", "
                                                   "\"作废时间\" FROM %1")
                                            .arg(q(VoidedRecords::table())) +
                                        Sql::naturalOrder());
    } catch (const StoreError& e) {
        m_file.damaged(e.message());
    }
    while (voids.next()) {
        // A void is matched by the backup history table named in its row; the move gives the live
        // table it goes to.
        const auto move = m_moves.constFind(voids.value(0).toString());
        if (move == m_moves.cend())
            continue; // a void of a bill the backup does not hold
        const qint64 old = voids.value(1).toLongLong();
        // Empty numbers mean the records kept their numbers; otherwise an old number with no
        // mapping gives -1 and the void is skipped. E.g. numbers {3→8}: a void of record 3 becomes
        // one of record 8, and a void of record 4 is dropped.
        const qint64 number = move->numbers.isEmpty() ? old : move->numbers.value(old, -1);
        if (number < 0)
            continue;
        // A void already present for the same live table and number is not inserted again, so
        // importing the same backup twice adds no second void.
        const bool known = Sql::scalar(m_live,
                                       QStringLiteral("SELECT count(*) FROM %1 WHERE \"历史文件名\"=? AND "
                                                      "\"HistoryNumber\"=?")
                                           .arg(q(VoidedRecords::table())),
                                       {move->liveTable, number})
                               .toInt() > 0;
        if (!known)
            Sql::insertRow(m_live, VoidedRecords::table(),
                           {QStringLiteral("历史文件名"), QStringLiteral("HistoryNumber"),
                            QStringLiteral("作废原因"), QStringLiteral("作废时间")},
                           {move->liveTable, number, voids.value(2), voids.value(3)});
    }
}

void BackupLinkedRecords::appendPrintRecords() {
    // Rows that name a history record by its bill's table and number follow the records they name:
    // who printed them, and the register of blank leaves. Backups made before them carry none.
    const auto moved = [this](const QString& table,
                              qint64 number) -> std::optional<std::pair<QString, qint64>> {
        // moved maps a backup table and number to the live table and number, or to nullopt when
        // the table has no move.
        const auto move = m_moves.constFind(table);
        if (move == m_moves.cend())
            return std::nullopt;
        // Numbers of zero or below pass through unchanged, so callers with no number pass 0 to
        // move by table alone. E.g. with numbers {5→12}: 5 gives 12, 0 gives 0, and 7 gives -1 and
        // so nullopt.
        const qint64 n = move->numbers.isEmpty() || number <= 0 ? number : move->numbers.value(number, -1);
        if (n < 0)
            return std::nullopt;
        return std::make_pair(move->liveTable, n);
    };
    const auto carry = [&](const QString& table,
                           const std::function<bool(QStringList&, QVariantList&)>& adapt,
                           bool keepKeys = false) {
        // Nothing is carried unless both stores have the table, which covers backups and stores
        // made before it existed.
        if (!Sql::tableExists(m_backup, table) || !Sql::tableExists(m_live, table))
            return;
        QStringList cols = Sql::columnNames(m_backup, table);
        // Without keepKeys the backup's ID column is left out, so the live table gives the rows
        // keys of its own.
        if (!keepKeys)
            cols.removeAll(QStringLiteral("ID"));
        const QStringList live = Sql::columnNames(m_live, table);
        QStringList quoted;
        for (const QString& c : cols)
            quoted << q(c);
        QSqlQuery rows;
        try {
            rows = Sql::exec(
                m_backup, QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), q(table)) +
                              Sql::naturalOrder());
        } catch (const StoreError& e) {
            m_file.damaged(e.message());
        }
        while (rows.next()) {
            QStringList names;
            QVariantList values;
            // Only columns the live table also has are copied; a backup column the live store
            // lacks is left out, and a live column the backup lacks is not set.
            for (int i = 0; i < cols.size(); ++i)
                if (live.contains(cols.at(i))) {
                    names << cols.at(i);
                    values << rows.value(i);
                }
            // adapt may rewrite the values in place, and its false drops the row.
            if (adapt(names, values))
                Sql::insertRow(m_live, table, names, values);
        }
    };
    const auto renamed = [&](QStringList& names, QVariantList& values) {
        // renamed rewrites the history table name and, where present, the number. A row without
        // 历史文件名 is dropped, and one without HistoryNumber is moved by table alone.
        const int t = int(names.indexOf(QStringLiteral("历史文件名")));
        const int n = int(names.indexOf(QStringLiteral("HistoryNumber")));
        if (t < 0)
            return false;
        const auto to = moved(values.at(t).toString(), n < 0 ? 0 : values.at(n).toLongLong());
        if (!to)
            return false;
        values[t] = to->first;
        if (n >= 0)
            values[n] = to->second;
        return true;
    };
    carry(QStringLiteral("打印经过"), renamed);
    // Books and their leaves: a book is carried once, with its leaves under its new key.
    if (Sql::tableExists(m_backup, QStringLiteral("票据本")) &&
        Sql::tableExists(m_live, QStringLiteral("票据本")) &&
        Sql::rowCount(m_live, QStringLiteral("票据本")) == 0) {
        // bookKeys maps each backup book ID to the ID the live store gave its inserted copy, for
        // the leaves below.
        QHash<qint64, qint64> bookKeys;
        QSqlQuery books =
            Sql::exec(m_backup, QStringLiteral("SELECT * FROM %1").arg(q(QStringLiteral("票据本"))) +
                                    Sql::naturalOrder());
        while (books.next()) {
            const QSqlRecord r = books.record();
            // Books are moved by table only; a book whose table has no move is skipped, and with
            // it all its leaves.
            const auto to = moved(r.value(QStringLiteral("历史文件名")).toString(), 0);
            if (!to)
                continue;
            bookKeys.insert(
                r.value(QStringLiteral("ID")).toLongLong(),
                Sql::insertRowReturning(
                    m_live, QStringLiteral("票据本"),
                    {QStringLiteral("历史文件名"), QStringLiteral("帐户"), QStringLiteral("首张号码"),
                     QStringLiteral("张数"), QStringLiteral("领用日期"), QStringLiteral("已关闭")},
                    {to->first, r.value(QStringLiteral("帐户")), r.value(QStringLiteral("首张号码")),
                     r.value(QStringLiteral("张数")), r.value(QStringLiteral("领用日期")),
                     r.value(QStringLiteral("已关闭"))},
                    QStringLiteral("ID")));
        }
        carry(QStringLiteral("票据纸"), [&](QStringList& names, QVariantList& values) {
            const int b = int(names.indexOf(QStringLiteral("票据本")));
            // A leaf is carried only when its book was and when its own table and number move; its
            // book column then takes the book's new live ID.
            if (b < 0 || !bookKeys.contains(values.at(b).toLongLong()) || !renamed(names, values))
                return false;
            values[b] = bookKeys.value(values.at(b).toLongLong());
            return true;
        });
    }
    // Each bill's reminder of unused leaves follows the bill, where the store's bill has none yet.
    const QString reminder = Schema::leafReminderColumn();
    // Both master tables must have the reminder column, or the step is skipped.
    if (Sql::columnNames(m_backup, BillStore::masterTable()).contains(reminder) &&
        Sql::columnNames(m_live, BillStore::masterTable()).contains(reminder)) {
        QSqlQuery kept =
            Sql::exec(m_backup, QStringLiteral("SELECT \"历史文件名\", %1 FROM %2 WHERE %1 IS NOT NULL")
                                    .arg(q(reminder), q(BillStore::masterTable())));
        // The live master row is found by the moved table name, and only a NULL reminder is
        // filled, so a value the live bill already has stays.
        while (kept.next())
            if (const auto to = moved(kept.value(0).toString(), 0))
                Sql::exec(m_live,
                          QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"历史文件名\" = ? AND %2 IS NULL")
                              .arg(q(BillStore::masterTable()), q(reminder)),
                          {kept.value(1), to->first});
    }
    // The bills' approval rules come along into a store that has none yet.
    if (Sql::tableExists(m_live, QStringLiteral("审核限额")) &&
        Sql::rowCount(m_live, QStringLiteral("审核限额")) == 0)
        carry(QStringLiteral("审核限额"), renamed);
    // The audit log keeps its chain only whole: it comes along into a store that has none yet.
    if (Sql::tableExists(m_live, QStringLiteral("审计日志")) &&
        Sql::rowCount(m_live, QStringLiteral("审计日志")) == 0)
        carry(
            QStringLiteral("审计日志"), [](QStringList&, QVariantList&) { return true; }, true);
}
