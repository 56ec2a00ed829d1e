#pragma once

#include "issuing/BillPrint.h"
#include "issuing/FilledBill.h"
#include "issuing/PrintRecords.h"
#include "store/MainItemFlag.h"
#include "templates/CheckPrintDefine.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

// What 打  印 does once the printer is chosen: the filled bill goes to the printer and, when the
// printing system has taken it, its history row is appended and its automatic numbers advance.
// The bill filling window and the command line both print through here, so a bill is printed
// and recorded the same way whoever sends it.
struct FilledBillPrint {
    const MainItemFlag* entry = nullptr; // the bill's tables
    FilledBill* bill = nullptr;          // values as stored; the numbers advance after the print
    int currency = 0;
    bool currencyShown = false;
    QImage background;  // the bill's background picture (null for none)
    int screenDpi = 96; // the resolution the items' boxes were taken at
    QDateTime moment;   // the print date of the history row
    QString jobTitle;   // BillJobTitle(); the page's own bill name when empty
    PrintExtras extras; // the confirmation question and writes that go with the record
};

// The page placement of a job whose resolution the printer reported into def.
PrintPlacement PlacementFor(const CheckPrintDefine& def, int screenDpi);

// Prints the bill on the printer of the setup (from SetUpPrintJob or a printer named by the
// caller) so that nothing is printed unrecorded (PrintAndRecord): the printer's queue is asked
// first (one that refuses jobs, or is missing, stops the print before anything is prepared; a
// paused one takes the job, so the caller asks the operator before), then the history row and
// advanced numbers are prepared, the job is painted and submitted, and the records are
// committed once the printing system returned a job id. The outcome says what happened in the
// operator's words. Throws TemplateError before anything is prepared when an item's font cannot
// be read.
PrintOutcome PrintFilledBill(FilledBillPrint& print, const PrintJobSetup& setup);

// One filled bill of a page: its values and the currency they are shown in.
struct PageOfBill {
    const FilledBill* bill = nullptr;
    int currency = 0;
};

// The page as it comes out of the printer, painted by the print path into a white image at the
// given resolution: the bill's size, its margins and the background when the page prints it. No
// printer's calibration is applied: it only undoes what the printer does, so that the values land
// on the form where this picture shows them. The print preview shows this.
QImage RenderPrintedPage(const FilledBill& bill, int dpi, const QImage& background, int currency,
                         bool currencyShown, int screenDpi);

// The resolution PDF pages are painted at, as a printer's.
constexpr int kPdfDpi = 600;

// The resolution the print preview paints a page of that size (tenths of a millimetre) at: the
// PDF pages' resolution, as the print path paints them, or coarser for a page larger than a
// bill ever is, so that its picture stays within memory. At least 2.
int PreviewPaintDpi(int widthTenths, int lengthTenths);

// Writes the bills as a PDF, one page each, with the print path's page and geometry and no
// calibration (a PDF is for no printer in particular); texts stay text with their fonts embedded.
// The file is written beside its place and put there only when complete; nothing is recorded.
// progress (may be empty) hears of every page. False with the reason in *error.
bool WriteBillsPdf(const QString& file, const QList<PageOfBill>& pages, const QImage& background,
                   bool currencyShown, int screenDpi, QString* error,
                   const std::function<void(int done, int total)>& progress = {});
