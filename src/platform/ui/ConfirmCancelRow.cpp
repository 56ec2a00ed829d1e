#include "platform/ui/ConfirmCancelRow.h"

#include <QHBoxLayout>
#include <QPushButton>

// Makes the confirm and cancel buttons as children of the dialog and appends them as one row to
// the layout.
ConfirmCancelRow addConfirmCancelRow(QWidget* dialog, QBoxLayout* layout) {
    ConfirmCancelRow row;
    row.ok = new QPushButton(QStringLiteral("确 认"), dialog);
    row.ok->setObjectName(QStringLiteral("okButton"));
    row.ok->setDefault(true);
    row.cancel = new QPushButton(QStringLiteral("取 消"), dialog);
    row.cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    // The stretch in front of the buttons takes the free space, so the pair sits at the right end
    // of the row.
    buttons->addStretch();
    buttons->addWidget(row.ok);
    buttons->addWidget(row.cancel);
    layout->addLayout(buttons);
    return row;
}
