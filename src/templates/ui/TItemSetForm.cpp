/*
 * The main template designer window: a page parameter tab, an item tab with a name list and a
 * parameter grid, command buttons, and a scrolling canvas that draws the template over its
 * background picture. loadWorkingTemplate reads the working page and item tables of the Define
 * database into m_page and m_tpl. The canvas and the DesignerItemGrid both work on that same
 * BillTemplate, so an edit made in one shows in the other. The selection m_selected is kept in
 * step across the name list, canvas and item grid, mostly through selectItem, and m_filling mutes
 * the list's row signal while code moves the row. save writes the page row and items in one
 * transaction and then the definition file at m_path. mayClose offers to save, removes a picture
 * taken out of the definition file and empties the working tables.
 */
#include "templates/ui/TItemSetForm.h"

#include "store/ColumnNames.h"

#include "platform/AppPaths.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/TStringInputForm.h"
#include "store/BillStore.h"
#include "store/ColumnNames.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "templates/Background.h"
#include "templates/BillDefineFile.h"
#include "templates/CanvasEditing.h"
#include "templates/CheckPrintDefine.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateStore.h"
#include "templates/TextAlignment.h"
#include "templates/ui/DesignerItemGrid.h"
#include "templates/ui/PageGridEditors.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/TAttrChangForm.h"
#include "templates/ui/TemplateCanvas.h"
#include "templates/ui/TestPrintCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

using PageRow = PageParameters::GridRow;

namespace {

// A 4-pixel red strip that separates the parameter area from the picture.
QWidget* redBar(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::red);
    w->setPalette(pal);
    w->setFixedHeight(4);
    return w;
}

// ceil(p * 254 / dpi) for a measured length in pixels.
int tenthsUp(int p, int dpi) {
    // There are 254 tenths of a millimetre per inch. For example, 100 pixels at 96 dpi is (25400 +
    // 95) / 96 = 265, which is 264.58 rounded up. The qint64 keeps the product from overflowing.
    return static_cast<int>((qint64(p) * 254 + dpi - 1) / dpi);
}

const QString kFull = QStringLiteral("子项数目已达到500个，不能再添加子项 ！");

} // namespace

TItemSetForm::TItemSetForm(BillStore& store, QWidget* parent)
    : TemplateEditWindow(parent), m_store(store), m_tpl(std::make_unique<BillTemplate>()) {
    setObjectName(QStringLiteral("TItemSetForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    auto* top = new QHBoxLayout;
    parameterTabs = new QTabWidget(this);
    parameterTabs->setObjectName(QStringLiteral("parameterTabs"));
    auto* tab1 = new QWidget(parameterTabs);
    tab1->setObjectName(QStringLiteral("pageTab"));
    auto* tab1Layout = new QVBoxLayout(tab1);
    pageGrid = new ParameterGrid(tab1, 6);
    pageGrid->setObjectName(QStringLiteral("pageGrid"));
    pageGrid->setLabels(pageGridLabels());
    tab1Layout->addWidget(pageGrid);
    parameterTabs->addTab(tab1, QStringLiteral("页面参数"));

    auto* tab2 = new QWidget(parameterTabs);
    tab2->setObjectName(QStringLiteral("itemTab"));
    auto* tab2Layout = new QHBoxLayout(tab2);
    auto* names = new QVBoxLayout;
    names->addWidget(new QLabel(QStringLiteral("子项名称"), tab2));
    itemNameList = new QListWidget(tab2);
    itemNameList->setObjectName(QStringLiteral("itemNameList"));
    names->addWidget(itemNameList);
    tab2Layout->addLayout(names, 2);
    auto* params = new QVBoxLayout;
    params->addWidget(new QLabel(QStringLiteral("子项对应参数"), tab2));
    itemGrid = new ParameterGrid(tab2, 6);
    itemGrid->setObjectName(QStringLiteral("itemGrid"));
    itemGrid->setLabels(itemParameterColumns());
    params->addWidget(itemGrid);
    tab2Layout->addLayout(params, 3);
    parameterTabs->addTab(tab2, QStringLiteral("子项参数"));
    // Both grids show every row without scrolling; the picture takes the height that is left.
    pageGrid->setMinimumHeight(pageGrid->fullHeight());
    itemGrid->setMinimumHeight(itemGrid->fullHeight());
    tab2Layout->setContentsMargins(4, 4, 4, 4);
    tab1Layout->setContentsMargins(4, 4, 4, 4);
    top->addWidget(parameterTabs, 1);

    adoptGridEditors(pageGrid, itemGrid);
    pageGrid->setAccessibleName(QStringLiteral("票据参数"));
    itemGrid->setAccessibleName(QStringLiteral("子项对应参数"));

    auto* buttons = new QVBoxLayout;
    addItemButton = addCommandButton(buttons, "addItemButton", QStringLiteral("添加子项"),
                                     QKeySequence(QStringLiteral("Ctrl+Ins")));
    deleteItemButton = addCommandButton(buttons, "deleteItemButton", QStringLiteral("删除子项"),
                                        QKeySequence(QStringLiteral("Ctrl+Del")));
    testPrintButton = addCommandButton(buttons, "testPrintButton", QStringLiteral("测试打印"),
                                       QKeySequence(QStringLiteral("Ctrl+P")));
    saveButton = addCommandButton(buttons, "saveButton", QStringLiteral("保  存"),
                                  QKeySequence(QStringLiteral("Ctrl+S")));
    saveAsButton = addCommandButton(buttons, "saveAsButton", QStringLiteral("另存为..."),
                                    QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    exitButton = addCommandButton(buttons, "exitButton", QStringLiteral("退  出"));
    shrinkBox = new QCheckBox(QStringLiteral("超出时缩小字号"), this);
    shrinkBox->setObjectName(QStringLiteral("shrinkBox"));
    shrinkBox->setFocusPolicy(Qt::TabFocus);
    shrinkBox->setEnabled(false);
    buttons->addWidget(shrinkBox);
    buttons->addStretch();
    top->addLayout(buttons);
    outer->addLayout(top);
    outer->addWidget(redBar(this));

    pictureScroller = new QScrollArea(this);
    pictureScroller->setAccessibleName(QStringLiteral("票样"));
    pictureScroller->setObjectName(QStringLiteral("pictureScroller"));
    canvas = new TemplateCanvas(*m_tpl, TemplateCanvas::Options{true, false});
    pictureScroller->setWidget(canvas);
    outer->addWidget(pictureScroller, 1);
    pictureScroller->setMinimumHeight(180);
    // The width is fixed at 843. The height is 619, or more when the layout's minimum needs it.
    setFixedSize(843, std::max(619, outer->minimumSize().height()));

    connect(addItemButton, &QPushButton::clicked, this, &TItemSetForm::addItem);
    connect(deleteItemButton, &QPushButton::clicked, this, &TItemSetForm::deleteItem);
    connect(exitButton, &QPushButton::clicked, this, &TItemSetForm::leave);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(testPrintButton, &QPushButton::clicked, this, &TItemSetForm::testPrint);
    connect(saveAsButton, &QPushButton::clicked, this, &TItemSetForm::saveAs);
    // m_filling is set whenever code moves the row itself, so only the operator's row changes
    // select an item here.
    connect(itemNameList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling)
            selectListedItem(row);
    });
    connect(itemNameList, &QListWidget::itemDoubleClicked, this, [this] { renameItem(); });
    connect(pageGrid, &ParameterGrid::valueDoubleClicked, this, &TItemSetForm::editPageRow);
    connect(pageGrid, &ParameterGrid::textCommitted, this, &TItemSetForm::pageCommitted);
    // A chosen entry goes through pageCommitted with the value from before the edit, as typed text
    // does.
    connect(pageGrid, &ParameterGrid::entryChosen, this, [this](int row, int, const QString& text) {
        pageCommitted(row, pageGrid->valueBeforeEdit(), text);
    });
    m_itemGrid = new DesignerItemGrid(this, itemGrid, *m_tpl, *canvas);
    m_itemGrid->setShrinkBox(shrinkBox);
    // A rename changes the list's texts, so the list is refilled first. selectItem then redraws
    // and shows the item again.
    connect(m_itemGrid, &DesignerItemGrid::itemChanged, this, [this](bool renamed) {
        setModified();
        if (renamed)
            fillNameList();
        selectItem(m_selected);
    });
    // Pressing on the picture closes both grids' editors.
    connect(canvas, &TemplateCanvas::pressed, this, [this] {
        pageGrid->hideEditors();
        itemGrid->hideEditors();
    });
    // The canvas has already selected the item. Moving the list row under m_filling keeps
    // selectListedItem from running a second time.
    connect(canvas, &TemplateCanvas::itemPicked, this, [this](int index) {
        m_selected = index;
        m_filling = true;
        itemNameList->setCurrentRow(index);
        m_filling = false;
        m_itemGrid->showItem(m_selected);
    });
    connect(canvas, &TemplateCanvas::itemMoved, this, [this] {
        setModified();
        m_itemGrid->showItem(m_selected);
    });
    // Releasing a rubber band over the picture opens the group change dialog for the items inside
    // it.
    connect(canvas, &TemplateCanvas::bandReleased, this, &TItemSetForm::applyGroup);

    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    // SimSun 9 points is the first font offered by the group dialog. After that, each accepted
    // group change keeps its own font.
    m_lastFont = font;
}

TItemSetForm::~TItemSetForm() = default;

// The order matters: the page grid is filled before rebuildBackground reads the picture and size
// from it, and the items are loaded before the list and the selection.
void TItemSetForm::loadWorkingTemplate() {
    setWindowTitle(QStringLiteral("票据设置--") + m_path);
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    m_storedPicture = false;
    m_store.reloadTypeNames();
    const QSqlDatabase def = Database::get(Db::Define);
    m_itemGrid->setReferenceColumns(ItemRelations::ReferenceColumns::fromDefineDatabase());
    m_page = readPageRow(def, BillStore::workingPageTable());
    // The type index is resolved against the reloaded names. Unlike the new-template dialog, this
    // window does not write it back to the table.
    m_page.typeIndex = resolveTypeIndex(m_store, m_page);
    const QStringList texts = m_page.gridTexts(m_store.typeNames());
    for (int r = 0; r < texts.size(); ++r)
        pageGrid->setValue(r, texts.at(r));
    showPlacement(pageGrid, m_placement);
    canvas->setPlacement(m_placement);
    // An empty picture file with a set format means the picture is kept in the definition file.
    if (m_page.pictureFile.isEmpty() && !m_page.pictureFormat.isEmpty())
        m_storedPicture = true;

    LoadTemplateItems(def, BillStore::workingItemTable(), *m_tpl);
    fillNameList();
    // The first item is selected, or none when the template has no items.
    m_selected = m_tpl->count() > 0 ? 0 : -1;
    rebuildBackground();
    selectItem(m_selected);
    // The window is marked unmodified only after all loading steps.
    setModified(false);
    // A drawing failure is reported once, after the whole template is loaded.
    if (!canvas->drawingError().isEmpty())
        Prompter::instance().error(this, canvas->drawingError());
}

// --- the name list and the picture ---

void TItemSetForm::fillNameList() {
    // Clearing and refilling the list moves its current row. m_filling stops that from selecting
    // items.
    m_filling = true;
    itemNameList->clear();
    itemNameList->addItems(m_tpl->names());
    m_filling = false;
}

void TItemSetForm::selectItem(int index) {
    // An index outside the template becomes -1; for example, after the only item is deleted,
    // min(0, -1) selects nothing.
    m_selected = index >= 0 && index < m_tpl->count() ? index : -1;
    m_filling = true;
    itemNameList->setCurrentRow(m_selected);
    m_filling = false;
    redraw();
    canvas->selectItem(m_selected);
    m_itemGrid->showItem(m_selected);
}

void TItemSetForm::editItemRow(int row) {
    m_itemGrid->editRow(row);
}

void TItemSetForm::selectListedItem(int row) {
    // Rows outside the template are ignored, such as the -1 sent when the list is cleared.
    if (row < 0 || row >= m_tpl->count())
        return;
    // Only the selection changes, so the picture is not redrawn.
    itemGrid->hideEditors();
    m_selected = row;
    canvas->selectItem(row);
    m_itemGrid->showItem(m_selected);
}

// The picture is chosen in this order: the grid's picture row, then the stored format text when it
// names an existing file, then BillStore's resolution of that text.
QString TItemSetForm::picturePath() const {
    const QString chosen = pageGrid->value(PageRow::PictureRow);
    if (!chosen.isEmpty())
        return chosen;
    if (QFileInfo(m_page.pictureFormat).isFile())
        return m_page.pictureFormat;
    return BillStore::resolvePicturePath(m_page.pictureFormat);
}

int TItemSetForm::pageNumber(int row) const {
    // The trimmed cell text as a number. A text that is not a number gives 0.
    return pageGrid->value(row).trimmed().toInt();
}

void TItemSetForm::rebuildBackground() {
    // The background is built from the picture and the page size in tenths of a millimetre, at the
    // canvas's resolution.
    canvas->setBackground(buildBackground(picturePath(), pageNumber(PageRow::WidthRow),
                                          pageNumber(PageRow::LengthRow), canvas->dpi()));
    redraw();
}

void TItemSetForm::redraw() {
    canvas->redraw();
}

// --- the page grid ---

void TItemSetForm::editPageRow(int row) {
    if (row == PageRow::PictureRow) {
        guarded(this, [this] { choosePicture(); });
        return;
    }
    // The window is marked modified only when openPageCellEditor returns true.
    if (openPageCellEditor(pageGrid, row, m_store.typeNames()))
        setModified();
}

void TItemSetForm::choosePicture() {
    // A cancelled choice changes nothing.
    if (!choosePagePicture(this, pageGrid, false))
        return;
    // A file picked from disk replaces the picture kept in the definition file.
    m_storedPicture = false;
    setModified();
    rebuildBackground();
}

void TItemSetForm::pageCommitted(int row, const QString& before, const QString& text) {
    guarded(this, [&] {
        switch (row) {
        case PageRow::TypeRow: {
            const QString name = text.trimmed();
            if (name.isEmpty()) {
                // An empty type name brings back the earlier value, and the window is not marked
                // modified.
                pageGrid->setValue(row, before);
                return;
            }
            m_store.ensureType(name);
            pageGrid->setValue(row, name);
            break;
        }
        case PageRow::DirectionRow:
            if (!PageParameters::directionTexts().contains(text))
                return;
            pageGrid->setValue(row, text);
            break;
        case kPlacementRow:
            // An unknown or unchanged placement does nothing. A new one redraws the picture and
            // selects the same item again.
            if (!Placements::texts().contains(text) || text == before)
                return;
            pageGrid->setValue(row, text);
            // The picture shows the texts the way the template will now print them.
            canvas->setPlacement(placementShown(pageGrid));
            redraw();
            canvas->selectItem(m_selected);
            break;
        case PageRow::WidthRow:
        case PageRow::LengthRow: {
            bool ok = false;
            const int value = text.toInt(&ok);
            // A width or length that is not a number is ignored.
            if (text.isEmpty() || !ok)
                return;
            const int old = before.trimmed().toInt();
            pageGrid->setValue(row, text);
            // Items are fitted only when the page does not grow; for example, 2000 to 1800 fits
            // them, while 1800 to 2000 only rebuilds the background.
            if (value <= old)
                fitItemsToPage(*m_tpl, row == PageRow::WidthRow, value);
            rebuildBackground();
            canvas->selectItem(m_selected);
            m_itemGrid->showItem(m_selected);
            break;
        }
        default:
            pageGrid->setValue(row, text);
            break;
        }
        // Reached by every accepted commit. The early returns above skip it.
        setModified();
    });
}

// --- adding, deleting, renaming, group changes ---

void TItemSetForm::addItem() {
    // A full template is refused before any name is asked for.
    if (m_tpl->isFull()) {
        Prompter::instance().warning(this, kFull);
        return;
    }
    QString name;
    // The dialog repeats until a name has no conflict. Cancelling or an empty name leaves without
    // adding anything, and each new prompt shows the last name typed.
    for (;;) {
        const std::optional<QString> typed = TStringInputForm::ask(
            this, QStringLiteral("添加子项名称"), QStringLiteral("输入新的子项名称："), name);
        if (!typed || typed->isEmpty())
            return;
        name = *typed;
        const ColumnNames::Conflict conflict = ColumnNames::conflictOf(m_tpl->names(), name);
        if (conflict == ColumnNames::Conflict::None)
            break;
        Prompter::instance().warning(this, conflict == ColumnNames::Conflict::Reserved
                                               ? ColumnNames::reservedMessage(name) +
                                                     QStringLiteral("\r\n请重新输入")
                                               : QStringLiteral("存在相同的子项名称！\r\n请重新输入"));
    }
    TemplateItem item = TemplateItem::newItem(name);
    // With an item selected, the new item takes its size and sits 10 tenths, 1 mm, to the right of
    // it and below it.
    if (m_selected >= 0) {
        const TemplateItem& beside = m_tpl->items[m_selected];
        item.left = beside.left + 10;
        item.top = beside.top + 10;
        item.width = beside.width;
        item.height = beside.height;
    } else {
        // As large as the name in SimSun 11 points.
        const int dpi = canvas->dpi();
        QImage measure(1, 1, QImage::Format_RGB32);
        setImageDpi(measure, dpi);
        QFont font(QStringLiteral("宋体"));
        font.setPointSize(11);
        const QFontMetricsF fm(font, &measure);
        item.width = tenthsUp(qRound(fm.horizontalAdvance(PreviewText(item))), dpi);
        item.height = tenthsUp(qRound(fm.height()), dpi);
    }
    const int index = m_tpl->append(item);
    fillNameList();
    setModified();
    selectItem(index);
}

void TItemSetForm::deleteItem() {
    if (m_selected < 0)
        return;
    const QString name = m_tpl->items[m_selected].name;
    if (!Prompter::instance().question(this,
                                       QStringLiteral("确认要删除子项目：") + name + QStringLiteral(" 吗 ?")))
        return;
    // The same position is selected again, or the new last item; for example, deleting index 4 of
    // 5 selects 3, and deleting the only item selects none.
    const int position = m_selected;
    RemoveItem(*m_tpl, position);
    fillNameList();
    setModified();
    selectItem(std::min(position, m_tpl->count() - 1));
}

void TItemSetForm::renameItem() {
    // The list's current row is used, not m_selected.
    const int index = itemNameList->currentRow();
    if (index < 0 || index >= m_tpl->count())
        return;
    const QString old = m_tpl->items[index].name;
    QStringList others = m_tpl->names();
    others.removeAt(index);
    QString name = old;
    for (;;) {
        const std::optional<QString> typed = TStringInputForm::ask(
            this, QStringLiteral("修改子项名称"), QStringLiteral("输入新的子项名称："), name);
        if (!typed || typed->isEmpty() || *typed == old)
            return;
        name = *typed;
        const ColumnNames::Conflict conflict = ColumnNames::conflictOf(others, name);
        if (conflict == ColumnNames::Conflict::None)
            break;
        Prompter::instance().warning(this, conflict == ColumnNames::Conflict::Reserved
                                               ? ColumnNames::reservedMessage(name) +
                                                     QStringLiteral("\r\n请重新输入")
                                               : QStringLiteral("存在相同的子项名称 ！\r\n请重新输入"));
    }
    m_tpl->items[index].name = name;
    ForgetItemName(*m_tpl, old);
    fillNameList();
    // A new name is a change like any other; it must not be lost on closing.
    setModified();
    selectItem(index);
}

void TItemSetForm::applyGroup(const PixelRect& band) {
    // The last font goes in, and it is read back only when the dialog is accepted.
    TAttrChangForm form(this);
    form.setLastFont(m_lastFont);
    if (form.exec() != QDialog::Accepted)
        return;
    m_lastFont = form.lastFont();
    const CanvasEditing::GroupChange change = form.change();
    const CanvasEditing::GroupResult result = CanvasEditing::applyGroupChange(*m_tpl, band, change);
    // Copying or deleting changes the item count, so the list is refilled and the selection is
    // clamped; for example, 10 items with index 8 selected, less 3 deleted, gives index 6. It may
    // now point at a different item.
    if (change.action != CanvasEditing::GroupChange::Change) {
        fillNameList();
        m_selected = std::min(m_selected, m_tpl->count() - 1);
        m_filling = true;
        itemNameList->setCurrentRow(m_selected);
        m_filling = false;
    }
    // Group changes are changes like any other; they must not be lost on closing.
    setModified();
    redraw();
    m_itemGrid->showItem(m_selected);
    // Copies beyond the 500-item limit are reported with their number.
    if (result.notCopied > 0)
        Prompter::instance().warning(
            this, QStringLiteral("子项数目已达到500个，有%1个子项未能拷贝 ！").arg(result.notCopied));
}

// --- saving, printing, closing ---

bool TItemSetForm::save() {
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    const bool stored = guarded(this, [this] {
        QStringList texts;
        for (int r = 0; r < pageGrid->rowCount(); ++r)
            texts << pageGrid->value(r);
        PageParameters page = m_page;
        page.setGridTexts(texts, m_store.typeNames());
        // A picture taken from disk gets its format from the file's suffix in lower case, with a
        // dot; for example, bill.JPG gives ".jpg", and a file without a suffix gives an empty
        // format.
        if (!m_storedPicture) {
            const QString suffix = QFileInfo(page.pictureFile).suffix();
            page.pictureFormat = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
        }
        // The selection is remembered by name and found again after the items are written and the
        // list is refilled.
        const QString selectedName = m_selected >= 0 ? m_tpl->items[m_selected].name : QString();
        const QSqlDatabase def = Database::get(Db::Define);
        {
            // The page row and the items are written in one transaction. m_page takes the new
            // values only after the commit.
            Sql::Transaction tx(def);
            writePageRow(def, BillStore::workingPageTable(), page);
            SaveTemplateItems(def, BillStore::workingItemTable(), *m_tpl);
            tx.commit();
        }
        m_page = page;
        fillNameList();
        selectItem(selectedName.isEmpty() ? -1 : m_tpl->indexOfName(selectedName));
    });
    if (!stored)
        return false;
    QString error;
    const Placement placement = placementShown(pageGrid);
    // When the definition file cannot be written, the error is shown, the window stays modified
    // and save returns false.
    if (!BillDefineFile::write(m_path, &error, placement)) {
        Prompter::instance().error(this, error);
        return false;
    }
    // The placement is recorded only once the file holds it.
    m_placement = placement;
    setModified(false);
    return true;
}

void TItemSetForm::saveAs() {
    FileDialogSpec spec;
    spec.title = QStringLiteral("票据定义文件另保存为");
    spec.filter = QStringLiteral("票据定义文件(*.BDF)");
    spec.defaultSuffix = QStringLiteral("BDF");
    spec.fileName = m_path;
    const QString path = Prompter::instance().saveFile(this, spec);
    if (path.isEmpty())
        return;
    // Declining to overwrite leaves the path as it was.
    if (QFileInfo::exists(path) &&
        !Prompter::instance().question(this, QStringLiteral("存在同名文件，需要覆盖吗 ？")))
        return;
    // The new path is taken before saving, so it stays in use even if the save then fails.
    m_path = path;
    setWindowTitle(QStringLiteral("票据设置--") + m_path);
    save();
}

void TItemSetForm::testPrint() {
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    // A fresh PageParameters is built from the grid, not from m_page, so unsaved edits are
    // printed. The items follow in template order.
    CheckPrintDefine def;
    const bool ready = guarded(this, [&] {
        QStringList texts;
        for (int r = 0; r < pageGrid->rowCount(); ++r)
            texts << pageGrid->value(r);
        PageParameters page;
        page.setGridTexts(texts, m_store.typeNames());
        def = CheckPrintDefine::fromPage(page);
        def.placement = placementShown(pageGrid);
    });
    if (!ready)
        return;
    for (int i = 0; i < m_tpl->count(); ++i)
        def.items << m_tpl->items[i];
    // The test print uses the canvas's current background and resolution.
    runTestPrint(this, def, canvas->background(), canvas->dpi());
}

void TItemSetForm::leave() {
    reject();
}

// Returns false only when the operator chose to save and the save failed. Declining the question
// drops the changes.
bool TItemSetForm::mayClose() {
    pageGrid->hideEditors();
    itemGrid->hideEditors();
    if (modified() && Prompter::instance().question(this, QStringLiteral("已经修改了设置，需要保存吗 ？")) &&
        !save())
        return false; // a failed save keeps the design open rather than losing it
    guarded(this, [] {
        const QSqlDatabase def = Database::get(Db::Define);
        // The picture taken out of the definition file lives only as long as the design.
        const QString picture = readPageRow(def, BillStore::workingPageTable()).pictureFormat;
        // The picture is removed only when it is a file inside the picture directory.
        if (!picture.isEmpty() && QFileInfo(picture).isFile() &&
            QFileInfo(picture).absoluteDir() == QDir(AppPaths::pictureDir()))
            QFile::remove(picture);
        // Both working tables are emptied in one transaction, so the next load starts from
        // nothing.
        Sql::Transaction tx(def);
        Sql::emptyTable(def, BillStore::workingPageTable());
        Sql::emptyTable(def, BillStore::workingItemTable());
        tx.commit();
    });
    setModified(false);
    return true;
}
