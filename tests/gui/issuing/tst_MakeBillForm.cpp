/*
 * Drives the bill-issuing form with simulated mouse clicks and keys, and checks what it stores,
 * draws, keeps as pre-bills and prints. Before each test, init sets up a fresh temporary
 * application folder with a fixed clock, a scripted prompter and PDF printing. open then writes a
 * check template of the items in kItems into the databases, turns it into a bill and shows the
 * form on it with scripted look-ups. Helpers find an item by name, click the centre of its pixel
 * box and type into whichever editor opens, so the checks compare the bill's stored values, editor
 * widgets and picture pixels. Modal dialogs are worked by a timer queued before the click that
 * opens them, and cleanup fails any test that drew a prompt the script did not answer.
 */
#include "app/ui/TMainForm.h"
#include "issuing/PrintRecords.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/PreBillList.h"
#include "issuing/ui/ReferenceLookups.h"
#include "issuing/ui/TMakeBillForm.h"
#include "issuing/ui/TMonthDayTimeForm.h"
#include "issuing/ui/TPrintPreviewForm.h"
#include "issuing/ui/UpDown.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "printing/CupsPrinting.h"
#include "printing/Printing.h"
#include "reference/ReferenceTable.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "store/VoidedRecords.h"
#include "support/PdfPages.h"
#include "support/PrintingTools.h"
#include "support/TempAppFolder.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/RenderEngine.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Turns the UTF-8 literals of item names, column names and expected texts into QString.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// One item row of the working template. Position and size are in tenths of a millimetre: the page
// below is 2000 by 900 for a bill of 200 x 90 mm. The defaults make an item that is shown for
// input and printed, with no relation and no calculation.
struct Row {
    const char* name;
    int type;
    int left, top, width, height;
    // Written to 设置项关系; the look-up test shows 帐号, whose relation is 收款人-银行帐号, filled from the
    // 银行帐号 column of the record found for 收款人.
    const char* relation = "";
    // Written to 计算方法; 合计 uses [数量]*[单价], which the calculation test checks as 3 * 12.5 = 37.5.
    const char* method = "";
    // False for items the operator does not fill in; these open no editor, are not hatched in the
    // picture, and the key walk from 年 passes over 大写.
    bool showInput = true;
    // Written as 是否打印; no row here sets it to false.
    bool printed = true;
};

// One item of nearly every kind on a bill of 200 x 90 mm.
const QList<Row> kItems = {
    {"金额", 8, 100, 100, 500, 60},
    {"重叠", 0, 400, 100, 500, 60},
    {"大写", 7, 100, 200, 1000, 60, "金额", "", false},
    {"月", 5, 1200, 100, 100, 60},
    {"日", 6, 1350, 100, 100, 60},
    {"年", 4, 1500, 100, 150, 60, "月-日"},
    {"收款人", 12, 100, 300, 600, 60},
    {"帐号", 0, 800, 300, 500, 60, "收款人-银行帐号"},
    {"种类", 18, 1400, 300, 400, 60},
    {"编号", 16, 100, 400, 300, 60},
    {"抬头", 20, 500, 400, 300, 60},
    {"勾", 10, 900, 400, 60, 60},
    {"时间", 24, 1100, 400, 300, 60},
    {"日期", 25, 1500, 400, 300, 60},
    {"数量", 17, 100, 500, 300, 60},
    {"单价", 8, 500, 500, 300, 60},
    {"合计", 8, 900, 500, 400, 60, "", "[数量]*[单价]", false},
    {"联系人", 23, 100, 600, 400, 60},
    {"用途", 14, 600, 600, 400, 60},
    {"本单位", 13, 1100, 600, 400, 60},
    {"边缘", 0, 0, 700, 300, 60},
    {"数字", 11, 800, 700, 400, 60},
};

// Replaces the working template in the Define database with a 转帐支票 page of 2000 x 900 and one row
// per entry of kItems. It then creates a bill from that template and returns the entry naming the
// bill's tables, which the tests later query. currencyChoice sets 币种选择, and the tests expect it to
// decide whether the form shows its currency selector.
MainItemFlag createBill(BillStore& store, bool currencyChoice) {
    const QSqlDatabase def = Database::get(Db::Define);
    // The tables are emptied first, so the working template holds only this page and these items,
    // whatever an earlier call left there.
    Sql::emptyTable(def, BillStore::workingPageTable());
    Sql::emptyTable(def, BillStore::workingItemTable());
    // Page row: type 0, named 转帐支票, 2000 wide and 900 long, with no margins; the same type 0 and
    // name are passed to createBillFromWorkingTemplate below.
    Sql::insertRow(def, BillStore::workingPageTable(),
                   {u8("票据类型"), u8("票据名称"), u8("票据宽"), u8("票据长"), u8("票据左空"),
                    u8("票据顶空"), u8("打印方向"), u8("币种选择"), u8("打印背景"), u8("票据类型名称")},
                   {0, u8("转帐支票"), 2000, 900, 0, 0, 0, currencyChoice ? 1 : 0, 0, u8("支票")});
    // Every item gets the font 宋体-9, which open may override for 金额 afterwards. 查询 is set to 1,
    // and 显示标题 starts at 0 so that open can switch it on for one item.
    for (const Row& r : kItems)
        Sql::insertRow(def, BillStore::workingItemTable(),
                       {u8("设置项目名称"), u8("横向位置"), u8("纵向位置"), u8("宽度"), u8("高度"),
                        u8("字体"), u8("字间距"), u8("打印对齐"), u8("是否打印"), u8("设置项类型"),
                        u8("是否显示输入"), u8("计算方法"), u8("设置项关系"), u8("互锁组"), u8("显示标题"),
                        u8("打印后缀"), u8("查询"), u8("统计")},
                       {u8(r.name), r.left, r.top, r.width, r.height, u8("宋体-9"), 0, 1, r.printed ? 1 : 0,
                        r.type, r.showInput ? 1 : 0, u8(r.method), u8(r.relation), 0, 0, 0, 1, 0});
    const MainItemFlag entry = store.createBillFromWorkingTemplate(0, u8("转帐支票"));
    store.changeTypeCount(0, 1);
    return entry;
}

// Look-ups answered from a script; every call is recorded as "operation:text".
class ScriptedLookups : public ReferenceLookups {
public:
    // Scripted reply to one look-up: the value to return, plus the values and the column names
    // they belong to.
    struct Answer {
        // An operation with no scripted answer returns -1 with empty lists, which the tests use as
        // a code that is not found.
        int result = -1;
        QStringList values;
        QStringList names;
    };
    // Keyed by the look-up's method name, such as SelectBusinessUnit.
    QMap<QString, Answer> answers; // by operation
    // Must point to a list before the first look-up runs; open sets it to the test's m_calls.
    QStringList* calls = nullptr;

    // Records the call as operation:text, so a look-up without text appears as, for example,
    // SelectOwnAccount: with nothing after the colon. It then copies the script into the caller's
    // lists and returns the scripted result.
    int answer(const QString& op, const QString& text, QStringList& values, QStringList& names) {
        calls->append(op + QLatin1Char(':') + text);
        const Answer a = answers.value(op);
        // Once names are scripted, they reach the caller on any result, so a -1 answer can still
        // tell the form the column names; values are copied only with result 1.
        if (!a.names.isEmpty() || a.result == 1)
            names = a.names;
        if (a.result == 1)
            values = a.values;
        return a.result;
    }
    int PickBusinessUnit(QWidget*, QStringList& v, QStringList& n) override {
        return answer("PickBusinessUnit", {}, v, n);
    }
    int PickPurpose(QWidget*, const QString& t, QStringList& v, QStringList& n) override {
        return answer("PickPurpose", t, v, n);
    }
    int PickContact(QWidget*, QStringList& v, QStringList& n) override {
        return answer("PickContact", {}, v, n);
    }
    // The quick-add methods report success only for result 1, and the names they get back are
    // thrown away.
    bool QuickAddBusinessUnit(QWidget*, const QString& t, QStringList& v) override {
        QStringList n;
        return answer("QuickAddBusinessUnit", t, v, n) == 1;
    }
    bool QuickAddContact(QWidget*, const QString& t, QStringList& v) override {
        QStringList n;
        return answer("QuickAddContact", t, v, n) == 1;
    }
    int SelectOwnAccount(QWidget*, QStringList& v, QStringList& n) override {
        return answer("SelectOwnAccount", {}, v, n);
    }
    int SelectBusinessUnit(QWidget*, const QString& t, QStringList& v, QStringList& n) override {
        return answer("SelectBusinessUnit", t, v, n);
    }
    int SelectContact(QWidget*, const QString& t, QStringList& v, QStringList& n) override {
        return answer("SelectContact", t, v, n);
    }
    int SelectPurpose(QWidget*, const QString& t, QStringList& v, QStringList& n) override {
        return answer("SelectPurpose", t, v, n);
    }
};

// A printing system whose jobs fail when they are handed over.
class FailingPrinting : public Printing {
public:
    // The folder goes to the wrapped PDF printing, which renders the pages.
    explicit FailingPrinting(QString folder) : m_pdf(std::move(folder)) {}
    // A single printer named PDF, the name the error checked in printRecordsAndAdvances quotes.
    QStringList printers() override { return {QStringLiteral("PDF")}; }
    QString defaultPrinter() override { return QStringLiteral("PDF"); }
    // Opens a real PDF target so the form can paint the whole bill, then wraps it so that only the
    // hand-over fails.
    std::unique_ptr<PrintTarget> begin(const PrintJobSetup& setup, QString* error) override {
        class Failing : public PrintTarget {
        public:
            explicit Failing(std::unique_ptr<PrintTarget> t) : m_t(std::move(t)) {}
            QPaintDevice* device() override { return m_t->device(); }
            int dpiX() const override { return m_t->dpiX(); }
            int dpiY() const override { return m_t->dpiY(); }
            // Fails every job: it fills in the printer's error text and returns 0 without
            // submitting the wrapped target. The test expects the form to show this text and
            // neither record the bill nor advance any number.
            int submit(QString* error) override {
                *error = QStringLiteral("打印机报告错误");
                return 0;
            }
            std::unique_ptr<PrintTarget> m_t;
        };
        return std::make_unique<Failing>(m_pdf.begin(setup, error));
    }

private:
    PdfPrinting m_pdf;
};

// Types the text key by key; characters without a key of their own arrive as typed text.
void typeText(QWidget* w, const QString& text) {
    // ASCII characters go through QTest::keyClick, which maps each one to a key code. Other
    // characters, such as the Chinese text typed into 边缘 or 种类, are sent as a press and a release
    // with key code 0 and the character as the event text, so editors that read the text still get
    // it.
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
}

// Chooses a currency as the operator does with the keys: the arrows step through the list.
void chooseCurrency(TMakeBillForm& form, int index) {
    // index must be a valid entry of the selector. A Down on the last entry or an Up on the first
    // changes nothing, so the loop would never end. Arrow keys are used here, as the operator
    // would use them, instead of setting the index directly.
    QComboBox* box = form.currencySelector;
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

} // namespace

// Each private slot is a test; QtTest runs init before each one and cleanup after it.
class TestMakeBillForm : public QObject {
    Q_OBJECT
private:
    // Recreated by init for every test, and by titleShiftsTheInputAreaAndThePrint between its two
    // prints; replacing it ends the previous folder.
    std::unique_ptr<TempAppFolder> m_app;
    // Installed by init; its scripted answers and files drive the message boxes and file dialogs,
    // and its recorded texts are what the tests compare.
    ScriptedPrompter* m_prompter = nullptr;
    // Points at the look-ups owned by the form last opened with scripted look-ups; it is left
    // unchanged when m_realLookups is set.
    ScriptedLookups* m_lookups = nullptr;
    QStringList m_calls;
    // The bill created by the last open; its item, history and remembered-item tables are queried
    // and written directly.
    MainItemFlag m_entry;
    // Holds the files of the PDF printings for the whole run, across tests.
    QTemporaryDir m_pdfDir;
    // Set by a test before open to keep the form's own look-ups, which search the reference
    // tables.
    bool m_realLookups = false;

    // Builds a fresh bill, applies the optional overrides to 金额 and shows a form on it with the
    // keyboard in its window. amountFont replaces 金额's font and amountTitle turns on its 显示标题. The
    // returned form owns the scripted look-ups that m_lookups points at, so m_lookups is valid
    // only while that form lives.
    std::unique_ptr<TMakeBillForm> open(bool currencyChoice = true, const QString& amountFont = QString(),
                                        bool amountTitle = false) {
        BillStore store;
        store.ensureBillTypeTable();
        m_entry = createBill(store, currencyChoice);
        // The overrides go to the created bill's item table in the Bill database, after createBill
        // and before the form is given the bill.
        if (!amountFont.isEmpty())
            Sql::exec(
                Database::get(Db::Bill),
                u8("UPDATE %1 SET \"字体\" = ? WHERE \"设置项目名称\" = ?").arg(Sql::q(m_entry.itemTable)),
                {amountFont, u8("金额")});
        if (amountTitle)
            Sql::exec(Database::get(Db::Bill),
                      u8("UPDATE %1 SET \"显示标题\" = 1 WHERE \"设置项目名称\" = ?")
                          .arg(Sql::q(m_entry.itemTable)),
                      {u8("金额")});
        store.loadWorkingTemplate(m_entry);
        auto form = std::make_unique<TMakeBillForm>();
        if (!m_realLookups) {
            auto lookups = std::make_unique<ScriptedLookups>();
            m_lookups = lookups.get();
            m_lookups->calls = &m_calls;
            form->setLookups(std::move(lookups));
        }
        // The title checked in the tests, 支票--转帐支票  开票, shows the page's type name 支票 together
        // with the bill's name.
        form->setBill(m_entry, store.typeNames());
        form->show();
        QApplication::setActiveWindow(form.get());
        // This only warns; a test that types keys then fails on its own checks if the window never
        // became active.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("window not active");
        return form;
    }

    // Index of the named item in the form's filled bill; the edited item, the values and the pixel
    // boxes all use this index.
    static int at(const TMakeBillForm& form, const char* name) { return form.bill().indexOf(u8(name)); }
    static QString value(const TMakeBillForm& form, const char* name) {
        return form.bill().valueOf(u8(name));
    }
    // Centre of the item's pixel box, by integer division. A click there hits this item unless an
    // item listed earlier also covers that point, as 金额 does for part of 重叠.
    static QPoint centre(const TMakeBillForm& form, const char* name) {
        const PixelRect& b = form.bill().items.at(at(form, name)).box;
        return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
    // Clicks in the picture view, whose coordinates the tests treat as the same as the bill's
    // pixel boxes.
    static void click(TMakeBillForm& form, const char* name) {
        QTest::mouseClick(form.pictureView, Qt::LeftButton, {}, centre(form, name));
    }
    // Two pixels from the view's top right corner, above the first line of items, which starts 100
    // tenths of a millimetre down. The click hits no item and ends the open editing.
    static void clickAway(TMakeBillForm& form) {
        QTest::mouseClick(form.pictureView, Qt::LeftButton, {}, QPoint(form.pictureView->width() - 2, 2));
    }
    // Clears the open editor and types the keys into it.
    static void type(QWidget* editor, const QString& keys) {
        // Ctrl+A and Backspace empty the editor whatever it showed, such as a month's 01, so the
        // typed keys form the whole text.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        typeText(editor, keys);
    }
    // Click, type, Return: the usual way these tests store a value. It also moves the editing on
    // to the next item.
    static void enter(TMakeBillForm& form, const char* name, const QString& keys, QWidget* editor) {
        click(form, name);
        type(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Gives an empty string for a cell without an item, so blank rows compare equal to QString().
    static QString cell(const QTableWidget* grid, int row, int column) {
        const QTableWidgetItem* i = grid->item(row, column);
        return i ? i->text() : QString();
    }
    // Counts strongly blue pixels inside the box (blue over 200, red and green under 120), which
    // is how the tests tell that a value was drawn. The loops are clipped to the image, so a box
    // starting at x 0 or running past an edge is counted without reading outside it.
    static int blueIn(const QImage& image, const PixelRect& box) {
        int n = 0;
        for (int y = std::max(0, box.top); y < std::min(image.height(), box.bottom); ++y)
            for (int x = std::max(0, box.left); x < std::min(image.width(), box.right); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.blue() > 200 && c.red() < 120 && c.green() < 120;
            }
        return n;
    }

private slots:
    // Font substitutions are installed once, before any form draws text.
    void initTestCase() { Fonts::installSubstitutions(); }
    // Each test gets its own application folder, prompter and PDF printing, so databases,
    // remembered entries and prompts do not carry over between tests.
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        // The defaults checked later follow from this clock: 年 2015, 月 01, 日 30, 时间 01301405
        // (month, day, hour, minute) and 日期 150130 (two-digit year, month, day).
        Clock::setFixed(QDateTime(QDate(2015, 1, 30), QTime(14, 5)));
        m_calls.clear();
        m_realLookups = false;
        Printing::install(std::make_unique<PdfPrinting>(m_pdfDir.path()));
    }
    void cleanup() {
        // Any prompt the script did not answer fails the test here.
        QCOMPARE(m_prompter->unexpected, 0);
        // An empty date-time ends the fixed clock.
        Clock::setFixed(QDateTime());
        m_app.reset();
    }

    void showsTheBillWithDefaults() {
        auto form = open();
        QCOMPARE(form->windowTitle(), u8("支票--转帐支票  开票"));
        QVERIFY(form->currencySelector->isVisible());
        QCOMPARE(value(*form, "年"), QStringLiteral("2015"));
        QCOMPARE(value(*form, "月"), QStringLiteral("01"));
        QCOMPARE(value(*form, "日"), QStringLiteral("30"));
        QCOMPARE(value(*form, "时间"), QStringLiteral("01301405"));
        QCOMPARE(value(*form, "日期"), QStringLiteral("150130"));
        QCOMPARE(form->nextPreBillNumber(), QStringLiteral("1"));
        // Row 0 of the pre-bill list is its heading, so pre-bill number n sits in row n. With none
        // saved there is one empty row under it, two rows in all.
        QCOMPARE(cell(form->preBillList, 0, 0), u8("序号"));
        QCOMPARE(cell(form->preBillList, 0, 1), u8("金额"));
        QCOMPARE(form->preBillList->rowCount(), 2);
        // The 2000 x 900 page at 96 dpi: 96 * 2000 / 254 = 755 and 96 * 900 / 254 = 340 in integer
        // division, less 1 each, gives 754 x 339 pixels.
        QCOMPARE(form->picture().size(), QSize(96 * 2000 / 254 - 1, 96 * 900 / 254 - 1));
        // Input areas are hatched; items only printed are not.
        const QImage& pic = form->picture();
        const PixelRect amount = form->bill().items.at(at(*form, "金额")).box;
        const PixelRect capital = form->bill().items.at(at(*form, "大写")).box;
        // Counts pixels of the hatching colour along the row three pixels below the box's top.
        auto hatched = [&pic](const PixelRect& b) {
            int n = 0;
            for (int x = b.left; x < b.right; ++x)
                n += pic.pixelColor(x, b.top + 3) == QColor(194, 200, 226);
            return n;
        };
        QVERIFY(hatched(amount) > 5);
        // 大写 is printed but not shown for input, so it gets no hatching.
        QCOMPARE(hatched(PixelRect{capital.left, capital.top + 20, capital.right, capital.bottom}), 0);
    }

    // Maps items of several kinds to the object name of the editor a click on them should open.
    void clickOpensTheEditorOfTheKind_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("editor");
        QTest::newRow("amount") << u8("金额") << "amountEditor";
        QTest::newRow("text") << u8("重叠") << "memoEditor";
        QTest::newRow("month") << u8("月") << "datePartEditor";
        QTest::newRow("year") << u8("年") << "datePartEditor";
        QTest::newRow("business unit") << u8("收款人") << "memoEditor";
        QTest::newRow("bill kind") << u8("种类") << "choiceEditor";
        QTest::newRow("automatic number") << u8("编号") << "memoEditor";
        QTest::newRow("quantity") << u8("数量") << "memoEditor";
        QTest::newRow("digit grid") << u8("数字") << "memoEditor";
        QTest::newRow("year-month-day") << u8("日期") << "datePicker";
    }
    void clickOpensTheEditorOfTheKind() {
        QFETCH(QString, item);
        QFETCH(QString, editor);
        auto form = open();
        const QByteArray name = item.toUtf8();
        QPoint p = centre(*form, name.constData());
        // 重叠 covers 400 to 900 and 金额 covers 100 to 600, so a click 2 pixels inside 重叠's right
        // edge falls on 重叠 alone.
        if (item == u8("重叠"))
            p.setX(form->bill().items.at(at(*form, "重叠")).box.right - 2); // off the amount
        QTest::mouseClick(form->pictureView, Qt::LeftButton, {}, p);
        QCOMPARE(form->editedItem(), form->bill().indexOf(item));
        auto* w = form->findChild<QWidget*>(editor);
        QVERIFY(w->isVisible());
        // The editor is laid over the item: its top left equals the item box's top left.
        QCOMPARE(w->geometry().topLeft(), QPoint(form->bill().items.at(form->editedItem()).box.left,
                                                 form->bill().items.at(form->editedItem()).box.top));
        // Only the business-unit item shows the look-up button. Only date-part editors show the
        // up-down arrows, whose range depends on the part: from 1990 for a year and up to 12 for a
        // month.
        QCOMPARE(form->editors->lookupButton->isVisible(), item == u8("收款人"));
        QCOMPARE(form->editors->datePartArrows->isVisible(), editor == QLatin1String("datePartEditor"));
        if (item == u8("年"))
            QCOMPARE(form->editors->datePartArrows->minimum(), 1990);
        if (item == u8("月"))
            QCOMPARE(form->editors->datePartArrows->maximum(), 12);
    }

    void overlapOpensTheFirstItem() {
        auto form = open();
        const PixelRect overlap = form->bill().items.at(at(*form, "重叠")).box;
        // Two pixels inside 重叠's left edge is also inside 金额; the item listed earlier, 金额, opens.
        QTest::mouseClick(form->pictureView, Qt::LeftButton, {}, QPoint(overlap.left + 2, overlap.top + 5));
        QCOMPARE(form->editedItem(), at(*form, "金额"));
        clickAway(*form);
        QCOMPARE(form->editedItem(), -1);
        QVERIFY(!form->editors->amountEditor->isVisible());
    }

    // Each row types keys into the item's editor and gives the text the editor keeps after
    // refusing the invalid keys.
    void invalidKeysAreRefused_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // Amounts keep two decimals and 11 integer digits. The third decimal and the 12th digit
        // are refused, a second point is dropped while the digits after it still go in, and
        // letters are refused.
        QTest::newRow("third decimal") << u8("金额") << "12.345"
                                       << "12.34";
        QTest::newRow("12th integer digit") << u8("金额") << "123456789012"
                                            << "12345678901";
        QTest::newRow("second point") << u8("金额") << "1.2.3"
                                      << "1.23";
        QTest::newRow("letter in an amount") << u8("金额") << "1a2"
                                             << "12";
        // Date-part keys that would make an impossible value are refused: 13 keeps 1, a leading 0
        // keeps nothing, and 32 keeps 3 because January has 31 days.
        QTest::newRow("month 13") << u8("月") << "13"
                                  << "1";
        QTest::newRow("month 0") << u8("月") << "0"
                                 << "";
        QTest::newRow("day beyond January") << u8("日") << "32"
                                            << "3";
        QTest::newRow("year of five digits") << u8("年") << "20155"
                                             << "2015";
        QTest::newRow("digit grid") << u8("数字") << "12a3"
                                    << "123";
        QTest::newRow("quantity") << u8("数量") << "1.5.2x"
                                  << "1.52";
        QTest::newRow("free text") << u8("重叠") << "a.b"
                                   << "a.b";
    }
    void invalidKeysAreRefused() {
        QFETCH(QString, item);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        auto form = open();
        const QByteArray name = item.toUtf8();
        QPoint p = centre(*form, name.constData());
        if (item == u8("重叠"))
            p.setX(form->bill().items.at(at(*form, "重叠")).box.right - 2);
        QTest::mouseClick(form->pictureView, Qt::LeftButton, {}, p);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor);
        type(editor, keys);
        // Amount and date-part editors are line edits; every other item in the rows above is
        // checked as a plain-text editor.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            QCOMPARE(line->text(), text);
        else
            QCOMPARE(qobject_cast<QPlainTextEdit*>(editor)->toPlainText(), text);
    }

    // Escape drops the typed text. Enter, a click elsewhere and a focus move to a command button
    // each store it.
    void escKeepsEnterAndClickAwayStore() {
        auto form = open();
        click(*form, "金额");
        type(form->editors->amountEditor, QStringLiteral("55"));
        QTest::keyClick(form->editors->amountEditor, Qt::Key_Escape);
        QVERIFY(!form->editors->amountEditor->isVisible());
        QCOMPARE(value(*form, "金额"), QString());

        // Leading zeros are dropped from the stored amount, so 0055 becomes 55, while 大写, related
        // to 金额, receives the text as typed.
        enter(*form, "金额", QStringLiteral("0055"), form->editors->amountEditor);
        QCOMPARE(value(*form, "金额"), QStringLiteral("55"));
        QCOMPARE(value(*form, "大写"), QStringLiteral("0055")); // the mirror gets the typed text

        click(*form, "金额");
        type(form->editors->amountEditor, QStringLiteral("66.5"));
        clickAway(*form);
        QCOMPARE(value(*form, "金额"), QStringLiteral("66.5"));
        // Storing by clicking away also redraws 大写; more than 20 blue pixels show that it was
        // drawn.
        QVERIFY(blueIn(form->picture(), form->bill().items.at(at(*form, "大写")).box) > 20);

        // Moving the focus to a button stores as well.
        click(*form, "重叠");
        QTest::keyClicks(form->editors->memoEditor, QStringLiteral("x"));
        // Moving the focus from the memo editor to a button ends the editing: no item stays edited
        // and the x is stored.
        form->newBillButton->setFocus();
        QCOMPARE(form->editedItem(), -1);
        QCOMPARE(value(*form, "重叠"), QStringLiteral("x"));
    }

    // Each row opens an item, types, presses one key, and gives the stored value, the item whose
    // editor should open next and the object name of the widget that should then hold the focus.
    // The expected walk goes line by line from the left and passes over items not shown for input;
    // an empty next means no editor is open.
    void keysWalkTheItems_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("next");  // the item whose editor opens
        QTest::addColumn<QString>("focus"); // the widget with the focus
        const auto row = [](const char* name, const char* item, const char* keys, Qt::Key key,
                            const char* stored, const char* next, const char* focus) {
            QTest::newRow(name) << u8(item) << u8(keys) << int(key) << u8(stored) << u8(next) << focus;
        };
        row("Enter on an amount", "金额", "12", Qt::Key_Return, "12", "重叠", "memoEditor");
        row("the keypad's Enter", "金额", "12", Qt::Key_Enter, "12", "重叠", "memoEditor");
        row("Tab on an amount", "金额", "7", Qt::Key_Tab, "7", "重叠", "memoEditor");
        row("Shift+Tab goes back", "重叠", "x", Qt::Key_Backtab, "x", "金额", "amountEditor");
        row("free text to a month", "重叠", "x", Qt::Key_Return, "x", "月", "datePartEditor");
        // A month of 3 is stored with two digits, as 03.
        row("a month to its day", "月", "3", Qt::Key_Return, "03", "日", "datePartEditor");
        // 年 ends the first line, and 大写 on the second line is not shown for input, so Tab goes on
        // to 收款人 on the third line.
        row("end of a line to the next line", "年", "2016", Qt::Key_Tab, "2016", "收款人", "memoEditor");
        // A drop-down with nothing typed stores its current entry, 转帐支票.
        row("a drop-down", "种类", "", Qt::Key_Return, "转帐支票", "编号", "memoEditor");
        // A check box opens no editor, so the walk stops on it with the item cursor.
        row("to a check box", "抬头", "x", Qt::Key_Return, "x", "", "itemCursor");
        row("a quantity to an amount", "数量", "3", Qt::Key_Tab, "3", "单价", "amountEditor");
        // After 数字, the last item in the walk, the focus goes to the print command.
        row("the last item to the print command", "数字", "12", Qt::Key_Return, "12", "", "printButton");
        // Shift+Tab from the first item stores the value and leaves the keyboard on the item
        // cursor.
        row("back from the first item", "金额", "5", Qt::Key_Backtab, "5", "", "itemCursor");
    }
    void keysWalkTheItems() {
        QFETCH(QString, item);
        QFETCH(QString, keys);
        QFETCH(int, key);
        QFETCH(QString, stored);
        QFETCH(QString, next);
        QFETCH(QString, focus);
        auto form = open();
        const QByteArray name = item.toUtf8();
        click(*form, name.constData());
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor);
        if (!keys.isEmpty())
            type(editor, keys);
        // Qt::Key_Enter carries the keypad modifier, as the keypad's Enter key does.
        QTest::keyClick(editor, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(form->bill().valueOf(item), stored);
        QCOMPARE(form->editedItem(), next.isEmpty() ? -1 : form->bill().indexOf(next));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    // A check box is ticked with Space on the item cursor; the month-day-time item opens its
    // dialog, which the arrows and Enter work; a refused amount keeps its editor.
    void checkBoxesDialogsAndRefusalsByKeys() {
        // 金额 gets the font 宋体-48 instead of 宋体-9; with this font the eight-digit amount typed
        // below is refused on Enter.
        auto form = open(true, u8("宋体-48"));
        // The window opens with the keyboard on the first item.
        QTRY_COMPARE(QApplication::focusWidget(), form->editors->itemCursor);
        // No command is drawn as the window's default: Enter is the editors' and the focused button's.
        for (const QPushButton* b : form->commandBar->findChildren<QPushButton*>())
            QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
        // The item cursor starts on 金额 and carries the item's name as its accessible name.
        QCOMPARE(form->editors->cursorItem(), at(*form, "金额"));
        QCOMPARE(form->editors->itemCursor->accessibleName(), u8("金额"));
        QTest::keyClick(form->editors->itemCursor, Qt::Key_Return);
        QCOMPARE(form->editedItem(), at(*form, "金额"));
        type(form->editors->amountEditor, QStringLiteral("12345678"));
        QTest::keyClick(form->editors->amountEditor, Qt::Key_Return);
        // The refusal shows one error, stores nothing and keeps the editor open with the typed
        // digits.
        QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(value(*form, "金额"), QString());
        QCOMPARE(form->editedItem(), at(*form, "金额"));
        QCOMPARE(form->editors->amountEditor->text(), QStringLiteral("12345678"));
        // The keypad's decimal point, whatever the layout gives it.
        type(form->editors->amountEditor, QStringLiteral("1"));
        // Key_Comma with the keypad modifier must give a point: 1, then the keypad's separator,
        // then 5 reads 1.5.
        QTest::keyClick(form->editors->amountEditor, Qt::Key_Comma, Qt::KeypadModifier);
        QTest::keyClick(form->editors->amountEditor, Qt::Key_5, Qt::KeypadModifier);
        QCOMPARE(form->editors->amountEditor->text(), QStringLiteral("1.5"));
        QTest::keyClick(form->editors->amountEditor, Qt::Key_Escape);
        // Escape from the editor hands the keyboard back to the item cursor.
        QCOMPARE(QApplication::focusWidget(), form->editors->itemCursor);

        click(*form, "抬头");
        // Tab from 抬头 goes to 勾, a check box, so the item cursor takes the keyboard instead of an
        // editor.
        QTest::keyClick(form->editors->memoEditor, Qt::Key_Tab);
        QCOMPARE(form->editors->cursorItem(), at(*form, "勾"));
        // Space on the cursor ticks the check box under it, and its value becomes √.
        QTest::keyClick(form->editors->itemCursor, Qt::Key_Space);
        QCOMPARE(value(*form, "勾"), u8("√"));
        // The timer is queued before the Return that opens the month-day-time dialog, because that
        // Return comes back only after the dialog has closed. The timer therefore runs inside the
        // dialog's event loop.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<TMonthDayTimeForm*>(QApplication::activeModalWidget());
            // Without the dialog the lambda does nothing, and the value check below fails instead.
            if (!dlg)
                return;
            if (!QTest::qWaitForWindowActive(dlg))
                qWarning("the dialog did not become active");
            // Up moves the month from 01 to 02, Tab goes on to the day, Down moves the day from 30
            // to 29, and Return accepts.
            QTest::keyClick(dlg->monthEditor, Qt::Key_Up);
            QTest::keyClick(dlg->monthEditor, Qt::Key_Tab);
            QWidget* day = QApplication::focusWidget();
            QTest::keyClick(day == dlg->dayEditor ? day : dlg->dayEditor, Qt::Key_Down);
            QTest::keyClick(dlg->dayEditor, Qt::Key_Return);
            // If the dialog is still open it is rejected, so its loop ends and the test goes on.
            if (dlg->isVisible())
                dlg->reject();
        });
        // Return on the cursor leads to 时间's dialog. Month 02 and day 29 from the lambda, with
        // 14:05 unchanged, give 02291405.
        QTest::keyClick(form->editors->itemCursor, Qt::Key_Return);
        QCOMPARE(value(*form, "时间"), QStringLiteral("02291405"));
        // Accepting the dialog goes on to the next item.
        QCOMPARE(form->editedItem(), at(*form, "日期"));
        QCOMPARE(form->editors->datePicker->accessibleName(), u8("日期"));
    }

    // Tool tips name the shortcuts. Ctrl+S saves a pre-bill, Ctrl+N starts a new bill, F4 runs the
    // open item's look-up and Alt+Down opens a drop-down's list.
    void shortcutsGiveTheCommands() {
        auto form = open();
        QCOMPARE(form->printButton->toolTip(), u8("打印 (Ctrl+P)"));
        QCOMPARE(form->printButton->accessibleName(), u8("打印"));
        QCOMPARE(form->previewButton->toolTip(), u8("打印预览 (Ctrl+Shift+P)"));
        enter(*form, "编号", QStringLiteral("0005"), form->editors->memoEditor);
        // The keys go to whichever widget holds the focus after Enter moved the editing on, so the
        // shortcuts are checked from that widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(form->preBillCount(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(value(*form, "编号"), QString());
        // F4 looks up the open item's record.
        m_lookups->answers[QStringLiteral("PickBusinessUnit")] = {1, {u8("甲公司")}, {u8("单位名称")}};
        click(*form, "收款人");
        QTest::keyClick(form->editors->memoEditor, Qt::Key_F4);
        QCOMPARE(value(*form, "收款人"), u8("甲公司"));
        // Alt+Down opens a drop-down's list.
        click(*form, "种类");
        QVERIFY(!form->editors->choiceEditor->view()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(form->editors->choiceEditor->view()->isVisible());
        // The popup is closed so it does not stay open while the form is torn down.
        form->editors->choiceEditor->hidePopup();
    }

    void datesMonthsAndDays() {
        auto form = open();
        // Storing February in 2015 turns the 30th into the 1st.
        enter(*form, "月", QStringLiteral("2"), form->editors->datePartEditor);
        QCOMPARE(value(*form, "月"), QStringLiteral("02"));
        QCOMPARE(value(*form, "日"), QStringLiteral("01"));

        enter(*form, "年", QStringLiteral("2016"), form->editors->datePartEditor);
        // 2016 is a leap year, so a stored 29th of February is kept.
        enter(*form, "日", QStringLiteral("29"), form->editors->datePartEditor);
        QCOMPARE(value(*form, "日"), QStringLiteral("29"));
        enter(*form, "年", QStringLiteral("2015"), form->editors->datePartEditor);
        // Opening the day of February 2015 with the 29th stored resets it and allows 28 days.
        click(*form, "日");
        // Going back to 2015 leaves 日 at 29 until its editor opens; opening it resets the day to
        // 01 and limits the arrows to 28.
        QCOMPARE(value(*form, "日"), QStringLiteral("01"));
        QCOMPARE(form->editors->datePartArrows->maximum(), 28);
        QTest::keyClick(form->editors->datePartEditor, Qt::Key_Escape);

        // Arrows wrap around.
        click(*form, "月");
        // Down from 02 gives 01, and a second Down wraps round to 12.
        QTest::mouseClick(form->editors->datePartArrows->downButton(), Qt::LeftButton);
        QTest::mouseClick(form->editors->datePartArrows->downButton(), Qt::LeftButton);
        QCOMPARE(form->editors->datePartEditor->text(), QStringLiteral("12"));
        QTest::keyClick(form->editors->datePartEditor, Qt::Key_Return);
        QCOMPARE(value(*form, "月"), QStringLiteral("12"));

        // The date picker opens on the stored date; leaving it keeps the value.
        click(*form, "日期");
        // The picker opens on the stored 150130.
        QCOMPARE(form->editors->datePicker->date(), QDate(2015, 1, 30));
        clickAway(*form);
        QCOMPARE(value(*form, "日期"), QStringLiteral("150130"));
        click(*form, "日期");
        // The date is stored as two-digit year, month and day, so this one becomes 161205 once the
        // editing ends.
        form->editors->datePicker->setDate(QDate(2016, 12, 5));
        clickAway(*form);
        QCOMPARE(value(*form, "日期"), QStringLiteral("161205"));
        // A day picked in the calendar with the keys ends the editing as a click does.
        click(*form, "日期");
        // The calendar opens from the arrow at the picker's right end.
        QTest::mouseClick(
            form->editors->datePicker, Qt::LeftButton, {},
            QPoint(form->editors->datePicker->width() - 6, form->editors->datePicker->height() / 2));
        // The popup calendar; its focus widget, when it has one, receives the keys.
        QCalendarWidget* calendar = form->editors->datePicker->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        QWidget* days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
        // Right moves from the 5th to the 6th, and Return picks it. That ends the editing without
        // a click, and 日期 becomes 161206.
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
        // QTRY waits, because the editing may end after the key event has returned.
        QTRY_COMPARE(form->editedItem(), -1);
        QVERIFY(!form->editors->datePicker->isVisible());
        QCOMPARE(value(*form, "日期"), QStringLiteral("161206"));

        // The month-day-hour-minute dialog.
        QTimer::singleShot(0, [] {
            // This runs inside the modal dialog opened by the click on 时间 below; the timer is
            // queued first because that click returns only after the dialog closes.
            auto* dlg = qobject_cast<TMonthDayTimeForm*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->hourEditor->text(), QStringLiteral("14"));
            // Hour 14 is set to 9 and minute 05 is kept. 时间 keeps its own month and day, 0130,
            // even though 月 is now 12, which gives 01300905.
            dlg->hourArrows->setPosition(9);
            QTest::mouseClick(dlg->okButton, Qt::LeftButton);
        });
        click(*form, "时间");
        QCOMPARE(value(*form, "时间"), QStringLiteral("01300905"));
    }

    void checkBoxesToggleAndCalculationsRun() {
        auto form = open();
        click(*form, "勾");
        QCOMPARE(value(*form, "勾"), u8("√"));
        QCOMPARE(form->editedItem(), -1);
        click(*form, "勾");
        QCOMPARE(value(*form, "勾"), QString());

        enter(*form, "数量", QStringLiteral("3"), form->editors->memoEditor);
        enter(*form, "单价", QStringLiteral("12.5"), form->editors->amountEditor);
        // 合计 computes [数量]*[单价], here 3 * 12.5 = 37.5, and is drawn although it is not shown for
        // input.
        QCOMPARE(value(*form, "合计"), QStringLiteral("37.5"));
        QVERIFY(blueIn(form->picture(), form->bill().items.at(at(*form, "合计")).box) > 20);

        // Every value that is printed is shown, also at the picture's left edge.
        QCOMPARE(form->bill().items.at(at(*form, "边缘")).box.left, 0);
        click(*form, "边缘");
        typeText(form->editors->memoEditor, u8("甲乙丙"));
        clickAway(*form);
        QVERIFY(blueIn(form->picture(), form->bill().items.at(at(*form, "边缘")).box) > 20);
    }

    void referenceLookups() {
        auto form = open();
        // Column names are matched to the looked-up values by position: the value under 单位名称 fills
        // 收款人, and the one under 银行帐号 fills 帐号 through 帐号's relation 收款人-银行帐号.
        const QStringList names{u8("单位名称"), u8("银行帐号"), u8("开户银行"), u8("识别码")};
        m_lookups->answers[QStringLiteral("SelectBusinessUnit")] = {
            1, {u8("甲公司"), u8("6222"), u8("工行"), u8("A1")}, names};
        enter(*form, "收款人", QStringLiteral("A1"), form->editors->memoEditor);
        // Enter on 收款人 calls SelectBusinessUnit once, with the typed code.
        QCOMPARE(m_calls, QStringList{QStringLiteral("SelectBusinessUnit:A1")});
        QCOMPARE(value(*form, "收款人"), u8("甲公司"));
        QCOMPARE(value(*form, "帐号"), u8("6222"));
        // Enter goes on to the next item on the line.
        QCOMPARE(form->editedItem(), at(*form, "帐号"));

        // A missing code answered Yes: the quick-add dialog gets the text.
        m_lookups->answers[QStringLiteral("SelectBusinessUnit")] = {-1, {}, names};
        m_lookups->answers[QStringLiteral("QuickAddBusinessUnit")] = {1, {u8("乙公司"), u8("7777")}, {}};
        // Yes for this entry and No for the next one; each question takes the next answer in the
        // list.
        m_prompter->answers = {true, false};
        enter(*form, "收款人", QStringLiteral("ZZ"), form->editors->memoEditor);
        QCOMPARE(m_prompter->texts(QStringLiteral("question")), QStringList{u8("需要增加新的业务单位吗 ？")});
        QVERIFY(m_calls.contains(QStringLiteral("QuickAddBusinessUnit:ZZ")));
        // The quick-add answer carries no names, yet its two values still reach 收款人 and 帐号.
        QCOMPARE(value(*form, "收款人"), u8("乙公司"));
        QCOMPARE(value(*form, "帐号"), u8("7777"));

        // Answered No: the typed text stays.
        enter(*form, "收款人", QStringLiteral("QQ"), form->editors->memoEditor);
        // After the No, the typed QQ stays in 收款人 and 帐号 keeps 7777.
        QCOMPARE(value(*form, "收款人"), QStringLiteral("QQ"));
        QCOMPARE(value(*form, "帐号"), u8("7777"));

        // A purpose that is not found leaves the editor open; the button picks one.
        m_calls.clear();
        // SelectPurpose has no scripted answer, so it returns -1. The purpose editor stays open,
        // and since no answer is scripted, any question asked here would fail the test in cleanup.
        enter(*form, "用途", QStringLiteral("X"), form->editors->memoEditor);
        QCOMPARE(m_calls, QStringList{QStringLiteral("SelectPurpose:X")});
        QCOMPARE(form->editedItem(), at(*form, "用途"));
        m_lookups->answers[QStringLiteral("PickPurpose")] = {
            1, {u8("货款"), u8("HK")}, {u8("用途"), u8("识别码")}};
        // The look-up button calls PickPurpose; its 用途 value is stored and the editing ends.
        QTest::mouseClick(form->editors->lookupButton, Qt::LeftButton);
        QCOMPARE(value(*form, "用途"), u8("货款"));
        QCOMPARE(form->editedItem(), -1);

        // Contacts and own units by Enter.
        m_lookups->answers[QStringLiteral("SelectContact")] = {-1, {}, {u8("姓名")}};
        // A contact that is not found brings the question about adding one; the No keeps wang as
        // typed.
        m_prompter->answers = {false};
        enter(*form, "联系人", QStringLiteral("wang"), form->editors->memoEditor);
        QCOMPARE(m_prompter->lastText(), u8("需要增加新的联系人吗 ？"));
        QCOMPARE(value(*form, "联系人"), QStringLiteral("wang"));
        // 本单位 looks up the own account with no text; the value under 开户名称 fills it.
        m_lookups->answers[QStringLiteral("SelectOwnAccount")] = {1, {u8("本公司")}, {u8("开户名称")}};
        enter(*form, "本单位", QString(), form->editors->memoEditor);
        QCOMPARE(value(*form, "本单位"), u8("本公司"));
    }

    void codeFindsTheStoredBusinessUnit() {
        // One record with the code A1 in the last column, in the order given by
        // Schema::businessUnitColumns; the form's own look-ups find it by that code.
        ReferenceTable(u8("业务单位"))
            .append(Schema::businessUnitColumns(),
                    {u8("甲公司"), u8("6222"), u8("工行"), u8("江苏"), u8("南京"), u8("A1")});
        m_realLookups = true;
        auto form = open();
        // A single record with the code is taken without asking.
        enter(*form, "收款人", QStringLiteral("A1"), form->editors->memoEditor);
        QCOMPARE(value(*form, "收款人"), u8("甲公司"));
        QCOMPARE(value(*form, "帐号"), u8("6222"));
        // With exactly one matching record, the prompter records no question or list.
        QVERIFY(m_prompter->asked.isEmpty());
    }

    void listsOfEarlierEntries() {
        auto form = open();
        click(*form, "种类");
        QCOMPARE(form->editors->choiceEditor->currentText(), u8("转帐支票"));
        // Five entries at first; typing 银行汇票 makes six, and it is the current entry when the
        // drop-down next opens.
        QCOMPARE(form->editors->choiceEditor->count(), 5);
        clickAway(*form);
        QCOMPARE(value(*form, "种类"), u8("转帐支票"));

        click(*form, "种类");
        form->editors->choiceEditor->lineEdit()->selectAll();
        // Typed after selecting all in the combo box's line edit, so it replaces the shown text.
        typeText(form->editors->choiceEditor->lineEdit(), u8("银行汇票"));
        QTest::keyClick(form->editors->choiceEditor->lineEdit(), Qt::Key_Return);
        QCOMPARE(value(*form, "种类"), u8("银行汇票"));
        click(*form, "种类");
        QCOMPARE(form->editors->choiceEditor->count(), 6);
        QCOMPARE(form->editors->choiceEditor->currentText(), u8("银行汇票"));
    }

    void preBills() {
        auto form = open();
        // Enter starts a new line in these: leave them by clicking elsewhere.
        click(*form, "编号");
        // Each memo editor is left by the next click, which stores it; clickAway stores 抬头.
        type(form->editors->memoEditor, QStringLiteral("0005"));
        click(*form, "抬头");
        type(form->editors->memoEditor, u8("甲"));
        clickAway(*form);
        QCOMPARE(value(*form, "编号"), QStringLiteral("0005"));
        // Three pre-bills; the third in US dollars.
        for (int i = 1; i <= 3; ++i) {
            // The third pre-bill is saved in currency 1, which the list shows with US$.
            if (i == 3)
                chooseCurrency(*form, 1);
            // The amounts are 10, 20 and 30, each saved with the pre-bill button.
            enter(*form, "金额", QString::number(i * 10), form->editors->amountEditor);
            QTest::mouseClick(form->preBillButton, Qt::LeftButton);
        }
        QCOMPARE(form->preBillCount(), 3);
        QCOMPARE(form->nextPreBillNumber(), QStringLiteral("4"));
        // With the heading in row 0, pre-bill 3 is in row 3. Amounts are shown with two decimals
        // and the currency sign, as ￥20.00 and US$30.00.
        QCOMPARE(cell(form->preBillList, 3, 0), QStringLiteral("3"));
        QCOMPARE(cell(form->preBillList, 2, 1), u8("￥20.00"));
        QCOMPARE(cell(form->preBillList, 3, 1), QStringLiteral("US$30.00"));
        // The pre-bill saved last is the selected row.
        QCOMPARE(form->preBillList->currentRow(), 3);

        // Delete number 2: the former 3 becomes 2.
        form->preBillList->setCurrentCell(2, 0);
        // Row 2 holds pre-bill 2, and the question names that number.
        m_prompter->answers = {true};
        form->preBillList->deletePreBillAction->trigger();
        QCOMPARE(m_prompter->lastText(), u8("确定要删除序号 2  的预开票吗 ？"));
        QCOMPARE(form->preBillCount(), 2);
        // The former number 3 moves up to row 2 and is renumbered 2, keeping its amount and
        // currency.
        QCOMPARE(cell(form->preBillList, 2, 0), QStringLiteral("2"));
        QCOMPARE(cell(form->preBillList, 2, 1), QStringLiteral("US$30.00"));

        // The numbers have advanced since; the fixed text comes with the pre-bill.
        FilledBill later = form->bill();
        // A copy of the filled bill with 编号 0009 and 抬头 乙 is saved as the remembered items,
        // standing for numbering that went on elsewhere; the form itself is left untouched.
        later.values[at(*form, "编号")] = QStringLiteral("0009");
        later.values[at(*form, "抬头")] = u8("乙");
        SaveRememberedItems(m_entry.autoTable, later);
        chooseCurrency(*form, 0);
        enter(*form, "金额", QStringLiteral("99"), form->editors->amountEditor);
        form->preBillList->setCurrentCell(2, 0);
        // Choosing pre-bill 2 brings back its amount 30 and currency 1, replacing the 99 and
        // currency 0 set just before.
        form->preBillList->choosePreBillAction->trigger();
        QCOMPARE(value(*form, "金额"), QStringLiteral("30"));
        QCOMPARE(form->currency(), 1);
        QCOMPARE(form->currencySelector->currentIndex(), 1);
        // 编号 comes from the remembered items, 0009, and not the 0005 the pre-bill was saved with,
        // while 抬头 keeps the pre-bill's 甲.
        QCOMPARE(value(*form, "编号"), QStringLiteral("0009"));
        QCOMPARE(value(*form, "抬头"), u8("甲"));
        // Choosing does not add a pre-bill: two are stored, so the next number is 3.
        QCOMPARE(form->nextPreBillNumber(), QStringLiteral("3"));

        // Saving right after selecting adds a new one; the selected one stays.
        QTest::mouseClick(form->preBillButton, Qt::LeftButton);
        // Saving after choosing adds a third pre-bill and leaves the chosen one as it was.
        QCOMPARE(form->preBillCount(), 3);

        // Kept between openings, with the currency chosen last.
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
        // Exit hides the form without destroying it; showing it again keeps the three pre-bills
        // and currency 1.
        QVERIFY(!form->isVisible());
        form->show();
        QCOMPARE(form->preBillCount(), 3);
        QCOMPARE(form->currency(), 1);

        // No to the first clearing keeps all three. Yes to the second empties the list down to its
        // heading and one blank row.
        m_prompter->answers = {false, true};
        form->preBillList->clearPreBillsAction->trigger();
        QCOMPARE(form->preBillCount(), 3);
        form->preBillList->clearPreBillsAction->trigger();
        QCOMPARE(m_prompter->lastText(), u8("确定要清空预开票吗 ？"));
        QCOMPARE(form->preBillCount(), 0);
        QCOMPARE(form->preBillList->rowCount(), 2);
        QCOMPARE(cell(form->preBillList, 1, 0), QString());
        // With no pre-bill left, delete asks nothing; an unanswered question would fail the test
        // in cleanup.
        form->preBillList->deletePreBillAction->trigger(); // nothing left: no question
    }

    void newBillResetsTheValues() {
        auto form = open();
        enter(*form, "金额", QStringLiteral("5"), form->editors->amountEditor);
        enter(*form, "月", QStringLiteral("7"), form->editors->datePartEditor);
        // A new bill clears the amount and sets 月 back to the clock's 01, not the 7 stored before.
        QTest::mouseClick(form->newBillButton, Qt::LeftButton);
        QCOMPARE(value(*form, "金额"), QString());
        QCOMPARE(value(*form, "月"), QStringLiteral("01"));
    }

    // The window keeps the currency chosen last; a bill without a currency choice is in yuan all
    // the same.
    void withoutCurrencyChoiceAmountsAreInYuan() {
        auto form = open();
        // Currency 2 is chosen, and the window keeps it across the exit.
        chooseCurrency(*form, 2);
        QTest::mouseClick(form->exitButton, Qt::LeftButton);
        // The page's 币种选择 is switched off while the form is hidden; the checks below expect show
        // to take up the change.
        Sql::exec(Database::get(Db::Define),
                  u8("UPDATE %1 SET \"币种选择\" = 0").arg(Sql::q(BillStore::workingPageTable())));
        form->show();
        QVERIFY(!form->currencySelector->isVisible());
        QVERIFY(!form->currencyLabel->isVisible());
        // Although currency 2 was chosen last, the bill now uses currency 0, and its pre-bill is
        // listed as ￥12.00.
        QCOMPARE(form->currency(), 0);
        enter(*form, "金额", QStringLiteral("12"), form->editors->amountEditor);
        QTest::mouseClick(form->preBillButton, Qt::LeftButton);
        QCOMPARE(cell(form->preBillList, 1, 1), u8("￥12.00"));
    }

    void printRecordsAndAdvances() {
        auto form = open();
        // Printing takes ownership on install. The raw pointer stays usable until another printing
        // is installed, which happens only after its last use.
        auto* printing = new PdfPrinting(m_pdfDir.path());
        Printing::install(std::unique_ptr<Printing>(printing));
        enter(*form, "金额", QStringLiteral("1234.5"), form->editors->amountEditor);
        click(*form, "编号");
        type(form->editors->memoEditor, QStringLiteral("0005"));
        QTest::mouseClick(form->printButton, Qt::LeftButton); // stores the open editor first
        QVERIFY(QFile::exists(printing->lastFile()));
        // The PDF text is read only where pdftotext is installed. The amount prints with a
        // thousands separator and two decimals, so 1234.5 appears as 1,234.50.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            const QString text = PdfPages::text(printing->lastFile());
            QVERIFY2(text.contains(QStringLiteral("1,234.50")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("0005")));
        }
        const QSqlDatabase db = Database::get(Db::Bill);
        // Each successful print adds one history row.
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 1);
        // 编号 advances from 0005 to 0006 after printing, while the other filled values stay.
        QCOMPARE(value(*form, "编号"), QStringLiteral("0006"));
        QCOMPARE(value(*form, "金额"), QStringLiteral("1234.5")); // the filled values stay

        // A failed print records nothing and numbers nothing.
        Printing::install(std::make_unique<FailingPrinting>(m_pdfDir.path()));
        // Cleared so the error list holds only this print's message.
        m_prompter->clear();
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        // The message quotes FailingPrinting's printer name PDF and its error text.
        QCOMPARE(m_prompter->texts(QStringLiteral("error")),
                 QStringList{QStringLiteral(
                     "打印机“PDF”拒绝了打印任务：打印机报告错误，票据没有打印，也没有记录。")});
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 1);
        QCOMPARE(value(*form, "编号"), QStringLiteral("0006"));

        // No printer at all.
        class NoPrinters : public PdfPrinting {
        public:
            using PdfPrinting::PdfPrinting;
            // Lists no printer, so the form reports that none was found and records nothing.
            QStringList printers() override { return {}; }
        };
        Printing::install(std::make_unique<NoPrinters>(m_pdfDir.path()));
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        QCOMPARE(m_prompter->lastText(), u8("未找到可以使用的打印机 ！"));
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 1);
    }

    // 打印预览 shows the page and records nothing when closed; its 打印 prints as 打  印 does.
    // 导出PDF writes the bill and records nothing.
    void previewAndPdfExport() {
        auto form = open();
        auto* printing = new PdfPrinting(m_pdfDir.path());
        Printing::install(std::unique_ptr<Printing>(printing));
        enter(*form, "金额", QStringLiteral("1234.5"), form->editors->amountEditor);
        const QSqlDatabase db = Database::get(Db::Bill);

        // The page width in tenths of a millimetre, 2000, captured for the preview's size check.
        const int width = form->bill().page.width;
        // Opens the preview and clicks the named button in it. The timer is queued first because
        // the preview is modal, and the click on previewButton returns only once the preview
        // closes.
        const auto previewThen = [&](const char* button) {
            QTimer::singleShot(0, [button, width] {
                auto* preview = qobject_cast<TPrintPreviewForm*>(QApplication::activeModalWidget());
                QVERIFY(preview);
                preview->setZoom(TPrintPreviewForm::Zoom::Actual);
                // At actual size the image is width * dpi / 254 pixels wide; at 96 dpi, 2000 gives
                // 755, and 2 pixels either way are allowed.
                const QImage shown = preview->shownImage();
                // At 100 % the bill is as wide on the screen as on paper.
                QVERIFY2(qAbs(shown.width() - width * preview->logicalDpiX() / 254) <= 2,
                         qPrintable(QString::number(shown.width())));
                QPushButton* b =
                    QString::fromUtf8(button) == u8("打印") ? preview->printButton : preview->closeButton;
                QTest::mouseClick(b, Qt::LeftButton);
            });
            QTest::mouseClick(form->previewButton, Qt::LeftButton);
        };
        // Closing the preview records nothing and writes no file.
        previewThen("关闭");
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 0);
        QVERIFY(printing->lastFile().isEmpty());
        // Printing from the preview records the bill and writes the file, as the main print button
        // does.
        previewThen("打印");
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 1);
        QVERIFY(QFile::exists(printing->lastFile()));

        const QString pdf = m_pdfDir.filePath(QStringLiteral("导出.pdf"));
        // The scripted file dialog answers with this path.
        m_prompter->files << pdf;
        QTest::mouseClick(form->exportPdfButton, Qt::LeftButton);
        QVERIFY(QFile::exists(pdf));
        // Exporting writes the PDF but adds no history row.
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 1);
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QVERIFY(PdfPages::text(pdf).contains(QStringLiteral("1,234.50")));
        // A folder that cannot be written says so.
        m_prompter->files << QStringLiteral("/nonexistent/x.pdf");
        // For a path that cannot be written, the message starts by quoting the path.
        QTest::mouseClick(form->exportPdfButton, Qt::LeftButton);
        QVERIFY(m_prompter->lastText().startsWith(u8("无法写入 PDF 文件“/nonexistent/x.pdf”")));
    }

    // 显示标题 moves the input area right by the title "name：" in the item's font plus 2 pixels,
    // on the screen and on paper alike.
    void titleShiftsTheInputAreaAndThePrint() {
        // Starts a fresh application folder, opens the bill with 显示标题 on or off, stores 12 in 金额
        // and prints it to PDF. It returns where the word 12.00 starts on the page, in points, and
        // sets *left to 金额's box left in screen pixels.
        auto printed = [this](bool title, int* left) {
            // A new folder gives each print its own databases, so the second bill is created anew
            // with the title setting.
            m_app = std::make_unique<TempAppFolder>();
            auto form = open(true, QString(), title);
            *left = form->bill().items.at(at(*form, "金额")).box.left;
            enter(*form, "金额", QStringLiteral("12"), form->editors->amountEditor);
            auto* printing = new PdfPrinting(m_pdfDir.path());
            Printing::install(std::unique_ptr<Printing>(printing));
            QTest::mouseClick(form->printButton, Qt::LeftButton);
            return PdfPages::find(PdfPages::words(printing->lastFile()), QStringLiteral("12.00")).left();
        };
        // Both prints are read back with the PDF tools; without them the test is skipped.
        if (!PdfPages::toolsAvailable())
            SKIP_WITHOUT_PRINTING_TOOLS("pdftotext is not installed");
        int plainLeft = 0, titledLeft = 0;
        const double plainX = printed(false, &plainLeft);
        const double titledX = printed(true, &titledLeft);

        // A 1 x 1 image at 96 dpi (96 / 0.0254 rounds to 3780 dots per metre), so the font is
        // measured at the picture's resolution and not the screen's.
        QImage probe(1, 1, QImage::Format_RGB32);
        probe.setDotsPerMeterX(qRound(96 / 0.0254));
        probe.setDotsPerMeterY(qRound(96 / 0.0254));
        // The title is the item's name followed by a full-width colon, measured in the item's font
        // 宋体-9.
        const int shift = QFontMetrics(FontOfText(u8("宋体-9")), &probe).horizontalAdvance(u8("金额：")) + 2;
        // On screen the box moves by exactly this shift. On paper the word moves by shift * 72 /
        // 96 points within 1 point; a shift of 30 pixels, for instance, is 22.5 points.
        QCOMPARE(titledLeft - plainLeft, shift);
        // On paper the same shift in points, within the printer's rounding.
        QVERIFY2(qAbs((titledX - plainX) - shift * 72.0 / 96) <= 1.0,
                 qPrintable(QStringLiteral("%1 against %2").arg(titledX - plainX).arg(shift * 72.0 / 96)));
    }

    // A double-click in the pre-bill list offers the pre-bill menu; with no pre-bill it offers nothing.
    void preBillListDoubleClickOffersTheMenu() {
        auto form = open();
        // Centre of the cell in row 1, column 1: the amount cell of the first pre-bill.
        const QPoint row1 = form->preBillList->visualRect(form->preBillList->model()->index(1, 1)).center();
        // With no pre-bill saved, a double-click on the blank row shows no menu.
        QTest::mouseDClick(form->preBillList->viewport(), Qt::LeftButton, {}, row1);
        QVERIFY(!form->preBillList->preBillMenu->isVisible());
        enter(*form, "金额", QStringLiteral("5"), form->editors->amountEditor);
        QTest::mouseClick(form->preBillButton, Qt::LeftButton);
        QTest::mouseDClick(form->preBillList->viewport(), Qt::LeftButton, {}, row1);
        // Once a pre-bill is saved, the same double-click opens the menu, with 选择预开票 as its first
        // action.
        QTRY_VERIFY(form->preBillList->preBillMenu->isVisible());
        QCOMPARE(form->preBillList->preBillMenu->actions().first()->text(), u8("选择预开票"));
        form->preBillList->preBillMenu->close();
    }

    // 宋体-x cannot be read as a font. It is reported once, the other items still draw, and printing
    // refuses with one error and records nothing.
    void unreadableFontIsToldOnceAndNotPrinted() {
        auto form = open(true, u8("宋体-x"));
        QVERIFY(m_prompter->asked.isEmpty()); // nothing drawn with it yet
        enter(*form, "金额", QStringLiteral("12"), form->editors->amountEditor);
        // The second value is drawn with the same font but brings no second error.
        enter(*form, "金额", QStringLiteral("13"), form->editors->amountEditor);
        QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
        QVERIFY(m_prompter->lastText().contains(u8("“金额”")));
        QVERIFY(blueIn(form->picture(), form->bill().items.at(at(*form, "大写")).box) >
                20); // others still drawn

        m_prompter->clear();
        // Printing reports the font once more and writes no history row.
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), m_entry.historyTable), 0);
    }

    // Prints through the CUPS queue BillPDF, whose files the test awaits in ~/PDF, and compares
    // their ink with a direct PDF print of the same bill.
    void printThroughTheCupsQueue() {
        Printing::install(std::make_unique<CupsPrinting>());
        if (!Printing::instance().printers().contains(QStringLiteral("BillPDF")))
            SKIP_WITHOUT_PRINTING_TOOLS("the CUPS queue BillPDF is missing (scripts/start-cups.sh)");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            SKIP_WITHOUT_PRINTING_TOOLS("pdftotext is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            SKIP_WITHOUT_PRINTING_TOOLS("pdftoppm is not installed");
        // The form prints to the printer named in the Printer setting.
        Settings::setValue(QStringLiteral("Printer"), QStringLiteral("BillPDF"));
        const QDir out(QDir::homePath() + QStringLiteral("/PDF"));
        // The files already present are handed to the wait below, so only a new job's file counts.
        const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        auto form = open();
        enter(*form, "金额", QStringLiteral("98765.43"), form->editors->amountEditor);
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), m_entry.historyTable), 1);

        // Waits up to 60000 ms for a new PDF whose title is the job name: 打印票据：支票/ followed by the
        // bill's name.
        const QString arrived =
            PdfPages::awaitCupsPdf(out, before, u8("打印票据：支票/") + m_entry.billName, 60000);
        QVERIFY2(!arrived.isEmpty(), "the job arrived in ~/PDF");

        // The printer's fonts carry no text, so compare what is on the page with the same bill printed
        // as a PDF file: the same ink at the same places. Text measured at the printer's resolution
        // may run a little longer or shorter at its right end.
        auto* printing = new PdfPrinting(m_pdfDir.path());
        // The same bill printed directly to a PDF file serves as the reference.
        Printing::install(std::unique_ptr<Printing>(printing));
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        // Ink bounds of each page: left, top and bottom must agree within 2, and the right edge
        // within 5.
        const QRect cups = PdfPages::inkBounds(arrived);
        const QRect direct = PdfPages::inkBounds(printing->lastFile());
        // The job's file is removed from ~/PDF once its bounds are read.
        QFile::remove(arrived);
        QVERIFY2(direct.isValid(), "the direct print has ink");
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
    }

    // The queues of the test CUPS server: one rejects every job, one is stopped and keeps them.
    void refusedPausedAndCancelledJobsInTheCupsQueue() {
        Printing::install(std::make_unique<CupsPrinting>());
        const QStringList printers = Printing::instance().printers();
        if (!printers.contains(QStringLiteral("BillPDFRefusing")) ||
            !printers.contains(QStringLiteral("BillPDFPaused")))
            SKIP_WITHOUT_PRINTING_TOOLS("the CUPS queues BillPDFRefusing and BillPDFPaused are missing");
        const QSqlDatabase db = Database::get(Db::Bill);
        auto form = open();
        enter(*form, "金额", QStringLiteral("12.50"), form->editors->amountEditor);

        // Refused by the queue: told with CUPS's reason, nothing recorded.
        Settings::setValue(QStringLiteral("Printer"), QStringLiteral("BillPDFRefusing"));
        // A refused job shows CUPS's reason inside the error and records nothing.
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("error")),
                 QStringList{
                     u8("打印机“BillPDFRefusing”拒绝了打印任务：打印机不接受新的打印任务（测试队列：拒绝一切"
                        "任务），票据没有打印，也没有记录。")});
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 0);

        // A stopped queue is asked about first; No prints nothing.
        Settings::setValue(QStringLiteral("Printer"), QStringLiteral("BillPDFPaused"));
        m_prompter->clear();
        // A paused queue is asked about before printing; No leaves the history empty.
        m_prompter->answers = {false};
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        QVERIFY2(m_prompter->lastText().startsWith(u8("打印机“BillPDFPaused”已暂停（测试队列：已暂停）。")),
                 qPrintable(m_prompter->lastText()));
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 0);

        // Yes: the job waits in the queue and is the first record, its state on the status line.
        const auto jobIds = [] {
            // Ids of the paused queue's jobs that have not left it; the new job is found as the
            // difference from the ids taken before printing.
            QList<int> ids;
            for (const PrintJobEntry& job : Printing::instance().jobs(QStringLiteral("BillPDFPaused")))
                if (!PrintJobHasLeftQueue(job.state))
                    ids << job.id;
            return ids;
        };
        const QList<int> waitingBefore = jobIds();
        m_prompter->answers = {true};
        // Yes prints into the paused queue: the job waits there, and history record number 1 is
        // written.
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 1);
        QCOMPARE(
            Sql::scalar(db, u8("SELECT HistoryNumber FROM %1").arg(Sql::q(m_entry.historyTable))).toInt(), 1);
        QList<int> waiting = jobIds();
        for (int id : waitingBefore)
            waiting.removeAll(id);
        QCOMPARE(waiting.size(), 1);
        // The status line names the record, the printer and the job, then follows the job's state,
        // first 排队.
        const int job = waiting.first();
        // The status line says what was printed where, then how the job stands.
        QTRY_COMPARE(form->printStatusLabel->text(),
                     u8("第 1 号记录已交给打印机“BillPDFPaused”：打印任务 %1：排队").arg(job));

        // Cancelled in the queue: the operator is asked and voids the record.
        m_prompter->clear();
        m_prompter->answers = {true};
        // Cancels the waiting job with the CUPS cancel command. The form notices and, within 10
        // seconds, asks whether to void record 1.
        QCOMPARE(QProcess::execute(QStringLiteral("cancel"), {QString::number(job)}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompter->texts(QStringLiteral("question")).isEmpty(), 10000);
        QCOMPARE(
            m_prompter->lastText(),
            u8("第 1 号打印记录的打印任务 %1 已被取消，票据可能没有打印完整。\n是否作废这条打印记录？（选“否”"
               "则保留记录）")
                .arg(job));
        // The Yes voids record 1 with the reason 打印任务被取消.
        QCOMPARE(VoidedRecords::of(m_entry.historyTable).value(1).reason, u8("打印任务被取消"));
        QCOMPARE(form->printStatusLabel->text(),
                 u8("第 1 号记录已交给打印机“BillPDFPaused”：打印任务 %1：已取消").arg(job));

        // Asked after printing, once the job is cancelled: the operator's answer stands and the same
        // job is not asked about a second time.
        QVERIFY(Settings::setConfirmAfterPrint(true));
        m_prompter->clear();
        // The first Yes is for the paused queue, the second for the question asked after printing.
        m_prompter->answers = {true, true};
        const QList<int> waitingBeforeConfirm = jobIds();
        // Fires 1.5 s after being queued, just after the print starts, and cancels every job that
        // appeared since, so the after-print question sees the job as cancelled.
        QTimer::singleShot(1500, this, [&] {
            QList<int> fresh = jobIds();
            for (int id : waitingBeforeConfirm)
                fresh.removeAll(id);
            for (int id : fresh)
                QProcess::execute(QStringLiteral("cancel"), {QString::number(id)});
        });
        QTest::mouseClick(form->printButton, Qt::LeftButton);
        const QStringList asked = m_prompter->texts(QStringLiteral("question"));
        // Two questions: one for the paused queue and the after-print confirmation, which reports
        // the cancelled state.
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.last().startsWith(u8("票据是否已正确打印？")) && asked.last().contains(u8("已取消")),
                 qPrintable(asked.last()));
        QCOMPARE(Sql::rowCount(db, m_entry.historyTable), 2);
        // Waits past the cancellation. No third question comes for the same job, and record 2,
        // confirmed by the answer, is not voided.
        QTest::qWait(2000);
        QCOMPARE(m_prompter->texts(QStringLiteral("question")).size(), 2);
        QVERIFY(!VoidedRecords::of(m_entry.historyTable).contains(2));
        QVERIFY(Settings::setConfirmAfterPrint(false));
    }

    // The main window's issue command opens the make-bill form as a modal window on the created
    // bill.
    void mainWindowOpensTheBill() {
        {
            // The store lives only in this block, so it is gone before the main window reads the
            // bill types.
            BillStore store;
            store.ensureBillTypeTable();
            createBill(store, true);
        }
        TMainForm main;
        main.resize(1000, 800);
        main.show();
        QVERIFY(main.issueButton->isEnabled());
        QString caption;
        // Queued before the click, which returns only when the modal form closes; the caption is
        // read and the form exited from inside its loop.
        QTimer::singleShot(0, [&caption] {
            if (auto* form = qobject_cast<TMakeBillForm*>(QApplication::activeModalWidget())) {
                caption = form->windowTitle();
                QTest::mouseClick(form->exitButton, Qt::LeftButton);
            }
        });
        QTest::mouseClick(main.issueButton, Qt::LeftButton);
        QCOMPARE(caption, u8("支票--转帐支票  开票"));
    }
};

// QTEST_MAIN builds main with a QApplication and runs each private slot as a test; the moc include
// supplies the Q_OBJECT code for the class declared here.
QTEST_MAIN(TestMakeBillForm)
#include "tst_MakeBillForm.moc"
