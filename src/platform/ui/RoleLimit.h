#pragma once

#include <QString>

class QAction;
class QWidget;

// A command the user's role on the shared store does not allow is disabled, with the reason as its
// tooltip; with no reason it is left as it is.
void limitByRole(QWidget* command, const QString& whyNot);
void limitByRole(QAction* command, const QString& whyNot);
