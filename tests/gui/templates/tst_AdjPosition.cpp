#include "app/ui/TMainForm.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/Fonts.h"
#include "printing/Printing.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/PdfPages.h"
#include "support/PrintingTools.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/ExactRender.h"
#include "templates/ui/ItemGridRows.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/TAdjPositionForm.h"
#include "templates/ui/TemplateCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

enum PageRow { LeftMarginRow, TopMarginRow, DirectionRow, CurrencyRow, BackgroundRow, PlacementRow };
// The item grid's shared rows, then the adjustment's own.
using namespace ItemGridRows;
constexpr int InputOrderRow = ItemGridRows::Count;

QList<QVariantList> rows(const QString& table) {
    return Sql::allRows(Database::get(Db::Bill), table);
}

// The x of the leftmost word of a PDF page, in points.
double leftmostWord(const QString& pdf) {
    double x = 1e9;
    for (const PdfPages::Word& w : PdfPages::words(pdf))
        x = std::min(x, w.box.left());
    return x;
}

} // namespace

class TestAdjPosition : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Fonts::installSubstitutions(); }
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        m_store.ensureBillTypeTable();
    }
    void cleanup() {
        m_form.reset();
        m_app.reset();
    }

    void editorsKeepTheirRules();
    void alignmentMovesTextInsideTheFrame();
    void dragIsWrittenBackInTenths();
    void exitLeavesTheBillAsItWas();
    void saveWritesOnlyTheNineParameters();
    void shrinkingIsKeptInTheFontText();
    void placementIsChosenAndSavedWithTheBill();
    void marginMustBeANumber_data();
    void marginMustBeANumber();
    void testPrintUsesUnsavedMargins();
    void templateWithoutItemsSavesThePageRow();
    void unreadableFontIsToldAndTheWindowStaysUsable();
    void openedFromTheMainWindow();
    void inputOrderIsSetByKeysAndFollowedWhenFilling();
    void commandsAreReachedByKeys();

private:
    TAdjPositionForm& open(const QList<FixtureItem>& items = {{u8("金额"), 8, true, true}, {u8("用途"), 0}}) {
        m_bill = addFixtureBill(m_store, 0, u8("转账支票"), items);
        m_store.loadWorkingTemplate(m_bill);
        m_form = std::make_unique<TAdjPositionForm>(m_store, m_bill);
        m_form->show();
        return *m_form;
    }

    std::unique_ptr<TempAppFolder> m_app;
    ScriptedPrompter* m_prompter = nullptr;
    BillStore m_store;
    MainItemFlag m_bill;
    std::unique_ptr<TAdjPositionForm> m_form;
};

// The bill's placement is shown and chosen from a drop-down of the page grid, and saved with the
// bill; leaving without saving keeps the old one.
void TestAdjPosition::placementIsChosenAndSavedWithTheBill() {
    TAdjPositionForm& form = open();
    QCOMPARE(form.pageGrid->value(PlacementRow), u8("经典"));
    QCOMPARE(form.canvas->placement(), Placement::Classic);
    const QImage classicPicture = form.canvas->picture();
    doubleClick(form.pageGrid, PlacementRow);
    pickFromDropDown(form.pageChoiceEditor, u8("精确"));
    QCOMPARE(form.pageGrid->value(PlacementRow), u8("精确"));
    QVERIFY(form.modified());
    // The picture shows the items as the bill will now print them: framed and drawn from their
    // tenths, scaled to the screen.
    QCOMPARE(form.canvas->placement(), Placement::Exact);
    QVERIFY(form.canvas->picture() != classicPicture);
    const TemplateItem& first = form.billTemplate().items[0];
    QCOMPARE(first.box, PreviewFramePlaced(first, form.canvas->dpi(), Placement::Exact));
    QCOMPARE(form.canvas->selectedFrame(), first.box);
    QCOMPARE(m_store.allBillEntries().constFirst().placement, Placement::Classic);
    QTest::mouseClick(form.saveButton, Qt::LeftButton);
    QVERIFY(!form.modified());
    QCOMPARE(m_store.allBillEntries().constFirst().placement, Placement::Exact);

    m_store.loadWorkingTemplate(m_store.allBillEntries().constFirst());
    m_form = std::make_unique<TAdjPositionForm>(m_store, m_store.allBillEntries().constFirst());
    m_form->show();
    QCOMPARE(m_form->pageGrid->value(PlacementRow), u8("精确"));
    QCOMPARE(m_form->canvas->placement(), Placement::Exact);
    doubleClick(m_form->pageGrid, PlacementRow);
    pickFromDropDown(m_form->pageChoiceEditor, u8("经典"));
    QTest::mouseClick(m_form->exitButton, Qt::LeftButton);
    QCOMPARE(m_store.allBillEntries().constFirst().placement, Placement::Exact);
}

void TestAdjPosition::editorsKeepTheirRules() {
    TAdjPositionForm& form = open();
    QCOMPARE(form.itemNameList->count(), 2);
    QCOMPARE(form.itemGrid->value(NameRow), u8("金额"));
    QCOMPARE(form.pageGrid->value(DirectionRow), u8("横向打印"));

    typeInto(form.itemGrid, WidthRow, u8("12345"));
    QCOMPARE(form.itemTextEditor->text(), u8("1234"));
    QTest::keyClick(form.itemTextEditor, Qt::Key_Return);
    QCOMPARE(form.billTemplate().items[0].width, 1234);

    // A width that takes the item beyond the picture is undone.
    typeInto(form.itemGrid, LeftRow, u8("2300"));
    QTest::keyClick(form.itemTextEditor, Qt::Key_Return);
    QCOMPARE(form.billTemplate().items[0].left, 10);
    QCOMPARE(form.itemGrid->value(LeftRow), u8("10"));

    // The name cannot be edited here.
    doubleClick(form.itemGrid, NameRow);
    QVERIFY(!form.itemTextEditor->isVisible());

    typeInto(form.pageGrid, LeftMarginRow, u8("-15"));
    QCOMPARE(form.pageTextEditor->text(), u8("-15"));
    typeKeys(form.pageTextEditor, u8("-"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_Home);
    typeKeys(form.pageTextEditor, u8("-"));
    QCOMPARE(form.pageTextEditor->text(), u8("-15"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    QCOMPARE(form.pageGrid->value(LeftMarginRow), u8("-15"));
    QVERIFY(form.modified());

    // The arrow keys step the drop-down's choice; Esc puts the old one back, Enter takes it.
    doubleClick(form.pageGrid, DirectionRow);
    QTest::keyClick(form.pageChoiceEditor, Qt::Key_Down);
    QVERIFY(form.pageChoiceEditor->isVisible());
    QTest::keyClick(form.pageChoiceEditor, Qt::Key_Escape);
    QCOMPARE(form.pageGrid->value(DirectionRow), u8("横向打印"));
    doubleClick(form.pageGrid, DirectionRow);
    QTest::keyClick(form.pageChoiceEditor, Qt::Key_Down);
    QTest::keyClick(form.pageChoiceEditor, Qt::Key_Return);
    QVERIFY(!form.pageChoiceEditor->isVisible());
    QCOMPARE(form.pageGrid->value(DirectionRow), u8("纵向打印"));

    // Both grids show every row without scrolling.
    for (ParameterGrid* grid : {form.pageGrid, form.itemGrid})
        QCOMPARE(grid->rowViewportPosition(grid->rowCount() - 1) + grid->rowHeight(0) <=
                     grid->viewport()->height(),
                 true);
}

// 向右 is stored as 2; the frame stays, the text moves to its right edge.
void TestAdjPosition::alignmentMovesTextInsideTheFrame() {
    TAdjPositionForm& form = open();
    form.itemNameList->setCurrentRow(1);
    const PixelRect frame = form.billTemplate().items[1].box;
    const PixelRect centred = form.billTemplate().items[1].textRect;
    doubleClick(form.itemGrid, AlignmentRow);
    choose(form.itemChoiceEditor, u8("向右"));
    const TemplateItem& it = form.billTemplate().items[1];
    QCOMPARE(it.alignment, quint8(2));
    QCOMPARE(it.box, frame);
    QVERIFY(it.textRect.left > centred.left);
    QVERIFY(it.textRect.right >= frame.right - 1);
    QCOMPARE(form.itemGrid->value(AlignmentRow), u8("向右"));
}

// A drag moves the item; the new position arrives in tenths of a millimetre, rounded up.
void TestAdjPosition::dragIsWrittenBackInTenths() {
    TAdjPositionForm& form = open();
    TemplateCanvas* canvas = form.canvas;
    const int dpi = canvas->dpi();
    // 用途 is a 文本 item: its frame is its box.
    const PixelRect box = form.billTemplate().items[1].box;
    const QPoint start(box.left + 20, box.top + 10);
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    QCOMPARE(form.selectedIndex(), 1);
    QTest::mouseMove(canvas, start + QPoint(40, 25));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, start + QPoint(40, 25));
    const TemplateItem& it = form.billTemplate().items[1];
    QCOMPARE(it.left, int(std::ceil((box.left + 40) * 254.0 / dpi)));
    QCOMPARE(it.top, int(std::ceil((box.top + 25) * 254.0 / dpi)));
    QCOMPARE(it.width, 300);
    QCOMPARE(it.height, 60);
    QCOMPARE(form.itemGrid->value(LeftRow), QString::number(it.left));
    QVERIFY(form.modified());

    // A press outside every item does nothing here (no rubber band).
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 5, 5));
    QCOMPARE(form.selectedIndex(), 1);
    QVERIFY(canvas->selectionShown());
}

void TestAdjPosition::exitLeavesTheBillAsItWas() {
    TAdjPositionForm& form = open();
    const auto page = rows(m_bill.typeTable);
    const auto items = rows(m_bill.itemTable);
    typeInto(form.pageGrid, TopMarginRow, u8("40"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    doubleClick(form.itemGrid, PrintedRow);
    QVERIFY(!form.billTemplate().items[0].printed);
    QTest::mouseClick(form.exitButton, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(m_prompter->asked.size(), 0);
    QCOMPARE(rows(m_bill.typeTable), page);
    QCOMPARE(rows(m_bill.itemTable), items);

    // Opened again, the stored values show.
    m_store.loadWorkingTemplate(m_bill);
    TAdjPositionForm again(m_store, m_bill);
    again.show();
    QCOMPARE(again.pageGrid->value(TopMarginRow), u8("0"));
    QCOMPARE(again.itemGrid->value(PrintedRow), PageParameters::checkText());
}

// Saving writes the nine position parameters of each item and the page values into the bill;
// what else the working template holds reaches the bill untouched.
void TestAdjPosition::saveWritesOnlyTheNineParameters() {
    TAdjPositionForm& form = open();
    // Something only the designer changes, put into the working template behind the window's back.
    Sql::exec(
        Database::get(Db::Define),
        QStringLiteral(
            "UPDATE \"基本设置项\" SET \"计算方法\"='[用途]*2', \"设置项类型\"=7 WHERE \"设置项目名称\"=?"),
        {u8("金额")});
    typeInto(form.itemGrid, HeightRow, u8("80"));
    QTest::keyClick(form.itemTextEditor, Qt::Key_Return);
    doubleClick(form.itemGrid, AlignmentRow);
    choose(form.itemChoiceEditor, u8("右下角"));
    typeInto(form.pageGrid, LeftMarginRow, u8("-15"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    doubleClick(form.pageGrid, DirectionRow);
    choose(form.pageChoiceEditor, u8("纵向打印"));
    doubleClick(form.pageGrid, BackgroundRow);
    QTest::mouseClick(form.saveButton, Qt::LeftButton);
    QVERIFY(!form.modified());

    QSqlDatabase db = Database::get(Db::Bill);
    QSqlQuery q =
        Sql::exec(db,
                  QStringLiteral("SELECT \"高度\",\"打印对齐\",\"计算方法\",\"设置项类型\",\"查询\",\"统计\" "
                                 "FROM %1 WHERE \"设置项目名称\"=?")
                      .arg(Sql::q(m_bill.itemTable)),
                  {u8("金额")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 80);
    QCOMPARE(q.value(1).toInt(), 8);
    QCOMPARE(q.value(2).toString(), u8("[用途]*2"));
    QCOMPARE(q.value(3).toInt(), 7);
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toInt(), 1);
    QSqlQuery p = Sql::exec(
        db, QStringLiteral("SELECT \"票据左空\",\"打印方向\",\"打印背景\",\"票据名称\",\"票据宽\" FROM %1")
                .arg(Sql::q(m_bill.typeTable)));
    QVERIFY(p.next());
    QCOMPARE(p.value(0).toInt(), -15);
    QCOMPARE(p.value(1).toInt(), 1);
    QCOMPARE(p.value(2).toInt(), 1);
    QCOMPARE(p.value(3).toString(), u8("转账支票"));
    QCOMPARE(p.value(4).toInt(), 2400);
    QCOMPARE(Sql::rowCount(db, m_bill.itemTable), 2);
}

// "超出时缩小字号" is off for an existing item; ticked, it is stored in the font text, which the
// adjustment writes with the positions, and is shown again for the item.
void TestAdjPosition::shrinkingIsKeptInTheFontText() {
    TAdjPositionForm& form = open();
    form.itemNameList->setCurrentRow(1);
    QCOMPARE(form.itemGrid->value(NameRow), u8("用途"));
    QVERIFY(form.shrinkBox->isEnabled());
    QVERIFY(!form.shrinkBox->isChecked());
    QTest::mouseClick(form.shrinkBox, Qt::LeftButton, {}, QPoint(6, form.shrinkBox->height() / 2));
    QVERIFY(form.shrinkBox->isChecked());
    QCOMPARE(form.itemGrid->value(FontRow), u8("宋体-9-超出缩小"));
    QVERIFY(form.modified());
    QTest::mouseClick(form.saveButton, Qt::LeftButton);
    QVERIFY(!form.modified());

    QSqlQuery q =
        Sql::exec(Database::get(Db::Bill),
                  QStringLiteral("SELECT \"设置项目名称\",\"字体\" FROM %1 ORDER BY \"BillItemNum\"")
                      .arg(Sql::q(m_bill.itemTable)));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), u8("宋体-9"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), u8("宋体-9-超出缩小"));

    form.itemNameList->setCurrentRow(0);
    QVERIFY(!form.shrinkBox->isChecked());
    form.itemNameList->setCurrentRow(1);
    QVERIFY(form.shrinkBox->isChecked());
    QTest::mouseClick(form.shrinkBox, Qt::LeftButton, {}, QPoint(6, form.shrinkBox->height() / 2));
    QCOMPARE(form.itemGrid->value(FontRow), u8("宋体-9"));
}

void TestAdjPosition::marginMustBeANumber_data() {
    QTest::addColumn<QString>("margin");
    QTest::newRow("empty") << QString();
    QTest::newRow("only a minus") << u8("-");
}

// A margin that is not a number is refused with a message, for saving and for the test print;
// the window stays with the values as typed and the bill is unchanged.
void TestAdjPosition::marginMustBeANumber() {
    QFETCH(QString, margin);
    TAdjPositionForm& form = open();
    const auto page = rows(m_bill.typeTable);
    typeInto(form.pageGrid, TopMarginRow, margin);
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    QTest::mouseClick(form.saveButton, Qt::LeftButton);
    QVERIFY(form.modified());
    QTest::mouseClick(form.testPrintButton, Qt::LeftButton);
    QCOMPARE(m_prompter->texts(QStringLiteral("warning")),
             QStringList(2, u8("票据顶空必须是整数，请重新输入 ！")));
    QVERIFY(form.isVisible());
    QVERIFY(form.modified());
    QCOMPARE(form.pageGrid->value(TopMarginRow), margin);
    QCOMPARE(rows(m_bill.typeTable), page);
}

// The test print takes the margins as typed, before they are saved.
void TestAdjPosition::testPrintUsesUnsavedMargins() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        SKIP_WITHOUT_PRINTING_TOOLS("pdftotext is not installed");
    QTemporaryDir dir;
    auto* pdf = new PdfPrinting(dir.path(), 600);
    Printing::install(std::unique_ptr<Printing>(pdf));
    TAdjPositionForm& form = open({{u8("用途"), 0}});
    QTest::mouseClick(form.testPrintButton, Qt::LeftButton);
    const double before = leftmostWord(pdf->lastFile());
    typeInto(form.pageGrid, LeftMarginRow, u8("254"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    QTest::mouseClick(form.testPrintButton, Qt::LeftButton);
    const double after = leftmostWord(pdf->lastFile());
    QVERIFY2(qAbs(after - before - 72.0) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
    QCOMPARE(m_prompter->unexpected, 0);
}

// Without the mouse: Tab reaches 保  存 and Space presses it; Ctrl+S saves from the grid's editor.
void TestAdjPosition::commandsAreReachedByKeys() {
    TAdjPositionForm& form = open();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.saveButton->toolTip(), u8("保存 (Ctrl+S)"));
    typeInto(form.pageGrid, TopMarginRow, u8("12"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    QVERIFY(form.modified());
    for (int presses = 0; presses < 40 && QApplication::focusWidget() != form.saveButton; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.saveButton);
    QTest::keyClick(form.saveButton, Qt::Key_Space);
    QVERIFY(!form.modified());
    QCOMPARE(form.pageGrid->value(TopMarginRow), u8("12"));

    typeInto(form.pageGrid, TopMarginRow, u8("13"));
    QTest::keyClick(form.pageTextEditor, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!form.modified());
    m_store.loadWorkingTemplate(m_store.allBillEntries().constFirst());
    TAdjPositionForm again(m_store, m_store.allBillEntries().constFirst());
    again.show();
    QCOMPARE(again.pageGrid->value(TopMarginRow), u8("13"));
}

void TestAdjPosition::templateWithoutItemsSavesThePageRow() {
    TAdjPositionForm& form = open({});
    QCOMPARE(form.itemNameList->count(), 0);
    QCOMPARE(form.itemGrid->value(NameRow), QString());
    doubleClick(form.pageGrid, CurrencyRow);
    QTest::mouseClick(form.saveButton, Qt::LeftButton);
    QVERIFY(!form.modified());
    QSqlQuery p = Sql::exec(Database::get(Db::Bill),
                            QStringLiteral("SELECT \"币种选择\" FROM %1").arg(Sql::q(m_bill.typeTable)));
    QVERIFY(p.next());
    QCOMPARE(p.value(0).toInt(), 1);
    QCOMPARE(Sql::rowCount(Database::get(Db::Bill), m_bill.itemTable), 0);
}

void TestAdjPosition::unreadableFontIsToldAndTheWindowStaysUsable() {
    m_bill = addFixtureBill(m_store, 0, u8("转账支票"), {{u8("金额"), 8, true, true}, {u8("用途"), 0}});
    Sql::exec(
        Database::get(Db::Bill),
        QStringLiteral("UPDATE %1 SET \"字体\"=? WHERE \"设置项目名称\"=?").arg(Sql::q(m_bill.itemTable)),
        {u8("宋体-九"), u8("用途")});
    m_store.loadWorkingTemplate(m_bill);
    TAdjPositionForm form(m_store, m_bill);
    form.show();
    QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
    QVERIFY(m_prompter->texts(QStringLiteral("error")).first().startsWith(u8("用途")));
    form.itemNameList->setCurrentRow(1);
    typeInto(form.itemGrid, LeftRow, u8("400"));
    QTest::keyClick(form.itemTextEditor, Qt::Key_Return);
    QCOMPARE(form.billTemplate().items[1].left, 400);
}

void TestAdjPosition::openedFromTheMainWindow() {
    addFixtureBill(m_store, 0, u8("转账支票"), {{u8("金额"), 8, true, true}});
    TMainForm main;
    main.show();
    QVERIFY(main.selectedBill());
    QVERIFY(main.adjustPositionButton->isEnabled());
    int shown = 0;
    whenShown<TAdjPositionForm>([&shown](TAdjPositionForm* d) {
        shown = d->itemNameList->count();
        QTest::mouseClick(d->exitButton, Qt::LeftButton);
    });
    QTest::mouseClick(main.adjustPositionButton, Qt::LeftButton);
    QCOMPARE(shown, 1);
}

// From the main window with the keys alone: 位置调整 moves the third item of a line to the front
// of the input order by typing its place, saving keeps it beside the bill, and 开  票 then walks
// the items in that order with Enter and Tab.
void TestAdjPosition::inputOrderIsSetByKeysAndFollowedWhenFilling() {
    addFixtureBill(m_store, 0, u8("转账支票"), {{u8("甲"), 0}, {u8("乙"), 0}, {u8("丙"), 0}});
    TMainForm main;
    main.resize(1000, 800);
    main.show();
    QTRY_COMPARE(QApplication::focusWidget(), main.billList);
    QStringList shownPlaces;
    whenShown<TAdjPositionForm>([&shownPlaces](TAdjPositionForm* form) {
        // Offscreen, a dialog opened by a shortcut does not take the keyboard by itself.
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->itemNameList->setFocus();
        QTest::keyClick(form->itemNameList, Qt::Key_End);
        QCOMPARE(form->itemGrid->value(NameRow), u8("丙"));
        shownPlaces << form->itemGrid->value(InputOrderRow);
        form->itemGrid->setFocus();
        QTest::keyClick(form->itemGrid, Qt::Key_End, Qt::ControlModifier);
        // Typing on the row opens its editor with the key typed.
        QTest::keyClick(form->itemGrid, Qt::Key_1);
        QVERIFY(form->itemTextEditor->isVisible());
        QCOMPARE(form->itemTextEditor->text(), u8("1"));
        QTest::keyClick(form->itemTextEditor, Qt::Key_Return);
        shownPlaces << form->itemGrid->value(InputOrderRow);
        QTest::keyClick(form->itemNameList, Qt::Key_Home);
        shownPlaces << form->itemGrid->value(InputOrderRow);
        QTest::mouseClick(form->saveButton, Qt::LeftButton);
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
    });
    QTest::keyClick(main.billList, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(shownPlaces, (QStringList{u8("3"), u8("1"), u8("2")}));
    QCOMPARE(m_store.allBillEntries().constFirst().inputOrder, (QStringList{u8("丙"), u8("甲"), u8("乙")}));

    QStringList walked;
    whenShown<TMakeBillForm>([&walked](TMakeBillForm* form) {
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        // The cursor starts on the first item of the order (the window opens with the keyboard
        // there, which the activation above may have moved).
        QCOMPARE(form->bill().items.at(form->editors->cursorItem()).name, u8("丙"));
        form->editors->itemCursor->setFocus();
        QTest::keyClick(form->editors->itemCursor, Qt::Key_Return);
        for (int key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Backtab}) {
            walked << form->bill().items.at(form->editedItem()).name;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        }
        walked << form->bill().items.at(form->editedItem()).name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
    });
    QApplication::setActiveWindow(&main);
    QTRY_COMPARE(QApplication::focusWidget(), main.billList);
    QTest::keyClick(main.billList, Qt::Key_Return);
    QCOMPARE(walked, (QStringList{u8("丙"), u8("甲"), u8("乙"), u8("甲")}));
}

QTEST_MAIN(TestAdjPosition)
#include "tst_AdjPosition.moc"
