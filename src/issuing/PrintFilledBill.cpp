/*
 * Prints a filled bill through the recorded print path, paints the same page into a preview image,
 * writes several bills into one PDF, and picks a preview resolution. PrintFilledBill checks fonts
 * and the printer's queue. It then hands PrintAndRecord a sendJob lambda, which PrintAndRecord
 * calls only after the history number is reserved. The lambda opens a job, paints it with
 * PaintFilledBill at PlacementFor's geometry and submits it. RenderPrintedPage and WriteBillsPdf
 * use the same PaintFilledBill and PlacementFor, but with no calibration. WriteBillsPdf writes to
 * a ".part" file beside the target and renames it only after the job has finished.
 */
#include "issuing/PrintFilledBill.h"

#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Copies def's resolution, margins, page size, background flag, offsets, scales and rotation field
// by field, together with the screen resolution the items' boxes were taken at.
PrintPlacement PlacementFor(const CheckPrintDefine& def, int screenDpi) {
    PrintPlacement place;
    place.dpiX = def.dpiX;
    place.dpiY = def.dpiY;
    place.screenDpi = screenDpi;
    place.leftMargin = def.leftMargin;
    place.topMargin = def.topMargin;
    place.pageWidth = def.width;
    place.pageLength = def.length;
    place.printBackground = def.printBackground;
    place.offsetX = def.offsetX;
    place.offsetY = def.offsetY;
    place.scaleX = def.scaleX;
    place.scaleY = def.scaleY;
    place.rotation = def.rotation;
    return place;
}

PrintOutcome PrintFilledBill(FilledBillPrint& print, const PrintJobSetup& setup) {
    FilledBill& bill = *print.bill;
    // Runs first, so an unreadable font throws before the queue is asked or anything is reserved.
    CheckPrintFonts(bill);
    CheckPrintDefine def = CheckPrintDefine::fromPage(bill.page);
    // def takes the bill's own items in place of whatever fromPage gave it.
    def.items = bill.items;
    // An empty refusal means the queue takes jobs. A refusing or missing queue returns NotPrinted
    // here, before PrintAndRecord reserves any number.
    const QString refusal =
        QueueRefusal(setup.printerName, Printing::instance().queueState(setup.printerName));
    if (!refusal.isEmpty())
        return {PrintOutcome::NotPrinted, refusal};
    const QString title =
        print.jobTitle.isEmpty() ? QStringLiteral("打印票据：") + def.billName : print.jobTitle;
    // PrintAndRecord calls this with the reserved job title and reads a job id > 0 as accepted.
    // Returning 0 with *error set makes it give the reserved numbers back.
    const auto sendJob = [&](const QString& jobTitle, QString* error) {
        std::unique_ptr<PrintTarget> target = beginPrintJob(def, setup, jobTitle, error);
        if (!target) {
            *error = JobRefusal(setup.printerName, *error);
            return 0;
        }
        QPainter painter;
        if (!painter.begin(target->device())) {
            *error = QStringLiteral("打印机无法开始打印，票据没有打印，也没有记录。");
            return 0;
        }
        // def is read only after beginPrintJob has run with it.
        PaintFilledBill(painter, bill, PlacementFor(def, print.screenDpi), print.background, print.currency,
                        print.currencyShown);
        // The painter is ended before submit, so the page is finished when the job is handed over.
        painter.end();
        QString why;
        const int job = target->submit(&why);
        if (job <= 0)
            *error = JobRefusal(setup.printerName, why);
        return job;
    };
    // A copy, so the caller's extras keep their own printer and title.
    PrintExtras extras = print.extras;
    extras.printer = setup.printerName;
    extras.jobTitle = title;
    return PrintAndRecord(*print.entry, bill, print.currency, print.moment, sendJob, extras);
}

QImage RenderPrintedPage(const FilledBill& bill, int dpi, const QImage& background, int currency,
                         bool currencyShown, int screenDpi) {
    CheckPrintDefine def = CheckPrintDefine::fromPage(bill.page);
    // The caller's resolution replaces the page's own in both directions.
    def.dpiX = def.dpiY = dpi;
    // Sizes are in tenths of a millimetre, and an inch is 254 of them. For example, a 1800-tenth
    // width at 300 dpi gives 1800*300/254 = 2125 pixels. The qint64 product keeps large pages from
    // overflowing int, and max(1, …) keeps a zero-sized page from giving a null image.
    QImage page(std::max(1, int(qint64(def.width) * dpi / 254)),
                std::max(1, int(qint64(def.length) * dpi / 254)), QImage::Format_RGB32);
    // Dots per metre is dpi divided by 0.0254 m per inch, so 300 dpi gives 11811.
    page.setDotsPerMeterX(qRound(dpi / 0.0254));
    page.setDotsPerMeterY(qRound(dpi / 0.0254));
    page.fill(Qt::white);
    QPainter painter(&page);
    PaintFilledBill(painter, bill, PlacementFor(def, screenDpi), background, currency, currencyShown);
    return page;
}

bool WriteBillsPdf(const QString& file, const QList<PageOfBill>& pages, const QImage& background,
                   bool currencyShown, int screenDpi, QString* error,
                   const std::function<void(int done, int total)>& progress) {
    // An empty list succeeds without creating any file.
    if (pages.isEmpty())
        return true;
    // Every page is painted with the first bill's page geometry and bill name.
    CheckPrintDefine def = CheckPrintDefine::fromPage(pages.constFirst().bill->page);
    PrintJobSetup setup = pageSetupFor(def, QString());
    setup.title = QStringLiteral("打印票据：") + def.billName;
    const QString part = file + QStringLiteral(".part");
    // Removes a ".part" file that an earlier run may have left.
    QFile::remove(part);
    std::unique_ptr<PrintTarget> target = beginPdfJob(part, setup, kPdfDpi, error);
    if (!target)
        return false;
    // The placement uses the resolution the PDF target reports, not the page's own.
    def.dpiX = target->dpiX();
    def.dpiY = target->dpiY();
    const PrintPlacement place = PlacementFor(def, screenDpi);
    {
        QPainter painter;
        if (!painter.begin(target->device())) {
            // The target is destroyed before its partial file is removed.
            target.reset();
            QFile::remove(part);
            if (error)
                *error = QStringLiteral("无法开始写入 PDF。");
            return false;
        }
        for (int i = 0; i < pages.size(); ++i) {
            // The first page exists once painting begins; each later bill starts a new page.
            if (i > 0)
                static_cast<QPagedPaintDevice*>(target->device())->newPage();
            PaintFilledBill(painter, *pages.at(i).bill, place, background, pages.at(i).currency,
                            currencyShown);
            if (progress)
                progress(i + 1, int(pages.size()));
        }
        painter.end();
    }
    const bool finished = target->submit(error) > 0;
    // The target is closed before the rename, so the moved file is complete.
    target.reset();
    // On a failed submit or rename the partial file is removed, and the target path is left as it
    // was.
    if (!finished ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Pixels are (w*dpi/254)*(l*dpi/254), so the dpi that keeps them at 40e6 is sqrt(40e6/(w*l))*254.
// A4 (2100×2970) gives about 643, which is capped at kPdfDpi 600. A 10000×10000 page gives about
// 160. Zero or negative sizes count as 1, and the result is never below 2.
int PreviewPaintDpi(int widthTenths, int lengthTenths) {
    constexpr double kLargestPixels = 40e6;
    const double tenthsSquared = double(std::max(1, widthTenths)) * std::max(1, lengthTenths);
    return std::max(2, std::min(kPdfDpi, int(std::sqrt(kLargestPixels / tenthsSquared) * 254)));
}
