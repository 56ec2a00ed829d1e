// The two-person rule in the windows on the embedded store: 系统设置 sets a limit after the
// supervisor's password, the filling window keeps a bill above it for approval and says why, the
// 审核 window approves it after the password (a wrong one changes nothing), and the same values
// then print.
#include "app/ui/TSystemSettingsForm.h"
#include "issuing/Approval.h"
#include "issuing/SupervisorPassword.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/PreBillList.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/ui/TStringInputForm.h"
#include "printing/Printing.h"
#include "query/ui/TApprovalForm.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// The supervisor password that init stores with SupervisorPassword::set; the tests type it to pass
// the check and type "wrong" to fail it.
const QString kPassword = QStringLiteral("zhuguan2026");

// Answers the next password or text window with the keys typed and 确 认.
void answerNextInput(const QString& text) {
    // The answer is queued with a zero timer because the click that follows blocks inside the
    // input window's own event loop, so it has to be scheduled before that click and runs once the
    // window is up.
    QTimer::singleShot(0, [text] {
        // The window is found as the active modal widget; if the click opened no TStringInputForm,
        // the cast gives null and the check fails.
        auto* form = qobject_cast<TStringInputForm*>(QApplication::activeModalWidget());
        QVERIFY(form);
        QTest::keyClicks(form->textEdit, text);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
}
} // namespace

// Each test starts from a fresh app folder holding one fixture bill and the supervisor password,
// so approval rules and requests never carry over from one test to the next.
class TestApprovalForm : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAppFolder> m_app;
    // Installed anew in init; it records the texts shown to the operator and counts prompts nobody
    // scripted, which cleanup requires to be zero.
    ScriptedPrompter* m_prompter = nullptr;
    QTemporaryDir m_pdfDir;
    // The bill added in init; its historyTable is the key under which the approval rule is stored
    // and printed rows are counted.
    MainItemFlag m_entry;

private slots:
    void initTestCase() { Fonts::installSubstitutions(); }
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        Printing::install(std::make_unique<PdfPrinting>(m_pdfDir.path()));
        BillStore store;
        store.ensureBillTypeTable();
        m_entry = addFixtureBill(store, 0, u8("转帐支票"));
        SupervisorPassword::set(QString(), kPassword);
    }
    // Unexpected prompts are checked before the folder is removed, so a stray message fails the
    // test that caused it.
    void cleanup() {
        QCOMPARE(m_prompter->unexpected, 0);
        m_app.reset();
    }

    void aLimitIsSetWithThePassword() {
        TSystemSettingsForm form;
        form.show();
        // Only the one fixture bill is offered for a limit.
        QCOMPARE(form.approvalBillSelector->count(), 1);
        QVERIFY(!form.approvalBox->isChecked());
        // The click lands near the left edge at half height, where the check box's indicator sits.
        QTest::mouseClick(form.approvalBox, Qt::LeftButton, {}, QPoint(8, form.approvalBox->height() / 2));
        QVERIFY(form.approvalBox->isChecked());
        // The limit is typed into its cell.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QRect limitCell = form.limitTable->visualItemRect(form.limitTable->item(0, 1));
        QTest::mouseClick(form.limitTable->viewport(), Qt::LeftButton, {}, limitCell.center());
        QTest::mouseDClick(form.limitTable->viewport(), Qt::LeftButton, {}, limitCell.center());
        // The editor is recognised as a line edit parented to the table's viewport, which is where
        // a cell editor lives.
        QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) &&
                    QApplication::focusWidget()->parentWidget() == form.limitTable->viewport());
        // Ctrl+A selects the old text so that the typed digits replace it instead of being
        // appended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(QApplication::focusWidget(), QStringLiteral("50000"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(form.limitTable->item(0, 1)->text(), QStringLiteral("50000"));
        // A wrong password keeps the rule as it was.
        answerNextInput(QStringLiteral("wrong"));
        QTest::mouseClick(form.saveApprovalButton, Qt::LeftButton);
        // The rule is read back from the store, not from the window, to show that the wrong
        // password stored nothing.
        QVERIFY(!Approval::ruleOf(m_entry.historyTable).enabled);
        QVERIFY(m_prompter->lastText().contains(u8("主管口令不对")));
        answerNextInput(kPassword);
        QTest::mouseClick(form.saveApprovalButton, Qt::LeftButton);
        const Approval::Rule rule = Approval::ruleOf(m_entry.historyTable);
        QVERIFY(rule.enabled);
        // The typed 50000 is kept and shown back with two decimals, 50000.00.
        QCOMPARE(rule.limits.value(0), QStringLiteral("50000.00"));
        QCOMPARE(form.limitTable->item(0, 1)->text(), QStringLiteral("50000.00"));
    }

    void aBillAboveTheLimitWaitsForApprovalThenPrints() {
        Approval::Rule rule;
        rule.enabled = true;
        rule.limits.insert(0, QStringLiteral("50000"));
        // The rule is stored directly with a limit of 50000 for bill 0, so this test does not
        // depend on the settings window.
        Approval::setRule(m_entry.historyTable, m_entry.billName, rule);
        BillStore store;
        store.loadWorkingTemplate(m_entry);
        TMakeBillForm filling;
        filling.setBill(m_entry, store.typeNames());
        filling.show();
        QApplication::setActiveWindow(&filling);
        const PixelRect& box = filling.bill().items.at(filling.bill().indexOf(u8("金额"))).box;
        // Clicking the centre of the 金额 box opens the amount editor; Ctrl+A and Backspace clear
        // any earlier amount, and Return commits the new one.
        const auto enterAmount = [&](const char* amount) {
            QTest::mouseClick(filling.pictureView, Qt::LeftButton, {},
                              QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
            QLineEdit* editor = filling.editors->amountEditor;
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClicks(editor, QString::fromLatin1(amount));
            QTest::keyClick(editor, Qt::Key_Return);
        };
        // 60000.00 is above the 50000 limit, so printing keeps the values for approval and writes
        // no history row.
        enterAmount("60000.00");
        QTest::mouseClick(filling.printButton, Qt::LeftButton);
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), m_entry.historyTable), 0);
        const QString told = m_prompter->texts(QStringLiteral("notice")).value(0);
        QVERIFY2(told.contains(u8("超过审核限额")) && told.contains(u8("待审核的第 1 张预开票")),
                 qPrintable(told));
        QCOMPARE(Approval::requests(Approval::waiting()).size(), 1);
        // The maker's pre-bill list says that the kept values wait.
        const auto stateOfFirstPreBill = [](const TMakeBillForm& form) {
            const QTableWidget* list = form.preBillList;
            const int last = list->columnCount() - 1;
            return list->item(0, last)->text() + u8("|") + list->item(1, last)->text();
        };
        QCOMPARE(stateOfFirstPreBill(filling), u8("审核|待审核"));

        TApprovalForm approval;
        approval.show();
        QCOMPARE(approval.requestList->rowCount(), 1);
        // Column 3 of the request shows the kept amount.
        QCOMPARE(approval.requestList->item(0, 3)->text(), QStringLiteral("60000.00"));
        answerNextInput(QStringLiteral("wrong"));
        QTest::mouseClick(approval.approveButton, Qt::LeftButton);
        QCOMPARE(Approval::requests(Approval::waiting()).size(), 1);
        answerNextInput(kPassword);
        QTest::mouseClick(approval.approveButton, Qt::LeftButton);
        QCOMPARE(Approval::requests(Approval::approved()).size(), 1);
        // An approved request leaves the list of waiting ones.
        QCOMPARE(approval.requestList->rowCount(), 0);
        {
            TMakeBillForm reopened;
            reopened.setBill(m_entry, store.typeNames());
            reopened.show();
            QCOMPARE(stateOfFirstPreBill(reopened), u8("审核|已审核（主管）"));
        }

        // The approved values print; a changed amount would have waited again.
        m_prompter->clear();
        // The same 60000.00 as was approved is entered, so the bill prints: one history row, one
        // printed request and no notice.
        enterAmount("60000.00");
        QTest::mouseClick(filling.printButton, Qt::LeftButton);
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), m_entry.historyTable), 1);
        QCOMPARE(Approval::requests(Approval::printed()).size(), 1);
        QCOMPARE(m_prompter->texts(QStringLiteral("notice")).size(), 0);
    }
};

QTEST_MAIN(TestApprovalForm)
#include "tst_approvalform.moc"
