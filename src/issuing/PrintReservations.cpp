/*
 * Stores print reservations in the 打印预留 table and settles them. Each row holds one reservation's
 * pending history row as JSON, its auto-row snapshot, its owner's computer, pid and process start
 * time, and the printer job. A row moves out of the printing state in one of two ways.
 * writeHistoryRow turns it into a history row, in a conditional update that only one caller can
 * win. releaseOrVoid either gives the number back or voids it. settleOrphans looks for this
 * computer's printing rows whose process has ended, asks the printing system about their jobs, and
 * records, releases, voids or reports each one. A process-wide in-flight set marks the
 * reservations this process is still handling.
 */
#include "issuing/PrintReservations.h"

#include "issuing/BlankLeaves.h"
#include "store/AuditLog.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/VoidedRecords.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

#include <csignal>
#include <unistd.h>

using Sql::q;

// Lists the bill, printer, job id and every non-blank value except currency and print date. An
// example is "第 12 号打印记录（支票，打印机“P1”，打印任务 34）：金额=100".
QString PrintReservation::describe() const {
    QString where = bill;
    if (!printer.isEmpty())
        where += QStringLiteral("，打印机“%1”").arg(printer);
    if (jobId > 0)
        where += QStringLiteral("，打印任务 %1").arg(jobId);
    QStringList shown;
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        const QString v = values.at(i).toString();
        const bool bookkeeping =
            columns.at(i) == QStringLiteral("货币种类") || columns.at(i) == QStringLiteral("打印日期");
        if (!bookkeeping && !v.trimmed().isEmpty())
            shown << columns.at(i) + QLatin1Char('=') + v.trimmed();
    }
    return QStringLiteral("第 %1 号打印记录（%2）：%3")
        .arg(historyNumber)
        .arg(where, shown.join(QStringLiteral("，")));
}

namespace PrintReservations {

namespace {
const QString kId = QStringLiteral("ID");
const QString kHistoryTable = QStringLiteral("历史文件名");
const QString kBill = QStringLiteral("票据");
const QString kNumber = QStringLiteral("HistoryNumber");
const QString kRow = QStringLiteral("记录内容");
const QString kAutoTable = QStringLiteral("自动计数名");
const QString kAutoBefore = QStringLiteral("原自动计数");
const QString kOperator = QStringLiteral("操作员");
const QString kComputer = QStringLiteral("计算机");
const QString kPid = QStringLiteral("进程");
const QString kStart = QStringLiteral("进程开始");
const QString kPrinter = QStringLiteral("打印机");
const QString kJob = QStringLiteral("打印任务");
const QString kTitle = QStringLiteral("任务标题");
const QString kState = QStringLiteral("状态");
const QString kReason = QStringLiteral("原因");
const QString kTime = QStringLiteral("时间");
const QString kLeaf = QStringLiteral("纸号");
// Also used by fromRecord to parse the time back, so both sides must use the same format.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QSqlDatabase db() {
    return Database::get(Db::Bill);
}

// One mutex and one set for the whole process, shared by every thread that marks or checks
// reservations.
QMutex& inFlightLock() {
    static QMutex lock;
    return lock;
}
QSet<qint64>& inFlightSet() {
    static QSet<qint64> set;
    return set;
}
bool isInFlight(qint64 id) {
    QMutexLocker locker(&inFlightLock());
    return inFlightSet().contains(id);
}

// When a process started, as the kernel counts it: with the pid it names one process for good.
QString startOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name may hold spaces and parentheses: fields are counted after its last ')'.
    const int close = int(text.lastIndexOf(')'));
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the line is the 20th after the name.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

// Columns and values go into two parallel arrays, in compact JSON.
QString toJson(const QStringList& columns, const QVariantList& values) {
    QJsonObject o;
    o.insert(QStringLiteral("columns"), QJsonArray::fromStringList(columns));
    o.insert(QStringLiteral("values"), QJsonArray::fromVariantList(values));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// JSON keeps numbers as doubles; integers go back as integers for the integer columns.
QVariant fromJson(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return qint64(d);
    }
    return v.toVariant();
}

// Missing or malformed JSON gives an empty object, so columns, values and autoBefore stay empty. A
// time not in kTimeFormat gives an invalid QDateTime.
PrintReservation fromRecord(const QSqlRecord& rec) {
    PrintReservation r;
    r.id = rec.value(kId).toLongLong();
    r.historyTable = rec.value(kHistoryTable).toString();
    r.bill = rec.value(kBill).toString();
    r.historyNumber = rec.value(kNumber).toLongLong();
    const QJsonObject row = QJsonDocument::fromJson(rec.value(kRow).toString().toUtf8()).object();
    for (const QJsonValue& c : row.value(QStringLiteral("columns")).toArray())
        r.columns << c.toString();
    for (const QJsonValue& v : row.value(QStringLiteral("values")).toArray())
        r.values << fromJson(v);
    r.autoTable = rec.value(kAutoTable).toString();
    const QJsonObject before = QJsonDocument::fromJson(rec.value(kAutoBefore).toString().toUtf8()).object();
    for (auto it = before.begin(); it != before.end(); ++it)
        r.autoBefore.insert(it.key(), fromJson(it.value()));
    r.operatorName = rec.value(kOperator).toString();
    r.computer = rec.value(kComputer).toString();
    r.pid = rec.value(kPid).toLongLong();
    r.processStart = rec.value(kStart).toString();
    r.printer = rec.value(kPrinter).toString();
    r.jobId = rec.value(kJob).toInt();
    r.jobTitle = rec.value(kTitle).toString();
    r.state = rec.value(kState).toString();
    r.reason = rec.value(kReason).toString();
    r.leaf = rec.value(kLeaf).toString();
    r.time = QDateTime::fromString(rec.value(kTime).toString(), kTimeFormat);
    return r;
}

// The select list names every column, and fromRecord reads them by name.
QString columnsList() {
    QStringList cols;
    for (const QString& c : {kId, kHistoryTable, kBill, kNumber, kRow, kAutoTable, kAutoBefore, kOperator,
                             kComputer, kPid, kStart, kPrinter, kJob, kTitle, kState, kReason, kTime, kLeaf})
        cols << q(c);
    return cols.join(QLatin1Char(','));
}

void setState(qint64 id, const QString& state, const QString& reason = {}) {
    Sql::exec(db(),
              QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                  .arg(q(table()), q(kState), q(kReason), q(kId)),
              {state, reason, id});
}

// The automatic-number row put back as it was before the print.
void restoreAutoNumbers(const PrintReservation& r) {
    if (r.autoTable.isEmpty() || !Sql::tableExists(db(), r.autoTable))
        return;
    Sql::emptyTable(db(), r.autoTable);
    if (r.autoBefore.isEmpty())
        return;
    const QStringList existing = Sql::columnNames(db(), r.autoTable);
    QStringList cols;
    QVariantList values;
    for (auto it = r.autoBefore.cbegin(); it != r.autoBefore.cend(); ++it)
        if (existing.contains(it.key())) {
            cols << it.key();
            values << it.value();
        }
    if (cols.isEmpty())
        Sql::exec(db(), QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(r.autoTable)));
    else
        Sql::insertRow(db(), r.autoTable, cols, values);
}

// A reservation of this very process, with the same pid and start time, counts as gone only when
// it is not in flight here. Any other owner counts as gone when its /proc entry is missing, or
// when its start time differs because the pid was reused.
bool ownerIsGone(const PrintReservation& r) {
    if (r.pid == qint64(getpid()) && r.processStart == startOf(getpid()))
        return !isInFlight(r.id);
    const QString start = startOf(r.pid);
    return start.isEmpty() || start != r.processStart;
}

// The job of a reservation whose id was never written: the newest job of the printer with its
// title, created after the reservation.
std::optional<PrintJobEntry> jobByTitle(const PrintReservation& r) {
    std::optional<PrintJobEntry> found;
    // Titles repeat (another folder's store, a number given back and taken again): only a job
    // created after the reservation can be its job.
    const qint64 since = r.time.isValid() ? r.time.toSecsSinceEpoch() : 0;
    for (const PrintJobEntry& job : Printing::instance().jobs(r.printer))
        if (job.title == r.jobTitle && job.created >= since && (!found || job.id > found->id))
            found = job;
    return found;
}

} // namespace

QString table() {
    return QStringLiteral("打印预留");
}

QString printDetailsTable() {
    return QStringLiteral("打印经过");
}

// Takes the larger of the history table's maximum and the reserved maximum for that table. With
// history at 11 and a reservation at 12, the result is 13. When both are empty, MAX yields NULL,
// which reads as 0, and the result is 1.
qint64 nextHistoryNumber(const QString& historyTable) {
    const qint64 last =
        Sql::scalar(db(), QStringLiteral("SELECT MAX(%1) FROM %2").arg(q(kNumber), q(historyTable)))
            .toLongLong();
    const qint64 reserved = Sql::scalar(db(),
                                        QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ?")
                                            .arg(q(kNumber), q(table()), q(kHistoryTable)),
                                        {historyTable})
                                .toLongLong();
    return std::max(last, reserved) + 1;
}

// Fills in the owner, its process start, the printing state and the time, unless a time was
// already set. The row's id is written back into r, so the caller's copy can be updated and
// deleted later.
void insert(PrintReservation& r) {
    r.operatorName = AuditLog::operatorName();
    r.computer = AuditLog::computerName();
    r.pid = getpid();
    r.processStart = startOf(r.pid);
    r.state = printing();
    if (!r.time.isValid())
        r.time = QDateTime::currentDateTime();
    QJsonObject before;
    for (auto it = r.autoBefore.cbegin(); it != r.autoBefore.cend(); ++it)
        before.insert(it.key(), QJsonValue::fromVariant(it.value()));
    r.id = Sql::insertRowReturning(
        db(), table(),
        {kHistoryTable, kBill, kNumber, kRow, kAutoTable, kAutoBefore, kOperator, kComputer, kPid, kStart,
         kPrinter, kJob, kTitle, kState, kReason, kTime, kLeaf},
        {r.historyTable, r.bill, r.historyNumber, toJson(r.columns, r.values), r.autoTable,
         QString::fromUtf8(QJsonDocument(before).toJson(QJsonDocument::Compact)), r.operatorName, r.computer,
         r.pid, r.processStart, r.printer, r.jobId, r.jobTitle, r.state, QString(),
         r.time.toString(kTimeFormat), r.leaf},
        kId);
}

void setJob(qint64 id, int jobId) {
    Sql::exec(db(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(q(table()), q(kJob), q(kId)),
              {jobId, id});
}

// Callers shown here open the transaction around this call. The update moves the state from
// printing to the new state only if it is still printing, so one caller at most gets a row count
// of 1.
bool writeHistoryRow(const PrintReservation& r, const QString& state) {
    // A desk taking numbers meanwhile must see the reservation or the row, never neither.
    Dialect::lockForNumbering(db(), r.historyTable);
    QSqlQuery taken = Sql::exec(
        db(),
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?").arg(q(table()), q(kState), q(kId)),
        {state.isEmpty() ? QStringLiteral("已打印") : state, r.id, printing()});
    if (taken.numRowsAffected() != 1)
        return false;
    // With the bill's history table gone, only the state and the audit line are written, and the
    // result is still true.
    if (Sql::tableExists(db(), r.historyTable)) {
        const QStringList existing = Sql::columnNames(db(), r.historyTable);
        QStringList cols{kNumber};
        QVariantList values{r.historyNumber};
        // Saved columns that the table no longer has are dropped.
        for (int i = 0; i < r.columns.size() && i < r.values.size(); ++i)
            if (existing.contains(r.columns.at(i)) && r.columns.at(i) != kNumber) {
                cols << r.columns.at(i);
                values << r.values.at(i);
            }
        Sql::insertRow(db(), r.historyTable, cols, values);
        Sql::insertRow(
            db(), printDetailsTable(), {kHistoryTable, kNumber, kOperator, kComputer, kPrinter, kJob, kLeaf},
            {r.historyTable, r.historyNumber, r.operatorName, r.computer, r.printer, r.jobId, r.leaf});
    }
    QString details = QStringLiteral("第 %1 号").arg(r.historyNumber);
    if (!r.leaf.isEmpty())
        details += QStringLiteral("，纸号 %1").arg(r.leaf);
    if (!r.printer.isEmpty())
        details += QStringLiteral("，打印机“%1”，打印任务 %2").arg(r.printer).arg(r.jobId);
    AuditLog::append(state == recovered() ? QStringLiteral("补记打印") : QStringLiteral("打印"), r.bill,
                     details);
    // A normal print leaves nothing behind; a settled one stays as the note that it was.
    if (state.isEmpty())
        Sql::exec(db(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(table()), q(kId)), {r.id});
    return true;
}

// A reservation no longer in printing state is left as it is and returns false.
bool releaseOrVoid(const PrintReservation& r, const QString& reason) {
    Sql::Transaction tx(db());
    Dialect::lockForNumbering(db(), r.historyTable);
    const QVariant state = Sql::scalar(
        db(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(q(kState), q(table()), q(kId)), {r.id});
    if (state.toString() != printing()) {
        tx.commit();
        return false;
    }
    // Any reservation of the same table with a higher number, in any state, blocks the release. So
    // does a history row at or past this number. In such a case, restoring the auto row would undo
    // numbers that a later print advanced, so the number is voided instead.
    const qint64 later = Sql::scalar(db(),
                                     QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 > ?")
                                         .arg(q(table()), q(kHistoryTable), q(kNumber)),
                                     {r.historyTable, r.historyNumber})
                             .toLongLong();
    const qint64 lastRow =
        Sql::tableExists(db(), r.historyTable)
            ? Sql::scalar(db(), QStringLiteral("SELECT MAX(%1) FROM %2").arg(q(kNumber), q(r.historyTable)))
                  .toLongLong()
            : 0;
    const bool release = later == 0 && lastRow < r.historyNumber;
    if (release) {
        restoreAutoNumbers(r);
        BlankLeaves::giveBack(r.historyTable, r.leaf);
        Sql::exec(db(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(table()), q(kId)), {r.id});
    } else {
        setState(r.id, voided(), reason);
        BlankLeaves::voidLeaf(r.historyTable, r.leaf, reason);
        AuditLog::append(QStringLiteral("号码作废"), r.bill,
                         QStringLiteral("第 %1 号：%2").arg(r.historyNumber).arg(reason));
    }
    tx.commit();
    return release;
}

// Called with true after the reservation's transaction commits, and with false when the print is
// committed, released or abandoned.
void markInFlight(qint64 id, bool inFlight) {
    QMutexLocker locker(&inFlightLock());
    if (inFlight)
        inFlightSet().insert(id);
    else
        inFlightSet().remove(id);
}

// Ordered by id. An empty state lists every reservation.
QList<PrintReservation> all(const QString& state) {
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnsList(), q(table()));
    QVariantList values;
    if (!state.isEmpty()) {
        sql += QStringLiteral(" WHERE %1 = ?").arg(q(kState));
        values << state;
    }
    sql += QStringLiteral(" ORDER BY %1").arg(q(kId));
    QSqlQuery query = Sql::exec(db(), sql, values);
    QList<PrintReservation> list;
    while (query.next())
        list << fromRecord(query.record());
    return list;
}

std::optional<PrintReservation> find(qint64 id) {
    QSqlQuery query = Sql::exec(
        db(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columnsList(), q(table()), q(kId)), {id});
    if (!query.next())
        return std::nullopt;
    return fromRecord(query.record());
}

// Does nothing when the reservation table does not exist yet.
QList<Settled> settleOrphans() {
    QList<Settled> settled;
    if (!Sql::tableExists(db(), table()))
        return settled;
    const QString here = QSysInfo::machineHostName();
    for (PrintReservation& r : all(printing())) {
        // Another computer's print is settled there, against its own printing system.
        if (r.computer != here)
            continue;
        if (!ownerIsGone(r))
            continue;
        // With the history table gone, the reservation is simply deleted and is not listed in the
        // result.
        if (!Sql::tableExists(db(), r.historyTable)) {
            // The bill was deleted meanwhile: nothing is left to record it in.
            Sql::exec(db(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(table()), q(kId)), {r.id});
            continue;
        }
        PrintJobState state = PrintJobState::Unknown;
        if (r.jobId > 0) {
            state = Printing::instance().jobState(r.printer, r.jobId);
        } else if (const std::optional<PrintJobEntry> job = jobByTitle(r)) {
            r.jobId = job->id;
            setJob(r.id, r.jobId);
            state = job->state;
        } else {
            const bool released = releaseOrVoid(r, notSentReason());
            settled << Settled{
                released ? Settled::Released : Settled::Voided, r, state,
                released
                    ? QStringLiteral("%1 没有送到打印机，号码已收回。").arg(r.describe())
                    : QStringLiteral("%1 没有送到打印机，已作废（%2）。").arg(r.describe(), notSentReason())};
            continue;
        }
        switch (state) {
        case PrintJobState::Completed: {
            Sql::Transaction tx(db());
            const bool written = writeHistoryRow(r, recovered());
            tx.commit();
            // written is false when another process settled this reservation first. Nothing is
            // reported then.
            if (written)
                settled << Settled{
                    Settled::Recorded, r, state,
                    QStringLiteral("%1 已打印完成，程序中断时没有记录，现已补记。").arg(r.describe())};
            break;
        }
        // The reservation stays in printing state and is checked again at the next settling.
        case PrintJobState::Queued:
        case PrintJobState::Held:
        case PrintJobState::Printing:
        case PrintJobState::Stopped:
            settled << Settled{Settled::StillQueued, r, state,
                               QStringLiteral("%1 仍在打印队列中（%2），打印完成后再核对。")
                                   .arg(r.describe(), PrintJobStateText(state))};
            break;
        // Left in printing state for the operator to settle with recordAsPrinted or voidPrinted.
        case PrintJobState::Cancelled:
        case PrintJobState::Aborted:
        case PrintJobState::Unknown:
            settled << Settled{
                Settled::Undecided, r, state,
                QStringLiteral("%1 的打印任务%2，不知道票据是否打印出来。")
                    .arg(r.describe(), state == PrintJobState::Unknown
                                           ? QStringLiteral("已不在打印系统中")
                                           : QStringLiteral("“%1”").arg(PrintJobStateText(state)))};
            break;
        }
    }
    return settled;
}

// Throws unless the reservation exists and is still printing. The recovered state keeps the
// reservation row as a note.
void recordAsPrinted(qint64 id) {
    const std::optional<PrintReservation> r = find(id);
    if (!r || r->state != printing())
        throw StoreError(QStringLiteral("没有等待核对的第 %1 号打印预留。").arg(id));
    Sql::Transaction tx(db());
    writeHistoryRow(*r, recovered());
    tx.commit();
}

// Writes the history row under the voided state, records the trimmed reason in the reservation,
// and marks the history number as voided. All three happen in one transaction.
void voidPrinted(qint64 id, const QString& reason, const QDateTime& moment) {
    if (reason.trimmed().isEmpty())
        throw StoreError(QStringLiteral("作废原因不能为空。"));
    const std::optional<PrintReservation> r = find(id);
    if (!r || r->state != printing())
        throw StoreError(QStringLiteral("没有等待核对的第 %1 号打印预留。").arg(id));
    Sql::Transaction tx(db());
    if (writeHistoryRow(*r, voided())) {
        setState(r->id, voided(), reason.trimmed());
        VoidedRecords::mark(r->historyTable, {r->historyNumber}, reason.trimmed(), moment);
    }
    tx.commit();
}

// The environment variable is read once. When it names this step, SIGKILL ends the process at
// once, with no destructors run. The reservation it leaves is then settled because its pid is
// gone.
void killPoint(const char* step) {
    static const QByteArray wanted = qgetenv("TARVEL_TEST_KILL_AT");
    if (!wanted.isEmpty() && wanted == step)
        std::raise(SIGKILL);
}

} // namespace PrintReservations
