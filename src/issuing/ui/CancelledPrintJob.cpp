/*
 * Turns the end state of a print job into the reason text for voiding its record. When a recorded
 * job was cancelled or aborted, it asks the operator whether to void that record, and on Yes marks
 * it voided with that reason and the current time.
 */
#include "issuing/ui/CancelledPrintJob.h"

#include "platform/Clock.h"
#include "platform/ui/Prompter.h"
#include "store/VoidedRecords.h"

QString JobVoidReason(PrintJobState state) {
    switch (state) {
    case PrintJobState::Cancelled:
        return QStringLiteral("打印任务被取消");
    case PrintJobState::Aborted:
        return QStringLiteral("打印任务出错中止");
    // Every other state, including states that do not end a job, gets the unknown-result reason.
    default:
        return QStringLiteral("程序中断，打印结果不明");
    }
}

bool OfferToVoidCancelledJob(QWidget* parent, const QString& historyTable, qint64 historyNumber, int jobId,
                             PrintJobState state) {
    // Other states return false without asking anything.
    if (state != PrintJobState::Cancelled && state != PrintJobState::Aborted)
        return false;
    const QString question =
        QStringLiteral("第 %1 号打印记录的打印任务 %2 %3，票据可能没有打印完整。\n"
                       "是否作废这条打印记录？（选“否”则保留记录）")
            .arg(historyNumber)
            .arg(jobId)
            .arg(state == PrintJobState::Cancelled ? QStringLiteral("已被取消") : QStringLiteral("出错中止"));
    if (!Prompter::instance().question(parent, question))
        return false;
    return guarded(parent, [&] {
        VoidedRecords::mark(historyTable, {historyNumber}, JobVoidReason(state), Clock::now());
    });
}
