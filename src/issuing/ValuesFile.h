#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A table of named values for printing: a header row of item names, then one row per bill. It
// comes from a workbook (.xlsx, .xls, .ods, read through the spreadsheet reader like every other
// workbook) or from UTF-8 text with tab-separated fields, lines ended by LF or CR LF ("-" for
// standard input). Only a regular file is read (a FIFO or a folder is refused at once), up to
// kMaxSize bytes, in pieces. A header or value holding a control character (NUL, a tab or line
// end inside a workbook's cell, escapes) is refused with its row and item.
struct ValuesFile {
    QString name;            // as given, for messages
    QStringList header;      // trimmed
    QList<QStringList> rows; // data rows without the empty ones
    QList<int> lineNumbers;  // the file's row (1-based, the header being row 1) of each data row

    static constexpr qint64 kMaxSize = qint64(256) * 1024 * 1024;

    // Throws SpreadsheetError naming the file when it cannot be read, is too large, holds a
    // control character or has no header.
    static ValuesFile read(const QString& path);
};
