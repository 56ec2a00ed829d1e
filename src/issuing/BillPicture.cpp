/*
 * Draws the on-screen form of a bill. build first calls placeBoxes, which sets each item's box:
 * exact items from their paper position, classic items shifted right past their title. It then
 * paints a white base at the page's pixel size, the stretched background and hatched input areas.
 * withValues copies that base, and paintValues draws the formatted values and red overflow marks
 * on top. Font failures never stop drawing; noteFontError keeps only the first message. That
 * member is mutable, so the const painting methods can record it.
 */
#include "issuing/BillPicture.h"

#include "issuing/Conversion.h"
#include "issuing/ItemFit.h"
#include "store/BillStore.h"
#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateError.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

QImage BillPicture::blankImage(const QSize& size, int dpi) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // Dots per meter from dots per inch, e.g. 96 / 0.0254 = 3779.5, rounded to 3780, so fonts
    // measure at the picture's resolution.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // expandedTo keeps the image at least 1×1, so a zero page size still gives a usable paint
    // device.
    image.fill(Qt::white);
    return image;
}

QImage BillPicture::loadBackground(const QString& storedPath) {
    // An empty resolved path, or a file that cannot be opened, both give a null image, which
    // callers treat as "no background".
    const QString path = BillStore::resolvePicturePath(storedPath);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QImage image;
    // The first three bytes choose the decoder: kind 0 is read as JPEG, kind 1 as BMP. Any other
    // kind leaves the image null.
    switch (BillStore::pictureKindOfBytes(bytes.left(3))) {
    case 0:
        image.loadFromData(bytes, "JPEG");
        break;
    case 1:
        image.loadFromData(bytes, "BMP");
        break;
    default:
        break;
    }
    return image;
}

void BillPicture::noteFontError(const TemplateItem& item, const TemplateError& e) const {
    // Only the first failing item is reported; later failures are dropped.
    if (m_fontError.isEmpty())
        m_fontError = QStringLiteral("子项“%1”的字体“%2”无法使用：%3").arg(item.name, item.font, e.message());
}

void BillPicture::build(FilledBill& bill, int dpi) {
    // Boxes are placed before the base is drawn, because the hatching uses the placed boxes.
    placeBoxes(bill, dpi);
    // Page sizes are in 0.1 mm: a width of 2100 at 96 dpi gives 96*2100/254 = 793, minus 1 = 792
    // pixels.
    const QSize size(dpi * bill.page.width / 254 - 1, dpi * bill.page.length / 254 - 1);
    m_base = blankImage(size, dpi);
    m_background = loadBackground(bill.page.pictureFormat);

    QPainter painter(&m_base);
    if (!m_background.isNull())
        painter.drawImage(QRect(QPoint(0, 0), m_base.size()), m_background);
    for (const TemplateItem& item : std::as_const(bill.items))
        if (item.showInput)
            painter.fillRect(item.box.toQRect(), QBrush(hatchColor(), Qt::DiagCrossPattern));
}

void BillPicture::placeBoxes(FilledBill& bill, int dpi) {
    // m_dpi is kept for paintValues, which draws at the resolution the boxes were placed at.
    m_dpi = dpi;
    m_fontError.clear();
    // Fonts measure on an image of the picture's resolution; its size does not matter.
    QImage metricsDevice = blankImage(QSize(1, 1), dpi);
    QPainter painter(&metricsDevice);
    for (TemplateItem& item : bill.items) {
        // An exact bill's items stand on screen where they stand on paper, scaled to the screen.
        if (bill.placement == Placement::Exact) {
            try {
                // An exact item whose font fails keeps its previous box.
                item.box = ExactScreenValueBox(item, dpi);
            } catch (const TemplateError& e) {
                noteFontError(item, e);
            }
            continue;
        }
        if (!item.showTitle)
            continue;
        try {
            SetCanvasFont(painter, item.font);
            const QFontMetrics fm(painter.font(), &metricsDevice);
            // The title, its colon and 2 more pixels are measured in the item's own font. The
            // value then starts after them.
            item.box.left += fm.horizontalAdvance(item.name + QStringLiteral("：")) + 2;
        } catch (const TemplateError& e) {
            noteFontError(item, e);
        }
    }
}

QImage BillPicture::withValues(const FilledBill& bill, int currency, bool currencyShown) const {
    // Copies the base, so the base can be reused for each new set of values.
    QImage image = m_base;
    QPainter painter(&image);
    paintValues(painter, bill, currency, currencyShown);
    return image;
}

void BillPicture::paintValues(QPainter& painter, const FilledBill& bill, int currency,
                              bool currencyShown) const {
    painter.setPen(valueColor());
    // Items and values are matched by index; bill.count() bounds both.
    for (int i = 0; i < bill.count(); ++i) {
        const TemplateItem& item = bill.items.at(i);
        const QString& value = bill.values.at(i);
        if (value.isEmpty())
            continue;
        // Drawn even at the picture's left edge: every value that will be printed is also shown.
        try {
            const QString text = FormatItemValue(item.type, value, item.printSuffix, currency, currencyShown);
            if (bill.placement == Placement::Exact)
                DrawItemValueOnScreen(painter, item, text, m_dpi);
            else
                DrawItemValue(painter, item, text, item.box, m_dpi);
        } catch (const TemplateError& e) {
            noteFontError(item, e);
        }
    }
    // Values that would print past their items are marked for the operator, not printed marked.
    const QList<ItemOverflow> overflows = CheckItemsFit(bill, currency, currencyShown);
    if (overflows.isEmpty())
        return;
    // save/restore keeps the 8-point plain font and the red pen from reaching the caller's
    // painter.
    painter.save();
    QFont font = painter.font();
    font.setPointSize(8);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    painter.setFont(font);
    for (const ItemOverflow& o : overflows) {
        const QRect box = bill.items.at(o.item).box.toQRect();
        painter.setPen(QPen(overflowColor(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        const int h = QFontMetrics(font, painter.device()).height();
        // The label sits just above the box, clamped to the top edge, and is at least 80 pixels
        // wide, so the mark fits over narrow items.
        const QRect label(box.left(), std::max(0, box.top() - h), std::max(box.width(), 80), h);
        painter.setPen(overflowColor());
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, OverflowMark());
    }
    painter.restore();
}
