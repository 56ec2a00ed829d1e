/*
 * Walks one cheque through the whole application, from the design of a bill and its import into
 * the store, to filling, printing, listing and the restore of a backup. Qt Test runs the private
 * slots in the order declared, and every step after the first builds on what the earlier ones
 * left: the definition file, the imported bill, the business unit, the kept pre-bill and the
 * printed history. The same main window, temporary folder, scripted prompter and print counter
 * last across all steps, and cleanup() checks after each one that no unscripted or error prompt
 * appeared. The kDesign table drives the design, the check of the stored items and the check of
 * printed positions. Dialogs opened modally are handled by callbacks registered with whenOpen
 * before the click that opens them.
 */
#include "app/ui/TMainForm.h"
#include "exchange/ui/TLoadBillFileForm.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/PreBillList.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "platform/SpreadsheetReader.h"
#include "printing/CupsPrinting.h"
#include "printing/Printing.h"
#include "printing/ui/TSltPrinterForm.h"
#include "query/ui/HistoryListModel.h"
#include "query/ui/TQueryForm.h"
#include "reference/ReferenceTable.h"
#include "reference/ui/TBussAccountForm.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/PdfPages.h"
#include "support/PrintingTools.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/Background.h"
#include "templates/BillDefineFile.h"
#include "templates/ItemType.h"
#include "templates/ui/TAdjPositionForm.h"
#include "templates/ui/TDesignInputForm.h"
#include "templates/ui/TItemSetForm.h"
#include "templates/ui/TSetCalWayForm.h"
#include "templates/ui/TYearConnectForm.h"
#include "templates/ui/TemplateCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

// The road of a bill from an empty definition file to paper and back out of a backup, walked
// through the windows as an operator walks it. The steps run in order on one application folder.

namespace {

// Converts a UTF-8 literal to QString; the Chinese names in kDesign and in the checks pass through
// it.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

const QString kBillName = QStringLiteral("工行转帐支票");
const QString kUnitName = QStringLiteral("南京长江贸易有限公司");
const QString kAccount = QStringLiteral("6222020400001234567");
const QString kBank = QStringLiteral("工行南京新街口支行");
const QString kUnitCode = QStringLiteral("NJCJ");

// The cheque as designed: 200 x 90 mm, every item centred in its frame (lengths in 0.1 mm). The
// amount fills the capital and grid items and the fee; the unit's record the account and bank.
struct Design {
    // Item names, as typed in the designer and as the bill and printed checks look them up.
    const char* name;
    const char* type;
    int left, top, width, height;
    // Either one item name, which is chosen from a list, or a "first-second" pair, which is set in
    // the pair dialog; designItems tells them apart by splitting at '-'.
    const char* relation = "";
    // Bracketed item names are picked from a drop-down and the other characters are typed, as the
    // split in designItems shows.
    const char* formula = "";
    bool input = true; // 是否显示输入
    int group = 0;     // 互锁组
    // Set only on the amount; the designer's statistics row is toggled for it.
    bool summed = false;
};
// The amount at 1350 with width 500 ends at 1850, the right edge the printed grid amount must
// reach.
const QList<Design> kDesign = {
    {"号码", "自动编号", 1500, 40, 350, 60},
    {"年", "日期(年-大写)", 300, 130, 250, 60, "月-日"},
    {"月", "日期(月-大写)", 600, 130, 150, 60},
    {"日", "日期(日-大写)", 800, 130, 150, 60},
    {"收款人", "业务单位名称", 300, 230, 800, 60},
    {"帐号", "文本", 1150, 230, 750, 60, "收款人-银行帐号"},
    {"开户行", "文本", 1150, 310, 750, 60, "收款人-开户银行"},
    {"金额", "金额(小写)", 1350, 420, 500, 60, "", "", true, 0, true},
    {"大写金额", "金额(大写)", 300, 420, 950, 60, "金额", "", false},
    {"金额对格", "金额(对格)", 1350, 520, 500, 60, "金额", "", false},
    {"手续费", "金额(小写)", 1350, 620, 500, 60, "", "[金额]*0.01", false},
    {"现金", "检查框", 300, 620, 60, 60, "", "", true, 1},
    {"转帐", "检查框", 500, 620, 60, 60, "", "", true, 1},
};

// Aborts the whole run on an unknown name, so a mistyped item name in a check cannot pass quietly.
const Design& designOf(const QString& name) {
    for (const Design& d : kDesign)
        if (u8(d.name) == name)
            return d;
    qFatal("no designed item %s", qPrintable(name));
}

// Rows of the designer's item grid.
enum ItemRow {
    LeftRow = 1,
    TopRow = 2,
    WidthRow = 3,
    HeightRow = 4,
    TypeRow = 9,
    ShowInputRow = 10,
    CalcRow = 11,
    RelationRow = 12,
    InterlockRow = 13,
    StatisticsRow = 17,
};

// Acts on the next dialog of the class once it is shown; a step that failed inside leaves it open,
// so it is closed here and the journey reports instead of hanging. The flag tells that it came.
template <typename T> std::shared_ptr<bool> whenOpen(std::function<void(T*)> act) {
    // Shared so the flag outlives the callback and the caller can ask, after the modal dialog
    // returns, whether it came up at all.
    auto seen = std::make_shared<bool>(false);
    whenShown<T>([act, seen](T* d) {
        *seen = true;
        act(d);
        // A failed QVERIFY inside act returns early from act, so a dialog can still be open here.
        if (d->isVisible())
            d->reject();
    });
    return seen;
}

// Buttons are found by object name; the assertion fails when no button of that name exists.
void clickButton(QWidget* dialog, const char* name) {
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickListEntry(QListWidget* list, const QString& text) {
    // An exact match is required, and with several equal names the first one is clicked.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.constFirst()).center());
    QCOMPARE(list->currentItem()->text(), text);
}

// Return closes the editor and writes the value; the check proves that the grid kept it.
void commit(ParameterGrid* grid, QLineEdit* edit, int row, int value) {
    typeInto(grid, row, QString::number(value));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(grid->value(row), QString::number(value));
}

// The bill filling window, as the operator clicks and types on the picture of the bill.
QPoint centreOf(const TMakeBillForm& form, const QString& item) {
    // Integer midpoint of the item's pixel box on the picture; for a box from left 100 to right
    // 201 the x is 150.
    const int i = form.bill().indexOf(item);
    const PixelRect& b = form.bill().items.at(i).box;
    return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
}
void clickItem(TMakeBillForm& form, const QString& item) {
    QTest::mouseClick(form.pictureView, Qt::LeftButton, {}, centreOf(form, item));
}
void clickAway(TMakeBillForm& form) {
    // Two pixels in from the view's top-right corner; the number step relies on this click ending
    // the edit.
    QTest::mouseClick(form.pictureView, Qt::LeftButton, {}, QPoint(form.pictureView->width() - 2, 2));
}
void typeOver(QWidget* editor, const QString& keys) {
    // Ctrl+A then Backspace clears the editor, so the new keys replace the old value.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeKeys(editor, keys);
}
void enterValue(TMakeBillForm& form, const QString& item, QWidget* editor, const QString& keys) {
    clickItem(form, item);
    // Clicking the item must have brought up the editor that suits its type before typing starts.
    QVERIFY(editor->isVisible());
    typeOver(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // An unopenable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The table's headers are its first row of items; empty header cells are skipped.
int column(const QTableWidget* grid, const QString& header) {
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->item(0, c) && grid->item(0, c)->text() == header)
            return c;
    return -1;
}

// Looks up the column by its horizontal header text; -1 when no column has it.
int column(const HistoryListModel* model, const QString& header) {
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    return -1;
}

// Tenths of a millimetre to PDF points: 254 tenths make an inch of 72 points, so 2000 tenths give
// about 566.9 pt.
double points(double tenths) {
    return tenths * 72.0 / 254.0;
}

// The printed text must stand centred in the item's frame as the template places it.
void checkPrintedAt(const QList<PdfPages::Word>& words, const QString& text, const QString& item, int left) {
    // left is passed in, not taken from the design, so a moved item can be checked at its new
    // place.
    const Design& d = designOf(item);
    const QRectF box = PdfPages::find(words, text);
    // For the number item at its designed left, x is 1500 + 350/2 = 1675 tenths, about 474.8 pt,
    // and y is 40 + 30 = 70 tenths, about 19.8 pt.
    const QPointF want(points(left + d.width / 2.0), points(d.top + d.height / 2.0));
    if (box.isEmpty()) {
        QStringList line;
        for (const PdfPages::Word& w : words)
            if (qAbs(w.box.center().y() - want.y()) < 5)
                line << w.text;
        QFAIL(qPrintable(
            QStringLiteral("%1: %2 not printed; its line holds: %3").arg(item, text, line.join(' '))));
    }
    // The centre of the found text must lie within 1.5 pt of the frame's centre on both axes.
    QVERIFY2(qAbs(box.center().x() - want.x()) < 1.5 && qAbs(box.center().y() - want.y()) < 1.5,
             qPrintable(QStringLiteral("%1 at %2,%3 pt, designed at %4,%5 pt")
                            .arg(item)
                            .arg(box.center().x())
                            .arg(box.center().y())
                            .arg(want.x())
                            .arg(want.y())));
}

} // namespace

class TestJourney : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_app;
    // Holds the scan, the definition file, the PDF output, the exported sheet and the backup,
    // outside the application folder.
    QTemporaryDir m_dir;
    ScriptedPrompter* m_prompter = nullptr;
    std::unique_ptr<TMainForm> m_main;
    // Owned by Printing after install; kept to read lastFile() of the most recent direct print.
    PdfPrinting* m_pdf = nullptr;
    QString m_definitionFile;
    QString m_jpeg;
    // Path of the first direct PDF; the CUPS step compares its ink against this print.
    QString m_firstPrint;
    // Counts the prints actually made, so later steps still hold whether or not the CUPS step was
    // skipped.
    int m_prints = 0;

    BillStore& store() { return m_main->billStore(); }
    MainItemFlag bill() {
        // The journey creates a single bill, so the first entry of type 0 is the one it made; a
        // default entry comes back before the import.
        const QList<MainItemFlag> bills = store().billEntriesOfType(0);
        return bills.isEmpty() ? MainItemFlag() : bills.constFirst();
    }
    void usePdfPrinter() {
        auto pdf = std::make_unique<PdfPrinting>(m_dir.filePath(QStringLiteral("pdf")));
        m_pdf = pdf.get();
        Printing::install(std::move(pdf));
    }
    void designItems(TItemSetForm& f);

private slots:
    void initTestCase() {
        Fonts::installSubstitutions();
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        // A fixed clock makes the bill's date fields and the query's end date predictable:
        // 2015-03-09.
        Clock::setFixed(QDateTime(QDate(2015, 3, 9), QTime(10, 30)));
        usePdfPrinter();

        // The scanned form: 1000 x 450 dots at 127 dpi, 200 x 90 mm.
        QImage scan(1000, 450, QImage::Format_RGB32);
        // A grey-green fill, so the background check in designItems can tell the scan from a white
        // page.
        scan.fill(QColor(226, 236, 230));
        QPainter p(&scan);
        p.setPen(QPen(QColor(120, 40, 40), 3));
        p.drawRect(20, 20, 960, 410);
        p.end();
        setImageDpi(scan, 127);
        m_jpeg = m_dir.filePath(QStringLiteral("支票扫描.jpg"));
        QVERIFY(scan.save(m_jpeg, "JPEG"));
        // The operator starts from a definition file that is still empty.
        m_definitionFile = m_dir.filePath(QStringLiteral("工行支票.BDF"));
        // A zero-length file, so the designer sees a file that is not yet a definition file and
        // asks before overwriting it.
        QFile empty(m_definitionFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        m_main = std::make_unique<TMainForm>();
        m_main->resize(1000, 800);
        m_main->show();
        QCOMPARE(m_main->selectedBill(), nullptr);
    }
    void cleanup() {
        // Runs after every step: a prompt the script did not expect, or any error text, fails the
        // step that raised it.
        QCOMPARE(m_prompter->unexpected, 0);
        QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
        m_prompter->clear();
    }
    void cleanupTestCase() {
        // The main window is destroyed before the folder it uses is removed.
        m_main.reset();
        Clock::setFixed(QDateTime());
        m_app.reset();
    }

    void designTheCheque();
    void importItAsACheque();
    void addTheBusinessUnit();
    void fillSaveAndPrint();
    void printThePreBillThroughCups();
    void listAndExportTheHistory();
    void adjustAPosition();
    void backUpClearAndRestore();
};

void TestJourney::designTheCheque() {
    // The empty file is no definition file yet: overwriting it is confirmed.
    m_prompter->files = {m_definitionFile, m_jpeg};
    // Answers yes to the question about overwriting the file that is not a definition file.
    m_prompter->answers = {true};
    bool designed = false;
    auto input = whenOpen<TDesignInputForm>([&](TDesignInputForm* d) {
        QCOMPARE(d->pageGrid->value(PageParameters::TypeRow), u8("支票"));
        QCOMPARE(d->pageGrid->value(PageParameters::DirectionRow), u8("横向打印"));
        // The double click asks for the picture file and fills the width and length from the
        // scan's resolution.
        doubleClick(d->pageGrid, PageParameters::PictureRow);
        QCOMPARE(d->pageGrid->value(PageParameters::PictureRow), m_jpeg);
        QCOMPARE(d->pageGrid->value(PageParameters::WidthRow), u8("2000"));
        QCOMPARE(d->pageGrid->value(PageParameters::LengthRow), u8("900"));
        typeInto(d->pageGrid, PageParameters::NameRow, kBillName);
        QTest::keyClick(d->pageTextEditor, Qt::Key_Return);
        // Registered inside the first callback so it is ready before OK opens the item designer.
        whenOpen<TItemSetForm>([&](TItemSetForm* f) {
            designItems(*f);
            designed = true;
        });
        clickButton(d, "okButton");
    });
    m_main->designBillAction->trigger();
    QVERIFY(*input);
    QVERIFY(designed);
    QCOMPARE(m_prompter->texts(QStringLiteral("question")), QStringList{u8("存在非票据定义文件，覆盖吗 ？")});
    QVERIFY(BillDefineFile::isIntact(m_definitionFile));
    // The design is in the file only; the working template is empty again.
    QCOMPARE(Sql::rowCount(Database::get(Db::Define), BillStore::workingItemTable()), 0);
}

void TestJourney::designItems(TItemSetForm& f) {
    // The item designer names the definition file it edits in its title.
    QVERIFY(f.windowTitle().endsWith(m_definitionFile));
    // The scanned form is the background.
    QVERIFY(f.canvas->background().pixelColor(100, 5) != QColor(Qt::white));
    openTab(f.parameterTabs, 1);
    for (const Design& d : kDesign) {
        answerName(u8(d.name));
        QTest::mouseClick(f.addItemButton, Qt::LeftButton);
        QCOMPARE(f.itemNameList->currentItem()->text(), u8(d.name));
        // A new item starts as text, so the type is only chosen for the other kinds.
        if (u8(d.type) != u8("文本")) {
            doubleClick(f.itemGrid, TypeRow);
            choose(f.itemChoiceEditor, u8(d.type));
        }
        // A new item stands beside the last one; through the corner it always fits on the form.
        commit(f.itemGrid, f.itemTextEditor, LeftRow, 0);
        commit(f.itemGrid, f.itemTextEditor, TopRow, 0);
        commit(f.itemGrid, f.itemTextEditor, WidthRow, d.width);
        commit(f.itemGrid, f.itemTextEditor, HeightRow, d.height);
        commit(f.itemGrid, f.itemTextEditor, LeftRow, d.left);
        commit(f.itemGrid, f.itemTextEditor, TopRow, d.top);
    }
    QCOMPARE(f.itemNameList->count(), kDesign.size());

    // Flags and ties after all items exist, as each names others.
    for (const Design& d : kDesign) {
        clickListEntry(f.itemNameList, u8(d.name));
        if (!d.input)
            doubleClick(f.itemGrid, ShowInputRow);
        if (d.summed)
            doubleClick(f.itemGrid, StatisticsRow);
        if (d.group != 0) {
            doubleClick(f.itemGrid, InterlockRow);
            choose(f.itemChoiceEditor, QString::number(d.group));
        }
        // "月-日" splits into two parts and goes to the pair dialog; "金额" stays one part and is
        // chosen from the list; an empty relation gives one empty part and is skipped.
        const QStringList pair = u8(d.relation).split(QLatin1Char('-'));
        if (pair.size() == 2) {
            // A name item and its record's column, or the year's month and day: the pair dialog.
            whenOpen<TYearConnectForm>([pair](TYearConnectForm* y) {
                QCOMPARE(y->firstSelector->currentText(), pair.at(0));
                pickFromDropDown(y->secondSelector, pair.at(1));
                clickButton(y, "okButton");
            });
            doubleClick(f.itemGrid, RelationRow);
        } else if (!pair.constFirst().isEmpty()) {
            doubleClick(f.itemGrid, RelationRow);
            choose(f.itemChoiceEditor, pair.constFirst());
        }
        if (*d.formula) {
            // Names are inserted from the list, the rest is typed.
            whenOpen<TSetCalWayForm>([formula = u8(d.formula)](TSetCalWayForm* c) {
                // "[金额]*0.01" splits into "" and "金额]*0.01". The first part has no ']' and types
                // nothing. The second picks "[金额]" from the drop-down, then types "*0.01".
                for (const QString& part : formula.split(QLatin1Char('['))) {
                    const qsizetype close = part.indexOf(QLatin1Char(']'));
                    if (close >= 0) {
                        const int i = c->entrySelector->findText(QLatin1Char('[') + part.left(close + 1));
                        QVERIFY(i >= 0);
                        pickFromDropDown(c->entrySelector, c->entrySelector->itemText(i));
                    }
                    typeKeys(c->formulaEditor, part.mid(close + 1));
                }
                clickButton(c, "okButton");
            });
            doubleClick(f.itemGrid, CalcRow);
        }
        // An item left for input shows the grid's check text in that row; one switched off shows
        // nothing.
        QCOMPARE(f.itemGrid->value(ShowInputRow), d.input ? PageParameters::checkText() : QString());
        QCOMPARE(f.itemGrid->value(RelationRow), u8(d.relation));
        QCOMPARE(f.itemGrid->value(CalcRow), u8(d.formula));
        QCOMPARE(f.itemGrid->value(InterlockRow), QString::number(d.group));
    }

    // The changes are unsaved until Save, which clears the modified flag; Exit then closes the
    // designer.
    QVERIFY(f.modified());
    QTest::mouseClick(f.saveButton, Qt::LeftButton);
    QVERIFY(!f.modified());
    QTest::mouseClick(f.exitButton, Qt::LeftButton);
    QVERIFY(!f.isVisible());
}

void TestJourney::importItAsACheque() {
    m_prompter->files = {m_definitionFile};
    auto import = whenOpen<TLoadBillFileForm>([](TLoadBillFileForm* d) {
        // OK stays disabled until a file has been chosen.
        QVERIFY(!d->okButton->isEnabled());
        // Choosing takes the scripted definition file, whose type and bill name then fill the
        // labels and the defaults.
        QTest::mouseClick(d->chooseFileButton, Qt::LeftButton);
        QCOMPARE(d->fileTypeLabel->text(), u8("支票"));
        QCOMPARE(d->fileBillNameLabel->text(), kBillName);
        QCOMPARE(d->billNameEdit->text(), kBillName);
        QCOMPARE(d->typeSelector->currentText(), u8("支票"));
        QTest::mouseClick(d->okButton, Qt::LeftButton);
    });
    QTest::mouseClick(m_main->importBillButton, Qt::LeftButton);
    QVERIFY(*import);

    QCOMPARE(m_main->typeList->item(0, 0)->text(), u8("支票"));
    QCOMPARE(m_main->locationLabel->text(), u8("  目前位置：支票"));
    QCOMPARE(m_main->billList->item(1, 0)->text(), kBillName);
    QVERIFY(m_main->selectedBill());
    QCOMPARE(m_main->selectedBill()->billName, kBillName);

    // The bill holds every designed item as designed, and the scanned picture's bytes.
    const MainItemFlag b = bill();
    // Reads the stored items in item order: name, position, size, type, input flag, relation,
    // formula, interlock group and statistics flag.
    QSqlQuery q =
        Sql::exec(Database::get(Db::Bill),
                  QStringLiteral("SELECT \"设置项目名称\", \"横向位置\", \"纵向位置\", \"宽度\", \"高度\", "
                                 "\"设置项类型\", \"是否显示输入\", \"设置项关系\", \"计算方法\", "
                                 "\"互锁组\", \"统计\" FROM %1 ORDER BY \"BillItemNum\"")
                      .arg(Sql::q(b.itemTable)));
    QStringList stored;
    while (q.next()) {
        QStringList row;
        // Eleven columns, the count selected above; each row becomes one '|'-joined string to
        // compare with the design.
        for (int c = 0; c < 11; ++c)
            row << q.value(c).toString();
        stored << row.join(QLatin1Char('|'));
    }
    QStringList designed;
    for (const Design& d : kDesign)
        designed << QStringList{u8(d.name),
                                QString::number(d.left),
                                QString::number(d.top),
                                QString::number(d.width),
                                QString::number(d.height),
                                QString::number(ItemTypes::names().indexOf(u8(d.type))),
                                QString::number(int(d.input)),
                                u8(d.relation),
                                u8(d.formula),
                                QString::number(d.group),
                                QString::number(int(d.summed))}
                        .join(QLatin1Char('|'));
    QCOMPARE(stored, designed);
    // The picture kept with the bill must have the same bytes as the scanned JPEG.
    QCOMPARE(fileBytes(BillStore::resolvePicturePath(store().storedPicturePath(b))), fileBytes(m_jpeg));
}

void TestJourney::addTheBusinessUnit() {
    auto units = whenOpen<TBussAccountForm>([](TBussAccountForm* d) {
        QCOMPARE(d->windowTitle(), u8("往来业务单位帐户-信息管理"));
        typeKeys(d->unitNameEdit, kUnitName);
        typeKeys(d->accountNumberEdit, kAccount);
        typeKeys(d->bankEdit, kBank);
        typeKeys(d->provinceEdit, u8("江苏"));
        typeKeys(d->cityEdit, u8("南京"));
        typeKeys(d->codeEdit, kUnitCode);
        QVERIFY(d->addButton->isEnabled());
        QTest::mouseClick(d->addButton, Qt::LeftButton);
        QCOMPARE(d->recordList->rowCount(), 1);
        QCOMPARE(d->recordList->item(0, 0)->text(), kUnitName);
        QCOMPARE(d->recordList->item(0, 1)->text(), kAccount);
        QTest::mouseClick(d->exitButton, Qt::LeftButton);
    });
    m_main->businessUnitsAction->trigger();
    QVERIFY(*units);
    // The unit's values come back in the column order of the business unit schema.
    const QList<StoredRecord> records = ReferenceTable(u8("业务单位")).records(Schema::businessUnitColumns());
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.constFirst().values,
             (QStringList{kUnitName, kAccount, kBank, u8("江苏"), u8("南京"), kUnitCode}));
}

void TestJourney::fillSaveAndPrint() {
    const MainItemFlag b = bill();
    auto filling = whenOpen<TMakeBillForm>([this, b](TMakeBillForm* f) {
        QCOMPARE(f->windowTitle(), u8("支票--") + kBillName + u8("  开票"));
        // The date items start from the fixed clock, as year 2015, month 03 and day 09.
        QCOMPARE(f->bill().valueOf(u8("年")), u8("2015"));
        QCOMPARE(f->bill().valueOf(u8("月")), u8("03"));
        QCOMPARE(f->bill().valueOf(u8("日")), u8("09"));
        enterValue(*f, u8("日"), f->editors->datePartEditor, u8("15"));
        QCOMPARE(f->bill().valueOf(u8("日")), u8("15"));

        // The code fetches the business unit, and its record the account and the bank.
        enterValue(*f, u8("收款人"), f->editors->memoEditor, kUnitCode.toLower());
        QCOMPARE(f->bill().valueOf(u8("收款人")), kUnitName);
        QCOMPARE(f->bill().valueOf(u8("帐号")), kAccount);
        QCOMPARE(f->bill().valueOf(u8("开户行")), kBank);

        // The amount fills the capital and the grid items and computes the fee.
        enterValue(*f, u8("金额"), f->editors->amountEditor, u8("12345.6"));
        QCOMPARE(f->bill().valueOf(u8("大写金额")), u8("12345.6"));
        QCOMPARE(f->bill().valueOf(u8("金额对格")), u8("12345.6"));
        // The fee formula gives 12345.6 × 0.01 = 123.456, shown rounded to 123.46.
        QCOMPARE(f->bill().valueOf(u8("手续费")), u8("123.46"));

        clickItem(*f, u8("号码"));
        typeOver(f->editors->memoEditor, u8("00000123"));
        // Clicking away ends the edit, and the typed number is kept.
        clickAway(*f);
        QCOMPARE(f->bill().valueOf(u8("号码")), u8("00000123"));

        clickItem(*f, u8("现金"));
        QCOMPARE(f->bill().valueOf(u8("现金")), u8("√"));
        // 现金 and 转帐 share interlock group 1, so ticking one clears the other.
        clickItem(*f, u8("转帐"));
        QCOMPARE(f->bill().valueOf(u8("转帐")), u8("√"));
        QCOMPARE(f->bill().valueOf(u8("现金")), QString());

        QTest::mouseClick(f->preBillButton, Qt::LeftButton);
        QCOMPARE(f->preBillCount(), 1);
        QCOMPARE(f->preBillList->item(1, column(f->preBillList, u8("收款人")))->text(), kUnitName);
        // Pre-bill row 1 holds the kept bill, with the amount shown as currency with separators.
        QCOMPARE(f->preBillList->item(1, column(f->preBillList, u8("金额")))->text(), u8("￥12,345.60"));

        QTest::mouseClick(f->printButton, Qt::LeftButton);
        ++m_prints;
        m_firstPrint = m_pdf->lastFile();
        QVERIFY(QFile::exists(m_firstPrint));
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), b.historyTable), 1);
        // The printed number is used up; the values stay for another copy.
        QCOMPARE(f->bill().valueOf(u8("号码")), u8("00000124"));
        QCOMPARE(f->bill().valueOf(u8("金额")), u8("12345.6"));
        QTest::mouseClick(f->exitButton, Qt::LeftButton);
    });
    QTest::mouseClick(m_main->issueButton, Qt::LeftButton);
    QVERIFY(*filling);

    // The checks on the printed positions need pdftotext, so the step is skipped here without it,
    // after the print itself has been checked.
    if (!PdfPages::toolsAvailable())
        SKIP_WITHOUT_PRINTING_TOOLS("poppler's pdftotext and pdftoppm are not installed");
    const QList<PdfPages::Word> words = PdfPages::words(m_firstPrint);
    const QList<std::pair<const char*, QString>> printed = {
        {"号码", u8("00000123")},  {"年", u8("贰零壹伍")},     {"月", u8("零叁")},
        {"日", u8("壹拾伍")},      {"收款人", kUnitName},      {"帐号", kAccount},
        {"开户行", kBank},         {"金额", u8("¥12,345.60")}, {"大写金额", u8("壹万贰仟叁佰肆拾伍元陆角整")},
        {"手续费", u8("¥123.46")}, {"转帐", u8("√")},
    };
    for (const auto& [item, text] : printed)
        checkPrintedAt(words, text, u8(item), designOf(u8(item)).left);
    // The grid amount ends at the frame's right edge, one figure per cell; the cleared box is blank.
    const QRectF grid = PdfPages::find(words, u8("¥1234560"));
    QVERIFY(!grid.isEmpty());
    const Design& cells = designOf(u8("金额对格"));
    // Its right edge must stand within 2 pt of 1350 + 500 = 1850 tenths, about 524.4 pt.
    QVERIFY2(qAbs(grid.right() - points(cells.left + cells.width)) < 2.0,
             qPrintable(QString::number(grid.right())));
    // Only the ticked 转帐 prints a tick; the cleared 现金 prints none.
    QCOMPARE(
        std::count_if(words.begin(), words.end(), [](const PdfPages::Word& w) { return w.text == u8("√"); }),
        1);
}

void TestJourney::printThePreBillThroughCups() {
    Printing::install(std::make_unique<CupsPrinting>());
    if (!Printing::instance().printers().contains(QStringLiteral("BillPDF"))) {
        // The PDF printer is put back before skipping, so the later steps still print to PDF.
        usePdfPrinter();
        SKIP_WITHOUT_PRINTING_TOOLS("the CUPS queue BillPDF is missing (scripts/start-cups.sh)");
    }
    if (!PdfPages::toolsAvailable()) {
        usePdfPrinter();
        SKIP_WITHOUT_PRINTING_TOOLS("poppler's pdftotext and pdftoppm are not installed");
    }
    // The operator chooses the queue once; it is kept as the printer of every bill.
    auto printers = whenOpen<TSltPrinterForm>([](TSltPrinterForm* d) {
        pickFromDropDown(d->printerSelector, QStringLiteral("BillPDF"));
        QVERIFY(d->makeDefaultCheck->isChecked());
        clickButton(d, "okButton");
    });
    m_main->choosePrinterAction->trigger();
    QVERIFY(*printers);
    QCOMPARE(Settings::printer(), QStringLiteral("BillPDF"));

    // The CUPS queue writes into ~/PDF. The files there beforehand are listed so the new job can
    // be told apart from them.
    const QDir out(QDir::homePath() + QStringLiteral("/PDF"));
    const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    const MainItemFlag b = bill();
    auto filling = whenOpen<TMakeBillForm>([this, b](TMakeBillForm* f) {
        QCOMPARE(f->preBillCount(), 1);
        // The form opens empty, and choosing the kept pre-bill fills it.
        QCOMPARE(f->bill().valueOf(u8("金额")), QString());
        f->preBillList->setCurrentCell(1, 0);
        f->preBillList->choosePreBillAction->trigger();
        QCOMPARE(f->bill().valueOf(u8("收款人")), kUnitName);
        QCOMPARE(f->bill().valueOf(u8("金额")), u8("12345.6"));
        QCOMPARE(f->bill().valueOf(u8("转帐")), u8("√"));
        // The number is the next one, not the one of the day the pre-bill was kept.
        QCOMPARE(f->bill().valueOf(u8("号码")), u8("00000124"));
        QTest::mouseClick(f->printButton, Qt::LeftButton);
        ++m_prints;
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), b.historyTable), 2);
        // The second print uses up 00000124, so the next number is 00000125.
        QCOMPARE(f->bill().valueOf(u8("号码")), u8("00000125"));
        QTest::mouseClick(f->exitButton, Qt::LeftButton);
    });
    QTest::mouseClick(m_main->issueButton, Qt::LeftButton);
    QVERIFY(*filling);

    // Waits up to 60000 for a new PDF whose job title names the bill's type and name.
    const QString arrived = PdfPages::awaitCupsPdf(out, before, u8("打印票据：支票/") + kBillName, 60000);
    QVERIFY2(!arrived.isEmpty(), "the job arrived in ~/PDF");
    // The queue's PDF carries glyphs without text: the ink must stand where the direct print put it.
    const QRect cups = PdfPages::inkBounds(arrived);
    const QRect direct = PdfPages::inkBounds(m_firstPrint);
    QFile::remove(arrived);
    QVERIFY(direct.isValid());
    // The two inks must match within 2 on the left, top and bottom, and within 5 on the right.
    QVERIFY2(qAbs(cups.left() - direct.left()) <= 2 && qAbs(cups.top() - direct.top()) <= 2 &&
                 qAbs(cups.right() - direct.right()) <= 5 && qAbs(cups.bottom() - direct.bottom()) <= 2,
             qPrintable(QStringLiteral("%1,%2 %3x%4 against %5,%6 %7x%8")
                            .arg(cups.left())
                            .arg(cups.top())
                            .arg(cups.width())
                            .arg(cups.height())
                            .arg(direct.left())
                            .arg(direct.top())
                            .arg(direct.width())
                            .arg(direct.height())));
    // Later steps read lastFile(), so the direct PDF printer is installed again.
    usePdfPrinter();
}

void TestJourney::listAndExportTheHistory() {
    const QString sheet = m_dir.filePath(QStringLiteral("打印记录.xls"));
    m_prompter->files = {sheet};
    auto query = whenOpen<TQueryForm>([this, sheet](TQueryForm* d) {
        QCOMPARE(d->typeSelector->currentText(), u8("支票"));
        QCOMPARE(d->billSelector->currentText(), kBillName);
        // The end date defaults to today as the fixed clock gives it.
        QCOMPARE(d->toDateEdit->displayText(), u8("2015年03月09日"));
        QTest::mouseClick(d->listButton, Qt::LeftButton);
        QCOMPARE(d->printCountEdit->text(), QString::number(m_prints));
        const HistoryListModel* m = d->listModel();
        const int amount = column(m, u8("金额"));
        const int payee = column(m, u8("收款人"));
        QVERIFY(amount > 0 && payee > 0);
        // One row per print plus the total row at the end.
        QCOMPARE(m->rowCount(), m_prints + 1);
        for (int r = 0; r < m_prints; ++r) {
            QCOMPARE(m->text(r, amount), u8("￥12,345.60"));
            QCOMPARE(m->text(r, payee), kUnitName);
        }
        QCOMPARE(m->text(m_prints, 0), u8("合计"));
        // After two prints the total is 2 × 12,345.60 = 24,691.20; with the CUPS step skipped it
        // is a single amount.
        QCOMPARE(m->text(m_prints, amount), m_prints == 2 ? u8("￥24,691.20") : u8("￥12,345.60"));

        QTest::mouseClick(d->exportButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("notice")),
                 QStringList{u8("Excel文件已保存为 ") + sheet + u8("x")});
        QTest::mouseClick(d->exitButton, Qt::LeftButton);
    });
    QTest::mouseClick(m_main->queryButton, Qt::LeftButton);
    QVERIFY(*query);

    const SheetTexts texts = SpreadsheetReader::readActiveSheet(sheet + u8("x"));
    // The header row, one row per print and the total row.
    QCOMPARE(texts.rowCount, m_prints + 2);
    const int amount = int(texts.rows.at(0).indexOf(u8("金额")));
    QVERIFY(amount >= 0);
    QCOMPARE(texts.rows.at(0).at(0), u8("打印日期"));
    QVERIFY(texts.rows.at(1).at(0).startsWith(u8("2015年03月09日")));
    QCOMPARE(texts.rows.at(1).at(amount), u8("￥12,345.60"));
}

void TestJourney::adjustAPosition() {
    const MainItemFlag b = bill();
    auto adjusting = whenOpen<TAdjPositionForm>([](TAdjPositionForm* d) {
        QCOMPARE(d->itemNameList->count(), kDesign.size());
        clickListEntry(d->itemNameList, u8("号码"));
        QCOMPARE(d->itemGrid->value(LeftRow), u8("1500"));
        // The number moves from 1500 to 1600; the last step checks that it prints at the new
        // place.
        commit(d->itemGrid, d->itemTextEditor, LeftRow, 1600);
        QVERIFY(d->modified());
        QTest::mouseClick(d->saveButton, Qt::LeftButton);
        QVERIFY(!d->modified());
        QTest::mouseClick(d->exitButton, Qt::LeftButton);
    });
    QTest::mouseClick(m_main->adjustPositionButton, Qt::LeftButton);
    QVERIFY(*adjusting);
    // The new position must reach the bill's stored item table, not just the form.
    const QVariant left = Sql::scalar(
        Database::get(Db::Bill),
        QStringLiteral("SELECT \"横向位置\" FROM %1 WHERE \"设置项目名称\"=?").arg(Sql::q(b.itemTable)),
        {u8("号码")});
    QCOMPARE(left.toInt(), 1600);
}

void TestJourney::backUpClearAndRestore() {
    const QString backup = m_dir.filePath(QStringLiteral("全部.SBF"));
    const MainItemFlag before = bill();
    const QSqlDatabase db = Database::get(Db::Bill);
    // Snapshots taken before the backup; after the restore the rows must come back equal.
    const QList<QVariantList> history = Sql::allRows(db, before.historyTable);
    const QList<QVariantList> items = Sql::allRows(db, before.itemTable);

    m_prompter->files = {backup};
    // Answers yes to clearing the system records after the backup.
    m_prompter->answers = {true};
    m_main->exportBackupAction->trigger();
    QCOMPARE(m_prompter->texts(QStringLiteral("question")), QStringList{u8("备份后清除系统记录吗？")});
    QVERIFY(QFile::exists(backup));
    // Clearing removes the bills, the types, the business units and the kept pictures.
    QCOMPARE(m_main->selectedBill(), nullptr);
    QCOMPARE(m_main->typeList->item(0, 0)->text(), QString());
    QCOMPARE(Sql::rowCount(db, BillStore::masterTable()), 0);
    QCOMPARE(ReferenceTable(u8("业务单位")).count(), 0);
    QVERIFY(QDir(AppPaths::pictureDir()).entryList(QDir::Files).isEmpty());

    m_prompter->files = {backup};
    m_main->importBackupAction->trigger();
    QCOMPARE(m_main->typeList->item(0, 0)->text(), u8("支票"));
    QVERIFY(m_main->selectedBill());
    QCOMPARE(m_main->selectedBill()->billName, kBillName);
    const MainItemFlag after = bill();
    QCOMPARE(Sql::allRows(db, after.historyTable), history);
    QCOMPARE(Sql::allRows(db, after.itemTable), items);
    // The pre-bill kept in fillSaveAndPrint survives the backup and restore.
    QCOMPARE(Sql::rowCount(db, after.preBillTable), 1);
    QCOMPARE(ReferenceTable(u8("业务单位")).records(Schema::businessUnitColumns()).constFirst().values,
             (QStringList{kUnitName, kAccount, kBank, u8("江苏"), u8("南京"), kUnitCode}));
    QCOMPARE(fileBytes(BillStore::resolvePicturePath(store().storedPicturePath(after))), fileBytes(m_jpeg));

    // The restored bill goes on where it stopped: the next number, the unit by its code, and the
    // number printed where it was moved to.
    auto filling = whenOpen<TMakeBillForm>([this](TMakeBillForm* f) {
        // The number goes on from the last print: 00000125 after two prints, 00000124 when the
        // CUPS step was skipped.
        QCOMPARE(f->bill().valueOf(u8("号码")), m_prints == 2 ? u8("00000125") : u8("00000124"));
        // The code is typed in upper case this time, and the restored unit is still found.
        enterValue(*f, u8("收款人"), f->editors->memoEditor, kUnitCode);
        QCOMPARE(f->bill().valueOf(u8("帐号")), kAccount);
        enterValue(*f, u8("金额"), f->editors->amountEditor, u8("100"));
        QTest::mouseClick(f->printButton, Qt::LeftButton);
        ++m_prints;
        QTest::mouseClick(f->exitButton, Qt::LeftButton);
    });
    QTest::mouseClick(m_main->issueButton, Qt::LeftButton);
    QVERIFY(*filling);
    // Each print added one history row, including the one made after the restore.
    QCOMPARE(Sql::rowCount(db, after.historyTable), m_prints);
    if (!PdfPages::toolsAvailable())
        SKIP_WITHOUT_PRINTING_TOOLS("poppler's pdftotext is not installed");
    const QList<PdfPages::Word> words = PdfPages::words(m_pdf->lastFile());
    // m_prints has been counted up by now, so three means the CUPS print happened. The number must
    // print centred in its moved frame: x = 1600 + 175 = 1775 tenths, about 503.1 pt.
    checkPrintedAt(words, m_prints == 3 ? u8("00000125") : u8("00000124"), u8("号码"), 1600);
    // An amount of 100 prints in capitals as 壹佰元整.
    checkPrintedAt(words, u8("壹佰元整"), u8("大写金额"), designOf(u8("大写金额")).left);
}

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
