#pragma once

#include "issuing/FilledBill.h"

#include <QList>
#include <QString>

#include <optional>

// Whether the values of a bill fit their items on paper, measured with the geometry the print
// path paints with. An amount that does not fit is refused: a figure in the wrong grid cell or a
// wrapped amount reads as another amount. Any other text wider than its item is only marked,
// unless its item shrinks it to fit.

struct ItemOverflow {
    int item = -1;
    QString message;      // in the operator's words, naming the item
    bool refused = false; // amounts; other texts are only marked
};

// The mark of a text wider than its item.
QString OverflowMark();

// The unit of the highest of so many amount grid cells: 分, 角, 元, 拾, 佰, 仟, 万, 拾万 … 亿 ….
QString GridHighestUnit(int cells);

// Every printed item whose value does not fit: refused grid amounts, other refused amounts, then
// marked texts, each in item order. Items whose font cannot be read are left to CheckPrintFonts.
QList<ItemOverflow> CheckItemsFit(const FilledBill& bill, int currency, bool currencyShown);

// The first refused amount of CheckItemsFit, if any.
std::optional<ItemOverflow> RefusedAmount(const FilledBill& bill, int currency, bool currencyShown);

// Throws TemplateError with the message of the first refused amount; checked before a job starts.
void CheckAmountsFit(const FilledBill& bill, int currency, bool currencyShown);
