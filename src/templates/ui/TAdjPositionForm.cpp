/*
 * Adjusts the layout of an existing bill's template. A page grid holds margins, direction,
 * currency and background flags and placement; a list holds item names; an item grid holds the
 * selected item's values; and a canvas lets items be dragged. The constructor only builds widgets.
 * loadWorkingTemplate fills m_page, m_tpl and the input order from the working tables in the
 * Define database. Edits from the grids, list, shrink box and canvas change these in memory and go
 * through setModified and selectItem or fillItemGrid, which keep all four views in step.
 * m_selected is the shared cursor: -1 means no item, and item edits check it first. Only save
 * writes back; testPrint prints the unsaved values.
 */
#include "templates/ui/TAdjPositionForm.h"

#include "platform/ui/Prompter.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "templates/Background.h"
#include "templates/CheckPrintDefine.h"
#include "templates/InputOrder.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateStore.h"
#include "templates/ui/ItemGridRows.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/TemplateCanvas.h"
#include "templates/ui/TestPrintCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The order must match the labels passed to pageGrid->setLabels in the constructor.
enum PageRow { LeftMarginRow, TopMarginRow, DirectionRow, CurrencyRow, BackgroundRow, PlacementRow };
using namespace ItemGridRows;
// The item's place in the input order follows the shared rows.
constexpr int InputOrderRow = ItemGridRows::Count;

// A page flag is shown as the check text or as an empty cell. save reads the flag back as "cell
// not empty".
QString checkMark(bool set) {
    return set ? PageParameters::checkText() : QString();
}

} // namespace

TAdjPositionForm::TAdjPositionForm(BillStore& store, const MainItemFlag& bill, QWidget* parent)
    : TemplateEditWindow(parent), m_store(store), m_bill(bill), m_tpl(std::make_unique<BillTemplate>()) {
    setObjectName(QStringLiteral("TAdjPositionForm"));
    setWindowTitle(QStringLiteral("位置调整"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    auto* top = new QHBoxLayout;
    pageGrid = new ParameterGrid(this, 2);
    pageGrid->setObjectName(QStringLiteral("pageGrid"));
    pageGrid->setLabels(
        QString::fromUtf8("票据左空|票据顶空|打印方向|币种选择|打印背景|定位方式").split(QLatin1Char('|')));
    pageGrid->setFixedWidth(305);
    top->addWidget(pageGrid);
    itemNameList = new QListWidget(this);
    itemNameList->setObjectName(QStringLiteral("itemNameList"));
    itemNameList->setFixedWidth(233);
    top->addWidget(itemNameList);
    itemGrid = new ParameterGrid(this, 2);
    itemGrid->setObjectName(QStringLiteral("itemGrid"));
    // The first Count shared item labels, plus a last "input order" row at index InputOrderRow.
    itemGrid->setLabels(itemParameterColumns().mid(0, ItemGridRows::Count) << QStringLiteral("输入顺序"));
    itemGrid->setFixedWidth(309);
    // Only the numeric rows open their editor when a character is typed. The other rows need a
    // double-click or F2.
    itemGrid->setTypingRows({LeftRow, TopRow, WidthRow, HeightRow, SpacingRow, InputOrderRow});
    pageGrid->setTypingRows({LeftMarginRow, TopMarginRow});
    pageGrid->setAccessibleName(QStringLiteral("票据参数"));
    itemNameList->setAccessibleName(QStringLiteral("项目列表"));
    itemGrid->setAccessibleName(QStringLiteral("选中项目的参数"));
    top->addWidget(itemGrid);
    outer->addLayout(top);
    // Every row of both grids shows without scrolling; the window grows with them.
    const int gridHeight = std::max({190, pageGrid->fullHeight(), itemGrid->fullHeight()});
    for (QWidget* w : {static_cast<QWidget*>(pageGrid), static_cast<QWidget*>(itemNameList),
                       static_cast<QWidget*>(itemGrid)})
        w->setFixedHeight(gridHeight);
    setFixedSize(858, 566 + gridHeight - 190);

    adoptGridEditors(pageGrid, itemGrid);

    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette red = bar->palette();
    red.setColor(QPalette::Window, Qt::red);
    bar->setPalette(red);
    bar->setFixedHeight(4);
    outer->addWidget(bar);

    pictureScroller = new QScrollArea(this);
    pictureScroller->setAccessibleName(QStringLiteral("票样"));
    pictureScroller->setObjectName(QStringLiteral("pictureScroller"));
    // The canvas works on *m_tpl itself, so dragging an item changes the template that save
    // writes.
    canvas = new TemplateCanvas(*m_tpl, TemplateCanvas::Options{false, true});
    pictureScroller->setWidget(canvas);
    canvas->setAccessibleName(QStringLiteral("票样：拖动项目改变位置和大小"));
    outer->addWidget(pictureScroller, 1);

    auto* buttons = new QHBoxLayout;
    shrinkBox = new QCheckBox(QStringLiteral("超出时缩小字号"), this);
    shrinkBox->setObjectName(QStringLiteral("shrinkBox"));
    shrinkBox->setFocusPolicy(Qt::TabFocus);
    // Enabled only while an item is selected; fillItemGrid switches it.
    shrinkBox->setEnabled(false);
    buttons->addWidget(shrinkBox);
    buttons->addStretch();
    testPrintButton = addCommandButton(buttons, "testPrintButton", QStringLiteral("测试打印"),
                                       QKeySequence(QStringLiteral("Ctrl+P")));
    saveButton = addCommandButton(buttons, "saveButton", QStringLiteral("保  存"),
                                  QKeySequence(QStringLiteral("Ctrl+S")));
    exitButton = addCommandButton(buttons, "exitButton", QStringLiteral("退  出"));
    outer->addLayout(buttons);

    connect(testPrintButton, &QPushButton::clicked, this, &TAdjPositionForm::testPrint);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(exitButton, &QPushButton::clicked, this, &TAdjPositionForm::leave);
    connect(itemNameList, &QListWidget::currentRowChanged, this, &TAdjPositionForm::selectListedItem);
    // The setting rides in the font text, which the adjustment stores with the positions.
    connect(shrinkBox, &QCheckBox::clicked, this, [this](bool on) {
        if (m_selected < 0)
            return;
        TemplateItem& it = m_tpl->items[m_selected];
        it.font = WithShrinkToFit(it.font, on);
        setModified();
        // selectItem redraws the canvas, so the changed shrink setting shows at once.
        selectItem(m_selected);
    });
    connect(pageGrid, &ParameterGrid::valueDoubleClicked, this, &TAdjPositionForm::editPageRow);
    // Typed values and drop-down choices both reach pageCommitted as the cell's new text.
    connect(pageGrid, &ParameterGrid::textCommitted, this,
            [this](int row, const QString&, const QString& text) { pageCommitted(row, text); });
    connect(pageGrid, &ParameterGrid::entryChosen, this,
            [this](int row, int, const QString& text) { pageCommitted(row, text); });
    connect(itemGrid, &ParameterGrid::valueDoubleClicked, this, &TAdjPositionForm::editItemRow);
    connect(itemGrid, &ParameterGrid::textCommitted, this,
            [this](int row, const QString&, const QString& text) { itemCommitted(row, text); });
    connect(itemGrid, &ParameterGrid::entryChosen, this, [this](int row, int index, const QString&) {
        // takeAlignment reports whether the chosen entry changed the item. When it did not,
        // nothing is marked modified.
        if (m_selected < 0 || !ItemGridRows::takeAlignment(m_tpl->items[m_selected], row, index))
            return;
        setModified();
        selectItem(m_selected);
    });
    connect(canvas, &TemplateCanvas::pressed, this, [this] {
        // Closing the editors commits a line edit's text, so a value typed before pressing on the
        // canvas is not lost.
        pageGrid->hideEditors();
        itemGrid->hideEditors();
    });
    connect(canvas, &TemplateCanvas::itemPicked, this, [this](int index) {
        m_selected = index;
        // Signals are blocked so selectListedItem does not run again. The canvas already shows its
        // own pick, so only the grid is refilled.
        const QSignalBlocker block(itemNameList);
        itemNameList->setCurrentRow(index);
        fillItemGrid();
    });
    connect(canvas, &TemplateCanvas::itemMoved, this, [this] {
        setModified();
        fillItemGrid();
    });
}

TAdjPositionForm::~TAdjPositionForm() = default;

// Closes editors first so that no open editor commits into the freshly loaded values.
// setModified(false) comes last, so loading leaves the window unmodified.
void TAdjPositionForm::loadWorkingTemplate() {
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    const QSqlDatabase def = Database::get(Db::Define);
    m_page = readPageRow(def, BillStore::workingPageTable());
    pageGrid->setValue(LeftMarginRow, QString::number(m_page.leftMargin));
    pageGrid->setValue(TopMarginRow, QString::number(m_page.topMargin));
    // A stored direction of 0 shows the first text; any other value shows the second.
    pageGrid->setValue(DirectionRow, PageParameters::directionTexts().value(m_page.direction == 0 ? 0 : 1));
    pageGrid->setValue(CurrencyRow, checkMark(m_page.currencyChoice));
    pageGrid->setValue(BackgroundRow, checkMark(m_page.printBackground));
    pageGrid->setValue(PlacementRow, Placements::text(m_bill.placement));

    LoadTemplateItems(def, BillStore::workingItemTable(), *m_tpl);
    // The order is rebuilt from the loaded items and the bill's stored names. m_inputOrderChanged
    // stays false until the operator moves an item.
    m_inputOrder = InputOrder(items(), m_bill.inputOrder);
    m_inputOrderChanged = false;
    {
        const QSignalBlocker block(itemNameList);
        itemNameList->clear();
        itemNameList->addItems(m_tpl->names());
    }
    canvas->setPlacement(m_bill.placement);
    // The picture is found by its file name in this store's picture folder.
    canvas->setBackground(buildBackground(BillStore::resolvePicturePath(m_page.pictureFormat), m_page.width,
                                          m_page.length, canvas->dpi()));
    // The first item is selected when there is one, otherwise none.
    selectItem(m_tpl->count() > 0 ? 0 : -1);
    setModified(false);
    // Drawing errors, for example from the background, are reported once, after everything is in
    // place.
    if (!canvas->drawingError().isEmpty())
        Prompter::instance().error(this, canvas->drawingError());
}

void TAdjPositionForm::redraw() {
    canvas->redraw();
}

void TAdjPositionForm::selectItem(int index) {
    // An index out of range, including any index on an empty template, becomes -1 (no selection).
    m_selected = index >= 0 && index < m_tpl->count() ? index : -1;
    {
        const QSignalBlocker block(itemNameList);
        itemNameList->setCurrentRow(m_selected);
    }
    redraw();
    canvas->selectItem(m_selected);
    fillItemGrid();
}

void TAdjPositionForm::selectListedItem(int row) {
    if (row < 0 || row >= m_tpl->count() || row == m_selected)
        return;
    // The open editor is closed before switching. That commits its text through itemCommitted
    // while m_selected still names the old item.
    itemGrid->hideEditors();
    selectItem(row);
}

void TAdjPositionForm::fillItemGrid() {
    shrinkBox->setEnabled(m_selected >= 0);
    shrinkBox->setChecked(m_selected >= 0 && ShrinksToFit(m_tpl->items[m_selected].font));
    if (m_selected < 0) {
        itemGrid->clearValues();
        return;
    }
    const TemplateItem& it = m_tpl->items[m_selected];
    const QStringList values = ItemGridRows::values(it);
    for (int r = 0; r < values.size(); ++r)
        itemGrid->setValue(r, values.at(r));
    // Items not shown for input have no place in the order.
    const qsizetype place = m_inputOrder.indexOf(m_selected);
    // Shown 1-based. Example: index 0 in m_inputOrder shows "1".
    itemGrid->setValue(InputOrderRow, place < 0 ? QString() : QString::number(place + 1));
}

QList<TemplateItem> TAdjPositionForm::items() const {
    // Copies only the first count() entries of m_tpl->items.
    return QList<TemplateItem>(m_tpl->items.cbegin(), m_tpl->items.cbegin() + m_tpl->count());
}

void TAdjPositionForm::editPageRow(int row) {
    switch (row) {
    case LeftMarginRow:
    case TopMarginRow:
        // Margins accept digits and a leading minus, because they may be negative.
        pageGrid->openTextEditor(row, ParameterGrid::Keys::SignedDigits);
        break;
    case DirectionRow:
    case PlacementRow: {
        const QStringList entries =
            row == DirectionRow ? PageParameters::directionTexts() : Placements::texts();
        // The drop-down opens on the entry matching the shown text, or on the first entry when no
        // entry matches.
        pageGrid->openComboEditor(row, entries, std::max<int>(0, entries.indexOf(pageGrid->value(row))),
                                  false);
        break;
    }
    case CurrencyRow:
    case BackgroundRow:
        // These flags toggle on a double-click without opening any editor.
        pageGrid->setValue(row, pageGrid->value(row).isEmpty() ? PageParameters::checkText() : QString());
        setModified();
        break;
    default:
        break;
    }
}

void TAdjPositionForm::pageCommitted(int row, const QString& text) {
    pageGrid->setValue(row, text);
    setModified();
    if (row == PlacementRow) {
        // The picture shows the texts the way the bill will now print them.
        canvas->setPlacement(Placements::fromStored(int(Placements::texts().indexOf(text))));
        selectItem(m_selected);
    }
}

void TAdjPositionForm::editItemRow(int row) {
    if (m_selected < 0)
        return;
    if (row == InputOrderRow) {
        // Only items that are in the input order get the editor, and it takes at most 4 digits.
        // Other items ignore the double-click.
        if (m_inputOrder.contains(m_selected))
            itemGrid->openTextEditor(row, ParameterGrid::Keys::Digits4);
        return;
    }
    // The name stays as the bill has it.
    if (row == NameRow || !ItemGridRows::edit(this, itemGrid, m_tpl->items[m_selected], row))
        return;
    setModified();
    selectItem(m_selected);
}

void TAdjPositionForm::itemCommitted(int row, const QString& text) {
    if (m_selected < 0)
        return;
    bool ok = false;
    const int value = text.toInt(&ok);
    // An empty or non-integer text is thrown away by refilling the grid from the item.
    if (text.isEmpty() || !ok) {
        fillItemGrid();
        return;
    }
    if (row == InputOrderRow) {
        // 1 puts the item first; a number past the last puts it last.
        const QList<int> order = MovedInOrder(m_inputOrder, m_selected, value - 1);
        if (order != m_inputOrder) {
            m_inputOrder = order;
            m_inputOrderChanged = true;
            setModified();
        }
        fillItemGrid();
        return;
    }
    // A value that would put the item beyond the picture is undone.
    if (!ItemGridRows::takeNumber(m_tpl->items[m_selected], row, text, *canvas)) {
        fillItemGrid();
        return;
    }
    setModified();
    selectItem(m_selected);
}

// Reads a page-grid cell as an integer and warns with that row's label when it is not one. On
// failure *value holds 0, and callers abandon their work.
bool TAdjPositionForm::margin(int row, int* value) {
    bool ok = false;
    *value = pageGrid->value(row).trimmed().toInt(&ok);
    if (!ok) {
        Prompter::instance().warning(this,
                                     pageGrid->label(row) + QStringLiteral("必须是整数，请重新输入 ！"));
        return false;
    }
    return true;
}

void TAdjPositionForm::testPrint() {
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    CheckPrintDefine def = CheckPrintDefine::fromPage(m_page);
    // Unsaved margins and direction count; the background flag is the stored one.
    if (!margin(LeftMarginRow, &def.leftMargin) || !margin(TopMarginRow, &def.topMargin))
        return;
    // Any text other than the first direction text counts as landscape, including a text that
    // matches none.
    def.landscape = PageParameters::directionTexts().indexOf(pageGrid->value(DirectionRow)) != 0;
    def.placement = canvas->placement();
    for (int i = 0; i < m_tpl->count(); ++i)
        def.items << m_tpl->items[i];
    runTestPrint(this, def, canvas->background(), canvas->dpi());
}

bool TAdjPositionForm::save() {
    // Editors are closed first so that a value still being typed is committed and counted by
    // modified().
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    if (!modified())
        return true;
    PageParameters page = m_page;
    // Both margins are checked before anything is written, so a bad margin writes nothing.
    if (!margin(LeftMarginRow, &page.leftMargin) || !margin(TopMarginRow, &page.topMargin))
        return false;
    page.direction =
        std::max<int>(0, PageParameters::directionTexts().indexOf(pageGrid->value(DirectionRow)));
    page.currencyChoice = !pageGrid->value(CurrencyRow).isEmpty();
    page.printBackground = !pageGrid->value(BackgroundRow).isEmpty();
    const Placement placement =
        Placements::fromStored(int(Placements::texts().indexOf(pageGrid->value(PlacementRow))));
    // A bill whose order was never changed keeps following its items' positions.
    const QStringList inputOrder =
        m_inputOrderChanged ? InputOrderNames(items(), m_inputOrder) : m_bill.inputOrder;
    const bool saved = guarded(this, [&] {
        const QSqlDatabase def = Database::get(Db::Define);
        {
            Sql::Transaction tx(def);
            writePageRow(def, BillStore::workingPageTable(), page);
            // Items with key -1 are not written to the item table.
            for (int i = 0; i < m_tpl->count(); ++i)
                if (m_tpl->items[i].key != -1)
                    WriteItemRow(def, BillStore::workingItemTable(), m_tpl->items[i], true);
            // The Define transaction is committed in its own scope before the bill store's
            // transaction starts.
            tx.commit();
        }
        // One transaction in the bill store: the bill holds either all new values or its old ones.
        Sql::Transaction tx(Database::get(Db::Bill));
        m_store.storeWorkingTemplate(m_bill);
        m_store.setPlacement(m_bill, placement);
        m_store.setInputOrder(m_bill, inputOrder);
        tx.commit();
    });
    // When guarded reports failure, m_bill, m_page and the modified state keep their old values,
    // so the operator can try again.
    if (!saved)
        return false;
    // The in-memory bill takes the saved placement and order only after both transactions
    // succeeded.
    m_bill.placement = placement;
    m_bill.inputOrder = inputOrder;
    m_page = page;
    setModified(false);
    return true;
}

void TAdjPositionForm::leave() {
    // Closing the editors commits an open line edit before the window is rejected.
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    reject();
}
