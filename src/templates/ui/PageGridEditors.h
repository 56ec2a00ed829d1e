#pragma once

#include "store/Placement.h"
#include "templates/PageParameters.h"

#include <QStringList>

class ParameterGrid;
class QWidget;

// The new-template dialog and the designer show the template's placement (定位方式: 经典, 精确)
// in a row after the page parameters; it is not a page parameter but the template's own, written
// into its definition file.
constexpr int kPlacementRow = PageParameters::GridRowCount;
// The page parameters' labels, then "定位方式".
QStringList pageGridLabels();
// The placement the grid's row shows.
Placement placementShown(const ParameterGrid* grid);
void showPlacement(ParameterGrid* grid, Placement placement);

// Opens the editor that a double click on a row of a page-parameter grid asks for, the same in
// the new-template dialog and the designer: the type list, text and number editors, the print
// direction and placement lists, and the check marks, which toggle at once. The picture row is
// the caller's own. Returns true when a check mark was toggled.
bool openPageCellEditor(ParameterGrid* grid, int row, const QStringList& typeNames);

// The picture row's own editor: asks for the bill's picture file (选择票据图形文件), starting at the
// row's file, and shows the chosen file in the row. When the picture's size is known and the
// operator wants it (需要自动更新票据的尺寸吗 ？), it becomes the bill's width and length; with
// sizeWhenEmpty, a grid still without a width or a length takes the size without asking. Returns
// false when no file was chosen.
bool choosePagePicture(QWidget* parent, ParameterGrid* grid, bool sizeWhenEmpty);
