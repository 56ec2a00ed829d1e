#pragma once

#include "issuing/DayCheckReport.h"
#include "store/MainItemFlag.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// 日核对表: for a day or a range of days, each book's issued, voided, skipped, hand-written, lost
// and unused leaves with their serials, adding up to the book's count, and the issued leaves with
// payee, amount, purpose and operator, with exact totals per currency; exported to .xlsx and PDF.
class TDayCheckForm : public QDialog {
    Q_OBJECT
public:
    // The bills that have books are offered, each alone or all together; the window opens on
    // `current` when it has books, and shows today's check.
    TDayCheckForm(QWidget* parent, const QList<MainItemFlag>& bills, const QStringList& typeNames,
                  const QString& current = {});

    QComboBox* billSelector = nullptr; // "全部票据" and each bill with books
    QDateEdit* fromEdit = nullptr;
    QDateEdit* toEdit = nullptr;
    QPushButton* showButton = nullptr; // "查询"
    QTableWidget* lineList = nullptr;
    QLabel* summaryLabel = nullptr;
    QPushButton* exportXlsxButton = nullptr; // "导出Excel"
    QPushButton* exportPdfButton = nullptr;  // "导出PDF"
    QPushButton* closeButton = nullptr;      // "关闭"

    const QList<DayCheckLine>& lines() const { return m_lines; }

    void showCheck();
    void exportXlsx();
    void exportPdf();

private:
    // The file to export to, "" when the operator cancels.
    QString askFile(const QString& suffix, const QString& filter);

    QList<std::pair<QString, MainItemFlag>> m_bills; // name, bill
    QList<DayCheckLine> m_lines;
};
