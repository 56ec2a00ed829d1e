/*
 * Runs ReferenceSheets::exportTable in run(), passing each progress report to reportProgress and
 * keeping the count written for recordsWritten.
 */
#include "reference/SaveSheetThread.h"

SaveSheetThread::SaveSheetThread(const QString& path, const QString& table,
                                 const ReferenceSheets::Layout& layout)
    : m_path(path), m_table(table), m_layout(layout) {}

void SaveSheetThread::run() {
    m_written = ReferenceSheets::exportTable(
        m_table, m_layout, m_path, [this](qint64 done, qint64 total) { reportProgress(done, total); });
}
