// Spreadsheet transfers of the reference lists at 1,000, 10,000 and 100,000 rows, each against the
// plain work it cannot do without:
// - import of business units from a workbook: the same workbook parsed by the same parser (the
//   spreadsheet helper, beside this program) and the rows it gives stored by one prepared INSERT in
//   one transaction;
// - export of contacts: the same rows read by one SELECT and written by the same workbook writer.
// Run on demand: cmake --build build --target bench_exchange && build/bin/bench_exchange [repeats [rows...]]

#include "BenchTable.h"
#include "platform/SpreadsheetReader.h"
#include "platform/SpreadsheetWriter.h"
#include "reference/LoadBussAccountThread.h"
#include "reference/SaveLinkManThread.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>
#include <functional>

namespace {

// Stores rows the way the import floor does: one statement prepared once and reused for every row,
// all inside a single transaction committed at the end. Each row's cells are bound by position, so
// every row must list its values in the order of columns. A failed row is reported and the loop
// goes on with the next.
void insertMany(const QString& table, const QStringList& columns, const QList<QStringList>& rows) {
    QSqlDatabase db = Database::get(Db::Bill);
    QStringList quoted;
    QStringList marks;
    for (const QString& c : columns) {
        quoted << Sql::q(c);
        marks << QStringLiteral("?");
    }
    Sql::Transaction tx(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(Sql::q(table), quoted.join(','), marks.join(',')));
    for (const QStringList& row : rows) {
        for (int k = 0; k < row.size(); ++k)
            q.bindValue(k, row.at(k));
        if (!q.exec())
            std::fprintf(stderr, "insert failed\n");
    }
    tx.commit();
}

// Runs before each timed import and each floor so both start from an empty table. Otherwise each
// repeat would add its rows on top of the last, and the import's count of added rows would not
// match.
void emptyTable(const QString& table) {
    Sql::exec(Database::get(Db::Bill), QStringLiteral("DELETE FROM %1").arg(Sql::q(table)));
}

void importUnits(int rows, int repeats, TempAppFolder& folder) {
    const QString table = QStringLiteral("业务单位");
    const QString path = folder.file(QStringLiteral("/units.xlsx"));
    QList<QStringList> units;
    // Each unit gets six cells in the order of the header below. The account is padded to eleven
    // digits, so i = 42 gives 6222021200000000042.
    for (int i = 0; i < rows; ++i)
        units << QStringList{QStringLiteral("单位%1有限公司").arg(i),
                             QStringLiteral("62220212%1").arg(i, 11, 10, QChar('0')),
                             QStringLiteral("中国工商银行杭州分行"),
                             QStringLiteral("浙江"),
                             QStringLiteral("杭州"),
                             QStringLiteral("D%1").arg(i)};
    {
        // The writer lives in its own block, so it is gone before the workbook is read back.
        SpreadsheetWriter w(path);
        w.addRow({QStringLiteral("单位名称"), QStringLiteral("银行帐号"), QStringLiteral("开户银行"),
                  QStringLiteral("省"), QStringLiteral("市"), QStringLiteral("识别码")});
        for (const QStringList& u : units)
            w.addRow(u);
        w.save();
    }
    int added = 0;
    const bench::Pair pair = bench::measurePairs(
        repeats,
        [&] {
            LoadBussAccountThread load(path);
            load.run();
            // Only the last run's count survives to the check after the pairs.
            added = load.recordsAdded();
        },
        [&] {
            // The rows as the parser gives them, the header left out.
            struct Rows : SheetRowSink {
                QList<QStringList> rows;
                void sheet(const QString&, int, int) override {}
                void row(int index, const QStringList& cells) override {
                    // Row 0 is the header written above, so only data rows reach the insert.
                    if (index > 0)
                        rows << cells;
                }
            } parsed;
            SpreadsheetReader::readRows(path, parsed);
            insertMany(table, Schema::businessUnitColumns(), parsed.rows);
        },
        [&] { emptyTable(table); });
    if (added != rows)
        std::printf("  ERROR: the import added %d rows of %d\n", added, rows);
    bench::printRow(QStringLiteral("import of %1 business units").arg(rows), pair);
}

void exportContacts(int rows, int repeats, TempAppFolder& folder) {
    const QString table = QStringLiteral("联系人");
    const QStringList columns = Schema::contactColumns();
    QList<QStringList> contacts;
    for (int i = 0; i < rows; ++i) {
        QStringList v;
        for (const QString& c : columns)
            v << QStringLiteral("%1-%2").arg(c).arg(i);
        contacts << v;
    }
    // The table is emptied and filled once before timing. The export only reads it, so no prepare
    // step is needed between runs.
    emptyTable(table);
    insertMany(table, columns, contacts);
    const QString path = folder.file(QStringLiteral("/contacts.xlsx"));
    // The floor writes a file of its own, so the two workbooks stay apart.
    const QString plainPath = folder.file(QStringLiteral("/plain.xlsx"));
    QStringList quoted;
    for (const QString& c : columns)
        quoted << Sql::q(c);
    int written = 0;
    const bench::Pair pair = bench::measurePairs(
        repeats,
        [&] {
            SaveLinkManThread save(path);
            save.run();
            written = save.recordsWritten();
        },
        [&] {
            SpreadsheetWriter w(plainPath);
            w.addRow(columns);
            QSqlQuery q(Database::get(Db::Bill));
            // Columns are selected in the order of columns, so index c of each result row lines up
            // with the header written above.
            q.exec(QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(','), Sql::q(table)));
            QStringList row;
            while (q.next()) {
                row.clear();
                for (int c = 0; c < columns.size(); ++c)
                    row << q.value(c).toString();
                w.addRow(row);
            }
            w.save();
        });
    if (written != rows)
        std::printf("  ERROR: the export wrote %d rows of %d\n", written, rows);
    bench::printRow(QStringLiteral("export of %1 contacts").arg(rows), pair);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // With no arguments, three repeats run at three sizes. A number below 1, or text that atoi
    // reads as 0, becomes 1.
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << std::max(1, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    bench::printHeader("Spreadsheet transfers (medians of pairs taken side by side)");
    for (int rows : sizes) {
        // Each size gets its own TempAppFolder, shared by that size's import and export.
        TempAppFolder folder;
        importUnits(rows, repeats, folder);
        exportContacts(rows, repeats, folder);
    }
    return 0;
}
