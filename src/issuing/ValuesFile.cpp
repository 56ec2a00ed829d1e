/*
 * Reads a table of values for printing from a workbook, chosen by the file's suffix and read
 * through the spreadsheet reader, or from tab-separated UTF-8 text. readText streams the text in
 * 64 KiB pieces through a stateful UTF-8 decoder and cuts rows as each newline arrives. read then
 * takes the first non-empty row as the header and keeps the non-empty rows after it with their
 * 1-based row numbers in the file. The header and each later row are scanned for control
 * characters, and the first one found throws SpreadsheetError with the row and the item or column.
 */
#include "issuing/ValuesFile.h"

#include "platform/RegularFile.h"
#include "platform/SpreadsheetError.h"
#include "platform/SpreadsheetReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// Only the suffix decides: any other suffix, no suffix, or "-" is read as text.
bool isWorkbook(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls") ||
           suffix == QLatin1String("ods");
}

QString tooLargeMessage(const QString& name) {
    return QStringLiteral("数据文件 %1 太大（超过256MB），不能读取。").arg(name);
}

// Text is read piece by piece and split into rows as it comes, so that memory follows the rows
// read, never the size the file claims; a file larger than the limit is refused before reading.
QList<QStringList> readText(const QString& path, const QString& name) {
    QFile file;
    QString why;
    // "-" reads standard input, which has no size to check up front; only the running total below
    // limits it.
    if (path == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            throw SpreadsheetError(QStringLiteral("无法读取标准输入：%1").arg(file.errorString()));
    } else {
        // Only a regular file: a FIFO would block, a device never end.
        if (!RegularFile::open(file, path, &why))
            throw SpreadsheetError(QStringLiteral("无法打开数据文件 %1：%2").arg(path, why));
        // A regular file's size is checked before any byte is read, so a 300 MB file fails at
        // once.
        if (file.size() > ValuesFile::kMaxSize)
            throw SpreadsheetError(tooLargeMessage(name));
    }
    // The decoder keeps state between calls, so a multi-byte character split across two 64 KiB
    // chunks still decodes whole.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QList<QStringList> rows;
    QString pending;
    // A trailing CR is dropped so CR LF lines end like LF ones, and a byte order mark only at the
    // start of the first line; "a\tb\r" becomes {"a", "b"}, and an empty line a row of one empty
    // cell.
    const auto takeLine = [&rows](QString line) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (rows.isEmpty() && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        rows << line.split(QLatin1Char('\t'));
    };
    // The piece is decoded before take runs, so hasError already covers it, and invalid UTF-8
    // stops the read at that chunk.
    const auto take = [&](const QString& piece) {
        if (utf8.hasError())
            throw SpreadsheetError(QStringLiteral("数据文件 %1 不是 UTF-8 文本").arg(name));
        // Only the new piece is searched: a long line costs its length once, not once a piece.
        const qsizetype searched = pending.size();
        pending += piece;
        // Each complete line is cut from pending and the consumed prefix removed; the unfinished
        // tail waits for the next piece. For pending "ab\ncd", the row "ab" is taken and "cd"
        // stays.
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf(QLatin1Char('\n'), searched); end >= 0;
             end = pending.indexOf(QLatin1Char('\n'), start)) {
            takeLine(pending.mid(start, end - start));
            start = end + 1;
        }
        if (start > 0)
            pending.remove(0, start);
    };
    // 1 << 16 is 65,536 bytes read per call.
    constexpr qint64 kChunk = 1 << 16;
    qint64 total = 0;
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        // An empty read means either end of input or a failure; error() tells them apart.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw SpreadsheetError(
                    QStringLiteral("无法读取数据文件 %1：%2").arg(name, file.errorString()));
            break;
        }
        // Raw bytes are counted, so files and standard input share the same limit.
        total += chunk.size();
        // Standard input tells no size beforehand.
        if (total > ValuesFile::kMaxSize)
            throw SpreadsheetError(tooLargeMessage(name));
        take(utf8.decode(chunk));
    }
    // A last call with an empty piece runs take's UTF-8 check once more after the final chunk.
    take(utf8.decode(QByteArray()));
    // Text after the last newline is a row of its own; a file ending in a newline gives a last row
    // of one empty cell, which read drops as empty.
    takeLine(pending);
    return rows;
}

// Cells holding only whitespace count as empty.
bool isEmptyRow(const QStringList& row) {
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// The first control character of a text (NUL, a tab or line end inside a cell, escapes), or -1.
int controlIn(const QString& text) {
    // Other_Control is the Cc category (U+0000–U+001F and U+007F–U+009F). Tabs of a text file were
    // consumed by the split, but a CR in mid-line or a tab inside a workbook cell is found here.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return c.unicode();
    return -1;
}

QString controlMessage(int c) {
    // The code is printed as at least four upper-case hex digits: 9 gives "0009", 0x1B gives
    // "001B".
    return QStringLiteral("含有控制字符（U+%1），不能使用")
        .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}
} // namespace

ValuesFile ValuesFile::read(const QString& path) {
    ValuesFile table;
    // Messages name standard input in words rather than as "-".
    table.name = path == QLatin1String("-") ? QStringLiteral("标准输入") : path;
    QList<QStringList> rows;
    if (isWorkbook(path)) {
        // The workbook path gets the same regular-file check that readText gets through
        // RegularFile::open, before the reader sees it.
        const QString problem = RegularFile::problem(path);
        if (!problem.isEmpty())
            throw SpreadsheetError(QStringLiteral("无法打开数据文件 %1：%2").arg(path, problem));
        try {
            rows = SpreadsheetReader::readActiveSheet(path).rows;
        } catch (const SpreadsheetError& e) {
            // The reader's message is wrapped with the file path so the operator knows which file
            // failed.
            throw SpreadsheetError(QStringLiteral("无法读取数据文件 %1：%2").arg(path, e.message()));
        }
    } else {
        rows = readText(path, table.name);
    }
    // Leading empty rows are skipped; with two blank lines before it, the header is file row 3,
    // which is what first + 1 reports.
    int first = 0;
    while (first < rows.size() && isEmptyRow(rows.at(first)))
        ++first;
    if (first == rows.size())
        throw SpreadsheetError(QStringLiteral("数据文件 %1 没有表头行").arg(table.name));
    const QStringList& header = rows.at(first);
    for (int column = 0; column < header.size(); ++column) {
        if (const int c = controlIn(header.at(column)); c >= 0)
            throw SpreadsheetError(QStringLiteral("%1 第 %2 行（表头），第 %3 列：%4")
                                       .arg(table.name)
                                       .arg(first + 1)
                                       .arg(column + 1)
                                       .arg(controlMessage(c)));
        table.header << header.at(column).trimmed();
    }
    // Trailing unnamed columns are dropped, so cells beyond the last named column have no item
    // name and their messages give the column number instead.
    while (!table.header.isEmpty() && table.header.constLast().isEmpty())
        table.header.removeLast();
    for (int r = first + 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        for (int column = 0; column < row.size(); ++column)
            if (const int c = controlIn(row.at(column)); c >= 0) {
                // value() gives an empty string for a column past the header, which selects the
                // column-number wording.
                const QString item = table.header.value(column);
                throw SpreadsheetError(QStringLiteral("%1 第 %2 行，%3：%4")
                                           .arg(table.name)
                                           .arg(r + 1)
                                           .arg(item.isEmpty() ? QStringLiteral("第 %1 列").arg(column + 1)
                                                               : QStringLiteral("设置项“%1”").arg(item),
                                                controlMessage(c)));
            }
        // Control characters are looked for before emptiness, so a row that trims to empty but
        // holds, say, a vertical tab still throws instead of being skipped.
        if (isEmptyRow(row))
            continue;
        table.rows << row;
        // r + 1 counts every row of the file, blank ones included, so it matches what the operator
        // sees in an editor or spreadsheet.
        table.lineNumbers << r + 1;
    }
    return table;
}
