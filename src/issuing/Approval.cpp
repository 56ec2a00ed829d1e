/*
 * Keeps approval rules and approval requests for bills in two tables of the bill database. A rule
 * for a history table is a set of rows: a marker row meaning approval is on, plus one limit per
 * currency, and needed compares a bill's 金额 with the limit for its currency. Requests are tied to
 * pre-bills by a SHA-256 digest of the bill's values, so a pre-bill edited after submission no
 * longer matches its request. A request goes from waiting to approved or sent back, and from
 * approved to printed, and each change writes an audit log entry.
 */
#include "issuing/Approval.h"

#include "issuing/CurrencyTable.h"
#include "issuing/Decimal.h"
#include "platform/Clock.h"
#include "store/AuditLog.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Roles.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "templates/ItemType.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <algorithm>

using Sql::q;

namespace Approval {

namespace {
const QString kBill = QStringLiteral("历史文件名");
const QString kCurrency = QStringLiteral("货币种类");
const QString kLimit = QStringLiteral("限额");
const QString kId = QStringLiteral("ID");
// The order matches requestOf's indexes 0 to 13; submit inserts only entries 1 to 9, leaving ID
// and the decision columns to the database and later updates.
const QStringList kRequestColumns{
    QStringLiteral("ID"),       QStringLiteral("历史文件名"),   QStringLiteral("票据"),
    QStringLiteral("货币种类"), QStringLiteral("金额"),         QStringLiteral("内容"),
    QStringLiteral("摘要"),     QStringLiteral("状态"),         QStringLiteral("制单人"),
    QStringLiteral("制单时间"), QStringLiteral("审核人"),       QStringLiteral("审核时间"),
    QStringLiteral("原因"),     QStringLiteral("HistoryNumber")};
// A rule that is on keeps a row of this currency even without limits.
constexpr int kOnMarker = -1;

QSqlDatabase db() {
    return Database::get(Db::Bill);
}

QString now() {
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Reads columns by position, so it depends on selectRequests listing kRequestColumns in order.
Request requestOf(const QSqlQuery& row) {
    Request r;
    r.id = row.value(0).toLongLong();
    r.historyTable = row.value(1).toString();
    r.bill = row.value(2).toString();
    r.currency = row.value(3).toInt();
    r.amount = row.value(4).toString();
    r.values = row.value(5).toString();
    r.digest = row.value(6).toString();
    r.state = row.value(7).toString();
    r.maker = row.value(8).toString();
    r.made = row.value(9).toString();
    r.approver = row.value(10).toString();
    r.decided = row.value(11).toString();
    r.reason = row.value(12).toString();
    r.historyNumber = row.value(13).toLongLong();
    return r;
}

QString selectRequests() {
    QStringList cols;
    for (const QString& c : kRequestColumns)
        cols << q(c);
    return QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), q(requestTable()));
}

// Takes only the first row; waitingFor orders by ID, so there it returns the oldest match.
std::optional<Request> firstOf(QSqlQuery rows) {
    if (!rows.next())
        return std::nullopt;
    return requestOf(rows);
}

QString amountText(const QString& amount, int currency) {
    return QStringLiteral("%1 %2").arg(CurrencyTable::name(currency), amount);
}

// Writes state, approver, reason and the current time in one update; the caller's transaction
// covers it.
void setState(qint64 id, const QString& state, const QString& approver, const QString& reason) {
    Sql::exec(db(),
              QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6 = ?")
                  .arg(q(requestTable()), q(QStringLiteral("状态")), q(QStringLiteral("审核人")),
                       q(QStringLiteral("审核时间")), q(QStringLiteral("原因")), q(kId)),
              {state, approver, now(), reason, id});
}

// A waiting request, re-read inside the caller's transaction.
Request waitingRequest(qint64 id) {
    const std::optional<Request> r = request(id);
    if (!r)
        throw StoreError(QStringLiteral("没有第 %1 号审核申请").arg(id));
    // Only a waiting request can be decided; one in any other state is refused with that state in
    // the message.
    if (r->state != waiting())
        throw StoreError(QStringLiteral("第 %1 号审核申请不在待审核状态（%2）").arg(id).arg(r->state));
    return *r;
}
} // namespace

QString limitTable() {
    return QStringLiteral("审核限额");
}

QString requestTable() {
    return QStringLiteral("审核");
}

// Every row turns the rule on, the marker row included, but only non-marker rows add a limit; a
// rule holding just the marker is on with no limits, so needed asks approval for every bill.
Rule ruleOf(const QString& historyTable) {
    Rule rule;
    QSqlQuery rows = Sql::exec(db(),
                               QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                   .arg(q(kCurrency), q(kLimit), q(limitTable()), q(kBill)),
                               {historyTable});
    while (rows.next()) {
        rule.enabled = true;
        if (rows.value(0).toInt() != kOnMarker)
            rule.limits.insert(rows.value(0).toInt(), rows.value(1).toString());
    }
    return rule;
}

// All limits are checked before the transaction starts, so a bad amount throws with the stored
// rule untouched; limits are stored with two decimals, e.g. 1000 becomes 1000.00.
void setRule(const QString& historyTable, const QString& billName, const Rule& rule) {
    QStringList shown;
    for (auto it = rule.limits.cbegin(); it != rule.limits.cend(); ++it) {
        const std::optional<Decimal> amount = Decimal::parse(it.value());
        if (!amount || amount->isNegative())
            throw StoreError(QStringLiteral("审核限额“%1”不是金额").arg(it.value()));
        shown << amountText(amount->toFixed(2), it.key());
    }
    Sql::Transaction tx(db());
    // The rule is replaced whole: old rows are deleted, then rewritten only if enabled, so a
    // disabled rule leaves no rows, which ruleOf reads as off.
    Sql::exec(db(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(limitTable()), q(kBill)),
              {historyTable});
    if (rule.enabled) {
        const QStringList cols{kBill, kCurrency, kLimit};
        // The marker row carries an empty limit and keeps the rule on even when no currency has a
        // limit.
        Sql::insertRow(db(), limitTable(), cols, {historyTable, kOnMarker, QVariant(QString())});
        for (auto it = rule.limits.cbegin(); it != rule.limits.cend(); ++it)
            Sql::insertRow(db(), limitTable(), cols,
                           {historyTable, it.key(), QVariant(Decimal::parse(it.value())->toFixed(2))});
    }
    AuditLog::append(QStringLiteral("审核设置"), billName,
                     rule.enabled ? QStringLiteral("审核：开，限额 %1")
                                        .arg(shown.isEmpty() ? QStringLiteral("无（全部需审核）")
                                                             : shown.join(QStringLiteral("，")))
                                  : QStringLiteral("审核：关"));
    tx.commit();
}

// Returns the reason approval is needed, or nullopt when it is not. A non-numeric amount, or a
// currency without a limit, always needs approval. An amount equal to the limit passes: limit
// 1000.00 minus amount 1000 is 0, not negative, while 1000.01 gives -0.01 and needs approval.
std::optional<QString> needed(const QString& historyTable, const FilledBill& bill, int currency) {
    const Rule rule = ruleOf(historyTable);
    if (!rule.enabled)
        return std::nullopt;
    const QString text = bill.valueOf(QStringLiteral("金额")).trimmed();
    const std::optional<Decimal> amount = Decimal::parse(text);
    if (!amount)
        return QStringLiteral("金额“%1”不是数字，需审核").arg(text);
    if (!rule.limits.contains(currency))
        return QStringLiteral("%1没有设审核限额，每张都需审核").arg(CurrencyTable::name(currency));
    const Decimal limit = *Decimal::parse(rule.limits.value(currency));
    if (!(limit - *amount).isNegative())
        return std::nullopt;
    return QStringLiteral("金额 %1 超过审核限额 %2")
        .arg(amountText(amount->toFixed(2), currency), limit.toFixed(2));
}

// Builds the text that is digested: a currency line, then name and value lines sorted by name,
// skipping remembered item types and repeated names, so the order of items in the template does
// not change the digest.
QString valuesText(const FilledBill& bill, int currency) {
    QStringList names;
    for (const TemplateItem& item : bill.items)
        if (!ItemTypes::isRemembered(item.type) && !names.contains(item.name))
            names << item.name;
    std::sort(names.begin(), names.end());
    QStringList lines{QStringLiteral("币种：%1").arg(CurrencyTable::name(currency))};
    for (const QString& name : std::as_const(names))
        lines << name + QStringLiteral("：") + bill.valueOf(name);
    return lines.join(QLatin1Char('\n'));
}

// Hex SHA-256 of valuesText, the identity used to match requests with pre-bills.
QString digest(const FilledBill& bill, int currency) {
    return QString::fromLatin1(
        QCryptographicHash::hash(valuesText(bill, currency).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// On a shared store the database user is the person; on a local one it is the audit log's operator
// name.
QString currentPerson() {
    if (Database::isShared())
        return Roles::databaseUser();
    return AuditLog::operatorName();
}

// Values are looked up by item name; a name the pre-bill lacks gives an empty value.
FilledBill withPreBill(const FilledBill& blank, const PreBill& preBill) {
    FilledBill bill = blank;
    for (int i = 0; i < bill.count(); ++i)
        bill.values[i] = preBill.values.value(bill.items.at(i).name);
    return bill;
}

// Returns the number of the first pre-bill whose currency and digest match the request, or 0 when
// none does.
int preBillOf(const MainItemFlag& entry, const FilledBill& blank, const Request& r) {
    for (const PreBill& p : PreBillTable(entry.preBillTable).renumberAndRead())
        if (p.currency == r.currency && digest(withPreBill(blank, p), p.currency) == r.digest)
            return p.number;
    return 0;
}

int submit(const MainItemFlag& entry, const QString& billLabel, const FilledBill& bill, int currency) {
    const QString sum = digest(bill, currency);
    Sql::Transaction tx(db());
    const PreBillTable preBills(entry.preBillTable);
    const QList<PreBill> kept = preBills.renumberAndRead();
    // The same values waiting already: that pre-bill stands for them.
    if (waitingFor(entry.historyTable, bill, currency))
        for (const PreBill& p : kept)
            if (p.currency == currency && digest(withPreBill(bill, p), currency) == sum) {
                // Nothing new was written; the existing pre-bill's number is returned and no
                // second request is made.
                tx.commit();
                return p.number;
            }
    // The new pre-bill takes the next number after those kept, e.g. 4 after three.
    const int number = int(kept.size()) + 1;
    preBills.append(number, currency, bill);
    const QString amount = bill.valueOf(QStringLiteral("金额")).trimmed();
    // Inserts entries 1 to 9 in order with the waiting state; ID is not given here.
    Sql::insertRow(db(), requestTable(), kRequestColumns.mid(1, 9),
                   {entry.historyTable, billLabel, currency, amount, valuesText(bill, currency), sum,
                    waiting(), currentPerson(), now()});
    AuditLog::append(QStringLiteral("提交审核"), billLabel,
                     QStringLiteral("预开票第 %1 张，%2，制单人 %3")
                         .arg(number)
                         .arg(amountText(amount, currency), currentPerson()));
    tx.commit();
    return number;
}

// An empty state lists every request; the list is always in ID order.
QList<Request> requests(const QString& state) {
    QString sql = selectRequests();
    QVariantList values;
    if (!state.isEmpty()) {
        sql += QStringLiteral(" WHERE %1 = ?").arg(q(QStringLiteral("状态")));
        values << state;
    }
    QSqlQuery rows = Sql::exec(db(), sql + QStringLiteral(" ORDER BY %1").arg(q(kId)), values);
    QList<Request> list;
    while (rows.next())
        list << requestOf(rows);
    return list;
}

std::optional<Request> request(qint64 id) {
    return firstOf(Sql::exec(db(), selectRequests() + QStringLiteral(" WHERE %1 = ?").arg(q(kId)), {id}));
}

std::optional<Request> waitingFor(const QString& historyTable, const FilledBill& bill, int currency) {
    return firstOf(Sql::exec(
        db(),
        selectRequests() + QStringLiteral(" WHERE %1 = ? AND %2 = ? AND %3 = ? ORDER BY %4")
                               .arg(q(kBill), q(QStringLiteral("摘要")), q(QStringLiteral("状态")), q(kId)),
        {historyTable, digest(bill, currency), waiting()}));
}

// Rows come in ID order and each insert overwrites the same digest, so the newest request for each
// digest is kept.
QHash<QString, Request> newestByDigest(const QString& historyTable) {
    QSqlQuery rows =
        Sql::exec(db(), selectRequests() + QStringLiteral(" WHERE %1 = ? ORDER BY %2").arg(q(kBill), q(kId)),
                  {historyTable});
    QHash<QString, Request> newest;
    while (rows.next()) {
        Request r = requestOf(rows);
        newest.insert(r.digest, std::move(r));
    }
    return newest;
}

// Approved shows the approver in parentheses, sent back shows the reason after a colon when there
// is one, and other states show alone.
QString stateText(const Request& r) {
    if (r.state == approved())
        return QStringLiteral("%1（%2）").arg(r.state, r.approver);
    if (r.state == sentBack())
        return r.reason.isEmpty() ? r.state : QStringLiteral("%1：%2").arg(r.state, r.reason);
    return r.state;
}

QStringList preBillStates(const QString& historyTable, const FilledBill& blank,
                          const QList<PreBill>& preBills) {
    const QHash<QString, Request> newest = newestByDigest(historyTable);
    QStringList states;
    // With no requests for the table the list stays empty; otherwise it has one entry per
    // pre-bill, empty where no request matches.
    if (newest.isEmpty())
        return states;
    for (const PreBill& p : preBills) {
        const auto r = newest.constFind(digest(withPreBill(blank, p), p.currency));
        states << (r == newest.cend() ? QString() : stateText(*r));
    }
    return states;
}

// Refuses an empty approver, the maker, and a bill whose current digest differs from the submitted
// one, all before the state changes, and re-reads the request inside the transaction.
void approve(qint64 id, const QString& approver, const FilledBill& bill, int currency) {
    Sql::Transaction tx(db());
    const Request r = waitingRequest(id);
    if (approver.trimmed().isEmpty() || approver == r.maker)
        throw StoreError(QStringLiteral("制单人 %1 不能审核自己的票据，须由另一人审核").arg(r.maker));
    if (digest(bill, currency) != r.digest)
        throw StoreError(
            QStringLiteral("第 %1 号审核申请的预开票在提交后被改过，不能审核；请重新提交审核").arg(id));
    setState(id, approved(), approver, QString());
    AuditLog::append(QStringLiteral("审核通过"), r.bill,
                     QStringLiteral("审核第 %1 号，%2，制单人 %3，审核人 %4")
                         .arg(id)
                         .arg(amountText(r.amount, r.currency), r.maker, approver));
    tx.commit();
}

// A reason is required and stored trimmed; unlike approve, no digest is compared here.
void sendBack(qint64 id, const QString& approver, const QString& reason) {
    if (reason.trimmed().isEmpty())
        throw StoreError(QStringLiteral("退回需要写明原因"));
    Sql::Transaction tx(db());
    const Request r = waitingRequest(id);
    if (approver == r.maker)
        throw StoreError(QStringLiteral("制单人 %1 不能审核自己的票据，须由另一人审核").arg(r.maker));
    setState(id, sentBack(), approver, reason.trimmed());
    AuditLog::append(QStringLiteral("审核退回"), r.bill,
                     QStringLiteral("审核第 %1 号，%2，制单人 %3，审核人 %4，原因：%5")
                         .arg(id)
                         .arg(amountText(r.amount, r.currency), r.maker, approver, reason.trimmed()));
    tx.commit();
}

// Gives the lowest ID of an approved request for this bill's digest; when none exists, min yields
// a null value, which becomes 0.
qint64 approvedFor(const QString& historyTable, const FilledBill& bill, int currency) {
    return Sql::scalar(db(),
                       QStringLiteral("SELECT min(%1) FROM %2 WHERE %3 = ? AND %4 = ? AND %5 = ?")
                           .arg(q(kId), q(requestTable()), q(kBill), q(QStringLiteral("摘要")),
                                q(QStringLiteral("状态"))),
                       {historyTable, digest(bill, currency), approved()})
        .toLongLong();
}

// Only an approved request can be printed; it becomes printed with the history record number, so
// approvedFor no longer finds it and printing again needs a new approval.
void markPrinted(qint64 id, qint64 historyNumber) {
    const std::optional<Request> r = request(id);
    if (!r || r->state != approved())
        throw StoreError(QStringLiteral("第 %1 号审核申请已不是已审核状态，不能打印").arg(id));
    Sql::exec(
        db(),
        QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
            .arg(q(requestTable()), q(QStringLiteral("状态")), q(QStringLiteral("HistoryNumber")), q(kId)),
        {printed(), historyNumber, id});
    AuditLog::append(QStringLiteral("打印已审核票据"), r->bill,
                     QStringLiteral("审核第 %1 号，打印记录第 %2 号，%3，制单人 %4，审核人 %5")
                         .arg(id)
                         .arg(historyNumber)
                         .arg(amountText(r->amount, r->currency), r->maker, r->approver));
}

} // namespace Approval
