// How prints take leaves from the register, the reminder of unused leaves and the serial runs of
// the day's check.
#include "issuing/BlankLeaves.h"
#include "issuing/DayCheckReport.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QSet>
#include <QTest>

#include <algorithm>

// Checks the register of blank leaves against a temporary application folder and store: how serial
// runs are written, which leaf each print takes, how operator entries and closed books change that
// choice, and when the low-stock reminder appears.
class TestBlankLeaves : public QObject {
    Q_OBJECT
private slots:
    void serialRuns_data() {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QString>("runs");
        // The expected strings show the rules: runs are sorted, a run's two ends are joined by " 至
        // ", separate runs by "、", and each serial keeps its own width. A 16-digit serial followed
        // by 0000000000000001 does not continue the same run.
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

    // Two books of one bill, registered out of order: 0010-0012, then 0001-0004. Each row runs a
    // script of prints and the operator's entries and gives the state of every leaf afterwards,
    // in serial order; a refused step changes nothing and the script stops there.
    //   take, take:S (the operator says leaf S is in the printer), give:S (the print never reached
    //   paper), void:S, skip:S, lost:S, hand:S, close:A / close:B
    void printsTakeLeaves_data() {
        // Each script entry is an operation, optionally followed by a colon and a serial or a book
        // letter. refusedAt is the index of the step expected to throw, or −1 when every step
        // succeeds.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("refusedAt");
        QTest::addColumn<QStringList>("states");
        const QString u = BlankLeaves::unused(), i = BlankLeaves::issued(), v = BlankLeaves::voided(),
                      s = BlankLeaves::skipped(), h = BlankLeaves::handWritten(), l = BlankLeaves::lost();
        QTest::newRow("the book of the lowest serials first")
            << QStringList{"take", "take"} << -1 << QStringList{i, i, u, u, u, u, u};
        QTest::newRow("a leaf further on passes over the ones before it")
            << QStringList{"take:0003"} << -1 << QStringList{s, s, i, u, u, u, u};
        QTest::newRow("only in its own book")
            << QStringList{"take:0011"} << -1 << QStringList{u, u, u, u, s, i, u};
        QTest::newRow("a leaf given back is taken next")
            << QStringList{"take", "take", "give:0001", "take"} << -1 << QStringList{i, i, u, u, u, u, u};
        QTest::newRow("a voided leaf stays voided")
            << QStringList{"take", "void:0001", "take"} << -1 << QStringList{v, i, u, u, u, u, u};
        QTest::newRow("the operator's entries are passed by")
            << QStringList{"skip:0001", "lost:0002", "hand:0003", "take"} << -1
            << QStringList{s, l, h, i, u, u, u};
        QTest::newRow("a closed book is passed by")
            << QStringList{"close:B", "take"} << -1 << QStringList{u, u, u, u, i, u, u};
        QTest::newRow("a used leaf cannot be named")
            << QStringList{"take", "take:0001"} << 1 << QStringList{i, u, u, u, u, u, u};
        QTest::newRow("nor a leaf of no book")
            << QStringList{"take:0007"} << 0 << QStringList{u, u, u, u, u, u, u};
        QTest::newRow("used up") << QStringList{"close:A", "take", "take", "take", "take", "take"} << 5
                                 << QStringList{i, i, i, i, u, u, u};
    }
    void printsTakeLeaves() {
        QFETCH(QStringList, script);
        QFETCH(int, refusedAt);
        QFETCH(QStringList, states);
        TempAppFolder app;
        BillStore store;
        store.ensureBillTypeTable();
        const QString t = addFixtureBill(store, 0, QStringLiteral("甲")).historyTable;
        const QString day = QStringLiteral("2026-12-01");
        // Book A covers 0010 to 0012 and is added first, book B covers 0001 to 0004. The expected
        // states list 0001 to 0004 and then 0010 to 0012, the serial order in which the leaves are
        // sorted below.
        const qint64 a = BlankLeaves::addBook(t, QStringLiteral("6222"), QStringLiteral("0010"), 3, day);
        const qint64 b = BlankLeaves::addBook(t, QStringLiteral("6222"), QStringLiteral("0001"), 4, day);
        BlankLeaves::Issue issue{QStringLiteral("甲公司"), QStringLiteral("100"), 0, QString(), day};
        // Incremented before each take, so every print gets a distinct history number starting at
        // 1. The check below relies on that to verify that no two issued leaves share a print.
        qint64 number = 0;
        for (int step = 0; step < script.size(); ++step) {
            const QString op = script.at(step).section(QLatin1Char(':'), 0, 0);
            // Everything after the first colon; a plain "take" gives an empty serial and so takes
            // the next leaf.
            const QString serial = script.at(step).section(QLatin1Char(':'), 1);
            try {
                if (op == QLatin1String("take"))
                    BlankLeaves::take(t, ++number, issue, serial);
                else if (op == QLatin1String("give"))
                    BlankLeaves::giveBack(t, serial);
                else if (op == QLatin1String("void"))
                    BlankLeaves::voidLeaf(t, serial, QStringLiteral("卡纸"));
                else if (op == QLatin1String("skip"))
                    BlankLeaves::markSkipped(t, serial, QStringLiteral("印坏"));
                else if (op == QLatin1String("lost"))
                    BlankLeaves::markLost(t, serial, QStringLiteral("找不到"));
                else if (op == QLatin1String("hand"))
                    BlankLeaves::markHandWritten(t, serial, issue);
                else if (op == QLatin1String("close"))
                    BlankLeaves::closeBook(serial == QLatin1String("A") ? a : b);
                // Reached only when the step did not throw, so it fails when the step expected to
                // be refused succeeded.
                QVERIFY2(step != refusedAt, qPrintable(script.at(step)));
            } catch (const StoreError& e) {
                QVERIFY2(step == refusedAt, qPrintable(script.at(step) + QLatin1Char(' ') + e.message()));
                // The script stops at the refusal, so the expected states show the register as the
                // earlier steps left it.
                break;
            }
        }
        QStringList found;
        QList<BlankLeaves::Leaf> leaves = BlankLeaves::leaves(t);
        std::sort(leaves.begin(), leaves.end(),
                  [](const BlankLeaves::Leaf& x, const BlankLeaves::Leaf& y) { return x.serial < y.serial; });
        for (const BlankLeaves::Leaf& leaf : leaves)
            found << leaf.state;
        QCOMPARE(found, states);
        // Every issued leaf belongs to one print.
        QSet<qint64> prints;
        for (const BlankLeaves::Leaf& leaf : leaves)
            if (leaf.state == BlankLeaves::issued()) {
                QVERIFY(leaf.historyNumber > 0 && !prints.contains(leaf.historyNumber));
                prints.insert(leaf.historyNumber);
            }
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
        // Marking 003 as lost leaves five unused leaves out of six, which reaches the default
        // threshold of 5; with the threshold at 4, as set below, the same five give no reminder.
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString::fromUtf8("空白票据只剩 5 张"));
        // The main window asks for all its bills at once; a bill without books has none.
        const MainItemFlag other = addFixtureBill(store, 0, QStringLiteral("乙"));
        const QHash<QString, QString> reminders = BlankLeaves::lowStockReminders({other.historyTable, t});
        QCOMPARE(reminders, (QHash<QString, QString>{{t, QString::fromUtf8("空白票据只剩 5 张")}}));
        BlankLeaves::setReminderThreshold(t, 4);
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString());
        QVERIFY_THROWS_EXCEPTION(StoreError, BlankLeaves::setReminderThreshold(t, -1));
        // The leaves passed over for a leaf further on are the unused ones before it in its book.
        QStringList passed;
        for (const BlankLeaves::Leaf& l : BlankLeaves::passedOver(t, QStringLiteral("005")))
            passed << l.serial;
        // 003 is absent because it is marked lost; only unused leaves before 005 in its book count
        // as passed over.
        QCOMPARE(passed, (QStringList{"001", "002", "004"}));
        BlankLeaves::closeBook(book);
        QCOMPARE(BlankLeaves::lowStockReminder(t), QString::fromUtf8("空白票据已用完"));
        QVERIFY(BlankLeaves::available(t).isEmpty());

        const QSqlDatabase db = Database::get(Db::Bill);
        // Dropping the threshold column imitates a store made before thresholds existed.
        Sql::exec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                          .arg(Sql::q(BillStore::masterTable()), Sql::q(Schema::leafReminderColumn())));
        // The thread's connections are closed first, so that the schema is checked on fresh
        // connections that see the altered table.
        Database::closeThreadConnections();
        Schema::ensureDatabases();
        QVERIFY(Sql::columnNames(Database::get(Db::Bill), BillStore::masterTable())
                    .contains(Schema::leafReminderColumn()));
        QCOMPARE(BlankLeaves::reminderThreshold(t), BlankLeaves::kDefaultReminder);
        // Zero is accepted as a threshold, whereas −1 was refused above.
        BlankLeaves::setReminderThreshold(t, 0);
        QCOMPARE(BlankLeaves::reminderThreshold(t), 0);
    }
};

QTEST_MAIN(TestBlankLeaves)
#include "tst_BlankLeaves.moc"
