#pragma once

#include "reference/LoadSheetThread.h"

// Imports contacts from a workbook's active sheet.
class LoadLinkManThread : public LoadSheetThread {
public:
    explicit LoadLinkManThread(const QString& path)
        : LoadSheetThread(path, QStringLiteral("联系人"), ReferenceSheets::contacts()) {}
};
