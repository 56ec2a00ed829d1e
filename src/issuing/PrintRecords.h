#pragma once

#include "issuing/FilledBill.h"
#include "issuing/PrintReservations.h"
#include "store/MainItemFlag.h"
#include "store/Sql.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a print leaves behind: a row in the bill's history and the advanced automatic numbers of
// its auto-number table. Store failures throw StoreError.

// "2015年09月08日    14:05:09": the print date of a history record.
QString PrintDateText(const QDateTime& moment);

// Appends a history row: the number after the last row's and after every number reserved (1 for a
// new bill), the
// print date, the currency and, for every item column, the stored value of the active item of
// that name (empty when it is not active). Returns the row's number.
qint64 AppendHistoryRecord(const QString& historyTable, int currency, const FilledBill& bill,
                           const QDateTime& moment);

// Indexes of the remembered items: passwords, automatic numbers and fixed texts, in order.
QList<int> RememberedItems(const FilledBill& bill);

enum class Remembered { All, NumbersOnly };
// Gives each remembered item the value of its column in the auto-number table's row; with
// NumbersOnly the fixed texts keep theirs. An empty table changes nothing.
void LoadRememberedItems(const QString& autoTable, FilledBill& bill, Remembered which);
// Replaces the auto-number table's row by one holding every remembered item's value.
void SaveRememberedItems(const QString& autoTable, const FilledBill& bill);

// The text with its trailing number one higher, keeping its width with leading zeros (0099 gives
// 0100, A12 gives A13, 999 gives 1000). A text that does not end in a digit, or whose trailing
// run has ten or more digits, comes back unchanged.
QString IncrementTrailingNumber(const QString& text);

// The passwords and automatic numbers of the bill one higher, as a print leaves them.
void AdvanceNumbers(FilledBill& bill);

// The records of one print, taken before the job is sent: the history number and the advanced
// passwords and automatic numbers are committed at once as a reservation (see PrintReservations),
// so that no other print takes them and a print whose process dies is settled afterwards. On a
// shared store the bill's numbers are taken from the store under a lock held only while they are
// reserved; with the embedded store the bill keeps the numbers its window shows, which the
// operator may have changed.
class PendingPrintRecord {
public:
    // Throws StoreError when the store cannot be written, or when the bill is above its approval
    // limit and no approval of exactly these values waits to be used; nothing has changed then.
    PendingPrintRecord(const MainItemFlag& entry, FilledBill& bill, int currency, const QDateTime& moment,
                       const QString& printer = {}, const QString& jobTitle = {}, const QString& leaf = {});
    ~PendingPrintRecord();
    PendingPrintRecord(const PendingPrintRecord&) = delete;
    PendingPrintRecord& operator=(const PendingPrintRecord&) = delete;

    // The printing system's id of the job that carries the bill.
    void setJob(int jobId);
    // Writes the history row in place of the reservation (with alsoRecord in the same transaction)
    // and gives the bill its advanced numbers. Throws StoreError when that fails; the reservation
    // stays then, to be settled later, and the bill keeps its values.
    void commit(FilledBill& bill, const std::function<void()>& alsoRecord = {});
    // Nothing reached paper: the numbers go back when no print took numbers after them, otherwise
    // the reservation stays as voided with the reason. Throws StoreError.
    void release(const QString& reason);

    qint64 historyNumber() const { return m_reservation.historyNumber; }
    // "打印票据：支票/转帐支票（第12号）": the job's title, by which it is found again.
    const QString& jobTitle() const { return m_reservation.jobTitle; }
    // The blank leaf the print takes (empty for a bill without a register).
    const QString& leaf() const { return m_reservation.leaf; }

private:
    PrintReservation m_reservation;
    QStringList m_advanced;
    qint64 m_approval = 0; // the approval this print uses up, for a bill above its limit
};

// Prepares and commits at once: for callers that record a print made elsewhere.
void RecordPrintedBill(const MainItemFlag& entry, FilledBill& bill, int currency, const QDateTime& moment);

struct PrintOutcome {
    enum Kind {
        Recorded,          // printed, history row and numbers committed
        NotPrinted,        // the store could not be written or the printing system refused: nothing
                           // went to the printer, nothing was recorded
        PrintedUnrecorded, // the job was accepted but the records could not be committed
        NotConfirmed       // the operator said the bill did not come out right: nothing recorded
    };
    Kind kind = NotPrinted;
    QString message;          // for everything but Recorded: what happened, in the operator's words
    int jobId = 0;            // the printing system's id of the job, once it accepted it
    qint64 historyNumber = 0; // the history row written, when Recorded
    QString leaf = {};        // the blank leaf it went onto, when Recorded and the bill has a register
};

// Sends one bill to the printer so that nothing is printed unrecorded: the numbers are reserved
// first, then sendJob paints and submits the job under the given title and returns the id the
// printing system gave it (0 with the reason when it refused the job or could not be reached),
// and the history row is written only once there is an id. A refused job gives its numbers back.
// When the last write fails, the filled values are kept as a pre-bill where the store still
// allows it, and the reservation is settled later.
//
// extras.confirm, when set, is asked with the job's id after the job was accepted and before
// anything is recorded: false records nothing and gives the numbers back. extras.alsoRecord runs
// inside the transaction of the history row, for writes that belong with the record (voiding the
// record a reprint replaces). extras.printer and extras.jobTitle name where the job goes and how
// it is titled ("打印票据：支票/转帐支票"; the history number is added).
struct PrintExtras {
    std::function<bool(int jobId)> confirm;
    std::function<void()> alsoRecord;
    QString printer;
    QString jobTitle;
    QString leaf; // the blank leaf in the printer, when not the next unused one
    // A reprint (重打) of this history record: logged with the new record and, with
    // voidReprinted, the record is voided in the same transaction.
    std::optional<qint64> reprintOf;
    bool voidReprinted = false;
};
PrintOutcome PrintAndRecord(const MainItemFlag& entry, FilledBill& bill, int currency,
                            const QDateTime& moment,
                            const std::function<int(const QString& title, QString* error)>& sendJob,
                            const PrintExtras& extras = {});
// The same for a job that does not need its title.
PrintOutcome PrintAndRecord(const MainItemFlag& entry, FilledBill& bill, int currency,
                            const QDateTime& moment, const std::function<int(QString* error)>& sendJob,
                            const PrintExtras& extras = {});
