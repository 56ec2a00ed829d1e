#pragma once

#include <QStringList>

class ParameterGrid;
class TemplateCanvas;
class QWidget;
struct TemplateItem;

// The item parameters that the designer and the position adjustment both edit in their item grid,
// in its first rows: name, position and size, font, spacing, alignment and the print flag. Each
// window adds rows of its own after them and keeps the name row's editing to itself.
namespace ItemGridRows {

enum Row {
    NameRow,
    LeftRow,
    TopRow,
    WidthRow,
    HeightRow,
    FontRow,
    SpacingRow,
    AlignmentRow,
    PrintedRow,
    Count
};

// The texts of the shared rows for the item.
QStringList values(const TemplateItem& item);

// A double-click on a shared row after the name: opens the number editor or the alignment list,
// asks for the font (the dialog starts from this item's font alone, never from an earlier
// choice), or toggles the print flag. True when the item changed at once (font, print flag).
bool edit(QWidget* window, ParameterGrid* grid, TemplateItem& item, int row);

// A number typed into a position, size or spacing row, in tenths of a millimetre. False when the
// text is not a number or would put the item beyond the canvas's picture: the item is unchanged.
bool takeNumber(TemplateItem& item, int row, const QString& text, const TemplateCanvas& canvas);

// An alignment chosen from the alignment row's list; false for another row or no choice. Only the
// text moves inside the frame.
bool takeAlignment(TemplateItem& item, int row, int index);

} // namespace ItemGridRows
