#pragma once

#include "store/Placement.h"
#include "templates/PixelRect.h"
#include "templates/TemplateItem.h"

#include <QRectF>
#include <QString>

class QPainter;

// The exact placement (精确) of item values: every length goes from tenths of a millimetre to
// device units in floating point, at the device's own resolution, with no pass through screen
// pixels or whole dots. Fonts are taken at their exact point size and measured by their design
// metrics, so that a text's extent does not depend on the resolution it is drawn at.
//
// A text's edges are those of its characters' em boxes: left and right the ends of its advances
// (the spacing after a character falls outside on the side the alignment puts it, as on the
// classic route), top its first line's ascent above the baseline, bottom its last line's descent.
// Aligned left, right, top or bottom, those edges stand on the box's edges; centred, the text
// stands in the middle. Digits of a grid stand each in the middle of its cell; the cells, a digit's
// advance plus the spacing wide, run leftwards from the box's right edge. Lines are those of the
// classic route: flowing text wraps at the box's right edge, amounts and dates wrap leftwards, and
// several lines aligned to the top or bottom spread over the box.
//
// Throws TemplateError (from the font text) where the classic route does.

// The box of an item on a device with that resolution, the page's margins (tenths) added.
QRectF ExactItemBox(const TemplateItem& item, double dpiX, double dpiY, double leftMargin = 0,
                    double topMargin = 0);

// Tenths of a millimetre by which a shown title moves the left edge of the item's value: the
// title "名称：" in the item's font, and a gap of 2/96 inch.
double ExactTitleShift(const TemplateItem& item);

// The box the item's value is drawn in: ExactItemBox, its left edge moved past the title when
// the item shows one.
QRectF ExactValueBox(const TemplateItem& item, double dpiX, double dpiY, double leftMargin = 0,
                     double topMargin = 0);

// Draws the converted value into the box in the painter's pen, by the item's kind, font, spacing
// and alignment, as glyph runs at their exact places. The painter's font is left alone.
void DrawItemValueExact(QPainter& painter, const TemplateItem& item, const QString& text, const QRectF& box,
                        double dpiX, double dpiY);

// Whether the value, drawn as DrawItemValueExact draws it, stays within the box: grid figures in
// the cells, amounts and dates on one line each, flowing text in no more lines than it has or than
// the box holds. Digit pairs always fit.
bool ValueFitsBoxExact(const TemplateItem& item, const QString& text, const QRectF& box, double dpiX,
                       double dpiY);

// The cells of a grid item's box: the figures that fit between its edges.
int GridCellCountExact(const TemplateItem& item, const QRectF& box, double dpiX, double dpiY);

// The em box of one line of the value as DrawItemValueExact places it, for checking where texts
// land; lines in drawing order.
struct ExactLine {
    QString text;
    QRectF box;
};
QList<ExactLine> ExactValueLines(const TemplateItem& item, const QString& text, const QRectF& box,
                                 double dpiX, double dpiY);

// The screen (the filling window's picture, the designer's and the position adjustment's
// canvases) draws an exact item as the page has it, scaled to the screen's resolution.

// A box rounded outwards to whole pixels, so that a frame or hatching on those pixels holds all
// that the page puts inside the box.
PixelRect OutwardPixels(const QRectF& box);
// The item's value box on a screen picture at dpi (ExactValueBox, no margins), rounded outwards.
PixelRect ExactScreenValueBox(const TemplateItem& item, int dpi);
// The value drawn on a screen picture at dpi as the page draws it, into ExactValueBox at dpi.
void DrawItemValueOnScreen(QPainter& painter, const TemplateItem& item, const QString& text, int dpi);

// The frame by which the canvases show and hit an item at dpi: its box as the placement computes
// it (ItemPixelBox, or ExactItemBox rounded outwards) grown by the preview margin.
PixelRect PreviewFramePlaced(const TemplateItem& item, int dpi, Placement placement);
// PreviewItem for either placement: an exact item's sample text stands where the page would put
// a value, in PreviewItem's colours, inside the frame PreviewFramePlaced gives (kept in item.box).
void PreviewItemPlaced(TemplateItem& item, QPainter& painter, int dpi, Placement placement);
