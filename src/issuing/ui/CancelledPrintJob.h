#pragma once

#include "printing/Printing.h"

#include <QString>

class QWidget;

// Why a record is voided after its job ended so: "打印任务被取消", "打印任务出错中止", or, for a job
// whose end is not known, "程序中断，打印结果不明".
QString JobVoidReason(PrintJobState state);

// A recorded bill whose job left the queue cancelled or aborted: the paper may have come out in
// part, which the operator knows and the program does not. Asks whether to void the record (with
// JobVoidReason) and does so on Yes. Returns whether the record was voided; other states ask
// nothing.
bool OfferToVoidCancelledJob(QWidget* parent, const QString& historyTable, qint64 historyNumber, int jobId,
                             PrintJobState state);
