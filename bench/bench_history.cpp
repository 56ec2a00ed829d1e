// One month of print history (5,000 records) listed from tables of three sizes (20,000, 200,000 and
// 2,000,000 records), against reading the same month's records by their row numbers.
//
// The export of a whole history to a workbook, `tarvel history --xlsx` of 20,000 and 200,000
// records run as a process, against openpyxl (python3-openpyxl) reading the same records from the
// same store with Python's sqlite3 and writing them in its write-only mode; time and peak memory of
// each process. The program's memory should not grow with the records.
// Run on demand: cmake --build build --target bench_history &&
//   build/bin/bench_history [repeats [records...]] (records: the listing's table sizes only)

#include "BenchTable.h"
#include "issuing/HistoryQuery.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

namespace {
// The number of June 2015 records in every filled table. The listing and its floor both return
// this many, whatever the table's size.
constexpr int kMonthRecords = 5000;

// Both parts of the benchmark start from the same bill, made by the fixture helper with four item
// columns once the bill type table exists.
MainItemFlag addBill(BillStore& store) {
    store.ensureBillTypeTable();
    return addFixtureBill(store, 0, QStringLiteral("转帐支票"),
                          {{QStringLiteral("金额"), 8, true, true},
                           {QStringLiteral("大写"), 7, true, false},
                           {QStringLiteral("数量"), 17, false, true},
                           {QStringLiteral("收款人"), 0, true, false}});
}

void measure(int rows, int repeats) {
    TempAppFolder folder;
    BillStore store;
    const MainItemFlag bill = addBill(store);
    QSqlDatabase db = Database::get(Db::Bill);
    std::fprintf(stderr, "filling %d history records...\n", rows);
    {
        Sql::Transaction tx(db);
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral(
                "INSERT INTO %1 (\"HistoryNumber\",\"打印日期\",\"货币种类\",\"金额\",\"大写\",\"数量\","
                "\"收款人\") VALUES (?,?,?,?,?,?,?)")
                .arg(Sql::q(bill.historyTable)));
        // June 2015 always holds kMonthRecords records, in print order after five earlier years
        // that hold the rest: the listing should cost the same whatever the size of the table.
        const int before = rows - kMonthRecords;
        // Worked through for 20,000 records: before is 15,000, record 14,999 lands 1,824 days
        // after 1 January 2010 (still in 2014), and record 19,999 lands 29 days after 1 June. The
        // product is taken in qint64 because 2,000,000 times 1,825 exceeds the range of int. With
        // before at 0 the first branch is never taken, so its division never runs.
        for (int i = 0; i < rows; ++i) {
            const QDate d = i < before ? QDate(2010, 1, 1).addDays(int(qint64(i) * 1825 / before))
                                       : QDate(2015, 6, 1).addDays((i - before) * 30 / kMonthRecords);
            // For i = 123456 the amount is 23456.56. The same text goes into two columns of the
            // record.
            const QString amount = QStringLiteral("%1.%2").arg(i % 100000).arg(i % 100, 2, 10, QChar('0'));
            insert.addBindValue(i + 1);
            // Dates are stored as text whose first eight characters give the year and month, which
            // the rowid queries below match with substr.
            insert.addBindValue(d.toString(QStringLiteral("yyyy年MM月dd日    10:20:30")));
            insert.addBindValue(i % 3);
            insert.addBindValue(amount);
            insert.addBindValue(amount);
            insert.addBindValue(QString::number(i % 7));
            insert.addBindValue(QStringLiteral("收款人%1").arg(i));
            insert.exec();
        }
        tx.commit();
    }
    const QString june = QStringLiteral("2015年06月");
    // The June records were inserted last and in order, so their rowids form one unbroken range.
    // Its ends let the floor read the month by rowid without any date test.
    const QVariant first =
        Sql::scalar(db,
                    QStringLiteral("SELECT min(rowid) FROM %1 WHERE substr(\"打印日期\",1,8)=?")
                        .arg(Sql::q(bill.historyTable)),
                    {june});
    const QVariant last =
        Sql::scalar(db,
                    QStringLiteral("SELECT max(rowid) FROM %1 WHERE substr(\"打印日期\",1,8)=?")
                        .arg(Sql::q(bill.historyTable)),
                    {june});

    HistoryListing list;
    int listed = 0;
    // The first listing is timed once on its own and printed as the one with the index built, so
    // the pairs measure only the listings after it.
    const double firstListing = bench::seconds(
        [&] { listed = ListHistory(bill.historyTable, bill.itemTable, "20150601", "20150630", list); });
    int read = 0;
    const bench::Pair pair = bench::measurePairs(
        repeats,
        [&] { listed = ListHistory(bill.historyTable, bill.itemTable, "20150601", "20150630", list); },
        [&] {
            QSqlQuery q = Sql::exec(
                db,
                QStringLiteral("SELECT * FROM %1 WHERE rowid BETWEEN ? AND ?").arg(Sql::q(bill.historyTable)),
                {first, last});
            // These are the seven columns given values by the insert above. Each is turned into
            // text so the floor pays for reading every value.
            const int columns = 7;
            read = 0;
            while (q.next()) {
                for (int c = 0; c < columns; ++c)
                    q.value(c).toString();
                ++read;
            }
        });
    std::printf("  %d records, %d listed for June (%d read by the floor); first listing %.3f s with the "
                "index built\n",
                rows, listed, read, firstListing);
    bench::printRow(QStringLiteral("one month of history, %1 records").arg(rows), pair);

    // The same month as processes: tarvel history against the sqlite3 shell printing the records of
    // the same dates through the same index.
    store.reloadTypeNames();
    // The shell query takes its date expression from the index's own definition, from its first
    // parenthesis on, so the shell can go through the same index as the program. The bounds are
    // numbers in the form yyyymmdd.
    const QString definition = historyDateIndexDefinition(db, bill.historyTable);
    const QString expression = definition.mid(definition.indexOf(QLatin1Char('(')));
    const QString select = QStringLiteral("SELECT * FROM %1 WHERE %2 BETWEEN 20150601 AND 20150630;")
                               .arg(Sql::q(bill.historyTable), expression);
    // The bill is named by its type name and bill name joined with a slash, which needs the type
    // names loaded by reloadTypeNames above.
    const QStringList args{QStringLiteral("--home"),
                           folder.path(),
                           QStringLiteral("history"),
                           QStringLiteral("--bill"),
                           store.typeNames().value(0) + QLatin1Char('/') + bill.billName,
                           QStringLiteral("--from"),
                           QStringLiteral("2015-06-01"),
                           QStringLiteral("--to"),
                           QStringLiteral("2015-06-30")};
    const QString database = folder.file(QStringLiteral("DataBase/支票软件.mdb"));
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvel");
    int failures = 0;
    // A run counts as failed when it does not exit with 0, including when it does not exit
    // normally, since runProcess then reports -1.
    const bench::Pair processes = bench::measurePairs(
        repeats, [&] { failures += bench::runProcess(program, args).exitCode != 0; },
        [&] {
            failures +=
                bench::runProcess(QStringLiteral("/usr/bin/sqlite3"), {database, select}).exitCode != 0;
        });
    if (failures > 0)
        std::printf("  ERROR: %d runs failed (is the sqlite3 shell installed?)\n", failures);
    bench::printRow(QStringLiteral("  as processes, against the sqlite3 shell"), processes);
}

// The Python floor for the export reads the database path, table and output path from its
// arguments. It writes the column names as the first row and each record after it, with NULL as an
// empty cell.
const char* kOpenpyxlFloor = R"(
import sqlite3, sys
from openpyxl import Workbook
database, table, out = sys.argv[1:4]
book = Workbook(write_only=True)
sheet = book.create_sheet()
records = sqlite3.connect(database).execute('SELECT * FROM "%s"' % table)
sheet.append([d[0] for d in records.description])
for record in records:
    sheet.append(["" if v is None else str(v) for v in record])
book.save(out)
)";

void exportAll(int rows, int repeats) {
    TempAppFolder folder;
    BillStore store;
    const MainItemFlag bill = addBill(store);
    store.reloadTypeNames();
    const QString billArg = store.typeNames().value(0) + QLatin1Char('/') + bill.billName;
    QSqlDatabase db = Database::get(Db::Bill);
    std::fprintf(stderr, "filling %d history records...\n", rows);
    {
        Sql::Transaction tx(db);
        QSqlQuery insert(db);
        insert.prepare(
            QStringLiteral(
                "INSERT INTO %1 (\"HistoryNumber\",\"打印日期\",\"货币种类\",\"金额\",\"大写\",\"数量\","
                "\"收款人\") VALUES (?,?,?,?,?,?,?)")
                .arg(Sql::q(bill.historyTable)));
        for (int i = 0; i < rows; ++i) {
            // The records are spread over the 365 days of 2015, so the --from and --to arguments
            // below cover them all. For 20,000 records, record 19,999 lands 364 days after 1
            // January.
            const QDate d = QDate(2015, 1, 1).addDays(int(qint64(i) * 365 / rows));
            const QString amount = QStringLiteral("%1.%2").arg(i % 100000).arg(i % 100, 2, 10, QChar('0'));
            insert.addBindValue(i + 1);
            insert.addBindValue(d.toString(QStringLiteral("yyyy年MM月dd日    10:20:30")));
            insert.addBindValue(i % 3);
            insert.addBindValue(amount);
            insert.addBindValue(amount);
            insert.addBindValue(QString::number(i % 7));
            insert.addBindValue(QStringLiteral("收款人%1").arg(i));
            insert.exec();
        }
        tx.commit();
    }
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvel");
    const QString database = folder.file(QStringLiteral("DataBase/支票软件.mdb"));
    const QString out = folder.file(QStringLiteral("history.xlsx"));
    const QString floorOut = folder.file(QStringLiteral("floor.xlsx"));
    const QStringList args{QStringLiteral("--home"),
                           folder.path(),
                           QStringLiteral("history"),
                           QStringLiteral("--bill"),
                           billArg,
                           QStringLiteral("--from"),
                           QStringLiteral("2015-01-01"),
                           QStringLiteral("--to"),
                           QStringLiteral("2015-12-31"),
                           QStringLiteral("--xlsx"),
                           out};
    // The pairs are run here instead of through measurePairs because each run also yields peak
    // memory. The program and the floor alternate within each repeat.
    std::vector<double> time, floorTime, ratio, memory, floorMemory;
    for (int i = 0; i < repeats; ++i) {
        const bench::ProcessRun p = bench::runProcess(program, args);
        const bench::ProcessRun f = bench::runProcess(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxlFloor), database, bill.historyTable, floorOut});
        // The first failed run of either process ends the measurement without printing a row.
        if (p.exitCode != 0 || f.exitCode != 0) {
            std::printf(
                "  ERROR: the program exited with %d, the floor with %d (python3-openpyxl missing?)\n",
                p.exitCode, f.exitCode);
            return;
        }
        time.push_back(p.seconds);
        floorTime.push_back(f.seconds);
        ratio.push_back(p.seconds / f.seconds);
        memory.push_back(p.peakMiB);
        floorMemory.push_back(f.peakMiB);
    }
    // The sizes are those of the workbooks left by the last repeat, in KiB.
    std::printf(
        "  workbooks: program %lld KiB, floor %lld KiB; peak memory: program %.0f MiB, floor %.0f MiB\n",
        QFileInfo(out).size() / 1024, QFileInfo(floorOut).size() / 1024, bench::median(memory),
        bench::median(floorMemory));
    bench::printRow(QStringLiteral("history of %1 records to .xlsx").arg(rows),
                    {bench::median(time), bench::median(floorTime), bench::median(ratio)});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << std::max(kMonthRecords, atoi(argv[i]));
    bench::printHeader("History listing against reading the month's records (medians of pairs)");
    for (int rows : sizes.isEmpty() ? QList<int>{20000, 200000, 2000000} : sizes)
        measure(rows, repeats);
    // Giving table sizes runs the listing only. The export runs only with the default sizes, at
    // half the repeats but at least one.
    if (!sizes.isEmpty())
        return 0;
    bench::printHeader("History export against openpyxl writing the same records (medians of pairs)");
    for (int rows : {20000, 200000})
        exportAll(rows, std::max(1, repeats / 2));
    return 0;
}
