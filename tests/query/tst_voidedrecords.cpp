/*
 * Tests voiding printed history records and settling prints left unfinished. Bills are printed
 * through PrintAndRecord with a stub print callback. The tests then check the void marks, the
 * extra listing columns and totals, what happens on deleting records or the bill, saving and
 * loading backups, the confirmation question, and reprints. printKilledAfterTheJob forks a child
 * that kills itself while the confirmation is open, leaving a print reservation with job 41 for
 * PrintReservations to settle. Each test gets a fresh TempAppFolder from init.
 */
#include "exchange/BackupFixture.h"
#include "exchange/LoadBackUpThread.h"
#include "exchange/SaveBackUpThread.h"
#include "issuing/FilledBill.h"
#include "issuing/HistoryQuery.h"
#include "issuing/PrintRecords.h"
#include "issuing/PrintReservations.h"
#include "printing/Printing.h"
#include "store/VoidedRecords.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace backupfixture;

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Every print and void in these tests uses this moment, so it falls inside the 2015 listing range.
const QDateTime kMoment(QDate(2015, 9, 8), QTime(14, 5, 9));

// A bill with a summed amount and an automatic number, printed `count` times through the real
// print path, amounts 100, 200, 300 ...
struct PrintedBill {
    MainItemFlag entry;
    FilledBill bill;
};

// Creates a bill type with a summed 金额 and a 编号, starting 编号 at "0001". Each of the count prints
// records amount i × 100, so three prints give 100, 200 and 300, numbered 1 to 3.
PrintedBill printedBill(int count) {
    BillStore store;
    store.ensureBillTypeTable();
    fillWorkingTemplate(u8("转帐支票"), {{u8("金额"), 8, true, true}, {u8("编号"), 16, true, false}});
    PrintedBill b;
    b.entry = store.createBillFromWorkingTemplate(0, u8("转帐支票"));
    store.changeTypeCount(0, 1);
    store.loadWorkingTemplate(b.entry);
    b.bill = LoadWorkingBill(96);
    b.bill.values[b.bill.indexOf(u8("编号"))] = QStringLiteral("0001");
    for (int i = 1; i <= count; ++i) {
        b.bill.values[b.bill.indexOf(u8("金额"))] = QString::number(i * 100);
        PrintAndRecord(b.entry, b.bill, 0, kMoment, [](QString*) { return true; });
    }
    return b;
}

// Lists all of 2015, which covers kMoment.
HistoryListing listing(const MainItemFlag& e) {
    HistoryListing list;
    ListHistory(e.historyTable, e.itemTable, QStringLiteral("20150101"), QStringLiteral("20151231"), list);
    return list;
}

// Gives the 金额 cell of the first totals row, or an empty text when no totals were made.
QString amountTotal(const HistoryListing& list) {
    return list.totals.isEmpty() ? QString() : list.totals.constFirst().at(list.header.indexOf(u8("金额")));
}

int historyRows(const MainItemFlag& e) {
    return Sql::rowCount(bill(), e.historyTable);
}

// A printer whose every job is in the state the test says.
class JobsInState : public PdfPrinting {
public:
    explicit JobsInState(PrintJobState state) : PdfPrinting(QDir::tempPath()), m_state(state) {}
    // Ignores which job is asked about and gives the same state for all of them.
    PrintJobState jobState(const QString&, int) override { return m_state; }

private:
    PrintJobState m_state;
};

// A print killed while the operator is asked whether it came out, once the printer had taken its
// job (id 41) and before it was recorded. True when the child died by the signal.
bool printKilledAfterTheJob(PrintedBill& b) {
    // The thread's connections are closed before forking, so the child opens its own.
    Database::closeThreadConnections();
    const pid_t child = fork();
    // The print callback's result is taken as the job id, here 41. confirm kills the child with
    // SIGKILL, so _exit(3) is reached only if confirm is never called. That case, like any normal
    // exit, makes the function return false.
    if (child == 0) {
        PrintExtras extras;
        extras.confirm = [](int) {
            ::kill(::getpid(), SIGKILL);
            return true;
        };
        PrintAndRecord(
            b.entry, b.bill, 0, kMoment, [](QString*) { return 41; }, extras);
        ::_exit(3);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}
} // namespace

class TestVoidedRecords : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> m_app;

private slots:
    void init() { m_app = std::make_unique<TempAppFolder>(); }
    void cleanup() { m_app.reset(); }

    void voidedRecordsStayListedOutOfTheTotals() {
        const PrintedBill b = printedBill(3);
        HistoryListing before = listing(b.entry);
        // Before any void the header ends with the bill's own item 编号, and the void columns appear
        // only once a record is voided.
        QCOMPARE(before.header.last(), u8("编号"));
        const QString all = amountTotal(before);

        VoidedRecords::mark(b.entry.historyTable, {2}, u8("卡纸"), kMoment);
        HistoryListing list = listing(b.entry);
        QCOMPARE(list.rows.size(), 3);
        QVERIFY(list.isVoided(1) && !list.isVoided(0) && !list.isVoided(2));
        QCOMPARE(list.header.mid(list.header.size() - 2), (QStringList{u8("作废"), u8("作废原因")}));
        QCOMPARE(list.rows.at(1).mid(list.header.size() - 2), (QStringList{u8("作废"), u8("卡纸")}));
        QCOMPARE(list.rows.at(0).last(), QString());
        QVERIFY(amountTotal(list) != all);
        // Record 2 (200) is out of the total, leaving 100 + 300 = 400.00.
        QVERIFY2(amountTotal(list).contains(QStringLiteral("400.00")), qPrintable(amountTotal(list)));
        // What the export writes is the list with its columns and totals.
        QCOMPARE(list.allRows().at(2).at(list.header.size() - 1), u8("卡纸"));

        // A reason is required; voiding again keeps the first mark.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 VoidedRecords::mark(b.entry.historyTable, {1}, u8("  "), kMoment));
        // Marking an already voided record keeps its first reason, "卡纸".
        VoidedRecords::mark(b.entry.historyTable, {2}, u8("又一次"), kMoment);
        QCOMPARE(VoidedRecords::of(b.entry.historyTable).value(2).reason, u8("卡纸"));

        VoidedRecords::unmark(b.entry.historyTable, {2});
        // Unmarking restores both the full total and the original header.
        QCOMPARE(amountTotal(listing(b.entry)), all);
        QCOMPARE(listing(b.entry).header, before.header);
    }

    void voidsGoWithTheirRecordsAndBills() {
        const PrintedBill b = printedBill(3);
        VoidedRecords::mark(b.entry.historyTable, {1, 3}, u8("作废"), kMoment);
        // Deleting a history record drops its void, and deleting the bill drops the rest.
        DeleteHistoryRows(b.entry.historyTable, {3});
        QCOMPARE(VoidedRecords::of(b.entry.historyTable).keys(), QList<qint64>{1});
        BillStore().deleteBill(b.entry);
        QCOMPARE(Sql::rowCount(bill(), VoidedRecords::table()), 0);
    }

    void backupsCarryTheVoids() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("voids.SBF"));
        const PrintedBill b = printedBill(3);
        VoidedRecords::mark(b.entry.historyTable, {2}, u8("卡纸"), kMoment);
        SaveBackUpThread save(path, false);
        QCOMPARE(runOnThread(save), QString());

        // Into the same store: the history is appended as 4, 5, 6, and its void follows to 5.
        {
            // Loading into the store that made the backup appends its records 1 to 3 as 4 to 6.
            // The void on 2 is copied to 5, and the original void on 2 remains, giving two voids.
            LoadBackUpThread load(path);
            QCOMPARE(runOnThread(load), QString());
            const QHash<qint64, VoidedRecords::Mark> voids = VoidedRecords::of(b.entry.historyTable);
            QCOMPARE(voids.keys().size(), 2);
            QVERIFY(voids.contains(2) && voids.contains(5));
            QCOMPARE(voids.value(5).reason, u8("卡纸"));
        }
        // Into an empty store.
        TempAppFolder other;
        BillStore store;
        store.ensureBillTypeTable();
        LoadBackUpThread load(path);
        QCOMPARE(runOnThread(load), QString());
        // Loaded into an empty store, the record keeps number 2 and its void stays on 2.
        const MainItemFlag copy = store.allBillEntries().constFirst();
        QCOMPARE(VoidedRecords::of(copy.historyTable).keys(), QList<qint64>{2});
    }

    void backupsWithoutVoidsStillImport() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("old.SBF"));
        printedBill(2);
        // A backup of a store from before voids.
        Sql::dropTable(bill(), VoidedRecords::table());
        SaveBackUpThread save(path, false);
        QCOMPARE(runOnThread(save), QString());
        TempAppFolder other;
        LoadBackUpThread load(path);
        QCOMPARE(runOnThread(load), QString());
        QCOMPARE(load.counts().added, 1);
        QCOMPARE(Sql::rowCount(bill(), VoidedRecords::table()), 0);
    }

    void confirmationDecidesTheRecord_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("是") << true;
        QTest::newRow("否") << false;
    }
    void confirmationDecidesTheRecord() {
        SKIP_ON_SHARED_STORE();
        QFETCH(bool, answer);
        PrintedBill b = printedBill(0);
        const int number = b.bill.indexOf(u8("编号"));
        int asked = 0;
        PrintExtras extras;
        // The question is asked once per print. A second connection sees no history row while it
        // is open, so nothing is recorded before the answer.
        extras.confirm = [&](int) {
            ++asked;
            // While the question is open nothing is recorded yet.
            const OtherConnection looker(Database::filePath(Db::Bill));
            const int seen =
                Sql::scalar(looker.db(),
                            QStringLiteral("SELECT count(*) FROM %1").arg(Sql::q(b.entry.historyTable)))
                    .toInt();
            return seen == 0 && answer;
        };
        const PrintOutcome outcome = PrintAndRecord(
            b.entry, b.bill, 0, kMoment, [](QString*) { return true; }, extras);
        QCOMPARE(asked, 1);
        QCOMPARE(outcome.kind, answer ? PrintOutcome::Recorded : PrintOutcome::NotConfirmed);
        QCOMPARE(historyRows(b.entry), answer ? 1 : 0);
        // 编号 advances to "0002" only when the print was recorded.
        QCOMPARE(b.bill.values.at(number), answer ? QStringLiteral("0002") : QStringLiteral("0001"));
    }

    // The job had reached the printer when the program died: the next print finds the print
    // unsettled, asks the printer about its job and records it, noting that it was recovered.
    void aProgramKilledDuringTheQuestionIsSettledByThePrinter() {
        PrintedBill b = printedBill(1);
        // After the kill the history holds only the first print, and one reservation is still in
        // the printing state.
        QVERIFY(printKilledAfterTheJob(b));
        QCOMPARE(historyRows(b.entry), 1);
        QCOMPARE(PrintReservations::all(PrintReservations::printing()).size(), 1);
        const PrintOutcome next = PrintAndRecord(b.entry, b.bill, 0, kMoment, [](QString*) { return true; });
        QCOMPARE(next.kind, PrintOutcome::Recorded);
        // The next print first records the unsettled one as 2, marked as recovered, and then its
        // own as 3.
        QCOMPARE(historyRows(b.entry), 3);
        QCOMPARE(next.historyNumber, 3);
        const QList<PrintReservation> recovered = PrintReservations::all(PrintReservations::recovered());
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().historyNumber, 2);
    }

    // What the printer says of the job of a print whose program died decides what is settled:
    // printed is recorded, waiting waits, cancelled or lost is for the operator, who records it
    // or voids it (the number stays explained in the history).
    void unfinishedPrintsAreSettledByTheirJobsState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("settled");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("voidReason");
        QTest::newRow("completed") << int(PrintJobState::Completed)
                                   << int(PrintReservations::Settled::Recorded) << QString() << 2
                                   << QString();
        QTest::newRow("queued") << int(PrintJobState::Queued) << int(PrintReservations::Settled::StillQueued)
                                << QString() << 1 << QString();
        QTest::newRow("cancelled, voided")
            << int(PrintJobState::Cancelled) << int(PrintReservations::Settled::Undecided)
            << QStringLiteral("void") << 2 << u8("打印任务被取消");
        QTest::newRow("lost, recorded")
            << int(PrintJobState::Unknown) << int(PrintReservations::Settled::Undecided)
            << QStringLiteral("record") << 2 << QString();
    }
    void unfinishedPrintsAreSettledByTheirJobsState() {
        QFETCH(int, state);
        QFETCH(int, settled);
        QFETCH(QString, decision);
        QFETCH(int, rows);
        QFETCH(QString, voidReason);
        PrintedBill b = printedBill(1);
        // The killed print carries amount 250, which the settle text must quote as "金额=250".
        b.bill.values[b.bill.indexOf(u8("金额"))] = QStringLiteral("250");
        QVERIFY(printKilledAfterTheJob(b));
        // Orphans are settled against whatever state the installed printer reports for job 41.
        Printing::install(std::make_unique<JobsInState>(PrintJobState(state)));
        const QList<PrintReservations::Settled> found = PrintReservations::settleOrphans();
        QCOMPARE(found.size(), 1);
        QCOMPARE(int(found.first().kind), settled);
        QCOMPARE(found.first().reservation.jobId, 41);
        QVERIFY2(found.first().text.startsWith(u8("第 2 号打印记录（转帐支票，打印任务 41）：")) &&
                     found.first().text.contains(u8("金额=250")),
                 qPrintable(found.first().text));
        // Voiding still adds record 2 to the history, so rows is 2 with the reason attached. A
        // queued job adds nothing and is found again on the next settle.
        if (decision == QStringLiteral("void"))
            PrintReservations::voidPrinted(found.first().reservation.id, voidReason, kMoment);
        else if (decision == QStringLiteral("record"))
            PrintReservations::recordAsPrinted(found.first().reservation.id);
        QCOMPARE(historyRows(b.entry), rows);
        QCOMPARE(VoidedRecords::of(b.entry.historyTable).value(2).reason, voidReason);
        // Settled once: asking again finds nothing more to do, except a job still waiting.
        QCOMPARE(PrintReservations::settleOrphans().size(), state == int(PrintJobState::Queued) ? 1 : 0);
        // The real PDF printer is put back before the last print.
        Printing::install(std::make_unique<PdfPrinting>(QDir::tempPath()));
        // The numbers it took are never taken again.
        QCOMPARE(PrintAndRecord(b.entry, b.bill, 0, kMoment, [](QString*) { return 1; }).historyNumber, 3);
    }

    void aReprintRecordsTheNextNumberAndCanVoidTheOldRecord() {
        PrintedBill b = printedBill(2);
        // A stored record is read back with its values by item name. An unknown number such as 99
        // gives no record.
        const std::optional<HistoryRecord> old = ReadHistoryRecord(b.entry.historyTable, 1);
        QVERIFY(old);
        QCOMPARE(old->values.value(u8("金额")), QStringLiteral("100"));
        QVERIFY(!ReadHistoryRecord(b.entry.historyTable, 99));

        FilledBill again = LoadWorkingBill(96);
        for (int i = 0; i < again.count(); ++i)
            again.values[i] = old->values.value(again.items.at(i).name);
        // Only the remembered numbers are loaded, so 编号 moves on to "0003" after the two earlier
        // prints.
        LoadRememberedItems(b.entry.autoTable, again, Remembered::NumbersOnly);
        QCOMPARE(again.values.at(again.indexOf(u8("编号"))), QStringLiteral("0003"));
        PrintExtras extras;
        // alsoRecord runs with a recorded print: the reprint is stored as 3 and record 1 is voided
        // with "重打".
        extras.alsoRecord = [&] { VoidedRecords::mark(b.entry.historyTable, {1}, u8("重打"), kMoment); };
        QCOMPARE(PrintAndRecord(
                     b.entry, again, old->currency, kMoment, [](QString*) { return true; }, extras)
                     .kind,
                 PrintOutcome::Recorded);
        const HistoryListing list = listing(b.entry);
        QCOMPARE(list.numbers, (QList<qint64>{1, 2, 3}));
        QVERIFY(list.isVoided(0));
        QCOMPARE(list.rows.at(2).at(list.header.indexOf(u8("编号"))), QStringLiteral("0003"));

        // A refused reprint voids nothing either.
        VoidedRecords::unmark(b.entry.historyTable, {1});
        // The print callback refuses this print, so nothing is recorded and alsoRecord leaves
        // record 1 unvoided.
        PrintAndRecord(
            b.entry, again, 0, kMoment, [](QString*) { return false; }, extras);
        QVERIFY(VoidedRecords::of(b.entry.historyTable).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVoidedRecords)
#include "tst_voidedrecords.moc"
