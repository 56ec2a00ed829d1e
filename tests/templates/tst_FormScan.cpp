/*
 * Checks the form reader end to end. A form drawn by DrawnForm, with known box, grid, underline
 * and item positions, is saved as a picture file and read back through FormScan, and every finding
 * is compared with the drawing's truth within a tolerance. Other cases feed a picture without a
 * stated resolution and the shipped practice cheque. The last case feeds pictures that must be
 * refused (no lines, a cancelled run, an oversized header, a broken file), each expected to throw
 * FormScanError.
 */
#include "exchange/SampleCheque.h"
#include "support/DrawnForm.h"
#include "templates/FormScan.h"
#include "templates/ItemType.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// Forms drawn here, with their truth, are read back as a scanner would deliver them.
class FormScanTest : public QObject {
    Q_OBJECT
private slots:
    void readsDrawnForms_data();
    void readsDrawnForms();
    void paperSizeStandsForAMissingResolution();
    void readsThePracticeCheque();
    void refusesWhatIsNoForm();
};

namespace {
// Formats rectangles for failure messages. QRect's right() and bottom() are inclusive, so a rect
// from QPoint(1260,550) to QPoint(1320,610) prints as (1260,550)-(1320,610).
QString describe(const QList<QRect>& rects) {
    QStringList out;
    for (const QRect& r : rects)
        out << QStringLiteral("(%1,%2)-(%3,%4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
    return out.join(QLatin1Char(' '));
}

// Each of the four edges may differ by up to tolerance on its own; with tolerance 5 a box found at
// (1262,548)-(1318,613) still matches (1260,550)-(1320,610).
bool near(const QRect& a, const QRect& b, int tolerance) {
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// The printed labels are read by character recognition, which misreads a word now and then:
// most labelled items must be named and typed from their labels, and none typed wrongly.
void checkItems(const FormScanResult& result, const QList<QPair<QString, int>>& items) {
    QStringList read;
    for (const FormScanText& t : result.texts)
        read << t.text;
    QStringList proposed;
    int named = 0;
    for (const FormScanProposal& p : result.proposals)
        proposed << QStringLiteral("%1:%2").arg(p.item.name).arg(ItemTypes::index(p.item.type));
    // Items the reader did not propose are skipped here and only counted against the allowance
    // after the loop, while an item that is proposed must carry its expected type.
    for (const auto& [name, type] : items) {
        const auto it = std::find_if(result.proposals.cbegin(), result.proposals.cend(),
                                     [&](const FormScanProposal& p) { return p.item.name == name; });
        if (it == result.proposals.cend())
            continue;
        ++named;
        // The drawer's account looks the drawer up itself when the paying bank went unread.
        const bool bankRead =
            std::any_of(result.proposals.cbegin(), result.proposals.cend(), [](const FormScanProposal& p) {
                return p.item.name == QStringLiteral("付款行名称");
            });
        // Worked case: when no proposal is named 付款行名称, the item 出票人账号 is expected as
        // ItemType::OwnUnit, whatever type the caller listed.
        const int expected =
            name == QStringLiteral("出票人账号") && !bankRead ? ItemTypes::index(ItemType::OwnUnit) : type;
        QVERIFY2(ItemTypes::index(it->item.type) == expected,
                 qPrintable(QStringLiteral("%1 typed %2").arg(name).arg(ItemTypes::index(it->item.type))));
    }
    // Up to two listed items may go unnamed, so of the nine items of the practice cheque at least
    // seven must be found. The message lists every proposal as name:type index and all recognised
    // text joined by bars.
    QVERIFY2(named >= items.size() - 2, qPrintable(proposed.join(QLatin1Char(' ')) +
                                                   QStringLiteral(" read: ") + read.join(QLatin1Char('|'))));
}

// Every drawn box found within half a millimetre, the grid with its cells and pitch, and the
// value boxes proposed as the items their labels name.
void checkAgainstTruth(const FormScanResult& result, const DrawnForm& form) {
    // Tolerance 5 is the half millimetre of the comment above, so the reader's rectangles are
    // compared in the same units as DrawnForm's truth.
    for (const QRect& truth : form.boxes) {
        const bool found = std::any_of(result.boxes.cbegin(), result.boxes.cend(),
                                       [&](const QRect& b) { return near(b, truth, 5); });
        QVERIFY2(
            found,
            qPrintable(
                QStringLiteral("box %1 not found among %2").arg(describe({truth}), describe(result.boxes))));
    }
    QCOMPARE(result.grids.size(), 1);
    const FormScanGrid& grid = result.grids.constFirst();
    QCOMPARE(grid.cells, DrawnForm::GridCells);
    QVERIFY(grid.unitLabels);
    // The pitch is a double, so it is compared within one unit rather than with QCOMPARE.
    QVERIFY2(std::abs(grid.pitch - DrawnForm::GridPitchTenths) <= 1.0,
             qPrintable(QString::number(grid.pitch)));
    QVERIFY(near(grid.rect, form.grid, 5));
    QCOMPARE(result.underlines.size(), 1);
    QVERIFY2(near(result.underlines.constFirst(), form.underline, 5),
             qPrintable(describe(result.underlines)));

    checkItems(result, form.items);
    // A failed QVERIFY inside checkItems returns only from that helper; without this check the
    // count comparison below would still run and report a second, misleading failure.
    if (QTest::currentTestFailed())
        return;
    // Every value box is proposed, named or not.
    QCOMPARE(result.proposals.size(), form.items.size());
}
} // namespace

void FormScanTest::readsDrawnForms_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<bool>("noisy");
    // The rows cover two resolutions, a level page and turns in both directions, with and without
    // noise.
    QTest::newRow("200 dpi, level, clean") << 200 << 0.0 << false;
    QTest::newRow("300 dpi, turned 3°, noisy") << 300 << 3.0 << true;
    QTest::newRow("200 dpi, turned -1.5°, noisy") << 200 << -1.5 << true;
}

void FormScanTest::readsDrawnForms() {
    QFETCH(int, dpi);
    QFETCH(double, degrees);
    QFETCH(bool, noisy);
    const DrawnForm form = DrawnForm::draw(dpi, degrees, noisy);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.png"));
    QVERIFY(form.image.save(path));

    int lastProgress = -1;
    FormScanOptions options;
    // The callback keeps only the last reported value, so a reading that finishes must have
    // reported 100 last.
    options.progress = [&](int p) { lastProgress = p; };
    const FormScanResult result = FormScan::scanFile(path, options);
    QCOMPARE(result.dpi, dpi);
    QCOMPARE(lastProgress, 100);
    // The measured skew must come within a tenth of a degree of the turn the form was drawn with,
    // sign included.
    QVERIFY2(std::abs(result.skewDegrees - degrees) < 0.1, qPrintable(QString::number(result.skewDegrees)));
    // The drawn picture is whole pixels: its size is the form's to a pixel.
    QVERIFY(std::abs(result.sizeTenths.width() - DrawnForm::WidthTenths) <= 1);
    QVERIFY(std::abs(result.sizeTenths.height() - DrawnForm::HeightTenths) <= 1);
    checkAgainstTruth(result, form);
}

void FormScanTest::paperSizeStandsForAMissingResolution() {
    const DrawnForm form = DrawnForm::draw(200, 2.0, true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.bmp"));
    // The BMP is written with no resolution, so loadScan must report a stated resolution of 0.
    QVERIFY(DrawnForm::saveWithoutResolution(form.image, path));
    const FormScan::LoadedScan loaded = FormScan::loadScan(path);
    QCOMPARE(loaded.statedDpi, 0);
    try {
        // Without a paper size the reader has nothing to scale by and must throw, naming the paper
        // size (纸张尺寸) in its message.
        FormScan::scan(loaded, {});
        QFAIL("a picture of unknown resolution was read");
    } catch (const FormScanError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("纸张尺寸")), qPrintable(e.message()));
    }
    FormScanOptions options;
    // Given the drawn form's paper size, the reader derives the resolution from the picture's
    // pixel size and must arrive at the 200 dpi it was drawn at.
    options.paperTenths = QSize(DrawnForm::WidthTenths, DrawnForm::HeightTenths);
    const FormScanResult result = FormScan::scan(loaded, options);
    QCOMPARE(result.dpi, 200);
    checkAgainstTruth(result, form);
}

// The shipped practice cheque: labels before underlines and above one, 年 月 日 printed without
// boxes, a unit row over the grid and a pair of check boxes.
void FormScanTest::readsThePracticeCheque() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("practice.jpg"));
    // Saved as JPEG at quality 85, so the reader also has to cope with compression artefacts
    // around the lines.
    QVERIFY(SampleCheque::drawForm().save(path, "JPEG", 85));
    const FormScanResult result = FormScan::scanFile(path, {});
    // 254 dpi is ten pixels per millimetre, so the pixel coordinates below are also tenths of a
    // millimetre.
    QCOMPARE(result.dpi, 254);
    QList<QRect> truth{QRect(QPoint(1260, 550), QPoint(1320, 610)),
                       QRect(QPoint(1510, 550), QPoint(1570, 610))};
    const int gridLeft = 1180, cell = 50; // the drawing's grid
    // Eleven columns of 50 from x 1180, each split into the 60-high unit row at 350..410 and the
    // 80-high value row at 410..490; for i = 0 the cells are (1180,350)-(1230,410) and
    // (1180,410)-(1230,490).
    for (int i = 0; i < 11; ++i)
        truth << QRect(QPoint(gridLeft + i * cell, 350), QPoint(gridLeft + (i + 1) * cell, 410))
              << QRect(QPoint(gridLeft + i * cell, 410), QPoint(gridLeft + (i + 1) * cell, 490));
    for (const QRect& t : truth)
        QVERIFY2(std::any_of(result.boxes.cbegin(), result.boxes.cend(),
                             [&](const QRect& b) { return near(b, t, 5); }),
                 qPrintable(describe({t}) + QStringLiteral(" among ") + describe(result.boxes)));
    QCOMPARE(result.grids.size(), 1);
    QCOMPARE(result.grids.constFirst().cells, 11);
    checkItems(result, {{QStringLiteral("年"), 1},
                        {QStringLiteral("月"), 2},
                        {QStringLiteral("日"), 3},
                        {QStringLiteral("收款人"), 12},
                        {QStringLiteral("人民币（大写）"), 7},
                        {QStringLiteral("金额"), 9},
                        {QStringLiteral("用途"), 14},
                        {QStringLiteral("现金"), 10},
                        {QStringLiteral("转帐"), 10}});
    // The two check boxes are one choice.
    QList<int> groups;
    // Collected in proposal order: both check boxes must share interlock group 1, and no other
    // check box may be proposed.
    for (const FormScanProposal& p : result.proposals)
        if (p.item.type == ItemType::CheckBox)
            groups << p.item.interlockGroup;
    QCOMPARE(groups, QList<int>({1, 1}));
}

void FormScanTest::refusesWhatIsNoForm() {
    QTemporaryDir dir;
    // A page without lines: a blank page and one with a photograph-like gradient and a few words.
    QImage blank(1600, 1000, QImage::Format_Grayscale8);
    blank.fill(245);
    QImage photo(1600, 1000, QImage::Format_RGB32);
    // Red rises across the width, green down the height and blue ripples with a period of 64
    // pixels, so the page has texture but no straight lines.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 255) / 1600, (y * 255) / 1000, 128 + ((x + y) % 64)));
    {
        QPainter p(&photo);
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPixelSize(40);
        p.setFont(font);
        p.drawText(200, 300, QStringLiteral("风景照片"));
    }
    // Both pages are written to the same path in turn; the second save replaces the first.
    for (QImage* image : {&blank, &photo}) {
        image->setDotsPerMeterX(7874);
        image->setDotsPerMeterY(7874);
        const QString path = dir.filePath(QStringLiteral("page.png"));
        QVERIFY(image->save(path));
        try {
            FormScan::scanFile(path, {});
            QFAIL("a page without lines gave a form");
        } catch (const FormScanError& e) {
            QCOMPARE(e.message(), QStringLiteral("没有找到表格线"));
        }
    }

    // A reading cancelled from another thread stops.
    std::atomic_bool cancel = true;
    // The cancel flag is already set when scan starts, so the reading must stop at its first check
    // and throw with 已取消.
    FormScanOptions options;
    options.cancel = &cancel;
    // The drawn form is passed already loaded, as Grayscale8 with a stated 200 dpi, so only the
    // scan itself is under test.
    const FormScan::LoadedScan form{DrawnForm::draw(200).image.convertToFormat(QImage::Format_Grayscale8),
                                    200};
    try {
        FormScan::scan(form, options);
        QFAIL("a cancelled reading went on");
    } catch (const FormScanError& e) {
        QCOMPARE(e.message(), QStringLiteral("已取消"));
    }

    // A huge picture is refused from its header, before anything is decoded.
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        // A 20000×20000 one-bit picture is small on disk, so only the size in its header can be
        // what loadScan refuses, with 图像太大 in the message.
        QImage big(20000, 20000, QImage::Format_Mono);
        big.fill(1);
        QVERIFY(big.save(huge));
    }
    try {
        FormScan::loadScan(huge);
        QFAIL("a 20000×20000 picture was decoded");
    } catch (const FormScanError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("图像太大")), qPrintable(e.message()));
    }
    // A damaged file.
    const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
    {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only the first bytes resemble a picture header and the rest cannot be decoded; loadScan
        // must throw FormScanError, whatever its message.
        f.write("\x89PNG\r\n\x1a\n garbage");
    }
    QVERIFY_THROWS_EXCEPTION(FormScanError, FormScan::loadScan(damaged));
}

QTEST_MAIN(FormScanTest)
#include "tst_FormScan.moc"
