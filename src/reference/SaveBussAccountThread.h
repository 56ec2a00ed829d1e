#pragma once

#include "reference/SaveSheetThread.h"

// Exports every business unit to an .xlsx workbook.
class SaveBussAccountThread : public SaveSheetThread {
public:
    explicit SaveBussAccountThread(const QString& path)
        : SaveSheetThread(path, QStringLiteral("业务单位"), ReferenceSheets::businessUnits()) {}
};
