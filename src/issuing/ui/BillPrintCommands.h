#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QWidget;
struct BillInFilling;
struct PrintJobSetup;

// What the bill filling window does with the bill as filled: print it (with history and the
// numbers advancing), preview the page before printing, export it as a PDF, or print the rows of
// a data file as bills of this bill. Every command tells its failures to the operator.
class BillPrintCommands : public QObject {
    Q_OBJECT
public:
    // refreshPreBills lists the pre-bills again when a command kept some or advanced the numbers;
    // it may throw StoreError.
    BillPrintCommands(QWidget* window, BillInFilling& filling, std::function<void()> refreshPreBills);

    // The next print is a reprint (重打) of that history record; with voidOriginal it also voids the
    // record, in the same transaction.
    void setReprintOf(std::optional<qint64> original, bool voidOriginal) {
        m_reprintOf = original;
        m_voidReprinted = voidOriginal;
    }
    // The blank leaf the operator says is in the printer, "" for the next unused one; the next
    // print that is recorded takes it.
    void setLeaf(const QString& leaf) { m_leaf = leaf; }
    // Where the state of the last job is shown ("打印任务 12：排队"), as the printer reports it.
    void setStatusShown(std::function<void(const QString&)> show) { m_showStatus = std::move(show); }

    // How long 打印后确认 waits for a job to leave the queue before it asks anyway.
    static int confirmWaitMs;

    // "打  印": asks for printer and page, then prints. A bill above its approval limit whose values
    // nobody approved is kept as a pre-bill waiting for approval instead, and the operator is told
    // why it does not print yet.
    void printBill();
    // "打印预览": the page as it will print, then print or close.
    void previewPrint();
    // "导出PDF": the filled bill as a one-page PDF, nothing recorded.
    void exportPdf();
    // "批量打印": rows of a data file printed as bills of this bill.
    void printBatch();
    // Prints on the printer of the setup as "打  印" does: history, numbers, the two-step commit.
    void printWith(const PrintJobSetup& setup);

private:
    // Submits the bill for approval when it needs one it does not have, telling the operator; true
    // then (nothing is to be printed).
    bool heldForApproval();
    // Checks that every item font can be read, then asks for printer and page; nothing when the
    // operator cancels. Throws TemplateError for an unreadable font.
    std::optional<PrintJobSetup> setUpJob();
    // Shows where the recorded job stands until it has left the queue; a job cancelled or aborted
    // there leaves the operator the choice to void its record.
    void followJob(const QString& printer, int jobId, qint64 historyNumber);
    // The question of 打印后确认, asked once the job has left the queue or the wait ran out.
    bool confirmPrinted(const QString& printer, int jobId);

    QWidget* m_window;
    BillInFilling& m_filling;
    std::function<void()> m_refreshPreBills;
    std::optional<qint64> m_reprintOf;
    bool m_voidReprinted = false;
    std::function<void(const QString&)> m_showStatus;
    int m_latestJob = 0;
    // A job the operator already judged after it left the queue is not asked about again.
    int m_jobJudgedAfterLeaving = 0;
    QString m_leaf;
    QString m_latestRecord; // "第 N 号记录已交给打印机“Q”：", said before the latest job's state
};
