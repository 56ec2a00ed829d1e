#pragma once

#include "reference/LoadSheetThread.h"

// Imports business units from a workbook's active sheet.
class LoadBussAccountThread : public LoadSheetThread {
public:
    explicit LoadBussAccountThread(const QString& path)
        : LoadSheetThread(path, QStringLiteral("业务单位"), ReferenceSheets::businessUnits()) {}
};
