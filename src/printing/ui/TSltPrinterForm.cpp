/*
 * A modal dialog offers a list of printer names, returns the one chosen when it is confirmed, and
 * can save that name as the default. choose fills the combo box and runs exec. showEvent ticks the
 * default box each time the dialog appears, and confirm saves the setting before it accepts.
 */
#include "printing/ui/TSltPrinterForm.h"

#include "platform/Settings.h"
#include "platform/ui/ConfirmCancelRow.h"
#include "platform/ui/Prompter.h"
#include "store/AuditLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSltPrinterForm::TSltPrinterForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSltPrinterForm"));
    setWindowTitle(QStringLiteral("选择打印机"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("可选择的打印机"), this));
    printerSelector = new QComboBox(this);
    printerSelector->setEditable(false);
    printerSelector->setMinimumWidth(300);
    layout->addWidget(printerSelector);
    makeDefaultCheck = new QCheckBox(QStringLiteral("设置为默认打印机 "), this);
    layout->addWidget(makeDefaultCheck);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &TSltPrinterForm::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSltPrinterForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The box is ticked again on every showing, so unticking it during one call of choose does not
    // carry over to the next.
    tickMakeDefault();
}

void TSltPrinterForm::tickMakeDefault() {
    makeDefaultCheck->setChecked(true);
}

void TSltPrinterForm::confirm() {
    // An empty list leaves the index at -1, so nothing is saved, but the dialog is still accepted
    // below.
    if (makeDefaultCheck->isChecked() && printerSelector->currentIndex() >= 0)
        guarded(this, [this] {
            AuditLog::setSetting(QStringLiteral("Printer"), printerSelector->currentText(),
                                 QStringLiteral("默认打印机"));
        });
    accept();
}

std::optional<QString> TSltPrinterForm::choose(const QStringList& printers) {
    printerSelector->clear();
    printerSelector->addItems(printers);
    // With no printers, index -1 leaves nothing selected, and a confirmed choose then returns an
    // empty string from currentText.
    printerSelector->setCurrentIndex(printers.isEmpty() ? -1 : 0);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // This is read after exec returns; the dialog is only hidden by then, so the combo box still
    // holds the choice.
    return printerSelector->currentText();
}
