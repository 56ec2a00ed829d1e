/*
 * Keeps the bills of the bill store and their pictures. Each bill is a master-table row naming
 * five tables that share an "H<n>" stem: page, items, history, pre-bill and auto. Its 票据类型 is a
 * position in the type table, read in natural order and cached in m_typeNames. Editing goes
 * through the working template in the define store: creating or saving copies it in, and loading
 * copies a bill back out. Changes run in an Sql::Transaction with their AuditLog entry. Pictures
 * are files in the picture folder; on PostgreSQL they are also copied into the picture table.
 */
#include "store/BillStore.h"

#include "platform/AppPaths.h"
#include "platform/RegularFile.h"
#include "store/AuditLog.h"
#include "store/ColumnNames.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/VoidedRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <optional>

using Sql::q;

namespace {
// The reservations of prints in flight (kept by the printing code), which name bills by their
// history tables.
const QString kReservationTable = QStringLiteral("打印预留");
// Who printed each history record (kept by the printing code, by history table and number).
const QString kPrintDetailsTable = QStringLiteral("打印经过");

// What a save changed in a bill's table, row by row and column by column ("项目“金额” 横向位置：120 → 125"),
// for its audit entry; pictures are left out.
QStringList rowChanges(const QStringList& columns, const QList<QVariantList>& before,
                       const QList<QVariantList>& after, const std::function<QString(int)>& rowName) {
    // Rows are paired by position over the shorter list only, and each cell is compared as text.
    // Byte arrays read as empty, so pictures never show up. A missing cell (value(c) past the
    // row's end) also reads as empty. A change in length adds one line of its own: 3 rows before
    // and 2 after compares rows 0 and 1, then adds "行数：3 → 2".
    QStringList changes;
    const auto text = [](const QVariant& v) {
        return v.typeId() == QMetaType::QByteArray ? QString() : v.toString();
    };
    for (int r = 0; r < before.size() && r < after.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const QString was = text(before.at(r).value(c));
            const QString now = text(after.at(r).value(c));
            if (was != now)
                changes << QStringLiteral("%1 %2：%3 → %4").arg(rowName(r), columns.at(c), was, now);
        }
    if (after.size() != before.size())
        changes << QStringLiteral("行数：%1 → %2").arg(before.size()).arg(after.size());
    return changes;
}

// "打印记录 12 条" of a bill about to go, for its audit entry.
QString historyCountText(const QSqlDatabase& db, const MainItemFlag& entry) {
    // A bill whose history table name is empty, or whose table is already gone, counts 0 here, so
    // it can still be deleted with an entry.
    const int n = !entry.historyTable.isEmpty() && Sql::tableExists(db, entry.historyTable)
                      ? Sql::rowCount(db, entry.historyTable)
                      : 0;
    return QStringLiteral("打印记录 %1 条").arg(n);
}

// Fetches a picture of the shared store into the picture folder; the folder keeps what it had
// when the store does not hold the picture or cannot be read.
void fetchSharedPicture(const QString& name, const QString& path) {
    try {
        const QSqlDatabase db = Database::get(Db::Bill);
        const QVariant bytes = Sql::scalar(
            db,
            QStringLiteral("SELECT \"图片\" FROM %1 WHERE \"文件名\"=?").arg(q(BillStore::pictureTable())),
            {name});
        // An invalid value is taken as no stored picture, and the folder is left alone.
        if (!bytes.isValid())
            return;
        const QByteArray data = bytes.toByteArray();
        // QSaveFile writes beside the target and replaces it only on commit(), so a failed or
        // short write never leaves a half-written picture at path.
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size())
            f.commit();
    } catch (const StoreError&) {
    }
}

// Only PostgreSQL stores keep picture rows. The row is found by bare file name, whatever folder
// the stored path named.
void forgetSharedPicture(const QSqlDatabase& db, const QString& stored) {
    const QString name = BillStore::pictureFileName(stored);
    if (Dialect::isPostgres(db) && !name.isEmpty())
        Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE \"文件名\"=?").arg(q(BillStore::pictureTable())),
                  {name});
}

QSqlDatabase bill() {
    return Database::get(Db::Bill);
}
QSqlDatabase define() {
    return Database::get(Db::Define);
}

// Every query fed to masterRowFrom selects these columns, so their order must match the
// value(0)..value(8) reads there.
const QString kEntryColumns = BillStore::masterRowColumns();

// Empty names and tables that are already gone are skipped, so cleanup of a half-present bill
// carries on.
void dropIfExists(const QSqlDatabase& db, const QString& table) {
    if (!table.isEmpty() && Sql::tableExists(db, table))
        Sql::dropTable(db, table);
}

// The statement that reads the picture a bill's page table names: the one of its first row.
QString firstPictureOf(const QString& pageTable) {
    // Uses the same natural order as the other "first row" reads. This keeps the picture found
    // here matching the one the page row was migrated or shared from.
    return QStringLiteral("SELECT \"图象数据格式\" FROM %1%2 LIMIT 1").arg(q(pageTable), Sql::naturalOrder());
}
} // namespace

// A column left out is selected as NULL rather than dropped, so the list always has nine columns
// and masterRowFrom's indexes hold. NULL reads as 0 through toInt(), and as an empty input order.
QString BillStore::masterRowColumns(bool placed, bool ordered) {
    return QStringLiteral("\"票据类型\",\"票据名称\",\"类型设置名\",\"基本设置名\",\"历史文件名\","
                          "\"预开票名\",\"自动计数名\",%1,%2")
        .arg(placed ? q(placementColumn()) : QStringLiteral("NULL"),
             ordered ? q(inputOrderColumn()) : QStringLiteral("NULL"));
}

// The column positions are those of masterRowColumns: type, name, five table names, placement,
// input order.
MainItemFlag BillStore::masterRowFrom(const QSqlQuery& query) {
    MainItemFlag e;
    e.typeIndex = query.value(0).toInt();
    e.billName = query.value(1).toString();
    e.typeTable = query.value(2).toString();
    e.itemTable = query.value(3).toString();
    e.historyTable = query.value(4).toString();
    e.preBillTable = query.value(5).toString();
    e.autoTable = query.value(6).toString();
    e.placement = Placements::fromStored(query.value(7).toInt());
    e.inputOrder = inputOrderOf(query.value(8));
    return e;
}

// Only the master and reference tables are looked at. A store with type rows or voids but no bills
// still counts as empty, and a missing table counts as empty.
bool BillStore::holdsNoBillOrRecord() {
    const QSqlDatabase db = Database::get(Db::Bill);
    QStringList tables{masterTable()};
    tables << referenceTables();
    for (const QString& t : tables)
        if (Sql::tableExists(db, t) && Sql::rowCount(db, t) > 0)
            return false;
    return true;
}

QStringList BillStore::referenceTables() {
    return {QStringLiteral("本单位帐户"), QStringLiteral("联系人"), QStringLiteral("票据用途"),
            QStringLiteral("其他内容"), QStringLiteral("业务单位")};
}

// The position of each name in m_typeNames is the type index stored in the master table. The cache
// must be read in the same natural order as rowIdAt and the OFFSET lookup in billLabel.
void BillStore::reloadTypeNames() {
    m_typeNames.clear();
    QSqlQuery query = Sql::exec(bill(), QStringLiteral("SELECT \"类型名称\" FROM %1").arg(q(typeTable())) +
                                            Sql::naturalOrder());
    while (query.next())
        m_typeNames << query.value(0).toString();
}

// Returns -1 for a name the cache does not hold.
int BillStore::typeIndexOf(const QString& name) const {
    return m_typeNames.indexOf(name);
}

// The table is built only when missing. Its structure comes from the define store, and each
// default name gets a count of 0. Each default index i then takes the number of master rows whose
// 票据类型 is i. For example, 3 bills with type 1 give the second default name a count of 3. The count
// goes on the first row of that name, so a repeated name is updated once. The cache is reloaded
// even when the table already existed.
void BillStore::ensureBillTypeTable() {
    QSqlDatabase db = bill();
    if (!Sql::tableExists(db, typeTable())) {
        Sql::Transaction tx(db);
        Sql::createTableLike(define(), typeTable(), db, typeTable());
        const QStringList defaults = Schema::defaultTypeNames();
        for (const QString& name : defaults)
            Sql::insertRow(db, typeTable(), {QStringLiteral("类型名称"), QStringLiteral("同类型计数")},
                           {name, 0});
        for (int i = 0; i < defaults.size(); ++i) {
            const int count =
                Sql::scalar(
                    db, QStringLiteral("SELECT count(*) FROM %1 WHERE \"票据类型\"=?").arg(q(masterTable())),
                    {i})
                    .toInt();
            if (count == 0)
                continue;
            const QVariant rowid =
                Sql::scalar(db,
                            QStringLiteral("SELECT rowid FROM %1 WHERE \"类型名称\"=?").arg(q(typeTable())) +
                                Sql::naturalOrder() + QStringLiteral(" LIMIT 1"),
                            {defaults.at(i)});
            Sql::exec(db, QStringLiteral("UPDATE %1 SET \"同类型计数\"=? WHERE rowid=?").arg(q(typeTable())),
                      {count, rowid});
        }
        tx.commit();
    }
    reloadTypeNames();
}

// The new index is the last position of the cache, which stands for the row just inserted.
int BillStore::addType(const QString& name) {
    Sql::insertRow(bill(), typeTable(), {QStringLiteral("类型名称"), QStringLiteral("同类型计数")},
                   {name, 0});
    m_typeNames << name;
    return m_typeNames.size() - 1;
}

// An existing name is reused, so calling this for a known type never adds a second row of that
// name.
int BillStore::ensureType(const QString& name) {
    const int index = typeIndexOf(name);
    return index >= 0 ? index : addType(name);
}

// The row is found by its position, not its name. A missing row throws with a 1-based number:
// index 2 reports "第 3 行". coalesce makes a NULL count start from 0, so -1 on a NULL gives -1.
void BillStore::changeTypeCount(int index, int delta) {
    QSqlDatabase db = bill();
    const qint64 rowid = Sql::rowIdAt(db, typeTable(), index);
    if (rowid < 0)
        throw StoreError(QStringLiteral("票据类型表中没有第 %1 行").arg(index + 1));
    Sql::exec(db,
              QStringLiteral("UPDATE %1 SET \"同类型计数\"=coalesce(\"同类型计数\",0)+? WHERE rowid=?")
                  .arg(q(typeTable())),
              {delta, rowid});
}

// A position past the table's end gives 0 instead of throwing.
int BillStore::typeBillCount(int index) const {
    QSqlDatabase db = bill();
    const qint64 rowid = Sql::rowIdAt(db, typeTable(), index);
    if (rowid < 0)
        return 0;
    return Sql::scalar(db, QStringLiteral("SELECT \"同类型计数\" FROM %1 WHERE rowid=?").arg(q(typeTable())),
                       {rowid})
        .toInt();
}

// Any non-zero count is kept, so a count driven below zero also lists the type.
QStringList BillStore::typesWithBills() const {
    QStringList names;
    QSqlQuery query =
        Sql::exec(bill(), QStringLiteral("SELECT \"类型名称\", \"同类型计数\" FROM %1").arg(q(typeTable())) +
                              Sql::naturalOrder());
    while (query.next())
        if (query.value(1).toInt() != 0)
            names << query.value(0).toString();
    return names;
}

QStringList BillStore::billNamesOfType(int index) const {
    QStringList names;
    for (const MainItemFlag& e : billEntriesOfType(index))
        names << e.billName;
    return names;
}

// The names are joined by CRLF. trimmed() then drops whitespace at both ends of the whole text.
QString BillStore::billNamesText(int index) const {
    QString text = billNamesOfType(index).join(QStringLiteral("\r\n"));
    return text.trimmed();
}

QList<MainItemFlag> BillStore::billEntriesOfType(int index) const {
    QList<MainItemFlag> entries;
    QSqlQuery query = Sql::exec(
        bill(),
        QStringLiteral("SELECT %1 FROM %2 WHERE \"票据类型\"=?").arg(kEntryColumns, q(masterTable())) +
            Sql::naturalOrder(),
        {index});
    while (query.next())
        entries << masterRowFrom(query);
    return entries;
}

QList<MainItemFlag> BillStore::allBillEntries() const {
    QList<MainItemFlag> entries;
    QSqlQuery query =
        Sql::exec(bill(), QStringLiteral("SELECT %1 FROM %2").arg(kEntryColumns, q(masterTable())) +
                              Sql::naturalOrder());
    while (query.next())
        entries << masterRowFrom(query);
    return entries;
}

// The number follows the BillSetNum of the newest master row by rowid, or starts at 1 for an empty
// master table. Numbers whose tables partly exist are then skipped. For example, with last
// BillSetNum 7 and a left-over H8His, the result is "H9".
QString BillStore::nextTableStem() const {
    QSqlDatabase db = bill();
    const QVariant last =
        Sql::scalar(db, QStringLiteral("SELECT \"BillSetNum\" FROM %1").arg(q(masterTable())) +
                            QStringLiteral(" ORDER BY rowid DESC LIMIT 1"));
    qint64 n = last.isValid() ? last.toLongLong() + 1 : 1;
    // Tables left behind by an earlier failure must not be taken over by a new bill. Names are
    // looked up in the schema SQLite holds in memory rather than by scanning its list of tables,
    // so that the cost stays the same however many bills the store holds.
    auto taken = [&](qint64 k) {
        const QString stem = QStringLiteral("H%1").arg(k);
        for (const char* suffix : {"Type", "Item", "His", "Bef", "Auto"})
            if (Sql::tableExists(db, stem + QLatin1String(suffix)))
                return true;
        return false;
    };
    while (taken(n))
        ++n;
    return QStringLiteral("H%1").arg(n);
}

// Inside one bill-store transaction this copies the working page and item tables, shares the first
// page row's picture, and builds the history, pre-bill and auto tables from the working items. It
// then adds the master row. The working template is emptied only afterwards, in a separate
// transaction on the define store. A failure there leaves the new bill committed with the template
// still filled.
MainItemFlag BillStore::createBillFromWorkingTemplate(int typeIndex, const QString& name,
                                                      Placement placement) {
    QSqlDatabase db = bill();
    QSqlDatabase def = define();
    MainItemFlag e;
    // A negative type index is stored as type 0.
    e.typeIndex = typeIndex < 0 ? 0 : typeIndex;
    e.billName = name;
    e.placement = placement;
    {
        Sql::Transaction tx(db);
        // The stem is chosen inside the transaction that creates its tables and the master row.
        const QString stem = nextTableStem();
        e.typeTable = stem + QStringLiteral("Type");
        e.itemTable = stem + QStringLiteral("Item");
        e.historyTable = stem + QStringLiteral("His");
        e.preBillTable = stem + QStringLiteral("Bef");
        e.autoTable = stem + QStringLiteral("Auto");

        Sql::createTableLike(def, workingItemTable(), db, e.itemTable);
        Sql::copyAllRows(def, workingItemTable(), db, e.itemTable);
        Sql::createTableLike(def, workingPageTable(), db, e.typeTable);
        Sql::copyAllRows(def, workingPageTable(), db, e.typeTable);
        sharePicture(db,
                     Sql::scalar(db, QStringLiteral("SELECT \"图象数据格式\" FROM %1").arg(q(e.typeTable)) +
                                         Sql::naturalOrder() + QStringLiteral(" LIMIT 1"))
                         .toString());

        // The history table always starts with HistoryNumber, 打印日期 and 货币种类. The pre-bill table
        // starts with BeforeNumber and 货币种类, and the auto table with AutoNumber. Item columns
        // follow in working-item order, each as VARCHAR(255).
        QList<Sql::ColumnDef> his{{QStringLiteral("HistoryNumber"), QStringLiteral("INTEGER"), true, true},
                                  {QStringLiteral("打印日期"), QStringLiteral("VARCHAR(255)"), false, false},
                                  {QStringLiteral("货币种类"), QStringLiteral("SMALLINT"), false, false}};
        QList<Sql::ColumnDef> bef{{QStringLiteral("BeforeNumber"), QStringLiteral("INTEGER"), false, false},
                                  {QStringLiteral("货币种类"), QStringLiteral("SMALLINT"), false, false}};
        QList<Sql::ColumnDef> aut{{QStringLiteral("AutoNumber"), QStringLiteral("INTEGER"), true, true}};
        QSqlQuery items =
            Sql::exec(def, QStringLiteral("SELECT \"设置项目名称\",\"设置项类型\",\"查询\",\"统计\" FROM %1")
                                   .arg(q(workingItemTable())) +
                               Sql::naturalOrder());
        QStringList names;
        while (items.next()) {
            // Each item name is checked against those already taken. A conflict throws before any
            // history, pre-bill or auto table is created.
            const QString conflict = ColumnNames::itemNameConflict(names, items.value(0).toString());
            if (!conflict.isEmpty())
                throw StoreError(conflict);
            // PostgreSQL cuts longer names short, so that two items could meet in one column.
            if (Dialect::isPostgres(db) && items.value(0).toString().toUtf8().size() > Dialect::kMaxNameBytes)
                throw StoreError(
                    QStringLiteral("子项名称“%1”太长：共享数据库中子项名称最多 %2 个字节（%3 个汉字）。")
                        .arg(items.value(0).toString())
                        .arg(Dialect::kMaxNameBytes)
                        .arg(Dialect::kMaxNameBytes / 3));
            names << items.value(0).toString();
            const Sql::ColumnDef col{items.value(0).toString(), QStringLiteral("VARCHAR(255)"), false, false};
            const int type = items.value(1).toInt();
            // History keeps only items marked 查询 or 统计, while the pre-bill table gets every item.
            if (items.value(2).toInt() != 0 || items.value(3).toInt() != 0)
                his << col;
            bef << col;
            if (type == 15 || type == 16 || type == 20)
                aut << col;
        }
        Sql::createTable(db, e.historyTable, his);
        Sql::createTable(db, e.preBillTable, bef);
        Sql::createTable(db, e.autoTable, aut);

        Sql::insertRow(db, masterTable(),
                       {QStringLiteral("票据类型"), QStringLiteral("票据名称"), QStringLiteral("类型设置名"),
                        QStringLiteral("基本设置名"), QStringLiteral("历史文件名"),
                        QStringLiteral("预开票名"), QStringLiteral("自动计数名"), placementColumn()},
                       {e.typeIndex, e.billName, e.typeTable, e.itemTable, e.historyTable, e.preBillTable,
                        e.autoTable, Placements::stored(placement)});
        tx.commit();
    }
    // Only runs once the bill's own transaction has committed.
    Sql::Transaction wtx(def);
    Sql::emptyTable(def, workingItemTable());
    Sql::emptyTable(def, workingPageTable());
    wtx.commit();
    return e;
}

// The old placement is read in the same transaction as the update, so the audit entry describes
// exactly this change. No matching type and name throws. An unchanged placement writes no entry.
void BillStore::setPlacement(const MainItemFlag& entry, Placement placement) {
    Sql::Transaction tx(bill());
    const QVariant before =
        Sql::scalar(bill(),
                    QStringLiteral("SELECT %1 FROM %2 WHERE \"票据类型\"=? AND \"票据名称\"=?")
                        .arg(q(placementColumn()), q(masterTable())),
                    {entry.typeIndex, entry.billName});
    QSqlQuery query = Sql::exec(bill(),
                                QStringLiteral("UPDATE %1 SET %2=? WHERE \"票据类型\"=? AND \"票据名称\"=?")
                                    .arg(q(masterTable()), q(placementColumn())),
                                {Placements::stored(placement), entry.typeIndex, entry.billName});
    if (query.numRowsAffected() == 0)
        throw StoreError(QStringLiteral("没有票据“%1”").arg(entry.billName));
    const Placement old = Placements::fromStored(before.toInt());
    if (old != placement)
        AuditLog::append(QStringLiteral("更改定位方式"), billLabel(entry),
                         QStringLiteral("%1 → %2").arg(Placements::text(old), Placements::text(placement)));
    tx.commit();
}

// The type name is read from the table at OFFSET typeIndex, not from m_typeNames. A missing table
// or a blank type name leaves the bare bill name. Type "支票" and bill "转帐支票" give "支票/转帐支票".
QString BillStore::billLabel(const MainItemFlag& entry) {
    if (!Sql::tableExists(bill(), typeTable()))
        return entry.billName;
    const QString type = Sql::scalar(bill(),
                                     QStringLiteral("SELECT \"类型名称\" FROM %1").arg(q(typeTable())) +
                                         Sql::naturalOrder() + QStringLiteral(" LIMIT 1 OFFSET ?"),
                                     {entry.typeIndex})
                             .toString()
                             .trimmed();
    return type.isEmpty() ? entry.billName : type + QLatin1Char('/') + entry.billName;
}

// A history table that no master row names is labelled with its own name.
QString BillStore::billLabelOf(const QString& historyTable) {
    QSqlQuery query =
        Sql::exec(bill(),
                  QStringLiteral("SELECT \"票据类型\", \"票据名称\" FROM %1 WHERE \"历史文件名\"=?")
                          .arg(q(masterTable())) +
                      Sql::naturalOrder() + QStringLiteral(" LIMIT 1"),
                  {historyTable});
    if (!query.next())
        return historyTable;
    MainItemFlag entry;
    entry.typeIndex = query.value(0).toInt();
    entry.billName = query.value(1).toString();
    return billLabel(entry);
}

// An empty list is stored as a typed NULL, which means reading order. The old order is parsed
// first, so storing the same list writes no entry. Either side shows "按位置" when empty.
void BillStore::setInputOrder(const MainItemFlag& entry, const QStringList& names) {
    Sql::Transaction tx(bill());
    const QStringList before =
        inputOrderOf(Sql::scalar(bill(),
                                 QStringLiteral("SELECT %1 FROM %2 WHERE \"票据类型\"=? AND \"票据名称\"=?")
                                     .arg(q(inputOrderColumn()), q(masterTable())),
                                 {entry.typeIndex, entry.billName}));
    QSqlQuery query = Sql::exec(
        bill(),
        QStringLiteral("UPDATE %1 SET %2=? WHERE \"票据类型\"=? AND \"票据名称\"=?")
            .arg(q(masterTable()), q(inputOrderColumn())),
        {names.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(inputOrderText(names)),
         entry.typeIndex, entry.billName});
    if (query.numRowsAffected() == 0)
        throw StoreError(QStringLiteral("没有票据“%1”").arg(entry.billName));
    if (before != names) {
        const auto shown = [](const QStringList& order) {
            return order.isEmpty() ? QStringLiteral("按位置") : order.join(QStringLiteral("、"));
        };
        AuditLog::append(QStringLiteral("更改输入顺序"), billLabel(entry),
                         QStringLiteral("%1 → %2").arg(shown(before), shown(names)));
    }
    tx.commit();
}

// Stored as compact JSON, e.g. {"金额","日期"} becomes ["金额","日期"].
QString BillStore::inputOrderText(const QStringList& names) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

// Empty text, text that does not parse, or a JSON object all give an empty array. Non-string
// elements are skipped, so ["a",1,"b"] yields a, b.
QStringList BillStore::inputOrderOf(const QVariant& stored) {
    // Anything but an array of names (a hand-edited or damaged value) walks in reading order.
    QStringList names;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    for (const QJsonValue& v : doc.array())
        if (v.isString())
            names << v.toString();
    return names;
}

// Runs inside the caller's transaction: deleteBill's. Reservation and print-detail rows are
// matched by the bill's history table name.
void BillStore::deleteBillTables(const MainItemFlag& entry) {
    // A table that was lost earlier must not keep the bill from going.
    QSqlDatabase db = bill();
    for (const QString& t :
         {entry.typeTable, entry.itemTable, entry.historyTable, entry.preBillTable, entry.autoTable})
        dropIfExists(db, t);
    // The voids went with the history they marked, and so do the prints' reservations.
    VoidedRecords::forgetBill(entry.historyTable);
    for (const QString& t : {kReservationTable, kPrintDetailsTable})
        if (Sql::tableExists(db, t))
            Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE \"历史文件名\" = ?").arg(q(t)),
                      {entry.historyTable});
}

// Returns the path exactly as stored in the first page row. It is empty when the bill has no page
// table.
QString BillStore::storedPicturePath(const MainItemFlag& entry) const {
    QSqlDatabase db = bill();
    if (entry.typeTable.isEmpty() || !Sql::tableExists(db, entry.typeTable))
        return {};
    return Sql::scalar(db, firstPictureOf(entry.typeTable)).toString();
}

// The order matters. The history count is taken for the entry and the picture path is read before
// the bill's tables are dropped. The type count is read before it is lowered and is returned. For
// a type holding 3 this returns 3 and leaves 2. Only the first master row of that type and name is
// removed.
int BillStore::deleteBill(const MainItemFlag& entry) {
    QSqlDatabase db = bill();
    QString picture;
    int previous = 0;
    {
        Sql::Transaction tx(db);
        const QVariant rowid =
            Sql::scalar(db,
                        QStringLiteral("SELECT rowid FROM %1 WHERE \"票据类型\"=? AND \"票据名称\"=?")
                                .arg(q(masterTable())) +
                            Sql::naturalOrder() + QStringLiteral(" LIMIT 1"),
                        {entry.typeIndex, entry.billName});
        // When no master row matches, the bill's tables and counts are still cleaned up.
        if (rowid.isValid())
            Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(q(masterTable())), {rowid});
        AuditLog::append(QStringLiteral("删除票据"), billLabel(entry), historyCountText(db, entry));
        picture = storedPicturePath(entry);
        forgetSharedPicture(db, picture);
        deleteBillTables(entry);
        previous = typeBillCount(entry.typeIndex);
        changeTypeCount(entry.typeIndex, -1);
        tx.commit();
    }
    // The picture file goes only after the commit, so a failed delete keeps the file the store
    // still names.
    const QString file = picturePathInFolder(picture);
    if (!file.isEmpty() && QFileInfo::exists(file))
        QFile::remove(file);
    return previous;
}

// An old page row that still holds picture bytes is migrated once. The bytes are written and
// flushed to a new file, then the row is pointed at it. If the update throws, the new file is
// removed. The migration is not part of the define-store transaction that follows.
void BillStore::loadWorkingTemplate(const MainItemFlag& entry) {
    QSqlDatabase db = bill();
    QSqlDatabase def = define();
    // Pictures of old stores were kept inside the page row; they move to a picture file once.
    {
        QSqlQuery query =
            Sql::exec(db, QStringLiteral("SELECT rowid, \"图象数据\" FROM %1").arg(q(entry.typeTable)) +
                              Sql::naturalOrder() + QStringLiteral(" LIMIT 1"));
        if (query.next()) {
            const qint64 rowid = query.value(0).toLongLong();
            const QByteArray bytes = query.value(1).toByteArray();
            // The reading statement is finished before the UPDATE on the same table runs.
            query.finish();
            if (!bytes.isEmpty()) {
                const QString path = newPictureFileName();
                QFile f(path);
                // Any failed open, short write or flush removes the partial file before throwing.
                if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
                    f.remove();
                    throw StoreError(QStringLiteral("无法写入图片文件：%1").arg(path));
                }
                f.close();
                try {
                    Sql::exec(
                        db,
                        QStringLiteral("UPDATE %1 SET \"图象数据格式\"=?, \"图象数据\"=NULL WHERE rowid=?")
                            .arg(q(entry.typeTable)),
                        {path, rowid});
                } catch (...) {
                    QFile::remove(path);
                    throw;
                }
            }
        }
    }
    Sql::Transaction tx(def);
    Sql::emptyTable(def, workingPageTable());
    Sql::copyAllRows(db, entry.typeTable, def, workingPageTable());
    Sql::emptyTable(def, workingItemTable());
    Sql::copyAllRows(db, entry.itemTable, def, workingItemTable());
    tx.commit();
}

// The bill's page and item tables are snapshotted, replaced with the working copies, and diffed
// for the audit entry, all in one bill-store transaction. The working template in the define store
// is left as it is. Rows are compared by position, so a reordered item list reads as changed
// values.
void BillStore::storeWorkingTemplate(const MainItemFlag& entry) {
    QSqlDatabase db = bill();
    QSqlDatabase def = define();
    Sql::Transaction tx(db);
    const QList<QVariantList> pageBefore = Sql::allRows(db, entry.typeTable);
    const QList<QVariantList> itemsBefore = Sql::allRows(db, entry.itemTable);
    Sql::emptyTable(db, entry.typeTable);
    Sql::copyAllRows(def, workingPageTable(), db, entry.typeTable);
    sharePicture(db, storedPicturePath(entry));
    Sql::emptyTable(db, entry.itemTable);
    Sql::copyAllRows(def, workingItemTable(), db, entry.itemTable);
    const QStringList pageColumns = Sql::columnNames(db, entry.typeTable);
    const QStringList itemColumns = Sql::columnNames(db, entry.itemTable);
    QStringList changes = rowChanges(pageColumns, pageBefore, Sql::allRows(db, entry.typeTable),
                                     [](int) { return QStringLiteral("页面"); });
    const QList<QVariantList> itemsAfter = Sql::allRows(db, entry.itemTable);
    const qsizetype nameColumn = itemColumns.indexOf(QStringLiteral("设置项目名称"));
    // An item row is named from its saved row. When the table has no 设置项目名称 column, nameColumn is
    // -1 and the name shows empty.
    changes += rowChanges(itemColumns, itemsBefore, itemsAfter, [&](int row) {
        return QStringLiteral("项目“%1”").arg(itemsAfter.at(row).value(nameColumn).toString());
    });
    AuditLog::append(QStringLiteral("保存位置调整"), billLabel(entry),
                     changes.isEmpty() ? QStringLiteral("没有改动") : changes.join(QStringLiteral("；")));
    tx.commit();
}

// Picture paths are collected before each page table is dropped. Bill labels are built before the
// type table is dropped, since billLabel reads type names from it. The audit log itself is not
// among the tables cleared. Picture files are removed only after the commit, and the type cache is
// cleared to match the dropped table.
void BillStore::clearStore() {
    QSqlDatabase db = bill();
    QStringList pictures;
    {
        Sql::Transaction tx(db);
        const QList<MainItemFlag> entries = allBillEntries();
        Sql::emptyTable(db, masterTable());
        for (const MainItemFlag& e : entries) {
            pictures << storedPicturePath(e);
            for (const QString& t : {e.typeTable, e.itemTable, e.historyTable, e.preBillTable, e.autoTable})
                dropIfExists(db, t);
        }
        for (const QString& t : referenceTables())
            Sql::emptyTable(db, t);
        for (const QString& t : {VoidedRecords::table(), kReservationTable, kPrintDetailsTable})
            if (Sql::tableExists(db, t))
                Sql::emptyTable(db, t);
        QStringList names;
        for (const MainItemFlag& e : entries)
            names << billLabel(e);
        AuditLog::append(QStringLiteral("清空数据库"), QString(),
                         names.isEmpty() ? QStringLiteral("没有票据")
                                         : QStringLiteral("删除票据 %1 张：%2")
                                               .arg(names.size())
                                               .arg(names.join(QStringLiteral("，"))));
        dropIfExists(db, typeTable());
        if (Dialect::isPostgres(db))
            Sql::emptyTable(db, pictureTable());
        tx.commit();
    }
    m_typeNames.clear();
    for (const QString& p : pictures) {
        const QString file = picturePathInFolder(p);
        if (!file.isEmpty() && QFileInfo::exists(file))
            QFile::remove(file);
    }
}

// Scratch files are removed by name pattern first. Pictures follow, and their names are compared
// as bare file names. A master entry whose page table is missing returns early, keeping every
// picture.
void BillStore::removeLeftovers() {
    // Scratch databases of a backup import or export that was interrupted. Only one program works
    // on a folder at a time, so whatever is left here belongs to nobody.
    const QDir tmp(AppPaths::tmpDir());
    for (const QString& name :
         tmp.entryList({QStringLiteral("Temporary.mdb*"), QStringLiteral("BackupImage-*.mdb*")}, QDir::Files))
        QFile::remove(tmp.filePath(name));
    const QDir data(AppPaths::dataBaseDir());
    for (const QString& name : data.entryList({QStringLiteral("*.mdb.new*")}, QDir::Files))
        QFile::remove(data.filePath(name));

    // Pictures that no bill and no working template refers to: written by an import that was
    // cut off before its bill was committed. When any bill's page table cannot be read, nothing
    // is removed: its picture might be the one that looks unused.
    const QDir pictures(AppPaths::pictureDir());
    const QStringList files = pictures.entryList({QStringLiteral("*.bkg")}, QDir::Files);
    if (files.isEmpty())
        return;
    QSet<QString> used;
    // Stored paths may name a folder or use backslashes; only their last part is compared with the
    // folder's file names.
    const auto use = [&used](const QString& stored) {
        const QString name = pictureFileName(stored);
        if (!name.isEmpty())
            used.insert(name);
    };
    QSqlDatabase db = bill();
    const QList<MainItemFlag> entries = allBillEntries();
    const QStringList tableList = Sql::tableNames(db);
    const QSet<QString> tables(tableList.cbegin(), tableList.cend());
    QStringList pageTables;
    for (const MainItemFlag& e : entries) {
        if (!tables.contains(e.typeTable))
            return;
        pageTables << e.typeTable;
    }
    // Each page table's first row, many tables to a statement: with thousands of bills, a
    // statement for each would be most of the start.
    constexpr qsizetype kTablesPerStatement = 200;
    // The page tables are read 200 to a statement. For example, 450 bills take three statements,
    // of 200, 200 and 50.
    for (qsizetype from = 0; from < pageTables.size(); from += kTablesPerStatement) {
        QStringList parts;
        for (qsizetype i = from; i < std::min(pageTables.size(), from + kTablesPerStatement); ++i)
            parts << QStringLiteral("SELECT * FROM (%1) AS p%2").arg(firstPictureOf(pageTables.at(i))).arg(i);
        QSqlQuery first = Sql::exec(db, parts.join(QStringLiteral(" UNION ALL ")));
        while (first.next())
            use(first.value(0).toString());
    }
    QSqlDatabase def = define();
    // Pictures named by the working template count as used too, so a picture being edited
    // survives.
    QSqlQuery working =
        Sql::exec(def, QStringLiteral("SELECT \"图象数据格式\" FROM %1").arg(q(workingPageTable())));
    while (working.next())
        use(working.value(0).toString());
    for (const QString& name : files)
        if (!used.contains(name))
            QFile::remove(pictures.filePath(name));
}

namespace {
// The first free picture name from k on: no file of the folder has it, nor, with a shared store,
// a picture another desk put in the store.
QString freePictureName(qint64& k, const QString& extension) {
    // The search starts at k, or 1 if k is lower, and k is left at the number taken. A name is
    // free only when it is neither in the folder nor, on a shared store, in the picture table.
    // With 1 and 2 taken and k = 1, this returns "3"+extension and leaves k at 3.
    const QString dir = AppPaths::pictureDir();
    for (k = std::max<qint64>(1, k);; ++k) {
        const QString name = QString::number(k) + extension;
        if (!QFileInfo::exists(dir + name) && !BillStore::pictureNameShared(name))
            return dir + name;
    }
}
} // namespace

// Always searches from 1.
QString BillStore::newPictureFileName(const QString& extension) {
    qint64 k = 1;
    return freePictureName(k, extension);
}

// Resumes from *next and leaves it one past the number taken, so a run of calls does not rescan
// from 1. With *next = 5 and 5 free, it returns "5.bkg" and sets *next to 6.
QString BillStore::newPictureFileName(qint64* next) {
    qint64 k = *next;
    const QString path = freePictureName(k, QStringLiteral(".bkg"));
    *next = k + 1;
    return path;
}

// Only the first three bytes matter. FF D8 FF is the JPEG start-of-image marker and gives 0, and a
// leading "BM" (BMP) gives 1. Fewer bytes or any other start gives -1.
int BillStore::pictureKindOfBytes(const QByteArray& head) {
    if (head.size() < 3)
        return -1;
    if (uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF)
        return 0;
    if (head[0] == 'B' && head[1] == 'M')
        return 1;
    return -1;
}

// A path that RegularFile::open refuses gives -1, the same as an unknown kind.
int BillStore::pictureKind(const QString& path) {
    QFile f;
    if (!RegularFile::open(f, path, nullptr))
        return -1;
    return pictureKindOfBytes(f.read(3));
}

// Backslashes become slashes before the last part is taken. "C:\\图片\\3.bkg" gives "3.bkg", and a
// path ending in a separator gives an empty name.
QString BillStore::pictureFileName(const QString& stored) {
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.section(QLatin1Char('/'), -1);
}

// Only the bare name is kept, so the picture always resolves inside the picture folder. A blank
// stored value gives an empty path.
QString BillStore::picturePathInFolder(const QString& stored) {
    if (stored.trimmed().isEmpty())
        return {};
    const QString name = pictureFileName(stored);
    return name.isEmpty() ? QString() : AppPaths::pictureDir() + name;
}

// On a shared store a missing file is fetched first. The path is returned even when the fetch left
// nothing there.
QString BillStore::resolvePicturePath(const QString& stored) {
    const QString path = picturePathInFolder(stored);
    if (!path.isEmpty() && Database::isShared() && !QFileInfo::exists(path))
        fetchSharedPicture(pictureFileName(stored), path);
    return path;
}

// An embedded store never checks the picture table, so its names clash only with files in the
// folder.
bool BillStore::pictureNameShared(const QString& name) {
    if (!Database::isShared())
        return false;
    return Sql::scalar(Database::get(Db::Bill),
                       QStringLiteral("SELECT count(*) FROM %1 WHERE \"文件名\"=?").arg(q(pictureTable())),
                       {name})
               .toInt() > 0;
}

// Only a PostgreSQL store with a readable picture file gets a row. Any row of the same name is
// replaced with the file's whole content, in one transaction, so the name is never held twice.
void BillStore::sharePicture(const QSqlDatabase& db, const QString& stored) {
    if (!Dialect::isPostgres(db) || stored.trimmed().isEmpty())
        return;
    const QString name = pictureFileName(stored);
    QFile f;
    if (name.isEmpty() || !RegularFile::open(f, AppPaths::pictureDir() + name, nullptr))
        return;
    const QByteArray bytes = f.readAll();
    Sql::Transaction tx(db);
    Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE \"文件名\"=?").arg(q(pictureTable())), {name});
    Sql::insertRow(db, pictureTable(), {QStringLiteral("文件名"), QStringLiteral("图片")}, {name, bytes});
    tx.commit();
}
