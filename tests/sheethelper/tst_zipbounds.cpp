/*
 * Checks ZipBounds::fits, which compares the sizes and offsets a ZIP archive declares with the
 * bytes it has, on a workbook the program writes and on copies damaged in one field each. The
 * helpers read and write little-endian 32-bit fields at byte offsets and find the last end record
 * by its signature. From the end record they take where the central directory starts, so each case
 * can patch the first directory entry or its local header in place. A second test gives a damaged
 * workbook to SpreadsheetReader and expects a SpreadsheetError.
 */
#include "platform/SpreadsheetError.h"
#include "platform/SpreadsheetReader.h"
#include "platform/SpreadsheetWriter.h"
#include "sheethelper/ZipBounds.h"
#include "support/TempAppFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Writes v low byte first, as ZIP stores its numbers; at+3 must lie inside the array.
void put32(QByteArray& b, qint64 at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Reads that layout back, shifting in from the highest byte down.
quint32 get32(const QByteArray& b, qint64 at) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uchar(b[at + i]);
    return v;
}
// The last match is taken because the end record closes the archive.
qint64 endRecord(const QByteArray& b) {
    return b.lastIndexOf(QByteArray("PK\x05\x06", 4));
}
// The end record's field at offset 16 holds where the central directory starts, which is where its
// first entry lies.
qint64 firstDirEntry(const QByteArray& b) {
    return get32(b, endRecord(b) + 16);
}

// Writes a two-row workbook with SpreadsheetWriter and returns its bytes, so damage is applied to
// a real archive.
QByteArray realWorkbook(const QString& folder) {
    const QString path = folder + QStringLiteral("/book.xlsx");
    SpreadsheetWriter writer(path);
    writer.addRow({QStringLiteral("单位名称"), QStringLiteral("银行帐号")});
    writer.addRow({QStringLiteral("甲公司"), QStringLiteral("6222021234567890123")});
    writer.save();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

class TestZipBounds : public QObject {
    Q_OBJECT
private slots:
    void entriesAreCheckedAgainstTheFile_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("written by the program") << 0 << true;
        QTest::newRow("directory declares 2.6 GB") << 1 << false;
        QTest::newRow("local header declares 2.6 GB") << 2 << false;
        QTest::newRow("entry starts past the directory") << 3 << false;
        QTest::newRow("end record cut off") << 4 << false;
        QTest::newRow("directory beyond the file") << 5 << false;
    }
    void entriesAreCheckedAgainstTheFile() {
        QFETCH(int, damage);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QByteArray b = realWorkbook(dir.path());
        // The undamaged bytes must pass first, so a refusal below comes from the damage; nullptr
        // shows the reason is optional.
        QVERIFY(ZipBounds::fits(b, nullptr));
        const qint64 entry = firstDirEntry(b);
        switch (damage) {
        case 1:
            put32(b, entry + 24, 2617245743u);
            break;
        case 2: {
            // The entry's field at offset 42 holds where its local header starts.
            const qint64 local = get32(b, entry + 42);
            if (uchar(b[local + 6]) & 0x8) // sizes after the data: the directory's count
                put32(b, entry + 24, 2617245743u);
            else
                put32(b, local + 22, 2617245743u);
            break;
        }
        case 3:
            // Points the entry 10 bytes before the end record, inside the directory instead of at
            // a local header.
            put32(b, entry + 42, quint32(endRecord(b) - 10));
            break;
        case 4:
            // Dropping the last 10 bytes cuts into the end record at the tail.
            b.chop(10);
            break;
        case 5:
            // The directory's declared start becomes the file size, one past the last byte.
            put32(b, endRecord(b) + 16, quint32(b.size()));
            break;
        }
        QString why;
        QCOMPARE(ZipBounds::fits(b, &why), accepted);
        // A reason is given exactly when the archive is refused.
        QCOMPARE(why.isEmpty(), accepted);
    }

    // A 1.3 KB workbook whose entry claims 2.6 GB is refused before anything is allocated.
    void declaredHugeWorkbookIsRefusedByTheReader() {
        // Reading must throw; reaching QFAIL means the declared sizes were believed.
        try {
            SpreadsheetReader::readActiveSheet(testData(QStringLiteral("sheets/declared-huge.ods")));
            QFAIL("the workbook was read");
        } catch (const SpreadsheetError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("已损坏")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestZipBounds)
#include "tst_zipbounds.moc"
