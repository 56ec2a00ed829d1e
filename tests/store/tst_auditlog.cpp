/*
 * Checks that the audit log's chained check values expose edits made with another tool. Also
 * checks that each store change the program offers appends an entry naming what changed.
 * chainFindsWhatAnotherToolChanged writes five entries and alters the log table with raw SQL. It
 * then compares AuditLog::firstBroken and AuditQuery::chainState with the expected break.
 * everyChangeLeavesItsEntry runs changes in a fixed order, each building on earlier ones, and
 * after each one checks the newest entry and the chain.
 */
#include "exchange/BackupImport.h"
#include "exchange/BillImport.h"
#include "exchange/SaveBackUpThread.h"
#include "issuing/FilledBill.h"
#include "issuing/HistoryQuery.h"
#include "issuing/OtherContent.h"
#include "issuing/PrintRecords.h"
#include "platform/Settings.h"
#include "printing/PrinterCalibration.h"
#include "query/AuditQuery.h"
#include "reference/ReferenceSheets.h"
#include "reference/ReferenceTable.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The Chinese literals are UTF-8 and are turned into QString here.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

QSqlDatabase bill() {
    return Database::get(Db::Bill);
}

// The log's table name, quoted for the raw SQL in the data rows.
QString logTable() {
    return Sql::q(AuditLog::table());
}
} // namespace

class TestAuditLog : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> m_app;

private slots:
    void init() { m_app = std::make_unique<TempAppFolder>(); }
    void cleanup() { m_app.reset(); }

    // Five entries, then one change made with another tool: the first entry that no longer
    // matches its chain is named, or none when the log was left alone.
    void chainFindsWhatAnotherToolChanged_data() {
        // Statements run in order on the bill database after the entries with IDs 1 to 5 exist.
        // The 'inserted' row moves IDs 3 to 5 up by one through negative values, so at no step do
        // two rows share an ID, then fills ID 3 with a copy of the old entry 3's check value.
        QTest::addColumn<QStringList>("tampering");
        QTest::addColumn<int>("firstBroken"); // 0: the chain holds; -N: the newest N are gone
        const QString t = logTable();
        QTest::newRow("left alone") << QStringList{} << 0;
        QTest::newRow("details edited")
            << QStringList{QStringLiteral("UPDATE %1 SET \"详情\" = '第 9 号' WHERE \"ID\" = 3").arg(t)} << 3;
        // Changing the operator alone breaks entry 1, so the operator is covered by the check
        // value, which is left as it was.
        QTest::newRow("operator edited, hash kept")
            << QStringList{QStringLiteral("UPDATE %1 SET \"操作员\" = 'x' WHERE \"ID\" = 1").arg(t)} << 1;
        // Entry 2 is gone, so the first to fail is 3, whose link pointed at it.
        QTest::newRow("removed") << QStringList{QStringLiteral("DELETE FROM %1 WHERE \"ID\" = 2").arg(t)}
                                 << 3;
        // After renumbering, the old entry 3 sits at ID 2 and is the first to fail.
        QTest::newRow("removed, the rest numbered on")
            << QStringList{QStringLiteral("DELETE FROM %1 WHERE \"ID\" = 2").arg(t),
                           QStringLiteral("UPDATE %1 SET \"ID\" = \"ID\" - 1 WHERE \"ID\" > 2").arg(t)}
            << 2;
        // The later entries move up to make room; the slipped-in one copies its neighbour's hash.
        QTest::newRow("inserted")
            << QStringList{QStringLiteral("UPDATE %1 SET \"ID\" = -\"ID\" WHERE \"ID\" >= 3").arg(t),
                           QStringLiteral("UPDATE %1 SET \"ID\" = 1 - \"ID\" WHERE \"ID\" < 0").arg(t),
                           QStringLiteral(
                               "INSERT INTO %1 (\"ID\", \"时间\", \"操作员\", \"计算机\", \"动作\", "
                               "\"对象\", \"详情\", \"校验\") SELECT 3, \"时间\", \"操作员\", "
                               "\"计算机\", '删除打印记录', \"对象\", '', \"校验\" FROM %1 WHERE \"ID\" = 4")
                               .arg(t)}
            << 3;
        // The chain before them holds; the store's file still knows how long the log was.
        QTest::newRow("newest removed")
            << QStringList{QStringLiteral("DELETE FROM %1 WHERE \"ID\" >= 4").arg(t)} << -2;
        // Deleting every entry reports all five as removed from the end.
        QTest::newRow("all removed") << QStringList{QStringLiteral("DELETE FROM %1").arg(t)} << -5;
        // An entry added after the five with a made-up check value is caught at ID 6.
        QTest::newRow("appended")
            << QStringList{QStringLiteral(
                               "INSERT INTO %1 (\"ID\", \"时间\", \"操作员\", \"计算机\", \"动作\", "
                               "\"对象\", \"详情\", \"校验\") VALUES (6, '2026-01-01 00:00:00', 'x', "
                               "'y', '作废', 'z', '', 'abc')")
                               .arg(t)}
            << 6;
    }

    void chainFindsWhatAnotherToolChanged() {
        QFETCH(QStringList, tampering);
        QFETCH(int, firstBroken);
        // A shared store's server refuses removals from its log (tst_storeroles).
        if (firstBroken < 0)
            SKIP_ON_SHARED_STORE();
        for (int i = 1; i <= 5; ++i)
            AuditLog::append(u8("作废"), u8("支票/转帐支票"), u8("第 %1 号：卡纸").arg(i));
        // Runs the SQL directly, past AuditLog, as another tool would.
        for (const QString& sql : tampering)
            Sql::exec(bill(), sql);
        // firstBroken names an entry only for a positive expectation; when just the newest entries
        // are gone it returns none, e.g. -2 is compared with 0, and only chainState reports the
        // loss.
        const std::optional<AuditLog::Entry> broken = AuditLog::firstBroken();
        QCOMPARE(broken ? int(broken->id) : 0, std::max(firstBroken, 0));
        bool isBroken = false;
        const QString state = AuditQuery::chainState(&isBroken);
        QCOMPARE(isBroken, firstBroken != 0);
        // The state text must name the entry (3 gives '第 3 条记录'), the count removed from the end
        // (-2 gives '最后的 2 条记录被删除了'), or an intact log.
        const QString told = firstBroken > 0   ? u8("第 %1 条记录").arg(firstBroken)
                             : firstBroken < 0 ? u8("最后的 %1 条记录被删除了").arg(-firstBroken)
                                               : u8("审计日志完整");
        QVERIFY2(state.contains(told), qPrintable(state));
    }

    // Every change to the store, made through the functions the windows and the command line
    // call, leaves its entry with what it changed; the log only grows, also across a backup
    // imported into the cleared store, and its chain holds.
    void everyChangeLeavesItsEntry() {
        // One BillStore serves every case; its type table exists before any bill is imported.
        BillStore store;
        store.ensureBillTypeTable();
        const QList<FixtureItem> items{{u8("金额"), 8, true, true}, {u8("收款人"), 0, true, false}};
        MainItemFlag entry;
        // Fills the working template and creates 转帐支票 of type 0, then keeps its entry for later
        // cases; the second run replaces the bill and refreshes entry.
        const auto importBill = [&] {
            fillWorkingTemplate(u8("转帐支票"), items);
            BillImport::createBill(store, 0, u8("转帐支票"));
            entry = store.billEntriesOfType(0).constFirst();
        };
        // The callback's 41 is logged as the print job; 100.00 and 甲公司 become history record 1,
        // whose values the final check looks for after its deletion.
        const auto printed = [&] {
            store.loadWorkingTemplate(entry);
            FilledBill filled = LoadWorkingBill(96);
            filled.values[0] = QStringLiteral("100.00");
            filled.values[1] = u8("甲公司");
            const PrintOutcome outcome = PrintAndRecord(
                entry, filled, 0, QDateTime::currentDateTime(), [](QString*) { return 41; },
                PrintExtras{{}, {}, QStringLiteral("BillPDF"), {}, {}, {}, false});
            QCOMPARE(outcome.kind, PrintOutcome::Recorded);
        };
        // Reprints record 1 with voidReprinted, so record 1 is voided and the reprint becomes
        // record 2.
        const auto reprinted = [&] {
            store.loadWorkingTemplate(entry);
            FilledBill filled = LoadWorkingBill(96);
            PrintExtras extras;
            extras.reprintOf = 1;
            extras.voidReprinted = true;
            QCOMPARE(PrintAndRecord(
                         entry, filled, 0, QDateTime::currentDateTime(), [](QString*) { return 42; }, extras)
                         .kind,
                     PrintOutcome::Recorded);
        };
        // Changes 金额's horizontal position in the define database's working template, then stores
        // it back, which must log the change.
        const auto positionsSaved = [&] {
            store.loadWorkingTemplate(entry);
            Sql::exec(Database::get(Db::Define),
                      u8("UPDATE \"基本设置项\" SET \"横向位置\" = 555 WHERE \"设置项目名称\" = ?"),
                      {u8("金额")});
            store.storeWorkingTemplate(entry);
        };
        const QStringList unitColumns{u8("单位名称"), u8("银行帐号")};
        // Read at each call, so editing and deleting use the first unit's rowId at that moment.
        const auto firstUnit = [&] {
            return ReferenceTable(u8("业务单位")).records(unitColumns).constFirst();
        };
        const QString backup = m_app->file(QStringLiteral("all.SBF"));

        // object and details are matched with contains, so the empty object of the cleared-store
        // case accepts any object.
        struct Case {
            const char* what;
            std::function<void()> change;
            QString action;
            QString object;  // part of the entry's object
            QString details; // part of its details
        };
        // Order matters: replacing needs the imported bill and the reprint needs record 1.
        // Deleting record 1 follows both, so its logged details hold the print and the void, and
        // the two backup imports read the file written just before them.
        const QList<Case> cases{
            {"bill imported", importBill, u8("导入票据"), u8("支票/转帐支票"), u8("定位方式：经典")},
            {"bill replaced", importBill, u8("替换票据"), u8("支票/转帐支票"), u8("打印记录 0 条")},
            {"printed", printed, u8("打印"), u8("转帐支票"), u8("打印机“BillPDF”，打印任务 41")},
            {"reprinted, the original voided", reprinted, u8("重打"), u8("支票/转帐支票"),
             u8("第 1 号重打为第 2 号，原记录作废")},
            {"history deleted", [&] { DeleteHistoryRows(entry.historyTable, {1}); }, u8("删除打印记录"),
             u8("支票/转帐支票"), u8("第 1 号：打印日期=")},
            {"positions saved", positionsSaved, u8("保存位置调整"), u8("支票/转帐支票"),
             u8("项目“金额” 横向位置：")},
            {"placement changed", [&] { store.setPlacement(entry, Placement::Exact); }, u8("更改定位方式"),
             u8("支票/转帐支票"), u8("经典 → 精确")},
            {"input order changed",
             [&] {
                 store.setInputOrder(entry, {u8("金额"), u8("用途")});
             },
             u8("更改输入顺序"), u8("支票/转帐支票"), u8("按位置 → 金额、用途")},
            {"unit added",
             [&] {
                 ReferenceTable(u8("业务单位")).append(unitColumns, {u8("乙公司"), u8("6222")});
             },
             u8("新增资料"), u8("业务单位"), u8("单位名称=乙公司，银行帐号=6222")},
            {"unit edited",
             [&] {
                 ReferenceTable(u8("业务单位"))
                     .replaceAt(0, firstUnit().rowId, unitColumns, {u8("乙公司"), u8("6223")});
             },
             u8("修改资料"), u8("业务单位"), u8("银行帐号：6222 → 6223")},
            {"unit deleted", [&] { ReferenceTable(u8("业务单位")).removeAt(0, firstUnit().rowId); },
             u8("删除资料"), u8("业务单位"), u8("乙公司")},
            {"units imported",
             [&] {
                 // A header row and two names import two units, matching '2 条记录'.
                 SheetTexts sheet;
                 sheet.sheetName = QStringLiteral("Sheet1");
                 sheet.rowCount = 3;
                 sheet.columnCount = 1;
                 sheet.rows = {{u8("单位名称")}, {u8("丙")}, {u8("丁")}};
                 ReferenceSheets::importSheet(sheet, u8("业务单位"), ReferenceSheets::businessUnits());
             },
             u8("导入资料"), u8("业务单位"), u8("2 条记录")},
            {"other content added", [&] { AddOtherContentEntry(ItemType::BillKind, u8("电汇")); },
             u8("新增资料"), u8("其他内容"), u8("票据种类=电汇")},
            {"printer chosen",
             [&] {
                 QVERIFY(AuditLog::setSetting(QStringLiteral("Printer"), QStringLiteral("BillPDF"),
                                              u8("默认打印机")));
             },
             u8("更改设置"), u8("默认打印机"), u8("→ BillPDF")},
            {"printer calibrated",
             [&] {
                 // The stored 15 is logged as a horizontal '+1.5 毫米'.
                 QVERIFY(PrinterCalibration::save(QStringLiteral("BillPDF"), {15, -7}));
             },
             u8("更改设置"), u8("打印机校准：BillPDF"), u8("未校准 → 水平 +1.5 毫米")},
            {"backup written, store cleared",
             [&] {
                 // run() is called directly, so the backup is written and the store cleared before
                 // the next case.
                 SaveBackUpThread save(backup, true);
                 save.run();
             },
             u8("清空数据库"), QString(), u8("删除票据 1 张：支票/转帐支票")},
            {"backup imported", [&] { BackupImport(backup).importAll(); }, u8("导入系统备份"), backup,
             u8("新增票据 1 张")},
            {"information imported", [&] { BackupImport(backup).importInformation(); }, u8("导入信息"),
             backup, u8("资料 3 条")},
            {"bill deleted", [&] { store.deleteBill(store.billEntriesOfType(0).constFirst()); },
             u8("删除票据"), u8("支票/转帐支票"), u8("打印记录 1 条")},
        };
        // Entries counted so far; each case must leave the log longer.
        qsizetype logged = 0;
        for (const Case& c : cases) {
            c.change();
            // A QVERIFY inside a change lambda leaves only the lambda, so its failure is caught
            // here and reported under the case name.
            if (QTest::currentTestFailed())
                QFAIL(c.what);
            const QList<AuditLog::Entry> log = AuditLog::entries();
            QVERIFY2(log.size() > logged, c.what);
            logged = log.size();
            const AuditLog::Entry& last = log.constLast();
            QVERIFY2(
                last.action == c.action && last.object.contains(c.object) && last.details.contains(c.details),
                qPrintable(QStringLiteral("%1: %2 | %3 | %4")
                               .arg(QString::fromLatin1(c.what), last.action, last.object, last.details)));
            // Operator and computer are filled for every entry, also those written while importing
            // a backup.
            QVERIFY(!last.operatorName.isEmpty() && !last.computer.isEmpty());
            // No change the program makes, backups and store copies included, looks like tampering.
            bool broken = true;
            const QString state = AuditQuery::chainState(&broken);
            QVERIFY2(!broken, qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.what), state)));
        }
        // The deleted record's values and who printed it stay in the log.
        const QList<AuditLog::Entry> deletions = AuditQuery::entries({{}, {}, u8("删除打印记录"), {}, {}});
        QCOMPARE(deletions.size(), 1);
        // '已作废：重打' shows record 1 was deleted after the reprint voided it, and the print job 41
        // from its first print survives too.
        for (const QString& part : {u8("金额=100.00"), u8("收款人=甲公司"), u8("已作废：重打"),
                                    u8("打印机=BillPDF"), u8("打印任务=41")})
            QVERIFY2(deletions.constFirst().details.contains(part),
                     qPrintable(deletions.constFirst().details));
        // firstBroken agrees with chainState that no entry is broken after the whole run.
        QCOMPARE(AuditLog::firstBroken(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
