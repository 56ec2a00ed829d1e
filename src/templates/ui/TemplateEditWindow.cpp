/*
 * A modal dialog base for the template windows: it reloads the working template each time the
 * program opens it, keeps Esc away from QDialog, passes every change event on to
 * followMinimizedState, and lets subclasses veto closing through mayClose(). After building their
 * two ParameterGrids, subclasses call adoptGridEditors, then addCommandButton once for each button
 * in their bar.
 */
#include "templates/ui/TemplateEditWindow.h"

#include "platform/ui/CommandKeys.h"
#include "platform/ui/MinimizeFollow.h"
#include "platform/ui/Prompter.h"
#include "templates/ui/ParameterGrid.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TemplateEditWindow::TemplateEditWindow(QWidget* parent) : QDialog(parent) {
    setModal(true);
    // The hint is ORed into the current flags, so the title bar keeps its other buttons and also
    // gets a minimise button.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
}

void TemplateEditWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring the minimised window shows it again; only opening it reloads the working template.
    if (!event->spontaneous())
        guarded(this, [this] { loadWorkingTemplate(); });
}

void TemplateEditWindow::keyPressEvent(QKeyEvent* event) {
    // Esc belongs to the cell editors; the window closes only through "退  出" and its close box.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key here keeps it from QDialog::keyPressEvent, which would otherwise turn
        // Esc into reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TemplateEditWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // This runs after QDialog has handled the event, so the dialog's own state is already up to
    // date.
    followMinimizedState(this, event);
}

void TemplateEditWindow::reject() {
    // When mayClose() returns false, reject() returns and the dialog stays open and modal.
    if (mayClose())
        QDialog::reject();
}

void TemplateEditWindow::adoptGridEditors(ParameterGrid* pageGrid, ParameterGrid* itemGrid) {
    // The four public editor pointers stay null until this runs, so callers must not use them
    // before it.
    pageTextEditor = pageGrid->edit();
    pageChoiceEditor = pageGrid->combo();
    itemTextEditor = itemGrid->edit();
    itemChoiceEditor = itemGrid->combo();
    pageTextEditor->setObjectName(QStringLiteral("pageTextEditor"));
    pageChoiceEditor->setObjectName(QStringLiteral("pageChoiceEditor"));
    itemTextEditor->setObjectName(QStringLiteral("itemTextEditor"));
    itemChoiceEditor->setObjectName(QStringLiteral("itemChoiceEditor"));
}

QPushButton* TemplateEditWindow::addCommandButton(QBoxLayout* bar, const char* objectName,
                                                  const QString& caption, const QKeySequence& keys) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(objectName));
    // Not auto-default, so pressing Enter in a cell editor never presses the button that last had
    // focus.
    button->setAutoDefault(false);
    // Tab focus only: clicking the button leaves the keyboard focus in the cell being edited.
    button->setFocusPolicy(Qt::TabFocus);
    if (!keys.isEmpty())
        giveCommandKeys(button, keys);
    bar->addWidget(button);
    return button;
}
