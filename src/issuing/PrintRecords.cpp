/*
 * Keeps the records a print leaves: history rows, the auto-number table's remembered values, and
 * the reservation that holds them while a job is out. PendingPrintRecord reserves inside one
 * transaction. That reservation covers the next history number, the history row built from the
 * bill's current values, a snapshot of the auto row, the advanced numbers and a blank leaf. It is
 * then marked in flight, so this process's own orphan check skips it. PrintAndRecord drives the
 * order of steps: settle orphans, reserve, send the job, store the job id, ask for confirmation,
 * then commit. A refused or unconfirmed job is released instead. When the final commit fails, the
 * filled values are saved as a pre-bill.
 */
#include "issuing/PrintRecords.h"

#include "issuing/Approval.h"
#include "issuing/BlankLeaves.h"
#include "issuing/PreBillTable.h"
#include "issuing/PrintReservations.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "store/VoidedRecords.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

using Sql::q;

namespace {
// Left out of the history row's columns because the number is inserted separately.
const QString kHistoryNumber = QStringLiteral("HistoryNumber");
const QString kPrintDate = QStringLiteral("打印日期");
const QString kCurrency = QStringLiteral("货币种类");
// Never loaded from or saved to the auto-number table.
const QString kAutoNumber = QStringLiteral("AutoNumber");

// Only these remembered types advance after a print; other remembered items keep their values.
bool isNumber(ItemType t) {
    return t == ItemType::Password || t == ItemType::AutoNumber;
}
} // namespace

QString PrintDateText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy'年'MM'月'dd'日'    HH:mm:ss"));
}

namespace {
// The history row of a print: the print date, the currency and, for every item column, the stored
// value of the active item of that name.
void historyRowOf(const QString& table, int currency, const FilledBill& bill, const QDateTime& moment,
                  QStringList& cols, QVariantList& values) {
    // The print date and currency lead, so a table column of either name is not added a second
    // time. Every other column except the history number takes bill.valueOf in the table's own
    // column order.
    const QSqlDatabase db = Database::get(Db::Bill);
    cols = QStringList{kPrintDate, kCurrency};
    values = QVariantList{PrintDateText(moment), currency};
    for (const QString& c : Sql::columnNames(db, table)) {
        if (cols.contains(c) || c == kHistoryNumber)
            continue;
        cols << c;
        values << bill.valueOf(c);
    }
}

// Snapshot of the auto table's first row without its AutoNumber column. The map is empty when the
// name is empty, the table is missing or it has no row. A released print puts this snapshot back.
QVariantMap autoRowOf(const QString& table) {
    QVariantMap row;
    const QSqlDatabase db = Database::get(Db::Bill);
    if (table.isEmpty() || !Sql::tableExists(db, table))
        return row;
    QSqlQuery query =
        Sql::exec(db, Sql::selectAll(db, table) + Sql::naturalOrder() + QStringLiteral(" LIMIT 1"));
    if (!query.next())
        return row;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i) != kAutoNumber)
            row.insert(rec.fieldName(i), rec.value(i));
    return row;
}
} // namespace

qint64 AppendHistoryRecord(const QString& table, int currency, const FilledBill& bill,
                           const QDateTime& moment) {
    const QSqlDatabase db = Database::get(Db::Bill);
    // The number is past both the history table and every reservation of it. The row is inserted
    // at once, with no reservation.
    const qint64 number = PrintReservations::nextHistoryNumber(table);
    QStringList cols;
    QVariantList values;
    historyRowOf(table, currency, bill, moment, cols, values);
    Sql::insertRow(db, table, QStringList{kHistoryNumber} + cols, QVariantList{number} + values);
    return number;
}

QList<int> RememberedItems(const FilledBill& bill) {
    QList<int> list;
    for (int i = 0; i < bill.count(); ++i)
        if (ItemTypes::isRemembered(bill.items.at(i).type))
            list << i;
    return list;
}

// Reads only the first row in natural order. An item keeps its value when its name has no column
// or is AutoNumber.
void LoadRememberedItems(const QString& table, FilledBill& bill, Remembered which) {
    const QSqlDatabase db = Database::get(Db::Bill);
    QSqlQuery query =
        Sql::exec(db, Sql::selectAll(db, table) + Sql::naturalOrder() + QStringLiteral(" LIMIT 1"));
    if (!query.next())
        return;
    const QSqlRecord row = query.record();
    for (int i : RememberedItems(bill)) {
        if (which == Remembered::NumbersOnly && !isNumber(bill.items.at(i).type))
            continue;
        const int c = row.indexOf(bill.items.at(i).name);
        if (c >= 0 && bill.items.at(i).name != kAutoNumber)
            bill.values[i] = row.value(c).toString();
    }
}

// Emptying the table and inserting the new row share one transaction, so the table is never seen
// empty.
void SaveRememberedItems(const QString& table, const FilledBill& bill) {
    const QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    const QStringList columns = Sql::columnNames(db, table);
    QStringList cols;
    QVariantList values;
    for (int i : RememberedItems(bill)) {
        const QString& name = bill.items.at(i).name;
        // When several items share a name, the first one's value is saved.
        if (name == kAutoNumber || !columns.contains(name) || cols.contains(name))
            continue;
        cols << name;
        values << bill.values.at(i);
    }
    Sql::emptyTable(db, table);
    if (!cols.isEmpty())
        Sql::insertRow(db, table, cols, values);
    else
        Sql::exec(db, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(table)));
    tx.commit();
}

// Scans back over trailing ASCII digits. Tracing "A0099": start=1 and width=4, so 99+1 gives
// "0100" and the result is "A0100". "999" gives 1000, because the field width only pads and never
// truncates. Capping the run at nine digits keeps the parsed value below 10^9.
QString IncrementTrailingNumber(const QString& text) {
    int start = text.size();
    while (start > 0 && text.at(start - 1) >= QLatin1Char('0') && text.at(start - 1) <= QLatin1Char('9'))
        --start;
    const int width = int(text.size()) - start;
    if (width == 0 || width >= 10)
        return text;
    const qint64 next = text.mid(start).toLongLong() + 1;
    return text.left(start) + QStringLiteral("%1").arg(next, width, 10, QLatin1Char('0'));
}

void AdvanceNumbers(FilledBill& bill) {
    for (int i : RememberedItems(bill))
        if (isNumber(bill.items.at(i).type))
            bill.values[i] = IncrementTrailingNumber(bill.values.at(i));
}

// Everything up to tx.commit runs in one transaction. On PostgreSQL the numbering lock is taken
// first, and the bill's numbers are reloaded from the store so that two desks never print the same
// number.
PendingPrintRecord::PendingPrintRecord(const MainItemFlag& entry, FilledBill& bill, int currency,
                                       const QDateTime& moment, const QString& printer,
                                       const QString& jobTitle, const QString& leaf) {
    const QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    if (Dialect::isPostgres(db)) {
        Dialect::lockForNumbering(db, entry.historyTable);
        LoadRememberedItems(entry.autoTable, bill, Remembered::NumbersOnly);
    }
    // Approval is checked before anything is written. A bill that needs approval but has none
    // matching throws here.
    if (const std::optional<QString> why = Approval::needed(entry.historyTable, bill, currency)) {
        m_approval = Approval::approvedFor(entry.historyTable, bill, currency);
        if (m_approval == 0)
            throw StoreError(*why + QStringLiteral("，须由另一人审核后才能打印"));
    }
    // The history row keeps the values as printed, while the auto table gets the advanced copy.
    FilledBill advanced = bill;
    AdvanceNumbers(advanced);
    m_reservation.historyTable = entry.historyTable;
    const QString prefix = QStringLiteral("打印票据：");
    // The bill name is taken from the job title after its prefix, or from the entry when the title
    // lacks the prefix.
    m_reservation.bill = jobTitle.startsWith(prefix) ? jobTitle.mid(prefix.size()) : entry.billName;
    m_reservation.historyNumber = PrintReservations::nextHistoryNumber(entry.historyTable);
    historyRowOf(entry.historyTable, currency, bill, moment, m_reservation.columns, m_reservation.values);
    m_reservation.autoTable = entry.autoTable;
    // Taken before SaveRememberedItems overwrites the row, so a release can restore it.
    m_reservation.autoBefore = autoRowOf(entry.autoTable);
    m_reservation.printer = printer;
    // The job title carries the reserved number, so settleOrphans can find the job by title when
    // its id was never stored.
    m_reservation.jobTitle = (jobTitle.isEmpty() ? prefix + entry.billName : jobTitle) +
                             QStringLiteral("（第%1号）").arg(m_reservation.historyNumber);
    SaveRememberedItems(entry.autoTable, advanced);
    BlankLeaves::Issue issue;
    issue.payee = bill.valueOf(QStringLiteral("收款人"));
    issue.amount = bill.valueOf(QStringLiteral("金额"));
    issue.currency = currency;
    issue.purpose = bill.valueOf(QStringLiteral("用途"));
    issue.date = moment.date().toString(Qt::ISODate);
    m_reservation.leaf = BlankLeaves::take(entry.historyTable, m_reservation.historyNumber, issue, leaf);
    PrintReservations::insert(m_reservation);
    // Test crash points, active only when the environment names this step (see killPoint).
    PrintReservations::killPoint("reserving");
    tx.commit();
    // Marked only after the commit, so settleOrphans in this process leaves the reservation alone
    // while this object lives.
    PrintReservations::markInFlight(m_reservation.id, true);
    PrintReservations::killPoint("reserved");
    // Kept here until commit hands these values to the bill.
    m_advanced = advanced.values;
}

// Clears the in-flight mark on every way out, including a commit or release that threw. A
// reservation left behind then counts as an orphan of this process.
PendingPrintRecord::~PendingPrintRecord() {
    if (m_reservation.id > 0)
        PrintReservations::markInFlight(m_reservation.id, false);
}

void PendingPrintRecord::setJob(int jobId) {
    m_reservation.jobId = jobId;
    PrintReservations::setJob(m_reservation.id, jobId);
}

// writeHistoryRow returns false when the reservation has already left the printing state. That
// happens when it was settled elsewhere.
void PendingPrintRecord::commit(FilledBill& bill, const std::function<void()>& alsoRecord) {
    Sql::Transaction tx(Database::get(Db::Bill));
    if (!PrintReservations::writeHistoryRow(m_reservation))
        throw StoreError(QStringLiteral("第 %1 号打印记录已在别处核对过。").arg(m_reservation.historyNumber));
    if (m_approval)
        Approval::markPrinted(m_approval, m_reservation.historyNumber);
    if (alsoRecord)
        alsoRecord();
    tx.commit();
    PrintReservations::markInFlight(m_reservation.id, false);
    // Assigned only after the transaction commits, so a failed commit leaves the bill as it was.
    bill.values = m_advanced;
}

void PendingPrintRecord::release(const QString& reason) {
    PrintReservations::releaseOrVoid(m_reservation, reason);
    PrintReservations::markInFlight(m_reservation.id, false);
}

void RecordPrintedBill(const MainItemFlag& entry, FilledBill& bill, int currency, const QDateTime& moment) {
    // Reserves and commits at once, with no job id, printer or title.
    PendingPrintRecord(entry, bill, currency, moment).commit(bill);
}

namespace {
// Runs inside commit's transaction, so voiding the original and the audit line stand or fall with
// the new history row.
void recordReprint(const MainItemFlag& entry, qint64 original, bool voidOriginal, qint64 number,
                   const QDateTime& moment) {
    if (voidOriginal)
        VoidedRecords::mark(entry.historyTable, {original}, QStringLiteral("重打"), moment);
    AuditLog::append(QStringLiteral("重打"), BillStore::billLabel(entry),
                     QStringLiteral("第 %1 号重打为第 %2 号%3")
                         .arg(original)
                         .arg(number)
                         .arg(voidOriginal ? QStringLiteral("，原记录作废") : QString()));
}
} // namespace

PrintOutcome PrintAndRecord(const MainItemFlag& entry, FilledBill& bill, int currency,
                            const QDateTime& moment,
                            const std::function<int(const QString& title, QString* error)>& sendJob,
                            const PrintExtras& extras) {
    // An optional, so the reservation can be built inside the try block and still be used after
    // it.
    std::optional<PendingPrintRecord> record;
    try {
        // Prints this computer left unsettled are settled first, as far as the printer tells.
        PrintReservations::settleOrphans();
        record.emplace(entry, bill, currency, moment, extras.printer, extras.jobTitle, extras.leaf);
    } catch (const StoreError& e) {
        return {PrintOutcome::NotPrinted, QStringLiteral("票据未打印：打印记录无法写入。\n") + e.message()};
    }
    // A failed release is swallowed, and the outcome still reports the print as not made.
    const auto giveBack = [&](const QString& reason) {
        try {
            record->release(reason);
        } catch (const StoreError&) {
            // The reservation stays; it is settled before the next print or at the next start.
        }
    };
    QString error;
    // From here the reservation is committed and in flight. Every path below either commits,
    // releases, or leaves it to be settled.
    const int job = sendJob(record->jobTitle(), &error);
    PrintReservations::killPoint("submitted");
    // Zero or a negative id means the printing system refused the job or could not be reached.
    if (job <= 0) {
        giveBack(PrintReservations::refusedReason());
        return {PrintOutcome::NotPrinted, error};
    }
    try {
        record->setJob(job);
    } catch (const StoreError&) {
        // Without its id the job is still found by its title when the print has to be settled.
    }
    PrintReservations::killPoint("job-recorded");
    // The confirmation comes after the job id is stored, so a crash while the question is open
    // still leaves a reservation that can be traced to the job.
    if (extras.confirm && !extras.confirm(job)) {
        giveBack(QStringLiteral("操作员确认票据没有正确打印"));
        return {PrintOutcome::NotConfirmed, {}, job};
    }
    PrintReservations::killPoint("accepted");
    try {
        // Read before commit, because the values are needed for the outcome.
        const qint64 number = record->historyNumber();
        const QString leaf = record->leaf();
        record->commit(bill, [&] {
            if (extras.reprintOf)
                recordReprint(entry, *extras.reprintOf, extras.voidReprinted, number, moment);
            if (extras.alsoRecord)
                extras.alsoRecord();
        });
        PrintOutcome outcome{PrintOutcome::Recorded, {}, job, number};
        outcome.leaf = leaf;
        return outcome;
    } catch (const StoreError& e) {
        QString message =
            QStringLiteral("票据已打印，但打印记录未能保存：") + e.message() +
            QStringLiteral("\n打印已预留第 %1 号记录，数据库可以写入后会补记。").arg(record->historyNumber());
        try {
            const PreBillTable preBills(entry.preBillTable);
            // The new pre-bill number is one past the count after renumbering. With three
            // pre-bills stored, it becomes number 4.
            const int number = int(preBills.renumberAndRead().size()) + 1;
            preBills.append(number, currency, bill);
            message += QStringLiteral("\n填写的内容已保存为第 %1 张预开票。").arg(number);
        } catch (const StoreError&) {
            message += QStringLiteral("\n填写的内容仍在窗口中，请在数据库可以写入后保存为预开票。");
        }
        return {PrintOutcome::PrintedUnrecorded, message, job};
    }
}

PrintOutcome PrintAndRecord(const MainItemFlag& entry, FilledBill& bill, int currency,
                            const QDateTime& moment, const std::function<int(QString* error)>& sendJob,
                            const PrintExtras& extras) {
    // Adapts a sendJob that ignores the title to the two-argument form.
    return PrintAndRecord(
        entry, bill, currency, moment, [&](const QString&, QString* error) { return sendJob(error); },
        extras);
}
