/*
 * A modal dialog that imports a bill definition file as a bill. chooseFile checks and reads the
 * file into the working template, fills in the file's type and name and marks the form loaded;
 * confirm resolves any typed type name, asks before overwriting a bill of the same name and
 * creates the bill through BillImport. The picture read from a file stays in m_pendingPicture
 * until a bill takes it; choosing a different file or closing other than by OK deletes it. A typed
 * type name that matches no type is added to the store when focus leaves the type list.
 */
#include "exchange/ui/TLoadBillFileForm.h"

#include "exchange/BillImport.h"
#include "platform/ui/ConfirmCancelRow.h"
#include "platform/ui/Prompter.h"
#include "store/BillStore.h"
#include "templates/BillDefineFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Sunken panels show values read from the file and cannot be edited; 260 pixels is their minimum
// width.
QLabel* display(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(260);
    return l;
}
} // namespace

TLoadBillFileForm::TLoadBillFileForm(BillStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("TLoadBillFileForm"));
    setWindowTitle(QStringLiteral("导入票据"));
    setModal(true);

    // Word wrap lets a long path fit without widening the dialog.
    fileNameLabel = display(this);
    fileNameLabel->setWordWrap(true);
    chooseFileButton = new QToolButton(this);
    chooseFileButton->setText(QStringLiteral("..."));
    fileTypeLabel = display(this);
    fileBillNameLabel = display(this);
    typeSelector = new QComboBox(this);
    typeSelector->setEditable(true);
    // A typed name becomes a type only when the list is left, never by Enter.
    typeSelector->setInsertPolicy(QComboBox::NoInsert);
    // With no completer, typed text is never silently completed to an existing type name.
    typeSelector->setCompleter(nullptr);
    billNameEdit = new QLineEdit(this);
    placementSelector = new QComboBox(this);
    placementSelector->setObjectName(QStringLiteral("placementSelector"));
    // The entries follow the stored order, so Placements::stored and fromStored convert between a
    // placement and its list index.
    placementSelector->addItems(Placements::texts());

    chooseFileButton->setAccessibleName(QStringLiteral("选择导入文件"));
    chooseFileButton->setToolTip(QStringLiteral("选择导入文件"));

    auto* grid = new QGridLayout;
    // Each field is named by its caption, for screen readers and as its place in the Tab order.
    const auto addRow = [this, grid](int row, const QString& caption, QWidget* field, int columns) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        field->setAccessibleName(caption);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, columns);
    };
    // The file name spans one column so the choose button fits beside it in column 2.
    addRow(0, QStringLiteral("导入文件名"), fileNameLabel, 1);
    grid->addWidget(chooseFileButton, 0, 2);
    addRow(1, QStringLiteral("导入前票据种类"), fileTypeLabel, 2);
    addRow(2, QStringLiteral("导入前票据名称"), fileBillNameLabel, 2);
    addRow(3, QStringLiteral("导入后票据种类"), typeSelector, 2);
    addRow(4, QStringLiteral("导入后票据名称"), billNameEdit, 2);
    addRow(5, QStringLiteral("定位方式"), placementSelector, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;

    connect(chooseFileButton, &QToolButton::clicked, this, &TLoadBillFileForm::chooseFile);
    // Index and text changes both go to updateOkButton, which enables OK only once a file is
    // loaded.
    connect(typeSelector, &QComboBox::currentIndexChanged, this, &TLoadBillFileForm::updateOkButton);
    connect(typeSelector, &QComboBox::editTextChanged, this, &TLoadBillFileForm::updateOkButton);
    connect(billNameEdit, &QLineEdit::textChanged, this, &TLoadBillFileForm::updateOkButton);
    connect(okButton, &QPushButton::clicked, this, &TLoadBillFileForm::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &TLoadBillFileForm::reject);
    // Both the combo box and its line edit are watched, because focus-out arrives at whichever of
    // them held focus.
    typeSelector->installEventFilter(this);
    typeSelector->lineEdit()->installEventFilter(this);
}

void TLoadBillFileForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Non-spontaneous shows come from the program's own show calls, so the form resets each time
    // it is opened, not when the window system re-exposes it.
    if (!event->spontaneous())
        startEmpty();
}

void TLoadBillFileForm::startEmpty() {
    // Signals are blocked so clearing the fields does not run updateOkButton before m_loaded is
    // reset.
    const QSignalBlocker blockName(billNameEdit);
    const QSignalBlocker blockTypes(typeSelector);
    billNameEdit->clear();
    fileTypeLabel->clear();
    fileBillNameLabel->clear();
    fileNameLabel->clear();
    m_pendingPicture.clear();
    m_lastValidType.clear();
    m_billNames.clear();
    m_loaded = false;
    m_chosenType = -1;
    m_replaced = false;
    fillTypeList();
    // Until a file is loaded, the type list, placement and OK stay disabled.
    typeSelector->setCurrentIndex(0);
    okButton->setEnabled(false);
    typeSelector->setEnabled(false);
    // Classic is shown until a file names its own placement.
    placementSelector->setCurrentIndex(Placements::stored(Placement::Classic));
    placementSelector->setEnabled(false);
}

void TLoadBillFileForm::fillTypeList() {
    const QSignalBlocker block(typeSelector);
    typeSelector->clear();
    typeSelector->addItems(m_store.typeNames());
}

void TLoadBillFileForm::loadBillNames(int typeIndex) {
    m_billNames = m_store.billNamesOfType(typeIndex);
}

void TLoadBillFileForm::chooseFile() {
    const QString path = Prompter::instance().openFile(this, {QStringLiteral("导入票据定义文件"),
                                                              QStringLiteral("票据定义文件(*.BDF *.bdf)"),
                                                              QStringLiteral("BDF"), QString()});
    if (path.isEmpty())
        return;
    // An invalid file gets the same notice whether this check catches it or read does below.
    if (!BillDefineFile::isIntact(path)) {
        Prompter::instance().notice(this, BillDefineFile::invalidFileMessage());
        return;
    }
    QString error;
    Placement placement = Placement::Classic;
    // read fills the working template and sets placement; on failure error holds the reason.
    if (!BillDefineFile::read(path, &error, &placement)) {
        // The invalid-file message counts as a notice, every other read failure as an error.
        if (error == BillDefineFile::invalidFileMessage())
            Prompter::instance().notice(this, error);
        else
            Prompter::instance().error(this, error);
        return;
    }
    guarded(this, [&] {
        // Signals are blocked so filling in the fields does not run updateOkButton partway
        // through.
        const QSignalBlocker blockName(billNameEdit);
        const QSignalBlocker blockTypes(typeSelector);
        fileNameLabel->setText(path);
        const BillImport::WorkingPage page = BillImport::workingPage();
        billNameEdit->setText(page.billName);
        // The picture of a file chosen before is nobody's now.
        if (m_pendingPicture != page.picturePath)
            deletePendingPicture();
        m_pendingPicture = page.picturePath;
        m_store.reloadTypeNames();
        fillTypeList();
        int t = page.typeIndex;
        // A stored type index outside the list, for example 7 with five types, falls back to the
        // first type, and the working template is set to match.
        if (t < 0 || t >= typeSelector->count()) {
            t = 0;
            BillImport::setWorkingTypeIndex(0);
        }
        typeSelector->setCurrentIndex(t);
        // The labels for the file's own type and name keep the values first shown, even after the
        // operator edits the fields.
        fileTypeLabel->setText(typeSelector->currentText());
        fileBillNameLabel->setText(billNameEdit->text());
        billNameEdit->setFocus();
        billNameEdit->deselect();
        billNameEdit->setCursorPosition(billNameEdit->text().size());
        loadBillNames(t);
        m_lastValidType = typeSelector->currentText();
        typeSelector->setEnabled(true);
        placementSelector->setCurrentIndex(Placements::stored(placement));
        placementSelector->setEnabled(true);
        m_loaded = true;
        // OK starts disabled when the file's bill name already exists in its type; any edit
        // re-enables it through updateOkButton, and confirm then asks before overwriting.
        okButton->setEnabled(!m_billNames.contains(billNameEdit->text()));
    });
}

void TLoadBillFileForm::updateOkButton() {
    // Without a loaded file there is nothing to import.
    okButton->setEnabled(m_loaded);
}

// Resolves the list's text to a store type: an empty text reverts to the last valid type, an
// unknown name is added as a new type and the list is refilled, and the selection moves to the
// match; m_lastValidType then records the result.
void TLoadBillFileForm::checkTypedType() {
    if (!m_loaded)
        return;
    guarded(this, [&] {
        QString text = typeSelector->currentText();
        if (text.isEmpty()) {
            text = m_lastValidType;
            typeSelector->setEditText(text);
        }
        int index = m_store.typeIndexOf(text);
        if (index < 0) {
            index = m_store.addType(text);
            fillTypeList();
        }
        // Blocked so moving the selection does not trigger updateOkButton again.
        if (typeSelector->currentIndex() != index) {
            const QSignalBlocker block(typeSelector);
            typeSelector->setCurrentIndex(index);
        }
        m_lastValidType = typeSelector->currentText();
    });
}

void TLoadBillFileForm::confirm() {
    if (!m_loaded)
        return;
    // Leaving the list for the button resolves it; a click that took no focus must do the same.
    if (typeSelector->currentText() != m_lastValidType || m_store.typeIndexOf(m_lastValidType) < 0)
        checkTypedType();
    const QString name = billNameEdit->text();
    if (name.isEmpty()) {
        Prompter::instance().notice(this, QStringLiteral("票据名称不能为空 ！\n请重新输入..."));
        okButton->setEnabled(false);
        return;
    }
    // Looked up again after checkTypedType, which may have added the type; a negative index leaves
    // the dialog open with nothing created.
    const int type = m_store.typeIndexOf(typeSelector->currentText());
    if (type < 0)
        return;
    bool created = false;
    guarded(this, [&] {
        // Names are re-read for the chosen type, which may differ from the file's own type.
        loadBillNames(type);
        if (m_billNames.contains(name) &&
            !Prompter::instance().question(this, QStringLiteral("有相同的票据名称 ！需要覆盖吗？"))) {
            okButton->setEnabled(false);
            return;
        }
        // createBill reports whether an existing bill of that type and name was replaced.
        m_replaced = BillImport::createBill(m_store, type, name,
                                            Placements::fromStored(placementSelector->currentIndex()));
        m_chosenType = type;
        // The picture belongs to the new bill now.
        m_pendingPicture.clear();
        created = true;
    });
    // created stays false when the overwrite is declined, so the dialog stays open for another
    // name.
    if (created)
        accept();
}

// Any close other than OK, including Cancel and the window's close button, deletes the unclaimed
// picture; after a successful confirm m_pendingPicture is already empty.
void TLoadBillFileForm::done(int result) {
    if (result != QDialog::Accepted)
        dropUnusedPicture();
    QDialog::done(result);
}

void TLoadBillFileForm::dropUnusedPicture() {
    deletePendingPicture();
}

void TLoadBillFileForm::deletePendingPicture() {
    // The path is cleared even when no file was found, so a second call does nothing.
    if (!m_pendingPicture.isEmpty() && QFile::exists(m_pendingPicture))
        QFile::remove(m_pendingPicture);
    m_pendingPicture.clear();
}

// Resolves the typed type name only when focus really leaves the type list.
bool TLoadBillFileForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == typeSelector || watched == typeSelector->lineEdit()) &&
        event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus moving into the list's own popup or edit field does not leave the list.
        QWidget* next = QApplication::focusWidget();
        const bool inside = next && (next == typeSelector || typeSelector->isAncestorOf(next));
        // PopupFocusReason covers the drop-down list opening, which must not resolve a half-typed
        // name.
        if (reason != Qt::PopupFocusReason && !inside)
            checkTypedType();
    }
    return QDialog::eventFilter(watched, event);
}
