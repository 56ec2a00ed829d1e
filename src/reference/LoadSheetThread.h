#pragma once

#include "platform/Worker.h"
#include "reference/ReferenceSheets.h"

#include <QString>

// Imports the records of a reference table from a workbook's active sheet: one new record per row,
// in one transaction (ReferenceSheets::importFile). The operator may cancel it.
class LoadSheetThread : public Worker {
    Q_OBJECT
public:
    LoadSheetThread(const QString& path, const QString& table, const ReferenceSheets::Layout& layout);
    void run() override;
    bool cancellable() const override { return true; }
    int recordsAdded() const { return m_added; }

private:
    QString m_path;
    QString m_table;
    ReferenceSheets::Layout m_layout;
    int m_added = 0;
};
