/*
 * Runs ReferenceSheets::importFile for the file, table and layout given, keeping its result for
 * recordsAdded; the worker's cancel flag goes to the reader and progress goes to reportProgress.
 */
#include "reference/LoadSheetThread.h"

#include "platform/SpreadsheetReader.h"

LoadSheetThread::LoadSheetThread(const QString& path, const QString& table,
                                 const ReferenceSheets::Layout& layout)
    : m_path(path), m_table(table), m_layout(layout) {}

void LoadSheetThread::run() {
    SpreadsheetReader::Options options;
    options.cancel = cancelFlag();
    m_added = ReferenceSheets::importFile(
        m_path, m_table, m_layout, [this](qint64 done, qint64 total) { reportProgress(done, total); },
        options);
}
