/*
 * Runs SQL statements on either a SQLite or a PostgreSQL connection and turns every failure into a
 * StoreFault whose cause the operator can act on. exec, Prepared and scalar are the ways
 * statements are run, and each failure goes through fail, which classifies it with faultOf and
 * words it with causeOf. The table helpers tell Dialect to forget what it knows of a table before
 * changing it. Transaction nests per connection name through a per-thread depth count, so only the
 * outermost object begins, commits or rolls back.
 */
#include "store/Sql.h"

#include "store/Dialect.h"
#include "store/Roles.h"
#include "store/StoreError.h"
#include "store/StoreFault.h"

#include <QHash>
#include <QSqlError>
#include <QSqlRecord>

#include <cerrno>
#include <sqlite3.h>

namespace Sql {

// Doubles every embedded quote before wrapping the name, so a"b becomes "a""b" and cannot end the
// identifier early.
QString q(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Gives a wording the operator understands. A PostgreSQL state is looked up in Dialect, and an
// empty answer falls back to the driver's raw text.
QString causeOf(const QSqlError& error) {
    // PostgreSQL reports a five-character SQLSTATE; SQLite's result codes have at most four digits.
    const QString native = error.nativeErrorCode();
    if (native.size() == 5) {
        const QString cause = Dialect::causeOfState(native);
        return cause.isEmpty() ? error.text() : cause;
    }
    // SQLite's primary result code is the low byte of an extended one.
    bool ok = false;
    // An extended code such as 778 (SQLITE_IOERR_WRITE) masks to 10. A code that is empty or not
    // numeric leaves ok false and falls through to the raw text.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok) {
        switch (code) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return QStringLiteral("数据库文件正被其他程序使用，请关闭其他程序后再试");
        case 8: // SQLITE_READONLY
            return QStringLiteral("数据库文件是只读的，无法写入");
        case 10: // SQLITE_IOERR
            return QStringLiteral("读写磁盘时出错");
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return QStringLiteral("数据库文件已损坏或不是本程序的数据库");
        case 13: // SQLITE_FULL
            return QStringLiteral("磁盘空间不足");
        case 14: // SQLITE_CANTOPEN
            return QStringLiteral("无法打开数据库文件");
        default:
            break;
        }
    }
    return error.text();
}

namespace {
// What the operator can do about a failed statement. SQLite reports a disk that refuses to grow a
// file (no space, a quota, a file-size limit) as a full disk only for the database file itself;
// for its journal and shared-memory files it is an I/O error whose system error tells.
StoreFault::Cause faultOf(const QSqlDatabase& db, const QSqlError& error) {
    const QString native = error.nativeErrorCode();
    // A five-character code is a PostgreSQL SQLSTATE. Of these, only 53100 (disk_full) counts as a
    // full disk.
    if (native.size() == 5)
        return native == QLatin1String("53100") ? StoreFault::Cause::DiskFull : StoreFault::Cause::Other;
    bool ok = false;
    const int code = native.toInt(&ok) & 0xff;
    if (!ok)
        return StoreFault::Cause::Other;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        return StoreFault::Cause::Damaged;
    if (code == SQLITE_FULL)
        return StoreFault::Cause::DiskFull;
    if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN) {
        sqlite3* handle = Dialect::sqliteHandle(db);
        // Without a SQLite handle the system error is taken as 0, which matches none of the three,
        // so the cause stays Other.
        const int system = handle ? sqlite3_system_errno(handle) : 0;
        if (system == ENOSPC || system == EDQUOT || system == EFBIG)
            return StoreFault::Cause::DiskFull;
    }
    return StoreFault::Cause::Other;
}

// Never returns. The message gives the cause first, then the server or file, then the raw text
// when it differs from the cause, and last the statement. The thrown fault carries the short cause
// as its reason.
[[noreturn]] void fail(const QSqlDatabase& db, const QSqlError& error, const QString& sql) {
    const StoreFault::Cause fault = faultOf(db, error);
    // A disk-full fault found through the system error would otherwise be worded as a plain I/O
    // error by causeOf, so its wording is replaced here.
    const QString cause =
        fault == StoreFault::Cause::DiskFull ? QStringLiteral("磁盘空间不足") : causeOf(error);
    QString message = QStringLiteral("数据库错误：%1").arg(cause);
    if (Dialect::isPostgres(db))
        message +=
            QStringLiteral("\n数据库：%1:%2/%3").arg(db.hostName()).arg(db.port()).arg(db.databaseName());
    else if (!db.databaseName().isEmpty())
        message += QStringLiteral("\n文件：%1").arg(db.databaseName());
    // The raw text and statement help whoever reads a report; the cause comes first.
    if (cause != error.text())
        message += QStringLiteral("\n（%1）").arg(error.text());
    message += QLatin1Char('\n') + sql;
    throw StoreFault(fault, message, cause);
}
} // namespace

// Values are bound in the order given, one per ? mark. A statement that fails to prepare or run
// throws through fail and never returns a query.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    // PostgreSQL's driver streams a forward-only result row by row and loses it when the
    // connection runs another statement meanwhile; its results are read whole instead.
    query.setForwardOnly(!Dialect::isPostgres(db));
    // PostgreSQL prepares only queries and row changes; a statement without values runs as it is.
    if (values.isEmpty() && Dialect::isPostgres(db)) {
        if (!query.exec(sql))
            fail(db, query.lastError(), sql);
        return query;
    }
    if (!query.prepare(sql))
        fail(db, query.lastError(), sql);
    for (const QVariant& v : values)
        query.addBindValue(Dialect::bindable(db, v));
    if (!query.exec())
        fail(db, query.lastError(), sql);
    return query;
}

// Prepares once at construction. A statement that cannot be prepared throws before any run.
Prepared::Prepared(const QSqlDatabase& db, const QString& sql) : m_db(db), m_sql(sql), m_query(db) {
    m_query.setForwardOnly(!Dialect::isPostgres(db));
    if (!m_query.prepare(sql))
        fail(db, m_query.lastError(), sql);
}

// Rebinds by position and runs again. The returned reference is the same member query, so the next
// run replaces its result.
QSqlQuery& Prepared::run(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, Dialect::bindable(m_db, values.at(i)));
    if (!m_query.exec())
        fail(m_db, m_query.lastError(), m_sql);
    return m_query;
}

// Returns the first column of the first row, or an invalid QVariant when there is no row. rowIdAt
// maps that invalid value to -1.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = exec(db, sql, values);
    if (query.next())
        return query.value(0);
    return {};
}

bool tableExists(const QSqlDatabase& db, const QString& table) {
    return Dialect::tableExists(db, table);
}

QStringList tableNames(const QSqlDatabase& db) {
    return Dialect::tableNames(db);
}

// An empty column list from Dialect is taken to mean the table does not exist.
QList<ColumnDef> columns(const QSqlDatabase& db, const QString& table) {
    const QList<ColumnDef> cols = Dialect::columns(db, table);
    if (cols.isEmpty())
        throw StoreError(QStringLiteral("数据表不存在：%1").arg(table));
    return cols;
}

QStringList columnNames(const QSqlDatabase& db, const QString& table) {
    QStringList names;
    for (const ColumnDef& c : columns(db, table))
        names << c.name;
    return names;
}

QString createTableStatement(const QSqlDatabase& db, const QString& table, const QList<ColumnDef>& cols) {
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(q(table), Dialect::tableBody(db, cols));
}

// The cache is cleared before creating, so later column lookups read the new table. Grants come
// after, once the table exists to receive them.
void createTable(const QSqlDatabase& db, const QString& table, const QList<ColumnDef>& cols) {
    Dialect::forgetTable(db, table);
    exec(db, createTableStatement(db, table, cols));
    Roles::grantCreated(db, table);
}

// Every VARCHAR or CHAR type is widened, for example CHAR(10) to VARCHAR(255). All other types are
// copied as they are.
void createTableLike(const QSqlDatabase& srcDb, const QString& srcTable, const QSqlDatabase& dstDb,
                     const QString& dstTable) {
    QList<ColumnDef> cols = columns(srcDb, srcTable);
    for (ColumnDef& c : cols)
        if (c.type.startsWith(QLatin1String("VARCHAR")) || c.type.startsWith(QLatin1String("CHAR")))
            c.type = QStringLiteral("VARCHAR(255)");
    createTable(dstDb, dstTable, cols);
}

void addColumn(const QSqlDatabase& db, const QString& table, const ColumnDef& col) {
    Dialect::forgetTable(db, table);
    exec(db,
         QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(q(table), Dialect::columnDefinition(db, col)));
}

void dropTable(const QSqlDatabase& db, const QString& table) {
    Dialect::forgetTable(db, table);
    exec(db, QStringLiteral("DROP TABLE %1").arg(q(table)));
}

// Only rows go, so Dialect's knowledge of the table's columns stays valid and is not cleared.
void emptyTable(const QSqlDatabase& db, const QString& table) {
    exec(db, QStringLiteral("DELETE FROM %1").arg(q(table)));
}

int rowCount(const QSqlDatabase& db, const QString& table) {
    return scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(q(table))).toInt();
}

QString naturalOrder() {
    return QStringLiteral(" ORDER BY rowid");
}

QString selectAll(const QSqlDatabase& db, const QString& table) {
    if (!Dialect::isPostgres(db))
        return QStringLiteral("SELECT * FROM %1").arg(q(table));
    QStringList quoted;
    for (const QString& c : columnNames(db, table))
        quoted << q(c);
    return QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), q(table));
}

QList<QVariantList> allRows(const QSqlDatabase& db, const QString& table) {
    QList<QVariantList> rows;
    QSqlQuery query = exec(db, selectAll(db, table) + naturalOrder());
    const int n = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

// A negative position gives -1, and so does a position past the last row. Position 2 skips two
// rows in rowid order and returns the third row's rowid.
qint64 rowIdAt(const QSqlDatabase& db, const QString& table, int position) {
    if (position < 0)
        return -1;
    QVariant v = scalar(db,
                        QStringLiteral("SELECT rowid FROM %1").arg(q(table)) + naturalOrder() +
                            QStringLiteral(" LIMIT 1 OFFSET ?"),
                        {position});
    return v.isValid() ? v.toLongLong() : -1;
}

namespace {
// Columns {a, b} give INSERT INTO "t" ("a","b") VALUES (?,?). An empty list inserts a row of
// defaults.
QString insertStatement(const QString& table, const QStringList& cols) {
    if (cols.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(table));
    QStringList quoted;
    QStringList marks;
    for (const QString& c : cols) {
        quoted << q(c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(q(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}
} // namespace

void insertRow(const QSqlDatabase& db, const QString& table, const QStringList& cols,
               const QVariantList& values) {
    exec(db, insertStatement(table, cols), values);
    // Dialect gets the column list of the insert just made.
    Dialect::renumberAfterExplicitKeys(db, table, cols);
}

qint64 insertRowReturning(const QSqlDatabase& db, const QString& table, const QStringList& cols,
                          const QVariantList& values, const QString& column) {
    QSqlQuery query =
        exec(db, insertStatement(table, cols) + QStringLiteral(" RETURNING ") + q(column), values);
    // Gives -1 when no row comes back. finish releases the result before Dialect runs its own
    // statements on the same connection.
    const qint64 value = query.next() ? query.value(0).toLongLong() : -1;
    query.finish();
    Dialect::renumberAfterExplicitKeys(db, table, cols);
    return value;
}

// Column i of the source feeds column i of the destination, and rows are read in rowid order. An
// empty source list selects the constant 1, so every row is still counted. All inserts share one
// transaction, so a failure part-way rolls back only if this transaction is the outermost.
int appendRows(const QSqlDatabase& srcDb, const QString& srcTable, const QStringList& srcCols,
               const QSqlDatabase& dstDb, const QString& dstTable, const QStringList& dstCols) {
    QStringList quoted;
    for (const QString& c : srcCols)
        quoted << q(c);
    QSqlQuery rows =
        exec(srcDb, QStringLiteral("SELECT %1 FROM %2")
                            .arg(quoted.isEmpty() ? QStringLiteral("1") : quoted.join(QLatin1Char(',')),
                                 q(srcTable)) +
                        naturalOrder());
    Transaction tx(dstDb);
    const QString sql = insertStatement(dstTable, dstCols);
    QSqlQuery insert(dstDb);
    if (!insert.prepare(sql))
        fail(dstDb, insert.lastError(), sql);
    int count = 0;
    while (rows.next()) {
        for (int i = 0; i < dstCols.size(); ++i)
            insert.bindValue(i, Dialect::bindable(dstDb, rows.value(i)));
        if (!insert.exec())
            fail(dstDb, insert.lastError(), sql);
        ++count;
    }
    Dialect::renumberAfterExplicitKeys(dstDb, dstTable, dstCols);
    tx.commit();
    return count;
}

void copyAllRows(const QSqlDatabase& srcDb, const QString& srcTable, const QSqlDatabase& dstDb,
                 const QString& dstTable) {
    const QStringList srcCols = columnNames(srcDb, srcTable);
    const QStringList dstCols = columnNames(dstDb, dstTable);
    // Columns are paired by position up to the shorter list. A source with 5 columns and a
    // destination with 3 copy only the first 3 of each.
    const int n = std::min(srcCols.size(), dstCols.size());
    appendRows(srcDb, srcTable, srcCols.mid(0, n), dstDb, dstTable, dstCols.mid(0, n));
}

namespace {
// Counts how deeply transactions are nested per connection name. The count is thread_local, so
// each thread keeps its own.
QHash<QString, int>& depth() {
    static thread_local QHash<QString, int> d;
    return d;
}
} // namespace

// Only a depth of 0 begins a transaction. An outer object takes the depth from 0 to 1 and begins;
// an inner one takes it from 1 to 2 and does nothing more.
Transaction::Transaction(const QSqlDatabase& db) : m_db(db) {
    int& d = depth()[db.connectionName()];
    if (d == 0) {
        exec(m_db, Dialect::beginWrite(m_db));
        m_outer = true;
    }
    ++d;
}

// An inner object only decrements the depth. The outermost rolls everything back and resets the
// depth to 0, undoing inner work that was already "committed".
Transaction::~Transaction() {
    if (m_done)
        return;
    int& d = depth()[m_db.connectionName()];
    --d;
    // An inner transaction left without commit is unwinding with an exception; the outermost
    // one rolls everything back when that exception reaches it.
    if (m_outer) {
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        d = 0;
    }
}

// An inner commit only decrements the depth and marks itself done. Nothing reaches the database
// until the outermost commits, and a second call does nothing.
void Transaction::commit() {
    if (m_done)
        return;
    int& d = depth()[m_db.connectionName()];
    if (!m_outer) {
        --d;
        m_done = true;
        return;
    }
    try {
        exec(m_db, QStringLiteral("COMMIT"));
    } catch (...) {
        // A COMMIT that failed (a reader holding the file, a full disk) leaves SQLite inside the
        // transaction; end it here so that the connection stays usable and nothing half-done
        // is committed later by someone else's COMMIT.
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        d = 0;
        m_done = true;
        throw;
    }
    d = 0;
    m_done = true;
}

} // namespace Sql
