/*
 * Tests the history listing of one bill. Records are written straight into the bill's history
 * table by the private print helper, then ListHistory is run over a typed date range, and its
 * header, rows, record numbers and totals are compared with what those records imply. init gives
 * each test a fresh temporary application folder and one fixture bill with the items 金额, 数量, 收款人
 * and 大写, and resets the number counter, so the records of a test are numbered 1, 2, 3 … in the
 * order they are written. The same file also checks DeleteHistoryRows, the print-detail and void
 * columns, the exact sums of DecimalSum and the date typing rules of QueryDates.
 */
#include "issuing/DecimalSum.h"
#include "issuing/HistoryQuery.h"
#include "issuing/QueryDates.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/VoidedRecords.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QTest>

#include <memory>

namespace {
// One record as a test writes it. currency 0 is listed with ￥ and 1 with US$, as listingAndTotals
// expects. An empty amount or quantity is written as an empty value.
struct Printed {
    QString date; // YYYY-MM-DD
    int currency = 0;
    QString amount;
    QString quantity;
};

// Builds the stored print-date text with a fixed time. For example, "2015-01-05" becomes
// "2015年01月05日    10:20:30". Expected listing rows are built with this same function, so the date
// column compares exactly.
QString printDate(const QString& isoDate) {
    const QDate d = QDate::fromString(isoDate, Qt::ISODate);
    return d.toString(QStringLiteral("yyyy年MM月dd日")) + QStringLiteral("    10:20:30");
}
} // namespace

class TestHistoryQuery : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        BillStore store;
        store.ensureBillTypeTable();
        // The listed header in listingAndTotals holds 金额, 数量 and 收款人 but not 大写, and only 金额 and
        // 数量 get totals.
        m_bill = addFixtureBill(store, 0, QStringLiteral("转帐支票"),
                                {{QStringLiteral("金额"), 8, true, true},
                                 {QStringLiteral("数量"), 17, false, true},
                                 {QStringLiteral("收款人"), 0, true, false},
                                 {QStringLiteral("大写"), 7, false, false}});
        // Numbers restart at 1 for each test, which the expected number lists such as {1, 2, 3}
        // rely on.
        m_next = 1;
    }
    // Dropping the folder after each test means no test sees another's records.
    void cleanup() { m_folder.reset(); }

    // from and to are typed as yyyymmdd, and both ends are inclusive. In the first row, 20141215
    // to 20150110 keeps 2014-12-20 and 2015-01-05 but drops 2014-12-14 and 2015-01-11, which lie a
    // day or so outside the range.
    void dateRange_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("across the year end")
            << "20141215"
            << "20150110"
            << QStringList{"2014-11-30", "2014-12-14", "2014-12-20", "2015-01-05", "2015-01-11", "2015-02-01"}
            << QStringList{"2014-12-20", "2015-01-05"};
        QTest::newRow("across months")
            << "20150105"
            << "20150302" << QStringList{"2015-02-10", "2015-03-20"} << QStringList{"2015-02-10"};
        QTest::newRow("both ends included")
            << "20150105"
            << "20150105" << QStringList{"2015-01-04", "2015-01-05", "2015-01-06"}
            << QStringList{"2015-01-05"};
        // The ends are not swapped when from is later than to, so nothing is listed.
        QTest::newRow("from after to lists nothing")
            << "20150301"
            << "20150101" << QStringList{"2015-02-01"} << QStringList{};
    }

    void dateRange() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, listed);
        for (const QString& d : printed)
            print({d, 0, "1", ""});
        HistoryListing list;
        // ListHistory returns the number of rows it listed.
        QCOMPARE(ListHistory(m_bill.historyTable, m_bill.itemTable, from, to, list), listed.size());
        QStringList dates;
        // Column 0 is 序号, so column 1 holds the print date as stored text.
        for (const QStringList& row : list.rows)
            dates << row.at(1);
        QStringList expected;
        for (const QString& d : listed)
            expected << printDate(d);
        QCOMPARE(dates, expected);
        // With no rows listed, the header is left empty as well.
        if (listed.isEmpty())
            QVERIFY(list.header.isEmpty());
    }

    // Totals are kept per currency. The ￥ row sums 100.00 and 250.5 to ￥350.50 and the quantities
    // 3 and 4 to 7, and it carries "合计". The US$ record gets its own row with an empty first cell.
    // Amounts are shown with the sign and two decimals, so "20" is listed as "US$20.00".
    void listingAndTotals() {
        print({"2015-01-05", 0, "100.00", "3"});
        print({"2015-01-06", 1, "20", ""});
        print({"2015-01-07", 0, "250.5", "4"});
        HistoryListing list;
        QCOMPARE(ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list), 3);
        // "货币种类" is not shown; each value is converted for the history list with its row's currency.
        QCOMPARE(list.header, (QStringList{"序号", "打印日期", "金额", "数量", "收款人"}));
        QCOMPARE(list.rows.at(0), (QStringList{"1", printDate("2015-01-05"), "￥100.00", "3", "收款人1"}));
        QCOMPARE(list.rows.at(1), (QStringList{"2", printDate("2015-01-06"), "US$20.00", "", "收款人2"}));
        QCOMPARE(list.numbers, (QList<qint64>{1, 2, 3}));
        QCOMPARE(list.totals,
                 (QList<QStringList>{{"合计", "", "￥350.50", "7", ""}, {"", "", "US$20.00", "", ""}}));
    }

    // With only quantities given, the totals row still appears, with an empty amount cell and 3 +
    // 4 = 7.
    void quantityTotalAlone() {
        print({"2015-01-05", 0, "", "3"});
        print({"2015-01-06", 0, "", "4"});
        HistoryListing list;
        ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list);
        QCOMPARE(list.totals, (QList<QStringList>{{"合计", "", "", "7", ""}}));
    }

    void totalsAreExact() {
        // Single precision would lose the cents of these.
        print({"2015-01-05", 0, "12345678901.23", ""});
        print({"2015-01-06", 0, ".01", ""});
        print({"2015-01-07", 0, "99999999999.99", ""});
        HistoryListing list;
        ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list);
        // 12345678901.23 + 0.01 + 99999999999.99 = 112345678901.23, shown with thousands
        // separators.
        QCOMPARE(list.totals.at(0).at(2), QStringLiteral("￥112,345,678,901.23"));
    }

    // A record with neither amount nor quantity is still listed, but adds no totals row.
    void nothingSummedGivesNoTotalRow() {
        print({"2015-01-05", 0, "", ""});
        HistoryListing list;
        QCOMPARE(ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list), 1);
        QVERIFY(list.totals.isEmpty());
    }

    // 数量 only accepts whole numbers, so "1.5" fails there although it would pass as an amount.
    void valueThatIsNotANumberStopsListing_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("column");
        QTest::newRow("amount") << "12元"
                                << "1"
                                << "金额";
        QTest::newRow("fractional quantity") << "1"
                                             << "1.5"
                                             << "数量";
    }

    // The bad value is in record 2 of 3. The error names the column and "序号为 2 ", listing stops
    // with two rows in list, and no totals are kept.
    void valueThatIsNotANumberStopsListing() {
        QFETCH(QString, amount);
        QFETCH(QString, quantity);
        QFETCH(QString, column);
        print({"2015-01-05", 0, "10", "1"});
        print({"2015-01-06", 0, amount, quantity});
        print({"2015-01-07", 0, "10", "1"});
        HistoryListing list;
        try {
            ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list);
            QFAIL("no error");
        } catch (const HistoryValueError& e) {
            QVERIFY2(e.message().contains(column) && e.message().contains(QStringLiteral("序号为 2 ")),
                     qPrintable(e.message()));
        }
        QCOMPARE(list.rows.size(), 2);
        QVERIFY(list.totals.isEmpty());
    }

    void deletingPartOfTheHistory() {
        print({"2015-01-05", 0, "1", ""});
        print({"2015-02-05", 0, "2", ""});
        print({"2015-02-06", 0, "3", ""});
        print({"2015-03-05", 0, "4", ""});
        HistoryListing list;
        ListHistory(m_bill.historyTable, m_bill.itemTable, "20150201", "20150228", list);
        // The February listing holds numbers 2 and 3, and only those are deleted.
        DeleteHistoryRows(m_bill.historyTable, list.numbers);
        // The same listing object is filled again: the result replaces its contents rather than
        // adding to them, so numbers end as {1, 4}.
        ListHistory(m_bill.historyTable, m_bill.itemTable, "20000101", "20991231", list);
        QCOMPARE(list.numbers, (QList<qint64>{1, 4}));
    }

    // Who printed a record follows its items: from the print details of its number (the latest
    // when a number was recorded twice), empty for a record printed before they were kept, as
    // every record of a store made before has them.
    void whoPrintedFollowsTheItems() {
        print({"2015-01-05", 0, "100", ""});
        print({"2015-01-06", 0, "200", ""});
        print({"2015-01-07", 0, "300", ""});
        const QSqlDatabase db = Database::get(Db::Bill);
        const auto printed = [&](int number, const QString& who, int job, const QString& leaf) {
            Sql::insertRow(db, QStringLiteral("打印经过"),
                           {"历史文件名", "HistoryNumber", "操作员", "计算机", "打印机", "打印任务", "纸号"},
                           {m_bill.historyTable, number, who, QStringLiteral("desk1"),
                            QStringLiteral("BillPDF"), job, leaf});
        };
        // Number 3 is recorded twice below, and the later entry (李四, job 0, no leaf) is the one
        // listed. Its job and leaf then show as empty cells.
        printed(1, QStringLiteral("张三"), 7, QStringLiteral("00012001"));
        printed(3, QStringLiteral("旧的"), 8, QString());
        printed(3, QStringLiteral("李四"), 0, QString());
        // Another bill's record of the same number is not this one's.
        Sql::insertRow(db, QStringLiteral("打印经过"), {"历史文件名", "HistoryNumber", "操作员"},
                       {QStringLiteral("H99His"), 2, QStringLiteral("别人")});
        // Voiding record 2 fills its 作废 and 作废原因 cells and keeps it out of the totals, so the ￥
        // total is 100 + 300 = 400.00. Its print-detail cells stay empty even though H99His has a
        // number 2.
        VoidedRecords::mark(m_bill.historyTable, {2}, QStringLiteral("卡纸"), QDateTime::currentDateTime());

        HistoryListing list;
        QCOMPARE(ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list,
                             WhoPrinted::Shown),
                 3);
        QCOMPARE(list.header, (QStringList{"序号", "打印日期", "金额", "数量", "收款人", "操作员", "计算机",
                                           "打印机", "打印任务", "纸号", "作废", "作废原因"}));
        QCOMPARE(list.rows.at(0).mid(5), (QStringList{"张三", "desk1", "BillPDF", "7", "00012001", "", ""}));
        QCOMPARE(list.rows.at(1).mid(5), (QStringList{"", "", "", "", "", "作废", "卡纸"}));
        QCOMPARE(list.rows.at(2).mid(5), (QStringList{"李四", "desk1", "BillPDF", "", "", "", ""}));
        // The totals row is padded to the full width of the header, detail columns included.
        QCOMPARE(list.totals.at(0).size(), list.header.size());
        QCOMPARE(list.totals.at(0).at(2), QStringLiteral("￥400.00"));
        // Hidden, the listing is the one it always was.
        ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list);
        // 作废 and 作废原因 stay in the hidden listing because a record of this bill is voided.
        QCOMPARE(list.header,
                 (QStringList{"序号", "打印日期", "金额", "数量", "收款人", "作废", "作废原因"}));

        // A store made before the details were kept gains their table at start, empty.
        Sql::dropTable(db, QStringLiteral("打印经过"));
        // The thread's connections are closed before the schema step is run as at start.
        Database::closeThreadConnections();
        Schema::ensureDatabases();
        ListHistory(m_bill.historyTable, m_bill.itemTable, "20150101", "20150131", list, WhoPrinted::Shown);
        QCOMPARE(list.rows.size(), 3);
        // Columns 5 to 9 are the five print-detail columns, and they are empty for every record.
        for (const QStringList& row : list.rows)
            QCOMPARE(row.mid(5, 5), QStringList(5));
    }

    void billWithoutHistoryTableListsNothing() {
        HistoryListing list;
        // Without a history table name nothing is read. allRows starts with the header, which
        // stays empty.
        QCOMPARE(ListHistory(QString(), QString(), "20150101", "20150131", list), 0);
        QVERIFY(list.allRows().at(0).isEmpty());
    }

    // The sum is shown without trailing zeros ("350.5", "15") and rounded half up at the third
    // decimal: 1.005 gives "1.01", while 1.004 gives "1.00". Leading zeros and a plus sign are
    // accepted.
    void amountText_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("shortest") << QStringList{"100.00", "250.5"} << "350.5";
        QTest::newRow("whole") << QStringList{"0010", "+5"} << "15";
        QTest::newRow("third decimal rounds up") << QStringList{"1.005"} << "1.01";
        QTest::newRow("third decimal cut") << QStringList{"1.004"} << "1.00";
        QTest::newRow("negative") << QStringList{"5", "-7.5"} << "-2.5";
    }

    void amountText() {
        QFETCH(QStringList, values);
        QFETCH(QString, text);
        DecimalSum sum;
        for (const QString& v : values)
            QVERIFY(sum.add(v));
        QCOMPARE(sum.amountText(), text);
    }

    void notNumbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("wholeOnly");
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("sign only") << "-" << false;
        QTest::newRow("point only") << "." << false;
        QTest::newRow("exponent") << "1e5" << false;
        QTest::newRow("fraction where whole wanted") << "1.5" << true;
        // Twenty-one digits are refused as too many.
        QTest::newRow("too many digits") << "123456789012345678901" << false;
    }

    void notNumbers() {
        QFETCH(QString, value);
        QFETCH(bool, wholeOnly);
        DecimalSum sum;
        // A refused value returns false and leaves the sum at zero.
        QVERIFY(!sum.add(value, wholeOnly));
        QVERIFY(sum.isZero());
    }

    // The listing reads through an index of the print date; the history table keeps its columns,
    // records printed later are found through the index too, and an irregular stored date is
    // still placed by the same reading of year, month and day.
    void dateIndexKeepsTableAndResults() {
        SKIP_ON_SHARED_STORE();
        QSqlDatabase db = Database::get(Db::Bill);
        const QStringList columns = Sql::columnNames(db, m_bill.historyTable);
        print({"2015-06-05", 0, "1", ""});
        HistoryListing list;
        QCOMPARE(ListHistory(m_bill.historyTable, m_bill.itemTable, "20150601", "20150630", list), 1);
        // After the first listing the history table has exactly one index.
        QCOMPARE(Sql::scalar(db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name=?",
                             {m_bill.historyTable})
                     .toInt(),
                 1);
        QCOMPARE(Sql::columnNames(db, m_bill.historyTable), columns);
        print({"2015-06-30", 0, "2", ""});
        print({"2015-07-01", 0, "3", ""});
        // This date is stored without zero padding ("6月9日 8:00:00"), yet it is still placed in
        // June. 2015-07-01 (number 3) falls outside the range, so the numbers are {1, 2, 4}.
        Sql::insertRow(db, m_bill.historyTable, {"HistoryNumber", "打印日期", "货币种类", "金额"},
                       {m_next++, QStringLiteral("2015年6月9日 8:00:00"), 0, "4"});
        QCOMPARE(ListHistory(m_bill.historyTable, m_bill.itemTable, "20150601", "20150630", list), 3);
        QCOMPARE(list.numbers, (QList<qint64>{1, 2, 4}));
    }

    // The month is kept in 1 to 12, the year is raised to at least 2000, and the day is kept in 1
    // to 31 whatever the month. So June 32 becomes 31 although June has 30 days. Text with a blank
    // gives no date, compared here as "".
    void dateNormalisation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("month 13") << "20151315"
                                  << "20151215";
        QTest::newRow("month 00") << "20150015"
                                  << "20150115";
        QTest::newRow("year 1999") << "19990615"
                                   << "20000615";
        QTest::newRow("day 32 and 00") << "20150632"
                                       << "20150631";
        QTest::newRow("day 00") << "20150600"
                                << "20150601";
        QTest::newRow("valid unchanged") << "20150228"
                                         << "20150228";
        QTest::newRow("blank stays") << "2015 228"
                                     << "";
    }

    void dateNormalisation() {
        QFETCH(QString, typed);
        QFETCH(QString, normalised);
        QCOMPARE(QueryDates::normalised(typed).value_or(QString()), normalised);
        // Masking typed text and taking its digits again gives back the typed text unchanged.
        QCOMPARE(QueryDates::digits(QueryDates::masked(typed)), typed);
    }

private:
    // Takes the next number and names the payee after it, e.g. "收款人1", which listingAndTotals
    // expects in its rows.
    void print(const Printed& p) {
        const int n = m_next++;
        Sql::insertRow(
            Database::get(Db::Bill), m_bill.historyTable,
            {"HistoryNumber", "打印日期", "货币种类", "金额", "数量", "收款人"},
            {n, printDate(p.date), p.currency, p.amount, p.quantity, QStringLiteral("收款人%1").arg(n)});
    }

    std::unique_ptr<TempAppFolder> m_folder;
    MainItemFlag m_bill;
    int m_next = 1;
};

QTEST_GUILESS_MAIN(TestHistoryQuery)
#include "tst_historyquery.moc"
