/*
 * Creates a store bill from the working template in the definition database, replacing any bill of
 * the same type and name. create finds the existing bill and reads the working page's picture
 * path, then in one transaction on the bill database adds the type if needed, deletes the old
 * master row and tables, builds the new bill and logs it. The old picture file is removed only
 * after commit, so a rollback keeps it.
 */
#include "exchange/BillImport.h"

#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <optional>

using Sql::q;

// Reads the first working page row in natural order; with no row the defaults stay (type 0, empty
// name and path).
BillImport::WorkingPage BillImport::workingPage() {
    WorkingPage page;
    QSqlQuery query = Sql::exec(Database::get(Db::Define),
                                QStringLiteral("SELECT \"票据类型\", \"票据名称\", \"图象数据格式\" FROM %1")
                                        .arg(q(BillStore::workingPageTable())) +
                                    Sql::naturalOrder() + QStringLiteral(" LIMIT 1"));
    if (query.next()) {
        page.typeIndex = query.value(0).toInt();
        page.billName = query.value(1).toString();
        page.picturePath = query.value(2).toString();
    }
    return page;
}

void BillImport::setWorkingTypeIndex(int index) {
    QSqlDatabase def = Database::get(Db::Define);
    const qint64 rowid = Sql::rowIdAt(def, BillStore::workingPageTable(), 0);
    // A negative rowid is taken as no row, and then nothing is updated.
    if (rowid < 0)
        return;
    Sql::exec(
        def,
        QStringLiteral("UPDATE %1 SET \"票据类型\"=? WHERE rowid=?").arg(q(BillStore::workingPageTable())),
        {index, rowid});
}

bool BillImport::createBill(BillStore& store, int typeIndex, const QString& name, Placement placement) {
    // A negative index is taken as type 0, so this entry point never adds a type.
    return create(store, typeIndex < 0 ? 0 : typeIndex, QString(), name, placement);
}

bool BillImport::createBillOfType(BillStore& store, const QString& typeName, const QString& name,
                                  Placement placement) {
    try {
        // A negative index from typeIndexOf makes create add the type inside its transaction.
        return create(store, store.typeIndexOf(typeName), typeName, name, placement);
    } catch (...) {
        // The type list may hold the type that was rolled back.
        store.reloadTypeNames();
        throw;
    }
}

bool BillImport::create(BillStore& store, int typeIndex, const QString& typeName, const QString& name,
                        Placement placement) {
    std::optional<MainItemFlag> existing;
    if (typeIndex >= 0) {
        // The existing bill is looked up before the transaction; with a type still to be added
        // there is none.
        for (const MainItemFlag& e : store.billEntriesOfType(typeIndex)) {
            if (e.billName == name) {
                existing = e;
                break;
            }
        }
    }
    // The new picture path is read now because createBillFromWorkingTemplate empties the working
    // template.
    const QString newPicture = workingPage().picturePath;

    QSqlDatabase db = Database::get(Db::Bill);
    QString oldPicture;
    {
        Sql::Transaction tx(db);
        if (typeIndex < 0)
            typeIndex = store.addType(typeName);
        QString details = QStringLiteral("定位方式：%1").arg(Placements::text(placement));
        if (existing) {
            const int history =
                Sql::tableExists(db, existing->historyTable) ? Sql::rowCount(db, existing->historyTable) : 0;
            details += QStringLiteral("；原票据及其打印记录 %1 条已删除").arg(history);
            // Only the first master row of that type and name goes, in natural order.
            Sql::exec(
                db,
                QStringLiteral("DELETE FROM %1 WHERE rowid=(SELECT rowid FROM %1 WHERE \"票据类型\"=? AND "
                               "\"票据名称\"=?")
                        .arg(q(BillStore::masterTable())) +
                    Sql::naturalOrder() + QStringLiteral(" LIMIT 1)"),
                {typeIndex, name});
            oldPicture = store.storedPicturePath(*existing);
            store.deleteBillTables(*existing);
        }
        // A replaced bill keeps the type's count; only a new one raises it by 1.
        if (!existing)
            store.changeTypeCount(typeIndex, 1);
        // Last, because it empties the working template, which is outside this transaction.
        const MainItemFlag created = store.createBillFromWorkingTemplate(typeIndex, name, placement);
        AuditLog::append(existing ? QStringLiteral("替换票据") : QStringLiteral("导入票据"),
                         BillStore::billLabel(created), details);
        tx.commit();
    }
    // The old picture may have been missing, so that its name was given to the new one.
    const QString file = BillStore::resolvePicturePath(oldPicture);
    // Comparing absolute paths keeps the file when the old and new pictures resolve to the same
    // one.
    if (!file.isEmpty() && QFileInfo::exists(file) &&
        QFileInfo(file).absoluteFilePath() != QFileInfo(newPicture).absoluteFilePath())
        QFile::remove(file);
    return existing.has_value();
}
