/*
 * Settles the prints left unfinished by calling settleOrphans under guarded. It then reports, in a
 * single notice, every settled print whose kind is not Undecided, and asks about each Undecided
 * print in turn. Each answer leads to recordAsPrinted, to voidPrinted with a reason taken from the
 * job state and the current time, or to nothing for "later". Every store call is guarded on its
 * own, so one failure does not stop the questions about the rest.
 */
#include "issuing/ui/SettleUnfinishedPrints.h"

#include "issuing/PrintReservations.h"
#include "issuing/ui/CancelledPrintJob.h"
#include "platform/Clock.h"
#include "platform/ui/Prompter.h"

void SettleUnfinishedPrints(QWidget* parent) {
    QList<PrintReservations::Settled> settled;
    // If settling fails, settled stays empty and nothing is told or asked.
    guarded(parent, [&] { settled = PrintReservations::settleOrphans(); });
    QStringList told;
    for (const PrintReservations::Settled& s : settled)
        if (s.kind != PrintReservations::Settled::Undecided)
            told << s.text;
    if (!told.isEmpty())
        Prompter::instance().notice(parent, QStringLiteral("程序上次中断时有票据正在打印：\n") +
                                                told.join(QLatin1Char('\n')));
    const QString printed = QStringLiteral("记为已打印");
    const QString voided = QStringLiteral("作废");
    const QString later = QStringLiteral("以后再决定");
    for (const PrintReservations::Settled& s : settled) {
        if (s.kind != PrintReservations::Settled::Undecided)
            continue;
        // choose's index is looked up in the same three answers. Any index outside 0 to 2 gives an
        // empty string, which matches neither branch below and leaves the print undecided, just
        // like "later".
        const QString answer = QStringList{printed, voided, later}.value(Prompter::instance().choose(
            parent, s.text + QStringLiteral("\n请看一下纸上有没有这张票据："), {printed, voided, later}));
        guarded(parent, [&] {
            if (answer == printed)
                PrintReservations::recordAsPrinted(s.reservation.id);
            else if (answer == voided)
                PrintReservations::voidPrinted(s.reservation.id, JobVoidReason(s.jobState), Clock::now());
        });
    }
}
