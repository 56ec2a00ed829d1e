/*
 * Tests the CUPS printing layer at two levels: CupsRefusalText as a plain mapping from IPP status
 * and server text to the operator's message, and CupsPrinting against a running local CUPS server.
 * requireQueues skips the server tests when any test queue is not listed. submitPage runs the
 * begin, paint and submit steps a print job needs, and the job ids it returns are followed through
 * jobState and jobs; the job held in the paused queue is ended with the command-line cancel.
 */
#include "printing/CupsPrinting.h"
#include "printing/PrintJob.h"
#include "support/PrintingTools.h"

#include <QPainter>
#include <QProcess>
#include <QTest>

#include <cups/ipp.h>

// Queue states and refusals as the local CUPS server gives them: its test queues are BillPDF
// (takes jobs), BillPDFRefusing (rejects every job) and BillPDFPaused (stopped, keeps jobs).
class TestCupsPrinting : public QObject {
    Q_OBJECT

    CupsPrinting m_cups;

    // Skips rather than fails when any one of the three queues is absent, so the server tests run
    // only where the server is set up.
    void requireQueues() {
        const QStringList printers = m_cups.printers();
        for (const char* queue : {"BillPDF", "BillPDFRefusing", "BillPDFPaused"})
            if (!printers.contains(QString::fromLatin1(queue)))
                SKIP_WITHOUT_PRINTING_TOOLS("the CUPS test queues are missing (scripts/start-cups.sh)");
    }
    // One page with a line on it, submitted to the queue; the job id or 0 with CUPS's reason.
    int submitPage(const QString& printer, QString* error) {
        PrintJobSetup setup;
        setup.title = QStringLiteral("测试作业");
        setup.printerName = printer;
        setup.paperWidthTenths = 2400;
        setup.paperLengthTenths = 1000;
        // begin gives no target when the queue cannot take the job, with error set, and 0 is
        // returned before anything is painted.
        std::unique_ptr<PrintTarget> target = m_cups.begin(setup, error);
        if (!target)
            return 0;
        {
            QPainter painter(target->device());
            painter.drawLine(100, 100, 2000, 100);
        }
        return target->submit(error);
    }

private slots:
    void refusalTexts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cupsText");
        QTest::addColumn<QString>("told");
        QTest::newRow("not accepting")
            << int(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) << QStringLiteral("Rejecting")
            << QStringLiteral("打印机不接受新的打印任务（Rejecting）");
        // With no text from CUPS, the message has no part in parentheses.
        QTest::newRow("missing") << int(IPP_STATUS_ERROR_NOT_FOUND) << QString()
                                 << QStringLiteral("没有这台打印机");
        // The surrounding spaces of CUPS's text are dropped before it is put in parentheses.
        QTest::newRow("full") << int(IPP_STATUS_ERROR_TOO_MANY_JOBS) << QStringLiteral(" Too many jobs ")
                              << QStringLiteral("打印队列已满（Too many jobs）");
        QTest::newRow("forbidden") << int(IPP_STATUS_ERROR_FORBIDDEN) << QString()
                                   << QStringLiteral("没有在这台打印机上打印的权限");
        QTest::newRow("server down") << int(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) << QString()
                                     << QStringLiteral("打印服务暂时不可用");
        // A status with no wording of its own gets the general message, still carrying CUPS's
        // text.
        QTest::newRow("anything else") << int(IPP_STATUS_ERROR_INTERNAL) << QStringLiteral("boom")
                                       << QStringLiteral("打印服务（CUPS）报告错误（boom）");
    }
    void refusalTexts() {
        QFETCH(int, status);
        QFETCH(QString, cupsText);
        QFETCH(QString, told);
        QCOMPARE(CupsRefusalText(status, cupsText), told);
    }

    void queueStates() {
        requireQueues();
        QCOMPARE(m_cups.queueState(QStringLiteral("BillPDF")).kind, PrinterQueueState::Ready);
        const PrinterQueueState refusing = m_cups.queueState(QStringLiteral("BillPDFRefusing"));
        QCOMPARE(refusing.kind, PrinterQueueState::NotAccepting);
        // QueueRefusal puts the queue's own reason, set on the test queue, into a sentence saying
        // the bill was neither printed nor recorded.
        QCOMPARE(QueueRefusal(QStringLiteral("BillPDFRefusing"), refusing),
                 QStringLiteral(
                     "打印机“BillPDFRefusing”拒绝了打印任务：打印机不接受新的打印任务（测试队列：拒绝一切任"
                     "务），票据没有打印，也没有记录。"));
        const PrinterQueueState paused = m_cups.queueState(QStringLiteral("BillPDFPaused"));
        QCOMPARE(paused.kind, PrinterQueueState::Paused);
        QCOMPARE(paused.reason, QStringLiteral("测试队列：已暂停"));
        const PrinterQueueState missing = m_cups.queueState(QStringLiteral("NoSuchQueue"));
        QCOMPARE(missing.kind, PrinterQueueState::Missing);
        // The third argument replaces 票据 as the thing that was not printed, and a missing queue
        // gives its own wording.
        QCOMPARE(QueueRefusal(QStringLiteral("NoSuchQueue"), missing, QStringLiteral("测试页")),
                 QStringLiteral("找不到打印机“NoSuchQueue”，测试页没有打印。"));
    }

    // The queue's own refusal reaches the submitter even when nobody asked for its state first;
    // a job that waits in a stopped queue is followed until it is cancelled.
    void submittedJobsAndTheirStates() {
        requireQueues();
        QString error;
        // The refusing queue is submitted to without asking its state first, yet its refusal still
        // comes back in error.
        QCOMPARE(submitPage(QStringLiteral("BillPDFRefusing"), &error), 0);
        QVERIFY2(error.startsWith(QStringLiteral("打印机不接受新的打印任务")), qPrintable(error));
        error.clear();
        QCOMPARE(submitPage(QStringLiteral("NoSuchQueue"), &error), 0);
        QVERIFY2(!error.isEmpty(), "a missing queue is told");

        const int waiting = submitPage(QStringLiteral("BillPDFPaused"), &error);
        QVERIFY2(waiting > 0, qPrintable(error));
        // The paused queue holds the job, so its state stays Queued until it is cancelled.
        QCOMPARE(m_cups.jobState(QStringLiteral("BillPDFPaused"), waiting), PrintJobState::Queued);
        bool listed = false;
        for (const PrintJobEntry& job : m_cups.jobs(QStringLiteral("BillPDFPaused")))
            listed = listed || (job.id == waiting && job.title == QStringLiteral("测试作业"));
        QVERIFY(listed);
        // cancel is the CUPS command-line tool; exit code 0 means it took the request, and
        // QTRY_COMPARE waits until the job's state follows.
        QCOMPARE(QProcess::execute(QStringLiteral("cancel"), {QString::number(waiting)}), 0);
        QTRY_COMPARE(m_cups.jobState(QStringLiteral("BillPDFPaused"), waiting), PrintJobState::Cancelled);

        const int printed = submitPage(QStringLiteral("BillPDF"), &error);
        QVERIFY2(printed > 0, qPrintable(error));
        // A job in the accepting queue is given up to 30 seconds to complete.
        QTRY_COMPARE_WITH_TIMEOUT(m_cups.jobState(QStringLiteral("BillPDF"), printed),
                                  PrintJobState::Completed, 30000);
    }
};

// QTEST_MAIN rather than the GUI-less form, since pages are painted with QPainter.
QTEST_MAIN(TestCupsPrinting)
#include "tst_cupsprinting.moc"
