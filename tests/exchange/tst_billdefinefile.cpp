/*
 * Tests reading and writing bill definition files against a byte-exact picture of the format.
 * Fixture assembles a file from page values, item rows and a picture, and computes the header
 * checksum itself. Tests use it to compare the writer's output and to feed the reader hand-built
 * or deliberately damaged files. Helpers fill and read back the working page and item tables of
 * the Define database. Each test seeds a template, runs BillDefineFile::write or read, and checks
 * the tables, the picture folder and the bytes on disk. Every test runs in a fresh app folder and
 * temporary directory, made by init and dropped by cleanup.
 */
#include "platform/AppPaths.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"
#include "templates/BillDefineFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Every helper below works on the Define connection, where the working page and item tables live.
QSqlDatabase def() {
    return Database::get(Db::Define);
}

// Builds a definition file byte by byte, as the format lays it out, without the writer.
struct Fixture {
    // The page values in file order; each is written as a GBK text with a 32-bit length.
    QStringList page;
    // Item rows, written value by value after the row and field counts; the field count is taken
    // from the first row.
    QList<QStringList> items;
    // Appended after the section end E, so it lies outside the checksum.
    QByteArray picture;
    // Damage applied before the checksum is computed, so that the file still passes the check.
    qint64 overrideRows = -1;
    // Negative means unset; otherwise this replaces the declared field count while the rows still
    // write their real values.
    qint64 overrideFields = -1;
    // Replaces only the length prefix of the first page value and keeps its bytes, so the length
    // can point past the data.
    qint64 overrideFirstLength = -1;
    // Raw bytes placed inside the section, after the last item value and before E.
    QByteArray trailingInSection;

    // Text values in the file are GBK bytes, not UTF-8.
    static QByteArray gbk(const QString& s) {
        QStringEncoder enc("GBK");
        return enc.encode(s);
    }
    // Little-endian 32-bit integer: 0x12345678 becomes 78 56 34 12.
    static void put32(QByteArray& out, quint32 v) {
        out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        out.append(char((v >> 16) & 0xFF)).append(char((v >> 24) & 0xFF));
    }
    // A text is its GBK byte count followed by the bytes, with no terminator; "3" becomes 01 00 00
    // 00 33.
    static void putText(QByteArray& out, const QString& s) {
        const QByteArray b = gbk(s);
        put32(out, quint32(b.size()));
        out.append(b);
    }

    // Produces the 256-byte header, the section up to E, then the picture. The checksum covers
    // header and section, with its own four bytes zero while summing.
    QByteArray bytes() const {
        QByteArray body;
        // The section opens with the page value count, twelve in the sample.
        put32(body, quint32(page.size()));
        for (int i = 0; i < page.size(); ++i) {
            if (i == 0 && overrideFirstLength >= 0) {
                put32(body, quint32(overrideFirstLength));
                body.append(gbk(page.at(i)));
            } else {
                putText(body, page.at(i));
            }
        }
        // Rows and fields are written as two counts before the R × F item values; the sample gives
        // 2 and 18.
        put32(body, quint32(overrideRows >= 0 ? overrideRows : items.size()));
        // An empty item list still declares 18 fields, the width of itemRow.
        put32(body, quint32(overrideFields >= 0 ? overrideFields : (items.isEmpty() ? 18 : items[0].size())));
        for (const QStringList& row : items)
            for (const QString& v : row)
                putText(body, v);
        body.append(trailingInSection);

        // Header layout: magic at 0, four fixed bytes at 32, checksum at 36, section end E at 40,
        // 0xFF filler from 44 to 255.
        QByteArray header;
        // Exactly 32 bytes are taken, so no terminating zero enters the header.
        header.append("File Define for Bill KORVEX V1.0", 32);
        header.append('\x00').append('\x10').append('\xFF').append('\xFF');
        put32(header, 0);
        // E counts from the file start: a 1000-byte body gives 1256, the offset where the picture
        // begins.
        put32(header, quint32(256 + body.size()));
        header.append(QByteArray(212, '\xFF'));
        // The byte sum is unsigned and wraps at 2^32. The checksum field is still zero here, so it
        // adds nothing.
        quint32 sum = 0;
        for (char c : header + body)
            sum += uchar(c);
        QByteArray sumBytes;
        put32(sumBytes, sum);
        // Only after summing is the checksum written at offset 36, over the zero placeholder.
        header.replace(36, 4, sumBytes);
        return header + body + picture;
    }
};

// One item row of 18 texts; only the name and the type in the tenth value vary between calls.
QStringList itemRow(const QString& name, int type) {
    return {name,
            QStringLiteral("120"),
            QStringLiteral("45"),
            QStringLiteral("300"),
            QStringLiteral("50"),
            QStringLiteral("宋体-9-粗体"),
            QStringLiteral("2"),
            QStringLiteral("5"),
            QStringLiteral("1"),
            QString::number(type),
            QStringLiteral("1"),
            QStringLiteral("金额*2"),
            QStringLiteral("收款人"),
            QStringLiteral("3"),
            QStringLiteral("0"),
            QStringLiteral("1"),
            QStringLiteral("1"),
            QStringLiteral("0")};
}

// A template with twelve page values, two items and a picture that only begins like a JPEG, which
// is enough for these files to read back.
Fixture sampleFixture() {
    Fixture f;
    f.page = {QStringLiteral("3"),    QStringLiteral("工资支票"), QStringLiteral("Gra"),
              QStringLiteral("2400"), QStringLiteral("1000"),     QStringLiteral("-5"),
              QStringLiteral("10"),   QStringLiteral("0"),        QStringLiteral("1"),
              QStringLiteral(".jpg"), QStringLiteral("1"),        QStringLiteral("汇票")};
    f.items = {itemRow(QStringLiteral("收款人"), 12), itemRow(QStringLiteral("金额"), 8)};
    f.picture = QByteArrayLiteral("\xFF\xD8\xFF\xE0 not really a jpeg");
    return f;
}

// A real JPEG encoded in memory, for tests that need decodable picture data.
QByteArray jpegBytes() {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes;
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening WriteOnly truncates an existing file before the bytes are written.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Page columns of the working table after the key, by name, as the program stores them.
QStringList pageColumnNames() {
    // Drops the first column, the key, so indexes line up with the file's page value order.
    return Sql::columnNames(def(), BillStore::workingPageTable()).mid(1);
}
QStringList itemColumnNames() {
    return Sql::columnNames(def(), BillStore::workingItemTable()).mid(1);
}

// Fills the working template: the page values in file order (the twelve values; 11 and 12 go to
// "打印背景" and "票据类型名称"), the item rows as texts.
void setWorkingTemplate(const QStringList& page, const QString& pictureFile,
                        const QList<QStringList>& items) {
    // Both tables are cleared first, so the working template holds exactly one page row and the
    // given items.
    Sql::emptyTable(def(), BillStore::workingPageTable());
    Sql::emptyTable(def(), BillStore::workingItemTable());
    // The first ten page columns are matched by position to page values 1 to 10.
    QStringList cols = pageColumnNames().mid(0, 10);
    QVariantList values;
    for (const QString& v : page.mid(0, 10))
        values << v;
    // The third column takes the picture file to embed in place of the file's third value.
    // writerLaysOutTheFormat shows the writer emits "Gra" there again.
    values[2] = pictureFile;
    cols << QStringLiteral("打印背景") << QStringLiteral("票据类型名称");
    values << page.at(10) << page.at(11);
    Sql::insertRow(def(), BillStore::workingPageTable(), cols, values);
    for (const QStringList& row : items) {
        QVariantList v;
        for (const QString& s : row)
            v << s;
        // Values go to the item columns in order, so each row needs as many texts as the table has
        // columns after the key.
        Sql::insertRow(def(), BillStore::workingItemTable(), itemColumnNames(), v);
    }
}

// The working template as texts, key columns left out and the legacy picture column too.
QList<QStringList> workingRows(const QString& table) {
    QList<QStringList> out;
    // Column types are read once to find the BLOB columns skipped in every row.
    const QList<Sql::ColumnDef> cols = Sql::columns(def(), table);
    for (const QVariantList& row : Sql::allRows(def(), table)) {
        QStringList texts;
        // Starts at 1 to leave out the key column.
        for (int i = 1; i < row.size(); ++i)
            if (cols.at(i).type != QLatin1String("BLOB"))
                texts << (row.at(i).isNull() ? QString() : row.at(i).toString());
        out << texts;
    }
    return out;
}

QStringList pictureFolder() {
    // Only plain files are listed; refused reads must leave this list empty.
    return QDir(AppPaths::pictureDir()).entryList(QDir::Files);
}

} // namespace

// Each slot is a test; Qt Test calls init before and cleanup after every one.
class TestBillDefineFile : public QObject {
    Q_OBJECT

private slots:
    // Every test gets its own app folder, so the Define database and picture folder start empty,
    // plus a scratch directory for template files.
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() {
        m_app.reset();
        m_dir.reset();
    }

    // A hand-built file reads into the working tables. The tenth page value becomes the path of
    // the saved picture 1.bkg, and the picture bytes are copied there unchanged.
    void readsHandBuiltFile() {
        const Fixture f = sampleFixture();
        const QString path = file(QStringLiteral("工资.BDF"));
        writeBytes(path, f.bytes());
        QVERIFY(BillDefineFile::isIntact(path));
        QString error;
        QVERIFY2(BillDefineFile::read(path, &error), qPrintable(error));

        const QString picture = AppPaths::pictureDir() + QStringLiteral("1.bkg");
        // 票据类型 .. 图象数据格式, 打印背景, 票据类型名称
        const QStringList expectedPage = {QStringLiteral("3"),    QStringLiteral("工资支票"),
                                          QStringLiteral("Gra"),  QStringLiteral("2400"),
                                          QStringLiteral("1000"), QStringLiteral("-5"),
                                          QStringLiteral("10"),   QStringLiteral("0"),
                                          QStringLiteral("1"),    picture,
                                          QStringLiteral("1"),    QStringLiteral("汇票")};
        QCOMPARE(workingRows(BillStore::workingPageTable()), QList<QStringList>{expectedPage});
        // Item values are stored as text, so the table reads back exactly the fixture rows.
        QCOMPARE(workingRows(BillStore::workingItemTable()), f.items);
        QCOMPARE(fileBytes(picture), f.picture);
    }

    // Writing the working template must yield the fixture's bytes exactly, checksum included.
    void writerLaysOutTheFormat() {
        const Fixture f = sampleFixture();
        const QString source = file(QStringLiteral("背景.jpg"));
        writeBytes(source, f.picture);
        // The picture is read from the source path in the third page column and appended after E.
        setWorkingTemplate(f.page, source, f.items);
        const QString path = file(QStringLiteral("out.BDF"));
        QString error;
        QVERIFY2(BillDefineFile::write(path, &error), qPrintable(error));
        QCOMPARE(fileBytes(path), f.bytes());
    }

    // An exact template is marked in header bytes that readers of the format skip: the file
    // differs from the classic one only there and in its checksum, passes the check and reads into
    // the same working template. Files without the mark, whatever those bytes hold, are classic.
    void placementTravelsInTheHeader() {
        const Fixture f = sampleFixture();
        const QString source = file(QStringLiteral("背景.jpg"));
        writeBytes(source, f.picture);
        setWorkingTemplate(f.page, source, f.items);
        const QString exact = file(QStringLiteral("精确.BDF"));
        QString error;
        QVERIFY2(BillDefineFile::write(exact, &error, Placement::Exact), qPrintable(error));
        const QByteArray marked = fileBytes(exact);
        const QByteArray plain = f.bytes();
        QCOMPARE(marked.size(), plain.size());
        // Bytes 36 to 39 are the checksum and 44 to 48 hold the mark; every other byte must match
        // the classic file.
        for (qsizetype i = 0; i < plain.size(); ++i)
            if ((i < 36 || i >= 40) && (i < 44 || i >= 49))
                QVERIFY2(marked.at(i) == plain.at(i), qPrintable(QString::number(i)));
        // The mark has to change something, or the exact file would just be the classic one.
        QVERIFY(marked != plain);
        QVERIFY(BillDefineFile::isIntact(exact));

        // Starts as Classic so the read has to set Exact itself.
        Placement placement = Placement::Classic;
        QVERIFY2(BillDefineFile::read(exact, &error, &placement), qPrintable(error));
        QCOMPARE(placement, Placement::Exact);
        const QList<QStringList> items = workingRows(BillStore::workingItemTable());
        QCOMPARE(items, f.items);

        const QString classic = file(QStringLiteral("经典.BDF"));
        QByteArray unmarked = f.bytes();
        writeBytes(classic, unmarked);
        QVERIFY2(BillDefineFile::read(classic, &error, &placement), qPrintable(error));
        QCOMPARE(placement, Placement::Classic);
        QCOMPARE(workingRows(BillStore::workingItemTable()), items);
        // The tag with another value, as some other writer might leave the bytes.
        unmarked.replace(44, 5, QByteArray("PLCM\x00", 5));
        // The checksum is recomputed by hand over every byte before the picture except its own
        // field, the same as Fixture summing with the field zero.
        quint32 sum = 0;
        for (qsizetype i = 0; i < unmarked.size() - f.picture.size(); ++i)
            if (i < 36 || i >= 40)
                sum += uchar(unmarked.at(i));
        QByteArray sumBytes;
        Fixture::put32(sumBytes, sum);
        unmarked.replace(36, 4, sumBytes);
        writeBytes(classic, unmarked);
        // Preset to Exact, so a reader that left the value untouched would fail the comparison.
        placement = Placement::Exact;
        QVERIFY2(BillDefineFile::read(classic, &error, &placement), qPrintable(error));
        QCOMPARE(placement, Placement::Classic);
    }

    void damagedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("passesCheck");
        QTest::addColumn<bool>("readable");

        // Rows built through Fixture get their damage before the checksum, so they pass the check
        // and only the reader's structural checks can refuse them. The others damage the finished
        // bytes.
        const QByteArray good = sampleFixture().bytes();
        // E is read from offset 40, little-endian, where the reader finds it.
        const qint64 end = qFromLittleEndian<quint32>(good.constData() + 40);
        QTest::newRow("intact") << good << true << true;
        // One byte short of the 256-byte header.
        QTest::newRow("255 bytes") << good.left(255) << false << false;
        // The full header with no section, so E points past the end.
        QTest::newRow("header only") << good.left(256) << false << false;
        QByteArray magic = good;
        // Offset 7 lies inside the magic text.
        magic[7] = 'x';
        QTest::newRow("magic changed") << magic << false << false;
        QByteArray section = good;
        // A byte inside the section, so the checksum no longer matches.
        section[300] = char(section[300] ^ 0x01);
        QTest::newRow("byte before E changed") << section << false << false;
        QByteArray last = good;
        last[end - 1] = char(last[end - 1] + 1);
        QTest::newRow("last byte before E changed") << last << false << false;
        QByteArray picture = good;
        // The picture lies after E and outside the checksum, so damaging it still passes the check
        // and reads.
        picture[end + 3] = char(picture[end + 3] ^ 0x55);
        QTest::newRow("picture byte changed") << picture << true << true;
        // Cutting the file one byte before E leaves the declared section incomplete.
        QTest::newRow("E past the end") << good.left(end - 1) << false << false;

        Fixture f = sampleFixture();
        // A first length near 2^31 must be weighed against the bytes left, not trusted.
        f.overrideFirstLength = 0x7FFFFFF0;
        QTest::newRow("length past the end") << f.bytes() << true << false;
        f = sampleFixture();
        // 400 rows × 18 fields declare far more values than the section holds.
        f.overrideRows = 400;
        QTest::newRow("R x F larger than the file") << f.bytes() << true << false;
        f = sampleFixture();
        // 0x40000000 × 0x40000000 is 2^60, which wraps to zero in 32-bit arithmetic; the read must
        // still be refused.
        f.overrideRows = 0x40000000;
        f.overrideFields = 0x40000000;
        QTest::newRow("R x F overflowing") << f.bytes() << true << false;
        f = sampleFixture();
        // Nineteen values per row against an item table with eighteen value columns.
        f.items = {itemRow(QStringLiteral("a"), 0) << QStringLiteral("extra")};
        QTest::newRow("F larger than the item table") << f.bytes() << true << false;
        f = sampleFixture();
        // Thirteen page values against the twelve page columns the reader fills.
        f.page << QStringLiteral("13th");
        QTest::newRow("more page values than columns") << f.bytes() << true << false;
        f = sampleFixture();
        // Two stray zero bytes between the last item value and E.
        f.trailingInSection = QByteArray("\0\0", 2);
        QTest::newRow("bytes left before E") << f.bytes() << true << false;
        f = sampleFixture();
        // The fourth page value must parse as a number.
        f.page[3] = QStringLiteral("宽");
        QTest::newRow("width not a number") << f.bytes() << true << false;
        f = sampleFixture();
        QByteArray badText = f.bytes();
        // The second byte of "工资支票" made an invalid GBK trail byte; the checksum is made right again.
        const qint64 at = 256 + 4 + 4 + 1 + 4 + 1;
        const quint32 oldSum = qFromLittleEndian<quint32>(badText.constData() + 36);
        // The sum is shifted by the replaced byte's difference, so the check passes and only
        // decoding fails.
        const quint32 newSum = oldSum - uchar(badText[at]) + 0xFF;
        badText[at] = char(0xFF);
        qToLittleEndian<quint32>(newSum, badText.data() + 36);
        QTest::newRow("text not GBK") << badText << true << false;
    }

    // Compares each row's check and read results. A refused read must keep the earlier working
    // template and leave the picture folder empty; an accepted one leaves exactly 1.bkg.
    void damagedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, passesCheck);
        QFETCH(bool, readable);
        // A template already in the working tables must survive a refused file.
        setWorkingTemplate(sampleFixture().page, QString(), {itemRow(QStringLiteral("旧"), 0)});
        const QList<QStringList> pageBefore = workingRows(BillStore::workingPageTable());
        const QList<QStringList> itemsBefore = workingRows(BillStore::workingItemTable());

        const QString path = file(QStringLiteral("d.BDF"));
        writeBytes(path, bytes);
        QCOMPARE(BillDefineFile::isIntact(path), passesCheck);
        QString error;
        QCOMPARE(BillDefineFile::read(path, &error), readable);
        if (readable) {
            QCOMPARE(pictureFolder(), QStringList{QStringLiteral("1.bkg")});
            return;
        }
        // Every refusal in this table gives the same message, whatever the cause.
        QCOMPARE(error, QStringLiteral("票据定义文件不存在或是非法的 ！"));
        QCOMPARE(workingRows(BillStore::workingPageTable()), pageBefore);
        QCOMPARE(workingRows(BillStore::workingItemTable()), itemsBefore);
        QVERIFY(pictureFolder().isEmpty());
    }

    // Names equal to rowid, to the key column HistoryNumber, or to each other must be refused,
    // with the clashing name in the error.
    void itemNamesThatCollideAreRefused_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("named");
        QTest::newRow("row id") << QStringLiteral("rowid") << QStringLiteral("金额")
                                << QStringLiteral("rowid");
        QTest::newRow("key column") << QStringLiteral("收款人") << QStringLiteral("HistoryNumber")
                                    << QStringLiteral("HistoryNumber");
        QTest::newRow("duplicate") << QStringLiteral("金额") << QStringLiteral("金额")
                                   << QStringLiteral("金额");
    }
    void itemNamesThatCollideAreRefused() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, named);
        setWorkingTemplate(sampleFixture().page, QString(), {itemRow(QStringLiteral("旧"), 0)});
        const QList<QStringList> itemsBefore = workingRows(BillStore::workingItemTable());
        Fixture f = sampleFixture();
        f.items = {itemRow(first, 12), itemRow(second, 8)};
        const QString path = file(QStringLiteral("names.BDF"));
        writeBytes(path, f.bytes());
        QString error;
        QVERIFY(!BillDefineFile::read(path, &error));
        // The error quotes the offending name between Chinese quotation marks.
        QVERIFY2(error.contains(QStringLiteral("“%1”").arg(named)), qPrintable(error));
        QCOMPARE(workingRows(BillStore::workingItemTable()), itemsBefore);
        QVERIFY(pictureFolder().isEmpty());
    }

    // A missing file fails both the check and the read, with the same message as a damaged one.
    void missingFileIsRefused() {
        QVERIFY(!BillDefineFile::isIntact(file(QStringLiteral("none.BDF"))));
        QString error;
        QVERIFY(!BillDefineFile::read(file(QStringLiteral("none.BDF")), &error));
        QCOMPARE(error, BillDefineFile::invalidFileMessage());
    }

    // Another process shortens a large file while it is read: the read is refused (or, when the
    // file was read whole before, complete), never crashed on.
    void fileTruncatedWhileReadIsRefused() {
        Fixture f = sampleFixture();
        // A 64 MiB picture makes the read last long enough for the resize to land during it.
        f.picture = QByteArray(64 * 1024 * 1024, 'p');
        const QByteArray whole = f.bytes();
        const QString path = file(QStringLiteral("大.BDF"));
        // Several delays move the truncation to different stages of the read.
        for (int delayMs : {0, 1, 3, 10, 30}) {
            writeBytes(path, whole);
            std::thread shortener([&path, delayMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                // Cut to 300 bytes, inside the section.
                QFile::resize(path, 300);
            });
            QString error;
            const bool read = BillDefineFile::read(path, &error);
            shortener.join();
            if (read) {
                // A read that won the race must have copied the whole picture, not a shortened
                // one.
                QCOMPARE(QFileInfo(AppPaths::pictureDir() + QStringLiteral("1.bkg")).size(),
                         f.picture.size());
                // Removed so the next delay starts with an empty picture folder.
                QFile::remove(AppPaths::pictureDir() + QStringLiteral("1.bkg"));
            } else {
                QCOMPARE(error, BillDefineFile::invalidFileMessage());
                QVERIFY(pictureFolder().isEmpty());
            }
        }
    }

    // One row for each of types 0 to 25, and a case with no items that writes the default field
    // count.
    void roundTrip_data() {
        QTest::addColumn<int>("itemCount");
        QTest::newRow("every item type") << 26;
        QTest::newRow("no items") << 0;
    }

    void roundTrip() {
        QFETCH(int, itemCount);
        QList<QStringList> items;
        for (int type = 0; type < itemCount; ++type) {
            // Names mix Chinese characters and a middle dot, all of which the write must encode as
            // GBK.
            QStringList row = itemRow(QStringLiteral("项目%1·大写金额").arg(type), type);
            // Distinct x positions and values 0 to 3 in the fourteenth field keep the rows
            // distinguishable.
            row[1] = QString::number(10 * type);
            row[13] = QString::number(type % 4);
            items << row;
        }
        const QByteArray jpeg = jpegBytes();
        // Confirms Qt produced a JPEG by its marker bytes.
        QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
        const QString source = file(QStringLiteral("背景图.jpg"));
        writeBytes(source, jpeg);
        QStringList page = sampleFixture().page;
        page[1] = QStringLiteral("中国工商银行转帐支票");
        page[11] = QStringLiteral("自定义类型");
        setWorkingTemplate(page, source, items);
        // Read back after insertion, so the comparison uses the texts as the table stores them.
        const QList<QStringList> itemsWritten = workingRows(BillStore::workingItemTable());

        // Written twice: the second write replaces the first and leaves nothing else behind.
        const QString path = file(QStringLiteral("模板.BDF"));
        QString error;
        QVERIFY2(BillDefineFile::write(path, &error), qPrintable(error));
        QVERIFY2(BillDefineFile::write(path, &error), qPrintable(error));
        // Only the source picture and the template remain: the two writes leave no temporary file.
        QCOMPARE(filesBeside().size(), 2);
        QVERIFY(filesBeside().contains(QStringLiteral("模板.BDF")));
        QVERIFY(BillDefineFile::isIntact(path));

        // Emptied so that the read alone refills the tables.
        Sql::emptyTable(def(), BillStore::workingPageTable());
        Sql::emptyTable(def(), BillStore::workingItemTable());
        QVERIFY2(BillDefineFile::read(path, &error), qPrintable(error));

        const QString picture = AppPaths::pictureDir() + QStringLiteral("1.bkg");
        QStringList expectedPage = page;
        // The third page value returns as "Gra", not the source path, and the tenth as the saved
        // picture's path.
        expectedPage[2] = QStringLiteral("Gra");
        expectedPage[9] = picture;
        QCOMPARE(workingRows(BillStore::workingPageTable()), QList<QStringList>{expectedPage});
        QCOMPARE(workingRows(BillStore::workingItemTable()), itemsWritten);
        QCOMPARE(workingRows(BillStore::workingItemTable()).size(), itemCount);
        QCOMPARE(fileBytes(picture), jpeg);
        QCOMPARE(BillStore::pictureKind(picture), 0);

        // The template now holds a stored picture and no chosen one: it is written from there.
        const QString again = file(QStringLiteral("again.BDF"));
        // Clearing 图形文件 in 票据类型 leaves no chosen picture, so the writer has to take the picture
        // the read stored.
        Sql::exec(def(), QStringLiteral("UPDATE \"票据类型\" SET \"图形文件\"=''"));
        QVERIFY2(BillDefineFile::write(again, &error), qPrintable(error));
        // The picture is the last part of the file.
        QVERIFY(fileBytes(again).endsWith(jpeg));
    }

    // Two failing writes: a missing picture, and an item name with a character GBK cannot encode.
    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<bool>("pictureMissing");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("picture missing")
            << QStringLiteral("金额") << true << QStringLiteral("无法打开图片文件");
        QTest::newRow("text GBK cannot hold") << QStringLiteral("金额😀") << false << QStringLiteral("GBK");
    }

    void failedWriteKeepsOldFile() {
        QFETCH(QString, itemName);
        QFETCH(bool, pictureMissing);
        QFETCH(QString, errorPart);
        const QString source = file(QStringLiteral("p.jpg"));
        if (!pictureMissing)
            writeBytes(source, jpegBytes());
        setWorkingTemplate(sampleFixture().page, source, {itemRow(itemName, 8)});
        const QString path = file(QStringLiteral("old.BDF"));
        const QByteArray old = sampleFixture().bytes();
        writeBytes(path, old);

        QString error;
        // The write fails and must leave old.BDF as it was.
        QVERIFY(!BillDefineFile::write(path, &error));
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        QCOMPARE(fileBytes(path), old);
        // One file when no picture was provided, two with it: the failed write leaves nothing
        // beside the old file.
        QCOMPARE(filesBeside().size(), pictureMissing ? 1 : 2);
    }

private:
    // Template paths inside the per-test scratch directory.
    QString file(const QString& name) const { return m_dir->filePath(name); }
    // Hidden files are included so any leftover temporary file would be counted.
    QStringList filesBeside() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<TempAppFolder> m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestBillDefineFile)
#include "tst_billdefinefile.moc"
