/*
 * Implements ReferenceTable over the bill store. Every read selects rowid first and then the
 * requested columns in natural order, so a grid position maps to a rowid. Each write runs in a
 * transaction that first checks with checkedRowId that the position still holds the expected
 * rowid, then runs its statement, appends an audit entry and commits. Updates and deletes may also
 * require that the listed values still hold; any result other than exactly one affected row throws
 * TableChangedError.
 */
#include "reference/ReferenceTable.h"

#include "reference/TableChangedError.h"
#include "store/AuditLog.h"
#include "store/Database.h"
#include "store/Sql.h"

#include <QSqlQuery>

using Sql::q;

namespace {
QSqlDatabase bill() {
    return Database::get(Db::Bill);
}

// Reads n columns starting at index first. Callers pass 1 because column 0 is always the rowid.
QStringList textsOf(const QSqlQuery& query, int first, int n) {
    QStringList texts;
    texts.reserve(n);
    for (int i = 0; i < n; ++i)
        texts << query.value(first + i).toString();
    return texts;
}

// Empty texts are stored as empty text, not as NULL.
QVariant textValue(const QStringList& values, int i) {
    // QStringList::value gives a null QString for a missing index, so with fewer values than
    // columns the extra columns are stored as '' too.
    const QString v = values.value(i);
    return v.isNull() ? QVariant(QStringLiteral("")) : QVariant(v);
}
} // namespace

ReferenceTable::ReferenceTable(const QString& table) : m_table(table) {}

QStringList ReferenceTable::fieldNames() const {
    // mid(1) drops the key column, which no window shows.
    return Sql::columnNames(bill(), m_table).mid(1);
}

int ReferenceTable::count() const {
    return Sql::rowCount(bill(), m_table);
}

QString ReferenceTable::selectColumns(const QStringList& columns) const {
    QStringList quoted{QStringLiteral("rowid")};
    for (const QString& c : columns)
        quoted << q(c);
    return QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), q(m_table));
}

// Loads every record into memory; visitRecords walks the same query without keeping the rows.
QList<StoredRecord> ReferenceTable::records(const QStringList& columns) const {
    QList<StoredRecord> out;
    QSqlQuery query = Sql::exec(bill(), selectColumns(columns) + Sql::naturalOrder());
    while (query.next())
        out.append({query.value(0).toLongLong(), textsOf(query, 1, columns.size())});
    return out;
}

void ReferenceTable::visitRecords(const QStringList& columns,
                                  const std::function<void(const QSqlQuery& row)>& visit) const {
    QSqlQuery query = Sql::exec(bill(), selectColumns(columns) + Sql::naturalOrder());
    while (query.next())
        visit(query);
}

// An empty record (rowId -1) comes back only when the caller passed -1 and the position really
// holds no record; any other mismatch throws.
StoredRecord ReferenceTable::recordAt(int position, qint64 rowId, const QStringList& columns) const {
    const qint64 id = checkedRowId(position, rowId);
    if (id < 0)
        return {};
    return recordWithId(id, columns);
}

StoredRecord ReferenceTable::recordWithId(qint64 rowId, const QStringList& columns) const {
    // Prepares a new statement for each call; a run of many look-ups should keep one ById.
    return ById(*this, columns).read(rowId);
}

ReferenceTable::ById::ById(const ReferenceTable& table, const QStringList& columns)
    : m_statement(bill(), table.selectColumns(columns) + QStringLiteral(" WHERE rowid=?")),
      m_columns(int(columns.size())) {}

// finish() tells the driver no more rows will be fetched, freeing the result before the statement
// is run again for the next rowid.
StoredRecord ReferenceTable::ById::read(qint64 rowId) {
    QSqlQuery& query = m_statement.run({rowId});
    if (!query.next())
        return {};
    StoredRecord record{rowId, textsOf(query, 1, m_columns)};
    query.finish();
    return record;
}

// Filters in memory after reading the whole table; the filter's column indexes refer to positions
// in columns.
QList<QStringList> ReferenceTable::matching(const QStringList& columns, const RecordFilter& filter) const {
    QList<QStringList> out;
    for (const StoredRecord& r : records(columns))
        if (filter.accepts(r.values))
            out << r.values;
    return out;
}

// Scans every record and compares whole values, so "ab" does not match a stored "abc".
bool ReferenceTable::containsIgnoringCase(const QString& column, const QString& text) const {
    for (const StoredRecord& r : records({column}))
        if (r.values.constFirst().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Positions are indexes in natural order, matching the grids. The comparison is exact and
// case-sensitive, and skipPosition lets a caller leave out the record it is editing.
QList<int> ReferenceTable::positionsWithText(const QString& column, const QString& text,
                                             int skipPosition) const {
    QList<int> out;
    const QList<StoredRecord> all = records({column});
    for (int i = 0; i < all.size(); ++i)
        if (i != skipPosition && all.at(i).values.constFirst() == text)
            out << i;
    return out;
}

// The insert and its audit entry share one transaction, so neither is committed without the other.
qint64 ReferenceTable::append(const QStringList& columns, const QStringList& values) {
    QSqlDatabase db = bill();
    Sql::Transaction tx(db);
    QVariantList bound;
    for (int i = 0; i < columns.size(); ++i)
        bound << textValue(values, i);
    const qint64 id = Sql::insertRowReturning(db, m_table, columns, bound);
    AuditLog::append(QStringLiteral("新增资料"), m_table, AuditLog::describeValues(columns, values));
    tx.commit();
    return id;
}

// Throws whenever the position holds a different rowid. For example, a caller lists rowid 42 at
// position 3; another operator deletes an earlier record, so position 3 now holds 57, and the call
// throws. A -1 placeholder that meets a newly added record also throws.
qint64 ReferenceTable::checkedRowId(int position, qint64 rowId) const {
    const qint64 actual = Sql::rowIdAt(bill(), m_table, position);
    if (actual != rowId)
        throw TableChangedError(m_table);
    return actual;
}

namespace {
// " AND <column> = <listed text>" for each listed column: a write applies only while the record
// still holds what the caller listed, so that a change another operator saved meanwhile is never
// overwritten (the condition is checked again after a concurrent writer's lock is released).
QString stillListed(const QStringList& listedColumns, const QStringList& listedValues, QVariantList& bound) {
    // coalesce makes a NULL stored value equal to listed empty text. The bound values are appended
    // after the rowid, matching the placeholder order.
    QString condition;
    for (int i = 0; i < listedColumns.size(); ++i) {
        condition += QStringLiteral(" AND coalesce(%1, '') = ?").arg(q(listedColumns.at(i)));
        bound << listedValues.value(i);
    }
    return condition;
}
} // namespace

// The transaction is opened before checking the position, so the check, the before-image, the
// update and the audit entry all run in it.
bool ReferenceTable::replaceAt(int position, qint64 rowId, const QStringList& columns,
                               const QStringList& values, const QStringList& listedColumns,
                               const QStringList& listedValues) {
    QSqlDatabase db = bill();
    Sql::Transaction tx(db);
    const qint64 id = checkedRowId(position, rowId);
    if (id < 0)
        return false;
    // The old values are read before the update so that the audit entry can list only what
    // changed.
    const QStringList before = recordWithId(id, columns).values;
    QStringList sets;
    QVariantList bound;
    for (int i = 0; i < columns.size(); ++i) {
        sets << q(columns.at(i)) + QStringLiteral("=?");
        bound << textValue(values, i);
    }
    // The bound order is the SET values, then the rowid, then the listed values, matching the
    // order of the ? marks.
    bound << id;
    const QString condition = stillListed(listedColumns, listedValues, bound);
    const QSqlQuery update = Sql::exec(
        db,
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(q(m_table), sets.join(QLatin1Char(','))) +
            condition,
        bound);
    // Zero affected rows means the record has gone or no longer holds the listed values.
    if (update.numRowsAffected() != 1)
        throw TableChangedError(m_table);
    QStringList changes;
    for (int i = 0; i < columns.size(); ++i)
        if (before.value(i) != values.value(i))
            changes << QStringLiteral("%1：%2 → %3").arg(columns.at(i), before.value(i), values.value(i));
    // An update that changes nothing writes no audit entry but still commits and returns true.
    if (!changes.isEmpty())
        AuditLog::append(QStringLiteral("修改资料"), m_table, changes.join(QStringLiteral("，")));
    tx.commit();
    return true;
}

bool ReferenceTable::removeAt(int position, qint64 rowId, const QStringList& listedColumns,
                              const QStringList& listedValues) {
    QSqlDatabase db = bill();
    Sql::Transaction tx(db);
    const qint64 id = checkedRowId(position, rowId);
    if (id < 0)
        return false;
    // Every field is captured before the delete so that the audit entry keeps the whole removed
    // record.
    const QStringList fields = fieldNames();
    const QStringList removed = recordWithId(id, fields).values;
    QVariantList bound{id};
    const QString condition = stillListed(listedColumns, listedValues, bound);
    const QSqlQuery removal =
        Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(q(m_table)) + condition, bound);
    if (removal.numRowsAffected() != 1)
        throw TableChangedError(m_table);
    AuditLog::append(QStringLiteral("删除资料"), m_table, AuditLog::describeValues(fields, removed));
    tx.commit();
    return true;
}
