/*
 * Tests the system backup: SaveBackUpThread writes the store into a file that holds a tag, a
 * length-prefixed database image and then picture records, and LoadBackUpThread or
 * LoadInfoBackUpThread read such a file back into a store. Each test builds its stores inside
 * TempAppFolder scopes, so a source store is gone before its backup is imported into a fresh
 * folder. Each worker runs through runOnThread, where an empty result means success and any text
 * is the error. Failure cases compare storeSnapshot before and after, showing that a refused
 * import or a failed export changes nothing, and byte damage is made with lengthAt and putLength
 * on the file as read back.
 */
#include "exchange/BackupFile.h"
#include "exchange/BackupFixture.h"
#include "exchange/LoadBackUpThread.h"
#include "exchange/LoadInfoBackUpThread.h"
#include "exchange/SaveBackUpThread.h"
#include "issuing/Approval.h"
#include "issuing/BlankLeaves.h"
#include "issuing/HistoryQuery.h"
#include "query/AuditQuery.h"
#include "store/AuditLog.h"
#include "store/Schema.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

using namespace backupfixture;

namespace {
// Reports whether the audit chain is broken, as chainState leaves its flag.
bool chainBroken() {
    // Starts at true, so the chain counts as broken unless chainState writes false into the flag.
    bool broken = true;
    AuditQuery::chainState(&broken);
    return broken;
}

// Reads the four bytes at offset as an unsigned little-endian number; for example the bytes 10 20
// 00 00 (hex) give 0x2010, which is 8208. The caller must make sure offset + 4 is within the file.
quint32 lengthAt(const QByteArray& file, qsizetype offset) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(uchar(file.at(offset + i))) << (8 * i);
    return v;
}

// The inverse of lengthAt: writes v into the four bytes at offset, lowest byte first, overwriting
// what was there.
void putLength(QByteArray& file, qsizetype offset, quint32 v) {
    for (int i = 0; i < 4; ++i)
        file[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Runs an export of the current store to path on a worker thread; clear also empties the store
// once the backup is written. An empty result means success.
QString exportStore(const QString& path, bool clear = false) {
    SaveBackUpThread worker(path, clear);
    return runOnThread(worker);
}

// A backup of the sample store, made in a folder of its own that is gone afterwards.
QString exportSampleStore(const QString& path) {
    // Declared first so it is destroyed last: the store and the export finish inside the folder,
    // and the folder is then removed.
    const TempAppFolder source;
    BillStore store;
    fillSampleStore(store);
    return exportStore(path);
}

// Gives the stored picture path of the named bill of that type. A bill that does not exist gives a
// marker text rather than an empty string, so a missing bill never passes a check that expects no
// picture.
QString pictureOf(const BillStore& store, int typeIndex, const QString& name) {
    for (const MainItemFlag& e : store.billEntriesOfType(typeIndex))
        if (e.billName == name)
            return store.storedPicturePath(e);
    return QStringLiteral("<no bill>");
}

// Files of this process may not grow beyond a size while it lives: a disk that fills up.
// An input order kept beside a bill, with a name no item has (kept as it is).
const QStringList kWireOrder{QStringLiteral("金额"), QStringLiteral("不存在的项目"),
                             QStringLiteral("收款人")};

// Lowers this process's soft limit on file size for as long as the object lives, so that writes
// past the limit fail as if the disk were full. The old limit and signal handler are put back on
// destruction.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // With SIGXFSZ ignored, a write past the limit fails with an error the code under test can
        // report, instead of the signal ending the test process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        // Only the soft limit changes; the hard limit stays as it was, so the destructor is
        // allowed to raise the soft limit again.
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first and then the handler, so that no write can go past a lowered limit
    // while the signal is still ignored.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    // Not copyable: two copies would each restore the saved limit and handler.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

// Imports the backup, which must fail and leave the store, its pictures and tmp/ exactly as they
// were; *error gets the message.
void importFailsLeavingStore(const QString& path, QString* error = nullptr) {
    // Taken before the import so that any change the failed import leaves in the store, its
    // pictures or tmp/ shows as a difference.
    const QString before = storeSnapshot();
    LoadBackUpThread worker(path);
    const QString message = runOnThread(worker);
    // The message is handed out before the checks, so a caller can print it even when the checks
    // fail.
    if (error)
        *error = message;
    QVERIFY(!message.isEmpty());
    QCOMPARE(storeSnapshot(), before);
}

// Returns the named bill of that type, or a default-constructed entry when there is none.
MainItemFlag entryOf(const BillStore& store, int typeIndex, const QString& name) {
    for (const MainItemFlag& e : store.billEntriesOfType(typeIndex))
        if (e.billName == name)
            return e;
    return {};
}

} // namespace

class TestSystemBackup : public QObject {
    Q_OBJECT

private slots:
    // A store with reference records but no bills still exports to a valid file and imports its
    // references.
    void backupWithoutBills() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("empty.SBF"));
        QByteArray file;
        {
            // Scoped, so the source folder and its store are gone before the file is imported
            // below.
            TempAppFolder app;
            BillStore store;
            store.ensureBillTypeTable();
            Sql::insertRow(bill(), QStringLiteral("票据用途"), {QStringLiteral("用途")},
                           {QStringLiteral("工资")});
            QCOMPARE(exportStore(path), QString());
            file = readAll(path);
        }
        // Tag, length, image and not a byte more: no bill, no picture record.
        QCOMPARE(file.left(6), QByteArray("B0.002"));
        // The image length sits just after the six-byte tag. With a length of, say, 20480, the
        // whole file must be exactly 20490 bytes.
        const quint32 length = lengthAt(file, 6);
        QCOMPARE(file.size(), qsizetype(10 + length));
        QVERIFY(file.mid(10).startsWith("SQLite format 3"));

        // Its reference records are imported although it holds no bill.
        TempAppFolder target;
        LoadBackUpThread worker(path);
        QCOMPARE(runOnThread(worker), QString());
        QCOMPARE(worker.counts().added, 0);
        const QList<QVariantList> purposes = rowsWithoutKey(QStringLiteral("票据用途"));
        QCOMPARE(purposes.size(), 1);
        QCOMPARE(purposes.constFirst().constFirst().toString(), QStringLiteral("工资"));
        // After an import no working copy of the backup's database is left in the app folder.
        QVERIFY(!QFile::exists(AppPaths::backupStoreFile()));
    }

    // Exports a filled store with a placement, an approval rule and an input order on one bill,
    // imports it into an empty store, and checks that every table, picture and setting comes back
    // unchanged.
    void roundTripIntoEmptyStore() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("all.SBF"));
        TempAppFolder source;
        BillStore sourceStore;
        const QList<SampleBill> bills = fillSampleStore(sourceStore);
        sourceStore.setPlacement(entryOf(sourceStore, 2, QStringLiteral("电汇凭证")), Placement::Exact);
        Approval::Rule rule;
        rule.enabled = true;
        // The limit is stored as "9000" here and comes back as "9000.00" after the round trip, as
        // the check at the end of this test shows.
        rule.limits.insert(1, QStringLiteral("9000"));
        Approval::setRule(entryOf(sourceStore, 2, QStringLiteral("电汇凭证")).historyTable,
                          QStringLiteral("电汇凭证"), rule);
        sourceStore.setInputOrder(entryOf(sourceStore, 2, QStringLiteral("电汇凭证")), kWireOrder);
        QCOMPARE(exportStore(path), QString());
        // The image is marked as a database without a write-ahead log, so that it opens as one file.
        QCOMPARE(readAll(path).mid(10 + 18, 2), QByteArray("\x01\x01", 2));
        // The source rows are read now, while the source store is still current, so that they can
        // be compared with the copies later.
        const MainItemFlag wire = entryOf(sourceStore, 2, QStringLiteral("电汇凭证"));
        const QList<QVariantList> history = Sql::allRows(bill(), wire.historyTable);
        const QList<QVariantList> preBills = Sql::allRows(bill(), wire.preBillTable);
        const QList<QVariantList> items = Sql::allRows(bill(), wire.itemTable);
        QMap<QString, QList<QVariantList>> references;
        for (const QString& t : BillStore::referenceTables())
            references[t] = rowsWithoutKey(t);

        TempAppFolder target;
        BillStore store;
        store.ensureBillTypeTable();
        LoadBackUpThread worker(path);
        qint64 lastDone = -1;
        qint64 lastTotal = 0;
        // Direct connection: the lambda runs on the worker's thread as each signal is emitted, so
        // the last values are in place when runOnThread returns, without this thread's event loop.
        connect(
            &worker, &Worker::progress, this, [&](qint64 d, qint64 t) { lastDone = d, lastTotal = t; },
            Qt::DirectConnection);
        QCOMPARE(runOnThread(worker), QString());
        QCOMPARE(worker.counts().added, 4);
        QCOMPARE(worker.counts().merged, 0);
        // A total above zero with done equal to total shows that progress reached its end.
        QVERIFY(lastTotal > 0 && lastDone == lastTotal);

        // The user type at index 10 is known here by its name only: it is appended and counted.
        store.reloadTypeNames();
        QStringList types = Schema::defaultTypeNames();
        types << QStringLiteral("自定义二");
        QCOMPARE(store.typeNames(), types);
        // The bill of user type 10 is counted under index 9 here, the appended name's place in
        // this store.
        QCOMPARE(store.typeBillCount(9), 1);
        QCOMPARE(store.typeBillCount(0), 1);
        QCOMPARE(store.typeBillCount(1), 1);
        QCOMPARE(store.typeBillCount(2), 1);
        QCOMPARE(store.allBillEntries().size(), 4);

        for (const SampleBill& b : bills) {
            // The same mapping as above, from 10 to 9, so each sample bill is looked up where the
            // import put it.
            const int type = b.typeIndex == 10 ? 9 : b.typeIndex;
            const QString picture = pictureOf(store, type, b.name);
            // A sample bill without a picture must come back with no picture path. The others must
            // sit in this store's picture folder with the same bytes.
            if (b.picture.isEmpty()) {
                QCOMPARE(picture, QString());
            } else {
                QCOMPARE(QFileInfo(picture).path() + QLatin1Char('/'), AppPaths::pictureDir());
                QCOMPARE(readAll(picture), b.picture);
            }
        }
        const MainItemFlag copy = entryOf(store, 2, QStringLiteral("电汇凭证"));
        for (const MainItemFlag& e : store.allBillEntries()) {
            // Only the wire bill carries Exact and the input order; all the others stay Classic
            // with no order, so the settings did not spread to other bills.
            QCOMPARE(e.placement, e.billName == copy.billName ? Placement::Exact : Placement::Classic);
            QCOMPARE(e.inputOrder, e.billName == copy.billName ? kWireOrder : QStringList());
        }
        QCOMPARE(Sql::allRows(bill(), copy.historyTable), history);
        QCOMPARE(Sql::allRows(bill(), copy.preBillTable), preBills);
        QCOMPARE(Sql::allRows(bill(), copy.itemTable), items);
        QCOMPARE(Sql::rowCount(bill(), copy.autoTable), 1);
        for (const QString& t : BillStore::referenceTables())
            QCOMPARE(rowsWithoutKey(t), references.value(t));
        // The bill's approval rule comes along.
        QCOMPARE(Approval::ruleOf(copy.historyTable).limits,
                 (QMap<int, QString>{{1, QStringLiteral("9000.00")}}));
        QVERIFY(!QFile::exists(AppPaths::backupStoreFile()));
    }

    // An empty store is made from the backup's database as a whole, but only what the program
    // itself makes may come along; anything else sends the import the way of one table at a time,
    // which creates the tables afresh.
    void importIntoEmptyStoreTakesOnlyTheProgramsOwnObjects_data() {
        // Each row adds one kind of object to the source store before the export. In extra, %1
        // stands for the wire bill's history table and %2 for its auto table; a newline separates
        // statements.
        QTest::addColumn<QString>("extra");
        QTest::newRow("nothing else") << "";
        QTest::newRow("trigger")
            << "CREATE TRIGGER \"t\" AFTER INSERT ON %2 BEGIN DELETE FROM \"联系人\"; END";
        QTest::newRow("view") << "CREATE VIEW \"v\" AS SELECT 1";
        QTest::newRow("index of its own") << "CREATE INDEX \"i\" ON %1 (\"金额\")";
        QTest::newRow("unknown table") << "CREATE TABLE \"杂项\" (\"a\" TEXT)";
        QTest::newRow("constraint in a bill table")
            << "DROP TABLE %2\nCREATE TABLE %2 (\"ID\" INTEGER PRIMARY KEY, \"编号\" VARCHAR(255) CHECK "
               "(\"编号\" <> 'A9'))";
    }

    // The trigger would empty the contacts table on an insert, and the CHECK would refuse the
    // value A9. The insert at the end shows that neither came along.
    void importIntoEmptyStoreTakesOnlyTheProgramsOwnObjects() {
        QFETCH(QString, extra);
        // Skipped on a shared store, since the empty-store path this test needs is not taken
        // there.
        SKIP_ON_SHARED_STORE();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("all.SBF"));
        QList<QVariantList> history;
        {
            TempAppFolder source;
            BillStore store;
            fillSampleStore(store);
            const MainItemFlag wire = entryOf(store, 2, QStringLiteral("电汇凭证"));
            // The index a listing of the history gives the table.
            Sql::exec(bill(), historyDateIndexDefinition(bill(), wire.historyTable));
            // The constraint row needs two statements, a drop and a create, so the text is split
            // at newlines; an empty extra gives no statements.
            for (const QString& statement : extra.arg(Sql::q(wire.historyTable), Sql::q(wire.autoTable))
                                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                Sql::exec(bill(), statement);
            history = Sql::allRows(bill(), wire.historyTable);
            store.setPlacement(wire, Placement::Exact);
            BlankLeaves::addBook(wire.historyTable, QStringLiteral("6222"), QStringLiteral("0001"), 3,
                                 QStringLiteral("2026-12-01"));
            BlankLeaves::setReminderThreshold(wire.historyTable, 2);
            store.setInputOrder(wire, kWireOrder);
            QCOMPARE(exportStore(path), QString());
        }
        TempAppFolder target;
        BillStore store;
        LoadBackUpThread worker(path);
        QCOMPARE(runOnThread(worker), QString());
        QCOMPARE(worker.counts().added, 4);
        // Five reference records came in, whichever way the store was built.
        QCOMPARE(worker.counts().references, 5);
        // Pictures copied before the import turned to creating the tables one by one are not left
        // behind beside the ones the store points at.
        QCOMPARE(QDir(AppPaths::pictureDir()).entryList(QDir::Files).size(), 3);
        const MainItemFlag wire = entryOf(store, 2, QStringLiteral("电汇凭证"));
        QCOMPARE(Sql::allRows(bill(), wire.historyTable), history);
        QCOMPARE(Sql::rowCount(bill(), wire.autoTable), 1);
        // Either way the bill keeps its placement, its input order, its books and its reminder of
        // blank leaves.
        QCOMPARE(wire.placement, Placement::Exact);
        QCOMPARE(wire.inputOrder, kWireOrder);
        QCOMPARE(BlankLeaves::leaves(wire.historyTable).size(), 3);
        QCOMPARE(BlankLeaves::reminderThreshold(wire.historyTable), 2);

        // Gathers the sql of every schema object that is not a table, plus any table with a CHECK
        // or the unknown table.
        QStringList objects;
        QSqlQuery schema = Sql::exec(bill(), QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
        while (schema.next()) {
            const QString type = schema.value(0).toString();
            const QString sql = schema.value(2).toString();
            if (type != QLatin1String("table") || sql.contains(QLatin1String("CHECK")) ||
                schema.value(1).toString() == QLatin1String("杂项"))
                objects << sql;
        }
        // With nothing extra, the whole database is taken and keeps just the history date index.
        // With any extra, the tables are created afresh and none of these objects, not even that
        // index, is present.
        if (extra.isEmpty())
            QCOMPARE(objects, QStringList{historyDateIndexDefinition(bill(), wire.historyTable)});
        else
            QCOMPARE(objects, QStringList());
        // The store takes new records as any other.
        Sql::insertRow(bill(), wire.autoTable, {QStringLiteral("编号")}, {QStringLiteral("A9")});
        // Exactly one contact is left, so no trigger deleted the contacts when the auto table got
        // its row.
        QCOMPARE(Sql::rowCount(bill(), QStringLiteral("联系人")), 1);
    }

    // An import into an empty store that fails on its pictures must leave that store without a
    // single bill.
    void failingImportIntoEmptyStoreLeavesItEmpty() {
        SKIP_ON_SHARED_STORE();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("all.SBF"));
        QCOMPARE(exportSampleStore(path), QString());
        TempAppFolder target;
        BillStore store;
        store.ensureBillTypeTable();
        // No picture can be written: the picture folder is a file.
        const QString pictures = AppPaths::pictureDir();
        QVERIFY(QDir(pictures).removeRecursively());
        // pictureDir ends in a slash; dropping it gives the folder's own path, where a plain file
        // now stands, so no picture can be written.
        writeAll(pictures.chopped(1), "x");
        importFailsLeavingStore(path);
        QCOMPARE(Sql::rowCount(bill(), BillStore::masterTable()), 0);
    }

    // Importing a store's own backup into that same store merges all four bills and adds none.
    void importIntoSameStoreMergesEveryBill() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("same.SBF"));
        TempAppFolder app;
        BillStore store;
        fillSampleStore(store);
        QCOMPARE(exportStore(path), QString());
        const QString picturesBefore =
            QDir(AppPaths::pictureDir()).entryList(QDir::Files).join(QLatin1Char(','));
        const MainItemFlag cash = entryOf(store, 0, QStringLiteral("现金支票"));

        LoadBackUpThread worker(path);
        QCOMPARE(runOnThread(worker), QString());
        QCOMPARE(worker.counts().added, 0);
        QCOMPARE(worker.counts().merged, 4);
        QCOMPARE(store.allBillEntries().size(), 4);
        QCOMPARE(store.typeBillCount(0), 1);
        // Appended history rows are numbered after the existing ones.
        QList<qint64> numbers;
        for (const QVariantList& r : Sql::allRows(bill(), cash.historyTable))
            numbers << r.at(0).toLongLong();
        // The cash bill's history numbers run on from 1 to 6: the appended rows get numbers after
        // the existing rows instead of keeping the numbers they had.
        QCOMPARE(numbers, (QList<qint64>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(Sql::rowCount(bill(), cash.preBillTable), 4);
        QCOMPARE(Sql::rowCount(bill(), cash.autoTable), 2);
        for (const QString& t : BillStore::referenceTables())
            QCOMPARE(Sql::rowCount(bill(), t), 2);
        // Merged bills keep their own pictures; none are written for them.
        QCOMPARE(QDir(AppPaths::pictureDir()).entryList(QDir::Files).join(QLatin1Char(',')), picturesBefore);
    }

    // Exporting with clearing writes the backup and then resets the store to default types with no
    // bills, references or pictures; the backup then restores them.
    void exportWithClearing() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("clear.SBF"));
        TempAppFolder app;
        BillStore store;
        fillSampleStore(store);
        SaveBackUpThread worker(path, true);
        QCOMPARE(runOnThread(worker), QString());
        QVERIFY(worker.backupWritten());

        store.ensureBillTypeTable();
        QCOMPARE(store.typeNames(), Schema::defaultTypeNames());
        QVERIFY(store.typesWithBills().isEmpty());
        QCOMPARE(Sql::rowCount(bill(), BillStore::masterTable()), 0);
        for (const QString& t : BillStore::referenceTables())
            QCOMPARE(Sql::rowCount(bill(), t), 0);
        // The history table of a sample bill is dropped, not just emptied.
        QVERIFY(!Sql::tableExists(bill(), QStringLiteral("H1His")));
        QVERIFY(QDir(AppPaths::pictureDir()).entryList(QDir::Files).isEmpty());

        // Everything that was cleared is in the backup.
        LoadBackUpThread load(path);
        QCOMPARE(runOnThread(load), QString());
        QCOMPARE(load.counts().added, 4);
        QCOMPARE(QDir(AppPaths::pictureDir()).entryList(QDir::Files).size(), 3);
    }

    void failedExportDoesNotClear_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("the store's own file") << "store";
    }

    // Whether the export fails at a folder that does not exist or at the store's own database
    // file, nothing is cleared and the store stays as it was.
    void failedExportDoesNotClear() {
        SKIP_ON_SHARED_STORE();
        QFETCH(QString, target);
        TempAppFolder app;
        BillStore store;
        fillSampleStore(store);
        QTemporaryDir out;
        // The row named store aims the backup at the store's database file itself; the other row
        // aims it into a folder that does not exist.
        const QString path = target == QLatin1String("store")
                                 ? AppPaths::billStoreFile()
                                 : out.filePath(QStringLiteral("no/such/folder/x.SBF"));
        const QString before = storeSnapshot();
        SaveBackUpThread worker(path, true);
        const QString error = runOnThread(worker);
        QVERIFY(!error.isEmpty());
        if (target == QLatin1String("store"))
            QVERIFY2(error.contains(QStringLiteral("系统数据库文件")), qPrintable(error));
        QVERIFY(!worker.backupWritten());
        QCOMPARE(storeSnapshot(), before);
    }

    // An export cut short by a full disk must keep the earlier backup at that path and the store,
    // and must leave no partial or temporary file behind.
    void exportCutShortKeepsTheOldFileAndTheStore() {
        TempAppFolder app;
        BillStore store;
        fillSampleStore(store);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("x.SBF"));
        QCOMPARE(exportStore(path), QString());
        const QByteArray old = readAll(path);
        const QString before = storeSnapshot();
        QString error;
        {
            // The last picture cannot be written whole.
            const FileSizeLimit limit(old.size() - 1);
            SaveBackUpThread worker(path, true);
            error = runOnThread(worker);
            QVERIFY(!worker.backupWritten());
        }
        QVERIFY2(error.contains(path), qPrintable(error));
        QCOMPARE(readAll(path), old);
        QCOMPARE(storeSnapshot(), before);
        // Hidden files are listed too, so that a leftover temporary file shows up even if its name
        // is hidden.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("x.SBF")});
        QCOMPARE(QDir(AppPaths::tmpDir()).entryList(QDir::Files), QStringList());
    }

    // A bill whose picture file is gone is named in the export's report, while the export still
    // succeeds and the other pictures survive.
    void missingPictureIsReportedNotFatal() {
        SKIP_ON_SHARED_STORE();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("x.SBF"));
        {
            TempAppFolder app;
            BillStore store;
            fillSampleStore(store);
            QVERIFY(QFile::remove(
                BillStore::resolvePicturePath(pictureOf(store, 0, QStringLiteral("现金支票")))));
            SaveBackUpThread worker(path, false);
            QCOMPARE(runOnThread(worker), QString());
            // Only the cash cheque lacks its picture, and the summary names it as well.
            QCOMPARE(worker.billsWithoutPicture(), QStringList{QStringLiteral("现金支票")});
            QVERIFY(worker.summary().contains(QStringLiteral("现金支票")));
        }
        TempAppFolder target;
        LoadBackUpThread worker(path);
        QCOMPARE(runOnThread(worker), QString());
        BillStore store;
        store.ensureBillTypeTable();
        QCOMPARE(pictureOf(store, 0, QStringLiteral("现金支票")), QString());
        QCOMPARE(readAll(pictureOf(store, 2, QStringLiteral("电汇凭证"))),
                 pictureBytes(QStringLiteral("电汇凭证"), true));
    }

    // An old backup is a bare database file with the picture bytes in a column of the bill's row.
    // The import turns that into a picture file and resets the old fields.
    void legacyBackup() {
        SKIP_ON_SHARED_STORE();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("legacy.SBF"));
        const QByteArray picture = pictureBytes(QStringLiteral("老支票"), true);
        {
            TempAppFolder source;
            BillStore store;
            store.ensureBillTypeTable();
            const MainItemFlag e = addFixtureBill(store, 0, QStringLiteral("老支票"));
            // The picture bytes go into the bill's picture column with an empty format, and the
            // background flag and type name are set so that the import has something to reset.
            Sql::exec(bill(),
                      QStringLiteral("UPDATE %1 SET \"图象数据\"=?, \"图象数据格式\"='', \"打印背景\"=1, "
                                     "\"票据类型名称\"='支票'")
                          .arg(Sql::q(e.typeTable)),
                      {picture});
            Sql::insertRow(bill(), e.historyTable, {QStringLiteral("打印日期")}, {QStringLiteral("x")});
            // An old backup is nothing but the database file.
            Sql::exec(bill(), QStringLiteral("VACUUM INTO ?"), {path});
        }
        TempAppFolder target;
        LoadBackUpThread worker(path);
        QCOMPARE(runOnThread(worker), QString());
        QCOMPARE(worker.counts().added, 1);
        BillStore store;
        store.ensureBillTypeTable();
        const MainItemFlag e = entryOf(store, 0, QStringLiteral("老支票"));
        const QList<QVariantList> page = Sql::allRows(bill(), e.typeTable);
        QCOMPARE(page.size(), 1);
        const QStringList cols = Sql::columnNames(bill(), e.typeTable);
        const QVariantList& row = page.constFirst();
        QCOMPARE(row.at(cols.indexOf(QStringLiteral("票据名称"))).toString(), QStringLiteral("老支票"));
        QCOMPARE(row.at(cols.indexOf(QStringLiteral("票据宽"))).toInt(), 2400);
        QCOMPARE(row.at(cols.indexOf(QStringLiteral("打印背景"))).toInt(), 0);
        QCOMPARE(row.at(cols.indexOf(QStringLiteral("票据类型名称"))).toString(), QString());
        // The picture column ends up empty and the format column holds the path of the picture
        // file, whose bytes match the old column.
        QVERIFY(row.at(cols.indexOf(QStringLiteral("图象数据"))).toByteArray().isEmpty());
        QCOMPARE(readAll(row.at(cols.indexOf(QStringLiteral("图象数据格式"))).toString()), picture);
        QCOMPARE(Sql::rowCount(bill(), e.historyTable), 1);
    }

    // A backup of a store made before the register of blank leaves, the audit log, the print
    // details, reservations and approvals, and before the bills' placement, reminder and input
    // order: its bill and records come in, and the store keeps a register and a log from then on.
    void backupOfAStoreFromBeforeTheRegisterAndTheLog() {
        // Skipped on a shared store, since it drops tables and columns from the store itself.
        SKIP_ON_SHARED_STORE();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("older.SBF"));
        {
            TempAppFolder source;
            BillStore store;
            store.ensureBillTypeTable();
            const MainItemFlag e = addFixtureBill(store, 0, QStringLiteral("旧支票"));
            Sql::insertRow(bill(), e.historyTable, {QStringLiteral("打印日期")}, {QStringLiteral("x")});
            // Drops the tables and master columns a store made before these features would lack;
            // DROP TABLE IF EXISTS allows for a table that is not present.
            for (const char* table :
                 {"打印经过", "票据纸", "票据本", "审计日志", "打印预留", "审核", "审核限额", "主管口令"})
                Sql::exec(bill(),
                          QStringLiteral("DROP TABLE IF EXISTS %1").arg(Sql::q(QString::fromUtf8(table))));
            for (const QString& column : {BillStore::placementColumn(), QStringLiteral("空白票据提醒"),
                                          BillStore::inputOrderColumn()})
                Sql::exec(bill(), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                                      .arg(Sql::q(BillStore::masterTable()), Sql::q(column)));
            Sql::exec(bill(), QStringLiteral("VACUUM INTO ?"), {path});
        }
        // The same backup is imported into an empty store and then into one that already holds a
        // bill, so both ways of importing are checked.
        for (const bool emptyTarget : {true, false}) {
            TempAppFolder target;
            if (!emptyTarget) {
                BillStore store;
                store.ensureBillTypeTable();
                addFixtureBill(store, 0, QStringLiteral("新支票"));
            }
            LoadBackUpThread worker(path);
            QCOMPARE(runOnThread(worker), QString());
            QCOMPARE(worker.counts().added, 1);
            BillStore store;
            store.ensureBillTypeTable();
            const MainItemFlag e = entryOf(store, 0, QStringLiteral("旧支票"));
            QCOMPARE(e.placement, Placement::Classic);
            QCOMPARE(Sql::rowCount(bill(), e.historyTable), 1);
            const QList<AuditLog::Entry> log = AuditLog::entries();
            QVERIFY(!log.isEmpty());
            // The import is logged as the latest audit entry, naming the backup file, and the
            // chain of the log stays unbroken.
            QCOMPARE(log.constLast().object, path);
            QVERIFY2(!chainBroken(), qPrintable(AuditQuery::chainState()));
            QVERIFY(BlankLeaves::books(e.historyTable).isEmpty());
        }
    }

    void damagedBackupIsRefused_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated inside the database") << "cutDatabase";
        QTest::newRow("truncated inside a picture") << "cutPicture";
        QTest::newRow("database length past the end") << "databaseLength";
        QTest::newRow("picture length past the end") << "pictureLength";
        QTest::newRow("bytes after the last picture") << "trailing";
        QTest::newRow("database image not a database") << "garbage";
        QTest::newRow("forged table name") << "forgedName";
        QTest::newRow("table of a bill missing") << "missingTable";
        QTest::newRow("view in place of a table") << "viewForTable";
        QTest::newRow("type index without a type") << "unknownType";
        QTest::newRow("type index beyond int") << "hugeType";
        QTest::newRow("column hiding the row id") << "rowidColumn";
    }

    // Each row damages one backup, either in the store before the export or in the file's bytes
    // afterwards. The import must refuse it, name the file, and leave the store as it was.
    void damagedBackupIsRefused() {
        QFETCH(QString, damage);
        // A shared store's tables have their row key as a real column already.
        if (damage == QLatin1String("rowidColumn"))
            SKIP_ON_SHARED_STORE();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("bad.SBF"));
        TempAppFolder app;
        BillStore store;
        fillSampleStore(store);

        // Damage to the image's contents is made in the store, exported, and undone again.
        QSqlDatabase db = bill();
        const MainItemFlag wire = entryOf(store, 2, QStringLiteral("电汇凭证"));
        // Makes the damage (undo false) or takes it back (undo true), so the live store is whole
        // again before the import is compared with it. Table renames go through the temporary name
        // X.
        auto alterStore = [&](bool undo) {
            const QString master = Sql::q(BillStore::masterTable());
            // The history table is renamed away, and the master row is pointed at the name of a
            // reference table instead.
            if (damage == QLatin1String("forgedName")) {
                const QString forged = QStringLiteral("本单位帐户");
                Sql::exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                  .arg(Sql::q(undo ? QStringLiteral("X") : wire.historyTable),
                                       Sql::q(undo ? wire.historyTable : QStringLiteral("X"))));
                Sql::exec(db,
                          QStringLiteral("UPDATE %1 SET \"历史文件名\"=? WHERE \"票据名称\"=?").arg(master),
                          {undo ? wire.historyTable : forged, wire.billName});
            } else if (damage == QLatin1String("missingTable")) {
                Sql::exec(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                  .arg(Sql::q(undo ? QStringLiteral("X") : wire.preBillTable),
                                       Sql::q(undo ? wire.preBillTable : QStringLiteral("X"))));
            } else if (damage == QLatin1String("viewForTable")) {
                if (undo) {
                    Sql::exec(db, QStringLiteral("DROP VIEW %1").arg(Sql::q(wire.preBillTable)));
                    Sql::exec(
                        db, QStringLiteral("ALTER TABLE \"X\" RENAME TO %1").arg(Sql::q(wire.preBillTable)));
                } else {
                    Sql::exec(
                        db, QStringLiteral("ALTER TABLE %1 RENAME TO \"X\"").arg(Sql::q(wire.preBillTable)));
                    Sql::exec(db, QStringLiteral("CREATE VIEW %1 AS SELECT * FROM \"X\"")
                                      .arg(Sql::q(wire.preBillTable)));
                }
            } else if (damage == QLatin1String("hugeType")) {
                // 4294967296 is 2 to the 32nd power, one past what a 32-bit unsigned int holds, so
                // the type index cannot fit an int.
                Sql::exec(db, QStringLiteral("UPDATE %1 SET \"票据类型\"=? WHERE \"票据名称\"=?").arg(master),
                          {undo ? 2 : Q_INT64_C(4294967296), wire.billName});
            } else if (damage == QLatin1String("rowidColumn")) {
                Sql::exec(db, (undo ? QStringLiteral("ALTER TABLE %1 DROP COLUMN \"rowid\"")
                                    : QStringLiteral("ALTER TABLE %1 ADD COLUMN \"rowid\" TEXT"))
                                  .arg(Sql::q(wire.preBillTable)));
            } else if (damage == QLatin1String("unknownType")) {
                // Type index 40 is set, an index with no type behind it.
                Sql::exec(db, QStringLiteral("UPDATE %1 SET \"票据类型\"=? WHERE \"票据名称\"=?").arg(master),
                          {undo ? 2 : 40, wire.billName});
            }
        };
        // The export runs between the damage and the undo, so that only the file carries the
        // damage.
        alterStore(false);
        QCOMPARE(exportStore(path), QString());
        alterStore(true);

        QByteArray file = readAll(path);
        const quint32 dbLength = lengthAt(file, 6);
        // The byte damages below act on the file after the export. For example, with an image
        // length of 8192, cutDatabase keeps 10 + 4096 = 4106 bytes.
        if (damage == QLatin1String("cutDatabase"))
            file.truncate(10 + dbLength / 2);
        else if (damage == QLatin1String("cutPicture"))
            file.chop(100);
        else if (damage == QLatin1String("databaseLength"))
            putLength(file, 6, 0xFFFFFF00u);
        else if (damage == QLatin1String("pictureLength"))
            putLength(file, 10 + dbLength, 0x7FFFFFFFu);
        else if (damage == QLatin1String("trailing"))
            file += "xyz";
        else if (damage == QLatin1String("garbage"))
            file.replace(10, 4096, QByteArray(4096, 'x'));
        // Rows that damage only the store leave the bytes unchanged and are written back as they
        // were.
        writeAll(path, file);

        QString error;
        importFailsLeavingStore(path, &error);
        // The file is named, whichever check found the damage.
        QVERIFY2(error.contains(QStringLiteral("已损坏")) && error.contains(path), qPrintable(error));

        // An empty store begins copying the pictures before the database is checked: none may
        // stay behind.
        if (app.shared())
            return;
        // The fresh folder makes the store empty, so the same file is refused again by the
        // empty-store path.
        const TempAppFolder empty;
        importFailsLeavingStore(path, &error);
        QVERIFY2(error.contains(QStringLiteral("已损坏")) && error.contains(path), qPrintable(error));
    }

    // The fourth backup bill meets a live bill whose history table is dropped, so the import fails
    // after three bills and their pictures went in; all of that must be undone.
    void failingImportLeavesStoreAsBefore() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("all.SBF"));
        QCOMPARE(exportSampleStore(path), QString());
        // The last backup bill is merged into a live bill whose history table is gone: by then
        // three bills with their pictures were added.
        TempAppFolder target;
        BillStore store;
        store.ensureBillTypeTable();
        const MainItemFlag live = addFixtureBill(store, 1, QStringLiteral("进帐单一"));
        Sql::dropTable(bill(), live.historyTable);
        importFailsLeavingStore(path);
    }

    // An information-only import brings in the five reference records but no bills, types or
    // pictures.
    void informationOnlyImport() {
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("info.SBF"));
        QCOMPARE(exportSampleStore(path), QString());
        TempAppFolder target;
        BillStore store;
        store.ensureBillTypeTable();
        Sql::insertRow(bill(), QStringLiteral("联系人"), {QStringLiteral("姓名")}, {QStringLiteral("王五")});
        LoadInfoBackUpThread worker(path);
        QCOMPARE(runOnThread(worker), QString());
        QCOMPARE(worker.counts().references, 5);
        QCOMPARE(Sql::rowCount(bill(), BillStore::masterTable()), 0);
        QCOMPARE(store.typeNames(), Schema::defaultTypeNames());
        QVERIFY(QDir(AppPaths::pictureDir()).entryList(QDir::Files).isEmpty());
        const QList<QVariantList> contacts = rowsWithoutKey(QStringLiteral("联系人"));
        QCOMPARE(contacts.size(), 2);
        // The contact already present stays first, and the backup's contact is added after it.
        QCOMPARE(contacts.at(0).at(0).toString(), QStringLiteral("王五"));
        QCOMPARE(contacts.at(1).at(0).toString(), QStringLiteral("张三"));
        QVERIFY(!QFile::exists(AppPaths::backupStoreFile()));
    }
};

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSystemBackup)
#include "tst_SystemBackup.moc"
