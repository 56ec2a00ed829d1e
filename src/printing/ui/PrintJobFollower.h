#pragma once

#include "printing/Printing.h"

#include <QObject>
#include <QString>

class QTimer;
class QWidget;

// Follows a job the printing system accepted, reading its state every so often without holding
// up the window: stateChanged on every change, left once it has left the queue (completed,
// cancelled, aborted or no longer known), after which it stops asking.
class PrintJobFollower : public QObject {
    Q_OBJECT
public:
    PrintJobFollower(QObject* parent, QString printer, int jobId, int intervalMs = 1000);

    const QString& printer() const { return m_printer; }
    int jobId() const { return m_jobId; }
    PrintJobState state() const { return m_state; }

signals:
    void stateChanged(PrintJobState state);
    void left(PrintJobState state);

private:
    void poll();

    QString m_printer;
    int m_jobId;
    PrintJobState m_state = PrintJobState::Queued;
    bool m_told = false; // the first state read is always told
    QTimer* m_timer;
};

// Waits, in a small window that says where the job stands, until the job has left the queue or
// timeoutMs has passed or the operator stops waiting; returns the state the job had then. The
// window only shows when the job has not left the queue at once.
PrintJobState WaitForPrintJob(QWidget* parent, const QString& printer, int jobId, int timeoutMs);

// "打印任务 12：排队": a job's state as the status line shows it.
QString PrintJobStatusText(int jobId, PrintJobState state);
