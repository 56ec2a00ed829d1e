#pragma once

#include "issuing/FilledBill.h"
#include "issuing/PreBillTable.h"
#include "store/MainItemFlag.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The two-person rule (审核): a bill whose amount is above its limit is kept as a pre-bill waiting
// for approval (待审核) and prints only once another person approved exactly those values. The
// approval covers the values of the items that are not numbered by the print (automatic numbers,
// passwords, fixed texts), so that the print uses what was approved and any change needs approval
// again; an approval is used up by the print it allowed. Store failures and refusals throw
// StoreError.
namespace Approval {

QString limitTable(); // "审核限额": per bill and currency, the highest amount that prints without approval
QString requestTable(); // "审核": what was submitted, by whom, and what became of it

inline QString waiting() {
    return QStringLiteral("待审核");
}
inline QString approved() {
    return QStringLiteral("已审核");
}
inline QString sentBack() {
    return QStringLiteral("已退回");
}
inline QString printed() {
    return QStringLiteral("已打印");
}

// A bill's rule: off, or on with a limit per currency. A currency without a limit needs approval
// for every amount.
struct Rule {
    bool enabled = false;
    QMap<int, QString> limits; // currency → amount ("50000.00")
};
Rule ruleOf(const QString& historyTable);
// Sets the bill's rule and records it in the audit log. Limits must be amounts of at least 0.
void setRule(const QString& historyTable, const QString& billName, const Rule& rule);

// Why a bill of these values needs approval before it prints ("金额 60000.00 超过审核限额
// 50000.00"), nothing when it prints as it is. An amount that is not a number needs approval.
std::optional<QString> needed(const QString& historyTable, const FilledBill& bill, int currency);

// The values an approval covers, as one text, and its SHA-256.
QString valuesText(const FilledBill& bill, int currency);
QString digest(const FilledBill& bill, int currency);

// Who is at work, as the rule tells people apart: on a shared store the database user, else the
// program's 使用者 or the login name.
QString currentPerson();

struct Request {
    qint64 id = 0;
    QString historyTable;
    QString bill; // "支票/转帐支票"
    int currency = 0;
    QString amount;
    QString values; // valuesText
    QString digest;
    QString state;
    QString maker; // currentPerson() of the maker
    QString made;  // "2026-12-12 09:30:00"
    QString approver;
    QString decided;
    QString reason;
    qint64 historyNumber = 0; // the print that used the approval
};

// The blank bill filled with a pre-bill's values.
FilledBill withPreBill(const FilledBill& blank, const PreBill& preBill);
// The number of the pre-bill (as the pre-bill list numbers them now) that holds a request's
// values, 0 when none does any more.
int preBillOf(const MainItemFlag& entry, const FilledBill& blank, const Request& request);

// Keeps the bill as a pre-bill and its values as waiting for approval; returns the pre-bill's
// number. A bill waiting with the same values already is not kept twice.
int submit(const MainItemFlag& entry, const QString& billLabel, const FilledBill& bill, int currency);

// Requests in the order they were made; those in the state when one is given.
QList<Request> requests(const QString& state = {});
std::optional<Request> request(qint64 id);
// The waiting request of a pre-bill's values, if any.
std::optional<Request> waitingFor(const QString& historyTable, const FilledBill& bill, int currency);

// The newest request of each set of values of a bill, by digest: what became of the values a
// pre-bill holds.
QHash<QString, Request> newestByDigest(const QString& historyTable);
// A request's state as the maker's pre-bill list shows it: 待审核, 已审核 (by whom), 已退回 with the
// reason, 已打印.
QString stateText(const Request& request);
// What became of each pre-bill's values, as stateText says it, in the order of the pre-bills
// ("" for values never submitted); an empty list when approval was never asked for the bill.
QStringList preBillStates(const QString& historyTable, const FilledBill& blank,
                          const QList<PreBill>& preBills);

// Approves a waiting request as `approver` (currentPerson(), or "主管" after the password on the
// embedded store). Refused when the approver made it, when it does not wait, or when `bill` (the
// pre-bill as it stands now) no longer holds the values submitted.
void approve(qint64 id, const QString& approver, const FilledBill& bill, int currency);
// Sends a waiting request back to its maker with the reason.
void sendBack(qint64 id, const QString& approver, const QString& reason);

// In the print's transaction: the approved request for exactly these values, 0 when there is none.
qint64 approvedFor(const QString& historyTable, const FilledBill& bill, int currency);
// In the record's transaction: the approval is used up by the print of that history number.
void markPrinted(qint64 id, qint64 historyNumber);

} // namespace Approval
