/*
 * Edits the records of one table in a dialog: a field panel with a column of command buttons sits
 * on top, and a grid listing the table's records sits below. Each non-spontaneous show reloads the
 * table into the grid. A click or a keyboard move of the current row loads that record into the
 * fields, and typing in the fields switches which buttons are on. Add, modify and delete each open
 * a fresh ReferenceTable, write to it, update the grid and reset the fields through afterChange.
 * Every command body goes through run(), which reports exceptions; on TableChangedError it also
 * clears the fields and rereads the grid. m_loading marks the grid moves the code makes itself, so
 * that they do not load a row.
 */
#include "reference/ui/RecordManagerForm.h"

#include "platform/ui/CommandKeys.h"
#include "platform/ui/MinimizeFollow.h"
#include "platform/ui/Prompter.h"
#include "reference/RecordFilter.h"
#include "reference/ReferenceTable.h"
#include "reference/TableChangedError.h"
#include "reference/ui/RecordGrid.h"
#include "reference/ui/TInfoShowForm.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The question asked when the code is already in use; a true answer from Prompter::question stops
// the add or modify before anything is written.
const QString kDuplicateCode = QStringLiteral("存在相同的识别码，需要修改吗 ？");

// The button pointers stay null for commands the window never added, so these helpers skip null: a
// missing button counts as disabled.
void enable(QPushButton* b, bool on) {
    if (b)
        b->setEnabled(on);
}
bool enabled(const QPushButton* b) {
    return b && b->isEnabled();
}
} // namespace

RecordManagerForm::RecordManagerForm(const ManagerRules& rules, QWidget* parent)
    : QDialog(parent), m_rules(rules) {
    setWindowTitle(rules.caption);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    recordFields = new FieldPanel(rules.fields, this);
    // The grid starts with 20 rows of the Manager style; reloadRecords later fills it with the
    // table's records.
    recordList = RecordGrid::create(this, 20, RecordGridDelegate::Style::Manager, rules.centredHeader);
    // The grid shows the button face behind its cells, as the record windows always did.
    recordList->setBackgroundRole(QPalette::Button);
    recordList->setAccessibleName(rules.caption + QStringLiteral("列表"));
    // The arrows move between records; Tab goes on to the commands.
    recordList->setTabKeyNavigation(false);
    recordList->viewport()->setBackgroundRole(QPalette::Button);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(recordFields, 1);
    m_buttonBar = new QVBoxLayout;
    auto* buttons = new QVBoxLayout;
    buttons->addLayout(m_buttonBar);
    buttons->addStretch();
    top->addLayout(buttons);
    outer->addLayout(top);
    outer->addWidget(recordList, 1);
    // The starting width depends on the field count, for example 9 fields give 900 by 560 and 8
    // fields give 760 by 560; widenToColumns may widen it further on show.
    resize(rules.fields.size() > 8 ? 900 : 760, 560);

    connect(recordFields, &FieldPanel::changed, this, &RecordManagerForm::fieldsEdited);
    connect(recordList, &QTableWidget::cellClicked, this, [this] { showCurrentRecord(); });
    // Moving the selection by keyboard loads the row too; the program's own moves do not.
    connect(recordList, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Only a change of row loads a record, so moving between columns of the same row keeps any
        // edits in the fields.
        if (!m_loading && row != previous)
            showCurrentRecord();
    });
}

// Adds one button per listed command, in list order, and stores it in the matching member pointer.
// Only Query, Export, Import, Add and Modify get shortcut keys.
void RecordManagerForm::addCommands(std::initializer_list<Command> commands) {
    // Reached by Tab or their keys; a click leaves the focus in the fields or the list.
    const auto add = [this](QPushButton*& button, const char* name, const QString& caption, auto command,
                            const char* keys = nullptr) {
        button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::TabFocus);
        // With auto-default and default off, Enter in a field fires no button; loadRecords may
        // later make 选 择 the default in select mode.
        button->setAutoDefault(false);
        button->setDefault(false);
        if (keys)
            giveCommandKeys(button, QKeySequence(QString::fromLatin1(keys)));
        m_buttonBar->addWidget(button);
        connect(button, &QPushButton::clicked, this, command);
    };
    for (const Command c : commands) {
        switch (c) {
        case Command::Query:
            add(
                queryButton, "queryButton", QStringLiteral("查  询"), [this] { queryRecords(); }, "Ctrl+F");
            break;
        case Command::Export:
            add(
                exportButton, "exportButton", QStringLiteral("导出记录"), [this] { exportRecords(); },
                "Ctrl+E");
            break;
        case Command::Import:
            add(
                importButton, "importButton", QStringLiteral("导入记录"), [this] { importRecords(); },
                "Ctrl+I");
            break;
        case Command::Select:
            add(selectButton, "selectButton", QStringLiteral("选 择"), [this] { selectRecord(); });
            break;
        case Command::Add:
            add(
                addButton, "addButton", QStringLiteral("添加记录"), [this] { addRecord(); }, "Ctrl+N");
            break;
        case Command::Modify:
            add(
                modifyButton, "modifyButton", QStringLiteral("修改记录"), [this] { modifyRecord(); },
                "Ctrl+S");
            break;
        case Command::Delete:
            add(deleteButton, "deleteButton", QStringLiteral("删除记录"), [this] { deleteRecord(); });
            break;
        case Command::Exit:
            add(exitButton, "exitButton", QStringLiteral("退  出"), [this] { exitWindow(); });
            break;
        }
    }
}

void RecordManagerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show made by the program reloads, so restoring a minimized window does not reread the
    // table or drop the fields' edits.
    if (!event->spontaneous())
        run([this] { loadRecords(); });
}

void RecordManagerForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    followMinimizedState(this, event);
}

// The fields are cleared and the buttons turned off first, so a failed reload leaves no stale
// record in the fields.
void RecordManagerForm::loadRecords() {
    recordFields->reset();
    enableButtons(false, false, false, false);
    reloadRecords();
    widenToColumns();
    // Picking: the highlighted first record is loaded as if clicked, so that 选 择 (the default
    // button, Enter) takes it at once.
    if (selectButton)
        selectButton->setDefault(m_selectMode);
    // reloadRecords has just made cell (0, 0) current, so in select mode the first record is
    // already in the fields when the window appears.
    if (m_selectMode && recordList->currentRow() >= 0 && recordList->rowCount() > 0)
        loadRowIntoFields();
}

// Sums the column widths and adds what the window spends around the viewport, plus room for a
// scroll bar. For example, columns of 900, a width of 760, a viewport of 720 and a bar of 17 give
// 900 + 57 = 957, so the window grows to 957. Columns of 700 give 757, which is not more than 760,
// so nothing changes.
void RecordManagerForm::widenToColumns() {
    int columns = 0;
    for (int c = 0; c < recordList->columnCount(); ++c)
        columns += recordList->columnWidth(c);
    // Room for a vertical scroll bar, which appears once the rows outgrow the grid.
    const int around =
        width() - recordList->viewport()->width() + recordList->verticalScrollBar()->sizeHint().width();
    int wanted = columns + around;
    if (const QScreen* s = screen())
        wanted = std::min(wanted, s->availableGeometry().width() - (frameGeometry().width() - width()));
    if (wanted <= width())
        return;
    resize(wanted, height());
    // The layout is activated now so the viewport has its new width before fitColumns measures it.
    if (QLayout* l = layout())
        l->activate();
    fitColumns();
}

// Runs a command body and turns its exceptions into error prompts. TableChangedError is handled
// before the general std::exception case: besides the message, it clears the fields and rereads
// the table, so grid positions match the table again. Other std::exception errors only show their
// message and leave the window as it was.
template <typename F> void RecordManagerForm::run(F&& action) {
    try {
        action();
    } catch (const TableChangedError& e) {
        Prompter::instance().error(this, e.message());
        guarded(this, [this] {
            recordFields->reset();
            enableButtons(false, false, false, false);
            reloadRecords();
        });
    } catch (const std::exception& e) {
        Prompter::instance().error(this, describeException(e));
    }
}

// With no headers in the rules, the grid shows every field name of the table, trimmed for display,
// and m_gridColumns holds the untrimmed names. Otherwise the grid uses the field panel's columns.
// m_gridColumns is later passed to the table to identify rows on modify and delete.
void RecordManagerForm::reloadRecords() {
    const ReferenceTable table(m_rules.table);
    QStringList headers = m_rules.headers;
    if (headers.isEmpty()) {
        m_gridColumns = table.fieldNames();
        for (const QString& c : m_gridColumns)
            headers << c.trimmed();
    } else {
        m_gridColumns = recordFields->columns();
    }
    // Filling the grid and making the first cell current both fire currentCellChanged; m_loading
    // keeps either from loading a row.
    m_loading = true;
    RecordGrid::setHeaders(recordList, headers);
    RecordGrid::setRecords(recordList, table.records(m_gridColumns));
    fitColumns();
    recordList->setCurrentCell(0, 0);
    m_loading = false;
}

void RecordManagerForm::fitColumns() {
    // When padded is set, every column gets the extra width given by chinaPad; otherwise it gets
    // none.
    RecordGrid::fitColumns(recordList, m_rules.padded ? RecordGrid::chinaPad(recordList) : 0);
}

void RecordManagerForm::enableButtons(bool add, bool modify, bool remove, bool select) {
    enable(addButton, add);
    enable(modifyButton, modify);
    enable(deleteButton, remove);
    enable(selectButton, select);
}

void RecordManagerForm::showCurrentRecord() {
    if (recordList->currentRow() < 0)
        return;
    run([this] { loadRowIntoFields(); });
}

// Clears the fields and turns every button off before reading, so an empty table or a record that
// cannot be found leaves blank fields with the buttons off.
void RecordManagerForm::loadRowIntoFields() {
    const int row = recordList->currentRow();
    if (row < 0)
        return;
    const ReferenceTable table(m_rules.table);
    recordFields->reset();
    enableButtons(false, false, false, false);
    if (table.count() == 0)
        return;
    // With loadFromTable, the record is read by its grid position and row id using the panel's
    // columns; a rowId below 0 means no record was found there. Otherwise the grid's own texts are
    // copied.
    if (m_rules.loadFromTable) {
        const StoredRecord r =
            table.recordAt(row, RecordGrid::rowIdAt(recordList, row), recordFields->columns());
        if (r.rowId < 0)
            return;
        recordFields->setTexts(r.values);
    } else {
        recordFields->setTexts(RecordGrid::rowTexts(recordList, row));
    }
    // A loaded record can only be deleted or, in select mode, selected; add and modify turn on
    // once the fields are edited.
    enableButtons(false, false, true, m_selectMode);
    recordFields->focusFirst();
}

// With every edit empty, add goes off and modify follows modifyWhenEmpty, while delete and select
// keep their state. Any text turns add and modify on and delete and select off, so 选 择 never takes
// a half-edited record.
void RecordManagerForm::fieldsEdited() {
    if (recordFields->editsEmpty()) {
        enable(addButton, false);
        enable(modifyButton, m_rules.modifyWhenEmpty);
    } else {
        enableButtons(true, true, false, false);
    }
}

void RecordManagerForm::afterChange(bool select) {
    recordFields->reset();
    enable(addButton, false);
    enable(modifyButton, false);
    enable(deleteButton, false);
    enable(selectButton, select);
    recordFields->focusFirst();
}

bool RecordManagerForm::selectEnabled() const {
    // Unchanged keeps the select button's current state, which is false when the window has no
    // select button.
    switch (m_rules.selectAfterChange) {
    case ManagerRules::Select::Disabled:
        return false;
    case ManagerRules::Select::Enabled:
        return true;
    case ManagerRules::Select::Unchanged:
        break;
    }
    return enabled(selectButton);
}

void RecordManagerForm::addRecord() {
    run([this] {
        ReferenceTable table(m_rules.table);
        const QStringList texts = recordFields->texts();
        // The index is -1 when codeColumn is empty or not one of the panel's columns, and then no
        // duplicate check is made. The check ignores case.
        const int codeField = int(recordFields->columns().indexOf(m_rules.codeColumn));
        if (codeField >= 0) {
            const QString code = texts.at(codeField);
            if (!code.isEmpty() && table.containsIgnoringCase(m_rules.codeColumn, code) &&
                Prompter::instance().question(this, kDuplicateCode))
                return;
        }
        table.append(recordFields->columns(), texts);
        reloadRecords();
        m_loading = true;
        // After the reload the last grid row becomes current under m_loading, so the fields are
        // not filled from it; afterChange then clears them.
        recordList->setCurrentCell(recordList->rowCount() - 1, 0);
        m_loading = false;
        afterChange(false);
    });
}

// The row is read before run(), and the lambda uses that captured position even if the selection
// moves.
void RecordManagerForm::modifyRecord() {
    const int row = recordList->currentRow();
    if (row < 0)
        return;
    run([this, row] {
        ReferenceTable table(m_rules.table);
        const QStringList texts = recordFields->texts();
        const int codeField = int(recordFields->columns().indexOf(m_rules.codeColumn));
        if (codeField >= 0 && !texts.at(codeField).isEmpty()) {
            // Every other record with the same code asks once; its own row is no duplicate.
            const QList<int> same = table.positionsWithText(m_rules.codeColumn, texts.at(codeField), row);
            for (int i = 0; i < same.size(); ++i)
                if (Prompter::instance().question(this, kDuplicateCode))
                    return;
        }
        const qint64 id = RecordGrid::rowIdAt(recordList, row);
        // replaceAt receives the position, the grid's row id and the grid's texts for that row;
        // when it returns false the grid and the fields stay as they were.
        if (!table.replaceAt(row, id, recordFields->columns(), texts, m_gridColumns,
                             RecordGrid::rowTexts(recordList, row)))
            return;
        // Only the changed grid row is refreshed, read back by row id with the grid's columns.
        RecordGrid::setRecord(recordList, row, table.recordWithId(id, m_gridColumns));
        fitColumns();
        afterChange(selectEnabled());
    });
}

void RecordManagerForm::deleteRecord() {
    const int row = recordList->currentRow();
    if (row < 0)
        return;
    run([this, row] {
        ReferenceTable table(m_rules.table);
        table.removeAt(row, RecordGrid::rowIdAt(recordList, row), m_gridColumns,
                       RecordGrid::rowTexts(recordList, row));
        // m_loading covers the grid changes below, because removing or replacing the current row
        // moves the current cell and would otherwise load a record.
        m_loading = true;
        // When the last record is gone, the grid shows one empty row instead of none, and the
        // window returns to the blank state with every button off.
        if (table.count() == 0) {
            RecordGrid::setEmptyRow(recordList);
            recordList->setCurrentCell(0, 0);
            m_loading = false;
            recordFields->reset();
            enableButtons(false, false, false, false);
            return;
        }
        recordList->removeRow(row);
        m_loading = false;
        fitColumns();
        afterChange(selectEnabled());
    });
}

void RecordManagerForm::queryRecords() {
    // Querying needs add or delete on, meaning the fields hold edits or a loaded record; otherwise
    // the command does nothing.
    if (!enabled(addButton) && !enabled(deleteButton))
        return;
    run([this] {
        const QStringList texts = recordFields->texts();
        RecordFilter filter;
        switch (m_rules.query) {
        case ManagerRules::Query::None:
            return;
        case ManagerRules::Query::SkipEmptyStored:
            filter = RecordFilter::forAll(texts, RecordFilter::Test::SkipEmptyStored);
            break;
        case ManagerRules::Query::Strict:
            filter = RecordFilter::forAll(texts, RecordFilter::Test::Strict);
            break;
        case ManagerRules::Query::Contacts:
            filter = RecordFilter::contacts(texts);
            break;
        }
        // The filter is matched against the panel's columns. An empty result shows nothing;
        // otherwise the matches open modally in TInfoShowForm under the grid's headers.
        const QList<QStringList> found =
            ReferenceTable(m_rules.table).matching(recordFields->columns(), filter);
        if (found.isEmpty())
            return;
        TInfoShowForm result(this);
        result.setRecords(RecordGrid::headers(recordList), found);
        result.exec();
    });
}

void RecordManagerForm::selectRecord() {
    // Select mode is cleared on leaving, so the window shows in managing mode again unless a
    // caller sets it once more.
    m_selectMode = false;
    accept();
}

void RecordManagerForm::exitWindow() {
    m_selectMode = false;
    reject();
}

// names is refilled with the table's trimmed field names even when no row is current. The record
// is read by position and grid row id with the untrimmed names. Without a current row the result
// is an empty list.
QStringList RecordManagerForm::storedCurrentRecord(QStringList* names) {
    const ReferenceTable table(m_rules.table);
    const QStringList fields = table.fieldNames();
    if (names) {
        names->clear();
        for (const QString& f : fields)
            *names << f.trimmed();
    }
    const int row = recordList->currentRow();
    if (row < 0)
        return {};
    return table.recordAt(row, RecordGrid::rowIdAt(recordList, row), fields).values;
}
