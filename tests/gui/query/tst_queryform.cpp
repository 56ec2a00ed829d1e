/*
 * Drives the 统计查询 window over a store with two fixture bills. The second bill has four printed
 * records: Jan 4, Feb 5, Feb 6 (currency 1, no quantity) and Feb 7, all under a clock fixed at
 * 2015-03-10. Most tests pick that bill and type a date range with the keys, then list. They then
 * check the list model, its totals rows and the print count, and what export, delete, void, unvoid
 * and reprint do to the model, the store and the prompter. Questions and save dialogs are answered
 * from the answers and file names queued on the prompter, and cleanup requires that no prompt went
 * unscripted.
 */
#include "app/ui/TMainForm.h"
#include "issuing/QueryDates.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/Clock.h"
#include "platform/SpreadsheetReader.h"
#include "query/ui/HistoryListModel.h"
#include "query/ui/TQueryForm.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>

#include <memory>

class TestQueryForm : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        // The fixed date is what the to-date field shows by default, 2015年03月10日.
        Clock::setFixed(QDateTime(QDate(2015, 3, 10), QTime(9, 0)));
        m_store = std::make_unique<BillStore>();
        m_store->ensureBillTypeTable();
        addFixtureBill(*m_store, 0, QStringLiteral("现金支票"));
        // The bill the tests list; it is the second entry of the bill selector, after 现金支票.
        m_bill = addFixtureBill(
            *m_store, 0, QStringLiteral("转帐支票"),
            {{QStringLiteral("金额"), 8, true, true}, {QStringLiteral("数量"), 17, false, true}});
        // Records are numbered 1 to 4 in this order, so Feb 5 is 2, Feb 6 is 3 and Feb 7 is 4.
        int n = 1;
        for (const auto& [date, currency, amount, quantity] :
             QList<std::tuple<QString, int, QString, QString>>{
                 {"2015年01月04日    10:00:00", 0, "5", "1"},
                 {"2015年02月05日    10:00:00", 0, "100.00", "3"},
                 {"2015年02月06日    11:00:00", 1, "20", ""},
                 {"2015年02月07日    12:00:00", 0, "250.5", "4"}})
            Sql::insertRow(Database::get(Db::Bill), m_bill.historyTable,
                           {"HistoryNumber", "打印日期", "货币种类", "金额", "数量"},
                           {n++, date, currency, amount, quantity});
    }
    void cleanup() {
        QCOMPARE(m_prompter->unexpected, 0);
        m_store.reset();
        m_folder.reset();
        Clock::setFixed(QDateTime());
    }

    void showingSetsDefaults() {
        TQueryForm form(*m_store);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("统计查询"));
        QCOMPARE(form.typeSelector->currentText(), QStringLiteral("支票"));
        QCOMPARE(form.billSelector->currentText(), QStringLiteral("现金支票"));
        QCOMPARE(form.fromDateEdit->displayText(), QStringLiteral("2007年07月18日"));
        QCOMPARE(form.toDateEdit->displayText(), QStringLiteral("2015年03月10日"));
        QVERIFY(form.printCountEdit->text().isEmpty());
        pickFromDropDown(form.billSelector, form.billSelector->itemText(1));
        QCOMPARE(form.historyTable(), m_bill.historyTable);
        // A type without bills has no history table.
        pickFromDropDown(form.typeSelector, form.typeSelector->itemText(2));
        QCOMPARE(form.billSelector->count(), 0);
        QVERIFY(form.historyTable().isEmpty());
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QCOMPARE(form.listModel()->rowCount(), 0);
    }

    void typingIntoDateField_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        // Position 5 is the month's first digit in "2015年03月10日" (0 to 3 are the year, 4 is 年),
        // and position 8 is the day's first digit.
        QTest::newRow("month 13 becomes 12") << 5 << "13"
                                             << "2015年12月10日";
        QTest::newRow("month 00 becomes 01") << 5 << "00"
                                             << "2015年01月10日";
        // Each digit is normalised as it is typed: the 1 first makes the year 1015, hence 2000.
        QTest::newRow("year typed over") << 0 << "1999"
                                         << "2999年03月10日";
        QTest::newRow("day 00 becomes 01") << 8 << "00"
                                           << "2015年03月01日";
        QTest::newRow("letters and signs dropped") << 5 << "a-/ "
                                                   << "2015年03月10日";
    }

    void typingIntoDateField() {
        QFETCH(int, position);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        TQueryForm form(*m_store);
        form.show();
        form.toDateEdit->setFocus();
        form.toDateEdit->setCursorPosition(position);
        QTest::keyClicks(form.toDateEdit, keys);
        // Backspace and Delete come after the digits and the expected text still holds, so neither
        // key removes a digit of the masked date.
        QTest::keyClick(form.toDateEdit, Qt::Key_Backspace);
        QTest::keyClick(form.toDateEdit, Qt::Key_Delete);
        QCOMPARE(form.toDateEdit->displayText(), shown);
        // A date the program puts in (not typed) before 2000 shows as 2000.
        form.toDateEdit->setText(QueryDates::masked("19990310"));
        QCOMPARE(form.toDateEdit->displayText(), QStringLiteral("2000年03月10日"));
    }

    void listingWithTotals() {
        TQueryForm form(*m_store);
        form.show();
        // From Feb 1 to Feb 28 lists records 2, 3 and 4, so the print count is 3.
        chooseBill(form, "20150201", "20150228");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QCOMPARE(form.printCountEdit->text(), QStringLiteral("3"));
        const HistoryListModel* m = form.listModel();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
        // Three records plus one totals row per currency: ￥ gives 100.00 + 250.5 = 350.50 with
        // quantity 3 + 4 = 7; the US$ row is the Feb 6 record's 20 alone, which has no quantity.
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->text(0, 2), QStringLiteral("￥100.00"));
        QCOMPARE(m->text(3, 0), QStringLiteral("合计"));
        QCOMPARE(m->text(3, 2), QStringLiteral("￥350.50"));
        QCOMPARE(m->text(4, 2), QStringLiteral("US$20.00"));
        QCOMPARE(m->text(3, 3), QStringLiteral("7"));
        // The last column takes what the others leave of the list's width.
        int total = 0;
        // Each column width is added up; the sum reaching the viewport's width shows that the last
        // column is stretched.
        for (int c = 0; c < m->columnCount(); ++c)
            total += form.historyList->columnWidth(c);
        QVERIFY(total >= form.historyList->viewport()->width());
    }

    // "显示打印经过" adds who printed each record after the items, empty for the records printed
    // before that was kept; the export carries the columns as listed.
    void whoPrintedIsShownAndExported() {
        // Only record 2 has a who-printed row, so the first listed record shows 张三 and the second
        // shows empty cells.
        Sql::insertRow(Database::get(Db::Bill), QStringLiteral("打印经过"),
                       {"历史文件名", "HistoryNumber", "操作员", "计算机", "打印机", "打印任务", "纸号"},
                       {m_bill.historyTable, 2, QStringLiteral("张三"), QStringLiteral("desk1"),
                        QStringLiteral("BillPDF"), 12, QStringLiteral("00012001")});
        const QString chosen = m_folder->file("经过.xlsx");
        m_prompter->files << chosen;
        TQueryForm form(*m_store);
        form.show();
        chooseBill(form, "20150201", "20150228");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        // 序号 plus the three item columns; ticking the box adds five more, making 9.
        QCOMPARE(form.listModel()->columnCount(), 4);
        QTest::mouseClick(form.whoPrintedBox, Qt::LeftButton);
        QVERIFY(form.whoPrintedBox->isChecked());
        const HistoryListModel* m = form.listModel();
        QCOMPARE(m->columnCount(), 9);
        QCOMPARE(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("操作员"));
        QCOMPARE(m->headerData(8, Qt::Horizontal).toString(), QStringLiteral("纸号"));
        QCOMPARE(m->text(0, 4), QStringLiteral("张三"));
        QCOMPARE(m->text(0, 8), QStringLiteral("00012001"));
        QCOMPARE(m->text(1, 4), QString());
        QTest::mouseClick(form.exportButton, Qt::LeftButton);
        const SheetTexts sheet = SpreadsheetReader::readActiveSheet(chosen);
        // The export has no 序号 column, so its five who-printed columns start at index 3.
        QCOMPARE(sheet.rows.at(0),
                 (QStringList{"打印日期", "金额", "数量", "操作员", "计算机", "打印机", "打印任务", "纸号"}));
        QCOMPARE(sheet.rows.at(1).mid(3), (QStringList{"张三", "desk1", "BillPDF", "12", "00012001"}));
    }

    void valueThatIsNotANumber() {
        // Quantity 1.5 on record 3 is not accepted as a number, so listing stops with one error
        // naming the value.
        Sql::exec(Database::get(Db::Bill),
                  QStringLiteral("UPDATE %1 SET \"数量\" = '1.5' WHERE \"HistoryNumber\" = 3")
                      .arg(Sql::q(m_bill.historyTable)));
        TQueryForm form(*m_store);
        form.show();
        chooseBill(form, "20150201", "20150228");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts("error").size(), 1);
        QVERIFY(m_prompter->texts("error").constFirst().contains(QStringLiteral("1.5")));
        QCOMPARE(form.listModel()->rowCount(), 2); // the rows up to it, without totals
        QVERIFY(form.printCountEdit->text().isEmpty());
        // Nothing counts as listed: delete and export ask nothing.
        QTest::mouseClick(form.deleteButton, Qt::LeftButton);
        QTest::mouseClick(form.exportButton, Qt::LeftButton);
        // The error was the only prompt, so neither delete nor export asked anything.
        QCOMPARE(m_prompter->asked.size(), 1);
    }

    void exportOfTheList() {
        // The name ends in .xls; the saved file gets .xlsx, the notice names it, and no .xls file
        // is written.
        const QString chosen = m_folder->file("查询.xls");
        m_prompter->files << chosen;
        TQueryForm form(*m_store);
        form.show();
        chooseBill(form, "20150201", "20150228");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QTest::mouseClick(form.exportButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts("save"), QStringList{"导出查询到Excel文件"});
        QCOMPARE(m_prompter->texts("notice"), QStringList{"Excel文件已保存为 " + chosen + "x"});
        QVERIFY(!QFile::exists(chosen));
        const SheetTexts sheet = SpreadsheetReader::readActiveSheet(chosen + "x");
        // A header, three records and two totals rows; row 4 is the ￥ totals row with an empty
        // date.
        QCOMPARE(sheet.rowCount, 6);
        QCOMPARE(sheet.rows.at(0), (QStringList{"打印日期", "金额", "数量"}));
        QCOMPARE(sheet.rows.at(4), (QStringList{"", "￥350.50", "7"}));
    }

    void deletingTheListedRecords() {
        TQueryForm form(*m_store);
        form.show();
        // Feb 1 to Feb 6 lists records 2 and 3.
        chooseBill(form, "20150201", "20150206");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QCOMPARE(form.listedCount(), 2);
        // The first question is answered no and leaves both listed; the second is answered yes and
        // deletes them.
        m_prompter->answers << false << true;
        QTest::mouseClick(form.deleteButton, Qt::LeftButton);
        QCOMPARE(form.listedCount(), 2);
        QTest::mouseClick(form.deleteButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts("question"),
                 (QStringList{"确定要删除目前的所有记录吗 ？", "确定要删除目前的所有记录吗 ？"}));
        QCOMPARE(form.listModel()->rowCount(), 0);
        QVERIFY(form.printCountEdit->text().isEmpty());
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), m_bill.historyTable), 2);
        // The whole range then shows that only records 1 and 4 are left.
        setDates(form, "20000101", "20991231");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QCOMPARE(form.listing().numbers, (QList<qint64>{1, 4}));
    }

    void voidingAndReprintingChosenRecords() {
        TQueryForm form(*m_store);
        form.show();
        chooseBill(form, "20150201", "20150228");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        const HistoryListModel* m = form.listModel();
        QCOMPARE(m->text(3, 2), QStringLiteral("￥350.50"));

        // The operator clicks the first listed record, then 作废, and types the reason.
        const QRect row = form.historyList->visualRect(m->index(0, 1));
        QTest::mouseClick(form.historyList->viewport(), Qt::LeftButton, {}, row.center());
        // The reason is retyped, then -2 is added, so the stored reason "卡纸-2" shows that the
        // typed text is kept as given; Return confirms it.
        whenShown<TStringInputForm>([](TStringInputForm* d) {
            retype(d->textEdit, QStringLiteral("卡纸"));
            QTest::keyClicks(d->textEdit, QStringLiteral("-2"));
            QTest::keyClick(d->textEdit, Qt::Key_Return);
        });
        QTest::mouseClick(form.voidButton, Qt::LeftButton);
        QVERIFY(form.listing().isVoided(0));
        QCOMPARE(form.listing().rows.at(0).last(), QStringLiteral("卡纸-2"));
        // The voided record leaves the totals, 350.50 - 100.00 = 250.50, but still counts as
        // printed.
        QCOMPARE(m->text(3, 2), QStringLiteral("￥250.50"));
        QCOMPARE(form.printCountEdit->text(), QStringLiteral("3"));

        // 重打 of the voided record opens the filling window with its values.
        QTest::mouseClick(form.historyList->viewport(), Qt::LeftButton, {}, row.center());
        QString amount;
        whenShown<TMakeBillForm>([&amount](TMakeBillForm* f) {
            amount = f->bill().valueOf(QStringLiteral("金额"));
            // The window is rejected so that nothing is printed.
            f->reject();
        });
        QTest::mouseClick(form.reprintButton, Qt::LeftButton);
        QCOMPARE(amount, QStringLiteral("100.00"));

        // 取消作废 asks first.
        QTest::mouseClick(form.historyList->viewport(), Qt::LeftButton, {}, row.center());
        m_prompter->answers << true;
        QTest::mouseClick(form.unvoidButton, Qt::LeftButton);
        QVERIFY(!form.listing().isVoided(0));
        QCOMPARE(m->text(3, 2), QStringLiteral("￥350.50"));
        // Only the unvoid asked a question through the prompter; the void took its reason from the
        // input window.
        QCOMPARE(m_prompter->texts("question").size(), 1);
    }

    // 重打 from a small query window opens the bill at the size it needs, measured by the main
    // window, as 开  票 does.
    void reprintOpensAtTheSizeTheBillNeeds() {
        QWidget main;
        // The main window's size sets the size the bill needs, measured first by opening the
        // filling window from it directly.
        main.resize(1200, 900);
        main.show();
        QSize issued;
        whenShown<TMakeBillForm>([&](TMakeBillForm* f) {
            issued = f->pictureScroller->viewport()->size();
            f->reject();
        });
        {
            m_store->loadWorkingTemplate(m_bill);
            TMakeBillForm bill(&main);
            bill.setBill(m_bill, m_store->typeNames());
            bill.exec();
        }
        TQueryForm form(*m_store, &main);
        // The query window is kept smaller than the bill, so its own height could not give the
        // size that is checked.
        form.resize(700, 260);
        form.show();
        chooseBill(form, "20150201", "20150228");
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        const QRect row = form.historyList->visualRect(form.listModel()->index(0, 1));
        QTest::mouseClick(form.historyList->viewport(), Qt::LeftButton, {}, row.center());
        QSize picture;
        QSize shown;
        whenShown<TMakeBillForm>([&](TMakeBillForm* f) {
            picture = f->pictureScroller->widget()->size();
            shown = f->pictureScroller->viewport()->size();
            f->reject();
        });
        m_prompter->answers << false;
        QTest::mouseClick(form.reprintButton, Qt::LeftButton);
        QVERIFY(!picture.isEmpty());
        QCOMPARE(shown, issued);
        // More than the query window's own height would leave.
        QVERIFY(shown.height() > picture.height() * 9 / 10);
    }

    void mainWindowOffersTheQuery() {
        TMainForm main;
        QVERIFY(main.queryAction);
        QCOMPARE(main.queryAction->text(), QStringLiteral("查询统计"));
        QVERIFY(main.queryButton->isVisibleTo(&main));
    }

private:
    // Types the dates as a person does: a click into the field, Home, the eight digits.
    static void typeDate(QLineEdit* edit, const QString& digits) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, digits);
    }
    void setDates(TQueryForm& form, const QString& from, const QString& to) {
        typeDate(form.fromDateEdit, from);
        typeDate(form.toDateEdit, to);
    }
    void chooseBill(TQueryForm& form, const QString& from, const QString& to) {
        // The second entry is the bill that holds the records.
        pickFromDropDown(form.billSelector, form.billSelector->itemText(1));
        setDates(form, from, to);
    }

    std::unique_ptr<TempAppFolder> m_folder;
    std::unique_ptr<BillStore> m_store;
    ScriptedPrompter* m_prompter = nullptr;
    MainItemFlag m_bill;
};

QTEST_MAIN(TestQueryForm)
#include "tst_queryform.moc"
