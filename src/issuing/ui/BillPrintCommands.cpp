/*
 * Carries out the print commands of the bill filling window on the shared BillInFilling. printBill
 * and previewPrint first let heldForApproval turn an unapproved bill into a pre-bill, then ask for
 * printer and page through setUpJob; both end in printWith. printWith builds a FilledBillPrint
 * from the filling, the pending reprint and the chosen leaf, and hands it to PrintFilledBill. A
 * recorded job is then watched by a PrintJobFollower, and when that job leaves the queue the
 * operator may be offered to void its record. Each step runs inside guarded with the window as
 * parent.
 */
#include "issuing/ui/BillPrintCommands.h"

#include "issuing/Approval.h"
#include "issuing/BillInFilling.h"
#include "issuing/BillPrint.h"
#include "issuing/PrintFilledBill.h"
#include "issuing/PrintRecords.h"
#include "issuing/ui/CancelledPrintJob.h"
#include "issuing/ui/TBatchPrintForm.h"
#include "issuing/ui/TPrintPreviewForm.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/ui/Prompter.h"
#include "printing/ui/PrintJobFollower.h"
#include "printing/ui/SetUpPrintJob.h"
#include "store/VoidedRecords.h"
#include "templates/CheckPrintDefine.h"

#include <QDir>
#include <algorithm>

// One value shared by every instance: 60000 ms gives confirmPrinted one minute of waiting for the
// job to leave the queue before the question is asked anyway.
int BillPrintCommands::confirmWaitMs = 60000;

BillPrintCommands::BillPrintCommands(QWidget* window, BillInFilling& filling,
                                     std::function<void()> refreshPreBills)
    : QObject(window), m_window(window), m_filling(filling), m_refreshPreBills(std::move(refreshPreBills)) {}

std::optional<PrintJobSetup> BillPrintCommands::setUpJob() {
    // The fonts are checked before the printer dialog, so an unreadable font stops the command
    // before the operator has chosen anything.
    CheckPrintFonts(m_filling.bill);
    CheckPrintDefine def = CheckPrintDefine::fromPage(m_filling.bill.page);
    // The definition made from the page is given the bill's current items, so the job is set up
    // for the layout as filled.
    def.items = m_filling.bill.items;
    return SetUpPrintJob(m_window, def);
}

bool BillPrintCommands::heldForApproval() {
    // held is set to true before submitting, so once a hold is decided the caller prints nothing,
    // even if the submission does not complete.
    bool held = false;
    guarded(m_window, [&] {
        const std::optional<QString> why =
            Approval::needed(m_filling.entry.historyTable, m_filling.bill, m_filling.currency);
        // Nothing is held when no approval reason is given, or when approvedFor reports a nonzero
        // approval for these values.
        if (!why ||
            Approval::approvedFor(m_filling.entry.historyTable, m_filling.bill, m_filling.currency) != 0)
            return;
        held = true;
        const int number = Approval::submit(
            m_filling.entry,
            BillJobTitle(m_filling.typeNames, m_filling.entry).section(QStringLiteral("："), 1),
            m_filling.bill, m_filling.currency);
        m_refreshPreBills();
        Prompter::instance().notice(
            m_window, QStringLiteral("%1，须由另一人审核后才能打印。\n已保存为待审核的第 %2 张预开票；"
                                     "审核通过后，调出这张预开票即可打印，内容改动后须重新审核。")
                          .arg(*why)
                          .arg(number));
    });
    return held;
}

void BillPrintCommands::printBill() {
    if (heldForApproval())
        return;
    std::optional<PrintJobSetup> setup;
    // setup stays empty when the operator cancels setUpJob or it fails, and then nothing is
    // printed.
    guarded(m_window, [&] { setup = setUpJob(); });
    if (setup)
        printWith(*setup);
}

void BillPrintCommands::previewPrint() {
    if (heldForApproval())
        return;
    std::optional<PrintJobSetup> setup;
    bool print = false;
    guarded(m_window, [&] {
        setup = setUpJob();
        if (!setup)
            return;
        // Painted as the print path paints the PDF pages, and kept at half of it: fine enough to
        // read every value at 200 %.
        const FilledBill& bill = m_filling.bill;
        const int dpi = PreviewPaintDpi(bill.page.width, bill.page.length);
        const QImage painted =
            RenderPrintedPage(bill, dpi, m_filling.picture.background(), m_filling.currency,
                              m_filling.currencyShown(), m_filling.screenDpi);
        // Halving each side, but never below 1 pixel, keeps the image valid for a tiny page; for
        // example, a 1700 by 800 page painted at 200 dpi becomes 850 by 400, shown at 100 dpi.
        const QImage page =
            painted.scaled(std::max(1, painted.width() / 2), std::max(1, painted.height() / 2),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        TPrintPreviewForm preview(m_window, page, dpi / 2, m_filling.picture.background(), page.rect(),
                                  setup->printerName, CalibrationMark(setup->offsetX, setup->offsetY));
        print = preview.exec() == QDialog::Accepted;
    });
    // Printing needs both a setup and an accepted preview; either may be missing if the lambda
    // returned early.
    if (setup && print)
        printWith(*setup);
}

void BillPrintCommands::printBatch() {
    TBatchPrintForm batch(m_window, m_filling.entry, m_filling.typeNames);
    batch.exec();
    // The batch advanced the numbers and may have kept pre-bills.
    guarded(m_window, [this] {
        // Only the remembered numbers are reloaded, so the values the operator typed stay in the
        // bill.
        LoadRememberedItems(m_filling.entry.autoTable, m_filling.bill, Remembered::NumbersOnly);
        m_refreshPreBills();
    });
}

void BillPrintCommands::exportPdf() {
    guarded(m_window, [this] {
        CheckPrintFonts(m_filling.bill);
        FileDialogSpec spec;
        spec.title = QStringLiteral("导出PDF");
        spec.filter = QStringLiteral("PDF 文件(*.pdf)");
        spec.defaultSuffix = QStringLiteral("pdf");
        spec.fileName = m_filling.entry.billName + QStringLiteral(".pdf");
        const QString file = Prompter::instance().saveFile(m_window, spec);
        // An empty file name ends the command without writing anything.
        if (file.isEmpty())
            return;
        QString error;
        if (!WriteBillsPdf(file, {PageOfBill{&m_filling.bill, m_filling.currency}},
                           m_filling.picture.background(), m_filling.currencyShown(), m_filling.screenDpi,
                           &error)) {
            Prompter::instance().error(m_window,
                                       QStringLiteral("无法写入 PDF 文件“%1”：%2").arg(file, error));
            return;
        }
        if (m_showStatus)
            m_showStatus(
                QStringLiteral("已导出 PDF：%1（没有打印，也没有记录）").arg(QDir::toNativeSeparators(file)));
    });
}

void BillPrintCommands::printWith(const PrintJobSetup& setup) {
    // Declining the printer queue check ends the command before anything is built or recorded.
    if (!ConfirmPrinterQueue(m_window, setup.printerName))
        return;
    guarded(m_window, [&] {
        FilledBillPrint print;
        print.entry = &m_filling.entry;
        print.bill = &m_filling.bill;
        print.currency = m_filling.currency;
        print.currencyShown = m_filling.currencyShown();
        print.background = m_filling.picture.background();
        print.screenDpi = m_filling.screenDpi;
        print.moment = Clock::now();
        print.jobTitle = BillJobTitle(m_filling.typeNames, m_filling.entry);
        print.extras.leaf = m_leaf;
        if (Settings::confirmAfterPrint())
            print.extras.confirm = [this, &setup](int jobId) {
                return confirmPrinted(setup.printerName, jobId);
            };
        print.extras.reprintOf = m_reprintOf;
        print.extras.voidReprinted = m_voidReprinted;
        const PrintOutcome outcome = PrintFilledBill(print, setup);
        if (outcome.kind == PrintOutcome::Recorded) {
            // The reprint and leaf choices are cleared only when the print was recorded, so a
            // failed or unconfirmed print keeps them for the next try.
            m_reprintOf.reset();
            m_leaf.clear();
        }
        if (outcome.kind == PrintOutcome::PrintedUnrecorded)
            m_refreshPreBills();
        // Recorded and NotConfirmed show no error; every other outcome, PrintedUnrecorded
        // included, shows outcome.message.
        if (outcome.kind != PrintOutcome::Recorded && outcome.kind != PrintOutcome::NotConfirmed)
            Prompter::instance().error(m_window, outcome.message);
        // A job that confirmPrinted already judged after it left the queue is not followed,
        // because its end was known when the operator answered.
        if (outcome.kind == PrintOutcome::Recorded && outcome.jobId != m_jobJudgedAfterLeaving)
            followJob(setup.printerName, outcome.jobId, outcome.historyNumber);
    });
}

bool BillPrintCommands::confirmPrinted(const QString& printer, int jobId) {
    const PrintJobState state = WaitForPrintJob(m_window, printer, jobId, confirmWaitMs);
    QString question = QStringLiteral("票据是否已正确打印？");
    // Remembering the job here makes printWith skip following it once it is recorded.
    if (PrintJobHasLeftQueue(state))
        m_jobJudgedAfterLeaving = jobId;
    // A job still queued gets its status added; a job that left without Completed gets its end
    // state added.
    if (!PrintJobHasLeftQueue(state))
        question += QStringLiteral("\n（%1，还没有打印完。）").arg(PrintJobStatusText(jobId, state));
    else if (state != PrintJobState::Completed)
        question += QStringLiteral("\n（%1。）").arg(PrintJobStatusText(jobId, state));
    return Prompter::instance().question(m_window, question);
}

void BillPrintCommands::followJob(const QString& printer, int jobId, qint64 historyNumber) {
    // Each job is followed until it leaves the queue, also when the next bill is printed meanwhile;
    // the status line tells the latest job.
    auto* follower = new PrintJobFollower(this, printer, jobId);
    // The latest job id decides whose state changes reach the status line; older followers keep
    // running but stay silent there.
    m_latestJob = jobId;
    m_latestRecord = QStringLiteral("第 %1 号记录已交给打印机“%2”：").arg(historyNumber).arg(printer);
    if (m_showStatus)
        m_showStatus(m_latestRecord + QStringLiteral("打印任务 %1").arg(jobId));
    // The table is copied now, so the voiding offer uses the table of the printed bill even if the
    // filling moves on to another entry.
    const QString historyTable = m_filling.entry.historyTable;
    connect(follower, &PrintJobFollower::stateChanged, this, [this, jobId](PrintJobState state) {
        if (m_showStatus && jobId == m_latestJob)
            m_showStatus(m_latestRecord + PrintJobStatusText(jobId, state));
    });
    connect(follower, &PrintJobFollower::left, this,
            [this, follower, jobId, historyNumber, historyTable](PrintJobState state) {
                // deleteLater is used because the follower is still inside its own left signal.
                follower->deleteLater();
                OfferToVoidCancelledJob(m_window, historyTable, historyNumber, jobId, state);
            });
}
