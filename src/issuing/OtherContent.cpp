/*
 * Keeps the pick lists for bill kinds, return reasons, handlers and telephone numbers. They are
 * held as CRLF-joined text in columns of the first row of table 其他内容. Reading or adding an entry
 * first makes sure that row exists, creating it with default bill kinds and return reasons. All of
 * this runs inside one transaction on the bill database, so a row created by ensureRow is
 * committed together with the read or update.
 */
#include "issuing/OtherContent.h"

#include "store/AuditLog.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"

using Sql::q;

namespace {
const QString kTable = QStringLiteral("其他内容");
const QString kLineBreak = QStringLiteral("\r\n");

QString defaultBillKinds() {
    return QStringList{QStringLiteral("转帐支票"), QStringLiteral("业务委托书"), QStringLiteral("汇票"),
                       QStringLiteral("本票"), QStringLiteral("现金")}
        .join(kLineBreak);
}

QString defaultReturnReasons() {
    return QStringList{
        QStringLiteral("金额涂改"),         QStringLiteral("无委托收款"), QStringLiteral("无签证章"),
        QStringLiteral("无清算章"),         QStringLiteral("存款不足"),   QStringLiteral("背书不规范"),
        QStringLiteral("大小写金额不符合"), QStringLiteral("抬背不符"),   QStringLiteral("日期不规范"),
        QStringLiteral("大写不规范"),       QStringLiteral("帐户名不符"), QStringLiteral("票据过期")}
        .join(kLineBreak);
}

// The rowid of the table's first row, adding the row of defaults when there is none.
qint64 ensureRow(const QSqlDatabase& db) {
    // A negative rowid means the table has no row.
    qint64 row = Sql::rowIdAt(db, kTable, 0);
    if (row >= 0)
        return row;
    Sql::insertRow(db, kTable, {QStringLiteral("票据种类"), QStringLiteral("退票理由")},
                   {defaultBillKinds(), defaultReturnReasons()});
    // The row is looked up again after the insert. It is still missing only when the write did not
    // take, which becomes a StoreError.
    row = Sql::rowIdAt(db, kTable, 0);
    if (row < 0)
        throw StoreError(QStringLiteral("无法写入数据表：%1").arg(kTable));
    return row;
}

QChar latinLower(QChar c) {
    // Only ASCII A to Z are folded, so sameEntry ignores case for Latin letters alone. Full-width
    // letters and every other character must match exactly.
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + ('a' - 'A')) : c;
}
} // namespace

namespace OtherContent {

QString column(ItemType type) {
    switch (type) {
    case ItemType::BillKind:
        return QStringLiteral("票据种类");
    case ItemType::ReturnReason:
        return QStringLiteral("退票理由");
    case ItemType::Handler:
        return QStringLiteral("经办人");
    case ItemType::Telephone:
        return QStringLiteral("电话号码");
    default:
        return {};
    }
}

QStringList entries(const QString& list) {
    // An empty list yields no entries rather than one empty entry. Empty parts between two line
    // breaks are kept.
    if (list.isEmpty())
        return {};
    return list.split(kLineBreak);
}

bool sameEntry(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (latinLower(a.at(i)) != latinLower(b.at(i)))
            return false;
    return true;
}

bool contains(const QString& list, const QString& entry) {
    for (const QString& e : entries(list))
        if (sameEntry(e, entry))
            return true;
    return false;
}

} // namespace OtherContent

QString GetOtherContentList(ItemType type) {
    const QString col = OtherContent::column(type);
    // Item types that have no column read as an empty list without touching the store.
    if (col.isEmpty())
        return {};
    const QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    const qint64 row = ensureRow(db);
    const QString list =
        Sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(q(col), q(kTable)), {row})
            .toString();
    // The commit is needed even when only reading, because ensureRow may have inserted the row of
    // defaults.
    tx.commit();
    return list;
}

void AddOtherContentEntry(ItemType type, const QString& entry) {
    const QString col = OtherContent::column(type);
    if (col.isEmpty())
        return;
    const QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    const qint64 row = ensureRow(db);
    const QString list =
        Sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(q(col), q(kTable)), {row})
            .toString();
    // The entry is appended after a CRLF, or becomes the whole list when the column is empty.
    const QString updated = list.isEmpty() ? entry : list + kLineBreak + entry;
    Sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(q(kTable), q(col)),
              {updated, row});
    // The audit record is appended before the commit.
    AuditLog::append(QStringLiteral("新增资料"), kTable, col + QLatin1Char('=') + entry);
    tx.commit();
}
