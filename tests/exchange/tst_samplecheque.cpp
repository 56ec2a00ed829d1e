/*
 * Imports the shipped practice cheque definition file through SampleCheque::import and checks what
 * lands in the store: a bill type named 支票 holding one bill, its template items, a 1800 x 800 page
 * and picture, one record each in 业务单位 and 票据用途, and an auto-number row. Importing the same file a
 * second time must replace the bill rather than add to it. A second test feeds a damaged
 * definition file and expects StoreError with no bill type, record or stored picture left behind.
 * Each test creates its own TempAppFolder before the BillStore.
 */
#include "exchange/SampleCheque.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "support/TempAppFolder.h"
#include "templates/BillDefineFile.h"
#include "templates/TemplateStore.h"

#include <QDir>
#include <QImage>
#include <QTest>

namespace {
// Counts the rows of table whose 识别码 equals code; the table name is quoted with Sql::q and spliced
// in, while the code is bound as a parameter.
int rowsWithCode(const QString& table, const QString& code) {
    return Sql::scalar(Database::get(Db::Bill),
                       QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"识别码\"=?").arg(Sql::q(table)),
                       {code})
        .toInt();
}
} // namespace

// The practice cheque as shipped: the file the build wrote with the program's own writer.
class TestSampleCheque : public QObject {
    Q_OBJECT

private slots:
    void shippedFileImportsAsAChequeWithItsRecords() {
        // A string-literal macro naming the shipped file; it is checked for intactness first so a
        // bad build fails here with the path in the message.
        const QString file = QStringLiteral(TARVEL_SAMPLE_BILL);
        QVERIFY2(BillDefineFile::isIntact(file), qPrintable(file));
        TempAppFolder app;
        BillStore store;
        // The returned value is the type's key into typeNames and billEntriesOfType.
        const int type = SampleCheque::import(store, file);
        QCOMPARE(store.typeNames().value(type), QStringLiteral("支票"));
        const QList<MainItemFlag> bills = store.billEntriesOfType(type);
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.constFirst().billName, QStringLiteral("示例转帐支票"));

        // The kinds a newcomer meets on a real cheque.
        BillTemplate tpl;
        LoadTemplateItems(Database::get(Db::Bill), bills.constFirst().itemTable, tpl);
        QSet<ItemType> kinds;
        int checkBoxesInGroup = 0;
        for (int i = 0; i < tpl.count(); ++i) {
            kinds.insert(tpl.items[i].type);
            // Only check boxes in interlock group 1 are counted; the cheque must have exactly two
            // of them.
            if (tpl.items[i].type == ItemType::CheckBox && tpl.items[i].interlockGroup == 1)
                ++checkBoxesInGroup;
        }
        for (ItemType t : {ItemType::AmountCapital, ItemType::AmountGrid, ItemType::AmountFigures,
                           ItemType::YearCapital, ItemType::MonthCapital, ItemType::DayCapital,
                           ItemType::BusinessUnit, ItemType::Purpose, ItemType::AutoNumber})
            QVERIFY2(kinds.contains(t), qPrintable(ItemTypes::name(ItemTypes::index(t))));
        QCOMPARE(checkBoxesInGroup, 2);

        // The form is the program's own drawing, 180 x 80 mm.
        const PageParameters page = readPageRow(Database::get(Db::Bill), bills.constFirst().typeTable);
        // Page sizes are in tenths of a millimetre here: 180 mm gives 1800 and 80 mm gives 800,
        // the same as the stored picture's pixel size.
        QCOMPARE(page.width, 1800);
        QCOMPARE(page.length, 800);
        const QImage form(store.storedPicturePath(bills.constFirst()));
        QCOMPARE(form.size(), QSize(1800, 800));

        QCOMPARE(rowsWithCode(QStringLiteral("业务单位"), QStringLiteral("SL")), 1);
        QCOMPARE(rowsWithCode(QStringLiteral("票据用途"), QStringLiteral("HK")), 1);
        // The auto-number table's only 号码 is the first number, eight digits wide.
        QCOMPARE(
            Sql::scalar(Database::get(Db::Bill),
                        QStringLiteral("SELECT \"号码\" FROM %1").arg(Sql::q(bills.constFirst().autoTable)))
                .toString(),
            QStringLiteral("00000001"));

        // Importing again replaces the bill and adds no second record.
        SampleCheque::import(store, file);
        QCOMPARE(store.billEntriesOfType(type).size(), 1);
        QCOMPARE(rowsWithCode(QStringLiteral("业务单位"), QStringLiteral("SL")), 1);
        // After the second import BackImage still holds one file, so the picture was replaced and
        // not stored a second time.
        QCOMPARE(QDir(app.file(QStringLiteral("BackImage"))).entryList(QDir::Files).size(), 1);
    }

    void damagedFileChangesNothing() {
        TempAppFolder app;
        const QString file = app.file(QStringLiteral("tmp/坏的.BDF"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only these few bytes are written, so the file is not an intact definition file.
        f.write("File Define for Bill");
        f.close();
        BillStore store;
        QVERIFY_THROWS_EXCEPTION(StoreError, SampleCheque::import(store, file));
        // Created here so that typesWithBills reads an existing table whichever way the failed
        // import left it.
        store.ensureBillTypeTable();
        QCOMPARE(store.typesWithBills(), QStringList());
        QCOMPARE(rowsWithCode(QStringLiteral("业务单位"), QStringLiteral("SL")), 0);
        QCOMPARE(QDir(app.file(QStringLiteral("BackImage"))).entryList(QDir::Files).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSampleCheque)
#include "tst_samplecheque.moc"
