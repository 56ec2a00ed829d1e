/*
 * A modal dialog that picks a pair: a choice from the first list, then one from a second list that
 * depends on it. setLists() fills the first list and stores a function that gives the second list
 * for a first choice. The second list is filled when the dialog is shown and filled again each
 * time the first choice changes. relation() joins the two current texts with a dash.
 */
#include "templates/ui/TYearConnectForm.h"
#include "platform/ui/ConfirmCancelRow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TYearConnectForm::TYearConnectForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TYearConnectForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    firstLabel = new QLabel(this);
    secondLabel = new QLabel(this);
    firstSelector = new QComboBox(this);
    secondSelector = new QComboBox(this);
    firstSelector->setObjectName(QStringLiteral("firstSelector"));
    secondSelector->setObjectName(QStringLiteral("secondSelector"));
    grid->addWidget(firstLabel, 0, 0);
    grid->addWidget(firstSelector, 0, 1);
    grid->addWidget(secondLabel, 1, 0);
    grid->addWidget(secondSelector, 1, 1);
    layout->addLayout(grid);
    const ConfirmCancelRow buttons = addConfirmCancelRow(this, layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(firstSelector, &QComboBox::currentIndexChanged, this, &TYearConnectForm::fillSecondList);
    resize(360, 130);
}

void TYearConnectForm::setLists(const QStringList& first, std::function<QStringList(const QString&)> second) {
    m_second = std::move(second);
    // Signals are blocked so that filling the first list does not build the second one during
    // setup. showEvent does that once, with the final choice.
    const QSignalBlocker block(firstSelector);
    firstSelector->clear();
    firstSelector->addItems(first);
    // An empty first list leaves no current item, and the function is then called with an empty
    // text.
    firstSelector->setCurrentIndex(first.isEmpty() ? -1 : 0);
}

void TYearConnectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fillSecondList();
}

void TYearConnectForm::fillSecondList() {
    secondSelector->clear();
    // Before setLists() no function is stored, and the second list stays empty.
    if (m_second)
        secondSelector->addItems(m_second(firstSelector->currentText()));
    secondSelector->setCurrentIndex(secondSelector->count() > 0 ? 0 : -1);
}

QString TYearConnectForm::relation() const {
    // With an empty second list the result ends with the dash.
    return firstSelector->currentText() + QLatin1Char('-') + secondSelector->currentText();
}
