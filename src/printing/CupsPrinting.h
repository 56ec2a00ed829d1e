#pragma once

#include "printing/Printing.h"

// The system's printers through CUPS. A job's pages are written as a PDF in memory (the same
// pages a PDF file gets, at a fixed 1200 dpi), then submitted to the queue with the paper size,
// orientation, one copy and the job's title; only the job id CUPS returns counts as accepted.
// Queue and job states are read back from CUPS.
class CupsPrinting : public Printing {
public:
    QStringList printers() override;
    QString defaultPrinter() override;
    std::unique_ptr<PrintTarget> begin(const PrintJobSetup& setup, QString* error) override;
    PrinterQueueState queueState(const QString& printer) override;
    PrintJobState jobState(const QString& printer, int jobId) override;
    QList<PrintJobEntry> jobs(const QString& printer) override;

    // The resolution jobs are painted at, whatever the printer: the pages stay the same on every
    // queue, and the printer's driver renders them at its own.
    static constexpr int kJobDpi = 1200;
};

// What CUPS's status of a refused request means, in the operator's words, with CUPS's own text.
QString CupsRefusalText(int ippStatus, const QString& cupsText);
