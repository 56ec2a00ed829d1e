/*
 * Shared editing of the page-parameter grid for the new-template dialog and the designer. It
 * provides the row labels, with the placement row added after the page parameters' own, reads and
 * writes that row, opens the editor a double-clicked row asks for, and chooses the picture file.
 * Row numbers follow PageParameters::GridRow, and kPlacementRow is the row just after them. The
 * callers keep the picture row's double click to themselves and call choosePagePicture for it.
 */
#include "templates/ui/PageGridEditors.h"

#include "platform/ui/Prompter.h"
#include "templates/PageParameters.h"
#include "templates/PictureSize.h"
#include "templates/ui/ParameterGrid.h"

QStringList pageGridLabels() {
    return PageParameters::gridLabels() << QStringLiteral("定位方式");
}

Placement placementShown(const ParameterGrid* grid) {
    // The row's text is looked up among the placement texts, and its index goes to fromStored; a
    // text not among them gives -1.
    return Placements::fromStored(int(Placements::texts().indexOf(grid->value(kPlacementRow))));
}

void showPlacement(ParameterGrid* grid, Placement placement) {
    grid->setValue(kPlacementRow, Placements::text(placement));
}

bool openPageCellEditor(ParameterGrid* grid, int row, const QStringList& typeNames) {
    using Row = PageParameters::GridRow;
    switch (row) {
    case Row::TypeRow:
        // The editable type list opens on the row's current type. When the value is not a listed
        // name, indexOf gives -1 and max makes it 0.
        grid->openComboEditor(row, typeNames, std::max<int>(0, typeNames.indexOf(grid->value(row))), true);
        return false;
    case Row::NameRow:
        grid->openTextEditor(row, ParameterGrid::Keys::Any);
        return false;
    case Row::WidthRow:
    case Row::LengthRow:
        // Width and length take only unsigned digits, while the margins below may also be
        // negative.
        grid->openTextEditor(row, ParameterGrid::Keys::Digits);
        return false;
    case Row::LeftMarginRow:
    case Row::TopMarginRow:
        grid->openTextEditor(row, ParameterGrid::Keys::SignedDigits);
        return false;
    case Row::DirectionRow: {
        const QStringList entries = PageParameters::directionTexts();
        grid->openComboEditor(row, entries, std::max<int>(0, entries.indexOf(grid->value(row))), true);
        return false;
    }
    case kPlacementRow: {
        const QStringList entries = Placements::texts();
        // The placement list is not editable, so only the listed placements can be chosen.
        grid->openComboEditor(row, entries, std::max<int>(0, entries.indexOf(grid->value(row))), false);
        return false;
    }
    case Row::CurrencyRow:
    case Row::BackgroundRow:
        // The check rows change only in the grid: an empty cell gets the check text and any other
        // text is cleared. The true return tells the caller the grid changed.
        grid->setValue(row, grid->value(row).isEmpty() ? PageParameters::checkText() : QString());
        return true;
    default:
        return false;
    }
}

bool choosePagePicture(QWidget* parent, ParameterGrid* grid, bool sizeWhenEmpty) {
    using Row = PageParameters::GridRow;
    FileDialogSpec spec;
    spec.title = QStringLiteral("选择票据图形文件");
    spec.filter = QStringLiteral("图形文件(*.jpg *.jpeg *.bmp)");
    spec.fileName = grid->value(Row::PictureRow);
    const QString path = Prompter::instance().openPicture(parent, spec);
    // A cancelled dialog leaves the row and the size untouched.
    if (path.isEmpty())
        return false;
    grid->setValue(Row::PictureRow, path);
    const PictureSize size = ReadPictureSize(path);
    const bool sizeEmpty = grid->value(Row::WidthRow).isEmpty() || grid->value(Row::LengthRow).isEmpty();
    // With sizeWhenEmpty and an empty width or length, no question is asked. Otherwise the
    // operator is asked only when the picture's size is known, and only a yes writes the size.
    if ((sizeWhenEmpty && sizeEmpty) ||
        (size.known() &&
         Prompter::instance().question(parent, QStringLiteral("需要自动更新票据的尺寸吗 ？")))) {
        grid->setValue(Row::WidthRow, QString::number(size.width));
        grid->setValue(Row::LengthRow, QString::number(size.height));
    }
    return true;
}
