#pragma once

#include "reference/SaveSheetThread.h"

// Exports every contact, all 19 columns, to an .xlsx workbook.
class SaveLinkManThread : public SaveSheetThread {
public:
    explicit SaveLinkManThread(const QString& path)
        : SaveSheetThread(path, QStringLiteral("联系人"), ReferenceSheets::contacts()) {}
};
