/*
 * Implements `tarvel approve`. With --list it prints one tab-separated line for each waiting
 * approval request. With --bill and --prebill it approves, or with --reject sends back, the one
 * request still waiting for that pre-bill. Bill entries and blanks come from BillStore; matching a
 * pre-bill to a request goes through Approval. The approver's name comes from the database role on
 * a shared store, or from a password read on standard input on the embedded store. Store errors in
 * the final step become command failures.
 */
#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "issuing/Approval.h"
#include "issuing/BatchPrint.h"
#include "issuing/CurrencyTable.h"
#include "issuing/SupervisorPassword.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Roles.h"
#include "store/StoreError.h"

#include <QTextStream>

#include <cstdio>

namespace {

const QString kHelp =
    QStringLiteral("用法：tarvel approve --list\n"
                   "      tarvel approve --bill TYPE/NAME --prebill N [--reject REASON]\n"
                   "审核超过限额的票据：另一人审核通过后，制单人才能按审核过的内容打印。\n"
                   "  --list           "
                   "列出待审核的票据（制表符分隔：审核号、票据、预开票号、币种、金额、制单人、制单时间）\n"
                   "  --bill --prebill 审核通过这张待审核的预开票；制单人不能审核自己的票据\n"
                   "  --reject REASON  退回给制单人，写明原因\n"
                   "共享数据库上以运行命令的数据库用户（须属于“票据主管”角色）审核；\n"
                   "本机数据库上从标准输入读入主管口令（一行）。");

// The bill's blank, to match pre-bills against the values of requests.
FilledBill blankOf(const MainItemFlag& entry) {
    return BatchBill::load(entry, 96).blank;
}

int list() {
    BillStore store;
    store.reloadTypeNames();
    // Entries are keyed by history table, the key each request carries, so each request finds its
    // bill in one lookup.
    QHash<QString, MainItemFlag> entries;
    for (const MainItemFlag& e : store.allBillEntries())
        entries.insert(e.historyTable, e);
    // Blanks are cached per history table, so several requests for one bill load its blank only
    // once.
    QHash<QString, FilledBill> blanks;
    for (const Approval::Request& r : Approval::requests(Approval::waiting())) {
        // A request whose history table matches no bill keeps 0 here, which is printed as "-". A
        // zero from preBillOf is printed the same way.
        int preBill = 0;
        if (entries.contains(r.historyTable)) {
            const MainItemFlag& e = entries[r.historyTable];
            if (!blanks.contains(r.historyTable))
                blanks.insert(r.historyTable, blankOf(e));
            preBill = Approval::preBillOf(e, blanks[r.historyTable], r);
        }
        Console::outFields({QString::number(r.id), r.bill,
                            preBill ? QString::number(preBill) : QStringLiteral("-"),
                            CurrencyTable::name(r.currency), r.amount, r.maker, r.made});
    }
    return 0;
}

// Who approves: the database user of a shared store, who must be a supervisor; on the embedded
// store whoever knows the supervisor's password.
QString approver() {
    if (Database::isShared()) {
        // An empty reason means the database user holds the approve right; any other text is the
        // refusal, and it is shown after "不能审核：".
        const QString why = Roles::whyNot(Roles::Right::Approve);
        if (!why.isEmpty())
            throw CommandError::failure(QStringLiteral("不能审核：") + why);
        return Approval::currentPerson();
    }
    // The password is read only after it is known to be set, so a store without one fails at once
    // instead of waiting on standard input.
    if (!SupervisorPassword::isSet())
        throw CommandError::failure(QStringLiteral("还没有设置主管口令：请在 信息管理 → 系统设置 中设置"));
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (!SupervisorPassword::matches(password))
        throw CommandError::failure(QStringLiteral("主管口令不对，没有审核"));
    // On the embedded store every approval is recorded under this fixed name, not under a person.
    return QStringLiteral("主管");
}

} // namespace

namespace Commands {

int approve(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("list"), QString()},
           {QStringLiteral("bill"), QString(), QStringLiteral("TYPE/NAME")},
           {QStringLiteral("prebill"), QString(), QStringLiteral("N")},
           {QStringLiteral("reject"), QString(), QStringLiteral("REASON")}},
          kHelp, 0, 0);
    if (a.helpShown)
        return 0;
    // --list wins over every other option; --bill, --prebill and --reject are ignored alongside
    // it.
    if (a.isSet(QStringLiteral("list")))
        return list();
    if (!a.isSet(QStringLiteral("bill")) || !a.isSet(QStringLiteral("prebill")))
        throw CommandError::usage(QStringLiteral("需要 --list，或 --bill TYPE/NAME --prebill N"));
    bool ok = false;
    const int number = a.value(QStringLiteral("prebill")).toInt(&ok);
    // Non-numbers, zero and negative numbers such as "-3" are all usage errors, not failures.
    if (!ok || number <= 0)
        throw CommandError::usage(
            QStringLiteral("--prebill 应为预开票号：%1").arg(a.value(QStringLiteral("prebill"))));
    BillStore store;
    store.reloadTypeNames();
    const MainItemFlag entry = findBill(store, a.value(QStringLiteral("bill")));
    const std::optional<PreBill> preBill = PreBillTable(entry.preBillTable).find(number);
    if (!preBill)
        throw CommandError::failure(
            QStringLiteral("票据 %1 没有第 %2 张预开票").arg(a.value(QStringLiteral("bill"))).arg(number));
    // The pre-bill's values are laid onto the bill's blank so that the request can be matched by
    // content. waitingFor compares this filled bill and currency, so a pre-bill edited after it
    // was submitted finds no request, as the message below says.
    const FilledBill bill = Approval::withPreBill(blankOf(entry), *preBill);
    const std::optional<Approval::Request> waiting =
        Approval::waitingFor(entry.historyTable, bill, preBill->currency);
    if (!waiting)
        throw CommandError::failure(
            QStringLiteral("第 %1 张预开票没有待审核的申请（没有提交审核，或提交后被改过、已审核或已退回）")
                .arg(number));
    // The approver is established only after a waiting request is found, so no password is read
    // for a pre-bill with nothing to decide.
    const QString who = approver();
    try {
        if (a.isSet(QStringLiteral("reject"))) {
            Approval::sendBack(waiting->id, who, a.value(QStringLiteral("reject")));
            // Confirmations go to standard error, which leaves standard output for listings only.
            Console::err(QStringLiteral("已退回第 %1 张预开票（审核第 %2 号）").arg(number).arg(waiting->id));
        } else {
            Approval::approve(waiting->id, who, bill, preBill->currency);
            Console::err(QStringLiteral("已审核通过第 %1 张预开票（审核第 %2 号），%3 %4")
                             .arg(number)
                             .arg(waiting->id)
                             .arg(CurrencyTable::name(preBill->currency), waiting->amount));
        }
    } catch (const StoreError& e) {
        throw CommandError::failure(e.message());
    }
    return 0;
}

} // namespace Commands
