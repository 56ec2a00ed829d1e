#pragma once

#include "issuing/BlankLeaves.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// For a bill with books of blank leaves: the leaf the next print takes ("本张纸号：10000005"), a
// button to say that another leaf is in the printer, and the reminder when few leaves are left.
// Hidden for a bill without books, which prints as before.
class LeafChoice : public QWidget {
    Q_OBJECT
public:
    explicit LeafChoice(QWidget* parent);

    // Shows the bill's next leaf; forgets a leaf chosen for another bill.
    void setBill(const QString& historyTable);
    // Reads the register again, after a print: a chosen leaf that has been used is forgotten.
    void refresh();
    // The leaf the operator said is in the printer, "" for the next unused one.
    const QString& wantedLeaf() const { return m_wanted; }
    // The leaves the next prints take, in order, the chosen one first: `count` at most.
    QStringList comingLeaves(int count) const;

    QLabel* leafLabel = nullptr;            // "本张纸号：10000005"
    QPushButton* otherLeafButton = nullptr; // "换纸号…"
    QLabel* reminderLabel = nullptr;        // "空白票据只剩 3 张"

    // "换纸号…": asks which leaf is in the printer.
    void chooseOtherLeaf();

signals:
    void changed();

private:
    QString m_historyTable;
    QString m_wanted;
};

// 换纸号: the unused leaves of the bill's open books to choose from, and which of them the print
// would pass over (they become 跳过).
class TChooseLeafForm : public QDialog {
    Q_OBJECT
public:
    TChooseLeafForm(QWidget* parent, const QString& historyTable, const QString& current);

    QComboBox* leafSelector = nullptr;
    QLabel* skippedLabel = nullptr;
    QPushButton* okButton = nullptr;     // "确定"
    QPushButton* cancelButton = nullptr; // "取消"

    QString chosenLeaf() const;

private:
    void showSkipped();

    QString m_historyTable;
};
