/*
 * Runs a test print: it asks for the job setup and the queue confirmation, returns quietly if
 * either is declined, and otherwise prints and shows any error text.
 */
#include "templates/ui/TestPrintCommand.h"

#include "platform/ui/Prompter.h"
#include "printing/ui/SetUpPrintJob.h"
#include "templates/TestPrint.h"

void runTestPrint(QWidget* parent, CheckPrintDefine def, const QImage& background, int backgroundDpi) {
    const std::optional<PrintJobSetup> setup = SetUpPrintJob(parent, def);
    if (!setup || !ConfirmPrinterQueue(parent, setup->printerName, QStringLiteral("测试页")))
        return;
    QString error;
    if (!TestPrintTemplate(def, background, backgroundDpi, *setup, &error))
        Prompter::instance().error(parent, error);
}
