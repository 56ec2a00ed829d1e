// The main window's commands: the buttons beside the bill list and the menus.
#include "app/ui/HelpWindow.h"
#include "app/ui/TAboutBox.h"
#include "app/ui/TDatabaseSettingsForm.h"
#include "app/ui/TMainForm.h"
#include "app/ui/TSystemSettingsForm.h"
#include "exchange/SampleCheque.h"
#include "exchange/ui/BackupCommands.h"
#include "exchange/ui/TLoadBillFileForm.h"
#include "issuing/ui/TBatchPrintForm.h"
#include "issuing/ui/TBlankLeavesForm.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/TWaitingForm.h"
#include "printing/Printing.h"
#include "printing/ui/TPrinterCalibrationForm.h"
#include "printing/ui/TSltPrinterForm.h"
#include "query/ui/TApprovalForm.h"
#include "query/ui/TAuditLogForm.h"
#include "query/ui/TQueryForm.h"
#include "reference/ui/TBussAccountForm.h"
#include "reference/ui/TLinkManForm.h"
#include "reference/ui/TOwnAccountForm.h"
#include "reference/ui/TPurposeForm.h"
#include "templates/ui/DesignCommand.h"
#include "templates/ui/TAdjPositionForm.h"

#include <QPushButton>
#include <QTableWidget>

// Focus goes to the bill list before anything else, so the keyboard is there even when no bill is
// selected. The bill is copied out of m_entries, because `selectedBill` points into that list and
// `listBills` replaces it. When `guarded` returns false, the template did not load and no dialog
// opens.
void TMainForm::issueBill() {
    focusBills();
    const MainItemFlag* bill = selectedBill();
    if (!bill || !issueButton->isEnabled())
        return;
    const MainItemFlag entry = *bill;
    if (!guarded(this, [&] { m_store.loadWorkingTemplate(entry); }))
        return;
    // The form is created on first use as a child of the window, so the window owns it. Later
    // calls reuse it; `setBill` puts the new bill into it each time.
    if (!m_makeBill)
        m_makeBill = new TMakeBillForm(this);
    m_makeBill->setBill(entry, m_store.typeNames());
    m_makeBill->exec();
    // The low-stock reminders on the cards are read again after the dialog closes, so they show
    // the store as it now stands.
    showLeafReminders();
}

// Follows the same steps as `issueBill`: copy the entry, load its working template, then open the
// dialog. Unlike the bill form, this form lives only for this one call.
void TMainForm::printBatch() {
    focusBills();
    const MainItemFlag* bill = selectedBill();
    if (!bill || !batchPrintButton->isEnabled())
        return;
    const MainItemFlag entry = *bill;
    if (!guarded(this, [&] { m_store.loadWorkingTemplate(entry); }))
        return;
    TBatchPrintForm form(this, entry, m_store.typeNames());
    form.exec();
    showLeafReminders();
}

// Offers the bills of every type, not only the listed one. The selected bill's history table tells
// the form which bill to start on; an empty QString is passed when no bill is selected.
void TMainForm::manageBlankLeaves() {
    QList<MainItemFlag> bills;
    if (!guarded(this, [&] { bills = m_store.allBillEntries(); }))
        return;
    const MainItemFlag* bill = selectedBill();
    TBlankLeavesForm form(this, bills, m_store.typeNames(), bill ? bill->historyTable : QString());
    form.exec();
    showLeafReminders();
}

// The copy takes the listed type as its typeIndex before the template is loaded, whatever
// typeIndex the entry already held.
void TMainForm::adjustPositions() {
    const MainItemFlag* bill = selectedBill();
    if (!bill || !adjustPositionButton->isEnabled())
        return;
    MainItemFlag entry = *bill;
    entry.typeIndex = m_currentType;
    if (!guarded(this, [&] { m_store.loadWorkingTemplate(entry); }))
        return;
    TAdjPositionForm form(m_store, entry, this);
    form.exec();
    // 开  票 and 批量打印 take the placement and input order saved there.
    if (m_selectedBill >= 0 && m_selectedBill < m_entries.size())
        m_entries[m_selectedBill] = form.bill();
}

void TMainForm::designBill() {
    ::designBill(this, m_store);
}

// `m_store.deleteBill` returns the number of bills the type had before. When that number is 1, the
// type leaves the type list, so the first row is chosen. For example, 3 keeps the same row, and
// the type's remaining 2 bills are listed again. The current row is read before `fillTypeList`,
// because `showTypeList` resets it to row 0.
void TMainForm::deleteBill() {
    const MainItemFlag* bill = selectedBill();
    if (!bill)
        return;
    const MainItemFlag entry = *bill;
    if (!Prompter::instance().question(this, QStringLiteral("确定要删除票据: ") + entry.billName +
                                                 QStringLiteral("  吗 ？")))
        return;
    guarded(this, [&] {
        MainItemFlag target = entry;
        target.typeIndex = m_currentType;
        const int previous = m_store.deleteBill(target);
        const int typeRow = typeList->currentRow();
        fillTypeList();
        if (previous == 1) {
            const QString first = typeList->item(0, 0) ? typeList->item(0, 0)->text() : QString();
            m_currentType = first.isEmpty() ? -1 : m_store.typeIndexOf(first);
            typeList->setCurrentCell(0, 0);
            m_highlightedTypeRow = 0;
            typeList->viewport()->update();
            focusBills();
        } else {
            typeList->setCurrentCell(typeRow, 0);
        }
        listBills(m_currentType);
    });
}

// Takes a pointer to a BackupCommands member. Its Refresh result decides how much of the window is
// redrawn: everything, only the listed type's bills, or nothing. `TWaitingForm::runWorker` is the
// runner handed to BackupCommands.
void TMainForm::runBackupCommand(BackupCommands::Refresh (BackupCommands::*command)()) {
    guarded(this, [&] {
        BackupCommands commands(this, &TWaitingForm::runWorker);
        switch ((commands.*command)()) {
        case BackupCommands::Refresh::All:
            refreshAll();
            break;
        case BackupCommands::Refresh::CurrentType:
            listBills(m_currentType);
            break;
        case BackupCommands::Refresh::None:
            break;
        }
    });
}

// Imports the bundled sample bill file. `refreshAll` then lists it from the first type.
void TMainForm::importSampleBill() {
    guarded(this, [this] {
        SampleCheque::import(m_store, AppPaths::sampleBillFile());
        refreshAll();
    });
}

void TMainForm::queryHistory() {
    TQueryForm form(m_store, this);
    form.exec();
}

void TMainForm::showAuditLog() {
    TAuditLogForm form(this);
    form.exec();
}

void TMainForm::exportBackup() {
    runBackupCommand(&BackupCommands::exportBackup);
}

void TMainForm::importBackup() {
    runBackupCommand(&BackupCommands::importBackup);
}

void TMainForm::importInformation() {
    runBackupCommand(&BackupCommands::importInformation);
}

void TMainForm::manageOwnAccounts() {
    TOwnAccountForm form(this);
    form.exec();
}

void TMainForm::manageBusinessUnits() {
    TBussAccountForm form(this);
    form.exec();
}

void TMainForm::managePurposes() {
    TPurposeForm form(this);
    form.exec();
}

void TMainForm::manageContacts() {
    TLinkManForm form(this);
    form.exec();
}

// A cancelled dialog changes nothing.
void TMainForm::importBill() {
    TLoadBillFileForm form(m_store, this);
    if (form.exec() != QDialog::Accepted)
        return;
    // The import has set the type's count already, in the transaction that created the bill.
    guarded(this, [&] {
        // When the import went into the listed type, only that type's bills are listed again. When
        // it went into another type, the type list is refilled. If no type was listed before, the
        // view moves to the chosen type. Otherwise the listed type stays, and only its highlight
        // is corrected.
        const int chosen = form.chosenTypeIndex();
        if (chosen != m_currentType) {
            const bool hadType = m_currentType != -1;
            fillTypeList();
            if (!hadType)
                m_currentType = chosen;
            // The refilled list may have gained a row above the listed type; keep the
            // highlight on the type whose bills are listed.
            const QString listed = m_store.typeNames().value(m_currentType);
            // For example, the listed type is "A" on row 0 and the import adds type "B" above it.
            // After the refill, "A" is on row 1, so the highlight moves to row 1.
            const QList<QTableWidgetItem*> found = typeList->findItems(listed, Qt::MatchExactly);
            m_highlightedTypeRow = found.isEmpty() ? 0 : found.constFirst()->row();
            typeList->setCurrentCell(m_highlightedTypeRow, 0);
            typeList->viewport()->update();
            if (hadType)
                return;
        }
        listBills(m_currentType);
    });
}

void TMainForm::editSystemSettings() {
    TSystemSettingsForm form(this);
    form.exec();
}

void TMainForm::approveBills() {
    TApprovalForm form(this);
    form.exec();
}

// With no printer found, only a warning is shown and no form opens.
void TMainForm::choosePrinter() {
    const QStringList printers = Printing::instance().printers();
    if (printers.isEmpty()) {
        Prompter::instance().warning(this, QStringLiteral("未找到可以使用的打印机 ！"));
        return;
    }
    TSltPrinterForm form(this);
    form.choose(printers);
}

void TMainForm::changeDatabaseSettings() {
    TDatabaseSettingsForm form(this);
    form.exec();
}

void TMainForm::calibratePrinter() {
    const QStringList printers = Printing::instance().printers();
    if (printers.isEmpty()) {
        Prompter::instance().warning(this, QStringLiteral("未找到可以使用的打印机 ！"));
        return;
    }
    // Starts the calibration from the printer saved in the settings.
    TPrinterCalibrationForm form(this, printers, Settings::printer());
    form.exec();
}

// A single help window is kept. `raise` and `activateWindow` bring it to the front when it is
// already open behind other windows.
void TMainForm::showHelp() {
    // The help stays open beside the main window until it is closed.
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void TMainForm::showAbout() {
    TAboutBox box(this);
    box.exec();
}
