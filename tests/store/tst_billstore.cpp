/*
 * Checks BillStore on temporary stores: the nine default bill types and their rebuilding, and the
 * per-bill tables named by a stem such as H1 whose columns follow the working template. Deleting
 * and clearing, background picture files and their kinds, and the placement and input order kept
 * in the master row are covered too. Each test makes its own TempAppFolder and BillStore and calls
 * ensureBillTypeTable before using types. A restart is imitated by closing this thread's
 * connections and calling Schema::ensureDatabases, which must upgrade older stores and keep
 * existing data.
 */
#include "platform/AppPaths.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QFile>
#include <QTest>

namespace {
// Connection to the bill database for the raw SQL checks.
QSqlDatabase bill() {
    return Database::get(Db::Bill);
}

// QVERIFY here returns from this helper only; the test goes on but is marked failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestBillStore : public QObject {
    Q_OBJECT
private slots:
    void newStoreHasNineDefaultTypesAndNoBills() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        QCOMPARE(store.typeNames(), Schema::defaultTypeNames());
        QVERIFY(store.typesWithBills().isEmpty());
        // With no bills yet, the first stem handed out is H1.
        QCOMPARE(store.nextTableStem(), QStringLiteral("H1"));
        // Running it again changes nothing.
        store.ensureBillTypeTable();
        // Counting rows rather than names shows the second call added no duplicates.
        QCOMPARE(Sql::rowCount(bill(), BillStore::typeTable()), 9);
    }

    void lostTypeTableIsRebuiltWithCountsOfExistingBills() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        addFixtureBill(store, 2, QStringLiteral("电汇A"));
        addFixtureBill(store, 2, QStringLiteral("电汇B"));
        // The first user type follows the nine defaults, numbered 0 to 8.
        const int user = store.addType(QStringLiteral("自定义"));
        QCOMPARE(user, 9);
        Sql::dropTable(bill(), BillStore::typeTable());
        store.ensureBillTypeTable();
        QCOMPARE(store.typeNames().size(), 9); // user types are not recreated
        // The count for type 2 is recovered from the two bills that still exist.
        QCOMPARE(store.typeBillCount(2), 2);
        QCOMPARE(store.typesWithBills(), QStringList{QStringLiteral("电汇")});
    }

    void billTablesFollowTheTemplate() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        // '密"码' checks that column names holding a quote are quoted in the created tables.
        const MainItemFlag e = addFixtureBill(store, 0, QStringLiteral("现金支票"),
                                              {{QStringLiteral("金额"), 8, true, true},
                                               {QStringLiteral("用途"), 14, false, false},
                                               {QStringLiteral("编号"), 16, false, false},
                                               {QStringLiteral("密\"码"), 15, true, false}});
        // The first bill takes stem H1, and each of its tables carries it.
        QCOMPARE(e.typeTable, QStringLiteral("H1Type"));
        QCOMPARE(e.autoTable, QStringLiteral("H1Auto"));
        // Only 金额 and 密"码, the items whose third value is true, become history columns after the
        // fixed columns.
        QCOMPARE(Sql::columnNames(bill(), e.historyTable),
                 (QStringList{"HistoryNumber", "打印日期", "货币种类", "金额", "密\"码"}));
        // Every item, in template order, becomes a pre-bill column after 货币种类.
        QCOMPARE(Sql::columnNames(bill(), e.preBillTable),
                 (QStringList{"BeforeNumber", "货币种类", "金额", "用途", "编号", "密\"码"}));
        QCOMPARE(Sql::columnNames(bill(), e.autoTable), (QStringList{"AutoNumber", "编号", "密\"码"}));
        // One item row per template item.
        QCOMPARE(Sql::rowCount(bill(), e.itemTable), 4);
        QCOMPARE(Sql::rowCount(bill(), e.typeTable), 1);
        // The working template is emptied once the bill exists.
        QCOMPARE(Sql::rowCount(Database::get(Db::Define), BillStore::workingItemTable()), 0);
        QCOMPARE(store.billNamesOfType(0), QStringList{QStringLiteral("现金支票")});
        QCOMPARE(store.typeBillCount(0), 1);
    }

    void templateWithoutRecordedItemsGetsBareTables() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        const MainItemFlag e =
            addFixtureBill(store, 0, QStringLiteral("A"), {{QStringLiteral("X"), 0, false, false}});
        // With no item like 金额 above, history and auto tables keep only their fixed columns.
        QCOMPARE(Sql::columnNames(bill(), e.historyTable),
                 (QStringList{"HistoryNumber", "打印日期", "货币种类"}));
        QCOMPARE(Sql::columnNames(bill(), e.autoTable), QStringList{"AutoNumber"});
    }

    void stemFollowsTheLastMasterRow() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        addFixtureBill(store, 0, QStringLiteral("一"));
        const MainItemFlag second = addFixtureBill(store, 0, QStringLiteral("二"));
        QCOMPARE(second.typeTable, QStringLiteral("H2Type"));
        // Deleting the newest bill frees its stem: the next stem follows the last master row left,
        // H1, so H2 is handed out again.
        QCOMPARE(store.deleteBill(second), 2);
        QCOMPARE(store.nextTableStem(), QStringLiteral("H2"));
        QVERIFY(!Sql::tableExists(bill(), QStringLiteral("H2Item")));
        QCOMPARE(store.typeBillCount(0), 1);
    }

    void failingCreationLeavesNoHalfBill() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        // Two items of the same name cannot both become pre-bill columns.
        fillWorkingTemplate(QStringLiteral("坏"), {{QStringLiteral("同名"), 0}, {QStringLiteral("同名"), 0}});
        QVERIFY_THROWS_EXCEPTION(StoreError, store.createBillFromWorkingTemplate(0, QStringLiteral("坏")));
        // No master row and none of the five H1 tables remain, so creation is undone as a whole.
        QCOMPARE(Sql::rowCount(bill(), BillStore::masterTable()), 0);
        for (const char* t : {"H1Type", "H1Item", "H1His", "H1Bef", "H1Auto"})
            QVERIFY2(!Sql::tableExists(bill(), QString::fromLatin1(t)), t);
        // The template is kept for another try.
        QCOMPARE(Sql::rowCount(Database::get(Db::Define), BillStore::workingItemTable()), 2);
    }

    void deleteRemovesRowTablesPictureAndCount() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        // The picture takes a free name in the picture folder.
        const QString picture = BillStore::newPictureFileName();
        writeFile(picture, "\xFF\xD8\xFFjpeg");
        // The template names the picture by a path from another machine; only its file name is
        // used to find it in the picture folder.
        fillWorkingTemplate(QStringLiteral("带图"), {{QStringLiteral("金额"), 8}}, 1,
                            QStringLiteral("C:\\old\\") + QFileInfo(picture).fileName());
        MainItemFlag e = store.createBillFromWorkingTemplate(1, QStringLiteral("带图"));
        // Raising type 1's count here lets the deletion be seen bringing it back to 0.
        store.changeTypeCount(1, 1);
        QCOMPARE(store.deleteBill(e), 1);
        QVERIFY(!QFile::exists(picture));
        QCOMPARE(Sql::rowCount(bill(), BillStore::masterTable()), 0);
        for (const QString& t : {e.typeTable, e.itemTable, e.historyTable, e.preBillTable, e.autoTable})
            QVERIFY(!Sql::tableExists(bill(), t));
        QCOMPARE(store.typeBillCount(1), 0);
    }

    void workingTemplateRoundTripAndLegacyPicture() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        const MainItemFlag e = addFixtureBill(store, 0, QStringLiteral("支票一"));
        // Puts picture bytes into the type table's own column instead of a file.
        Sql::exec(bill(), QStringLiteral("UPDATE \"H1Type\" SET \"图象数据\"=?"), {QByteArray("BMlegacy")});
        // Loading moves those bytes to the next free file, 1.bkg, records that path in the define
        // database and empties the column.
        store.loadWorkingTemplate(e);
        QSqlDatabase def = Database::get(Db::Define);
        const QString moved =
            Sql::scalar(def, QStringLiteral("SELECT \"图象数据格式\" FROM \"票据类型\"")).toString();
        QCOMPARE(moved, AppPaths::pictureDir() + QStringLiteral("1.bkg"));
        QCOMPARE(BillStore::pictureKind(moved), 1);
        QVERIFY(Sql::scalar(bill(), QStringLiteral("SELECT \"图象数据\" FROM \"H1Type\"")).isNull());
        QCOMPARE(Sql::rowCount(def, BillStore::workingItemTable()), 1);
        // Loading again does not move the picture a second time.
        store.loadWorkingTemplate(e);
        // A second move would have taken 2.bkg.
        QVERIFY(!QFile::exists(AppPaths::pictureDir() + QStringLiteral("2.bkg")));

        // The edited working copy is stored back into H1Item.
        Sql::exec(def, QStringLiteral("UPDATE \"基本设置项\" SET \"横向位置\"=777"));
        store.storeWorkingTemplate(e);
        QCOMPARE(Sql::scalar(bill(), QStringLiteral("SELECT \"横向位置\" FROM \"H1Item\"")).toInt(), 777);
        QCOMPARE(Sql::rowCount(bill(), e.itemTable), 1);
    }

    void pictureNamesAndKinds() {
        TempAppFolder app;
        writeFile(AppPaths::pictureDir() + QStringLiteral("1.bkg"), "BM");
        writeFile(AppPaths::pictureDir() + QStringLiteral("2.bkg"), "\xFF\xD8\xFF\xE0");
        // 1.bkg and 2.bkg are taken, so the next free name is 3.bkg.
        QCOMPARE(BillStore::newPictureFileName(), AppPaths::pictureDir() + QStringLiteral("3.bkg"));
        QCOMPARE(BillStore::pictureKind(AppPaths::pictureDir() + QStringLiteral("1.bkg")),
                 -1); // shorter than 3
        QCOMPARE(BillStore::pictureKind(AppPaths::pictureDir() + QStringLiteral("2.bkg")), 0);
        // Kinds come from leading bytes: 'BM' gives 1, FF D8 FF gives 0, and other bytes, fewer
        // than three or a missing file give -1.
        QCOMPARE(BillStore::pictureKindOfBytes("BMx"), 1);
        QCOMPARE(BillStore::pictureKindOfBytes("GIF89a"), -1);
        QCOMPARE(BillStore::pictureKind(AppPaths::pictureDir() + QStringLiteral("none.bkg")), -1);
        // Only the file name of a stored path is kept and joined to this machine's picture folder;
        // a blank path resolves to nothing.
        QCOMPARE(BillStore::resolvePicturePath(QStringLiteral("D:\\x\\BackImage\\7.bkg")),
                 AppPaths::pictureDir() + QStringLiteral("7.bkg"));
        QVERIFY(BillStore::resolvePicturePath(QStringLiteral("  ")).isEmpty());
    }

    void clearingLeavesOnlyDefaults() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        addFixtureBill(store, 0, QStringLiteral("A"));
        store.addType(QStringLiteral("新类型"));
        Sql::insertRow(bill(), QStringLiteral("业务单位"), {QStringLiteral("单位名称")},
                       {QStringLiteral("甲公司")});
        // Clearing drops bill tables and empties reference tables; defaults return only through
        // ensureBillTypeTable, and the stem restarts at H1.
        store.clearStore();
        QVERIFY(!Sql::tableExists(bill(), QStringLiteral("H1Item")));
        QCOMPARE(Sql::rowCount(bill(), QStringLiteral("业务单位")), 0);
        store.ensureBillTypeTable();
        QCOMPARE(store.typeNames(), Schema::defaultTypeNames());
        QCOMPARE(store.nextTableStem(), QStringLiteral("H1"));
    }

    // A bill's placement is kept in its master row; a store made before placements existed gains
    // the column at start, every bill of it 经典, and takes a placement afterwards.
    void placementIsKeptAndOlderStoresGainItAsClassic() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        addFixtureBill(store, 0, QStringLiteral("甲"));
        fillWorkingTemplate(QStringLiteral("乙"), {{QStringLiteral("金额"), 8, true, true}});
        // The first bill took the default placement; this one is created exact.
        const MainItemFlag exact =
            store.createBillFromWorkingTemplate(0, QStringLiteral("乙"), Placement::Exact);
        QCOMPARE(store.allBillEntries().at(0).placement, Placement::Classic);
        QCOMPARE(store.allBillEntries().at(1).placement, Placement::Exact);
        store.setPlacement(exact, Placement::Classic);
        QCOMPARE(store.allBillEntries().at(1).placement, Placement::Classic);
        store.setPlacement(exact, Placement::Exact);
        // A copy with an unknown bill name matches no master row, and setPlacement throws instead
        // of doing nothing.
        MainItemFlag missing = exact;
        missing.billName = QStringLiteral("丙");
        QVERIFY_THROWS_EXCEPTION(StoreError, store.setPlacement(missing, Placement::Exact));

        // Dropping the column imitates a store made before placements.
        Sql::exec(bill(), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                              .arg(Sql::q(BillStore::masterTable()), Sql::q(BillStore::placementColumn())));
        // Closing this thread's connections and ensuring the databases again acts as a restart.
        Database::closeThreadConnections();
        Schema::ensureDatabases();
        QVERIFY(Sql::columnNames(bill(), BillStore::masterTable()).contains(BillStore::placementColumn()));
        const QList<MainItemFlag> upgraded = store.allBillEntries();
        QCOMPARE(upgraded.size(), 2);
        for (const MainItemFlag& e : upgraded)
            QCOMPARE(e.placement, Placement::Classic);
        store.setPlacement(upgraded.at(1), Placement::Exact);
        QCOMPARE(store.allBillEntries().at(1).placement, Placement::Exact);
        // A second start finds nothing to add.
        Database::closeThreadConnections();
        Schema::ensureDatabases();
        QCOMPARE(store.allBillEntries().at(1).placement, Placement::Exact);
    }

    // The order the keyboard walks a bill's items is kept beside the bill as names; none kept
    // (also in a store made before) is reading order.
    void inputOrderIsKeptBesideTheBill() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        const MainItemFlag entry = addFixtureBill(store, 0, QStringLiteral("甲"));
        QCOMPARE(store.allBillEntries().at(0).inputOrder, QStringList());
        // Names may hold any character.
        const QStringList order{QStringLiteral("用途"), QStringLiteral("金\"额\",\n[]")};
        store.setInputOrder(entry, order);
        QCOMPARE(store.allBillEntries().at(0).inputOrder, order);
        QCOMPARE(store.billEntriesOfType(0).at(0).inputOrder, order);
        // An empty list clears the order back to reading order.
        store.setInputOrder(entry, {});
        QCOMPARE(store.allBillEntries().at(0).inputOrder, QStringList());
        MainItemFlag missing = entry;
        missing.billName = QStringLiteral("丙");
        QVERIFY_THROWS_EXCEPTION(StoreError, store.setInputOrder(missing, order));

        // A value that is not a list of names reads as none.
        Sql::exec(bill(), QStringLiteral("UPDATE %1 SET %2='{\"a\":1}'")
                              .arg(Sql::q(BillStore::masterTable()), Sql::q(BillStore::inputOrderColumn())));
        QCOMPARE(store.allBillEntries().at(0).inputOrder, QStringList());

        // Dropping the column imitates a store made before input orders.
        Sql::exec(bill(), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                              .arg(Sql::q(BillStore::masterTable()), Sql::q(BillStore::inputOrderColumn())));
        Database::closeThreadConnections();
        Schema::ensureDatabases();
        // The restart adds the column back empty, so the order reads as none until set again.
        QCOMPARE(store.allBillEntries().at(0).inputOrder, QStringList());
        store.setInputOrder(entry, order);
        QCOMPARE(store.allBillEntries().at(0).inputOrder, order);
    }

    // A row written before the restart is still there after ensureDatabases, so the existing file
    // is opened, not recreated.
    void existingDatabaseIsNeverOverwritten() {
        TempAppFolder app;
        Sql::insertRow(bill(), QStringLiteral("业务单位"), {QStringLiteral("单位名称")},
                       {QStringLiteral("留下")});
        Database::closeThreadConnections();
        Schema::ensureDatabases();
        QCOMPARE(Sql::rowCount(bill(), QStringLiteral("业务单位")), 1);
    }
};

QTEST_GUILESS_MAIN(TestBillStore)
#include "tst_billstore.moc"
