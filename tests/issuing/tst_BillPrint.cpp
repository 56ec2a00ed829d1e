/*
 * Checks the bill printing route from end to end. A bill's items and values are built in memory
 * and painted through PaintFilledBill, either into a PDF print job or onto an image. The result is
 * read back with the poppler tools (pdftotext for word boxes, pdfimages for embedded pictures,
 * pdftoppm for a raster) or by scanning for dark pixels. Positions are compared in PDF points,
 * converted from printer dots by pt, within tolerances of about a point. Every print call writes a
 * new numbered file into one temporary folder kept for the whole run, and font substitutions are
 * installed in initTestCase before any test paints.
 */
#include "issuing/BillPicture.h"
#include "issuing/BillPrint.h"
#include "issuing/FilledBill.h"
#include "issuing/PrintFilledBill.h"
#include "platform/Fonts.h"
#include "printing/Printing.h"
#include "support/PrintingTools.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// A word as pdftotext reports it: its folded text and its bounding box in PDF points, with y
// growing downwards.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// Texts as one compares them: the font maps some ideographs to their radicals (乙 to ⼄), which
// compatibility normalisation folds back; the yen sign folds with them.
QString folded(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC);
}

// The words of the page, with characters drawn one by one next to each other joined into one word.
QList<Word> pdfWords(const QString& pdf) {
    // Runs pdftotext with -bbox, which writes an XML-like listing of each word and its box to
    // standard output ("-"). The regular expression picks the four coordinates and the text out of
    // each word element.
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    proc.waitForFinished(30000);
    const QString out = QString::fromUtf8(proc.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        const Word w{folded(m.captured(5)), m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble()};
        // A word joins the previous one when it sits on the same line (tops within 0.5 pt) and
        // starts less than 1 pt after the previous one ends. The joined word takes the new right
        // edge and keeps the first word's top and bottom. Characters that the painter places one
        // at a time therefore come back as one searchable string, such as the date with its
        // suffixes.
        if (!words.isEmpty() && qAbs(words.last().yMin - w.yMin) < 0.5 &&
            qAbs(w.xMin - words.last().xMax) < 1.0) {
            words.last().text += w.text;
            words.last().xMax = w.xMax;
        } else {
            words << w;
        }
    }
    return words;
}

// Counts the images embedded in a PDF from the listing that pdfimages -list writes. For a PDF
// without images the trimmed output is just the two header lines, giving 0.
int pdfImageCount(const QString& pdf) {
    QProcess proc;
    proc.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    proc.waitForFinished(30000);
    // Two header lines, then one line per image.
    return int(QString::fromUtf8(proc.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size()) - 2;
}

// The word holding the text, or an empty word.
Word find(const QList<Word>& words, const QString& text) {
    // Folding the searched text as well makes it compare equal to the words, which pdfWords has
    // already folded, so callers may pass either form of the yen sign or of the radicals. The
    // first matching word wins.
    for (const Word& w : words)
        if (w.text == folded(text))
            return w;
    // The not-found result has empty text, and callers test for that with isEmpty.
    return Word{QString(), 0, 0, 0, 0};
}

// The bounding box of the dark pixels in an area of the image.
QRect inkIn(const QImage& image, const QRect& area) {
    // Starts as a null QRect; the union with each dark pixel grows it, so an area without ink
    // gives an empty rectangle.
    QRect ink;
    // Clipping to the image lets callers pad an area past the page edges without reading outside
    // the image.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Printer dots at 600 dpi to PDF points at 72 per inch: pt(300) = 36 and pt(600) = 72.
double pt(int dots) {
    return dots * 72.0 / 600.0;
}

// Builds a used item with a fixed font. Left, top, width and height are in tenths of a millimetre.
// The screen box is computed last, at 96 dpi, from the fields already set, so a caller that later
// changes the spacing or the font must compute box again, as the alignment loops below do.
TemplateItem item(const char* name, ItemType type, int left, int top, int width, int height, int alignment) {
    TemplateItem it = TemplateItem::newItem(u8(name));
    it.used = true;
    it.type = type;
    it.left = left;
    it.top = top;
    it.width = width;
    it.height = height;
    it.font = u8("宋体-12");
    it.alignment = quint8(alignment);
    it.box = ScreenRect(it, 96);
    return it;
}

// One item of every drawing kind, an empty grid amount and an item that is shown but not printed.
FilledBill bill() {
    // The page measures 2000 by 900 tenths. Values pair with items by index, so the six values
    // below belong to the six items in the same order.
    FilledBill b;
    b.page.width = 2000;
    b.page.length = 900;
    b.items << item("文本", ItemType::Text, 200, 100, 600, 80, 5)           // flowing, top left
            << item("小写", ItemType::AmountFigures, 1000, 100, 800, 80, 2) // right to left, right
            << item("对格", ItemType::AmountGrid, 1000, 300, 800, 80, 0)    // grid cells from the right
            << item("年月日", ItemType::YearMonthDay, 200, 300, 600, 80, 5) // digit pairs
            << item("空格", ItemType::AmountGrid, 1000, 500, 800, 80, 0)    // empty: nothing at all
            << item("屏显", ItemType::Text, 200, 500, 600, 80, 5);          // not printed
    // The date item prints its suffixes between the digit pairs, and the last item stays on screen
    // only.
    b.items[3].printSuffix = true;
    b.items[5].printed = false;
    b.values << u8("甲乙丙") << QStringLiteral("1234.5") << QStringLiteral("1234.5")
             << QStringLiteral("150308") << QString() << u8("不打印");
    return b;
}
} // namespace

class TestBillPrint : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_files = 0;

    // Prints one bill into a PDF job at 600 dpi on paper of the bill's size and returns the file's
    // path. It returns an empty string when the job cannot start or when submit does not report a
    // positive count, and the tests then fail because they find no words.
    QString print(const FilledBill& b, const PrintPlacement& place, const QImage& background) {
        // The pre-increment gives each call a fresh name, bill1.pdf, bill2.pdf and so on, so no
        // print overwrites another.
        const QString file = m_dir.filePath(QStringLiteral("bill%1.pdf").arg(++m_files));
        PrintJobSetup setup;
        setup.paperWidthTenths = b.page.width;
        setup.paperLengthTenths = b.page.length;
        QString error;
        std::unique_ptr<PrintTarget> target = beginPdfJob(file, setup, 600, &error);
        if (!target)
            return QString();
        // The painter has to end before submit, so that all drawing reaches the device before the
        // job is finished.
        QPainter painter(target->device());
        PaintFilledBill(painter, b, place, background, 0, false);
        painter.end();
        return target->submit(&error) > 0 ? file : QString();
    }

    // At 254 dpi, ten pixels make one millimetre, so one tenth of a millimetre is exactly one
    // pixel and the expected positions equal the item fields. The page size and the background
    // flag come from the bill.
    static PrintPlacement placement254(const FilledBill& b) {
        PrintPlacement p;
        p.dpiX = p.dpiY = 254;
        p.pageWidth = b.page.width;
        p.pageLength = b.page.length;
        p.printBackground = b.page.printBackground;
        return p;
    }

    // A 600 dpi printer for the 2000 by 900 page of bill(), with screen boxes measured at 96 dpi.
    // The margins are in tenths of a millimetre and are turned into dots by PrintRect.
    PrintPlacement placement(int left, int top, bool background = false) {
        PrintPlacement p;
        p.dpiX = p.dpiY = 600;
        p.screenDpi = 96;
        p.leftMargin = left;
        p.topMargin = top;
        p.pageWidth = 2000;
        p.pageLength = 900;
        p.printBackground = background;
        return p;
    }

private slots:
    void initTestCase() {
        // The substitutions run before the skip, so that even the tests that need no poppler tool
        // paint with the same fonts.
        Fonts::installSubstitutions();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            SKIP_WITHOUT_PRINTING_TOOLS("poppler-utils are not installed");
        QVERIFY(m_dir.isValid());
    }

    void printRectScalesTheScreenBox() {
        // 200 x 100 tenths at 96 dpi: left 75 - 1, top 37 - 1; 600 wide: right 75 + 226 + 1.
        const TemplateItem it = item("x", ItemType::Text, 200, 100, 600, 80, 0);
        QCOMPARE(it.box, (PixelRect{74, 36, 302, 68}));
        // Each box edge is scaled from 96 to 600 dpi and truncated: 74 × 600 / 96 = 462.5 gives
        // 462, 36 gives 225, 302 gives 1887.5 then 1887, and 68 gives 425. The expected right and
        // bottom edges carry 3 extra dots beyond the scaled edge.
        QCOMPARE(PrintRect(it.box, placement(0, 0)), (PixelRect{462, 225, 1887 + 3, 425 + 3}));
        // Margins in printer dots, integer division, may be negative.
        QCOMPARE(PrintRect(it.box, placement(100, -50)),
                 (PixelRect{462 + 236, 225 - 118, 1890 + 236, 428 - 118}));
    }

    void itemsLandAtTheirPositions() {
        const FilledBill b = bill();
        const QList<Word> words = pdfWords(print(b, placement(0, 0), QImage()));
        const PixelRect text = PrintRect(b.items[0].box, placement(0, 0));
        const Word flow = find(words, u8("甲乙丙"));
        QVERIFY2(!flow.text.isEmpty(), "flowing text printed");
        // The flowing text has alignment 5 and is expected to start at the box's left edge, within
        // a point, and to lie vertically inside the box.
        QVERIFY(qAbs(flow.xMin - pt(text.left)) < 1.0);
        QVERIFY(flow.yMin >= pt(text.top) - 1.0 && flow.yMax <= pt(text.bottom) + 1.0);

        const PixelRect amount = PrintRect(b.items[1].box, placement(0, 0));
        const Word figures = find(words, u8("￥1,234.50"));
        QVERIFY2(!figures.text.isEmpty(), "amount in figures printed");
        // The figures (alignment 2) and the grid amount are both expected to end at the right edge
        // of their boxes, within 1.5 pt.
        QVERIFY(qAbs(figures.xMax - pt(amount.right)) < 1.5);

        const PixelRect grid = PrintRect(b.items[2].box, placement(0, 0));
        const Word digits = find(words, u8("￥123450"));
        QVERIFY2(!digits.text.isEmpty(), "grid amount printed");
        QVERIFY(qAbs(digits.xMax - pt(grid.right)) < 1.5);

        const PixelRect pairs = PrintRect(b.items[3].box, placement(0, 0));
        // The date 150308 prints as three digit pairs with suffixes; its left edge is expected at
        // the box's left.
        const Word date = find(words, u8("15年03月08日"));
        QVERIFY2(!date.text.isEmpty(), "digit pairs printed with their suffixes");
        QVERIFY(qAbs(date.xMin - pt(pairs.left)) < 1.0);

        // The empty grid amount prints no currency sign, the screen-only item nothing.
        QString all;
        for (const Word& w : words)
            all += w.text;
        // Exactly two yen signs are expected, one for the figures and one for the grid amount. A
        // third sign would mean the empty grid item had drawn its currency sign.
        QCOMPARE(all.count(folded(u8("￥"))), 2);
        QVERIFY(!all.contains(u8("不打印")));
    }

    void marginsMoveEveryItem() {
        const FilledBill b = bill();
        const QList<Word> plain = pdfWords(print(b, placement(0, 0), QImage()));
        // Margins of 127 and 254 tenths become 127 × 600 / 254 = 300 and 254 × 600 / 254 = 600
        // dots, which pt turns into 36 and 72 points.
        const QList<Word> moved = pdfWords(print(b, placement(127, 254), QImage()));
        // 127 tenths = 300 dots, 254 tenths = 600 dots.
        for (const char* text : {"甲乙丙", "￥1,234.50", "￥123450", "15年03月08日"}) {
            const Word a = find(plain, u8(text));
            const Word m = find(moved, u8(text));
            QVERIFY2(!a.text.isEmpty() && !m.text.isEmpty(), text);
            QVERIFY2(qAbs(m.xMin - a.xMin - pt(300)) < 0.5, text);
            QVERIFY2(qAbs(m.yMin - a.yMin - pt(600)) < 0.5, text);
        }
    }

    void backgroundOnlyWhenTheFlagIsSet() {
        QImage background(200, 90, QImage::Format_RGB32);
        background.fill(QColor(200, 230, 200));
        const FilledBill b = bill();
        // The background is embedded as one image only when the placement's flag is set and the
        // image is not null; either condition missing gives no image.
        QCOMPARE(pdfImageCount(print(b, placement(50, 50, true), background)), 1);
        QCOMPARE(pdfImageCount(print(b, placement(50, 50, false), background)), 0);
        QCOMPARE(pdfImageCount(print(b, placement(50, 50, true), QImage())), 0);
    }

    // A bill's page is previewed at the PDF's resolution; a page far larger than a bill is painted
    // coarser so that its picture stays within about 40 million pixels, however large it claims to be.
    void previewResolutionKeepsLargePagesWithinMemory_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fullResolution");
        QTest::newRow("cheque") << 2000 << 900 << true;
        QTest::newRow("A4") << 2100 << 2970 << true;
        QTest::newRow("no size") << 0 << 0 << true;
        QTest::newRow("one metre square") << 10000 << 10000 << false;
        QTest::newRow("largest stored size") << 2147483647 << 2147483647 << false;
    }
    void previewResolutionKeepsLargePagesWithinMemory() {
        QFETCH(int, width);
        QFETCH(int, length);
        QFETCH(bool, fullResolution);
        // The resolution used for painting a preview page of the given size in tenths. The largest
        // stored size would overflow int arithmetic, so the check below multiplies in double.
        const int dpi = PreviewPaintDpi(width, length);
        QVERIFY(dpi >= 2);
        if (fullResolution)
            QCOMPARE(dpi, kPdfDpi);
        else
            QVERIFY(dpi < kPdfDpi);
        // The pixel limit is checked only above the floor of 2 dpi, so a page too large to fit
        // even at that floor, such as the largest stored size, passes without it. For the
        // one-metre square the limit allows at most 160 dpi: 10000 × 160 / 254 ≈ 6299 pixels a
        // side, about 39.7 million pixels in all.
        if (dpi > 2)
            QVERIFY(double(width) * dpi / 254 * (double(length) * dpi / 254) <= 40e6);
    }

    // The preview is the print path's page, painted at the PDF's resolution: brought down to 150
    // dpi it puts every text where the PDF of the same bill, rasterised at 150 dpi, has it, within
    // a pixel, with and without background.
    void previewMatchesThePrintedPage_data() {
        QTest::addColumn<bool>("withBackground");
        QTest::newRow("no background") << false;
        QTest::newRow("background") << true;
    }
    void previewMatchesThePrintedPage() {
        QFETCH(bool, withBackground);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            SKIP_WITHOUT_PRINTING_TOOLS("pdftoppm is not installed");
        // Every alignment with and without spacing, and the kinds drawn in their own ways.
        FilledBill b;
        b.page.width = 2000;
        b.page.length = 1500;
        b.page.leftMargin = 35;
        b.page.topMargin = 20;
        b.page.printBackground = withBackground;
        // Nine alignments, each in an unspaced column at left 100 and a spaced one at left 1050,
        // one row every 120 tenths, all with the same value: 18 text items before the three drawn
        // kinds.
        for (int a = 0; a < 9; ++a)
            for (int spaced = 0; spaced < 2; ++spaced) {
                TemplateItem it = item("文本", ItemType::Text, 100 + spaced * 950, 60 + a * 120, 850, 100, a);
                it.spacing = quint16(spaced * 40);
                // The box is recomputed because the spacing changed after item() computed it.
                it.box = ScreenRect(it, 96);
                b.items << it;
                b.values << u8("甲乙12");
            }
        b.items << item("小写", ItemType::AmountFigures, 100, 1200, 800, 80, 2)
                << item("对格", ItemType::AmountGrid, 1050, 1200, 800, 80, 0)
                << item("年月日", ItemType::YearMonthDay, 100, 1330, 600, 80, 5);
        b.values << QStringLiteral("1234.5") << QStringLiteral("1234.5") << QStringLiteral("150308");
        // A light background, which thresholding leaves out, so that only texts count as ink.
        QImage background(400, 300, QImage::Format_RGB32);
        background.fill(QColor(220, 235, 220));

        const QImage page = RenderPrintedPage(b, kPdfDpi, background, 0, false, 96);
        const QImage preview =
            page.scaled(page.width() / 4, page.height() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString pdf = m_dir.filePath(QStringLiteral("preview%1.pdf").arg(withBackground));
        QString error;
        QVERIFY2(WriteBillsPdf(pdf, {PageOfBill{&b, 0}}, background, false, 96, &error), qPrintable(error));
        QProcess proc;
        // With -singlefile and the PDF's own path as the output root, pdftoppm writes a single
        // page to that path with ".png" appended, which is the file read back below.
        proc.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                    QStringLiteral("-singlefile"), pdf, pdf});
        QVERIFY(proc.waitForFinished(60000));
        const QImage printed(pdf + QStringLiteral(".png"));
        QVERIFY(!printed.isNull());
        // Rounding in either rendering may leave the sizes one pixel apart, but no more.
        QVERIFY2(qAbs(printed.width() - preview.width()) <= 1 &&
                     qAbs(printed.height() - preview.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2 against %3x%4")
                                .arg(printed.width())
                                .arg(printed.height())
                                .arg(preview.width())
                                .arg(preview.height())));
        // Both show the background, or neither.
        QCOMPARE(printed.pixelColor(5, 5).red() < 250, withBackground);
        QCOMPARE(preview.pixelColor(5, 5).red() < 250, withBackground);

        // Item boxes are placed at 150 dpi with the page's own margins, so each box lands where
        // both 150 dpi images drew it.
        PrintPlacement place;
        place.dpiX = place.dpiY = 150;
        place.leftMargin = b.page.leftMargin;
        place.topMargin = b.page.topMargin;
        for (int i = 0; i < b.count(); ++i) {
            const PixelRect r = PrintRect(b.items[i].box, place);
            // Each box is padded by 6 pixels on every side, so that ink spilling slightly over the
            // box is still caught in both images.
            const QRect area(r.left - 6, r.top - 6, r.right - r.left + 12, r.bottom - r.top + 12);
            const QRect inkPrinted = inkIn(printed, area);
            const QRect inkPreview = inkIn(preview, area);
            QVERIFY2(!inkPreview.isEmpty(), qPrintable(QString::number(i)));
            // The largest distance between corresponding edges of the two ink boxes. A value of 1
            // or less means the text sits in the same place and has the same extent in the printed
            // and the previewed page.
            const auto apart = [](const QRect& x, const QRect& y) {
                return std::max({qAbs(x.left() - y.left()), qAbs(x.top() - y.top()),
                                 qAbs(x.right() - y.right()), qAbs(x.bottom() - y.bottom())});
            };
            QVERIFY2(apart(inkPrinted, inkPreview) <= 1,
                     qPrintable(QStringLiteral(
                                    "item %1 (alignment %2, spacing %3): printed %4,%5 %6x%7, preview %8,%9 "
                                    "%10x%11")
                                    .arg(i)
                                    .arg(b.items[i].alignment)
                                    .arg(b.items[i].spacing)
                                    .arg(inkPrinted.x())
                                    .arg(inkPrinted.y())
                                    .arg(inkPrinted.width())
                                    .arg(inkPrinted.height())
                                    .arg(inkPreview.x())
                                    .arg(inkPreview.y())
                                    .arg(inkPreview.width())
                                    .arg(inkPreview.height())));
        }
    }

    // A printer's calibration moves the whole page, background and texts, by its tenths, for either
    // placement; at 254 dpi one tenth is one pixel. A calibration with a scale scales the page about
    // the paper's corner.
    void calibrationMovesThePage_data() {
        QTest::addColumn<int>("placement");
        QTest::newRow("经典") << int(Placement::Classic);
        QTest::newRow("精确") << int(Placement::Exact);
    }
    void calibrationMovesThePage() {
        QFETCH(int, placement);
        FilledBill b = bill();
        // The row's stored number is converted back into the bill's placement, so both placements
        // run the same checks.
        b.placement = Placements::fromStored(placement);
        b.page.printBackground = true;
        QImage background(200, 90, QImage::Format_RGB32);
        background.fill(Qt::white);
        {
            QPainter p(&background);
            // The background is 200 by 90 pixels, stretched over the 2000 by 900 tenths of the
            // page, ten tenths a pixel. This 2 by 2 square therefore covers 20 by 20 pixels
            // starting at 100, 750 on a 254 dpi page.
            p.fillRect(QRect(10, 75, 2, 2), Qt::black); // 100, 750 tenths on the page
        }
        const auto paint = [&](int x, int y, double scaleY) {
            PrintPlacement place = placement254(b);
            place.offsetX = x;
            place.offsetY = y;
            place.scaleY = scaleY;
            QImage page(2000, 900, QImage::Format_RGB32);
            // 10000 dots a metre is 254 dpi, the placement's resolution, so one pixel of the page
            // is one tenth.
            page.setDotsPerMeterX(10000);
            page.setDotsPerMeterY(10000);
            page.fill(Qt::white);
            QPainter painter(&page);
            PaintFilledBill(painter, b, place, background, 0, false);
            return page;
        };
        const QImage a = paint(0, 0, 1);
        const QImage m = paint(15, -7, 1);
        // The areas are padded by 60 tenths so that the ink moved by the offset of 15 and −7 stays
        // inside them. The inks of items 0 to 3 are expected to move by exactly that offset.
        for (int i : {0, 1, 2, 3}) {
            const QRect area(b.items[i].left - 60, b.items[i].top - 60, b.items[i].width + 120,
                             b.items[i].height + 120);
            const QRect inkA = inkIn(a, area);
            QVERIFY(!inkA.isEmpty());
            QCOMPARE(inkIn(m, area), inkA.translated(15, -7));
        }
        // The square of the background moves with them, and is scaled with the page.
        QCOMPARE(inkIn(a, QRect(50, 700, 150, 150)), QRect(100, 750, 20, 20));
        QCOMPARE(inkIn(m, QRect(50, 700, 150, 150)), QRect(115, 743, 20, 20));
        // Only the vertical scale changes: the square's top is expected at 750 × 0.98 − 7 = 728,
        // within one pixel, and its left stays at 100 + 15 = 115.
        const QRect scaled = inkIn(paint(15, -7, 0.98), QRect(50, 650, 150, 200));
        QVERIFY2(qAbs(scaled.top() - (750 * 0.98 - 7)) <= 1 && scaled.left() == 115,
                 qPrintable(QStringLiteral("%1,%2").arg(scaled.left()).arg(scaled.top())));
    }

    // 导出PDF and the command line's PDF put the texts where the print path puts them on a printer
    // of the same resolution, and keep them text.
    void exportedPdfHasThePrintedGeometry() {
        FilledBill b = bill();
        b.page.leftMargin = 127;
        b.page.topMargin = 254;
        const QString pdf = m_dir.filePath(QStringLiteral("export.pdf"));
        QString error;
        // The margins travel in the bill's page here, whereas the print path gets them in
        // placement(127, 254), so both routes place the texts with the same 300 and 600 dot
        // margins.
        QVERIFY2(WriteBillsPdf(pdf, {PageOfBill{&b, 0}}, QImage(), false, 96, &error), qPrintable(error));
        const QList<Word> exported = pdfWords(pdf);
        const QList<Word> printed = pdfWords(print(b, placement(127, 254), QImage()));
        for (const char* text : {"甲乙丙", "￥1,234.50", "￥123450", "15年03月08日"}) {
            const Word e = find(exported, u8(text));
            const Word p = find(printed, u8(text));
            QVERIFY2(!e.text.isEmpty() && !p.text.isEmpty(), text);
            // The exported texts are expected at the printed positions, within a tenth of a point.
            QVERIFY2(qAbs(e.xMin - p.xMin) < 0.1 && qAbs(e.yMin - p.yMin) < 0.1, text);
        }
        // No file with the .part suffix is left beside the PDF once the write has succeeded.
        QVERIFY(!QFile::exists(pdf + QStringLiteral(".part")));
    }

    // Bills placed the classic way print exactly as they always have: every kind of item, every
    // alignment with and without spacing, titles, small and large fonts, styles, several lines, a
    // value drawn smaller to fit, margins and a background, written to a PDF and compared byte for
    // byte, its creation time aside, with the file this route wrote before exact placement existed.
    // TARVEL_RECORD_CLASSIC_PDF=1 writes the reference anew, for a deliberate change of the route.
    void classicPdfIsUnchanged() {
        // The PDF writer keeps its fonts in a hash and writes them in its order.
        QHashSeed::setDeterministicGlobalSeed();
        FilledBill b;
        b.page.width = 2300;
        b.page.length = 1800;
        b.page.leftMargin = 37;
        b.page.topMargin = -21;
        b.page.printBackground = true;
        // The same nine alignments in two columns, the unspaced one in bold 11-point type and the
        // spaced one in 9-point type.
        for (int a = 0; a < 9; ++a)
            for (int spaced = 0; spaced < 2; ++spaced) {
                TemplateItem it = item("文本", ItemType::Text, 100 + spaced * 1050, 60 + a * 110, 950, 95, a);
                it.spacing = quint16(spaced * 33);
                it.font = spaced ? u8("宋体-9") : u8("黑体-11-粗体");
                it.box = ScreenRect(it, 96);
                b.items << it;
                b.values << u8("甲乙12 Ab");
            }
        // Appends an item with its value and recomputes the box after the caller's changes,
        // keeping items and values paired by index.
        const auto add = [&b](TemplateItem it, const QString& value) {
            it.box = ScreenRect(it, 96);
            b.items << it;
            b.values << value;
        };
        TemplateItem capital = item("大写", ItemType::AmountCapital, 100, 1080, 1300, 90, 1);
        capital.font = u8("楷体-14");
        add(capital, QStringLiteral("12345.67"));
        TemplateItem figures = item("小写", ItemType::AmountFigures, 1450, 1080, 700, 90, 8);
        figures.spacing = 12;
        add(figures, QStringLiteral("9876.5"));
        TemplateItem grid = item("对格", ItemType::AmountGrid, 100, 1200, 900, 100, 0);
        grid.spacing = 25;
        add(grid, QStringLiteral("120034.05"));
        add(item("号码", ItemType::DigitGrid, 1050, 1200, 900, 100, 2), QStringLiteral("0012345"));
        TemplateItem date = item("年月日", ItemType::YearMonthDay, 100, 1330, 700, 90, 5);
        date.printSuffix = true;
        add(date, QStringLiteral("150308"));
        add(item("时分", ItemType::MonthDayTime, 850, 1330, 700, 90, 0), QStringLiteral("12312359"));
        add(item("年", ItemType::YearCapital, 1600, 1330, 500, 90, 3), QStringLiteral("2015"));
        TemplateItem titled = item("收款人", ItemType::Text, 100, 1450, 1000, 90, 1);
        titled.showTitle = true;
        titled.showInput = true;
        add(titled, u8("某某公司"));
        TemplateItem small = item("小字", ItemType::Purpose, 1150, 1450, 500, 90, 5);
        small.font = u8("宋体-6-下划线");
        add(small, u8("货款"));
        TemplateItem large = item("大字", ItemType::Text, 100, 1560, 900, 200, 4);
        large.font = u8("宋体-36");
        add(large, u8("壹"));
        TemplateItem lines = item("多行", ItemType::Text, 1050, 1560, 500, 200, 6);
        lines.font = u8("宋体-10-斜体");
        add(lines, u8("第一行\r\n第二行很长很长很长很长很长"));
        TemplateItem shrunk = item("缩小", ItemType::Text, 1600, 1560, 300, 90, 1);
        shrunk.font = u8("宋体-12-超出缩小");
        add(shrunk, u8("放不下的一段文字"));
        BillPicture picture;
        picture.build(b, 96);

        QImage background(230, 180, QImage::Format_RGB32);
        background.fill(QColor(230, 240, 230));
        const QString pdf = m_dir.filePath(QStringLiteral("classic.pdf"));
        QString error;
        QVERIFY2(WriteBillsPdf(pdf, {PageOfBill{&b, 0}}, background, false, 96, &error), qPrintable(error));
        // Strips the /CreationDate entry, which changes with every write. The Latin-1 round trip
        // maps every byte to one character and back, so all the other bytes stay as written.
        const auto withoutDate = [](QByteArray bytes) {
            static const QRegularExpression created(QStringLiteral("/CreationDate \\(D:[0-9Z+'-]*\\)"));
            return QString::fromLatin1(bytes).remove(created).toLatin1();
        };
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const QString referencePath = QStringLiteral(TARVEL_TEST_DATA "/classic-bill.pdf");
        // When recording, the reference is overwritten before the comparison, so the comparison
        // then passes against the bytes just written.
        if (qEnvironmentVariableIntValue("TARVEL_RECORD_CLASSIC_PDF") == 1) {
            QFile out(referencePath);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        QFile reference(referencePath);
        QVERIFY2(reference.open(QIODevice::ReadOnly), qPrintable(referencePath));
        const QByteArray expected = withoutDate(reference.readAll());
        const QByteArray actual = withoutDate(bytes);
        if (actual != expected) {
            // Finds the first byte at which the two files differ and shows 80 bytes of the written
            // file starting 40 before it, or from the start when it is closer than that.
            qsizetype at = 0;
            while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
                ++at;
            QFAIL(qPrintable(QStringLiteral("the classic PDF differs from the reference from byte %1 on: %2")
                                 .arg(at)
                                 .arg(QString::fromLatin1(actual.mid(std::max<qsizetype>(0, at - 40), 80)))));
        }
    }

    void screenShowsEveryPrintedValue() {
        // An item at the left edge of the picture is drawn too.
        FilledBill b;
        b.page.width = 1000;
        b.page.length = 400;
        b.items << item("边", ItemType::Text, 0, 100, 400, 80, 5);
        b.values << u8("甲乙");
        // A Text item at left 0 has a screen box that starts at pixel 0, so the value is drawn at
        // the picture's very edge.
        QCOMPARE(b.items[0].box.left, 0);
        BillPicture picture;
        picture.build(b, 96);
        const QImage shown = picture.withValues(b, 0, false);
        int blue = 0;
        for (int y = b.items[0].box.top; y < b.items[0].box.bottom; ++y)
            for (int x = 0; x < 40; ++x)
                blue += shown.pixelColor(x, y).blue() > 200 && shown.pixelColor(x, y).red() < 100;
        QVERIFY(blue > 10);
    }
};

QTEST_MAIN(TestBillPrint)
#include "tst_BillPrint.moc"
