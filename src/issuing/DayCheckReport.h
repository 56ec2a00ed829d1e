#pragma once

#include "issuing/BlankLeaves.h"

#include <QList>
#include <QString>
#include <QStringList>

// 日核对表 as a table of lines: for each bill and each of its books the leaves by state with their
// serials, adding up to the book's count, then the issued and hand-written leaves with payee,
// amount, purpose and operator, and the exact totals per currency. The window shows the lines, the
// workbook and the PDF write the same lines.
struct DayCheckLine {
    enum Kind { Title, Heading, Header, Row, Total };
    Kind kind = Row;
    QStringList cells;
};

struct DayCheckBill {
    QString name; // "支票/转帐支票"
    BlankLeaves::DayCheck check;
};

// The columns a line has at most.
constexpr int kDayCheckColumns = 7;

QList<DayCheckLine> DayCheckLines(const QList<DayCheckBill>& bills, const QString& fromDay,
                                  const QString& toDay);

// Serials as runs: "10000001 至 10000003、10000007"; consecutive serials make one run.
QString SerialRuns(const QList<BlankLeaves::Leaf>& leaves);

// A leaf's amount as the register shows it: "￥100.00" (the text as written when it is no amount),
// empty when it has none.
QString LeafAmountText(const BlankLeaves::Leaf& leaf);

// Whether every book of the check adds up to its count.
bool DayCheckAddsUp(const QList<DayCheckBill>& bills);

// Writes the lines as an .xlsx workbook (texts kept as texts). Throws SpreadsheetError.
void WriteDayCheckXlsx(const QString& path, const QList<DayCheckLine>& lines);
// Writes the lines as an A4 PDF; false with the reason when the file cannot be written.
bool WriteDayCheckPdf(const QString& path, const QList<DayCheckLine>& lines, QString* error);
