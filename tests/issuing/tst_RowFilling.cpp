/*
 * Drives FillBillRow, CheckRowHeader and the printed-text helpers with one cheque-like template
 * bill and a three-record 业务单位 table, both made again for each test inside a fresh application
 * folder. A test row is a list of cells matched by position to kHeader. The filled bill then goes
 * through PrintedItemNames and PrintedTexts, whose two lists pair by index, so each expected
 * "name=text" entry is checked by finding the name and reading the text at the same position. A
 * refused row must report exactly one error that names its item, and the last test follows a
 * printed bill through AdvanceNumbers and WithRememberedOf to the next blank.
 */
#include "issuing/ItemValueRules.h"
#include "issuing/OtherContent.h"
#include "issuing/PrintRecords.h"
#include "issuing/RowFilling.h"
#include "reference/ReferenceTable.h"
#include "store/Schema.h"
#include "support/TempAppFolder.h"

#include <QtTest>

#include <memory>

namespace {
// Decodes the literal as UTF-8, since the item names, reasons and expected texts here are written
// in Chinese.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Every item is printed; relation and method default to empty, input to shown and the interlock
// group to 0, and the two check boxes below share group 1, which is why ticking both leaves only
// the later one ticked.
TemplateItem item(const char* name, ItemType type, const char* relation = "", const char* method = "",
                  bool input = true, int group = 0) {
    TemplateItem it = TemplateItem::newItem(u8(name));
    it.type = type;
    it.relation = u8(relation);
    it.calcMethod = u8(method);
    it.printed = true;
    it.showInput = input;
    it.interlockGroup = quint8(group);
    return it;
}

// A cheque-like bill: a date whose day follows its month, an amount with its capital mirror, a
// computed total, a payee looked up by code with its account, a check-box group, a number.
FilledBill blankBill(bool currencyChoice) {
    FilledBill bill;
    bill.page.currencyChoice = currencyChoice;
    // Items whose input flag is false (大写, 合计, 收款帐号, 编号) are filled by the code, not by a row, and
    // CheckRowHeader refuses them as header names.
    bill.items = {item("年", ItemType::Year, "月-日"),
                  item("月", ItemType::Month),
                  item("日", ItemType::Day),
                  item("金额", ItemType::AmountFigures),
                  item("大写", ItemType::AmountCapital, "金额", "", false),
                  item("单价", ItemType::AmountFigures),
                  item("数量", ItemType::Quantity),
                  item("合计", ItemType::AmountFigures, "", "[单价]*[数量]", false),
                  item("收款人", ItemType::BusinessUnit),
                  item("收款帐号", ItemType::Text, "收款人-银行帐号", "", false),
                  item("现金", ItemType::CheckBox, "", "", true, 1),
                  item("转帐", ItemType::CheckBox, "", "", true, 1),
                  item("种类", ItemType::BillKind),
                  item("编号", ItemType::AutoNumber, "", "", false)};
    // One empty value per item keeps values index-aligned with items, which indexOf and the
    // assignment below rely on.
    for (int i = 0; i < bill.items.size(); ++i)
        bill.values << QString();
    // Fixing the default moment makes empty date cells print a known year, month and day, and
    // fixes how many days that month has, so the empty-cell row and the day-29 row do not depend
    // on the clock.
    SetDefaultValues(bill, QDateTime(QDate(2026, 2, 10), QTime(9, 30)));
    // The auto number starts at 0099, so 编号 prints as 0099 and AdvanceNumbers has a known value to
    // carry to 0100.
    bill.values[bill.indexOf(u8("编号"))] = QStringLiteral("0099");
    return bill;
}

// Cell i of every test row is the value for kHeader[i]: 3 is 金额, 6 收款人, 7 and 8 the check boxes, 9
// 种类 and 10 币种. 币种 is no item of the bill yet is accepted as a header name.
const QStringList kHeader{u8("年"),     u8("月"),   u8("日"),   u8("金额"), u8("单价"), u8("数量"),
                          u8("收款人"), u8("现金"), u8("转帐"), u8("种类"), u8("币种")};
} // namespace

class TestRowFilling : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void goodRowsPrintTheirConvertedTexts_data();
    void goodRowsPrintTheirConvertedTexts();
    void badRowsNameTheItemAndLeaveTheStoreAlone_data();
    void badRowsNameTheItemAndLeaveTheStoreAlone();
    void aTextThatIsNoCodePrintsAsWrittenAndIsMarked();
    void headerNamesInputItemsOnce();
    void theNextBillStartsWithTheNumbersOfTheLast();

private:
    // Created by init before each test and reset by cleanup, so every test fills bills against its
    // own folder and reference table.
    std::unique_ptr<TempAppFolder> m_folder;
};

void TestRowFilling::init() {
    m_folder = std::make_unique<TempAppFolder>();
    // Codes a01, B02 and b02 let the tests show that A01 finds 甲公司 whatever its case, and that b02
    // matches two records.
    ReferenceTable units(u8("业务单位"));
    const QStringList columns{u8("单位名称"), u8("银行帐号"), u8("识别码")};
    units.append(columns, {u8("甲公司"), QStringLiteral("6222"), QStringLiteral("a01")});
    units.append(columns, {u8("乙公司"), QStringLiteral("7333"), QStringLiteral("B02")});
    units.append(columns, {u8("丙公司"), QStringLiteral("8444"), QStringLiteral("b02")});
}

void TestRowFilling::cleanup() {
    m_folder.reset();
}

void TestRowFilling::goodRowsPrintTheirConvertedTexts_data() {
    QTest::addColumn<bool>("currencyChoice");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("expected"); // name=printed text

    // Traced through: 01234.5 prints as ￥1,234.50 with its capital; 单价 12.5 times 数量 3 gives 合计
    // ￥37.50; A01 finds 甲公司 and copies its account 6222 into 收款帐号; month 2 prints as 02.
    QTest::newRow("every rule") << false << QStringList{"2024", "2",     "29", "01234.5",      "12.5", "3",
                                                        "A01",  u8("√"), "",   u8("银行汇票"), ""}
                                << QStringList{u8("年=2024"),
                                               u8("月=02"),
                                               u8("日=29"),
                                               u8("金额=￥1,234.50"),
                                               u8("大写=壹仟贰佰叁拾肆元伍角整"),
                                               u8("合计=￥37.50"),
                                               u8("收款人=甲公司"),
                                               u8("收款帐号=6222"),
                                               u8("现金=√"),
                                               u8("转帐="),
                                               u8("种类=银行汇票"),
                                               u8("编号=0099")};
    // Empty cells leave the values SetDefaultValues set in blankBill, and an empty payee stays
    // empty.
    QTest::newRow("empty cells keep the defaults")
        << false << QStringList{"", "", "", "5", "", "", "", "", "", "", ""}
        << QStringList{u8("年=2026"), u8("月=02"), u8("日=10"), u8("金额=￥5.00"), u8("收款人=")};
    // Both boxes of group 1 are ticked, 现金 with 是 and 转帐 with 1; only 转帐, the later column, stays
    // ticked.
    QTest::newRow("the later box of a group wins")
        << false << QStringList{"", "", "", "", "", "", "", u8("是"), "1", "", ""}
        << QStringList{u8("现金="), u8("转帐=√")};
    // With currencyChoice on, a currency named in 币种 sets both the figure prefix and the word
    // before the capital.
    QTest::newRow("currency by name")
        << true << QStringList{"", "", "", "8", "", "", "", "", "", "", u8("美元")}
        << QStringList{u8("金额=US$8.00"), u8("大写=美元捌元整")};
    // A number in 币种 selects a currency by its place in the list; 5 gives the Can$ prefix.
    QTest::newRow("currency by index") << true << QStringList{"", "", "", "8", "", "", "", "", "", "", "5"}
                                       << QStringList{u8("金额=Can$8.00")};
    // Without currencyChoice, 人民币 is still accepted and prints as the default ￥ amount, with no
    // currency word before the capital.
    QTest::newRow("no choice: 人民币 only")
        << false << QStringList{"", "", "", "8", "", "", "", "", "", "", u8("人民币")}
        << QStringList{u8("金额=￥8.00"), u8("大写=捌元整")};
}

void TestRowFilling::goodRowsPrintTheirConvertedTexts() {
    QFETCH(bool, currencyChoice);
    QFETCH(QStringList, row);
    QFETCH(QStringList, expected);
    const FilledBill blank = blankBill(currencyChoice);
    const FilledRow filled = FillBillRow(blank, kHeader, row);
    // Each error is logged before the assertion, so a failing row shows which item was refused and
    // why.
    for (const RowFillError& e : filled.errors)
        qWarning() << e.item << e.reason;
    QVERIFY(filled.errors.isEmpty());
    const QStringList names = PrintedItemNames(filled.bill);
    const QStringList texts = PrintedTexts(filled.bill, filled.currency);
    // Names and texts must pair one to one, because each expected text is read at the index where
    // its name was found.
    QCOMPARE(texts.size(), names.size());
    // Only the items listed in expected are compared; the other printed items may hold anything.
    for (const QString& pair : expected) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        QVERIFY2(names.contains(name), qPrintable(name));
        // section(…, 1) takes everything after the first '=', so a text holding '=' would still be
        // compared whole.
        QCOMPARE(texts.at(names.indexOf(name)), pair.section(QLatin1Char('='), 1));
    }
}

void TestRowFilling::badRowsNameTheItemAndLeaveTheStoreAlone_data() {
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("reasonPart");
    // A row as wide as kHeader with every cell empty except the one under test, so each row fails
    // on one item only.
    const auto row = [](int column, const QString& text) {
        QStringList r(kHeader.size());
        r[column] = text;
        return r;
    };
    // 金额 and 单价 allow at most two decimals, no separator, no sign and fewer than twelve integer
    // digits; the eleven nines of the last row pass as 单价.
    QTest::newRow("three decimals") << row(3, "12.345") << u8("金额") << u8("不是金额");
    QTest::newRow("a thousands separator") << row(3, "1,234.00") << u8("金额") << u8("不是金额");
    QTest::newRow("a minus sign") << row(4, "-3") << u8("单价") << u8("不是金额");
    QTest::newRow("twelve integer digits") << row(3, "123456789012") << u8("金额") << u8("不是金额");
    QTest::newRow("month 13") << row(1, "13") << u8("月") << u8("1 到 12");
    QTest::newRow("year before 1990") << row(0, "1989") << u8("年") << u8("1990");
    // The day is checked against the default month and year, which allow 1 to 28.
    QTest::newRow("29 February 2026") << row(2, "29") << u8("日") << u8("1 到 28");
    QTest::newRow("quantity with two points") << row(5, "1.2.3") << u8("数量") << u8("不是数量");
    QTest::newRow("unknown code") << row(6, "ZZ") << u8("收款人") << u8("找不到");
    // b02 matches both B02 and b02, and the reason gives the count of records.
    QTest::newRow("code of two units") << row(6, "b02") << u8("收款人") << u8("有 2 条记录");
    QTest::newRow("a box neither ticked nor empty") << row(7, "maybe") << u8("现金") << u8("检查框");
    // 9 lies past the currency list, while 5 in the good rows is inside it.
    QTest::newRow("currency 9") << row(10, "9") << u8("币种") << u8("不是币种");
    // 99999999999 times 10 gives 999999999990, a 合计 of twelve integer digits; the error is laid on
    // 数量, the last input of the method, and its reason names 合计.
    QTest::newRow("a method that cannot be stored") << [] {
        QStringList r(kHeader.size());
        r[4] = "99999999999";
        r[5] = "10";
        return r;
    }() << u8("数量") << u8("合计");
}

void TestRowFilling::badRowsNameTheItemAndLeaveTheStoreAlone() {
    QFETCH(QStringList, row);
    QFETCH(QString, item);
    QFETCH(QString, reasonPart);
    row[9] = u8("新种类"); // a new list entry that an unprintable row must not leave behind
    // blankBill(true) makes 币种 a choice, so that the currency-9 row can fail on it.
    const FilledRow filled = FillBillRow(blankBill(true), kHeader, row);
    QCOMPARE(filled.errors.size(), 1);
    QCOMPARE(filled.errors.first().item, item);
    QVERIFY2(filled.errors.first().reason.contains(reasonPart), qPrintable(filled.errors.first().reason));
    // GetOtherContentList reads the stored list for ItemType::BillKind, the type of 种类.
    QVERIFY(!OtherContent::contains(GetOtherContentList(ItemType::BillKind), u8("新种类")));
}

// Where the operator reviews each row (the batch), a payee that is no code in 业务单位 is the
// payee's own text, as in the filling window; the row prints, and says so, since it may be a
// mistyped code. Codes of two records stay refused.
void TestRowFilling::aTextThatIsNoCodePrintsAsWrittenAndIsMarked() {
    QStringList row(kHeader.size());
    row[3] = QStringLiteral("10");
    row[6] = u8("乙商店 张三");
    // TextsThatAreNoCode::Kept makes an unknown payee code a mark on the row rather than an error.
    const FilledRow filled = FillBillRow(blankBill(false), kHeader, row, nullptr, TextsThatAreNoCode::Kept);
    QVERIFY(filled.errors.isEmpty());
    QCOMPARE(filled.marks.size(), 1);
    QCOMPARE(filled.marks.first().item, u8("收款人"));
    QCOMPARE(filled.marks.first().reason, u8("业务单位中没有“乙商店 张三”，按原文打印"));
    const QStringList names = PrintedItemNames(filled.bill);
    const QStringList texts = PrintedTexts(filled.bill, filled.currency);
    QCOMPARE(texts.at(names.indexOf(u8("收款人"))), u8("乙商店 张三"));
    // No unit matched, so there is no bank account to copy and 收款帐号 prints empty.
    QCOMPARE(texts.at(names.indexOf(u8("收款帐号"))), QString());
    // Same row and option with an ambiguous code, which must still give one error.
    row[6] = QStringLiteral("b02");
    QCOMPARE(FillBillRow(blankBill(false), kHeader, row, nullptr, TextsThatAreNoCode::Kept).errors.size(), 1);
}

void TestRowFilling::headerNamesInputItemsOnce() {
    // Errors come in header order, one per bad column: 大写 is not an input item, 备注 names no item,
    // and the second 金额 repeats the first; the first 金额 and 币种 pass.
    const QList<RowFillError> errors =
        CheckRowHeader(blankBill(false), {u8("金额"), u8("大写"), u8("备注"), u8("金额"), u8("币种")});
    QCOMPARE(errors.size(), 3);
    QCOMPARE(errors.at(0).item, u8("大写")); // printed, never typed
    QCOMPARE(errors.at(1).item, u8("备注"));
    QCOMPARE(errors.at(2).item, u8("金额"));
    QVERIFY(CheckRowHeader(blankBill(false), kHeader).isEmpty());
}

void TestRowFilling::theNextBillStartsWithTheNumbersOfTheLast() {
    const FilledBill blank = blankBill(false);
    // A row of empty cells keeps every default, including 编号 0099.
    FilledRow first = FillBillRow(blank, kHeader, QStringList(kHeader.size()));
    // 金额 is set by hand after filling, to show that an amount does not carry over to the next
    // bill.
    first.bill.values[first.bill.indexOf(u8("金额"))] = QStringLiteral("5");
    FilledBill printed = first.bill;
    // AdvanceNumbers works on the copy that stands for the printed bill, moving 编号 from 0099 to
    // 0100.
    AdvanceNumbers(printed);
    // Starting from the blank, only what the printed bill remembers comes across: the advanced
    // number does, the amount does not.
    const FilledBill next = WithRememberedOf(blank, printed);
    QCOMPARE(next.valueOf(u8("编号")), QStringLiteral("0100"));
    QCOMPARE(next.valueOf(u8("金额")), QString());
}

// QTEST_GUILESS_MAIN runs with a QCoreApplication, as nothing here is painted.
QTEST_GUILESS_MAIN(TestRowFilling)
#include "tst_RowFilling.moc"
