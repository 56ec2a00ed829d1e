#pragma once

#include "query/AuditQuery.h"

#include <QDialog>
#include <QList>

class HistoryListModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// "审计日志": the log of what was done to the store, read-only. The entries of a date range are
// listed, narrowed to an action, an operator and a text; the window says whether the whole log
// still matches its chain and names the first entry that does not; the listed entries can be
// exported to a spreadsheet.
class TAuditLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TAuditLogForm(QWidget* parent = nullptr);

    QDateEdit* fromDateEdit = nullptr;     // "日期从"
    QDateEdit* toDateEdit = nullptr;       // "至"
    QComboBox* actionSelector = nullptr;   // "动作": 全部 or one action
    QComboBox* operatorSelector = nullptr; // "操作员": 全部 or one operator
    QLineEdit* textEdit = nullptr;         // "包含文字"
    QPushButton* listButton = nullptr;     // "查 询"
    QPushButton* exportButton = nullptr;   // "导出 Excel"
    QPushButton* exitButton = nullptr;     // "退  出"
    QLabel* chainLabel = nullptr;          // whether the log matches its chain
    QLabel* countLabel = nullptr;          // "共 N 条"
    QTableView* entryList = nullptr;

    const QList<AuditLog::Entry>& listed() const { return m_listed; }

    void listEntries();   // list with the filters
    void exportEntries(); // the listed entries to an .xlsx workbook

private:
    void fillChoices();
    AuditQuery::Filter filter() const;

    HistoryListModel* m_model = nullptr;
    QList<AuditLog::Entry> m_listed;
};
