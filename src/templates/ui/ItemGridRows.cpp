/*
 * Handles the item parameters that the designer and the position adjustment share. values turns an
 * item into the shared rows' texts, edit reacts to a double click on one of those rows, and
 * takeNumber and takeAlignment store what the grid's editors hand back. The number and alignment
 * editors opened by edit make it return false at once. The window receives the entry later through
 * the grid's signals and passes it on to takeNumber or takeAlignment.
 */
#include "templates/ui/ItemGridRows.h"

#include "platform/ui/Prompter.h"
#include "templates/CanvasEditing.h"
#include "templates/PageParameters.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateItem.h"
#include "templates/TextAlignment.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/TemplateCanvas.h"

namespace ItemGridRows {

QStringList values(const TemplateItem& item) {
    // The order matches the Row enum from NameRow to PrintedRow, giving Count texts that windows
    // append their own rows after.
    return {item.name,
            QString::number(item.left),
            QString::number(item.top),
            QString::number(item.width),
            QString::number(item.height),
            item.font,
            QString::number(item.spacing),
            TextAlignment::text(item.alignment),
            item.printed ? PageParameters::checkText() : QString()};
}

bool edit(QWidget* window, ParameterGrid* grid, TemplateItem& item, int row) {
    switch (row) {
    case LeftRow:
    case TopRow:
    case WidthRow:
    case HeightRow:
    case SpacingRow:
        // Digits4 accepts at most four digits, so the largest value that can be typed is 9999.
        grid->openTextEditor(row, ParameterGrid::Keys::Digits4);
        return false;
    case FontRow: {
        QFont initial;
        // If the item's font text cannot be read, guarded returns false and no dialog opens.
        if (!guarded(window, [&] { initial = FontOfText(item.font); }))
            return false;
        const std::optional<QFont> font = Prompter::instance().pickFont(window, initial);
        if (!font)
            return false;
        const QString text = FontTextAfterPick(item.font, *font);
        // Picking the same font returns false, so no change is signalled.
        if (text == item.font)
            return false;
        item.font = text;
        return true;
    }
    case AlignmentRow:
        // An alignment of 9 or more opens the list on its first entry.
        grid->openComboEditor(row, TextAlignment::texts(), item.alignment < 9 ? item.alignment : 0, false);
        return false;
    case PrintedRow:
        item.printed = !item.printed;
        return true;
    default:
        return false;
    }
}

bool takeNumber(TemplateItem& item, int row, const QString& text, const TemplateCanvas& canvas) {
    using CanvasEditing::Field;
    Field field;
    switch (row) {
    case LeftRow:
        field = Field::Left;
        break;
    case TopRow:
        field = Field::Top;
        break;
    case WidthRow:
        field = Field::Width;
        break;
    case HeightRow:
        field = Field::Height;
        break;
    case SpacingRow:
        field = Field::Spacing;
        break;
    default:
        // Any other row is not a number row and is refused.
        return false;
    }
    bool ok = false;
    // A text that is not an integer, such as an empty one, leaves the item unchanged.
    const int value = text.toInt(&ok);
    if (!ok)
        return false;
    // Whether the value fits is decided from the canvas's picture size, resolution and placement.
    return CanvasEditing::setFieldWithin(item, field, value, canvas.imageSize(), canvas.dpi(),
                                         canvas.placement());
}

bool takeAlignment(TemplateItem& item, int row, int index) {
    if (row != AlignmentRow || index < 0)
        return false;
    // The list index is stored as the alignment, which matches the order of TextAlignment::texts
    // used when the list was opened.
    item.alignment = static_cast<quint8>(index);
    return true;
}

} // namespace ItemGridRows
