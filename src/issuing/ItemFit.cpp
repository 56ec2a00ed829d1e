/*
 * Checks whether each printed value of a filled bill fits its item on paper. It measures on a
 * one-pixel image set to kPdfDpi, the resolution the pages are painted at. It uses either the
 * exact geometry or the screen boxes scaled by PrintRect, depending on the bill's placement.
 * Amount items that overflow are refused with a message. Other items are marked, unless a smaller
 * font makes them fit. The results are then ranked so that RefusedAmount and CheckAmountsFit see
 * grid amounts first.
 */
#include "issuing/ItemFit.h"

#include "issuing/BillPrint.h"
#include "issuing/Conversion.h"
#include "issuing/PrintFilledBill.h"
#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateError.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <iterator>

namespace {
bool isAmount(ItemType type) {
    return type == ItemType::AmountCapital || type == ItemType::AmountFigures || type == ItemType::AmountGrid;
}
} // namespace

QString OverflowMark() {
    return QStringLiteral("超出框宽");
}

QString GridHighestUnit(int cells) {
    static const char* const units[] = {"分",   "角",   "元", "拾",   "佰",   "仟",   "万",  "拾万",
                                        "佰万", "仟万", "亿", "拾亿", "佰亿", "仟亿", "万亿"};
    // Cell counts above the table's length are clamped to the last unit. Example: 3 cells give
    // "元", and 20 cells give "万亿".
    constexpr int count = int(std::size(units));
    if (cells <= 0)
        return QString();
    return QString::fromUtf8(units[std::min(cells, count) - 1]);
}

QList<ItemOverflow> CheckItemsFit(const FilledBill& bill, int currency, bool currencyShown) {
    QList<ItemOverflow> out;
    // Measured at the resolution the pages are painted at, on the boxes the print scales.
    QImage device(1, 1, QImage::Format_RGB32);
    // QImage keeps its resolution in dots per metre, so the DPI is divided by 0.0254 metres per
    // inch.
    device.setDotsPerMeterX(qRound(kPdfDpi / 0.0254));
    device.setDotsPerMeterY(qRound(kPdfDpi / 0.0254));
    QPainter painter(&device);
    PrintPlacement place;
    place.dpiX = place.dpiY = kPdfDpi;
    place.screenDpi = bill.screenDpi;
    const bool exact = bill.placement == Placement::Exact;
    for (int i = 0; i < bill.count(); ++i) {
        const TemplateItem& item = bill.items.at(i);
        const QString& value = bill.values.at(i);
        // An item without a box has nothing to overflow.
        if (value.isEmpty() || !item.printed || (exact ? item.width <= 0 : item.box.right <= item.box.left))
            continue;
        const QString text = FormatItemValue(item.type, value, item.printSuffix, currency, currencyShown);
        const PixelRect box = PrintRect(item.box, place);
        const QRectF exactBox = exact ? ExactValueBox(item, kPdfDpi, kPdfDpi) : QRectF();
        try {
            // SetCanvasFont and the measuring calls can throw TemplateError. The catch below then
            // skips the item without recording an overflow.
            SetCanvasFont(painter, item.font);
            if (exact ? ValueFitsBoxExact(item, text, exactBox, kPdfDpi, kPdfDpi)
                      : ValueFitsBox(painter, item, text, box, place.dpiX))
                continue;
            // Amounts are refused before any shrinking is tried. For a grid, the message names the
            // unit of the highest cell it has.
            if (isAmount(item.type)) {
                const int cells = exact ? GridCellCountExact(item, exactBox, kPdfDpi, kPdfDpi)
                                        : GridCellCount(painter, item, box, place.dpiX);
                const QString message = item.type == ItemType::AmountGrid
                                            ? QStringLiteral("金额超出“%1”的位数（最高到%2）")
                                                  .arg(item.name, GridHighestUnit(cells))
                                            : QStringLiteral("金额超出“%1”的宽度").arg(item.name);
                out << ItemOverflow{i, message, true};
                continue;
            }
            if (ShrinkableItem(item)) {
                QFont smallest = painter.font();
                // The point size is capped at kSmallestShrunkSize; a font already smaller keeps
                // its own size. The retry measures with this smallest font, so the item stays
                // unlisted when the text would fit once shrunk to that size.
                smallest.setPointSize(std::min(smallest.pointSize(), kSmallestShrunkSize));
                painter.setFont(smallest);
                TemplateItem smaller = item;
                smaller.font = FontToText(smallest);
                if (exact ? ValueFitsBoxExact(smaller, text, exactBox, kPdfDpi, kPdfDpi)
                          : ValueFitsBox(painter, item, text, box, place.dpiX))
                    continue;
            }
            out << ItemOverflow{i, QStringLiteral("“%1”%2").arg(item.name, OverflowMark()), false};
        } catch (const TemplateError&) {
            // CheckPrintFonts names the item before anything prints.
        }
    }
    // The grid's message says how far the amount may go; it comes first.
    const auto rank = [&bill](const ItemOverflow& o) {
        // Ranks are 0 for refused grid amounts, 1 for other refused amounts and 2 for marked
        // texts. Because the sort is stable, each group keeps item order.
        return !o.refused ? 2 : bill.items.at(o.item).type == ItemType::AmountGrid ? 0 : 1;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&rank](const ItemOverflow& a, const ItemOverflow& b) { return rank(a) < rank(b); });
    return out;
}

std::optional<ItemOverflow> RefusedAmount(const FilledBill& bill, int currency, bool currencyShown) {
    // Because CheckItemsFit sorts grid amounts first, the first refused entry is a grid amount
    // whenever one was refused.
    for (const ItemOverflow& o : CheckItemsFit(bill, currency, currencyShown))
        if (o.refused)
            return o;
    return std::nullopt;
}

void CheckAmountsFit(const FilledBill& bill, int currency, bool currencyShown) {
    // Throws with the message of that same first refused amount.
    if (const std::optional<ItemOverflow> refused = RefusedAmount(bill, currency, currencyShown))
        throw TemplateError(refused->message);
}
