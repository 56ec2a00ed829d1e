/*
 * Test-prints a bill template by filling each used, printed item with its sample text or with
 * repeated filler and drawing it in place, on the classic whole-pixel route or on the exact route.
 * TestPrintTemplate first reads every printed item's font text, then opens the print job and
 * applies the printer calibration. It draws an optional calibration mark and the background, clips
 * and moves to the bill area, draws the items and submits the job. testPrintText measures in the
 * painter's font, so SetCanvasFont must come before it.
 */
#include "templates/TestPrint.h"

#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateError.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// floor(a * dpi / 254), also for negative margins.
int scaleDown(qint64 a, int dpi) {
    // C++ division truncates toward zero, so a negative product with a remainder needs one step
    // down: a = -10 at 300 dpi gives -3000 / 254 = -11, corrected to -12.
    const qint64 n = a * dpi;
    qint64 q = n / 254;
    if (n % 254 != 0 && n < 0)
        --q;
    return static_cast<int>(q);
}

bool hasSample(ItemType type) {
    // Kinds with index 1 to 11, and the two date-time kinds, get their preview sample; every other
    // kind gets filler text.
    const int t = ItemTypes::index(type);
    return (t >= 1 && t <= 11) || type == ItemType::MonthDayTime || type == ItemType::YearMonthDay;
}

} // namespace

PixelRect testPrintBox(const TemplateItem& item, int dpiX, int dpiY) {
    PixelRect r;
    r.left = scaleDown(item.left, dpiX);
    r.top = scaleDown(item.top, dpiY);
    // Each length is rounded down on its own, so right and bottom stay whole pixels from the
    // rounded corner.
    r.right = r.left + scaleDown(item.width, dpiX);
    r.bottom = r.top + scaleDown(item.height, dpiY);
    return r;
}

QString testPrintText(const TemplateItem& item, QPainter& painter, int dpi, const PixelRect& box) {
    if (hasSample(item.type))
        return PreviewText(item);
    const QString unit = QStringLiteral("测");
    // a is one character's advance with spacing, a column step; w is its plain advance, used as
    // the line height.
    const double a = TextAdvance(item.spacing, painter, dpi, unit).width;
    const int w = qRound(QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(unit));
    // A zero measure would divide by zero below.
    if (a <= 0 || w <= 0)
        return QStringLiteral("测试打印");
    // Example: a 200 x 50 box with a = 25 and w = 24 gives 50 / 24 + 1 = 3 lines and n = floor(200
    // / 25 * 3) = 24 characters, so the four-character phrase repeats 24 / 4 + 1 = 7 times (28
    // characters), always at least n.
    const int lines = box.height() / w + 1;
    const int n = static_cast<int>(std::floor(box.width() / a * lines));
    return QStringLiteral("测试打印").repeated(n / 4 + 1);
}

void drawTestPrintItem(QPainter& painter, const TemplateItem& item, int dpiX, int dpiY) {
    const PixelRect box = testPrintBox(item, dpiX, dpiY);
    SetCanvasFont(painter, item.font);
    const QString text = testPrintText(item, painter, dpiX, box);
    drawByKind(painter, item, text, item.type == ItemType::DigitGrid ? box.adjusted(-1) : box, dpiX);
}

void drawTestPrintItemExact(QPainter& painter, const TemplateItem& item, int dpiX, int dpiY) {
    // The amount of filling text is measured as on the classic route; where it goes is exact.
    SetCanvasFont(painter, item.font);
    const QString text = testPrintText(item, painter, dpiX, testPrintBox(item, dpiX, dpiY));
    DrawItemValueExact(painter, item, text, ExactValueBox(item, dpiX, dpiY), dpiX, dpiY);
}

bool TestPrintTemplate(CheckPrintDefine& def, const QImage& background, int backgroundDpi,
                       const PrintJobSetup& setup, QString* error) {
    // A font text that cannot be read stops the print before anything reaches the printer.
    try {
        // FontFromText throws TemplateError on an unreadable font text; the parsed font itself is
        // discarded.
        for (const TemplateItem& item : std::as_const(def.items)) {
            QFont font;
            if (item.used && item.printed)
                FontFromText(item.font, font);
        }
    } catch (const TemplateError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    std::unique_ptr<PrintTarget> target =
        beginPrintJob(def, setup, QStringLiteral("测试打印票据：") + def.billName, error);
    if (!target)
        return false;
    const int h = def.dpiX;
    const int v = def.dpiY;
    // The bill rectangle in whole pixels, used for the classic route's clip and origin.
    const QRect bill(scaleDown(def.leftMargin, h), scaleDown(def.topMargin, v), scaleDown(def.width, h),
                     scaleDown(def.length, v));
    {
        QPainter painter;
        if (!painter.begin(target->device())) {
            if (error)
                *error = QStringLiteral("无法开始打印：") + def.billName;
            return false;
        }
        // The whole page moves by the printer's calibration, which the page says in a corner.
        ApplyPrinterOffset(painter, def.offsetX, def.offsetY, h, v, def.scaleX, def.scaleY, def.rotation);
        const QString mark = CalibrationMark(def.offsetX, def.offsetY);
        if (!mark.isEmpty()) {
            QFont font(QStringLiteral("Noto Sans CJK SC"));
            // 30 tenths of a millimetre in vertical pixels: 300 dpi gives 35; never below 8.
            font.setPixelSize(std::max(8, 30 * v / 254)); // 3 mm high
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRect(scaleDown(20, h), scaleDown(10, v), scaleDown(800, h), scaleDown(50, v)),
                             Qt::AlignLeft | Qt::AlignTop, mark);
        }
        // The background is laid from the paper's corner, the items at the margins.
        if (def.printBackground && !background.isNull() && backgroundDpi > 0)
            painter.drawImage(QRect(0, 0, int(qint64(background.width()) * h / backgroundDpi),
                                    int(qint64(background.height()) * v / backgroundDpi)),
                              background);
        const bool exact = def.placement == Placement::Exact;
        if (exact) {
            // Unrounded pixel positions, so the exact route keeps fractional margins.
            const QRectF area(def.leftMargin * h / 254.0, def.topMargin * v / 254.0, def.width * h / 254.0,
                              def.length * v / 254.0);
            painter.setClipRect(area);
            painter.translate(area.topLeft());
        } else {
            // Clipping hides anything outside the bill; translating makes item positions relative
            // to the bill's corner.
            painter.setClipRect(bill);
            painter.translate(bill.topLeft());
        }
        painter.setPen(Qt::black);
        for (const TemplateItem& item : std::as_const(def.items))
            if (item.used && item.printed) {
                if (exact)
                    drawTestPrintItemExact(painter, item, h, v);
                else
                    drawTestPrintItem(painter, item, h, v);
            }
        painter.end();
    }
    QString why;
    // Only a positive result from submit counts as success; otherwise the reason goes into the
    // error.
    if (target->submit(&why) > 0)
        return true;
    if (error)
        *error = JobRefusal(setup.printerName, why, QStringLiteral("测试页"));
    return false;
}
