/*
 * Implements the books and audit commands. For books, each subcommand resolves the bill by
 * TYPE/NAME through a BillStore whose type names were reloaded first. It then calls BlankLeaves on
 * that bill's history table to add a book, list books or leaves, mark a leaf skipped, lost or
 * handwritten, or check a date range, with an optional xlsx export. Store errors from every books
 * subcommand become command failures. audit lists log entries through AuditQuery, optionally
 * limited to a day range, or verifies the log's checksum chain and fails when the chain is broken.
 */
#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "issuing/BlankLeaves.h"
#include "issuing/DayCheckReport.h"
#include "platform/SpreadsheetError.h"
#include "platform/SpreadsheetWriter.h"
#include "query/AuditQuery.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/MainItemFlag.h"
#include "store/StoreError.h"

#include <QDate>

namespace {

const QString kBooksHelp = QStringLiteral(
    "用法：tarvel books add --bill TYPE/NAME --account ACCOUNT --first SERIAL --count N [--received "
    "YYYY-MM-DD]\n"
    "       tarvel books list\n"
    "       tarvel books leaves --bill TYPE/NAME [--status 未用|已开出|作废|跳过|手工开出|遗失]\n"
    "       tarvel books skip|lost --bill TYPE/NAME --leaf SERIAL --reason TEXT\n"
    "       tarvel books handwritten --bill TYPE/NAME --leaf SERIAL --payee TEXT --amount N --date "
    "YYYY-MM-DD "
    "[--purpose TEXT]\n"
    "       tarvel books reconcile --bill TYPE/NAME --from YYYY-MM-DD --to YYYY-MM-DD [--xlsx FILE]\n"
    "票据登记簿：登记从银行领用的空白票据本，查看每张票据纸的状态，记下跳过、遗失和手工开出的票据，\n"
    "按日期核对已开出、作废、跳过、手工开出和未用的张数。登记了票据本的票据，每次打印自动用下一张未用的纸。");

const QString kAuditHelp =
    QStringLiteral("用法：tarvel audit list [--from YYYY-MM-DD --to YYYY-MM-DD] | tarvel audit verify\n"
                   "审计日志：list 列出记录（时间、操作员、计算机、动作、对象、详情），\n"
                   "verify 核对每条记录的校验链，发现被修改、删除或插入的记录时退出码 1。");

// Returns the option text unchanged once it parses as an ISO date. An empty value fails the same
// check, so a missing date is reported the same way as a malformed one.
QString day(const Commands::Parsed& a, const QString& option) {
    const QString text = a.value(option);
    if (!QDate::fromString(text, Qt::ISODate).isValid())
        throw CommandError::usage(QStringLiteral("--%1 应为日期 YYYY-MM-DD：%2").arg(option, text));
    return text;
}

// Callers get the trimmed form, so surrounding spaces never reach the register; a blank value is a
// usage error.
QString required(const Commands::Parsed& a, const QString& option) {
    const QString value = a.value(option).trimmed();
    if (value.isEmpty())
        throw CommandError::usage(QStringLiteral("缺少 --%1").arg(option));
    return value;
}

// Joins the leaf serials with single spaces for the per-category lines of the reconcile report. An
// empty list gives empty text.
QString serials(const QList<BlankLeaves::Leaf>& leaves) {
    QStringList list;
    for (const BlankLeaves::Leaf& l : leaves)
        list << l.serial;
    return list.join(QLatin1Char(' '));
}

} // namespace

namespace Commands {

int books(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("bill"), QString(), QStringLiteral("TYPE/NAME")},
           {QStringLiteral("account"), QString(), QStringLiteral("ACCOUNT")},
           {QStringLiteral("first"), QString(), QStringLiteral("SERIAL")},
           {QStringLiteral("count"), QString(), QStringLiteral("N")},
           {QStringLiteral("received"), QString(), QStringLiteral("DATE")},
           {QStringLiteral("status"), QString(), QStringLiteral("S")},
           {QStringLiteral("leaf"), QString(), QStringLiteral("SERIAL")},
           {QStringLiteral("reason"), QString(), QStringLiteral("TEXT")},
           {QStringLiteral("payee"), QString(), QStringLiteral("TEXT")},
           {QStringLiteral("amount"), QString(), QStringLiteral("N")},
           {QStringLiteral("date"), QString(), QStringLiteral("DATE")},
           {QStringLiteral("purpose"), QString(), QStringLiteral("TEXT")},
           {QStringLiteral("from"), QString(), QStringLiteral("DATE")},
           {QStringLiteral("to"), QString(), QStringLiteral("DATE")},
           {QStringLiteral("xlsx"), QString(), QStringLiteral("FILE")}},
          kBooksHelp, 1, 1);
    if (a.helpShown)
        return 0;
    const QString what = a.positional.constFirst();
    BillStore store;
    // Reloaded before any subcommand runs, since list and the xlsx export label bills with
    // store.typeNames().
    store.reloadTypeNames();
    // The lookup is deferred, so the bill is resolved only by the subcommands that call this. list
    // therefore works without --bill, and only the others report a missing one.
    const auto bill = [&] { return findBill(store, required(a, QStringLiteral("bill"))); };
    try {
        if (what == QLatin1String("add")) {
            bool ok = false;
            // Only text that isn't an integer is rejected here.
            const int count = required(a, QStringLiteral("count")).toInt(&ok);
            if (!ok)
                throw CommandError::usage(QStringLiteral("--count 应为张数"));
            // When --received is absent, the receiving date is today's date in the same YYYY-MM-DD
            // form the option takes.
            const QString received = a.isSet(QStringLiteral("received"))
                                         ? day(a, QStringLiteral("received"))
                                         : QDate::currentDate().toString(Qt::ISODate);
            const MainItemFlag e = bill();
            BlankLeaves::addBook(e.historyTable, required(a, QStringLiteral("account")),
                                 required(a, QStringLiteral("first")), count, received);
            Console::err(
                QStringLiteral("已登记票据本：%1 起 %2 张").arg(a.value(QStringLiteral("first"))).arg(count));
        } else if (what == QLatin1String("list")) {
            Console::outFields({QStringLiteral("票据"), QStringLiteral("帐户"), QStringLiteral("首张号码"),
                                QStringLiteral("末张号码"), QStringLiteral("张数"), QStringLiteral("未用"),
                                QStringLiteral("领用日期"), QStringLiteral("状态")});
            // For each bill entry and each of its books, the unused column counts that bill's
            // unused leaves whose book id matches this book. The unused list is fetched again for
            // each book, so a bill with three books queries it three times.
            for (const MainItemFlag& e : store.allBillEntries())
                for (const BlankLeaves::Book& b : BlankLeaves::books(e.historyTable)) {
                    int unused = 0;
                    for (const BlankLeaves::Leaf& l :
                         BlankLeaves::leaves(e.historyTable, BlankLeaves::unused()))
                        unused += l.book == b.id ? 1 : 0;
                    Console::outFields({store.typeNames().value(e.typeIndex) + QLatin1Char('/') + e.billName,
                                        b.account, b.firstSerial, b.lastSerial(), QString::number(b.count),
                                        QString::number(unused), b.received,
                                        b.closed ? QStringLiteral("已关闭") : QStringLiteral("使用中")});
                }
        } else if (what == QLatin1String("leaves")) {
            // When the status is empty, the check is skipped and the empty status is passed on to
            // leaves(). Any other value must be one of BlankLeaves::states().
            const QString status = a.value(QStringLiteral("status"));
            if (!status.isEmpty() && !BlankLeaves::states().contains(status))
                throw CommandError::usage(QStringLiteral("未知的状态：%1").arg(status));
            Console::outFields({QStringLiteral("纸号"), QStringLiteral("状态"), QStringLiteral("序号"),
                                QStringLiteral("日期"), QStringLiteral("收款人"), QStringLiteral("金额"),
                                QStringLiteral("操作员"), QStringLiteral("原因")});
            for (const BlankLeaves::Leaf& l : BlankLeaves::leaves(bill().historyTable, status))
                Console::outFields({l.serial, l.state,
                                    l.historyNumber > 0 ? QString::number(l.historyNumber) : QString(),
                                    l.date, l.payee, l.amount, l.operatorName, l.reason});
        } else if (what == QLatin1String("skip") || what == QLatin1String("lost")) {
            const MainItemFlag e = bill();
            const QString leaf = required(a, QStringLiteral("leaf"));
            const QString reason = required(a, QStringLiteral("reason"));
            // skip and lost both require the same leaf and reason and differ only in the
            // BlankLeaves call.
            if (what == QLatin1String("skip"))
                BlankLeaves::markSkipped(e.historyTable, leaf, reason);
            else
                BlankLeaves::markLost(e.historyTable, leaf, reason);
        } else if (what == QLatin1String("handwritten")) {
            const MainItemFlag e = bill();
            // Payee, amount and date are required, and the date must be a valid ISO date. Purpose
            // may stay empty.
            BlankLeaves::Issue issue;
            issue.payee = required(a, QStringLiteral("payee"));
            issue.amount = required(a, QStringLiteral("amount"));
            issue.date = day(a, QStringLiteral("date"));
            issue.purpose = a.value(QStringLiteral("purpose"));
            BlankLeaves::markHandWritten(e.historyTable, required(a, QStringLiteral("leaf")), issue);
        } else if (what == QLatin1String("reconcile")) {
            const MainItemFlag e = bill();
            const QString from = day(a, QStringLiteral("from"));
            const QString to = day(a, QStringLiteral("to"));
            // For each book, the report prints its counts and flags a count mismatch. It then
            // lists the serials of each non-empty category and finally the details of the issued
            // and handwritten leaves.
            const BlankLeaves::DayCheck check = BlankLeaves::dayCheck(e.historyTable, from, to);
            bool whole = true;
            for (const BlankLeaves::BookCheck& c : check.books) {
                Console::out(QStringLiteral("票据本 %1 至 %2（%3 张）：已开出 %4，作废 %5，跳过 %6，手工开出 "
                                            "%7，遗失 %8，未用 %9，"
                                            "其他日期 %10%11")
                                 .arg(c.book.firstSerial, c.book.lastSerial())
                                 .arg(c.book.count)
                                 .arg(c.issued.size())
                                 .arg(c.voided.size())
                                 .arg(c.skipped.size())
                                 .arg(c.handWritten.size())
                                 .arg(c.lost.size())
                                 .arg(c.unused.size())
                                 .arg(c.outsideRange)
                                 .arg(c.addsUp() ? QString() : QStringLiteral("——张数不符！")));
                // whole stays true only if every book adds up. The failure is thrown only after
                // the report and any export, so a mismatch is still printed and exported.
                whole = whole && c.addsUp();
                // Categories with no leaves print no line.
                for (const auto& [name, list] : {std::pair{QStringLiteral("已开出"), c.issued},
                                                 std::pair{QStringLiteral("作废"), c.voided},
                                                 std::pair{QStringLiteral("跳过"), c.skipped},
                                                 std::pair{QStringLiteral("手工开出"), c.handWritten},
                                                 std::pair{QStringLiteral("遗失"), c.lost}})
                    if (!list.isEmpty())
                        Console::out(QStringLiteral("  %1：%2").arg(name, serials(list)));
                // Issued leaves come first, then handwritten ones, each with its date, payee,
                // amount, purpose and operator.
                for (const BlankLeaves::Leaf& l : c.issued + c.handWritten)
                    Console::outFields({QStringLiteral("  ") + l.serial, l.date, l.payee, l.amount, l.purpose,
                                        l.operatorName});
            }
            for (const QString& total : check.totals)
                Console::out(QStringLiteral("合计 ") + total);
            if (a.isSet(QStringLiteral("xlsx"))) {
                // The given name is passed through xlsxName, and the success message shows the
                // name that results.
                const QString file = SpreadsheetWriter::xlsxName(a.value(QStringLiteral("xlsx")));
                try {
                    WriteDayCheckXlsx(
                        file,
                        DayCheckLines(
                            {{store.typeNames().value(e.typeIndex) + QLatin1Char('/') + e.billName, check}},
                            from, to));
                } catch (const SpreadsheetError& error) {
                    // Converted here because the outer handler catches only StoreError.
                    throw CommandError::failure(error.message());
                }
                Console::err(QStringLiteral("日核对表已导出到 %1").arg(file));
            }
            // The exit is a failure whenever any book's counts disagree, even though the full
            // report was printed.
            if (!whole)
                throw CommandError::failure(QStringLiteral("票据本的张数对不上，请检查票据登记簿。"));
        } else {
            throw CommandError::usage(QStringLiteral("未知的 books 子命令：%1").arg(what));
        }
    } catch (const StoreError& e) {
        // Store errors from any subcommand become failures that carry the store's message.
        throw CommandError::failure(e.message());
    }
    return 0;
}

int audit(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("from"), QString(), QStringLiteral("DATE")},
           {QStringLiteral("to"), QString(), QStringLiteral("DATE")}},
          kAuditHelp, 1, 1);
    if (a.helpShown)
        return 0;
    const QString what = a.positional.constFirst();
    if (what == QLatin1String("list")) {
        AuditQuery::Filter filter;
        // Setting either bound requires both, because day() rejects the missing one. With neither
        // set, the default filter is used.
        if (a.isSet(QStringLiteral("from")) || a.isSet(QStringLiteral("to"))) {
            filter.fromDay = day(a, QStringLiteral("from"));
            filter.toDay = day(a, QStringLiteral("to"));
        }
        Console::outFields(AuditQuery::header());
        for (const AuditLog::Entry& e : AuditQuery::entries(filter))
            Console::outFields(AuditQuery::row(e));
        return 0;
    }
    if (what == QLatin1String("verify")) {
        bool broken = false;
        // chainState reports through broken whether the check failed. The state text goes to
        // standard error on success and becomes the failure message otherwise, which gives the
        // exit code 1 that the help describes.
        const QString state = AuditQuery::chainState(&broken);
        if (broken)
            throw CommandError::failure(state);
        Console::err(state);
        return 0;
    }
    throw CommandError::usage(QStringLiteral("未知的 audit 子命令：%1").arg(what));
}

} // namespace Commands
