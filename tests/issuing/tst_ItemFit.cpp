#include "exchange/SampleCheque.h"
#include "issuing/BatchPrint.h"
#include "issuing/FilledBill.h"
#include "issuing/ItemFit.h"
#include "issuing/RowFilling.h"
#include "platform/Fonts.h"
#include "store/BillStore.h"
#include "support/TempAppFolder.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateError.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// One printed item at 10 mm from the page's corner, its box taken at 96 dpi as the filling window
// takes it.
FilledBill billWith(const char* name, ItemType type, int width, const char* font, int spacing, int alignment,
                    const QString& value) {
    FilledBill bill;
    TemplateItem item = TemplateItem::newItem(u8(name));
    item.type = type;
    item.left = 100;
    item.top = 100;
    item.width = width;
    item.height = 60;
    item.font = u8(font);
    item.spacing = quint16(spacing);
    item.alignment = quint8(alignment);
    item.box = ScreenRect(item, 96);
    bill.items << item;
    bill.values << value;
    bill.screenDpi = 96;
    return bill;
}

// The practice cheque's amount grid: cells of 5 mm, 12 points, figures 2.9 mm apart.
FilledBill gridBill(int cells, const QString& amount) {
    return billWith("金额对格", ItemType::AmountGrid, 50 * cells, "宋体-12", 29, 2, amount);
}

// The dark pixels' bounding box.
QRect ink(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

QImage drawn(const TemplateItem& item, const QString& text, const PixelRect& box, int dpi) {
    QImage image(box.right + 40, box.bottom + 40, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    DrawItemValue(painter, item, text, box, dpi);
    return image;
}
} // namespace

class TestItemFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Fonts::installSubstitutions(); }

    // A grid takes as many figures as it has cells; one more is refused with its highest unit.
    void amountsAgainstGrids_data() {
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("refusal"); // "" when it fits
        const QString over = u8("金额超出“金额对格”的位数（最高到%1）");
        QTest::newRow("11: highest figures") << 11 << "999999999.99" << QString();
        QTest::newRow("11: one figure more") << 11 << "1000000000" << over.arg(u8("亿"));
        QTest::newRow("11: thirteen figures") << 11 << "98765432101.23" << over.arg(u8("亿"));
        QTest::newRow("11: cents only") << 11 << ".05" << QString();
        QTest::newRow("10: highest figures") << 10 << "99999999.99" << QString();
        QTest::newRow("10: one figure more") << 10 << "123456789" << over.arg(u8("仟万"));
        QTest::newRow("8: highest figures") << 8 << "999999.99" << QString();
        QTest::newRow("8: one figure more") << 8 << "1000000" << over.arg(u8("拾万"));
    }
    void amountsAgainstGrids() {
        QFETCH(int, cells);
        QFETCH(QString, amount);
        QFETCH(QString, refusal);
        const FilledBill bill = gridBill(cells, amount);
        const QList<ItemOverflow> found = CheckItemsFit(bill, 0, false);
        if (refusal.isEmpty()) {
            QVERIFY(found.isEmpty());
            return;
        }
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first().refused);
        QCOMPARE(found.first().message, refusal);
        try {
            CheckAmountsFit(bill, 0, false);
            QFAIL("refused amount went through");
        } catch (const TemplateError& e) {
            QCOMPARE(e.message(), refusal);
        }
    }

    // The practice cheque: 13 figures in its grid of 11 cells would print over the headings of
    // 角 and 分; a row with them is refused, naming the grid, as for the batch and the command line.
    void thePracticeChequesGrid() {
        TempAppFolder app;
        BillStore store;
        const int type = SampleCheque::import(store, QStringLiteral(TARVEL_SAMPLE_BILL));
        const BatchBill bill = BatchBill::load(store.billEntriesOfType(type).constFirst(), 96);
        const FilledRow refused = FillBillRow(bill.start(), {u8("金额")}, {QStringLiteral("98765432101.23")});
        QVERIFY(!refused.errors.isEmpty());
        QCOMPARE(refused.errors.first().item, u8("金额对格"));
        QCOMPARE(refused.errors.first().reason, u8("金额超出“金额对格”的位数（最高到亿）"));
        const FilledRow fits = FillBillRow(bill.start(), {u8("金额")}, {QStringLiteral("100000000.5")});
        for (const RowFillError& e : fits.errors)
            qWarning() << e.item << e.reason;
        QVERIFY(fits.errors.isEmpty());
    }

    // Capital texts and figures that would wrap are refused; a currency's sign and name count.
    void amountTextsAgainstWidths_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("currency");
        QTest::addColumn<bool>("fits");
        const int capital = int(ItemType::AmountCapital);
        const int figures = int(ItemType::AmountFigures);
        QTest::newRow("capital, 4 characters in 40 mm") << capital << 400 << "100" << 0 << true;
        QTest::newRow("capital, 7 characters in 40 mm") << capital << 400 << "10005.3" << 0 << true;
        QTest::newRow("capital, 25 characters in 40 mm") << capital << 400 << "98765432101.23" << 0 << false;
        QTest::newRow("capital, 25 characters in 78 mm") << capital << 780 << "98765432101.23" << 0 << false;
        QTest::newRow("capital, 25 characters in 120 mm") << capital << 1200 << "98765432101.23" << 0 << true;
        QTest::newRow("capital, 加元 in front, 30 mm") << capital << 300 << "10005.3" << 5 << false;
        QTest::newRow("figures in 55 mm") << figures << 550 << "98765432101.23" << 0 << true;
        QTest::newRow("figures in 20 mm") << figures << 200 << "98765432101.23" << 0 << false;
        QTest::newRow("small figures in 20 mm") << figures << 200 << "5" << 0 << true;
    }
    void amountTextsAgainstWidths() {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(QString, amount);
        QFETCH(int, currency);
        QFETCH(bool, fits);
        const FilledBill bill = billWith("金额", static_cast<ItemType>(type), width, "宋体-11", 0, 1, amount);
        const std::optional<ItemOverflow> refused = RefusedAmount(bill, currency, currency != 0);
        QCOMPARE(!refused.has_value(), fits);
        if (refused)
            QCOMPARE(refused->message, u8("金额超出“金额”的宽度"));
    }

    // Other texts are marked, not refused; an item that shrinks its font is marked only when even
    // the smallest size does not fit.
    void widerTextsAreMarkedUnlessTheyShrink_data() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("marked");
        const QString fourteen = u8("某某市某某区某某商贸有限公司");
        const QString sixty = fourteen + fourteen + fourteen + fourteen + u8("第一分店");
        QTest::newRow("fits") << u8("宋体-11") << u8("某某公司") << false;
        QTest::newRow("too wide") << u8("宋体-11") << fourteen << true;
        QTest::newRow("too wide, shrinks") << u8("宋体-11-超出缩小") << fourteen << false;
        QTest::newRow("too wide even at 6 points") << u8("宋体-11-超出缩小") << sixty << true;
    }
    void widerTextsAreMarkedUnlessTheyShrink() {
        QFETCH(QString, font);
        QFETCH(QString, value);
        QFETCH(bool, marked);
        FilledBill bill = billWith("收款人", ItemType::BusinessUnit, 400, "", 0, 1, value);
        bill.items[0].font = font;
        const QList<ItemOverflow> found = CheckItemsFit(bill, 0, false);
        QCOMPARE(found.size(), marked ? 1 : 0);
        if (marked) {
            QVERIFY(!found.first().refused);
            QCOMPARE(found.first().message, u8("“收款人”超出框宽"));
        }
    }

    // Shrunk in whole points until it fits on its line, standing on the baseline of the item's own
    // size; without the word the text wraps below its box.
    void shrunkTextKeepsItsLineAndBaseline() {
        const int dpi = 300;
        TemplateItem item =
            billWith("收款人", ItemType::BusinessUnit, 400, "宋体-11", 0, 1, QString()).items.at(0);
        const PixelRect box = ItemPixelBox(item, dpi, dpi);
        const QString longName = u8("某某市某某区某某商贸有限公司");
        const QRect own = ink(drawn(item, u8("某某"), box, dpi));
        const QRect wrapped = ink(drawn(item, longName, box, dpi));
        QVERIFY(wrapped.bottom() > box.bottom);

        item.font = WithShrinkToFit(item.font, true);
        const QRect shrunk = ink(drawn(item, longName, box, dpi));
        QVERIFY2(shrunk.right() <= box.right, qPrintable(QString::number(shrunk.right())));
        QVERIFY(shrunk.bottom() <= box.bottom);
        QVERIFY(shrunk.height() < own.height());
        QVERIFY2(qAbs(shrunk.bottom() - own.bottom()) <= 3,
                 qPrintable(QStringLiteral("%1 %2").arg(shrunk.bottom()).arg(own.bottom())));
        // A text that fits keeps its size.
        QCOMPARE(ink(drawn(item, u8("某某"), box, dpi)), own);
    }

    // The word rides in the font text, which every store, backup and definition file already
    // carries; reading a font ignores it, and picking another font keeps it.
    void theSettingRidesInTheFontText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<QString>("withIt");
        QTest::addColumn<QString>("withoutIt");
        QTest::newRow("plain") << u8("宋体-9") << false << u8("宋体-9-超出缩小") << u8("宋体-9");
        QTest::newRow("styled") << u8("黑体-12-粗体-超出缩小") << true << u8("黑体-12-粗体-超出缩小")
                                << u8("黑体-12-粗体");
        QTest::newRow("face only") << u8("宋体") << false << u8("宋体--超出缩小") << u8("宋体");
        QTest::newRow("not as a face")
            << u8("超出缩小-9") << false << u8("超出缩小-9-超出缩小") << u8("超出缩小-9");
    }
    void theSettingRidesInTheFontText() {
        QFETCH(QString, text);
        QFETCH(bool, shrink);
        QFETCH(QString, withIt);
        QFETCH(QString, withoutIt);
        QCOMPARE(ShrinksToFit(text), shrink);
        QCOMPARE(WithShrinkToFit(text, true), withIt);
        QCOMPARE(WithShrinkToFit(text, false), withoutIt);
        QCOMPARE(FontOfText(withIt), FontOfText(withoutIt));
        QFont picked = FontOfText(withoutIt);
        picked.setPointSize(20);
        QCOMPARE(ShrinksToFit(FontTextAfterPick(withIt, picked)), true);
        QCOMPARE(ShrinksToFit(FontTextAfterPick(withoutIt, picked)), false);
    }
};

QTEST_MAIN(TestItemFit)
#include "tst_ItemFit.moc"
