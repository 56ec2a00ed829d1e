#pragma once

#include "platform/Worker.h"
#include "reference/ReferenceSheets.h"

#include <QString>

// Exports every record of a reference table to an .xlsx workbook, replacing the file only once it
// is complete (ReferenceSheets::exportTable).
class SaveSheetThread : public Worker {
    Q_OBJECT
public:
    SaveSheetThread(const QString& path, const QString& table, const ReferenceSheets::Layout& layout);
    void run() override;
    int recordsWritten() const { return m_written; }

private:
    QString m_path;
    QString m_table;
    ReferenceSheets::Layout m_layout;
    int m_written = 0;
};
