#pragma once

#include "issuing/BlankLeaves.h"
#include "store/MainItemFlag.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// 票据登记簿: the books of blank leaves registered for each bill and what became of every leaf.
// The operator registers a book (account from 本单位帐户, first serial, count, date received),
// closes or reopens one, lists a book's leaves by state, marks unused leaves as skipped, lost or
// written by hand, sets the bill's reminder of unused leaves, and opens the day's check. Every
// change goes through the register (BlankLeaves), which writes its audit entries.
class TBlankLeavesForm : public QDialog {
    Q_OBJECT
public:
    // bills with their type names; the window opens on `current` when it is one of them.
    TBlankLeavesForm(QWidget* parent, const QList<MainItemFlag>& bills, const QStringList& typeNames,
                     const QString& current = {});

    QComboBox* billSelector = nullptr;
    QSpinBox* reminderEdit = nullptr;          // unused leaves at which the reminder shows
    QPushButton* saveReminderButton = nullptr; // "保存提醒"
    QLabel* reminderLabel = nullptr;           // "空白票据只剩 3 张" when due

    QComboBox* accountSelector = nullptr; // 本单位帐户: the account number is kept
    QLineEdit* firstSerialEdit = nullptr;
    QSpinBox* countEdit = nullptr;
    QDateEdit* receivedEdit = nullptr;
    QPushButton* addBookButton = nullptr; // "登记票据本"

    QTableWidget* bookList = nullptr;
    QPushButton* closeBookButton = nullptr; // "关闭票据本" / "重新启用"

    QComboBox* stateFilter = nullptr; // "全部" and the leaf states
    QTableWidget* leafList = nullptr;

    QLineEdit* reasonEdit = nullptr;
    QPushButton* skipButton = nullptr; // "记为跳过"
    QPushButton* lostButton = nullptr; // "记为遗失"
    QLineEdit* payeeEdit = nullptr;
    QLineEdit* amountEdit = nullptr;
    QComboBox* currencySelector = nullptr;
    QDateEdit* writtenDateEdit = nullptr;
    QLineEdit* purposeEdit = nullptr;
    QPushButton* handWrittenButton = nullptr; // "记为手工开出"

    QPushButton* dayCheckButton = nullptr; // "日核对表…"
    QPushButton* closeButton = nullptr;    // "关闭"

    // The bill shown, "" when there is none.
    QString historyTable() const;
    // The book chosen in the book list, 0 for none.
    qint64 chosenBook() const;

    void addBook();
    void toggleBookClosed();
    void saveReminder();
    void markSkipped();
    void markLost();
    void markHandWritten();
    void openDayCheck();

private:
    void showBill();
    void showBooks();
    void showLeaves();
    // The serial of the leaf chosen in the leaf list; tells the operator and gives "" when none is.
    QString chosenLeaf();
    // Marks the chosen leaf with the reason typed (skipped or lost).
    void markUnused(void (*mark)(const QString&, const QString&, const QString&));
    void fillAccounts();

    QList<MainItemFlag> m_bills;
    QStringList m_typeNames;
    QList<BlankLeaves::Book> m_books;
};
