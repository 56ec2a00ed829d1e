#pragma once

#include "printing/PrintJob.h"

#include <QString>

#include <optional>

class QWidget;

// The print job setup before every print of a template: finds the printer (the saved one, the only
// one, or the operator's choice in the printer selection dialog) and sets up the page for the
// bill. Empty when printing may not go on: no printer is installed (the operator is told) or the
// choice was cancelled. The job itself begins with beginPrintJob(), which reads the resolution.
std::optional<PrintJobSetup> SetUpPrintJob(QWidget* parent, const BillPaper& paper);

// Asks the printer's queue whether a job can go to it now: a queue that refuses jobs (or is
// missing) is told to the operator and the print does not start; for a paused queue, where the job
// would wait, the operator decides. what names what would print ("票据", "测试页").
bool ConfirmPrinterQueue(QWidget* parent, const QString& printer,
                         const QString& what = QStringLiteral("票据"));
