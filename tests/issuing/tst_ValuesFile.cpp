// Values files of the command line's print and of the batch: only regular files, read in pieces
// up to a size limit, and no control characters in a header or a value.
#include "issuing/ValuesFile.h"
#include "platform/SpreadsheetError.h"
#include "platform/SpreadsheetWriter.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Decodes the literal as UTF-8 so the Chinese header names and expected message parts compare
// correctly.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

class TestValuesFile : public QObject {
    Q_OBJECT
private:
    // One folder for every file this test makes, each named after its row; QTemporaryDir removes
    // it with the test object.
    QTemporaryDir m_dir;

private slots:
    void init() {
        // A regression blocks on the FIFO for good; the alarm ends the test program instead.
        alarm(60);
    }
    // Cancels the pending alarm, so a test that finished cannot be killed during the next one.
    void cleanup() { alarm(0); }

    // kind says how the file is made, content is written only for text rows, and told lists the
    // parts the error message must contain.
    void refusedWithItsCause_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("told");
        // Opening a FIFO for reading waits for a writer, so it must be refused before it is
        // opened.
        QTest::newRow("FIFO") << "fifo.txt"
                              << "fifo" << QByteArray() << QStringList{u8("不是文件")};
        QTest::newRow("folder named as text") << "folder.txt"
                                              << "folder" << QByteArray() << QStringList{u8("不是文件")};
        QTest::newRow("folder named as a workbook")
            << "folder.xlsx"
            << "folder" << QByteArray() << QStringList{u8("不是文件")};
        // The link points at its own name, so resolving it never ends.
        QTest::newRow("link loop named as a workbook")
            << "loop.xlsx"
            << "loop" << QByteArray() << QStringList{u8("不是文件")};
        QTest::newRow("sparse file beyond the limit")
            << "sparse.txt"
            << "sparse" << QByteArray() << QStringList{u8("太大"), u8("256MB")};
        QTest::newRow("NUL in a value") << "nul.txt"
                                        << "text" << QByteArray("收款人\t金额\n甲公司\t12\0003\n", 32)
                                        << QStringList{u8("第 2 行"), u8("设置项“金额”"), u8("U+0000")};
        QTest::newRow("escape in the header") << "esc.txt"
                                              << "text" << QByteArray("收款人\t金\x1b额\n甲\t1\n")
                                              << QStringList{u8("第 1 行（表头），第 2 列"), u8("U+001B")};
        QTest::newRow("carriage return inside a value")
            << "cr.txt"
            << "text" << QByteArray("收款人\t金额\r\n\r\n甲\r公司\t1\r\n")
            << QStringList{u8("第 3 行"), u8("设置项“收款人”"), u8("U+000D")};
        // A cell past the header's last column is checked as well and reported by its column
        // number.
        QTest::newRow("value beyond the header's columns")
            << "wide.txt"
            << "text" << QByteArray("收款人\n甲\t\x07\n") << QStringList{u8("第 2 列"), u8("U+0007")};
        QTest::newRow("workbook the parser cannot read")
            << "malformed.xlsx"
            << "fixture" << QByteArray() << QStringList{u8("已损坏")};
        // A line feed inside a spreadsheet cell is refused just as in a text line.
        QTest::newRow("line feed in a workbook's cell")
            << "cell.xlsx"
            << "xlsx" << QByteArray() << QStringList{u8("第 2 行"), u8("设置项“用途”"), u8("U+000A")};
    }
    void refusedWithItsCause() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, told);
        const QString path = m_dir.filePath(name);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("loop")) {
            // The target is the link's own name, relative to its folder, which makes the loop.
            QVERIFY(QFile::link(name, path));
        } else if (kind == QLatin1String("sparse")) {
            // Takes no room on the disk, but claims more than a values file may have.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Resizing to one byte over ValuesFile::kMaxSize sets the size without writing the
            // data.
            QVERIFY(f.resize(ValuesFile::kMaxSize + 1));
        } else if (kind == QLatin1String("fixture")) {
            QVERIFY(QFile::copy(testData(QStringLiteral("sheets/") + name), path));
        } else if (kind == QLatin1String("xlsx")) {
            SpreadsheetWriter w(path);
            w.addRow({u8("收款人"), u8("用途")});
            w.addRow({u8("甲公司"), u8("货款\n第二行")});
            w.save();
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QElapsedTimer timer;
        timer.start();
        // read must throw; reaching QFAIL means a bad file was accepted.
        try {
            ValuesFile::read(path);
            QFAIL("the file was read");
        } catch (const SpreadsheetError& e) {
            // Every message names the file it refuses.
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
            for (const QString& part : told)
                QVERIFY2(e.message().contains(part), qPrintable(e.message()));
            // Each of these files exists, so no message may say that it does not.
            QVERIFY2(!e.message().contains(u8("不存在")), qPrintable(e.message()));
            // In the operator's words: no parser's element stack, no byte of the file.
            QVERIFY2(!e.message().contains(QLatin1String("element"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
            // A line feed is the only control character allowed in the message; a bad character
            // from the file is told as its U+ code.
            for (const QChar c : e.message())
                QVERIFY2(c == QLatin1Char('\n') || c.category() != QChar::Other_Control,
                         qPrintable(e.message()));
        }
        // Ten seconds bounds the whole read, well inside the 60-second alarm, so a slow read fails
        // here rather than by the alarm.
        QVERIFY(timer.elapsed() < 10000);
    }

    // Text read in pieces: line ends of either kind, a byte-order mark, characters split between
    // pieces, long lines, empty rows left out with the file's row numbers kept.
    void textIsReadInPieces() {
        const QString path = m_dir.filePath(QStringLiteral("ok.txt"));
        // 70000 characters of three UTF-8 bytes each give a 210000-byte cell, so the line and its
        // characters are joined across pieces.
        const QString longName = QString(70000, QChar(u'甲'));
        QByteArray bytes = "\xEF\xBB\xBF" + u8("收款人\t金额\r\n\n").toUtf8();
        bytes += (longName + u8("\t1.50\n乙\t2\r\n")).toUtf8();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const ValuesFile v = ValuesFile::read(path);
        QCOMPARE(v.header, (QStringList{u8("收款人"), u8("金额")}));
        QCOMPARE(v.rows.size(), 2);
        QCOMPARE(v.rows.at(0), (QStringList{longName, u8("1.50")}));
        QCOMPARE(v.rows.at(1), (QStringList{u8("乙"), u8("2")}));
        QCOMPARE(v.lineNumbers, (QList<int>{3, 4}));
    }
};

QTEST_GUILESS_MAIN(TestValuesFile)
#include "tst_ValuesFile.moc"
