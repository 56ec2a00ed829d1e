// Windows driven on a desktop with a window manager (see run-on-desktop.sh): real presses and
// releases go through the focus chain, windows are activated and minimised by the window manager.
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/PreBillList.h"
#include "issuing/ui/ReferenceLookups.h"
#include "issuing/ui/TBatchPrintForm.h"
#include "issuing/ui/TMakeBillForm.h"
#include "issuing/ui/UpDown.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "platform/Translations.h"
#include "platform/ui/FontChooser.h"
#include "printing/Printing.h"
#include "reference/ReferenceTable.h"
#include "reference/ui/TBussAccountForm.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/ui/ParameterGrid.h"
#include "templates/ui/TAdjPositionForm.h"
#include "templates/ui/TItemSetForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Turns the UTF-8 source literals into QString, so the Chinese item and button names compare as
// written.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Look-ups that record their calls; picking a business unit finds one.
class RecordingLookups : public ReferenceLookups {
public:
    // Points at the test's m_calls. It must be set before any look-up runs, because every override
    // appends to it.
    QStringList* calls = nullptr;
    // Fills names and values in the same order, so each name labels the value at the same index.
    // It returns 1, where the other look-ups return -1.
    int PickBusinessUnit(QWidget*, QStringList& values, QStringList& names) override {
        calls->append(QStringLiteral("PickBusinessUnit"));
        names = {u8("单位名称"), u8("银行帐号")};
        values = {u8("甲公司"), u8("6222")};
        return 1;
    }
    int PickPurpose(QWidget*, const QString&, QStringList&, QStringList&) override {
        return none("PickPurpose");
    }
    int PickContact(QWidget*, QStringList&, QStringList&) override { return none("PickContact"); }
    bool QuickAddBusinessUnit(QWidget*, const QString&, QStringList&) override {
        return none("QuickAddBusinessUnit") > 0;
    }
    bool QuickAddContact(QWidget*, const QString&, QStringList&) override {
        return none("QuickAddContact") > 0;
    }
    int SelectOwnAccount(QWidget*, QStringList&, QStringList&) override { return none("SelectOwnAccount"); }
    int SelectBusinessUnit(QWidget*, const QString&, QStringList&, QStringList&) override {
        return none("SelectBusinessUnit");
    }
    int SelectContact(QWidget*, const QString&, QStringList&, QStringList&) override {
        return none("SelectContact");
    }
    int SelectPurpose(QWidget*, const QString&, QStringList&, QStringList&) override {
        return none("SelectPurpose");
    }

private:
    // Records the look-up's name and returns -1, which the bool overrides turn into false. A test
    // can then tell from m_calls which look-ups a window asked for.
    int none(const char* op) {
        calls->append(QString::fromLatin1(op));
        return -1;
    }
};

// Clicks at the centre of a widget as a person does: press, then release.
void clickOn(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Returns false if the window manager never makes the window active. Callers either assert on it
// or only warn.
bool activate(QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Row indexes into the item grids used by typeInto, doubleClick and value. The order must follow
// the grids' own row order.
enum ItemRow { NameRow, LeftRow, TopRow, WidthRow, HeightRow, FontRow };

} // namespace

class TestDesktopInput : public QObject {
    Q_OBJECT
private slots:
    // Runs once for all tests. The failure text names the package that holds Qt's Chinese
    // translation.
    void initTestCase() {
        Fonts::installSubstitutions();
        QVERIFY2(Translations::installChinese(), "Qt's Chinese translation (qt6-translations-l10n)");
    }
    // Each test gets a fresh app folder, a scripted prompter, the bill type table and a clock
    // fixed to one moment, so date parts such as the month start from a known value. The main
    // window must be exposed before any form is parented to it.
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        m_store.ensureBillTypeTable();
        Clock::setFixed(QDateTime(QDate(2015, 1, 30), QTime(14, 5)));
        m_calls.clear();
        m_main = std::make_unique<QWidget>();
        m_main->setWindowTitle(QStringLiteral("main"));
        m_main->resize(400, 300);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    // Fails a test whose scripted prompter met a question it had no answer for. Tests that install
    // a QtPrompter set m_prompter to null to skip this check. Resetting m_main also deletes any
    // form still parented to it.
    void cleanup() {
        if (m_prompter)
            QCOMPARE(m_prompter->unexpected, 0);
        Clock::setFixed(QDateTime());
        m_main.reset();
        m_app.reset();
    }

    void lookupButtonPicksARecord();
    void arrowsStepTheMonth();
    void minimisedDesignerKeepsItsWork();
    void minimisedFillingWindowTakesTheMainWindowAlong();
    void escClosesOnlyTheCellEditor();
    void fontDialogKeepsTheItemsFont();
    void managerShowsItsLastColumn();
    void standardDialogsSpeakChinese();
    void batchRunPrintsTheChosenRows();
    void billFilledAndPrintedByKeys();

private:
    // Adds a bill type with the items 收款人, 月 and 日 and loads it as the working template. It then
    // opens a filling window whose look-ups record into m_calls. WA_DeleteOnClose is off, so
    // closing does not delete the window; tests delete it or leave it to m_main. Failed activation
    // only warns, and the focus checks that follow then fail.
    TMakeBillForm* openBill() {
        const MainItemFlag bill =
            addFixtureBill(m_store, 0, u8("转账支票"), {{u8("收款人"), 12}, {u8("月"), 5}, {u8("日"), 6}});
        m_store.loadWorkingTemplate(bill);
        auto* form = new TMakeBillForm(m_main.get());
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        auto lookups = std::make_unique<RecordingLookups>();
        lookups->calls = &m_calls;
        form->setLookups(std::move(lookups));
        form->setBill(bill, m_store.typeNames());
        form->show();
        if (!activate(form))
            qWarning("the filling window did not become active");
        return form;
    }
    // Clicks the centre of the item's pixel box in the picture view, using integer halving: a box
    // from left 10 to right 31 is clicked at x 20.
    static void clickItem(TMakeBillForm* form, const char* name) {
        const PixelRect& b = form->bill().items.at(form->bill().indexOf(u8(name))).box;
        QTest::mouseClick(form->pictureView, Qt::LeftButton, {},
                          QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    }
    // Fills the working template with the items 金额 and 用途 and points the designer at a file under
    // the app folder's tmp directory.
    TItemSetForm* openDesigner() {
        fillWorkingTemplate(u8("转账支票"), {{u8("金额"), 8}, {u8("用途"), 0}});
        auto* form = new TItemSetForm(m_store, m_main.get());
        form->setFilePath(m_app->file(QStringLiteral("tmp/设计.BDF")));
        form->show();
        if (!activate(form))
            qWarning("the designer did not become active");
        return form;
    }

    std::unique_ptr<TempAppFolder> m_app;
    std::unique_ptr<QWidget> m_main;
    ScriptedPrompter* m_prompter = nullptr;
    BillStore m_store;
    QStringList m_calls;
};

// The "…" beside a business-unit editor keeps the editor open while it is pressed and picks a record.
void TestDesktopInput::lookupButtonPicksARecord() {
    TMakeBillForm* form = openBill();
    clickItem(form, "收款人");
    QVERIFY(form->editors->memoEditor->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), form->editors->memoEditor);
    QVERIFY(form->editors->lookupButton->isVisible());
    clickOn(form->editors->lookupButton);
    // Exactly one look-up, the business-unit pick, ran. Any other look-up would have added its
    // name.
    QCOMPARE(m_calls, QStringList{QStringLiteral("PickBusinessUnit")});
    QCOMPARE(form->bill().valueOf(u8("收款人")), u8("甲公司"));
    // -1 shows that no item editor is open after the pick.
    QCOMPARE(form->editedItem(), -1);
}

// The arrows of the month editor step the month; the editor stays open and Enter stores it.
void TestDesktopInput::arrowsStepTheMonth() {
    TMakeBillForm* form = openBill();
    clickItem(form, "月");
    QTRY_COMPARE(QApplication::focusWidget(), form->editors->datePartEditor);
    // 1 comes from the month of the fixed clock.
    QCOMPARE(form->editors->datePartEditor->text(), QStringLiteral("1"));
    clickOn(form->editors->datePartArrows->upButton());
    clickOn(form->editors->datePartArrows->upButton());
    QVERIFY(form->editors->datePartEditor->isVisible());
    // Two steps up from 1 give 3. One step down then gives 2, which Enter stores as 02.
    QCOMPARE(form->editors->datePartEditor->text(), QStringLiteral("3"));
    clickOn(form->editors->datePartArrows->downButton());
    QCOMPARE(QApplication::focusWidget(), form->editors->datePartEditor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(form->bill().valueOf(u8("月")), QStringLiteral("02"));
}

// Minimising the designer takes the main window along; restoring brings both back with the
// unsaved work in place.
void TestDesktopInput::minimisedDesignerKeepsItsWork() {
    TItemSetForm* form = openDesigner();
    openTab(form->parameterTabs, 1);
    typeInto(form->itemGrid, LeftRow, QStringLiteral("500"));
    QTest::keyClick(form->itemTextEditor, Qt::Key_Return);
    // The typed left value reaches the template only after Return in the item text editor.
    QCOMPARE(form->billTemplate().items[0].left, 500);
    QVERIFY(form->modified());

    form->showMinimized();
    // Minimising a form parented to m_main hides the main window too; showNormal brings both back.
    QTRY_VERIFY(!m_main->isVisible());
    form->showNormal();
    QTRY_VERIFY(form->windowHandle()->isExposed());
    QTRY_VERIFY(m_main->isVisible());
    QCOMPARE(form->billTemplate().items[0].left, 500);
    QCOMPARE(form->itemGrid->value(LeftRow), QStringLiteral("500"));
    QVERIFY(form->modified());
    delete form;
}

void TestDesktopInput::minimisedFillingWindowTakesTheMainWindowAlong() {
    // The click on 月 leaves an item editor open while the window is minimised and restored.
    TMakeBillForm* form = openBill();
    clickItem(form, "月");
    form->showMinimized();
    QTRY_VERIFY(!m_main->isVisible());
    form->showNormal();
    QTRY_VERIFY(m_main->isVisible());
    QVERIFY(form->isVisible());
    delete form;
}

// Esc closes a cell editor and nothing else; on a grid it does nothing.
void TestDesktopInput::escClosesOnlyTheCellEditor() {
    const MainItemFlag bill = addFixtureBill(m_store, 0, u8("转账支票"), {{u8("金额"), 8}});
    m_store.loadWorkingTemplate(bill);
    auto* adjust = new TAdjPositionForm(m_store, bill, m_main.get());
    adjust->show();
    QVERIFY(activate(adjust));
    typeInto(adjust->itemGrid, LeftRow, QStringLiteral("77"));
    QTest::keyClick(adjust->itemTextEditor, Qt::Key_Escape);
    QVERIFY(!adjust->itemTextEditor->isVisible());
    // Esc dropped the typed 77, so left keeps the fixture's value of 10.
    QCOMPARE(adjust->billTemplate().items[0].left, 10);
    typeInto(adjust->itemGrid, LeftRow, QStringLiteral("77"));
    QTest::keyClick(adjust->itemTextEditor, Qt::Key_Return);
    QCOMPARE(adjust->billTemplate().items[0].left, 77);
    // A click on a label puts the focus on the grid.
    QTest::mouseClick(adjust->itemGrid->viewport(), Qt::LeftButton, {},
                      adjust->itemGrid->visualRect(adjust->itemGrid->model()->index(NameRow, 0)).center());
    QTRY_COMPARE(QApplication::focusWidget(), adjust->itemGrid);
    // Esc on the grid itself neither closes the form nor undoes the stored 77.
    QTest::keyClick(adjust->itemGrid, Qt::Key_Escape);
    QVERIFY(adjust->isVisible());
    QVERIFY(adjust->modified());
    delete adjust;

    // In the designer a second Esc neither asks nor closes.
    TItemSetForm* designer = openDesigner();
    openTab(designer->parameterTabs, 1);
    typeInto(designer->itemGrid, LeftRow, QStringLiteral("66"));
    QTest::keyClick(designer->itemTextEditor, Qt::Key_Return);
    typeInto(designer->itemGrid, LeftRow, QStringLiteral("99"));
    QTest::keyClick(designer->itemTextEditor, Qt::Key_Escape);
    // The second Esc goes to whatever took focus after the editor closed. The empty asked list
    // shows that no save question came.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(designer->isVisible());
    QVERIFY(m_prompter->asked.isEmpty());
    QCOMPARE(designer->billTemplate().items[0].left, 66);
    // The working item table still holds the designer's two items.
    QCOMPARE(Sql::rowCount(Database::get(Db::Define), BillStore::workingItemTable()), 2);
    delete designer;
}

// The font dialog shows the item's own face, size and styles; OK without a change keeps the font
// text byte for byte, and a style chosen for one item is not offered to the next.
void TestDesktopInput::fontDialogKeepsTheItemsFont() {
    // Real Qt dialogs are shown here, so m_prompter is set to null and cleanup skips its check.
    Prompter::install(std::make_unique<QtPrompter>());
    m_prompter = nullptr;
    TItemSetForm* form = openDesigner();
    openTab(form->parameterTabs, 1);
    QStringList shown;
    // Arms a handler for the next FontChooser. It records the family, size and style shown, joined
    // with |. If a style is given, it clicks that style, then presses OK.
    auto answer = [&shown](const char* style) {
        whenShown<FontChooser>([&shown, style](FontChooser* d) {
            shown << d->familyEdit->text() + QLatin1Char('|') + d->sizeEdit->text() + QLatin1Char('|') +
                         d->styleList->currentItem()->text();
            if (style) {
                QListWidgetItem* item = d->styleList->findItems(u8(style), Qt::MatchExactly).value(0);
                QTest::mouseClick(d->styleList->viewport(), Qt::LeftButton, {},
                                  d->styleList->visualItemRect(item).center());
            }
            clickOn(d->okButton);
        });
    };
    answer(nullptr);
    doubleClick(form->itemGrid, FontRow);
    QCOMPARE(form->billTemplate().items[0].font, u8("宋体-9"));
    // OK with nothing changed keeps the font text and leaves the template unmodified.
    QVERIFY(!form->modified());

    answer("粗体");
    doubleClick(form->itemGrid, FontRow);
    QCOMPARE(form->billTemplate().items[0].font, u8("宋体-9-粗体"));

    form->itemNameList->setCurrentRow(1);
    answer(nullptr);
    doubleClick(form->itemGrid, FontRow);
    QCOMPARE(form->billTemplate().items[1].font, u8("宋体-9"));
    // The third entry, for item 1, still shows 常规 after 粗体 was chosen for item 0.
    QCOMPARE(shown, QStringList({u8("宋体|9|常规"), u8("宋体|9|常规"), u8("宋体|9|常规")}));
    delete form;
}

// At 1366 x 768 a manager is wide enough for its last column (识别码), and minimising it takes
// the main window along.
void TestDesktopInput::managerShowsItsLastColumn() {
    // One record with long texts, so column widths are measured against real content.
    ReferenceTable(u8("业务单位"))
        .append(Schema::businessUnitColumns(),
                {u8("南京市某某区某某街道某某实业发展有限责任公司"), QStringLiteral("6222020011002233445566"),
                 u8("中国工商银行股份有限公司南京市某某支行营业部"), u8("江苏省"), u8("南京市"),
                 QStringLiteral("NJSY")});
    auto* form = new TBussAccountForm(m_main.get());
    form->show();
    QVERIFY(activate(form));
    QTableWidget* grid = form->recordList;
    const int last = grid->columnCount() - 1;
    // The last column's title is read from a header item or, when there is none, from the first
    // row's cell. It has spaces between its characters.
    QCOMPARE(grid->horizontalHeaderItem(last) ? grid->horizontalHeaderItem(last)->text()
                                              : grid->item(0, last)->text(),
             u8("识 别 码"));
    // The last column's right edge must lie within the viewport. The failure message gives
    // position, width and viewport width.
    QVERIFY2(grid->columnViewportPosition(last) + grid->columnWidth(last) <= grid->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 > %3")
                            .arg(grid->columnViewportPosition(last))
                            .arg(grid->columnWidth(last))
                            .arg(grid->viewport()->width())));
    QVERIFY(form->frameGeometry().width() <= form->screen()->availableGeometry().width());

    form->showMinimized();
    QTRY_VERIFY(!m_main->isVisible());
    form->showNormal();
    QTRY_VERIFY(m_main->isVisible());
    delete form;
}

// Questions and file dialogs speak Chinese, and so do dates.
void TestDesktopInput::standardDialogsSpeakChinese() {
    Prompter::install(std::make_unique<QtPrompter>());
    m_prompter = nullptr;
    QStringList buttons;
    // Records every button text, then answers No, so question() must return false.
    whenShown<QMessageBox>([&buttons](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        clickOn(box->button(QMessageBox::No));
    });
    QVERIFY(!Prompter::instance().question(m_main.get(), u8("需要保存吗 ？")));
    // Sorted, so the comparison does not depend on button order.
    buttons.sort();
    QCOMPARE(buttons, QStringList({u8("否"), u8("是")}));

    QStringList texts;
    whenShown<QFileDialog>([&texts](QFileDialog* d) {
        // The labels are found by object name, and findChild must find each of them.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            texts << d->findChild<QLabel*>(QString::fromLatin1(name))->text();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == u8("取消"))
                clickOn(b);
    });
    // Pressing 取消 makes openFile return an empty path.
    QCOMPARE(Prompter::instance().openFile(m_main.get(), {u8("打开"), u8("票据定义文件(*.BDF)"), {}, {}}),
             QString());
    QCOMPARE(texts, QStringList({u8("查找范围："), u8("文件名："), u8("文件类型：")}));
    QCOMPARE(QLocale().monthName(1), u8("一月"));
    // Qt's own texts, such as the file dialog's views and its errors, come translated.
    QVERIFY(QCoreApplication::translate("QFileDialog", "Detail View") != QLatin1String("Detail View"));
}

// A batch run on the desktop: the rows are reviewed, one is left out with a click on its box, and
// 打印所选 prints the others one by one while the window stays responsive.
void TestDesktopInput::batchRunPrintsTheChosenRows() {
    Settings::ensureExists();
    QTemporaryDir pdfs;
    // Printing goes to PDF files in a temporary folder, so each printed bill can be counted as a
    // file.
    Printing::install(std::make_unique<PdfPrinting>(pdfs.path()));
    const MainItemFlag bill =
        addFixtureBill(m_store, 0, u8("进帐单"), {{u8("金额"), 8, true, true}, {u8("编号"), 16}});
    // Seeds the number 0007 in the bill's auto table. The printed rows get 0007, 0008 and 0009 in
    // turn, and the unchosen row is skipped.
    Sql::exec(Database::get(Db::Bill),
              u8("INSERT INTO %1 (\"编号\") VALUES ('0007')").arg(Sql::q(bill.autoTable)));
    m_store.loadWorkingTemplate(bill);
    const QString data = m_app->file(QStringLiteral("tmp/数据.txt"));
    QFile f(data);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A header line 金额 and four values give four review rows.
    f.write(u8("金额\n1.00\n2.00\n3.00\n4.00\n").toUtf8());
    f.close();

    TBatchPrintForm form(m_main.get(), bill, m_store.typeNames());
    form.show();
    QVERIFY(activate(&form));
    // The scripted prompter answers the file dialog with this path.
    m_prompter->files << data;
    clickOn(form.chooseFileButton);
    clickOn(form.reviewButton);
    QCOMPARE(form.rows().size(), 4);
    const QRect cell = form.reviewList->visualItemRect(form.reviewList->item(1, 0));
    // Clicks 10 pixels in from the cell's left edge, where the row's check box lies.
    QTest::mouseClick(form.reviewList->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 10, cell.center().y()));
    QVERIFY(!form.rows()[1].chosen);
    clickOn(form.printChosenButton);
    // Printing runs while the window stays usable, so the test waits until running() turns false.
    QTRY_VERIFY(!form.running());
    QCOMPARE(form.rows()[0].numbers, QStringLiteral("0007"));
    QCOMPARE(form.rows()[2].numbers, QStringLiteral("0008"));
    QCOMPARE(form.rows()[3].numbers, QStringLiteral("0009"));
    QCOMPARE(form.rows()[1].state, BatchRow::State::Ready);
    // One history row per printed row. The total, 1 + 3 + 4 = 8.00, leaves out the unchosen 2.00.
    QCOMPARE(Sql::rowCount(Database::get(Db::Bill), bill.historyTable), 3);
    QVERIFY(form.totalsLabel->text().contains(u8("金额合计：￥8.00")));
    form.close();
}

// With the keys alone: the window opens on the first item, each value is typed and Enter goes on,
// past the last item Enter reaches 打  印, and Enter there prints the bill.
void TestDesktopInput::billFilledAndPrintedByKeys() {
    Settings::ensureExists();
    QTemporaryDir pdfs;
    Printing::install(std::make_unique<PdfPrinting>(pdfs.path()));
    TMakeBillForm* form = openBill();
    // The window opens with focus on the item cursor, and Return opens the editor of the first
    // item.
    QTRY_COMPARE(QApplication::focusWidget(), form->editors->itemCursor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const QHash<QString, QString> typed{
        {u8("收款人"), u8("QQ")}, {u8("月"), QStringLiteral("3")}, {u8("日"), QStringLiteral("5")}};
    // A payee not found is kept as typed.
    m_prompter->answers = {false};
    // Follows inputOrder. Each editor is cleared with Ctrl+A and Backspace before typing, and
    // Return moves on to the next item.
    for (int item : form->editors->inputOrder()) {
        QCOMPARE(form->editedItem(), item);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, typed.value(form->bill().items.at(item).name));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QCOMPARE(form->bill().valueOf(u8("收款人")), QStringLiteral("QQ"));
    // Month and day are stored two digits wide.
    QCOMPARE(form->bill().valueOf(u8("月")), QStringLiteral("03"));
    QCOMPARE(form->bill().valueOf(u8("日")), QStringLiteral("05"));
    QTRY_COMPARE(QApplication::focusWidget(), form->printButton);
    const QString history = m_store.billEntriesOfType(0).constFirst().historyTable;
    // Nothing is in history before printing. After it there is one history row and one PDF file.
    QCOMPARE(Sql::rowCount(Database::get(Db::Bill), history), 0);
    QTest::keyClick(form->printButton, Qt::Key_Return);
    QCOMPARE(Sql::rowCount(Database::get(Db::Bill), history), 1);
    QCOMPARE(QDir(pdfs.path()).entryList(QDir::Files).size(), 1);
    delete form;
}

QTEST_MAIN(TestDesktopInput)
#include "tst_DesktopInput.moc"
