// The editors over the picture of a bill being filled, on a bare picture widget: keys typed over a
// selection, and what happens to a value that does not fit its item on paper.
#include "issuing/BillInFilling.h"
#include "issuing/ItemValueRules.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "platform/Fonts.h"
#include "support/TempAppFolder.h"
#include "support/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {
// Turns the UTF-8 literals (item names, typed text, expected messages) into QStrings.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// One template item of the test bill. left, top, width and height are in the units of the page
// size that open() sets, where 2000 stands for the 200 mm width. relation names the item or items
// it follows, and an empty relation and showInput true are the defaults.
struct Row {
    const char* name;
    ItemType type;
    int left, top, width, height;
    const char* relation = "";
    bool showInput = true;
};

// A bill of 200 x 90 mm with an editor of every kind that takes typed keys.
const QList<Row> kItems = {
    {"金额", ItemType::AmountFigures, 100, 100, 500, 60},
    {"大写", ItemType::AmountCapital, 100, 200, 1000, 60, "金额", false},
    {"月", ItemType::Month, 1200, 100, 100, 60},
    {"日", ItemType::Day, 1350, 100, 100, 60},
    {"年", ItemType::Year, 1500, 100, 150, 60, "月-日"},
    {"备注", ItemType::Text, 100, 300, 600, 60},
    {"数量", ItemType::Quantity, 100, 500, 300, 60},
    {"数字", ItemType::DigitGrid, 800, 700, 400, 60},
};

} // namespace

class TestBillEditorOverlay : public QObject {
    Q_OBJECT
private:
    // Each test function gets a new folder from init() and drops it in cleanup(), so no stored
    // state passes from one test to the next.
    std::unique_ptr<TempAppFolder> m_app;
    // Set by install() in init(). cleanup() fails the test if it met any prompt that no test
    // scripted.
    ScriptedPrompter* m_prompter = nullptr;
    // Holds the bill and its rendered picture. open() rebuilds both, and redraw() paints from
    // them.
    BillInFilling m_filling;
    std::unique_ptr<QLabel> m_picture;
    // Used to reach the amount and memo editors by name. cleanup() sets it back to null before the
    // picture label is reset.
    BillEditorOverlay* m_overlay = nullptr;

    // Opens the bill with the font texts given for some items.
    void open(const QHash<QString, QString>& fonts = {}) {
        // A reference, so the assignments below go straight into m_filling rather than a copy.
        FilledBill& bill = m_filling.bill;
        // Starts from an empty bill, so the items and values below are the only ones.
        bill = FilledBill();
        bill.page.width = 2000;
        bill.page.length = 900;
        // Each row adds one item and one empty value, which keeps values at the same index as
        // items.
        for (const Row& r : kItems) {
            TemplateItem item = TemplateItem::newItem(u8(r.name));
            item.type = r.type;
            item.left = r.left;
            item.top = r.top;
            item.width = r.width;
            item.height = r.height;
            item.relation = u8(r.relation);
            item.showInput = r.showInput;
            // Items not named in fonts keep the font that newItem gave them.
            item.font = fonts.value(item.name, item.font);
            // Uses the same 96 dpi as picture.build below, so a box's pixel rectangle lands on the
            // same pixels of the label that click() and markedAt() use.
            item.box = ScreenRect(item, 96);
            bill.items << item;
            bill.values << QString();
        }
        // A fixed date and time gives the month, day and year items the same defaults on every
        // run.
        SetDefaultValues(bill, QDateTime(QDate(2015, 1, 30), QTime(14, 5)));
        m_filling.picture.build(bill, 96);
        m_picture = std::make_unique<QLabel>();
        // The label is exactly the size of the base image, so label coordinates and picture pixels
        // are the same.
        m_picture->setFixedSize(m_filling.picture.base().size());
        // The overlay gets redraw as its callback, so committed values are painted back onto the
        // label.
        m_overlay = new BillEditorOverlay(m_picture.get(), m_picture.get(), m_filling, [this] { redraw(); });
        redraw();
        m_picture->show();
        // The picture must be the active window before keys are sent, or focusWidget() and the key
        // clicks would not reach the editor that a click opens.
        QApplication::setActiveWindow(m_picture.get());
        QVERIFY(QTest::qWaitForWindowActive(m_picture.get()));
    }
    void redraw() {
        // markedAt() reads this pixmap, so the overflow mark is checked on what is actually shown.
        m_picture->setPixmap(QPixmap::fromImage(m_filling.picture.withValues(m_filling.bill, 0, false)));
    }
    QString value(const QString& name) const { return m_filling.bill.valueOf(name); }
    PixelRect box(const QString& name) const {
        return m_filling.bill.items.at(m_filling.bill.indexOf(name)).box;
    }
    void click(const QString& name) {
        // Clicks the centre of the item's box in picture pixels, which is where an item's editor
        // opens.
        const PixelRect b = box(name);
        QTest::mouseClick(m_picture.get(), Qt::LeftButton, {},
                          QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    }
    void clickAway() {
        // Two pixels in from the bottom-right corner is outside every item in kItems. The
        // rightmost item ends at 1650 of 2000 and the lowest at 760 of 900.
        QTest::mouseClick(m_picture.get(), Qt::LeftButton, {},
                          QPoint(m_picture->width() - 2, m_picture->height() - 2));
    }
    static void typeKeys(QWidget* editor, const QString& keys) {
        for (const QChar c : keys) {
            // QTest::keyClick with a char is used only for ASCII. Other characters, such as
            // Chinese text, are sent as a press and release that carry only the text, with key
            // code 0.
            if (c.unicode() < 128) {
                QTest::keyClick(editor, char(c.unicode()));
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(editor, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(editor, &release);
            }
        }
    }
    // Clears the open editor and types the keys into it.
    static void retype(QWidget* editor, const QString& keys) {
        // Select all, then Backspace, empties either a QLineEdit or a QPlainTextEdit before
        // typing.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        typeKeys(editor, keys);
    }
    // The red of the overflow mark in and just above the item's box.
    int markedAt(const QString& name) const {
        // Counts strongly red pixels (red above 200, green and blue below 90) from 14 pixels above
        // the box down to one pixel past its bottom and right edges. The area is clipped to the
        // image.
        const PixelRect b = box(name);
        const QImage pic = m_picture->pixmap().toImage();
        int n = 0;
        for (int y = std::max(0, b.top - 14); y <= b.bottom + 1 && y < pic.height(); ++y)
            for (int x = b.left; x <= b.right + 1 && x < pic.width(); ++x) {
                const QColor c = pic.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    }

private slots:
    // Font substitutions are installed once for all tests, so text widths, and with them the
    // overflow checks, come out the same on each run.
    void initTestCase() { Fonts::installSubstitutions(); }
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
    }
    void cleanup() {
        // A prompt that no test scripted fails whichever test raised it.
        QCOMPARE(m_prompter->unexpected, 0);
        m_overlay = nullptr;
        m_picture.reset();
        m_app.reset();
    }

    // A refused key typed over a selection leaves the text, the caret and the selection as they
    // were, so that the next key still replaces the selection (with "100" selected, "x5" is 5).
    void refusedKeyKeepsTheSelection_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>(
            "select"); // 0: all; n > 0: n characters left of the end; n < 0: -n from the start
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("accepted"); // "" presses Backspace
        QTest::addColumn<QString>("text");
        QTest::newRow("amount, letter over all") << u8("金额") << "100" << 0 << "x"
                                                 << "5"
                                                 << "5";
        // "34" is selected. A second point is refused, and 5 then replaces "34", giving "12.5".
        QTest::newRow("amount, second point over the cents") << u8("金额") << "12.34" << 2 << "."
                                                             << "5"
                                                             << "12.5";
        // Both "." and "x" are refused over the selected "12", and 7 then replaces it, giving
        // "7.34".
        QTest::newRow("amount, point and letter over the leading digits")
            << u8("金额") << "12.34" << -2 << ".x"
            << "7"
            << "7.34";
        // The last "0" is selected, and Backspace removes just that selection: "100" becomes "10".
        QTest::newRow("amount, letter then Backspace")
            << u8("金额") << "100" << 1 << "a" << QString() << "10";
        QTest::newRow("month, letter over all") << u8("月") << "12" << 0 << "x"
                                                << "3"
                                                << "3";
        // With "2" selected, 5 would make month 15, so it is refused; 0 then gives "10".
        QTest::newRow("month 15 over the second digit") << u8("月") << "12" << 1 << "5"
                                                        << "0"
                                                        << "10";
        QTest::newRow("day, letter over all") << u8("日") << "15" << 0 << "y"
                                              << "9"
                                              << "9";
        // "15" is selected; after the refused "a", typing "20" replaces it, giving "2020".
        QTest::newRow("year, letter over the end") << u8("年") << "2015" << 2 << "a"
                                                   << "20"
                                                   << "2020";
        QTest::newRow("digit grid, letter over the end") << u8("数字") << "1234" << 2 << "x"
                                                         << "5"
                                                         << "125";
        // With "5" selected, the point would be a second one and "q" is a letter, so both are
        // refused; 7 then gives "1.7".
        QTest::newRow("quantity, point and letter over the end") << u8("数量") << "1.5" << 1 << ".q"
                                                                 << "7"
                                                                 << "1.7";
    }
    void refusedKeyKeepsTheSelection() {
        QFETCH(QString, item);
        QFETCH(QString, initial);
        QFETCH(int, select);
        QFETCH(QString, refused);
        QFETCH(QString, accepted);
        QFETCH(QString, text);
        open();
        click(item);
        // The click opens the item's own editor and focuses it, so the editor's class depends on
        // the item.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor);
        retype(editor, initial);
        if (select == 0) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        } else if (select > 0) {
            for (int i = 0; i < select; ++i)
                QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
        } else {
            QTest::keyClick(editor, Qt::Key_Home);
            for (int i = 0; i < -select; ++i)
                QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        }
        auto* line = qobject_cast<QLineEdit*>(editor);
        auto* plain = qobject_cast<QPlainTextEdit*>(editor);
        QVERIFY(line || plain);
        // Snapshots text, selected text and caret, plus the anchor for a plain text editor. This
        // lets a refused key be shown to change none of them.
        const auto state = [&] {
            if (line)
                return QStringList{line->text(), line->selectedText(),
                                   QString::number(line->cursorPosition())};
            const QTextCursor c = plain->textCursor();
            return QStringList{plain->toPlainText(), c.selectedText(), QString::number(c.position()),
                               QString::number(c.anchor())};
        };
        const QStringList selected = state();
        // An empty selection would let the comparisons below pass without testing anything.
        QVERIFY(!selected.at(1).isEmpty());
        for (const QChar c : refused) {
            // toLatin1 is enough because every refused string in the data is ASCII.
            QTest::keyClick(editor, c.toLatin1());
            QCOMPARE(state(), selected);
        }
        if (accepted.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            typeKeys(editor, accepted);
        QCOMPARE(line ? line->text() : plain->toPlainText(), text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Compared as doubles, so a stored "12.50" would match "12.5" as well.
        QCOMPARE(value(item).toDouble(), text.toDouble());
    }

    // An amount whose capital text would wrap is refused and the bill keeps what it had.
    void amountPastItsItemIsRefused() {
        open({{u8("大写"), u8("宋体-16")}}); // 25 capitals need some 140 mm of its 100 mm
        click(u8("金额"));
        retype(m_overlay->amountEditor, QStringLiteral("500"));
        QTest::keyClick(m_overlay->amountEditor, Qt::Key_Return);
        // 大写 follows 金额 through its relation, so it gets the same value.
        QCOMPARE(value(u8("大写")), QStringLiteral("500"));

        click(u8("金额"));
        retype(m_overlay->amountEditor, QStringLiteral("98765432101.23"));
        QTest::keyClick(m_overlay->amountEditor, Qt::Key_Return);
        // Exactly one error prompt is recorded, with this text.
        QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList{u8("金额超出“大写”的宽度")});
        QCOMPARE(value(u8("金额")), QStringLiteral("500"));
        QCOMPARE(value(u8("大写")), QStringLiteral("500"));
        // The refused amount never reached the picture, so no overflow mark appears on 大写.
        QCOMPARE(markedAt(u8("大写")), 0);
    }

    // A text wider than its item is kept and marked on the picture; shorter, the mark goes.
    void widerTextIsMarked() {
        open();
        QCOMPARE(markedAt(u8("备注")), 0);
        click(u8("备注"));
        // Far wider than the 600-unit memo item at its default font.
        const QString wide = u8("某某省某某市某某区某某街道某某商贸有限公司第一分公司");
        retype(m_overlay->memoEditor, wide);
        // Clicking where no item lies closes the memo editor and keeps what was typed.
        clickAway();
        QCOMPARE(value(u8("备注")), wide);
        // Unlike the amount, the wide memo is kept. More than 20 red pixels means the mark is
        // drawn, and no prompt was asked.
        QVERIFY(markedAt(u8("备注")) > 20);
        QVERIFY(m_prompter->asked.isEmpty());

        click(u8("备注"));
        retype(m_overlay->memoEditor, u8("某某公司"));
        clickAway();
        // A short enough text makes the redraw drop the mark.
        QCOMPARE(markedAt(u8("备注")), 0);
    }
};

// Builds a QApplication, which the widgets, focus and key events need, and runs every slot of the
// test class.
QTEST_MAIN(TestBillEditorOverlay)
#include "tst_BillEditorOverlay.moc"
