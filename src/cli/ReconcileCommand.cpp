/*
 * Implements the reconcile command, which settles print reservations left open when printing was
 * interrupted. With --record or --void, it checks that the numbered reservation exists and is
 * still printing. It then marks the reservation printed, or voids it with the reason and the
 * current time, and reports on standard error. With neither option, it first settles orphans
 * against the print system's records and echoes each settled line. It then prints a tab-separated
 * table of the reservations that are not recovered.
 */
#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "issuing/PrintReservations.h"
#include "platform/Clock.h"

namespace {

const QString kHelp = QStringLiteral("用法：tarvel reconcile [--record N | --void N --reason TEXT]\n"
                                     "核对程序中断时正在打印的票据。不带参数时先按打印系统的记录核对（已打印"
                                     "完成的补记，没有送出的收回号码），\n"
                                     "再列出还要决定的打印预留：编号、状态和票据的内容。\n"
                                     "  --record N        第 N 号预留的票据确实打印出来了：记为已打印\n"
                                     "  --void N          第 N 号预留的票据没有正确打印：记录后作废\n"
                                     "  --reason TEXT     作废原因（和 --void 一起用）");

// Turns the option text into a reservation number. Text that isn't a whole number raises a usage
// error before any lookup, and so do zero and negative numbers: "abc", "0" and "-3" are all
// rejected.
qint64 reservationId(const QString& text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw CommandError::usage(QStringLiteral("预留编号“%1”不是正整数").arg(text));
    return id;
}

} // namespace

namespace Commands {

int reconcile(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("record"), QString(), QStringLiteral("N")},
           {QStringLiteral("void"), QString(), QStringLiteral("N")},
           {QStringLiteral("reason"), QString(), QStringLiteral("TEXT")}},
          kHelp, 0, 0);
    if (a.helpShown)
        return 0;
    const bool record = a.isSet(QStringLiteral("record"));
    const bool voiding = a.isSet(QStringLiteral("void"));
    // The two actions exclude each other.
    if (record && voiding)
        throw CommandError::usage(QStringLiteral("--record 和 --void 只能选一个"));
    // The reason is trimmed first, so a reason made only of spaces counts as missing.
    if (voiding && a.value(QStringLiteral("reason")).trimmed().isEmpty())
        throw CommandError::usage(QStringLiteral("--void 需要 --reason 作废原因"));
    if (record || voiding) {
        const qint64 id = reservationId(a.value(record ? QStringLiteral("record") : QStringLiteral("void")));
        const std::optional<PrintReservation> r = PrintReservations::find(id);
        // A reservation that is missing, or in any state other than printing, is a failure. So a
        // second --record or --void on the same number fails instead of acting twice.
        if (!r || r->state != PrintReservations::printing())
            throw CommandError::failure(QStringLiteral("没有等待核对的第 %1 号打印预留").arg(id));
        if (record) {
            PrintReservations::recordAsPrinted(id);
            Console::err(QStringLiteral("%1 已记为已打印").arg(r->describe()));
        } else {
            PrintReservations::voidPrinted(id, a.value(QStringLiteral("reason")), Clock::now());
            Console::err(QStringLiteral("%1 已记录并作废").arg(r->describe()));
        }
        return 0;
    }
    // Orphans are settled before the listing, so the table shows only what is still left to
    // decide.
    for (const PrintReservations::Settled& s : PrintReservations::settleOrphans())
        Console::err(s.text);
    Console::out(QStringLiteral("编号\t状态\t原因\t计算机\t时间\t内容"));
    // Rows in the recovered state are left out of the table.
    for (const PrintReservation& r : PrintReservations::all())
        if (r.state != PrintReservations::recovered())
            Console::out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                             .arg(r.id)
                             .arg(r.state, r.reason, r.computer,
                                  r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.describe()));
    return 0;
}

} // namespace Commands
