/*
 * Follows one job's state through the printing instance in two ways. In the background,
 * timer-driven polls emit signals. In the foreground, a local event loop blocks behind a progress
 * window until the job has left the queue, the deadline passes or the operator gives up. Both read
 * jobState repeatedly and stop on PrintJobHasLeftQueue.
 */
#include "printing/ui/PrintJobFollower.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

PrintJobFollower::PrintJobFollower(QObject* parent, QString printer, int jobId, int intervalMs)
    : QObject(parent), m_printer(std::move(printer)), m_jobId(jobId), m_timer(new QTimer(this)) {
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &PrintJobFollower::poll);
    m_timer->start();
    // The zero-delay shot asks once as soon as the event loop runs instead of waiting a full
    // interval.
    QTimer::singleShot(0, this, &PrintJobFollower::poll);
}

void PrintJobFollower::poll() {
    // After left() the timer is stopped, so a pending first shot or a queued timeout does nothing
    // more.
    if (!m_timer->isActive())
        return;
    const PrintJobState now = Printing::instance().jobState(m_printer, m_jobId);
    // m_told makes the first reading reach listeners even when it equals the initial Queued.
    if (now != m_state || !m_told) {
        m_state = now;
        m_told = true;
        emit stateChanged(now);
    }
    if (PrintJobHasLeftQueue(now)) {
        m_timer->stop();
        emit left(now);
    }
}

QString PrintJobStatusText(int jobId, PrintJobState state) {
    return QStringLiteral("打印任务 %1：%2").arg(jobId).arg(PrintJobStateText(state));
}

PrintJobState WaitForPrintJob(QWidget* parent, const QString& printer, int jobId, int timeoutMs) {
    PrintJobState state = Printing::instance().jobState(printer, jobId);
    if (PrintJobHasLeftQueue(state))
        return state;
    QProgressDialog waiting(parent);
    waiting.setObjectName(QStringLiteral("printJobWait"));
    waiting.setWindowTitle(QStringLiteral("系统提示"));
    waiting.setCancelButtonText(QStringLiteral("不再等待"));
    // A range of 0 to 0 shows a busy indicator rather than progress; a minimum duration of 0 shows
    // the window at once.
    waiting.setRange(0, 0);
    waiting.setMinimumDuration(0);
    waiting.setWindowModality(Qt::WindowModal);
    const auto describe = [&] {
        waiting.setLabelText(QStringLiteral("正在等待打印机“%1”打印完成……\n%2")
                                 .arg(printer, PrintJobStatusText(jobId, state)));
    };
    describe();
    waiting.show();
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(300);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        state = Printing::instance().jobState(printer, jobId);
        describe();
        // The deadline is checked only at each 300 ms tick, so the wait can run up to one interval
        // past timeoutMs; a 5000 ms timeout gives about 17 readings.
        if (PrintJobHasLeftQueue(state) || deadline.hasExpired())
            loop.quit();
    });
    QObject::connect(&waiting, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    // After a cancel or the deadline this is the last state read, which may still be queued or
    // printing.
    return state;
}
