// Several desks on one shared PostgreSQL store: a whole store copied there and back, two desks
// printing the same bill at once, pictures and reference records seen by every desk, and a change
// another operator saved first. Needs the test server (TARVEL_TEST_PG_URL); the test makes its own
// shared and embedded stores, so it runs once.
#include "exchange/StoreCopy.h"
#include "issuing/BlankLeaves.h"
#include "issuing/PrintRecords.h"
#include "issuing/PrintReservations.h"
#include "platform/AppPaths.h"
#include "query/AuditQuery.h"
#include "reference/ReferenceTable.h"
#include "reference/TableChangedError.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
bool chainBroken() {
    bool broken = true;
    AuditQuery::chainState(&broken);
    return broken;
}
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

const QString kPicturePath = QStringLiteral("图象数据格式");

// Every table of the current store with its rows in natural order; picture paths are compared by
// file name, as each folder keeps its pictures below itself.
QMap<QString, QList<QVariantList>> storeContents() {
    const QSqlDatabase db = Database::get(Db::Bill);
    QMap<QString, QList<QVariantList>> tables;
    for (const QString& t : Sql::tableNames(db)) {
        if (t == BillStore::pictureTable())
            continue;
        const int path = int(Sql::columnNames(db, t).indexOf(kPicturePath));
        QList<QVariantList> rows = Sql::allRows(db, t);
        for (QVariantList& r : rows) {
            for (QVariant& v : r)
                v = v.isNull() ? QVariant() : QVariant(v.toString());
            if (path >= 0)
                r[path] = r.at(path).toString().section(QLatin1Char('/'), -1);
        }
        tables.insert(t, rows);
    }
    return tables;
}

QMap<QString, QByteArray> pictures() {
    QMap<QString, QByteArray> bytes;
    BillStore store;
    for (const MainItemFlag& e : store.allBillEntries()) {
        QFile f(BillStore::resolvePicturePath(store.storedPicturePath(e)));
        if (f.open(QIODevice::ReadOnly))
            bytes.insert(e.billName, f.readAll());
    }
    return bytes;
}

QString writePicture(const QByteArray& bytes) {
    const QString path = BillStore::newPictureFileName();
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A bill with an automatic number and a picture, on the current store.
MainItemFlag addNumberedBill(BillStore& store, const QString& name, const QByteArray& picture) {
    fillWorkingTemplate(name, {{u8("金额"), 8, true, true}, {u8("编号"), 16, true, false}}, 0,
                        writePicture(picture));
    MainItemFlag e = store.createBillFromWorkingTemplate(0, name);
    store.changeTypeCount(0, 1);
    return e;
}
// The bill above whose next automatic number is 00000001, the store's connections closed for the
// desks that print it.
MainItemFlag billNumberedFromOne() {
    BillStore store;
    store.ensureBillTypeTable();
    const MainItemFlag e = addNumberedBill(store, u8("转帐支票"), "BM");
    store.loadWorkingTemplate(e);
    FilledBill first = LoadWorkingBill(96);
    first.values[1] = QStringLiteral("00000001");
    SaveRememberedItems(e.autoTable, first);
    Database::closeThreadConnections();
    return e;
}
} // namespace

class TestSharedStore : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (testingSharedStore())
            QSKIP("makes its own shared stores");
        REQUIRE_TEST_SERVER();
    }

    void copiedThereAndBackIsTheSame() {
        TempAppFolder source;
        const QString sourceHome = AppPaths::home();
        BillStore store;
        store.ensureBillTypeTable();
        for (int i = 1; i <= 30; ++i) {
            const MainItemFlag e =
                addNumberedBill(store, u8("票据%1").arg(i), QByteArray("BM-") + QByteArray::number(i));
            store.loadWorkingTemplate(e);
            FilledBill bill = LoadWorkingBill(96);
            bill.values[0] = QStringLiteral("%1.05").arg(i);
            RecordPrintedBill(e, bill, 0, QDateTime(QDate(2026, 1, i % 28 + 1), QTime(9, 0)));
        }
        ReferenceTable units(u8("业务单位"));
        units.append({u8("单位名称"), u8("识别码")}, {u8("北京'甲\"公司"), u8("BJ")});
        units.append({u8("单位名称"), u8("识别码")}, {u8("上海乙公司"), QString()});
        const auto contents = storeContents();
        const auto bytes = pictures();
        QCOMPARE(bytes.size(), 30);

        TempAppFolder shared(TempAppFolder::Store::Shared);
        const QString url = shared.storeUrl();
        TempAppFolder back;
        AppPaths::setHome(sourceHome);
        QCOMPARE(StoreCopy::copy(QString(), url).bills, 30);
        // A store that is not empty takes no copy.
        QVERIFY_THROWS_EXCEPTION(StoreError, StoreCopy::copy(QString(), url));
        // Another desk sees the bills and pictures it never had in its folder.
        AppPaths::setHome(back.path());
        Database::closeThreadConnections();
        Database::setStoreUrl(url);
        QCOMPARE(pictures(), bytes);
        QCOMPARE(BillStore().allBillEntries().size(), 30);

        QTemporaryDir third;
        AppPaths::setHome(third.path());
        AppPaths::ensureFolders();
        StoreCopy::copy(url, QString());
        // The audit log came along whole and tells each copy after what it held.
        QMap<QString, QList<QVariantList>> copied = storeContents();
        const QList<QVariantList> log = copied.take(AuditLog::table());
        QMap<QString, QList<QVariantList>> expected = contents;
        const QList<QVariantList> logBefore = expected.take(AuditLog::table());
        QCOMPARE(copied, expected);
        QCOMPARE(log.mid(0, logBefore.size()), logBefore);
        QCOMPARE(log.size(), logBefore.size() + 2);
        for (const AuditLog::Entry& e : AuditLog::entries().mid(logBefore.size()))
            QCOMPARE(e.action, u8("复制数据库"));
        QVERIFY2(!chainBroken(), qPrintable(AuditQuery::chainState()));
        QCOMPARE(pictures(), bytes);
        AppPaths::setHome(sourceHome);
    }

    // Two desks print 100 bills each of a bill with two books of blank leaves: every print takes a
    // leaf of its own, in order, and the second book is used once the first is used up.
    void twoDesksPrintingAtOnceGetDistinctNumbers() {
        TempAppFolder shared(TempAppFolder::Store::Shared);
        const MainItemFlag e = billNumberedFromOne();
        BlankLeaves::addBook(e.historyTable, QStringLiteral("0101"), QStringLiteral("00007901"), 150,
                             QStringLiteral("2026-12-01"));
        BlankLeaves::addBook(e.historyTable, QStringLiteral("0101"), QStringLiteral("00009001"), 60,
                             QStringLiteral("2026-12-02"));
        Database::closeThreadConnections();

        const QString helper =
            QCoreApplication::applicationDirPath() + QStringLiteral("/print_on_shared_store");
        QTemporaryDir deskA;
        QTemporaryDir deskB;
        QProcess a;
        QProcess b;
        a.start(helper, {deskA.path(), shared.storeUrl(), e.billName, QStringLiteral("100")});
        b.start(helper, {deskB.path(), shared.storeUrl(), e.billName, QStringLiteral("100")});
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForFinished(300000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }

        const QSqlDatabase db = Database::get(Db::Bill);
        QSqlQuery rows =
            Sql::exec(db, QStringLiteral("SELECT \"HistoryNumber\", %1 FROM %2 ORDER BY \"HistoryNumber\"")
                              .arg(Sql::q(u8("编号")), Sql::q(e.historyTable)));
        QSet<QString> numbers;
        qint64 expected = 0;
        while (rows.next()) {
            QCOMPARE(rows.value(0).toLongLong(), ++expected);
            numbers.insert(rows.value(1).toString());
        }
        QCOMPARE(expected, 200);
        // The automatic numbers went out one each, consecutively.
        QCOMPARE(numbers.size(), 200);
        QVERIFY(numbers.contains(QStringLiteral("00000001")));
        QVERIFY(numbers.contains(QStringLiteral("00000200")));

        // Each record on a leaf of its own; the leaves left are the last ten of the second book.
        QSet<qint64> onLeaves;
        QSet<QString> serials;
        for (const BlankLeaves::Leaf& leaf : BlankLeaves::leaves(e.historyTable, BlankLeaves::issued())) {
            onLeaves.insert(leaf.historyNumber);
            serials.insert(leaf.serial);
        }
        QCOMPARE(onLeaves.size(), 200);
        QCOMPARE(serials.size(), 200);
        QVERIFY(!onLeaves.contains(0));
        const QList<BlankLeaves::Leaf> unused = BlankLeaves::leaves(e.historyTable, BlankLeaves::unused());
        QCOMPARE(unused.size(), 10);
        QCOMPARE(unused.constFirst().serial, QStringLiteral("00009051"));
        QCOMPARE(BlankLeaves::leaves(e.historyTable).size(), 210);
    }

    // Ten desks print at once; one is killed while it holds the numbering lock, another after its
    // job went to the printer and before its record. No number goes on two papers, the print that
    // reached the printer is recorded by a desk that finds it unsettled, and with the lock held
    // only while numbers are taken, desks print side by side: their jobs are in the printers at the
    // same time.
    void desksKilledWhilePrintingNeverShareANumber() {
        TempAppFolder shared(TempAppFolder::Store::Shared);
        const MainItemFlag e = billNumberedFromOne();

        const QString helper =
            QCoreApplication::applicationDirPath() + QStringLiteral("/print_on_shared_store");
        QTemporaryDir desks;
        const auto startDesk = [&](QProcess& p, int desk, int count, int jobMs, const char* killAt,
                                   bool waitForGo = false) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (killAt)
                env.insert(QStringLiteral("TARVEL_TEST_KILL_AT"), QString::fromLatin1(killAt));
            if (waitForGo)
                env.insert(QStringLiteral("DESK_WAIT_FOR_GO"), QStringLiteral("1"));
            p.setProcessEnvironment(env);
            const QString home = desks.filePath(QString::number(desk));
            QDir().mkpath(home);
            p.start(helper,
                    {home, shared.storeUrl(), e.billName, QString::number(count), QString::number(jobMs)});
        };
        std::vector<std::unique_ptr<QProcess>> running;
        for (int desk = 0; desk < 10; ++desk) {
            running.push_back(std::make_unique<QProcess>());
            const char* killAt = desk == 3 ? "reserving" : desk == 6 ? "accepted" : nullptr;
            startDesk(*running.back(), desk, 10, 5, killAt);
        }
        int recorded = 0;
        for (int desk = 0; desk < 10; ++desk) {
            QProcess& p = *running.at(desk);
            QVERIFY(p.waitForFinished(300000));
            if (desk == 3 || desk == 6) {
                QCOMPARE(p.exitStatus(), QProcess::CrashExit);
                continue;
            }
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            recorded += 10;
        }
        // The killed desk's printed bill is settled by the next print on this computer.
        QProcess last;
        startDesk(last, 10, 1, 0, nullptr);
        QVERIFY(last.waitForFinished(60000));
        QVERIFY2(last.exitCode() == 0, last.readAllStandardError().constData());
        recorded += 2;

        const QSqlDatabase db = Database::get(Db::Bill);
        QSqlQuery rows = Sql::exec(db, QStringLiteral("SELECT \"HistoryNumber\", %1 FROM %2")
                                           .arg(Sql::q(u8("编号")), Sql::q(e.historyTable)));
        QSet<qint64> historyNumbers;
        QSet<QString> papers;
        int count = 0;
        while (rows.next()) {
            ++count;
            historyNumbers.insert(rows.value(0).toLongLong());
            papers.insert(rows.value(1).toString());
        }
        QCOMPARE(count, recorded);
        QCOMPARE(historyNumbers.size(), recorded);
        QCOMPARE(papers.size(), recorded);
        QCOMPARE(PrintReservations::all(PrintReservations::printing()).size(), 0);
        QCOMPARE(PrintReservations::all(PrintReservations::recovered()).size(), 1);
        Database::closeThreadConnections();

        // Four desks started together, 10 bills of 50 ms each: the numbering lock is held only while
        // numbers are reserved, so the desks' jobs are in their printers at the same time. Timed
        // against one desk for the log; the overlap is what is checked, as it does not depend on how
        // loaded the machine is.
        QElapsedTimer clock;
        clock.start();
        QProcess alone;
        startDesk(alone, 20, 40, 50, nullptr);
        QVERIFY(alone.waitForFinished(300000));
        QCOMPARE(alone.exitCode(), 0);
        const qint64 oneDesk = clock.elapsed();
        std::vector<std::unique_ptr<QProcess>> four;
        for (int desk = 0; desk < 4; ++desk) {
            four.push_back(std::make_unique<QProcess>());
            startDesk(*four.back(), 30 + desk, 10, 50, nullptr, true);
        }
        for (auto& p : four) {
            QVERIFY(p->waitForReadyRead(60000));
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        clock.restart();
        for (auto& p : four)
            p->write("go\n");
        for (auto& p : four)
            QVERIFY(p->waitForBytesWritten(10000));
        QList<std::pair<qint64, int>> edges; // +1 where a job enters its printer, -1 where it leaves
        for (auto& p : four) {
            QVERIFY(p->waitForFinished(300000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
                if (line.startsWith("job ")) {
                    const QList<QByteArray> times = line.split(' ');
                    edges << std::pair{times.at(1).toLongLong(), 1}
                          << std::pair{times.at(2).toLongLong(), -1};
                }
        }
        const qint64 fourDesks = clock.elapsed();
        QCOMPARE(edges.size(), 80);
        std::sort(edges.begin(), edges.end());
        int inPrinters = 0;
        int mostAtOnce = 0;
        for (const auto& [when, change] : edges)
            mostAtOnce = std::max(mostAtOnce, inPrinters += change);
        qInfo("40 bills: one desk %lld ms, four desks %lld ms, at most %d jobs at once", oneDesk, fourDesks,
              mostAtOnce);
        QVERIFY2(mostAtOnce >= 2, qPrintable(QStringLiteral("%1 job at a time").arg(mostAtOnce)));
    }

    void aChangeSavedFirstIsNeverOverwritten() {
        TempAppFolder shared(TempAppFolder::Store::Shared);
        ReferenceTable units(u8("业务单位"));
        const QStringList cols{u8("单位名称"), u8("开户银行")};
        const qint64 id = units.append(cols, {u8("甲公司"), u8("工行")});
        const QStringList listed = units.recordWithId(id, cols).values;

        // Operator one saves first; operator two still shows the record as it was.
        QVERIFY(units.replaceAt(0, id, cols, {u8("甲公司"), u8("建行")}, cols, listed));
        QVERIFY_THROWS_EXCEPTION(TableChangedError,
                                 units.replaceAt(0, id, cols, {u8("甲公司"), u8("农行")}, cols, listed));
        QVERIFY_THROWS_EXCEPTION(TableChangedError, units.removeAt(0, id, cols, listed));
        QCOMPARE(units.recordWithId(id, cols).values, (QStringList{u8("甲公司"), u8("建行")}));
    }

    void itemNamesTheServerWouldCutAreRefused() {
        TempAppFolder shared(TempAppFolder::Store::Shared);
        BillStore store;
        store.ensureBillTypeTable();
        const QString longest = QString(21, QChar(0x91d1));
        addFixtureBill(store, 0, u8("甲"), {{longest, 0, true, false}});
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 addFixtureBill(store, 0, u8("乙"), {{longest + u8("额"), 0, true, false}}));
        QCOMPARE(store.allBillEntries().size(), 1);
    }

    void storeUrlsAreCheckedBeforeUse_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "postgresql://db.example:5433/bills?user=ops" << true;
        QTest::newRow("options quoted")
            << "postgresql://h/bills?sslmode=require&options=-csearch_path%3Dx" << true;
        QTest::newRow("password in the address") << "postgresql://ops:secret@h/bills" << false;
        QTest::newRow("password option") << "postgresql://h/bills?password=secret" << false;
        QTest::newRow("another scheme") << "mysql://h/bills" << false;
        QTest::newRow("no database") << "postgresql://h/" << false;
        QTest::newRow("option breaking out") << "postgresql://h/bills?a%3Db=c" << false;
    }

    void storeUrlsAreCheckedBeforeUse() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(Database::parseStoreUrl(url).error.isEmpty(), accepted);
    }
};

QTEST_GUILESS_MAIN(TestSharedStore)
#include "tst_sharedstore.moc"
