/*
 * Tests the test print of a bill template by printing through PdfPrinting into PDF files in a
 * temporary folder and reading the result back with the pdftotext and pdftoppm tools. readPdf
 * turns pdftotext's bounding-box output into words with positions in points. Each test compares
 * those positions with where the template's tenths of a millimetre, its margins and the printer's
 * offsets put them. init installs a fresh PdfPrinting before every test, and its lastFile() names
 * the file just printed.
 */
#include "platform/Fonts.h"
#include "printing/PrintJob.h"
#include "support/PrintingTools.h"
#include "templates/CheckPrintDefine.h"
#include "templates/PageParameters.h"
#include "templates/TestPrint.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

struct PdfText {
    double pageWidth = 0;
    double pageHeight = 0;
    QList<Word> words;

    // Words made of the given characters only (a run of one kind of text).
    QList<Word> wordsOf(const QString& chars) const {
        QList<Word> out;
        for (const Word& w : words) {
            // A word counts only if it is non-empty and every character is in chars: "2007" passes
            // for the figures, while "测试2007" passes for neither set.
            bool all = !w.text.isEmpty();
            for (const QChar c : w.text)
                all = all && chars.contains(c);
            if (all)
                out << w;
        }
        return out;
    }
    QString all() const {
        QString s;
        for (const Word& w : words)
            s += w.text;
        return s;
    }
};

PdfText readPdf(const QString& pdf) {
    PdfText result;
    QProcess proc;
    // With -bbox, pdftotext writes each page and word with its coordinates in points, y growing
    // downwards; "-" sends the output to standard output.
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // On a timeout the empty result is returned, with a zero page size and no words, so the
    // callers' checks fail rather than hang.
    if (!proc.waitForFinished(30000))
        return result;
    const QString out = QString::fromUtf8(proc.readAllStandardOutput());
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const auto p = page.match(out);
    // Only the first page's size is taken; words are collected from the whole output.
    if (p.hasMatch()) {
        result.pageWidth = p.captured(1).toDouble();
        result.pageHeight = p.captured(2).toDouble();
    }
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        result.words << Word{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).toDouble(), m.captured(4).toDouble()};
    }
    return result;
}

// Each item is marked used and given 宋体-12, so a test changes only what it examines, such as the
// font or the printed flag.
TemplateItem item(const char* name, ItemType type, int left, int top, int width, int height) {
    TemplateItem it = TemplateItem::newItem(u8(name));
    it.used = true;
    it.type = type;
    it.left = left;
    it.top = top;
    it.width = width;
    it.height = height;
    it.font = u8("宋体-12");
    return it;
}

// Points on the page of a length in dots at 600 dpi.
double pt(int dots) {
    return dots * 72.0 / 600.0;
}

} // namespace

class TestTestPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        Fonts::installSubstitutions();
        // Without pdftotext no check here can read its output, so the whole case is skipped
        // through SKIP_WITHOUT_PRINTING_TOOLS.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            SKIP_WITHOUT_PRINTING_TOOLS("pdftotext is not installed");
    }
    void init() {
        QVERIFY(m_dir.isValid());
        // A new PdfPrinting at 600 dpi is installed for every test, so lastFile() is empty until
        // that test prints. Printing takes ownership and m_printing only observes it.
        m_printing = new PdfPrinting(m_dir.path(), 600);
        Printing::install(std::unique_ptr<Printing>(m_printing));
    }

    void printerChoice_data();
    void printerChoice();
    void pageFollowsDirection_data();
    void pageFollowsDirection();
    void itemsStandWhereTheTemplatePutsThem();
    void exactTemplateStandsOnItsTenths();
    void fillTextWrapsInsideTheBox();
    void backgroundStartsAtThePaperCorner_data();
    void backgroundStartsAtThePaperCorner();
    void badFontStopsBeforePrinting();
    void calibratedPrinterMovesAndMarksThePage();

private:
    QTemporaryDir m_dir;
    PdfPrinting* m_printing = nullptr;
};

void TestTestPrint::printerChoice_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("printer");
    const QStringList two{u8("甲"), u8("乙")};
    // A saved printer that is still installed is chosen. A missing saved one is replaced only when
    // a single printer is installed; otherwise the operator is asked. An empty list gives
    // NoPrinter and no name.
    QTest::newRow("saved and installed") << two << u8("乙") << int(PrinterChoice::Chosen) << u8("乙");
    QTest::newRow("saved but removed, several")
        << two << u8("丙") << int(PrinterChoice::AskOperator) << QString();
    QTest::newRow("saved but removed, one")
        << QStringList{u8("甲")} << u8("丙") << int(PrinterChoice::Chosen) << u8("甲");
    QTest::newRow("none saved, one") << QStringList{u8("甲")} << QString() << int(PrinterChoice::Chosen)
                                     << u8("甲");
    QTest::newRow("none saved, several") << two << QString() << int(PrinterChoice::AskOperator) << QString();
    QTest::newRow("no printer") << QStringList() << u8("甲") << int(PrinterChoice::NoPrinter) << QString();
}

void TestTestPrint::printerChoice() {
    QFETCH(QStringList, installed);
    QFETCH(QString, saved);
    QFETCH(int, outcome);
    QFETCH(QString, printer);
    const PrinterChoice c = choosePrinter(installed, saved);
    QCOMPARE(int(c.outcome), outcome);
    QCOMPARE(c.printer, printer);
}

void TestTestPrint::pageFollowsDirection_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("paperWidth");
    QTest::addColumn<int>("paperLength");
    // Direction 0 keeps portrait paper 2000 wide and 900 long; direction 1 turns to landscape and
    // swaps the paper's width and length to 900 and 2000.
    QTest::newRow("横向打印") << 0 << false << 2000 << 900;
    QTest::newRow("纵向打印") << 1 << true << 900 << 2000;
}

// Either way the printed page is the bill's width across and its length down.
void TestTestPrint::pageFollowsDirection() {
    QFETCH(int, direction);
    QFETCH(bool, landscape);
    QFETCH(int, paperWidth);
    QFETCH(int, paperLength);
    PageParameters page;
    page.width = 2000;
    page.length = 900;
    page.direction = direction;
    page.billName = u8("转账支票");
    CheckPrintDefine def = CheckPrintDefine::fromPage(page);
    QCOMPARE(def.landscape, landscape);
    const PrintJobSetup setup = pageSetupFor(def, u8("PDF"));
    QCOMPARE(setup.landscape, landscape);
    QCOMPARE(setup.paperWidthTenths, paperWidth);
    QCOMPARE(setup.paperLengthTenths, paperLength);

    def.items << item("户名", ItemType::Text, 100, 100, 400, 60);
    QString error;
    QVERIFY2(TestPrintTemplate(def, QImage(), 96, setup, &error), qPrintable(error));
    // The print sets the template's dots per inch to the 600 of the installed PdfPrinting.
    QCOMPARE(def.dpiX, 600);
    QCOMPARE(def.dpiY, 600);
    const PdfText pdf = readPdf(m_printing->lastFile());
    // The PDF page must still be 200 mm across and 90 mm down in either direction, within one
    // point: 200 / 25.4 × 72 ≈ 566.9 pt and 90 / 25.4 × 72 ≈ 255.1 pt.
    QVERIFY(qAbs(pdf.pageWidth - 200.0 / 25.4 * 72) < 1.0);
    QVERIFY(qAbs(pdf.pageHeight - 90.0 / 25.4 * 72) < 1.0);
}

// A flowing text starts at the box's left edge plus the margin; a year in figures ends at the
// box's right edge and stands on its bottom; an item that is not printed is left out.
void TestTestPrint::itemsStandWhereTheTemplatePutsThem() {
    CheckPrintDefine def;
    def.width = 2000;
    def.length = 900;
    def.leftMargin = 50;
    def.topMargin = 30;
    def.billName = u8("测试");
    def.items << item("户名", ItemType::Text, 200, 100, 400, 50);
    def.items << item("年", ItemType::Year, 1000, 300, 300, 60);
    TemplateItem hidden = item("号码", ItemType::DigitGrid, 100, 500, 1500, 60);
    hidden.printed = false;
    def.items << hidden;
    QString error;
    QVERIFY2(TestPrintTemplate(def, QImage(), 96, pageSetupFor(def, u8("PDF")), &error), qPrintable(error));

    const PdfText pdf = readPdf(m_printing->lastFile());
    // Dots at 600 dpi: margins 118 and 70, text box left 472 and top 236.
    const QList<Word> fill = pdf.wordsOf(u8("测试打印"));
    QVERIFY2(!fill.isEmpty(), qPrintable(pdf.all()));
    // The figures in the comment above are tenths × 600 / 254 with the fraction dropped: margin 50
    // gives 118.1, so 118, and box top 100 gives 236.2, so 236.
    double left = 1e9;
    double top = 1e9;
    for (const Word& w : fill) {
        left = std::min(left, w.xMin);
        top = std::min(top, w.yMin);
    }
    // The text's left edge must lie within half a point of 590 dots, 70.8 pt; its top may sit up
    // to 4 pt lower than 306 dots, 36.72 pt.
    QVERIFY2(qAbs(left - pt(118 + 472)) < 0.5, qPrintable(QString::number(left)));
    QVERIFY2(top >= pt(70 + 236) - 1.0 && top < pt(70 + 236) + 4.0, qPrintable(QString::number(top)));

    // The figures are drawn one by one; the reader may take each for a word.
    const QList<Word> year = pdf.wordsOf(u8("0123456789"));
    QString figures;
    double right = 0;
    double bottom = 0;
    for (const Word& w : year) {
        figures += w.text;
        right = std::max(right, w.xMax);
        bottom = std::max(bottom, w.yMax);
    }
    QCOMPARE(figures, u8("2007"));
    // Box right 118 + 2362 + 708 dots, bottom 70 + 708 + 141.
    QVERIFY2(qAbs(right - pt(3188)) < 1.5, qPrintable(QString::number(right)));
    // Right 3188 dots is 382.56 pt and bottom 919 dots is 110.28 pt; the figures' lowest edge may
    // rise up to 4 pt above that line but pass below it by at most half a point.
    QVERIFY2(bottom <= pt(919) + 0.5 && bottom > pt(919) - 4.0, qPrintable(QString::number(bottom)));
    // The absence of 1234 anywhere is how the test sees that the hidden digit grid is left out.
    QVERIFY(!pdf.all().contains(u8("1234")));
}

// An exact template's test texts stand where its values will: a text aligned to the top left
// starts on its box's corner, a year aligned to the bottom right ends on the box's, within 0.1 mm,
// margins added.
void TestTestPrint::exactTemplateStandsOnItsTenths() {
    CheckPrintDefine def;
    def.placement = Placement::Exact;
    def.width = 2000;
    def.length = 900;
    def.leftMargin = 37;
    def.topMargin = 23;
    def.billName = u8("测试");
    TemplateItem name = item("户名", ItemType::Text, 203, 101, 401, 53);
    name.alignment = 5; // 左上角
    TemplateItem year = item("年", ItemType::Year, 1003, 301, 301, 63);
    year.alignment = 8; // 右下角
    def.items << name << year;
    QString error;
    QVERIFY2(TestPrintTemplate(def, QImage(), 96, pageSetupFor(def, u8("PDF")), &error), qPrintable(error));
    const PdfText pdf = readPdf(m_printing->lastFile());
    // Converts points back to tenths of a millimetre at 254 tenths per 72 points: 68.03 pt is 240
    // tenths, the expected text left of 37 + 203.
    const auto tenths = [](double points) { return points * 254.0 / 72.0; };
    const QList<Word> fill = pdf.wordsOf(u8("测试打印"));
    QVERIFY2(!fill.isEmpty(), qPrintable(pdf.all()));
    double left = 1e9;
    double top = 1e9;
    for (const Word& w : fill) {
        left = std::min(left, tenths(w.xMin));
        top = std::min(top, tenths(w.yMin));
    }
    QVERIFY2(qAbs(left - (37 + 203)) <= 1.0, qPrintable(QString::number(left)));
    QVERIFY2(qAbs(top - (23 + 101)) <= 1.0, qPrintable(QString::number(top)));
    double right = 0;
    double bottom = 0;
    for (const Word& w : pdf.wordsOf(u8("0123456789"))) {
        right = std::max(right, tenths(w.xMax));
        bottom = std::max(bottom, tenths(w.yMax));
    }
    // The year must end at 37 + 1003 + 301 = 1341 and 23 + 301 + 63 = 387 tenths, each within one
    // tenth.
    QVERIFY2(qAbs(right - (37 + 1003 + 301)) <= 1.0, qPrintable(QString::number(right)));
    QVERIFY2(qAbs(bottom - (23 + 301 + 63)) <= 1.0, qPrintable(QString::number(bottom)));
}

// A 文本 item 20 mm wide and 5 mm high is filled with 测试打印 wrapping inside the box.
void TestTestPrint::fillTextWrapsInsideTheBox() {
    CheckPrintDefine def;
    def.width = 1000;
    def.length = 500;
    TemplateItem purpose = item("用途", ItemType::Text, 100, 100, 200, 50);
    purpose.font = u8("宋体-9");
    def.items << purpose;
    QString error;
    QVERIFY2(TestPrintTemplate(def, QImage(), 96, pageSetupFor(def, u8("PDF")), &error), qPrintable(error));
    const QList<Word> fill = readPdf(m_printing->lastFile()).wordsOf(u8("测试打印"));
    QVERIFY(!fill.isEmpty());
    QSet<int> lines;
    int characters = 0;
    for (const Word& w : fill) {
        // Box left 100 tenths is 236 dots and its width 200 tenths is 472 dots, so every word must
        // lie between 28.32 and 84.96 pt, with half a point allowed either side.
        QVERIFY2(w.xMin >= pt(236) - 0.5 && w.xMax <= pt(236 + 472) + 0.5, qPrintable(w.text));
        // Words are grouped into lines by their rounded top. At least two distinct tops show that
        // the text wrapped, and at least eight characters show that it went on filling the box.
        lines << qRound(w.yMin);
        characters += w.text.size();
    }
    QVERIFY2(lines.size() >= 2, qPrintable(QString::number(lines.size())));
    QVERIFY(characters >= 8);
}

void TestTestPrint::backgroundStartsAtThePaperCorner_data() {
    QTest::addColumn<bool>("printBackground");
    QTest::newRow("打印背景") << true;
    QTest::newRow("no background") << false;
}

// The picture is laid from the paper's corner, not at the margins; without the flag it is left out.
void TestTestPrint::backgroundStartsAtThePaperCorner() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        SKIP_WITHOUT_PRINTING_TOOLS("pdftoppm is not installed");
    QFETCH(bool, printBackground);
    CheckPrintDefine def;
    def.width = 1000;
    def.length = 500;
    def.leftMargin = 100;
    def.topMargin = 100;
    def.printBackground = printBackground;
    // At 96 dpi the 100 × 50 mm page is about 377.95 × 188.98 pixels, so the 377 × 188 picture
    // covers the page when laid from its corner.
    QImage background(377, 188, QImage::Format_RGB32);
    background.fill(Qt::blue);
    QString error;
    QVERIFY2(TestPrintTemplate(def, background, 96, pageSetupFor(def, u8("PDF")), &error), qPrintable(error));
    const QString png = m_dir.filePath(QStringLiteral("page"));
    QProcess proc;
    proc.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), m_printing->lastFile(), png});
    QVERIFY(proc.waitForFinished(30000));
    const QImage page(png + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // The margins are 10 mm, about 38 pixels at 96 dpi, so pixel (3,3) lies outside them: it is
    // blue only if the picture starts at the paper's corner, and white when no background is
    // printed. Pixel (370,180), near the far corner, shows that the picture spans the page.
    const QColor corner = page.pixelColor(3, 3);
    const QColor farEnd = page.pixelColor(370, 180);
    if (printBackground) {
        QVERIFY2(corner.blue() > 240 && corner.red() < 16 && corner.green() < 16, qPrintable(corner.name()));
        QVERIFY2(farEnd.blue() > 240 && farEnd.red() < 16 && farEnd.green() < 16, qPrintable(farEnd.name()));
    } else {
        QCOMPARE(corner, QColor(Qt::white));
    }
}

void TestTestPrint::badFontStopsBeforePrinting() {
    CheckPrintDefine def;
    def.width = 1000;
    def.length = 500;
    TemplateItem bad = item("户名", ItemType::Text, 0, 0, 100, 50);
    // 九 is no number, so the font size cannot be read; the print must fail with that character in
    // its error and write no file.
    bad.font = u8("宋体-九");
    def.items << bad;
    QString error;
    QVERIFY(!TestPrintTemplate(def, QImage(), 96, pageSetupFor(def, u8("PDF")), &error));
    QVERIFY(error.contains(u8("九")));
    QVERIFY(m_printing->lastFile().isEmpty());
}

// The printer's calibration moves the test print, which says so in its corner.
void TestTestPrint::calibratedPrinterMovesAndMarksThePage() {
    CheckPrintDefine def;
    def.width = 2000;
    def.length = 900;
    def.billName = u8("测试");
    def.items << item("年", ItemType::Year, 1000, 300, 300, 60);
    PrintJobSetup setup = pageSetupFor(def, u8("PDF"));
    QString error;
    QVERIFY2(TestPrintTemplate(def, QImage(), 96, setup, &error), qPrintable(error));
    const PdfText plain = readPdf(m_printing->lastFile());
    // The offsets are tenths of a millimetre: +15 moves right by 1.5 mm, 4.25 pt, and -7 moves up
    // by 0.7 mm, 1.98 pt. The corner note 已校准+15/-7 must show them.
    setup.offsetX = 15;
    setup.offsetY = -7;
    QVERIFY2(TestPrintTemplate(def, QImage(), 96, setup, &error), qPrintable(error));
    const PdfText moved = readPdf(m_printing->lastFile());
    QVERIFY(!plain.all().contains(u8("已校准")));
    QVERIFY2(moved.all().contains(u8("已校准+15/-7")), qPrintable(moved.all()));
    const QList<Word> a = plain.wordsOf(u8("0123456789"));
    const QList<Word> m = moved.wordsOf(u8("0123456789"));
    QVERIFY(!a.isEmpty() && a.size() == m.size());
    // Only the first figure's shift is checked, within 0.2 pt; yMin grows downwards, so -7 shows
    // as a smaller yMin.
    QVERIFY(qAbs(m.first().xMin - a.first().xMin - 1.5 * 72 / 25.4) < 0.2);
    QVERIFY(qAbs(m.first().yMin - a.first().yMin + 0.7 * 72 / 25.4) < 0.2);
}

QTEST_MAIN(TestTestPrint)
#include "tst_TestPrint.moc"
