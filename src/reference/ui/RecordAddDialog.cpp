/*
 * A dialog that collects a new record in a FieldPanel and appends it to the named table on
 * confirmation. OK is disabled each time the dialog is shown and becomes enabled at the first
 * edit. Before appending, confirm warns when the 识别码 is already stored, ignoring case.
 */
#include "reference/ui/RecordAddDialog.h"

#include "platform/ui/ConfirmCancelRow.h"
#include "platform/ui/Prompter.h"
#include "reference/ReferenceTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

RecordAddDialog::RecordAddDialog(const QString& caption, const QString& table,
                                 const QList<FieldPanel::Field>& fields, QWidget* parent)
    : QDialog(parent), m_table(table) {
    setObjectName(QStringLiteral("RecordAddDialog"));
    setWindowTitle(caption);
    recordFields = new FieldPanel(fields, this);
    recordFields->setTitle(QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(recordFields);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    cancelButton->setAutoDefault(false);
    connect(recordFields, &FieldPanel::changed, this, [this] { okButton->setEnabled(true); });
    connect(okButton, &QPushButton::clicked, this, &RecordAddDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RecordAddDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events from the window system, such as restoring a minimised window, skip the reset, so
    // OK stays enabled while entry is in progress.
    if (event->spontaneous())
        return;
    okButton->setEnabled(false);
    cancelButton->setEnabled(true);
    recordFields->focusFirst();
}

void RecordAddDialog::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Showing hands the focus to the first edit as if by Tab, which selects its whole text; a
    // name given by the caller is to be continued, not replaced by the first key.
    if (visible)
        recordFields->focusFirst();
}

void RecordAddDialog::confirm() {
    guarded(this, [this] {
        ReferenceTable table(m_table);
        const QStringList texts = recordFields->texts();
        const QString codeColumn = QStringLiteral("识别码");
        // Without a 识别码 column, indexOf gives -1 and value(-1) gives empty text, so the duplicate
        // check is skipped.
        const QString code = texts.value(recordFields->columns().indexOf(codeColumn));
        // Answering yes leaves the dialog open for changes; answering no appends the record even
        // though its code repeats.
        if (!code.isEmpty() && table.containsIgnoringCase(codeColumn, code) &&
            Prompter::instance().question(this, QStringLiteral("存在相同的识别码，需要修改吗 ？")))
            return;
        table.append(recordFields->columns(), texts);
        accept();
    });
}
