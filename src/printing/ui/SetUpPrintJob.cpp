/*
 * Gathers what a print needs before it starts. It picks the printer, from the saved setting or by
 * asking the operator, and builds the page setup for the bill. It also checks whether the chosen
 * queue will take a job now, and asks the operator when the queue is paused.
 */
#include "printing/ui/SetUpPrintJob.h"

#include "platform/Settings.h"
#include "platform/ui/Prompter.h"
#include "printing/ui/TSltPrinterForm.h"

std::optional<PrintJobSetup> SetUpPrintJob(QWidget* parent, const BillPaper& paper) {
    const QStringList installed = Printing::instance().printers();
    const PrinterChoice choice = choosePrinter(installed, Settings::printer());
    QString printer;
    switch (choice.outcome) {
    case PrinterChoice::Chosen:
        printer = choice.printer;
        break;
    case PrinterChoice::NoPrinter:
        Prompter::instance().warning(parent, QStringLiteral("未找到可以使用的打印机 ！"));
        return std::nullopt;
    case PrinterChoice::AskOperator: {
        TSltPrinterForm form(parent);
        const std::optional<QString> chosen = form.choose(installed);
        // A cancelled dialog or an empty choice stops printing without a message.
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        printer = *chosen;
        break;
    }
    }
    return pageSetupFor(paper, printer);
}

bool ConfirmPrinterQueue(QWidget* parent, const QString& printer, const QString& what) {
    const PrinterQueueState state = Printing::instance().queueState(printer);
    const QString refusal = QueueRefusal(printer, state, what);
    if (!refusal.isEmpty()) {
        Prompter::instance().error(parent, refusal);
        return false;
    }
    // A queue that QueueRefusal lets through still needs the operator's consent when paused; every
    // other state goes on without a question.
    if (state.kind == PrinterQueueState::Paused)
        return Prompter::instance().question(parent, PausedQueueQuestion(printer, state, what));
    return true;
}
