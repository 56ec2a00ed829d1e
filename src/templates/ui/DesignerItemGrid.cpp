/*
 * Binds a ParameterGrid to the selected item of a BillTemplate. showItem fills the rows, and the
 * grid's signals come back here: a double click goes to editRow, typed text to committed, and a
 * list choice to chosen. These change the item inside m_tpl and emit itemChanged. m_item holds the
 * shown item's index or -1, and every handler returns at once while it is -1. The shared
 * ItemGridRows rows come first and the designer's own rows follow them. A refused entry calls
 * refill, which re-shows the item so the grid drops what was typed.
 */
#include "templates/ui/DesignerItemGrid.h"

#include "platform/ui/Prompter.h"
#include "store/ColumnNames.h"
#include "templates/BillTemplate.h"
#include "templates/ItemType.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateStore.h"
#include "templates/ui/ItemGridRows.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/TSetCalWayForm.h"
#include "templates/ui/TYearConnectForm.h"
#include "templates/ui/TemplateCanvas.h"

#include <QCheckBox>
#include <QLabel>

namespace {

using namespace ItemGridRows;
// The designer's own rows follow the shared ones.
enum DesignerRow {
    // Starting at ItemGridRows::Count puts TypeRow at row 9, right after PrintedRow, so the list
    // built in showItem lines up with the rows one to one.
    TypeRow = ItemGridRows::Count,
    ShowInputRow,
    CalcRow,
    RelationRow,
    InterlockRow,
    ShowTitleRow,
    SuffixRow,
    QueryRow,
    StatisticsRow,
};

// A set flag shows as the page parameters' check text, and a cleared flag as an empty cell.
QString checkMark(bool set) {
    return set ? PageParameters::checkText() : QString();
}

} // namespace

DesignerItemGrid::DesignerItemGrid(QWidget* window, ParameterGrid* grid, BillTemplate& tpl,
                                   const TemplateCanvas& canvas)
    : QObject(window), m_window(window), m_grid(grid), m_tpl(tpl), m_canvas(canvas) {
    // Grid signals carry only a row number, so every handler reads the item through m_item.
    connect(m_grid, &ParameterGrid::valueDoubleClicked, this, &DesignerItemGrid::editRow);
    connect(m_grid, &ParameterGrid::textCommitted, this,
            [this](int row, const QString&, const QString& text) { committed(row, text); });
    connect(m_grid, &ParameterGrid::entryChosen, this, &DesignerItemGrid::chosen);
    // On these rows a printable key opens the text editor, and the key becomes the first character
    // of the new value.
    m_grid->setTypingRows({NameRow, LeftRow, TopRow, WidthRow, HeightRow, SpacingRow});
}

void DesignerItemGrid::setShrinkBox(QCheckBox* box) {
    m_shrinkBox = box;
    // The box changes the shown item's font text at once, without going through the grid, and does
    // nothing while no item is shown.
    connect(box, &QCheckBox::clicked, this, [this](bool on) {
        if (m_item < 0)
            return;
        TemplateItem& it = m_tpl.items[m_item];
        it.font = WithShrinkToFit(it.font, on);
        emit itemChanged(false);
    });
}

void DesignerItemGrid::showItem(int index) {
    // Any index outside the items becomes -1, so the grid is cleared instead of reading past the
    // list.
    m_item = index >= 0 && index < m_tpl.count() ? index : -1;
    if (m_shrinkBox) {
        m_shrinkBox->setEnabled(m_item >= 0);
        m_shrinkBox->setChecked(m_item >= 0 && ShrinksToFit(m_tpl.items[m_item].font));
    }
    if (m_item < 0) {
        m_grid->clearValues();
        return;
    }
    const TemplateItem& it = m_tpl.items[m_item];
    // The shared rows' texts come first, then one text per DesignerRow in enum order, from TypeRow
    // to StatisticsRow.
    const QStringList values =
        ItemGridRows::values(it) + QStringList{ItemTypes::name(ItemTypes::index(it.type)),
                                               checkMark(it.showInput),
                                               it.calcMethod,
                                               it.relation,
                                               QString::number(it.interlockGroup),
                                               checkMark(it.showTitle),
                                               checkMark(it.printSuffix),
                                               checkMark(it.query),
                                               checkMark(it.statistics)};
    for (int r = 0; r < values.size(); ++r)
        m_grid->setValue(r, values.at(r));
}

void DesignerItemGrid::editRow(int row) {
    if (m_item < 0)
        return;
    TemplateItem& it = m_tpl.items[m_item];
    // Shared rows other than the name go to ItemGridRows::edit. It returns true only when it
    // changed the item itself (font, print flag). The editors it opens report later through
    // committed or chosen.
    if (row != NameRow && row < ItemGridRows::Count) {
        if (ItemGridRows::edit(m_window, m_grid, it, row))
            emit itemChanged(false);
        return;
    }
    switch (row) {
    case NameRow:
        m_grid->openTextEditor(row, ParameterGrid::Keys::Any);
        return;
    case ShowInputRow:
        it.showInput = !it.showInput;
        break;
    case ShowTitleRow:
        it.showTitle = !it.showTitle;
        break;
    case QueryRow:
        it.query = !it.query;
        break;
    case SuffixRow:
        it.printSuffix = !it.printSuffix;
        break;
    case StatisticsRow:
        // Only numbers can be summed.
        it.statistics = !it.statistics && ItemTypes::isSummable(it.type);
        break;
    case TypeRow:
        // The list is not editable, so the type can only be one of the listed names.
        m_grid->openComboEditor(row, ItemTypes::names(), std::min<int>(ItemTypes::index(it.type), 25), false);
        return;
    case CalcRow:
        editFormula();
        return;
    case RelationRow:
        editRelation();
        return;
    // Groups 0 to 255 cover every quint8 value, so an entry's index equals its group number and
    // the current group can be passed as the index.
    case InterlockRow: {
        QStringList groups;
        for (int g = 0; g <= 255; ++g)
            groups << QString::number(g);
        m_grid->openComboEditor(row, groups, it.interlockGroup, false);
        return;
    }
    default:
        return;
    }
    // Only the toggles reach this point; rows that open an editor return earlier and report when
    // the editor closes.
    emit itemChanged(false);
}

void DesignerItemGrid::committed(int row, const QString& text) {
    if (m_item < 0)
        return;
    TemplateItem& it = m_tpl.items[m_item];
    // An emptied cell is refused on every row, and refill puts the item's current value back.
    if (text.isEmpty()) {
        refill();
        return;
    }
    if (row == NameRow) {
        QStringList others = m_tpl.names();
        // The item's own name is dropped, so the check compares the new name only with the other
        // items' names and the reserved ones.
        others.removeAt(m_item);
        const ColumnNames::Conflict conflict = ColumnNames::conflictOf(others, text);
        if (conflict != ColumnNames::Conflict::None) {
            Prompter::instance().warning(m_window, conflict == ColumnNames::Conflict::Reserved
                                                       ? ColumnNames::reservedMessage(text)
                                                       : QStringLiteral("存在相同的子项名称 ！"));
            refill();
            return;
        }
        const QString old = it.name;
        // The new name is stored first, then the old one is handed to ForgetItemName.
        // itemChanged(true) tells the window that a rename happened.
        it.name = text;
        ForgetItemName(m_tpl, old);
        emit itemChanged(true);
        return;
    }
    // A frame that would leave the picture is not taken.
    if (!ItemGridRows::takeNumber(it, row, text, m_canvas)) {
        refill();
        return;
    }
    emit itemChanged(false);
}

void DesignerItemGrid::chosen(int row, int index, const QString& text) {
    // An index below 0 means no entry was chosen.
    if (m_item < 0 || index < 0)
        return;
    TemplateItem& it = m_tpl.items[m_item];
    // The alignment row is handled by the shared code; every other row falls through to the
    // switch.
    if (ItemGridRows::takeAlignment(it, row, index)) {
        emit itemChanged(false);
        return;
    }
    switch (row) {
    // The list index is taken as the ItemType. A new type clears the relation, the formula, the
    // suffix and the statistics flag chosen under the old type, and passes the item's name to
    // ForgetItemName.
    case TypeRow:
        it.type = static_cast<ItemType>(index);
        it.relation.clear();
        it.calcMethod.clear();
        it.printSuffix = false;
        it.statistics = false;
        ForgetItemName(m_tpl, it.name);
        break;
    case RelationRow:
        it.relation = text;
        break;
    case InterlockRow:
        // The list holds 0 to 255 in order, so the index is the group.
        it.interlockGroup = static_cast<quint8>(index);
        break;
    default:
        return;
    }
    emit itemChanged(false);
}

// Reached only from editRow after its m_item check. Nothing happens when the item takes no formula
// or when there are no entries to build one from.
void DesignerItemGrid::editFormula() {
    TemplateItem& it = m_tpl.items[m_item];
    if (!ItemRelations::takesFormula(it))
        return;
    const QStringList entries = ItemRelations::formulaEntries(m_tpl, m_item);
    if (entries.isEmpty())
        return;
    TSetCalWayForm form(m_window);
    // The form starts from the CalcRow text, which showItem filled from calcMethod.
    form.setFormula(m_grid->value(CalcRow), entries);
    if (form.exec() != QDialog::Accepted)
        return;
    it.calcMethod = form.formula();
    emit itemChanged(false);
}

void DesignerItemGrid::editRelation() {
    TemplateItem& it = m_tpl.items[m_item];
    const ItemRelations::RelationOffer offer = ItemRelations::relationOffer(m_tpl, m_item, m_columns);
    switch (offer.editor) {
    case ItemRelations::Editor::None:
        return;
    case ItemRelations::Editor::DropDown: {
        // An empty entry is appended so the relation can be cleared. For a relation that is not in
        // the list, indexOf gives -1, and the list opens with no entry chosen.
        const QStringList entries = offer.entries + QStringList{QString()};
        m_grid->openComboEditor(RelationRow, entries, entries.indexOf(it.relation), false);
        return;
    }
    case ItemRelations::Editor::TextPair:
    case ItemRelations::Editor::YearPair:
        break;
    }
    // Both pair editors need a first list; when it is empty, no window opens.
    const QStringList first = ItemRelations::pairFirstEntries(m_tpl, offer.editor);
    if (first.isEmpty())
        return;
    TYearConnectForm form(m_window);
    if (offer.editor == ItemRelations::Editor::TextPair) {
        form.setWindowTitle(QStringLiteral("文本对应关系"));
        form.firstLabel->setText(QStringLiteral("对应的名称："));
        form.secondLabel->setText(QStringLiteral("对应的子名称："));
    } else {
        form.setWindowTitle(QStringLiteral("年与月、日关系"));
        form.firstLabel->setText(QStringLiteral("对应的月名称："));
        form.secondLabel->setText(QStringLiteral("对应的日名称："));
    }
    const ItemRelations::Editor editor = offer.editor;
    // The second list is computed from the first name picked, using the template and reference
    // columns as they are at that moment.
    form.setLists(first, [this, editor](const QString& name) {
        return ItemRelations::pairSecondEntries(m_tpl, editor, name, m_columns);
    });
    if (form.exec() != QDialog::Accepted)
        return;
    // The relation is stored only on OK; a cancelled window leaves it unchanged.
    it.relation = form.relation();
    emit itemChanged(false);
}
