#pragma once

#include "printing/Printing.h"
#include "store/MainItemFlag.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

// The paper a job prints a bill on: the bill's size and its margins on the paper, all in tenths of
// a millimetre, with its direction. The caller fills everything but the resolutions and the
// calibration, which beginPrintJob() reads back from the printer.
struct BillPaper {
    int width = 0;      // 票据宽
    int length = 0;     // 票据长
    int leftMargin = 0; // 票据左空
    int topMargin = 0;  // 票据顶空
    // Set for "纵向打印" (打印方向 1): the bill runs through the printer lengthwise on a page turned
    // to landscape; clear for "横向打印".
    bool landscape = false;
    int dpiX = 0; // printer dots per inch, filled when the job begins
    int dpiY = 0;
    int offsetX = 0; // the printer's calibration in 0.1 mm, filled with the resolution
    int offsetY = 0;
    double scaleX = 1; // and its scale and rotation (Settings::PrinterOffset)
    double scaleY = 1;
    double rotation = 0;
};

// Which printer a job goes to: the saved printer while it is still installed, otherwise the only
// installed printer; with several and none saved the operator chooses.
struct PrinterChoice {
    enum Outcome { Chosen, NoPrinter, AskOperator };
    Outcome outcome = NoPrinter;
    QString printer; // the chosen printer when outcome is Chosen
};
PrinterChoice choosePrinter(const QStringList& installed, const QString& saved);

// The page of a job on the printer: a paper of the bill's size in portrait for "横向打印"; for
// "纵向打印" a paper whose length is the bill's width, turned to landscape. Either way the page
// is the bill's width across and its length down. The printer's calibration, when it has one,
// comes with the page; no printer (a PDF) has none.
PrintJobSetup pageSetupFor(const BillPaper& paper, const QString& printer);

// Starts the job with its title and reads the printer's resolution and the page's calibration into
// paper. Null when the printing system refused the job, with the reason in *error.
std::unique_ptr<PrintTarget> beginPrintJob(BillPaper& paper, PrintJobSetup setup, const QString& title,
                                           QString* error);

// The printer's calibration as a transformation of the painter, in the printer's dots: every page
// painted for a printer (bills, test prints) is moved by it, background and all, and scaled and
// turned about the paper's corner when the calibration says so (Settings::PrinterOffset). Nothing
// moves without a calibration.
void ApplyPrinterOffset(QPainter& painter, int offsetX, int offsetY, int dpiX, int dpiY, double scaleX = 1,
                        double scaleY = 1, double rotation = 0);

// "已校准 +15/-7": the mark of a test print on a calibrated printer; empty without calibration.
QString CalibrationMark(int offsetX, int offsetY);

// "打印票据：转帐支票/工资": a bill's print job is titled with the type and name the bill has in the
// store, which the operator sees in the printer's queue.
QString BillJobTitle(const QStringList& typeNames, const MainItemFlag& entry);

// Why a print cannot go to the printer's queue as it stands now ("打印机“Q”拒绝了打印任务：打印机不
// 接受新的打印任务（…），票据没有打印，也没有记录。"), or empty when the queue takes jobs (a paused
// queue takes them: they wait). what names what would have printed ("票据").
QString QueueRefusal(const QString& printer, const PrinterQueueState& state,
                     const QString& what = QStringLiteral("票据"));
// The question before a job goes to a paused queue, where it would wait until the queue resumes.
QString PausedQueueQuestion(const QString& printer, const PrinterQueueState& state,
                            const QString& what = QStringLiteral("票据"));
// What the operator is told when the printing system refused a submitted job.
QString JobRefusal(const QString& printer, const QString& why, const QString& what = QStringLiteral("票据"));
