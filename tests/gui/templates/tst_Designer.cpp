/*
 * Drives the bill template designer through its dialogs as a user would, with mouse clicks, key
 * presses and scripted prompt answers. Each test then checks the resulting template, the working
 * tables in the Define database and the definition file. init gives each test a fresh temporary
 * application folder and prompter, so the working page and item tables start empty unless a test
 * inserts rows before opening the designer. Handlers given to whenShown are registered before the
 * click that opens their dialog, and nested ones for dialogs opened from inside another. Template
 * positions and sizes are tenths of a millimetre, converted from canvas pixels by multiplying by
 * 254 and dividing by the canvas dpi.
 */
#include "exchange/BillImport.h"
#include "platform/AppPaths.h"
#include "platform/Fonts.h"
#include "platform/ui/TStringInputForm.h"
#include "printing/Printing.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/Background.h"
#include "templates/BillDefineFile.h"
#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateStore.h"
#include "templates/ui/DesignCommand.h"
#include "templates/ui/PageGridEditors.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/TAttrChangForm.h"
#include "templates/ui/TDesignInputForm.h"
#include "templates/ui/TItemSetForm.h"
#include "templates/ui/TSetCalWayForm.h"
#include "templates/ui/TemplateCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Wraps QString::fromUtf8 so the Chinese names, column names and message texts used throughout the
// tests stay short to write.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Writes one page row of the given size, in tenths of a millimetre, into the working page table.
// openDesigner calls this before it builds the designer, so the form has a page to load. The
// picture path is empty unless one is given.
void writeWorkingPage(int width, int length, const QString& picture = QString()) {
    PageParameters page;
    page.billName = u8("转账支票");
    page.typeName = Schema::defaultTypeNames().first();
    page.width = width;
    page.length = length;
    page.pictureFile = picture;
    writePageRow(Database::get(Db::Define), BillStore::workingPageTable(), page);
}

} // namespace

// Test fixture for the designer TItemSetForm, the new-template dialog TDesignInputForm and the
// dialogs opened from them. The private helpers build a designer over a fresh working page and
// make a picture file with a known size and dpi.
class TestDesigner : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests and installs the font substitutions used when item text is
    // measured and drawn.
    void initTestCase() { Fonts::installSubstitutions(); }
    // Runs before each test, so answers queued and messages recorded by an earlier test do not
    // carry over. It also makes sure the bill type table that the type drop-downs read exists.
    // m_path is the definition file in the tmp directory of the new folder.
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        m_store.ensureBillTypeTable();
        m_path = m_app->file(QStringLiteral("tmp/设计.BDF"));
    }
    // Drops the temporary folder after each test; the next init builds a new one.
    void cleanup() { m_app.reset(); }

    void addingItems();
    void numberCellsAndTheFourDigitLimit();
    void typeChangeClearsAndForgets();
    void shrinkingTheBillMovesItems();
    void savingWritesTablesAndFile();
    // Supplies the rows for the data-driven test below; QTest runs that test once per row.
    void closingAsksOnlyAfterChanges_data();
    void closingAsksOnlyAfterChanges();
    void dragOnThePictureWritesBackAndMarksChanged();
    void rubberBandOpensTheGroupDialog();
    void formulaDialogRefusesBadFormulas();
    void newTemplateDialogRequiresFieldsAndReadsPictureSize();
    void placementIsShownDrawnAndSaved();
    void designFromEmptyFileThenReopenAndImport();

private:
    // Opens a designer over a working page of the given size, 2000 by 900 tenths by default. The
    // page row is written first; then the form is built, given the definition file path and the
    // placement, and shown. The caller owns the returned form.
    std::unique_ptr<TItemSetForm> openDesigner(int width = 2000, int length = 900,
                                               Placement placement = Placement::Classic) {
        writeWorkingPage(width, length);
        auto form = std::make_unique<TItemSetForm>(m_store);
        form->setFilePath(m_path);
        form->setPlacement(placement);
        form->show();
        return form;
    }
    // Saves a flat light grey JPEG of the given pixel size, with the given dpi set on the image,
    // into the tmp folder and returns its path. For example, 600 by 300 pixels at 300 dpi is 2 by
    // 1 inches, which the dialog turns into 508 by 254 tenths.
    QString makeJpeg(int width, int height, int dpi) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(230, 230, 230));
        setImageDpi(image, dpi);
        const QString path = m_app->file(QStringLiteral("tmp/扫描.jpg"));
        image.save(path, "JPEG");
        return path;
    }

    // Recreated by init for each test and reset by cleanup.
    std::unique_ptr<TempAppFolder> m_app;
    // Set by init. Tests queue answers and file paths on it and read back the texts of the
    // messages it was asked to show.
    ScriptedPrompter* m_prompter = nullptr;
    // The store that the designer and dialogs work against; init makes sure its bill type table
    // exists.
    BillStore m_store;
    // Definition file under the temporary folder that the designer saves to and the file tests
    // read back.
    QString m_path;
};

// The first item sits at the corner with the size of its name in SimSun 11 points; the next one
// 1 mm right of and below the selected item with its size; a taken name is refused.
void TestDesigner::addingItems() {
    auto form = openDesigner();
    QVERIFY(form->windowTitle().endsWith(m_path));
    // Queues the text for the name prompt that the add button opens.
    answerName(u8("金额"));
    QTest::mouseClick(form->addItemButton, Qt::LeftButton);
    const BillTemplate& tpl = form->billTemplate();
    QCOMPARE(tpl.count(), 1);
    const TemplateItem& first = tpl.items[0];
    QCOMPARE(first.left, 0);
    QCOMPARE(first.top, 0);
    // The expected size is measured with a 1 by 1 image set to the canvas dpi, so the font metrics
    // match the canvas. Each pixel measure is rounded, multiplied by 254 over dpi and rounded up.
    // At 96 dpi, a 30 pixel advance gives ceil(30 * 254 / 96) = ceil(79.375) = 80 tenths.
    QImage probe(1, 1, QImage::Format_RGB32);
    setImageDpi(probe, form->canvas->dpi());
    QFont font(u8("宋体"));
    font.setPointSize(11);
    const QFontMetricsF fm(font, &probe);
    QCOMPARE(first.width,
             int(std::ceil(qRound(fm.horizontalAdvance(u8("金额"))) * 254.0 / form->canvas->dpi())));
    QCOMPARE(first.height, int(std::ceil(qRound(fm.height()) * 254.0 / form->canvas->dpi())));
    QVERIFY(first.width > 0 && first.height > 0);
    // A key of -1 marks an item not yet saved; savingWritesTablesAndFile checks that saving gives
    // it a positive key.
    QCOMPARE(first.key, -1);
    QCOMPARE(first.font, u8("宋体-9"));
    QVERIFY(form->modified());

    answerName(u8("户名"));
    QTest::mouseClick(form->addItemButton, Qt::LeftButton);
    QCOMPARE(tpl.count(), 2);
    // With the first item at 0,0, the second lands at 10,10. It becomes the selected row 1, and
    // row 0 of the item grid shows its name.
    QCOMPARE(tpl.items[1].left, 10);
    QCOMPARE(tpl.items[1].top, 10);
    QCOMPARE(tpl.items[1].width, first.width);
    QCOMPARE(form->itemNameList->currentRow(), 1);
    QCOMPARE(form->itemGrid->value(0), u8("户名"));

    // A taken name asks again with the typed text; cancelling then adds nothing.
    whenShown<TStringInputForm>([](TStringInputForm* d) {
        retype(d->textEdit, u8("金额"));
        answerName(QString());
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    QTest::mouseClick(form->addItemButton, Qt::LeftButton);
    // Exactly one warning so far, with the text shown for a duplicate name.
    QCOMPARE(m_prompter->texts(QStringLiteral("warning")),
             QStringList{u8("存在相同的子项名称！\r\n请重新输入")});
    QCOMPARE(tpl.count(), 2);

    // So is a name the bill's tables keep for their own columns, in any case of its letters.
    whenShown<TStringInputForm>([](TStringInputForm* d) {
        retype(d->textEdit, QStringLiteral("historynumber"));
        answerName(QString());
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    QTest::mouseClick(form->addItemButton, Qt::LeftButton);
    // The second refusal adds a second warning, whose text quotes the refused name in Chinese
    // quotation marks.
    QCOMPARE(m_prompter->texts(QStringLiteral("warning")).size(), 2);
    QVERIFY(m_prompter->texts(QStringLiteral("warning")).last().contains(QStringLiteral("“historynumber”")));
    QCOMPARE(tpl.count(), 2);

    // Deleting asks first and selects the item now at the same place or the last one.
    m_prompter->answers = {true};
    QTest::mouseClick(form->deleteItemButton, Qt::LeftButton);
    QCOMPARE(m_prompter->texts(QStringLiteral("question")), QStringList{u8("确认要删除子项目：户名 吗 ?")});
    QCOMPARE(tpl.names(), QStringList{u8("金额")});
    QCOMPARE(form->selectedIndex(), 0);
}

// Checks the text editors the grids open for a cell. Item cells take at most four digits and no
// letters; the page grid takes five digits, with a minus only in margin rows; the type row opens
// an editable drop-down.
void TestDesigner::numberCellsAndTheFourDigitLimit() {
    auto form = openDesigner();
    answerName(u8("金额"));
    QTest::mouseClick(form->addItemButton, Qt::LeftButton);
    openTab(form->parameterTabs, 1);

    // Row 3 is the width. The fifth digit of 12345 is dropped as it is typed, so Return commits
    // 1234 and hides the editor.
    typeInto(form->itemGrid, 3, u8("12345"));
    QCOMPARE(form->itemTextEditor->text(), u8("1234"));
    QTest::keyClick(form->itemTextEditor, Qt::Key_Return);
    QVERIFY(!form->itemTextEditor->isVisible());
    QCOMPARE(form->billTemplate().items[0].width, 1234);
    QCOMPARE(form->itemGrid->value(3), u8("1234"));

    // Letters never get in; a value beyond the picture is put back.
    typeInto(form->itemGrid, 1, u8("9a99"));
    QCOMPARE(form->itemTextEditor->text(), u8("999"));
    QTest::keyClick(form->itemTextEditor, Qt::Key_Return);
    QCOMPARE(form->billTemplate().items[0].left, 0);
    QCOMPARE(form->itemGrid->value(1), u8("0"));

    // Esc keeps the old text.
    const int height = form->billTemplate().items[0].height;
    const QString shown = form->itemGrid->value(4);
    typeInto(form->itemGrid, 4, u8("77"));
    QTest::keyClick(form->itemTextEditor, Qt::Key_Escape);
    QVERIFY(!form->itemTextEditor->isVisible());
    QCOMPARE(form->billTemplate().items[0].height, height);
    QCOMPARE(form->itemGrid->value(4), shown);

    // The page grid takes a fifth digit, and a leading minus in the margins only.
    openTab(form->parameterTabs, 0);
    // In the width row the minus is dropped but all five digits stay. In the left margin row the
    // leading minus is kept and the trailing one dropped.
    typeInto(form->pageGrid, PageParameters::WidthRow, u8("-12345"));
    QCOMPARE(form->pageTextEditor->text(), u8("12345"));
    QTest::keyClick(form->pageTextEditor, Qt::Key_Return);
    QCOMPARE(form->pageGrid->value(PageParameters::WidthRow), u8("12345"));
    typeInto(form->pageGrid, PageParameters::LeftMarginRow, u8("-15-"));
    QCOMPARE(form->pageTextEditor->text(), u8("-15"));
    QTest::keyClick(form->pageTextEditor, Qt::Key_Return);
    QCOMPARE(form->pageGrid->value(PageParameters::LeftMarginRow), u8("-15"));

    // In the editable type drop-down the caret keys move the caret; Up and Down step the entries.
    doubleClick(form->pageGrid, PageParameters::TypeRow);
    QLineEdit* typed = form->pageChoiceEditor->lineEdit();
    const QString type = typed->text();
    QTest::keyClick(typed, Qt::Key_End);
    QTest::keyClick(typed, Qt::Key_Left);
    typeKeys(typed, u8("乙"));
    QCOMPARE(typed->text(), type.left(type.size() - 1) + u8("乙") + type.right(1));
    QTest::keyClick(typed, Qt::Key_Home);
    typeKeys(typed, u8("甲"));
    QVERIFY(typed->text().startsWith(u8("甲")));
    QTest::keyClick(typed, Qt::Key_Down);
    QCOMPARE(typed->text(), form->pageChoiceEditor->itemText(1));
    QVERIFY(form->pageChoiceEditor->isVisible());
    QTest::keyClick(typed, Qt::Key_Escape);
    QCOMPARE(form->pageGrid->value(PageParameters::TypeRow), type);

    // Both grids show every row without scrolling.
    for (ParameterGrid* grid : {form->pageGrid, form->itemGrid})
        QVERIFY2(grid->rowViewportPosition(grid->rowCount() - 1) + grid->rowHeight(0) <=
                     grid->viewport()->height(),
                 qPrintable(grid->objectName()));
}

// Changing the type clears the item's relation, formula, suffix and statistics flags, and every
// other relation or formula naming it becomes "0". Statistics stay off for a 文本 item.
void TestDesigner::typeChangeClearsAndForgets() {
    // Three items in the working item table. 大写 has a relation to 小写, a formula naming 小写, and its
    // suffix and statistics flags on. 小写's formula names 大写, and 户名's relation names 大写.
    QSqlDatabase def = Database::get(Db::Define);
    const QStringList cols{u8("设置项目名称"), u8("设置项类型"), u8("设置项关系"), u8("计算方法"),
                           u8("打印后缀"),     u8("统计"),       u8("是否打印"),   u8("是否显示输入"),
                           u8("宽度"),         u8("高度"),       u8("字体")};
    Sql::insertRow(def, BillStore::workingItemTable(), cols,
                   {u8("大写"), 7, u8("小写"), u8("[小写]+1"), 1, 1, 1, 0, 300, 60, u8("宋体-9")});
    Sql::insertRow(def, BillStore::workingItemTable(), cols,
                   {u8("小写"), 8, QString(), u8("[大写]*2"), 0, 0, 1, 0, 300, 60, u8("宋体-9")});
    Sql::insertRow(def, BillStore::workingItemTable(), cols,
                   {u8("户名"), 0, u8("大写"), QString(), 0, 0, 1, 1, 300, 60, u8("宋体-9")});
    auto form = openDesigner();
    // The designer opens with item 0, 大写, selected.
    QCOMPARE(form->selectedIndex(), 0);
    openTab(form->parameterTabs, 1);
    // Row 9 is the type. Picking 金额(小写) changes 大写's type, so its own relation, formula, suffix
    // and statistics clear. 小写's formula and 户名's relation, which both name 大写, become 0.
    doubleClick(form->itemGrid, 9);
    choose(form->itemChoiceEditor, u8("金额(小写)"));
    const BillTemplate& tpl = form->billTemplate();
    QCOMPARE(tpl.items[0].type, ItemType::AmountFigures);
    QCOMPARE(tpl.items[0].relation, QString());
    QCOMPARE(tpl.items[0].calcMethod, QString());
    QVERIFY(!tpl.items[0].printSuffix);
    QVERIFY(!tpl.items[0].statistics);
    QCOMPARE(tpl.items[1].calcMethod, u8("0"));
    QCOMPARE(tpl.items[2].relation, u8("0"));
    QCOMPARE(form->itemGrid->value(9), u8("金额(小写)"));

    // Row 17 is the statistics flag, toggled by a double-click. For 户名 it stays off and the cell
    // stays empty; for 小写 it turns on and the cell shows the check text.
    form->itemNameList->setCurrentRow(2);
    doubleClick(form->itemGrid, 17);
    QVERIFY(!tpl.items[2].statistics);
    QCOMPARE(form->itemGrid->value(17), QString());
    form->itemNameList->setCurrentRow(1);
    doubleClick(form->itemGrid, 17);
    QVERIFY(tpl.items[1].statistics);
    QCOMPARE(form->itemGrid->value(17), PageParameters::checkText());
}

void TestDesigner::shrinkingTheBillMovesItems() {
    QSqlDatabase def = Database::get(Db::Define);
    // Two items, 400 wide each, at 1500 and 100 tenths from the left of a 2000 wide page; the page
    // width is then cut to 1800.
    Sql::insertRow(def, BillStore::workingItemTable(),
                   {u8("设置项目名称"), u8("横向位置"), u8("纵向位置"), u8("宽度"), u8("高度"), u8("字体"),
                    u8("是否打印")},
                   {u8("用途"), 1500, 100, 400, 60, u8("宋体-9"), 1});
    Sql::insertRow(def, BillStore::workingItemTable(),
                   {u8("设置项目名称"), u8("横向位置"), u8("纵向位置"), u8("宽度"), u8("高度"), u8("字体"),
                    u8("是否打印")},
                   {u8("户名"), 100, 100, 400, 60, u8("宋体-9"), 1});
    auto form = openDesigner();
    typeInto(form->pageGrid, PageParameters::WidthRow, u8("1800"));
    QTest::keyClick(form->pageTextEditor, Qt::Key_Return);
    const BillTemplate& tpl = form->billTemplate();
    // 用途 reaches 1500 + 400 = 1900, past 1800, so it moves to left 0 and its width becomes 1790,
    // ten less than the page. 户名 ends at 500 and is left alone.
    QCOMPARE(tpl.items[0].left, 0);
    QCOMPARE(tpl.items[0].width, 1790);
    QCOMPARE(tpl.items[1].left, 100);
    QCOMPARE(tpl.items[1].width, 400);
    // The canvas picture is the new width in pixels, found by integer division, less one. At 96
    // dpi that is 1800 * 96 / 254 = 680, minus 1, giving 679.
    QCOMPARE(form->canvas->imageSize().width(), 1800 * form->canvas->dpi() / 254 - 1);
}

// Saving writes the page row and the items into the working tables, then a definition file that
// the checker accepts; new items get their keys.
void TestDesigner::savingWritesTablesAndFile() {
    auto form = openDesigner();
    answerName(u8("金额"));
    QTest::mouseClick(form->addItemButton, Qt::LeftButton);
    answerName(u8("用途"));
    QTest::mouseClick(form->addItemButton, Qt::LeftButton);
    typeInto(form->pageGrid, PageParameters::NameRow, u8("电汇凭证"));
    QTest::keyClick(form->pageTextEditor, Qt::Key_Return);
    // A double-click on the background row switches background printing on, which the saved page
    // row shows.
    doubleClick(form->pageGrid, PageParameters::BackgroundRow);
    // "超出时缩小字号" for 用途, off for a new item; it rides in the font text into the file.
    QVERIFY(!form->shrinkBox->isChecked());
    // Clicks 6 pixels in from the left edge at half the box's height, where its indicator sits.
    // This sets the flag on the selected item, 用途, the second one added.
    QTest::mouseClick(form->shrinkBox, Qt::LeftButton, {}, QPoint(6, form->shrinkBox->height() / 2));
    const QString shrinking = form->billTemplate().items[1].font;
    QVERIFY2(shrinking.endsWith(u8("-超出缩小")), qPrintable(shrinking));
    QCOMPARE(form->itemGrid->value(5), shrinking);
    // Saving clears the modified flag and writes a file that passes both the integrity check and a
    // full read. The font stored for 用途 in 基本设置项 carries the shrink suffix.
    QTest::mouseClick(form->saveButton, Qt::LeftButton);
    QVERIFY(!form->modified());
    QVERIFY(BillDefineFile::isIntact(m_path));
    QString error;
    QVERIFY2(BillDefineFile::read(m_path, &error), qPrintable(error));
    QCOMPARE(Sql::scalar(Database::get(Db::Define),
                         u8("SELECT \"字体\" FROM \"基本设置项\" WHERE \"设置项目名称\" = ?"), {u8("用途")})
                 .toString(),
             shrinking);
    QSqlDatabase def = Database::get(Db::Define);
    QCOMPARE(Sql::rowCount(def, BillStore::workingItemTable()), 2);
    const PageParameters page = readPageRow(def, BillStore::workingPageTable());
    QCOMPARE(page.billName, u8("电汇凭证"));
    QVERIFY(page.printBackground);
    // Saving gave the first new item a positive key in place of -1, and the selection stays on the
    // second item.
    QVERIFY(form->billTemplate().items[0].key > 0);
    QCOMPARE(form->selectedIndex(), 1);

    // A margin that is not a number stops the save with a message; nothing is written.
    typeInto(form->pageGrid, PageParameters::TopMarginRow, u8("-"));
    QTest::keyClick(form->pageTextEditor, Qt::Key_Return);
    QTest::mouseClick(form->saveButton, Qt::LeftButton);
    QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    QVERIFY(form->modified());
}

void TestDesigner::closingAsksOnlyAfterChanges_data() {
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("answer");
    // Rows: nothing changed; changed and Yes answered; changed and No answered.
    QTest::newRow("no change") << false << false;
    QTest::newRow("change, save") << true << true;
    QTest::newRow("change, do not save") << true << false;
}

// Closing empties the working template whatever the answer; Yes saves the file first.
void TestDesigner::closingAsksOnlyAfterChanges() {
    // Unchanged, closing asks nothing. After an item is added, one question is asked and its
    // queued answer decides whether to save. Either way both working tables end empty, and the
    // file exists only after Yes; reading it back fills the item table with 户名 and 金额.
    QFETCH(bool, change);
    QFETCH(bool, answer);
    QSqlDatabase def = Database::get(Db::Define);
    Sql::insertRow(def, BillStore::workingItemTable(),
                   {u8("设置项目名称"), u8("宽度"), u8("高度"), u8("字体")},
                   {u8("户名"), 300, 60, u8("宋体-9")});
    auto form = openDesigner();
    if (change) {
        answerName(u8("金额"));
        QTest::mouseClick(form->addItemButton, Qt::LeftButton);
        m_prompter->answers = {answer};
    }
    QTest::mouseClick(form->exitButton, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(m_prompter->texts(QStringLiteral("question")),
             change ? QStringList{u8("已经修改了设置，需要保存吗 ？")} : QStringList());
    QCOMPARE(Sql::rowCount(def, BillStore::workingPageTable()), 0);
    QCOMPARE(Sql::rowCount(def, BillStore::workingItemTable()), 0);
    QCOMPARE(QFile::exists(m_path), change && answer);
    if (change && answer) {
        QString error;
        QVERIFY2(BillDefineFile::read(m_path, &error), qPrintable(error));
        QCOMPARE(Sql::rowCount(def, BillStore::workingItemTable()), 2);
    }
}

// A press and drag on an item moves it; the new position is written back in tenths.
void TestDesigner::dragOnThePictureWritesBackAndMarksChanged() {
    QSqlDatabase def = Database::get(Db::Define);
    // One item, 500 wide, at 254 tenths, one inch, from the page's left and top.
    Sql::insertRow(def, BillStore::workingItemTable(),
                   {u8("设置项目名称"), u8("横向位置"), u8("纵向位置"), u8("宽度"), u8("高度"), u8("字体"),
                    u8("是否打印")},
                   {u8("户名"), 254, 254, 500, 100, u8("宋体-9"), 1});
    auto form = openDesigner();
    TemplateCanvas* canvas = form->canvas;
    const int dpi = canvas->dpi();
    const PixelRect box = form->billTemplate().items[0].box;
    // The press lands 10 by 5 pixels inside the box, and the release comes 30 by 20 pixels on. The
    // new left is ceil((box.left + 30) * 254 / dpi); with box.left 96 at 96 dpi that is ceil(126 *
    // 254 / 96) = 334. The width stays 500.
    const QPoint start(box.left + 10, box.top + 5);
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    QTest::mouseMove(canvas, start + QPoint(15, 8));
    QTest::mouseMove(canvas, start + QPoint(30, 20));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, start + QPoint(30, 20));
    const TemplateItem& it = form->billTemplate().items[0];
    QCOMPARE(it.left, int(std::ceil((box.left + 30) * 254.0 / dpi)));
    QCOMPARE(it.top, int(std::ceil((box.top + 20) * 254.0 / dpi)));
    QCOMPARE(it.width, 500);
    QVERIFY(form->modified());
    QCOMPARE(form->itemGrid->value(1), QString::number(it.left));

    // A press on the empty picture hides the selection; the name list keeps it.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 5, 5));
    QVERIFY(!canvas->selectionShown());
    QCOMPARE(form->itemNameList->currentRow(), 0);
}

// A band over two of three items: the group dialog sets the spacing and 左下角 on both; its delete
// answered No deletes nothing; copy appends 复件 items.
void TestDesigner::rubberBandOpensTheGroupDialog() {
    QSqlDatabase def = Database::get(Db::Define);
    // Three items. The band, drawn from pixel 2,2 to 300,120, is meant to cover 甲 and 乙 but not 丙,
    // which sits at 1500,600 tenths.
    const QStringList cols{u8("设置项目名称"), u8("横向位置"), u8("纵向位置"), u8("宽度"),
                           u8("高度"),         u8("字体"),     u8("是否打印")};
    Sql::insertRow(def, BillStore::workingItemTable(), cols, {u8("甲"), 100, 100, 300, 60, u8("宋体-9"), 1});
    Sql::insertRow(def, BillStore::workingItemTable(), cols, {u8("乙"), 300, 200, 300, 60, u8("宋体-9"), 1});
    Sql::insertRow(def, BillStore::workingItemTable(), cols, {u8("丙"), 1500, 600, 300, 60, u8("宋体-9"), 1});
    auto form = openDesigner();
    TemplateCanvas* canvas = form->canvas;
    // A press, two moves and a release, so the canvas sees a drag; on release it opens the group
    // dialog TAttrChangForm.
    const auto band = [canvas] {
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(canvas, QPoint(150, 60));
        QTest::mouseMove(canvas, QPoint(300, 120));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(300, 120));
    };
    // Row 5 of the dialog's grid takes the spacing, 25, and row 6 the alignment, chosen as 左下角. OK
    // applies both only to the banded items, so 丙's spacing stays 0 and 甲 does not move.
    whenShown<TAttrChangForm>([](TAttrChangForm* d) {
        typeInto(d->changeGrid, 5, u8("25"));
        QTest::keyClick(d->textEditor, Qt::Key_Return);
        doubleClick(d->changeGrid, 6);
        choose(d->choiceEditor, u8("左下角"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    band();
    const BillTemplate& tpl = form->billTemplate();
    QCOMPARE(tpl.items[0].spacing, quint16(25));
    QCOMPARE(tpl.items[1].alignment, quint8(7));
    QCOMPARE(tpl.items[2].spacing, quint16(0));
    QCOMPARE(tpl.items[0].left, 100);
    QVERIFY(form->modified());

    // No is queued for the delete confirmation, so after the question all three items remain.
    m_prompter->answers = {false};
    whenShown<TAttrChangForm>([](TAttrChangForm* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
    });
    band();
    QCOMPARE(m_prompter->texts(QStringLiteral("question")),
             QStringList{u8("确认要删除选择的所有的子项目吗？")});
    QCOMPARE(tpl.count(), 3);

    // Copy appends one item per banded item, its name prefixed with 复件; 复件甲's left is 甲's 100 plus
    // 10.
    whenShown<TAttrChangForm>([](TAttrChangForm* d) {
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("copyButton")), Qt::LeftButton);
    });
    band();
    QCOMPARE(tpl.names(), (QStringList{u8("甲"), u8("乙"), u8("丙"), u8("复件甲"), u8("复件乙")}));
    QCOMPARE(form->itemNameList->count(), 5);
    QCOMPARE(tpl.items[3].left, 110);
}

// Names cannot be typed into a formula, only inserted; a bad formula is refused and stays open.
void TestDesigner::formulaDialogRefusesBadFormulas() {
    QSqlDatabase def = Database::get(Db::Define);
    const QStringList cols{u8("设置项目名称"), u8("设置项类型"), u8("是否显示输入"),
                           u8("宽度"),         u8("高度"),       u8("字体")};
    // Two items of the same type. 合计 has 是否显示输入 0 and 金额 has 1.
    Sql::insertRow(def, BillStore::workingItemTable(), cols, {u8("合计"), 8, 0, 300, 60, u8("宋体-9")});
    Sql::insertRow(def, BillStore::workingItemTable(), cols, {u8("金额"), 8, 1, 300, 60, u8("宋体-9")});
    auto form = openDesigner();
    openTab(form->parameterTabs, 1);
    // The selector lists both items. Typing a[2 keeps only the 2, so letters and brackets cannot
    // be typed. With +1.2.3 after the pick, OK shows one warning and the dialog stays open. A
    // valid text then closes it, and the leading plus is not kept in the stored formula.
    whenShown<TSetCalWayForm>([this](TSetCalWayForm* d) {
        QCOMPARE(d->entrySelector->count(), 2);
        typeKeys(d->formulaEditor, u8("a[2"));
        QCOMPARE(d->formulaEditor->toPlainText(), u8("2"));
        d->formulaEditor->clear();
        pickFromDropDown(d->entrySelector, d->entrySelector->itemText(1));
        typeKeys(d->formulaEditor, u8("+1.2.3"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("warning")), QStringList{u8("算法错误 ！")});
        QVERIFY(d->isVisible());
        d->formulaEditor->setPlainText(u8("+[金额]*2"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    // Row 11 is the formula; this double-click opens the dialog the handler drives, for 合计, item
    // 0.
    doubleClick(form->itemGrid, 11);
    QCOMPARE(form->billTemplate().items[0].calcMethod, u8("[金额]*2"));
    QCOMPARE(form->itemGrid->value(11), u8("[金额]*2"));
    QVERIFY(form->modified());

    // An item typed in by the operator gets no formula.
    form->itemNameList->setCurrentRow(1);
    doubleClick(form->itemGrid, 11);
    QCOMPARE(form->billTemplate().items[1].calcMethod, QString());
}

void TestDesigner::newTemplateDialogRequiresFieldsAndReadsPictureSize() {
    TDesignInputForm form(m_store);
    form.show();
    QCOMPARE(form.pageGrid->value(PageParameters::TypeRow), m_store.typeNames().first());
    QCOMPARE(form.pageGrid->value(PageParameters::DirectionRow), u8("横向打印"));
    // With nothing set, OK warns which five fields are required and keeps the dialog open.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    QCOMPARE(m_prompter->texts(QStringLiteral("warning")),
             QStringList{u8("必须设置 票据类型、票据名称、图形文件、票据宽、票据长")});
    QVERIFY(form.isVisible());

    // With the size rows empty the picture's size is taken without asking.
    m_prompter->files = {makeJpeg(600, 300, 300)};
    doubleClick(form.pageGrid, PageParameters::PictureRow);
    QCOMPARE(form.pageGrid->value(PageParameters::WidthRow), u8("508"));
    QCOMPARE(form.pageGrid->value(PageParameters::LengthRow), u8("254"));
    QCOMPARE(m_prompter->texts(QStringLiteral("question")), QStringList());

    typeInto(form.pageGrid, PageParameters::NameRow, u8("信汇"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    // A new type name typed into the type row becomes a bill type.
    doubleClick(form.pageGrid, PageParameters::TypeRow);
    QVERIFY(form.pageChoiceEditor->isVisible());
    // Return on the edited type text adds 信汇凭证 to the store's types.
    form.pageChoiceEditor->setEditText(u8("信汇凭证"));
    QTest::keyClick(form.pageChoiceEditor->lineEdit(), Qt::Key_Return);
    QVERIFY(m_store.typeIndexOf(u8("信汇凭证")) >= 0);
    // A new template is offered the exact placement; the operator may take the classic one.
    QCOMPARE(form.pageGrid->label(kPlacementRow), u8("定位方式"));
    QCOMPARE(form.pageGrid->value(kPlacementRow), u8("精确"));
    doubleClick(form.pageGrid, kPlacementRow);
    pickFromDropDown(form.pageChoiceEditor, u8("经典"));
    QCOMPARE(form.pageGrid->value(kPlacementRow), u8("经典"));
    QCOMPARE(form.placement(), Placement::Exact);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.placement(), Placement::Classic);
    // Accepting writes the page row with the name, the width read from the picture, and the new
    // type with its index.
    const PageParameters page = readPageRow(Database::get(Db::Define), BillStore::workingPageTable());
    QCOMPARE(page.billName, u8("信汇"));
    QCOMPARE(page.width, 508);
    QCOMPARE(page.typeName, u8("信汇凭证"));
    QCOMPARE(page.typeIndex, m_store.typeIndexOf(u8("信汇凭证")));
}

// The designer shows the template's placement in the page grid and draws it: an exact template's
// items framed and drawn from their tenths, scaled to the screen, and dragged by those frames. A
// placement chosen from the drop-down redraws the picture, counts as a change and goes into the
// definition file with the template.
void TestDesigner::placementIsShownDrawnAndSaved() {
    QSqlDatabase def = Database::get(Db::Define);
    const QStringList cols{u8("设置项目名称"), u8("横向位置"), u8("纵向位置"),   u8("宽度"),    u8("高度"),
                           u8("字体"),         u8("是否打印"), u8("设置项类型"), u8("打印对齐")};
    Sql::insertRow(def, BillStore::workingItemTable(), cols,
                   {u8("户名"), 257, 131, 503, 97, u8("宋体-12"), 1, 0, 0});
    // Aligned right: its sample ends on the right edge of its box.
    Sql::insertRow(
        def, BillStore::workingItemTable(), cols,
        {u8("金额"), 801, 403, 611, 89, u8("宋体-11"), 1, ItemTypes::index(ItemType::AmountFigures), 2});
    // Each item's box must equal the Exact frame from PreviewFramePlaced. The first must also
    // differ from the classic previewFrame, so the check tells the two placements apart.
    auto form = openDesigner(2000, 900, Placement::Exact);
    TemplateCanvas* canvas = form->canvas;
    const int dpi = canvas->dpi();
    QCOMPARE(form->pageGrid->value(kPlacementRow), u8("精确"));
    QCOMPARE(canvas->placement(), Placement::Exact);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(form->billTemplate().items[i].box,
                 PreviewFramePlaced(form->billTemplate().items[i], dpi, Placement::Exact));
    QVERIFY(form->billTemplate().items[0].box != previewFrame(form->billTemplate().items[0], dpi));
    // The sample's ink lies where the page would draw it: within the item's value box.
    const QImage exactPicture = canvas->picture();
    const TemplateItem amount = form->billTemplate().items[1];
    QRect ink;
    for (int y = amount.box.top + 1; y < amount.box.bottom; ++y)
        for (int x = amount.box.left + 1; x < amount.box.right; ++x)
            if (exactPicture.pixelColor(x, y).green() < 128)
                ink |= QRect(x, y, 1, 1);
    const QRectF value = ExactValueBox(amount, dpi, dpi);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.right() + 1 <= std::ceil(value.right()) && ink.right() + 1 >= value.right() - 2,
             qPrintable(QStringLiteral("%1 %2").arg(ink.right()).arg(value.right())));

    // Dragged by its exact frame, the item keeps the frame's pixels where the pointer put them.
    const PixelRect before = form->billTemplate().items[0].box;
    const QPoint start(before.left + 10, before.top + 5);
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    QTest::mouseMove(canvas, start + QPoint(15, 8));
    QTest::mouseMove(canvas, start + QPoint(31, 17));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, start + QPoint(31, 17));
    const TemplateItem& moved = form->billTemplate().items[0];
    QCOMPARE(moved.box.left, before.left + 31);
    QCOMPARE(moved.box.top, before.top + 17);
    QCOMPARE(moved.width, 503);
    QVERIFY(form->modified());
    QTest::mouseClick(form->saveButton, Qt::LeftButton);
    QVERIFY(!form->modified());

    // Choosing 经典 switches the canvas to Classic, resets each box to previewFrame, redraws the
    // picture and marks a change. The out variable is preset to Exact, so the file read must set
    // it to Classic.
    doubleClick(form->pageGrid, kPlacementRow);
    pickFromDropDown(form->pageChoiceEditor, u8("经典"));
    QCOMPARE(canvas->placement(), Placement::Classic);
    QCOMPARE(form->billTemplate().items[0].box, previewFrame(form->billTemplate().items[0], dpi));
    QVERIFY(canvas->picture() != exactPicture);
    QVERIFY(form->modified());
    QTest::mouseClick(form->saveButton, Qt::LeftButton);
    QVERIFY(!form->modified());
    QCOMPARE(form->placement(), Placement::Classic);
    QString error;
    Placement placement = Placement::Exact;
    QVERIFY2(BillDefineFile::read(m_path, &error, &placement), qPrintable(error));
    QCOMPARE(placement, Placement::Classic);
}

// The whole road: design into a new file with a scanned JPEG, save; design again from that file
// (its picture kept in the file); import the file as a bill.
void TestDesigner::designFromEmptyFileThenReopenAndImport() {
    // A 800 by 400 JPEG at 200 dpi. The queued files answer the file prompts in turn: m_path for
    // the definition file, then the JPEG for the picture row.
    const QString jpeg = makeJpeg(800, 400, 200);
    m_prompter->files = {m_path, jpeg};
    // OK opens the designer from inside this handler, so the designer's handler is registered
    // first. Its background comes from the JPEG, so pixel 5,5 is not white. One item is added and
    // saved, then the designer is exited.
    whenShown<TDesignInputForm>([this](TDesignInputForm* d) {
        QCOMPARE(d->pageGrid->value(kPlacementRow), u8("精确"));
        doubleClick(d->pageGrid, PageParameters::PictureRow);
        typeInto(d->pageGrid, PageParameters::NameRow, u8("进账单"));
        QTest::keyClick(d->pageTextEditor, Qt::Key_Return);
        whenShown<TItemSetForm>([](TItemSetForm* f) {
            QCOMPARE(f->pageGrid->value(kPlacementRow), u8("精确"));
            QCOMPARE(f->canvas->placement(), Placement::Exact);
            QVERIFY(f->canvas->background().pixelColor(5, 5) != QColor(Qt::white));
            answerName(u8("收款人"));
            QTest::mouseClick(f->addItemButton, Qt::LeftButton);
            QTest::mouseClick(f->saveButton, Qt::LeftButton);
            QVERIFY(!f->modified());
            QTest::mouseClick(f->exitButton, Qt::LeftButton);
        });
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    // designBill runs the whole flow with no parent widget; afterwards the file is intact.
    designBill(nullptr, m_store);
    QCOMPARE(m_prompter->unexpected, 0);
    QVERIFY(BillDefineFile::isIntact(m_path));
    // The picture taken out of the file is gone again, the working template is empty.
    QSqlDatabase def = Database::get(Db::Define);
    QCOMPARE(Sql::rowCount(def, BillStore::workingItemTable()), 0);

    // The second run opens the saved file. The dialog shows the file's placement and name, with a
    // stored picture and an empty picture row, and the designer reloads the one item and its
    // background.
    m_prompter->files = {m_path};
    whenShown<TDesignInputForm>([](TDesignInputForm* d) {
        // The file's placement, not the default for new templates.
        QCOMPARE(d->pageGrid->value(kPlacementRow), u8("精确"));
        QVERIFY(d->storedPicture());
        QCOMPARE(d->pageGrid->value(PageParameters::PictureRow), QString());
        QCOMPARE(d->pageGrid->value(PageParameters::NameRow), u8("进账单"));
        whenShown<TItemSetForm>([](TItemSetForm* f) {
            QCOMPARE(f->billTemplate().names(), QStringList{u8("收款人")});
            QVERIFY(f->storedPicture());
            QVERIFY(f->canvas->background().pixelColor(5, 5) != QColor(Qt::white));
            // A PdfPrinting, built with the tmp folder and 300, is installed as the printer, so
            // the test print writes a file. That file must not be empty and is then removed.
            auto* pdf = new PdfPrinting(AppPaths::tmpDir(), 300);
            Printing::install(std::unique_ptr<Printing>(pdf));
            QTest::mouseClick(f->testPrintButton, Qt::LeftButton);
            QVERIFY(QFileInfo(pdf->lastFile()).size() > 0);
            QFile::remove(pdf->lastFile());
            QTest::mouseClick(f->exitButton, Qt::LeftButton);
        });
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    // The picture folder's file list is taken before the second run and must be the same after it.
    const QStringList before = QDir(AppPaths::pictureDir()).entryList(QDir::Files);
    designBill(nullptr, m_store);
    QCOMPARE(QDir(AppPaths::pictureDir()).entryList(QDir::Files), before);

    QString error;
    Placement placement = Placement::Classic;
    // The out variable is preset to Classic, so the read must set it to Exact. Importing the file
    // as a bill of type 0 gives one entry whose item table has one row and whose stored picture
    // path resolves to an existing file.
    QVERIFY2(BillDefineFile::read(m_path, &error, &placement), qPrintable(error));
    QCOMPARE(placement, Placement::Exact);
    BillImport::createBill(m_store, 0, u8("进账单"));
    const QList<MainItemFlag> bills = m_store.billEntriesOfType(0);
    QCOMPARE(bills.size(), 1);
    QCOMPARE(Sql::rowCount(Database::get(Db::Bill), bills.first().itemTable), 1);
    QVERIFY(QFile::exists(BillStore::resolvePicturePath(m_store.storedPicturePath(bills.first()))));
}

// QTEST_MAIN gives main a QApplication for these widget tests; the moc include supplies the
// Q_OBJECT code for a class defined in this .cpp file.
QTEST_MAIN(TestDesigner)
#include "tst_Designer.moc"
