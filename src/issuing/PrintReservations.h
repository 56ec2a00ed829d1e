#pragma once

#include "printing/Printing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// A print takes its numbers before its job goes to the printer: a reservation row ("打印预留")
// holds the history number, the history row as it will be written, the automatic numbers as they
// were before, who printed where, the printer and, once the printing system took it, the job's
// id. It is committed in a short transaction of its own, so that it outlives the process: a
// print whose program died between the printer and the history row is found at the next start
// (or before the next print) and settled by what the printing system says of its job.
// Store failures throw StoreError.

struct PrintReservation {
    qint64 id = 0;
    QString historyTable;
    QString bill; // "支票/转帐支票", as the operator knows it
    qint64 historyNumber = 0;
    QStringList columns; // the history row to write
    QVariantList values;
    QString autoTable;
    QVariantMap autoBefore; // the automatic-number row before this print advanced it
    QString operatorName;
    QString computer;
    qint64 pid = 0;
    QString processStart;
    QString printer;
    int jobId = 0;
    QString jobTitle;
    QString leaf;  // the blank leaf it went onto, for a bill with a register
    QString state; // 打印中, 已补记, 作废
    QString reason;
    QDateTime time;

    // "第 12 号打印记录（支票/转帐支票，打印机“Q”，打印任务 7）：金额=100.00，收款人=…"
    QString describe() const;
};

namespace PrintReservations {

QString table(); // "打印预留"
// Who printed each history record: history table, number, operator, computer, printer, job, leaf.
QString printDetailsTable(); // "打印经过"
inline QString printing() {
    return QStringLiteral("打印中");
}
inline QString recovered() {
    return QStringLiteral("已补记");
}
inline QString voided() {
    return QStringLiteral("作废");
}

// Reasons of the reservations kept as voided.
inline QString refusedReason() {
    return QStringLiteral("打印被拒绝，号码未使用");
}
inline QString notSentReason() {
    return QStringLiteral("未送出");
}

// The next history number of a bill: after its last history row and after every number a
// reservation holds. Call inside the transaction that takes it.
qint64 nextHistoryNumber(const QString& historyTable);

// Writes a new reservation (its id is set) marked 打印中, owned by this process. Call inside the
// transaction that advances the numbers.
void insert(PrintReservation& r);
void setJob(qint64 id, int jobId);
// Turns the reservation into its history row, in the caller's transaction. False when it is no
// longer 打印中 (settled meanwhile from elsewhere): nothing is written then.
bool writeHistoryRow(const PrintReservation& r, const QString& state = {});
// A reservation whose numbers did not reach paper: released (deleted, the automatic numbers put
// back) when no print took numbers of the bill after it, otherwise kept as 作废 with the reason.
// Opens its own transaction. Returns true when released.
bool releaseOrVoid(const PrintReservation& r, const QString& reason);

// This process's reservations in flight: they are never settled from outside while it lives.
void markInFlight(qint64 id, bool inFlight);

QList<PrintReservation> all(const QString& state = {});
std::optional<PrintReservation> find(qint64 id);

// What settling found for one reservation.
struct Settled {
    enum Kind {
        Recorded,    // its job completed: the history row was written (已补记)
        StillQueued, // its job waits or prints: settled later
        Undecided,   // its job was cancelled, aborted or is unknown: the operator decides
        Released,    // never sent: the numbers were given back
        Voided       // never sent, numbers kept as 作废
    };
    Kind kind;
    PrintReservation reservation;
    PrintJobState jobState = PrintJobState::Unknown;
    QString text; // in the operator's words
};

// Settles the reservations of this computer whose process is gone (or that this process dropped)
// by asking the printing system about their jobs: by id, or by title when the id was never
// written. Reservations of another computer are left to it: its jobs went to its own printers.
QList<Settled> settleOrphans();

// The operator's decision on an undecided reservation: the job did print (history row, 已补记),
// or it is voided (history row voided with the reason, so the number stays explained).
void recordAsPrinted(qint64 id);
void voidPrinted(qint64 id, const QString& reason, const QDateTime& moment);

// Test hook: TARVEL_TEST_KILL_AT=step kills the process at that step of a print.
void killPoint(const char* step);

} // namespace PrintReservations
