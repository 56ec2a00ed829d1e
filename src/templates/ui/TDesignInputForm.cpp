/*
 * A modal dialog that gathers the page parameters of a template about to be designed. On every
 * show, fillDefaults reads the working page table: when it is empty it offers the first type name
 * and the first direction, otherwise it shows the stored row. Cell edits pass through
 * textCommitted, which checks the type, direction and placement rows. A scan can fill in the
 * picture, width and length and stage items. confirm checks the required rows, writes the page row
 * and any staged scan items inside guarded, then records the chosen placement and accepts.
 */
#include "templates/ui/TDesignInputForm.h"

#include "platform/AppPaths.h"
#include "platform/ui/Prompter.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "templates/TemplateStore.h"
#include "templates/ui/PageGridEditors.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/ScanProposalDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Row = PageParameters::GridRow;

namespace {
// Appends the items to the working template, a name already taken getting a number.
void addScanItems(const QList<TemplateItem>& items) {
    // The working items are read from the Define database, the new ones are appended, and the
    // whole list is written back.
    const QSqlDatabase def = Database::get(Db::Define);
    auto tpl = std::make_unique<BillTemplate>();
    LoadTemplateItems(def, BillStore::workingItemTable(), *tpl);
    for (TemplateItem item : items) {
        const QString base = item.name;
        // The number is added to the unchanged base, so a taken "金额" becomes "金额2", then "金额3",
        // never "金额23".
        for (int n = 2; tpl->indexOfName(item.name) >= 0; ++n)
            item.name = base + QString::number(n);
        // The first item that append refuses ends the loop, so that item and all later ones are
        // left out. The items appended before it are still saved.
        if (tpl->append(item) < 0)
            break;
    }
    SaveTemplateItems(def, BillStore::workingItemTable(), *tpl);
}
} // namespace

TDesignInputForm::TDesignInputForm(BillStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("TDesignInputForm"));
    setWindowTitle(QStringLiteral("票据设计"));
    setModal(true);
    setFixedSize(519, 255);
    auto* layout = new QHBoxLayout(this);
    // Narrow margins leave the fixed window room for all eleven rows of 22 pixels.
    layout->setContentsMargins(6, 4, 6, 4);
    pageGrid = new ParameterGrid(this, 2);
    pageGrid->setObjectName(QStringLiteral("pageGrid"));
    QFont gridFont(QStringLiteral("宋体"));
    gridFont.setPixelSize(14);
    pageGrid->setFont(gridFont);
    pageGrid->setLabels(pageGridLabels(), true);
    pageTextEditor = pageGrid->edit();
    pageChoiceEditor = pageGrid->combo();
    pageTextEditor->setObjectName(QStringLiteral("pageTextEditor"));
    pageChoiceEditor->setObjectName(QStringLiteral("pageChoiceEditor"));
    layout->addWidget(pageGrid, 1);
    pageGrid->setAccessibleName(QStringLiteral("新票据的参数"));
    // Only these rows take text typed straight into the cell.
    pageGrid->setTypingRows(
        {Row::TypeRow, Row::NameRow, Row::WidthRow, Row::LengthRow, Row::LeftMarginRow, Row::TopMarginRow});

    auto* side = new QVBoxLayout;
    auto* unit = new QLabel(QStringLiteral("单位:0.1毫米"), this);
    QFont bold = unit->font();
    bold.setBold(true);
    unit->setFont(bold);
    QPalette red = unit->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    unit->setPalette(red);
    side->addWidget(unit);
    side->addStretch();
    auto* scan = new QPushButton(QStringLiteral("从扫描件识别"), this);
    scan->setObjectName(QStringLiteral("scanButton"));
    scan->setAutoDefault(false);
    side->addWidget(scan);
    auto* ok = new QPushButton(QStringLiteral("确  认"), this);
    auto* cancel = new QPushButton(QStringLiteral("退  出"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    cancel->setObjectName(QStringLiteral("exitButton"));
    // Enter confirms once no cell is being edited (an open editor takes Enter itself); Esc leaves.
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    side->addWidget(ok);
    side->addWidget(cancel);
    layout->addLayout(side);

    connect(scan, &QPushButton::clicked, this, &TDesignInputForm::proposeFromScan);
    connect(ok, &QPushButton::clicked, this, &TDesignInputForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &TDesignInputForm::leave);
    connect(pageGrid, &ParameterGrid::valueDoubleClicked, this, &TDesignInputForm::editPageRow);
    connect(pageGrid, &ParameterGrid::textCommitted, this, &TDesignInputForm::textCommitted);
    // A chosen entry passes through the same checks as typed text, with the value from before the
    // edit as the fallback.
    connect(pageGrid, &ParameterGrid::entryChosen, this, [this](int row, int, const QString& text) {
        textCommitted(row, pageGrid->valueBeforeEdit(), text);
    });
}

void TDesignInputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loading runs inside guarded, so a failure is dealt with there and does not escape the show
    // event.
    guarded(this, [this] { fillDefaults(); });
}

void TDesignInputForm::fillDefaults() {
    pageGrid->hideEditors();
    pageGrid->clearValues();
    // The flag is cleared on every show and set again only when the loaded row keeps its picture
    // in the definition file.
    m_storedPicture = false;
    // The type names are reloaded before any type is shown or resolved.
    m_store.reloadTypeNames();
    const QSqlDatabase def = Database::get(Db::Define);
    const QString table = BillStore::workingPageTable();
    // The placement is shown before the early return, so a new definition file is offered
    // m_placement as well.
    showPlacement(pageGrid, m_placement);
    // An empty page table means a new definition file: default parameters, the first type name and
    // the first direction.
    if (Sql::rowCount(def, table) == 0) {
        m_page = PageParameters();
        pageGrid->setValue(Row::TypeRow, m_store.typeNames().value(0));
        pageGrid->setValue(Row::DirectionRow, PageParameters::directionTexts().at(0));
        return;
    }
    m_page = readPageRow(def, table);
    const int stored = m_page.typeIndex;
    m_page.typeIndex = resolveTypeIndex(m_store, m_page);
    QStringList texts = m_page.gridTexts(m_store.typeNames());
    for (QString& t : texts)
        t = t.trimmed();
    // The picture kept in the definition file stands for an empty 图形文件.
    if (m_page.pictureFile.trimmed().isEmpty() && !m_page.pictureFormat.isEmpty())
        m_storedPicture = true;
    for (int r = 0; r < texts.size(); ++r)
        pageGrid->setValue(r, r == Row::CurrencyRow || r == Row::BackgroundRow
                                  ? (texts.at(r).isEmpty() ? QString() : PageParameters::checkText())
                                  : texts.at(r));
    if (m_page.typeIndex != stored)
        Sql::exec(def,
                  QStringLiteral("UPDATE %1 SET %2=? WHERE rowid=?")
                      .arg(Sql::q(table), Sql::q(QStringLiteral("票据类型"))),
                  {m_page.typeIndex, Sql::rowIdAt(def, table, 0)});
}

void TDesignInputForm::editPageRow(int row) {
    // The picture row opens a file chooser instead of a cell editor.
    if (row == Row::PictureRow) {
        guarded(this, [this] { choosePicture(); });
        return;
    }
    openPageCellEditor(pageGrid, row, m_store.typeNames());
}

void TDesignInputForm::textCommitted(int row, const QString& before, const QString& text) {
    guarded(this, [&] {
        // An empty type name brings back the value from before the edit. A non-empty name is
        // passed to ensureType before it is shown.
        if (row == Row::TypeRow) {
            const QString name = text.trimmed();
            if (name.isEmpty()) {
                pageGrid->setValue(row, before);
                return;
            }
            m_store.ensureType(name);
            pageGrid->setValue(row, name);
        } else if (row == Row::DirectionRow) {
            // Direction and placement accept only their listed texts. Any other text brings back
            // the previous value.
            pageGrid->setValue(row, PageParameters::directionTexts().contains(text) ? text : before);
        } else if (row == kPlacementRow) {
            pageGrid->setValue(row, Placements::texts().contains(text) ? text : before);
        } else {
            pageGrid->setValue(row, text);
        }
    });
}

// A chosen file replaces any picture kept in the definition file, so the stored-picture flag is
// cleared.
void TDesignInputForm::choosePicture() {
    // A new template without a size takes the picture's.
    if (choosePagePicture(this, pageGrid, true))
        m_storedPicture = false;
}

void TDesignInputForm::confirm() {
    pageGrid->hideEditors();
    // The required rows run from TypeRow to LengthRow in enum order. The picture row is skipped
    // while the definition file already holds a picture.
    for (int r = Row::TypeRow; r <= Row::LengthRow; ++r) {
        if (r == Row::PictureRow && m_storedPicture)
            continue;
        if (pageGrid->value(r).trimmed().isEmpty()) {
            Prompter::instance().warning(
                this, QStringLiteral("必须设置 票据类型、票据名称、图形文件、票据宽、票据长"));
            return;
        }
    }
    // When the write fails, written is false and the dialog stays open with the operator's values.
    const bool written = guarded(this, [this] {
        QStringList texts;
        for (int r = 0; r < pageGrid->rowCount(); ++r)
            texts << pageGrid->value(r).trimmed();
        // The edit starts from a copy of m_page, so fields the grid does not show keep their
        // loaded values.
        PageParameters page = m_page;
        page.setGridTexts(texts, m_store.typeNames());
        writePageRow(Database::get(Db::Define), BillStore::workingPageTable(), page);
        // Scan items are added only after the page row was written, inside the same guarded call,
        // so a failed page write skips them.
        if (!m_scanItems.isEmpty())
            addScanItems(m_scanItems);
    });
    if (!written)
        return;
    // The placement is recorded only after a successful write. After 退  出, placement() still
    // returns the one that was offered.
    m_placement = placementShown(pageGrid);
    accept();
}

void TDesignInputForm::proposeFromScan() {
    FileDialogSpec spec;
    spec.title = QStringLiteral("选择扫描件");
    spec.filter = QStringLiteral("扫描件(*.png *.jpg *.jpeg *.tif *.tiff *.bmp)");
    const QString path = Prompter::instance().openPicture(this, spec);
    if (path.isEmpty())
        return;
    ScanProposalDialog dialog(path, this);
    // A cancelled or empty scan proposal leaves the grid untouched.
    if (dialog.exec() != QDialog::Accepted || !dialog.hasResult())
        return;
    guarded(this, [&] {
        // The straightened picture becomes the template's background, its resolution kept in the file.
        const QString picture = AppPaths::tmpDir() + QStringLiteral("扫描件.jpg");
        if (!dialog.result().picture.save(picture, "JPEG", 90))
            throw FormScanError(QStringLiteral("无法写入 %1").arg(picture));
        pageGrid->setValue(Row::PictureRow, picture);
        // The sizes are in tenths of a millimetre, the unit shown beside the grid.
        pageGrid->setValue(Row::WidthRow, QString::number(dialog.result().sizeTenths.width()));
        pageGrid->setValue(Row::LengthRow, QString::number(dialog.result().sizeTenths.height()));
        m_storedPicture = false;
        // Replaces items staged by an earlier scan. They reach the working template only through
        // confirm.
        m_scanItems = dialog.acceptedItems();
    });
}

void TDesignInputForm::leave() {
    reject();
}
