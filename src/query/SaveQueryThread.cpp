/*
 * The copied rows are written to the workbook on the worker, dropping the columns before
 * firstColumn. Progress is reported every 250 rows and after the last row.
 */
#include "query/SaveQueryThread.h"

#include "platform/SpreadsheetWriter.h"

SaveQueryThread::SaveQueryThread(const QString& path, const QList<QStringList>& rows, int firstColumn)
    : m_path(path), m_rows(rows), m_firstColumn(firstColumn) {}

void SaveQueryThread::run() {
    SpreadsheetWriter writer(m_path);
    const qint64 total = m_rows.size();
    qint64 done = 0;
    for (const QStringList& row : m_rows) {
        writer.addRow(row.mid(m_firstColumn));
        // With 600 rows, progress is reported at 250, 500 and 600; an empty list reports none.
        if (++done % 250 == 0 || done == total)
            reportProgress(done, total);
    }
    writer.save();
}
