#pragma once

#include "templates/FormScanModule.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class ScanPreview;

// "从扫描件识别": a scanned blank form is read (with progress, cancellable) and its proposed items
// are shown over the straightened picture and listed with a check box, name, kind and rectangle
// (tenths of a millimetre). The operator corrects, keeps or drops each one; only the checked items
// leave the dialog, and only when it is accepted.
class ScanProposalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScanProposalDialog(const QString& scanPath, QWidget* parent = nullptr);

    QSpinBox* dpiBox = nullptr;        // 0: as the file states
    QSpinBox* paperWidthBox = nullptr; // millimetres, for a file without resolution
    QSpinBox* paperHeightBox = nullptr;
    QPushButton* readButton = nullptr;
    QTableWidget* proposalTable = nullptr;
    ScanPreview* preview = nullptr;
    QLabel* summaryLabel = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* cancelButton = nullptr;

    enum Column {
        TakeColumn,
        NameColumn,
        KindColumn,
        LeftColumn,
        TopColumn,
        WidthColumn,
        HeightColumn,
        ColumnCount
    };

    // Reads the scan with the resolution or paper size given; failures are told to the operator.
    void readScan();
    bool hasResult() const { return !m_result.picture.isNull(); }
    const FormScanResult& result() const { return m_result; }
    // The checked rows as items, with the operator's names, kinds and rectangles.
    QList<TemplateItem> acceptedItems() const { return m_accepted; }

private:
    void fillTable();
    void takeRows();
    void showSelection();

    QString m_path;
    FormScanResult m_result;
    QList<TemplateItem> m_accepted;
};
