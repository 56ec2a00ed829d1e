/*
 * Both overloads only ever disable: a null command or an empty reason returns early, so nothing
 * here re-enables a command disabled earlier.
 */
#include "platform/ui/RoleLimit.h"

#include <QAction>
#include <QWidget>

void limitByRole(QWidget* command, const QString& whyNot) {
    if (!command || whyNot.isEmpty())
        return;
    command->setEnabled(false);
    command->setToolTip(whyNot);
}

void limitByRole(QAction* command, const QString& whyNot) {
    if (!command || whyNot.isEmpty())
        return;
    command->setEnabled(false);
    command->setToolTip(whyNot);
}
