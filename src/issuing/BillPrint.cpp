/*
 * Turns a filled bill into printer output. PrintRect scales classic items' screen boxes to printer
 * dots, using the placement's resolutions and margins. CheckPrintFonts is meant to run before a
 * job: it raises a named error for an unreadable font, so the failure comes before any page is
 * painted. PaintFilledBill applies the printer calibration, draws the optional background, then
 * draws each printed, non-empty value in black. Exact bills are positioned from their tenths of a
 * millimeter rather than from screen boxes.
 */
#include "issuing/BillPrint.h"

#include "issuing/Conversion.h"
#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateError.h"

#include <QFont>

#include <QPainter>

PixelRect PrintRect(const PixelRect& box, const PrintPlacement& place) {
    // Margins are in 0.1 mm: a left margin of 100 at 600 dpi gives 100*600/254 = 236 dots.
    const int lm = place.leftMargin * place.dpiX / 254;
    const int tm = place.topMargin * place.dpiY / 254;
    const int p = place.screenDpi;
    // Screen pixels become dots by dpi / screenDpi. Left 96 at 96 → 600 dpi with that margin gives
    // 600*96/96 + 236 = 836. The right and bottom edges get 3 extra dots.
    return {place.dpiX * box.left / p + lm, place.dpiY * box.top / p + tm,
            place.dpiX * box.right / p + lm + 3, place.dpiY * box.bottom / p + tm + 3};
}

void CheckPrintFonts(const FilledBill& bill) {
    for (int i = 0; i < bill.count(); ++i) {
        const TemplateItem& item = bill.items.at(i);
        // Uses the same filter as PaintFilledBill, so only fonts that would actually be used are
        // checked.
        if (bill.values.at(i).isEmpty() || !item.printed)
            continue;
        try {
            QFont font;
            FontFromText(item.font, font);
        } catch (const TemplateError& e) {
            // The error is rethrown with the item's name and font text, and the original message
            // is kept.
            throw TemplateError(
                QStringLiteral("子项“%1”的字体“%2”无法使用：%3").arg(item.name, item.font, e.message()));
        }
    }
}

void PaintFilledBill(QPainter& painter, const FilledBill& bill, const PrintPlacement& place,
                     const QImage& background, int currency, bool currencyShown) {
    painter.save();
    // The calibration is applied before anything is drawn, so the background and the values move
    // together.
    ApplyPrinterOffset(painter, place.offsetX, place.offsetY, place.dpiX, place.dpiY, place.scaleX,
                       place.scaleY, place.rotation);
    const bool exact = bill.placement == Placement::Exact;
    if (place.printBackground && !background.isNull()) {
        // An exact bill gets a floating-point page rectangle, matching its unrounded value
        // positions; a classic bill gets whole dots.
        if (exact)
            painter.drawImage(
                QRectF(0, 0, place.pageWidth * place.dpiX / 254.0, place.pageLength * place.dpiY / 254.0),
                background);
        else
            painter.drawImage(
                QRect(0, 0, place.pageWidth * place.dpiX / 254, place.pageLength * place.dpiY / 254),
                background);
    }
    painter.setPen(Qt::black);
    for (int i = 0; i < bill.count(); ++i) {
        const TemplateItem& item = bill.items.at(i);
        const QString& value = bill.values.at(i);
        if (value.isEmpty() || !item.printed)
            continue;
        const QString text = FormatItemValue(item.type, value, item.printSuffix, currency, currencyShown);
        if (exact)
            DrawItemValueExact(painter, item, text,
                               ExactValueBox(item, place.dpiX, place.dpiY, place.leftMargin, place.topMargin),
                               place.dpiX, place.dpiY);
        else
            DrawItemValue(painter, item, text, PrintRect(item.box, place), place.dpiX);
    }
    // Restores the transform and pen, leaving the caller's painter as it was.
    painter.restore();
}
