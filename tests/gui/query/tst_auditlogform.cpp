/*
 * Checks the audit-log window against four entries that init creates through the program's own
 * store calls, under a fixed clock: three on 2026-12-10 at 09:00 and the deletion on 2026-12-12 at
 * 15:30. The first test drives the action, text and date filters with the keyboard only and checks
 * the listed actions, the count label and the chain label. The second test edits entry 2 with
 * plain SQL, then expects the chain label to name it and the export to carry the edited text. The
 * prompter is installed per test, and cleanup requires that it saw no unscripted prompt.
 */
#include "issuing/HistoryQuery.h"
#include "platform/Clock.h"
#include "platform/SpreadsheetReader.h"
#include "query/ui/TAuditLogForm.h"
#include "reference/ReferenceTable.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/VoidedRecords.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Keeps the entries' order, so each comparison checks the sequence of actions as well as which
// ones are listed.
QStringList actionsOf(const QList<AuditLog::Entry>& entries) {
    QStringList actions;
    for (const AuditLog::Entry& e : entries)
        actions << e.action;
    return actions;
}

// Picks an entry of a drop-down with the keys, as an operator does without the mouse.
void pick(QComboBox* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    // Down is pressed as many times as the text's index after Home, which makes that item current;
    // for a text that is not there findText gives -1, no key is pressed and the comparison fails.
    for (int i = 0; i < box->findText(text); ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), text);
}

// Steps a date with the arrow keys: the cursor goes right over `right` characters from the start
// (into the month or the day), then Up or Down as many times as `steps` says.
void stepDate(QDateEdit* edit, int right, int steps) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    for (int i = 0; i < right; ++i)
        QTest::keyClick(edit, Qt::Key_Right);
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(edit, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
}
} // namespace

// Real events of two days: a unit added, a record voided and the printer changed on the first,
// the record deleted on the second.
class TestAuditLogForm : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        // The first three events are stamped 2026-12-10 09:00, the time the second test finds in
        // the chain message.
        Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
        BillStore store;
        store.ensureBillTypeTable();
        const MainItemFlag bill = addFixtureBill(store, 0, u8("转帐支票"));
        // Record 1 with amount 100.00; the deletion entry later keeps this value.
        Sql::insertRow(Database::get(Db::Bill), bill.historyTable, {"HistoryNumber", "打印日期", "金额"},
                       {1, u8("2026年12月10日    09:00:00"), QStringLiteral("100.00")});
        ReferenceTable(u8("业务单位")).append({u8("单位名称")}, {u8("乙公司")});
        VoidedRecords::mark(bill.historyTable, {1}, u8("卡纸"), Clock::now());
        QVERIFY(AuditLog::setSetting(QStringLiteral("Printer"), QStringLiteral("BillPDF"), u8("默认打印机")));
        // The clock moves to the 12th before the deletion, so that entry alone falls on another
        // day; the export checks its time, 2026-12-12 15:30:00.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(15, 30)));
        DeleteHistoryRows(bill.historyTable, {1});
    }
    void cleanup() {
        QCOMPARE(m_prompter->unexpected, 0);
        m_folder.reset();
        // A null QDateTime unfixes the clock after the folder has gone.
        Clock::setFixed(QDateTime());
    }

    void filtersNarrowTheList() {
        TAuditLogForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(actionsOf(form.listed()),
                 (QStringList{u8("新增资料"), u8("作废"), u8("更改设置"), u8("删除打印记录")}));
        QCOMPARE(form.countLabel->text(), u8("共 4 条"));
        QCOMPARE(form.chainLabel->text(), u8("审计日志完整：共 4 条记录"));

        pick(form.actionSelector, u8("作废"));
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QCOMPARE(actionsOf(form.listed()), QStringList{u8("作废")});
        QVERIFY(form.listed().constFirst().details.contains(u8("卡纸")));

        pick(form.actionSelector, u8("全部"));
        // Only the 新增资料 entry mentions the unit's name, so the text filter leaves that one.
        typeKeys(form.textEdit, u8("乙公司"));
        QTest::keyClick(form.textEdit, Qt::Key_Return);
        QCOMPARE(actionsOf(form.listed()), QStringList{u8("新增资料")});

        // The text is cleared so that the date filter below acts alone.
        form.textEdit->setFocus();
        QTest::keyClick(form.textEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.textEdit, Qt::Key_Backspace);
        // From the month before to the 11th: the month one up, the day one down.
        stepDate(form.fromDateEdit, 6, 1);
        stepDate(form.fromDateEdit, 9, -1);
        QCOMPARE(form.fromDateEdit->date(), QDate(2026, 12, 11));
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        // The deletion keeps the record's values.
        QCOMPARE(actionsOf(form.listed()), QStringList{u8("删除打印记录")});
        QVERIFY(form.listed().constFirst().details.contains(u8("金额=100.00")));
        QVERIFY(form.listed().constFirst().details.contains(u8("已作废：卡纸")));

        // With the to date also on the 11th, no entry falls in range, and export is disabled on an
        // empty list.
        stepDate(form.toDateEdit, 9, -1);
        QCOMPARE(form.toDateEdit->date(), QDate(2026, 12, 11));
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QVERIFY(form.listed().isEmpty());
        QCOMPARE(form.countLabel->text(), u8("共 0 条"));
        QVERIFY(!form.exportButton->isEnabled());
    }

    // An entry edited behind the program's back is named; the listed entries go to a workbook.
    void brokenChainIsToldAndTheListExported() {
        // The entry with ID 2 (the 作废 one) is changed behind AuditLog's back, so its stored chain
        // no longer matches.
        Sql::exec(Database::get(Db::Bill), u8("UPDATE \"审计日志\" SET \"详情\" = '改过' WHERE \"ID\" = 2"));
        const QString chosen = m_folder->file(u8("审计.xlsx"));
        // The queued file name answers the save dialog.
        m_prompter->files << chosen;
        TAuditLogForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY2(form.chainLabel->text().contains(u8("第 2 条记录（2026-12-10 09:00:00 作废）与校验链不符")),
                 qPrintable(form.chainLabel->text()));
        // All four entries stay listed, so they all carry this one operator.
        pick(form.operatorSelector, form.listed().constFirst().operatorName);
        QTest::mouseClick(form.listButton, Qt::LeftButton);
        QCOMPARE(form.listed().size(), 4);
        QTest::mouseClick(form.exportButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts("save"), QStringList{u8("导出审计日志到Excel文件")});
        const SheetTexts sheet = SpreadsheetReader::readActiveSheet(chosen);
        // A header row plus the four entries.
        QCOMPARE(sheet.rowCount, 5);
        QCOMPARE(sheet.rows.at(0), (QStringList{u8("编号"), u8("时间"), u8("操作员"), u8("计算机"),
                                                u8("动作"), u8("对象"), u8("详情")}));
        // The second entry's action, object and details; the details show the edited text, not the
        // original.
        QCOMPARE(sheet.rows.at(2).mid(4), (QStringList{u8("作废"), u8("支票/转帐支票"), u8("改过")}));
        QCOMPARE(sheet.rows.at(4).at(1), QStringLiteral("2026-12-12 15:30:00"));
    }

private:
    std::unique_ptr<TempAppFolder> m_folder;
    ScriptedPrompter* m_prompter = nullptr;
};

QTEST_MAIN(TestAuditLogForm)
#include "tst_auditlogform.moc"
