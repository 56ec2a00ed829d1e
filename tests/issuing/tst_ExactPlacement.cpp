#include "issuing/BillPicture.h"
#include "issuing/BillPrint.h"
#include "issuing/Conversion.h"
#include "issuing/FilledBill.h"
#include "issuing/PrintFilledBill.h"
#include "platform/Fonts.h"
#include "printing/Printing.h"
#include "support/PdfPages.h"
#include "support/PrintingTools.h"
#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"
#include "templates/TextAlignment.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Bills placed exactly (精确), printed into PDFs at several resolutions and read back: every text's
// edges where its template's tenths say, whatever the resolution.
namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

constexpr double kTolerance = 1.0; // tenths of a millimetre
constexpr double kPointTenths = 254.0 / 72.0;

// One kind of item drawn in every alignment.
struct Kind {
    const char* name;
    ItemType type;
    const char* font;
    int spacing;
    int height; // tenths
    const char* value;
    bool title;
    bool suffix;
};

const QList<Kind>& kinds() {
    static const QList<Kind> all = {
        {"文本", ItemType::Text, "宋体-9", 0, 90, "甲乙12Ab", false, false},
        {"黑体", ItemType::Text, "黑体-12-粗体", 30, 120, "收款12", true, false},
        {"小字", ItemType::Purpose, "宋体-6", 0, 60, "货款Q", false, false},
        {"大字", ItemType::Text, "宋体-36", 12, 240, "壹贰", false, false},
        {"大写", ItemType::AmountCapital, "楷体-14", 0, 120, "45.6", false, false},
        {"小写", ItemType::AmountFigures, "宋体-12", 10, 110, "1234.5", false, false},
        {"年月日", ItemType::YearMonthDay, "宋体-11", 15, 110, "150308", false, true},
        {"年", ItemType::Year, "仿宋-20", 0, 150, "2015", true, false},
    };
    return all;
}

constexpr int kItemWidth = 620;
constexpr int kPitchX = 680;

// The nine alignments of one kind, three to a row, on a page of their own.
FilledBill billOf(const Kind& k, int leftMargin, int topMargin) {
    FilledBill b;
    b.placement = Placement::Exact;
    b.page.width = 2150;
    b.page.leftMargin = leftMargin;
    b.page.topMargin = topMargin;
    const int pitchY = k.height + 70;
    b.page.length = 3 * pitchY + 150;
    for (int a = 0; a < 9; ++a) {
        TemplateItem it = TemplateItem::newItem(QString::fromUtf8(k.name) + QString::number(a));
        it.used = true;
        it.printed = true;
        it.type = k.type;
        it.font = u8(k.font);
        it.spacing = quint16(k.spacing);
        it.alignment = quint8(a);
        it.showTitle = k.title;
        it.printSuffix = k.suffix;
        it.left = 60 + (a % 3) * kPitchX + 3 * (a / 3);
        it.top = 60 + (a / 3) * pitchY + 7 * (a % 3);
        it.width = kItemWidth;
        it.height = k.height;
        b.items << it;
        b.values << u8(k.value);
    }
    return b;
}

struct Placed {
    QString text;
    QRectF tenths; // the text's box read back from the PDF, in tenths from the paper's corner
};
} // namespace

class TestExactPlacement : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_files = 0;

    // A PDF page of the bill's size at the resolution, drawn on by draw (the painter and the
    // device's resolution); empty when it could not be written.
    QString pdfPage(const FilledBill& b, int dpi, const std::function<void(QPainter&, int, int)>& draw) {
        const QString file = m_dir.filePath(QStringLiteral("exact%1.pdf").arg(++m_files));
        PrintJobSetup setup;
        setup.paperWidthTenths = b.page.width;
        setup.paperLengthTenths = b.page.length;
        QString error;
        std::unique_ptr<PrintTarget> target = beginPdfJob(file, setup, dpi, &error);
        if (!target)
            return QString();
        QPainter painter(target->device());
        draw(painter, target->dpiX(), target->dpiY());
        painter.end();
        return target->submit(&error) > 0 ? file : QString();
    }

    QString print(const FilledBill& b, int dpi) {
        return pdfPage(b, dpi, [&b](QPainter& painter, int dpiX, int dpiY) {
            PrintPlacement place;
            place.dpiX = dpiX;
            place.dpiY = dpiY;
            place.leftMargin = b.page.leftMargin;
            place.topMargin = b.page.topMargin;
            place.pageWidth = b.page.width;
            place.pageLength = b.page.length;
            PaintFilledBill(painter, b, place, QImage(), 0, false);
        });
    }

    // The item's text as printed, found on the page; with a box (tenths), among the words whose
    // middle lies within 2.5 mm of it.
    static Placed readBack(QList<PdfPages::Word> words, const QString& text, const QRectF& near = QRectF()) {
        if (!near.isNull()) {
            const QRectF around = near.adjusted(-25, -25, 25, 25);
            words.removeIf(
                [&](const PdfPages::Word& w) { return !around.contains(w.box.center() * kPointTenths); });
        }
        const QRectF pt = PdfPages::find(words, text);
        return {text, QRectF(pt.left() * kPointTenths, pt.top() * kPointTenths, pt.width() * kPointTenths,
                             pt.height() * kPointTenths)};
    }

private slots:
    void initTestCase() {
        Fonts::installSubstitutions();
        if (!PdfPages::toolsAvailable())
            SKIP_WITHOUT_PRINTING_TOOLS("poppler-utils are not installed");
        QVERIFY(m_dir.isValid());
    }

    // Left-, right-, top- and bottom-aligned edges within 0.1 mm of the box (after margins and a
    // shown title), centred texts within 0.1 mm of its middle, at every resolution; and the ink of
    // every text, rasterised at 600 dpi, inside its item's box and where the PDF says its text is.
    void textEdgesStandOnTheirBox_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("kind");
        for (int dpi : {300, 600, 1200})
            for (int k = 0; k < kinds().size(); ++k)
                QTest::addRow("%s at %d dpi", kinds().at(k).name, dpi) << dpi << k;
    }
    void textEdgesStandOnTheirBox() {
        QFETCH(int, dpi);
        QFETCH(int, kind);
        const Kind& k = kinds().at(kind);
        const FilledBill b = billOf(k, 33, -17);
        const QString pdf = print(b, dpi);
        QVERIFY(!pdf.isEmpty());
        const QList<PdfPages::Word> words = PdfPages::words(pdf);
        const QImage ink = dpi == 600 ? PdfPages::rendered(pdf, 600) : QImage();
        const double dots = 600 / 254.0;
        for (int i = 0; i < b.count(); ++i) {
            const TemplateItem& it = b.items.at(i);
            // Digit pairs get their suffixes as they are drawn.
            const QString text = it.printSuffix ? u8("15年03月08日")
                                                : FormatItemValue(it.type, b.values.at(i), false, 0, false);
            QRectF box(it.left + b.page.leftMargin, it.top + b.page.topMargin, it.width, it.height);
            if (it.showTitle)
                box.setLeft(box.left() + ExactTitleShift(it));
            const Placed got = readBack(words, text, box);
            QVERIFY2(!got.tenths.isEmpty(), qPrintable(it.name + QStringLiteral(": ") + text));
            const auto near = [&](double printed, double wanted, const char* edge) {
                QVERIFY2(qAbs(printed - wanted) <= kTolerance,
                         qPrintable(QStringLiteral("%1, %2 edge: printed at %3, template says %4 (tenths)")
                                        .arg(it.name, QLatin1String(edge))
                                        .arg(printed, 0, 'f', 2)
                                        .arg(wanted, 0, 'f', 2)));
            };
            switch (TextAlignment::horizontal(it.alignment)) {
            case TextAlignment::Horizontal::Left:
                near(got.tenths.left(), box.left(), "left");
                break;
            case TextAlignment::Horizontal::Right:
                near(got.tenths.right(), box.right(), "right");
                break;
            default:
                near(got.tenths.center().x(), box.center().x(), "centre");
                break;
            }
            switch (TextAlignment::vertical(it.alignment)) {
            case TextAlignment::Vertical::Top:
                near(got.tenths.top(), box.top(), "top");
                break;
            case TextAlignment::Vertical::Bottom:
                near(got.tenths.bottom(), box.bottom(), "bottom");
                break;
            default:
                near(got.tenths.center().y(), box.center().y(), "middle");
                break;
            }
            if (ink.isNull())
                continue;
            // The ink near the item: inside its box, and inside the text's box read from the PDF.
            const QRect around(int((box.left() - 30) * dots), int((box.top() - 30) * dots),
                               int((box.width() + 60) * dots), int((box.height() + 60) * dots));
            const QRect drawn = PdfPages::inkIn(ink, around);
            QVERIFY2(!drawn.isEmpty(), qPrintable(it.name));
            const auto inside = [&](const QRectF& outer, const char* what) {
                const QRectF grown = outer.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
                const QRectF inkTenths(drawn.left() / dots, drawn.top() / dots, (drawn.width()) / dots,
                                       (drawn.height()) / dots);
                QVERIFY2(grown.contains(inkTenths),
                         qPrintable(QStringLiteral("%1: ink %2,%3 to %4,%5 outside the %6 %7,%8 to %9,%10")
                                        .arg(it.name)
                                        .arg(inkTenths.left(), 0, 'f', 1)
                                        .arg(inkTenths.top(), 0, 'f', 1)
                                        .arg(inkTenths.right(), 0, 'f', 1)
                                        .arg(inkTenths.bottom(), 0, 'f', 1)
                                        .arg(QLatin1String(what))
                                        .arg(outer.left(), 0, 'f', 1)
                                        .arg(outer.top(), 0, 'f', 1)
                                        .arg(outer.right(), 0, 'f', 1)
                                        .arg(outer.bottom(), 0, 'f', 1)));
            };
            inside(box, "box");
            inside(got.tenths, "text");
        }
    }

    // Grid figures stand in the middle of their cells, which run from the box's right edge one
    // figure's advance plus the spacing wide; the currency sign directly left of the first cell.
    void gridFiguresStandInTheMiddleOfTheirCells_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("alignment");
        for (int dpi : {300, 600, 1200})
            for (int a : {0, 5, 8})
                QTest::addRow("alignment %d at %d dpi", a, dpi) << dpi << a;
    }
    void gridFiguresStandInTheMiddleOfTheirCells() {
        QFETCH(int, dpi);
        QFETCH(int, alignment);
        FilledBill b;
        b.placement = Placement::Exact;
        b.page.width = 1500;
        b.page.length = 600;
        b.page.leftMargin = -12;
        b.page.topMargin = 41;
        TemplateItem grid = TemplateItem::newItem(u8("对格"));
        grid.used = grid.printed = true;
        grid.type = ItemType::DigitGrid;
        grid.font = u8("宋体-12");
        grid.spacing = 33;
        grid.alignment = quint8(alignment);
        grid.left = 150;
        grid.top = 100;
        grid.width = 1100;
        grid.height = 150;
        b.items << grid;
        b.values << QStringLiteral("9071");
        const QList<PdfPages::Word> words = PdfPages::words(print(b, dpi));
        // The spacing keeps the figures apart: each is a word of its own.
        QList<QRectF> figures;
        for (const PdfPages::Word& w : words)
            figures << QRectF(w.box.left() * kPointTenths, w.box.top() * kPointTenths,
                              w.box.width() * kPointTenths, w.box.height() * kPointTenths);
        QCOMPARE(figures.size(), 4);
        std::sort(figures.begin(), figures.end(),
                  [](const QRectF& x, const QRectF& y) { return x.left() < y.left(); });
        const double right = grid.left + b.page.leftMargin + grid.width;
        const double cell = figures.first().width() + grid.spacing;
        for (int i = 0; i < 4; ++i) {
            const double middle = right - (3 - i + 0.5) * cell;
            QVERIFY2(qAbs(figures.at(i).center().x() - middle) <= kTolerance,
                     qPrintable(QStringLiteral("figure %1 at %2, its cell's middle at %3")
                                    .arg(i)
                                    .arg(figures.at(i).center().x())
                                    .arg(middle)));
        }
    }

    // What the operator sees is where paper gets it: the filling window's picture and the
    // designer's canvas draw an exact bill's texts, at the screen's 96 dpi, where the exported PDF
    // prints them (margins aside), within 0.1 mm. The screen's drawing is done on a PDF page of 96
    // dpi, which keeps every glyph where the drawing put it instead of rounding it to pixels.
    void screenShowsTextsWherePaperHasThem_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("leftMargin");
        QTest::addColumn<int>("topMargin");
        for (int k = 0; k < kinds().size(); ++k) {
            QTest::addRow("%s", kinds().at(k).name) << k << 0 << 0;
            QTest::addRow("%s with margins", kinds().at(k).name) << k << 37 << -12;
        }
    }
    void screenShowsTextsWherePaperHasThem() {
        QFETCH(int, kind);
        QFETCH(int, leftMargin);
        QFETCH(int, topMargin);
        constexpr int kScreenDpi = 96;
        const FilledBill b = billOf(kinds().at(kind), leftMargin, topMargin);
        // The screen's drawing on a page of the screen's resolution.
        const auto screenPdf = [&](const std::function<void(QPainter&)>& draw) {
            return pdfPage(b, kScreenDpi, [&](QPainter& painter, int dpiX, int dpiY) {
                QCOMPARE(dpiX, kScreenDpi);
                QCOMPARE(dpiY, kScreenDpi);
                draw(painter);
            });
        };
        const auto paperPdf = [&](const FilledBill& bill) {
            const QString file = m_dir.filePath(QStringLiteral("paper%1.pdf").arg(++m_files));
            QString error;
            return WriteBillsPdf(file, {PageOfBill{&bill, 0}}, QImage(), false, kScreenDpi, &error)
                       ? file
                       : QString();
        };
        // Each item's text on screen and on paper, the paper's margins taken off.
        const auto compare = [&](const FilledBill& bill, const QString& screen, const char* what) {
            QVERIFY(!screen.isEmpty());
            const QString paper = paperPdf(bill);
            QVERIFY(!paper.isEmpty());
            const QList<PdfPages::Word> shownWords = PdfPages::words(screen);
            const QList<PdfPages::Word> printedWords = PdfPages::words(paper);
            for (int i = 0; i < bill.count(); ++i) {
                const TemplateItem& it = bill.items.at(i);
                const QString text = it.printSuffix
                                         ? u8("15年03月08日")
                                         : FormatItemValue(it.type, bill.values.at(i), false, 0, false);
                const QRectF box(it.left, it.top, it.width, it.height);
                const Placed shown = readBack(shownWords, text, box);
                const Placed printed =
                    readBack(printedWords, text, box.translated(bill.page.leftMargin, bill.page.topMargin));
                QVERIFY2(!shown.tenths.isEmpty() && !printed.tenths.isEmpty(),
                         qPrintable(QStringLiteral("%1 %2: %3").arg(QLatin1String(what), it.name, text)));
                const QRectF onPaper = printed.tenths.translated(-bill.page.leftMargin, -bill.page.topMargin);
                const QRectF& onScreen = shown.tenths;
                QVERIFY2(
                    qAbs(onScreen.left() - onPaper.left()) <= kTolerance &&
                        qAbs(onScreen.top() - onPaper.top()) <= kTolerance &&
                        qAbs(onScreen.right() - onPaper.right()) <= kTolerance &&
                        qAbs(onScreen.bottom() - onPaper.bottom()) <= kTolerance,
                    qPrintable(QStringLiteral("%1 %2: shown at %3,%4 to %5,%6, printed at %7,%8 to %9,%10")
                                   .arg(QLatin1String(what), it.name)
                                   .arg(onScreen.left(), 0, 'f', 2)
                                   .arg(onScreen.top(), 0, 'f', 2)
                                   .arg(onScreen.right(), 0, 'f', 2)
                                   .arg(onScreen.bottom(), 0, 'f', 2)
                                   .arg(onPaper.left(), 0, 'f', 2)
                                   .arg(onPaper.top(), 0, 'f', 2)
                                   .arg(onPaper.right(), 0, 'f', 2)
                                   .arg(onPaper.bottom(), 0, 'f', 2)));
            }
        };

        // The filling window: its picture's values.
        FilledBill filled = b;
        BillPicture picture;
        picture.build(filled, kScreenDpi);
        compare(b, screenPdf([&](QPainter& p) { picture.paintValues(p, filled, 0, false); }),
                "filling window");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(picture.fontError().isEmpty());

        // The designer and the position adjustment: an item's sample is its name, for the kinds
        // whose sample is no made-up value, printed here as the item's value.
        FilledBill named = b;
        for (int i = 0; i < named.count(); ++i)
            named.values[i] = named.items.at(i).name;
        if (PreviewText(named.items.constFirst()) != named.items.constFirst().name)
            return;
        compare(named, screenPdf([&](QPainter& p) {
                    for (TemplateItem it : std::as_const(named.items))
                        PreviewItemPlaced(it, p, kScreenDpi, Placement::Exact);
                }),
                "designer");
    }

    // The bill's picture on screen draws an exact bill's values where its page has them: the
    // picture at 200 dpi and the printed page at 200 dpi put each value's ink within a pixel.
    void screenShowsTheValuesWhereThePageHasThem() {
        FilledBill b = billOf(kinds().at(1), 0, 0); // a shown title and spacing
        for (TemplateItem& it : b.items)
            it.showInput = true;
        const QImage page = RenderPrintedPage(b, 200, QImage(), 0, false, 96);
        BillPicture picture;
        picture.build(b, 200);
        const QImage shown = picture.withValues(b, 0, false);
        for (const TemplateItem& it : b.items) {
            const QRect area = it.box.toQRect().adjusted(-20, -20, 20, 20);
            // Ink is what is dark in the print and blue on screen; the hatching is neither.
            QRect printedInk, shownInk;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    if (page.rect().contains(x, y) && qGray(page.pixel(x, y)) < 128)
                        printedInk |= QRect(x, y, 1, 1);
                    const QColor c = shown.rect().contains(x, y) ? shown.pixelColor(x, y) : QColor(Qt::white);
                    if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                        shownInk |= QRect(x, y, 1, 1);
                }
            QVERIFY2(!printedInk.isEmpty(), qPrintable(it.name));
            QVERIFY2(qAbs(printedInk.left() - shownInk.left()) <= 1 &&
                         qAbs(printedInk.top() - shownInk.top()) <= 1 &&
                         qAbs(printedInk.right() - shownInk.right()) <= 1 &&
                         qAbs(printedInk.bottom() - shownInk.bottom()) <= 1,
                     qPrintable(QStringLiteral("%1: printed %2,%3 %4x%5, shown %6,%7 %8x%9")
                                    .arg(it.name)
                                    .arg(printedInk.x())
                                    .arg(printedInk.y())
                                    .arg(printedInk.width())
                                    .arg(printedInk.height())
                                    .arg(shownInk.x())
                                    .arg(shownInk.y())
                                    .arg(shownInk.width())
                                    .arg(shownInk.height())));
        }
    }

    // Several lines aligned to the top or the bottom spread over the box, the first on its top
    // edge, the last on its bottom edge.
    void linesStandOnTheBoxEdges() {
        FilledBill b;
        b.placement = Placement::Exact;
        b.page.width = 1500;
        b.page.length = 900;
        TemplateItem spread = TemplateItem::newItem(u8("多行"));
        spread.used = spread.printed = true;
        spread.font = u8("宋体-10");
        spread.alignment = 5;
        spread.left = 100;
        spread.top = 100;
        spread.width = 500;
        spread.height = 400;
        TemplateItem lower = spread;
        lower.name = u8("多行下");
        lower.alignment = 8;
        lower.left = 800;
        b.items << spread << lower;
        b.values << u8("第一行\r\n第二行") << u8("第三行\r\n第四行");
        for (int dpi : {300, 1200}) {
            const QList<PdfPages::Word> words = PdfPages::words(print(b, dpi));
            QVERIFY(qAbs(readBack(words, u8("第一行")).tenths.top() - 100) <= kTolerance);
            QVERIFY(qAbs(readBack(words, u8("第一行")).tenths.left() - 100) <= kTolerance);
            QVERIFY(qAbs(readBack(words, u8("第二行")).tenths.bottom() - 500) > 100);
            QVERIFY(qAbs(readBack(words, u8("第四行")).tenths.bottom() - 500) <= kTolerance);
            QVERIFY(qAbs(readBack(words, u8("第四行")).tenths.right() - 1300) <= kTolerance);
        }
    }
};

QTEST_MAIN(TestExactPlacement)
#include "tst_ExactPlacement.moc"
