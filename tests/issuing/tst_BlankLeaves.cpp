// The register's reminder of unused leaves and the serial runs of the day's check.
#include "issuing/BlankLeaves.h"
#include "issuing/DayCheckReport.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QTest>

class TestBlankLeaves : public QObject {
    Q_OBJECT
private slots:
    void serialRuns_data() {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QString>("runs");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"0007"} << "0007";
        QTest::newRow("run over a carry, widths kept")
            << QStringList{"0098", "0099", "0100", "0101"} << QString::fromUtf8("0098 至 0101");
        QTest::newRow("gaps and order")
            << QStringList{"15", "11", "12", "14"} << QString::fromUtf8("11 至 12、14 至 15");
        QTest::newRow("sixteen digits")
            << QStringList{"9999999999999998", "9999999999999999", "0000000000000001"}
            << QString::fromUtf8("0000000000000001、9999999999999998 至 9999999999999999");
    }
    void serialRuns() {
        QFETCH(QStringList, serials);
        QFETCH(QString, runs);
        QList<BlankLeaves::Leaf> leaves;
        for (const QString& s : serials) {
            BlankLeaves::Leaf l;
            l.serial = s;
            leaves << l;
        }
        QCOMPARE(SerialRuns(leaves), runs);
    }

    // The reminder comes when the unused leaves of the open books fall to the bill's threshold
    // (5 unless set); a store made before thresholds gains the column at start, every bill at 5.
    void reminderFollowsTheThresholdAndOlderStoresGainIt() {
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        const MainItemFlag bill = addFixtureBill(store, 0, QStringLiteral("甲"));
        const QString t = bill.historyTable;
        QCOMPARE(BlankLeaves::reminderThreshold(t), BlankLeaves::kDefaultReminder);
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString()); // no books: nothing to remind of
        const qint64 book = BlankLeaves::addBook(t, QStringLiteral("6222"), QStringLiteral("001"), 6,
                                                 QStringLiteral("2026-12-01"));
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString());
        BlankLeaves::markLost(t, QStringLiteral("003"), QStringLiteral("找不到"));
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString::fromUtf8("空白票据只剩 5 张"));
        BlankLeaves::setReminderThreshold(t, 4);
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString());
        QVERIFY_THROWS_EXCEPTION(StoreError, BlankLeaves::setReminderThreshold(t, -1));
        // The leaves passed over for a leaf further on are the unused ones before it in its book.
        QStringList passed;
        for (const BlankLeaves::Leaf& l : BlankLeaves::passedOver(t, QStringLiteral("005")))
            passed << l.serial;
        QCOMPARE(passed, (QStringList{"001", "002", "004"}));
        BlankLeaves::closeBook(book);
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString::fromUtf8("空白票据已用完"));
        QVERIFY(BlankLeaves::available(t).isEmpty());

        const QSqlDatabase db = Database::get(Db::Bill);
        Sql::exec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                          .arg(Sql::q(BillStore::masterTable()), Sql::q(Schema::leafReminderColumn())));
        Database::closeThreadConnections();
        Schema::ensureDatabases();
        QVERIFY(Sql::columnNames(Database::get(Db::Bill), BillStore::masterTable())
                    .contains(Schema::leafReminderColumn()));
        QCOMPARE(BlankLeaves::reminderThreshold(t), BlankLeaves::kDefaultReminder);
        BlankLeaves::setReminderThreshold(t, 0);
        QCOMPARE(BlankLeaves::reminderThreshold(t), 0);
    }
};

QTEST_MAIN(TestBlankLeaves)
#include "tst_BlankLeaves.moc"
