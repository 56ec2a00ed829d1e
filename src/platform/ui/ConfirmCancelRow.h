#pragma once

class QBoxLayout;
class QPushButton;
class QWidget;

// The 确 认 / 取 消 pair that ends a dialog, to the right of its row: 确 认 is the default button
// (Enter), and their object names are okButton and cancelButton. The dialog connects them.
struct ConfirmCancelRow {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// Makes the pair as children of the dialog and adds their row at the end of the layout.
ConfirmCancelRow addConfirmCancelRow(QWidget* dialog, QBoxLayout* layout);
