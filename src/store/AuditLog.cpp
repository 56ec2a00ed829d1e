/*
 * Keeps an append-only audit table in the bill database, protected by a hash chain. appendTo locks
 * the table, reads the last id and hash, numbers the new entry one higher and hashes it over the
 * previous hash. On SQLite it also stores the new id in the file header. firstBroken recomputes
 * the chain from the start, and recordedLength exposes the stored count for comparison.
 * changeSetting writes a log entry and a settings change in one transaction, and setSetting builds
 * on it.
 */
#include "store/AuditLog.h"

#include "platform/Clock.h"
#include "platform/Settings.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Sql.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSysInfo>

#include <algorithm>

#include <unistd.h>

using Sql::q;

namespace AuditLog {

namespace {
// The order matters. columns() and entryOf rely on it by position, and actions() and operators()
// pick columns 3 and 1.
const QStringList kFields{QStringLiteral("时间"), QStringLiteral("操作员"), QStringLiteral("计算机"),
                          QStringLiteral("动作"), QStringLiteral("对象"),   QStringLiteral("详情")};
const QString kHash = QStringLiteral("校验");
const QString kId = QStringLiteral("ID");

QSqlDatabase db() {
    return Database::get(Db::Bill);
}

// The chain: each entry's hash covers the previous hash and its own fields, each field preceded by
// its length, so that no two different entries give the same bytes.
QString chained(const QString& previous, const Entry& e) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto add = [&h](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        h.addData(QByteArray::number(bytes.size()) + ':');
        h.addData(bytes);
    };
    add(previous);
    add(QString::number(e.id));
    for (const QString& field : {e.time, e.operatorName, e.computer, e.action, e.object, e.details})
        add(field);
    return QString::fromLatin1(h.result().toHex());
}

QString columns() {
    QStringList cols{q(kId)};
    for (const QString& f : kFields)
        cols << q(f);
    cols << q(kHash);
    return cols.join(QLatin1Char(','));
}

// Positions follow columns(): the id, the six fields in kFields order, then the hash.
Entry entryOf(const QSqlQuery& row) {
    return {row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
            row.value(3).toString(),   row.value(4).toString(), row.value(5).toString(),
            row.value(6).toString(),   row.value(7).toString()};
}
} // namespace

QString table() {
    return QStringLiteral("审计日志");
}

// The operator name comes from the setting, then USER, then the numeric uid. On PostgreSQL the
// database login is appended when it differs from that name.
QString operatorName() {
    QString name = Settings::value(QStringLiteral("UserName")).trimmed();
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = QString::number(getuid());
    if (Dialect::isPostgres(db())) {
        const QString user = Sql::scalar(db(), QStringLiteral("SELECT current_user")).toString();
        if (!user.isEmpty() && user != name)
            name += QStringLiteral("（数据库用户 %1）").arg(user);
    }
    return name;
}

QString computerName() {
    return QSysInfo::machineHostName();
}

void append(const QString& action, const QString& object, const QString& details) {
    appendTo(db(), action, object, details);
}

void appendTo(const QSqlDatabase& db, const QString& action, const QString& object, const QString& details) {
    Sql::Transaction tx(db);
    // One writer at a time extends the chain.
    Dialect::lockForNumbering(db, table());
    // Only the highest-numbered row is read, and the lock above keeps another writer from taking
    // the same number.
    QSqlQuery last = Sql::exec(
        db,
        QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1 DESC LIMIT 1").arg(q(kId), q(kHash), q(table())));
    Entry e;
    // An empty table starts at id 1 with an empty previous hash.
    e.id = last.next() ? last.value(0).toLongLong() + 1 : 1;
    const QString previous = last.isValid() ? last.value(1).toString() : QString();
    e.time = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e.operatorName = operatorName();
    e.computer = computerName();
    e.action = action;
    e.object = object;
    e.details = details;
    e.hash = chained(previous, e);
    Sql::insertRow(db, table(), QStringList{kId} + kFields + QStringList{kHash},
                   {e.id, e.time, e.operatorName, e.computer, e.action, e.object, e.details, e.hash});
    // The database file's header keeps the log's length in the same transaction, so that newest
    // entries removed with another tool are found although the chain before them holds. A shared
    // store's server refuses such removals itself.
    if (!Dialect::isPostgres(db))
        Sql::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(e.id));
    tx.commit();
}

// PostgreSQL keeps no such count, and 0 is returned there.
qint64 recordedLength() {
    if (Dialect::isPostgres(db()))
        return 0;
    return Sql::scalar(db(), QStringLiteral("PRAGMA user_version")).toLongLong();
}

qint64 lastId() {
    return Sql::scalar(db(), QStringLiteral("SELECT MAX(%1) FROM %2").arg(q(kId), q(table()))).toLongLong();
}

// If write fails, false is returned and nothing is committed. If the commit throws, undo runs and
// the exception is passed on.
bool changeSetting(const QString& object, const QString& details, const std::function<bool()>& write,
                   const std::function<void()>& undo) {
    Sql::Transaction tx(db());
    append(QStringLiteral("更改设置"), object, details);
    if (!write())
        return false;
    try {
        tx.commit();
    } catch (...) {
        undo();
        throw;
    }
    return true;
}

bool setSetting(const QString& key, const QString& value, const QString& label) {
    const QString before = Settings::value(key);
    // An unchanged value returns true and writes no log entry.
    if (before == value)
        return true;
    const auto shown = [](const QString& v) { return v.isEmpty() ? QStringLiteral("（空）") : v; };
    // The lambdas capture by reference, which holds because changeSetting calls them before
    // returning.
    return changeSetting(
        label, QStringLiteral("%1 → %2").arg(shown(before), shown(value)),
        [&] { return Settings::setValue(key, value); }, [&] { Settings::setValue(key, before); });
}

// Pairs are taken up to the shorter list, and names with empty values are left out.
QString describeValues(const QStringList& names, const QStringList& values) {
    QStringList parts;
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        if (!values.at(i).isEmpty())
            parts << names.at(i) + QLatin1Char('=') + values.at(i);
    return parts.join(QStringLiteral("，"));
}

QList<Entry> entries(const QString& fromDay, const QString& toDay) {
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns(), q(table()));
    QVariantList values;
    if (!fromDay.isEmpty() && !toDay.isEmpty()) {
        sql += QStringLiteral(" WHERE %1 >= ? AND %1 <= ?").arg(q(kFields.at(0)));
        // Times are compared as "yyyy-MM-dd HH:mm:ss" text. Day D sorts before every time on D,
        // and "D 99" after, since "D 23:59:59" differs first at '2' < '9'. If either bound is
        // empty, there is no filter.
        values << fromDay << toDay + QStringLiteral(" 99");
    }
    QSqlQuery rows = Sql::exec(db(), sql + QStringLiteral(" ORDER BY %1").arg(q(kId)), values);
    QList<Entry> list;
    while (rows.next())
        list << entryOf(rows);
    return list;
}

namespace {
// The results are sorted here with QString ordering, not by the database.
QStringList distinct(const QString& column) {
    QSqlQuery rows = Sql::exec(db(), QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(q(column), q(table())));
    QStringList values;
    while (rows.next())
        values << rows.value(0).toString();
    std::sort(values.begin(), values.end());
    return values;
}
} // namespace

QStringList actions() {
    return distinct(kFields.at(3));
}

QStringList operators() {
    return distinct(kFields.at(1));
}

// Returns the first entry whose id is not the next one counting from 1, or whose hash does not
// match the one recomputed from the previous stored hash. For example, ids 1, 2, 4 return entry 4.
// An empty table gives nullopt.
std::optional<Entry> firstBroken() {
    QSqlQuery rows =
        Sql::exec(db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns(), q(table()), q(kId)));
    QString previous;
    qint64 expectedId = 1;
    while (rows.next()) {
        const Entry e = entryOf(rows);
        if (e.id != expectedId || chained(previous, e) != e.hash)
            return e;
        previous = e.hash;
        ++expectedId;
    }
    return std::nullopt;
}

} // namespace AuditLog
