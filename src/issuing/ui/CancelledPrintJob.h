#pragma once

#include "printing/Printing.h"

#include <QString>

class QWidget;

// A recorded bill whose job left the queue cancelled or aborted: the paper may have come out in
// part, which the operator knows and the program does not. Asks whether to void the record
// ("打印任务被取消") and does so on Yes. Returns whether the record was voided; other states ask
// nothing.
bool OfferToVoidCancelledJob(QWidget* parent, const QString& historyTable, qint64 historyNumber, int jobId,
                             PrintJobState state);
