/*
 * Picks the printer and builds a bill's job: pageSetupFor() turns the bill's paper and the
 * printer's saved calibration into a PrintJobSetup, beginPrintJob() submits it and copies the
 * resolution and calibration back into the BillPaper, and ApplyPrinterOffset() later turns those
 * fields into the painter's transform. The other functions compose what the operator reads: the
 * job title, a test print's calibration mark, the paused-queue question and the refusal texts,
 * which end with what was not printed.
 */
#include "printing/PrintJob.h"

#include "platform/Settings.h"

#include <QPainter>

PrinterChoice choosePrinter(const QStringList& installed, const QString& saved) {
    // A saved printer that was removed since is forgotten.
    if (!saved.isEmpty() && installed.contains(saved))
        return {PrinterChoice::Chosen, saved};
    // Reached only when no usable printer was saved, so a saved printer that is still installed
    // wins even among several.
    if (installed.isEmpty())
        return {PrinterChoice::NoPrinter, QString()};
    if (installed.size() == 1)
        return {PrinterChoice::Chosen, installed.constFirst()};
    return {PrinterChoice::AskOperator, QString()};
}

PrintJobSetup pageSetupFor(const BillPaper& paper, const QString& printer) {
    PrintJobSetup setup;
    setup.printerName = printer;
    setup.landscape = paper.landscape;
    // For example, a bill 2100 wide and 990 long printed lengthwise asks for paper 990 wide and
    // 2100 long, turned to landscape, which gives a page 2100 across and 990 down.
    if (paper.landscape) {
        setup.paperWidthTenths = paper.length;
        setup.paperLengthTenths = paper.width;
    } else {
        setup.paperWidthTenths = paper.width;
        setup.paperLengthTenths = paper.length;
    }
    // An empty name leaves the calibration fields of setup as they were constructed.
    if (!printer.isEmpty()) {
        const Settings::PrinterOffset offset = Settings::printerOffset(printer);
        setup.offsetX = offset.x;
        setup.offsetY = offset.y;
        setup.scaleX = offset.scaleX;
        setup.scaleY = offset.scaleY;
        setup.rotation = offset.rotation;
    }
    return setup;
}

std::unique_ptr<PrintTarget> beginPrintJob(BillPaper& paper, PrintJobSetup setup, const QString& title,
                                           QString* error) {
    setup.title = title;
    std::unique_ptr<PrintTarget> target = Printing::instance().begin(setup, error);
    // On refusal paper is left untouched, so it keeps whatever resolution and calibration it had
    // before.
    if (target) {
        paper.dpiX = target->dpiX();
        paper.dpiY = target->dpiY();
        paper.offsetX = setup.offsetX;
        paper.offsetY = setup.offsetY;
        paper.scaleX = setup.scaleX;
        paper.scaleY = setup.scaleY;
        paper.rotation = setup.rotation;
    }
    return target;
}

void ApplyPrinterOffset(QPainter& painter, int offsetX, int offsetY, int dpiX, int dpiY, double scaleX,
                        double scaleY, double rotation) {
    // Without scale or rotation a shift is enough: tenths become dots at 254 tenths to the inch,
    // so 15 tenths at 1200 dpi is about 70.9 dots.
    if (scaleX == 1 && scaleY == 1 && rotation == 0) {
        if (offsetX != 0 || offsetY != 0)
            painter.translate(double(offsetX) * dpiX / 254.0, double(offsetY) * dpiY / 254.0);
        return;
    }
    // p in tenths goes to [[sx, -r], [r, sy]] p + offset; the same in dots of either axis.
    const double x = dpiX;
    const double y = dpiY;
    // The cross terms are rescaled by the ratio of the resolutions so that the map stays the same
    // in tenths when the two axes differ in dpi; true combines it with the painter's existing
    // transform.
    painter.setWorldTransform(QTransform(scaleX, rotation * y / x, -rotation * x / y, scaleY,
                                         offsetX * x / 254.0, offsetY * y / 254.0),
                              true);
}

QString CalibrationMark(int offsetX, int offsetY) {
    // Only the shift is checked, so a calibration of scale or rotation alone gets no mark.
    if (offsetX == 0 && offsetY == 0)
        return {};
    const auto signedText = [](int v) {
        return (v >= 0 ? QStringLiteral("+") : QString()) + QString::number(v);
    };
    return QStringLiteral("已校准 %1/%2").arg(signedText(offsetX), signedText(offsetY));
}

QString BillJobTitle(const QStringList& typeNames, const MainItemFlag& entry) {
    // An index outside typeNames gives an empty type, and the title then has the bill's name
    // without a slash.
    const QString type = typeNames.value(entry.typeIndex);
    return QStringLiteral("打印票据：") + (type.isEmpty() ? QString() : type + QLatin1Char('/')) +
           entry.billName;
}

namespace {
QString notRecorded(const QString& what) {
    return what == QStringLiteral("票据") ? QStringLiteral("，票据没有打印，也没有记录。")
                                          : QStringLiteral("，%1没有打印。").arg(what);
}
QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QStringLiteral("（") + reason + QStringLiteral("）");
}
} // namespace

QString QueueRefusal(const QString& printer, const PrinterQueueState& state, const QString& what) {
    // A paused queue is no refusal here; PausedQueueQuestion() asks about it instead.
    switch (state.kind) {
    case PrinterQueueState::Ready:
    case PrinterQueueState::Paused:
        return {};
    case PrinterQueueState::NotAccepting:
        return JobRefusal(printer, withReason(QStringLiteral("打印机不接受新的打印任务"), state.reason),
                          what);
    case PrinterQueueState::Missing:
        return QStringLiteral("找不到打印机“%1”").arg(printer) + notRecorded(what);
    case PrinterQueueState::Unreachable:
        return QStringLiteral("无法向打印机“%1”查询状态：%2").arg(printer, state.reason) + notRecorded(what);
    }
    return {};
}

QString PausedQueueQuestion(const QString& printer, const PrinterQueueState& state, const QString& what) {
    return withReason(QStringLiteral("打印机“%1”已暂停").arg(printer), state.reason) +
           QStringLiteral("。%1会在打印队列中等待，直到打印机恢复后才打印出来。\n仍然打印吗？").arg(what);
}

QString JobRefusal(const QString& printer, const QString& why, const QString& what) {
    return QStringLiteral("打印机“%1”拒绝了打印任务：%2").arg(printer, why) + notRecorded(what);
}
