/*
 * Checks how the program's dialogs and work windows answer the keyboard and accessibility tools.
 * Data rows carry factory functions (MakeDialog, MakeWindow) that build each window against the
 * BillStore made in init, which gives every row a fresh TempAppFolder, a scripted prompter,
 * settings and a bill type table; cleanup destroys the store before the folder. enterAndEsc builds
 * each dialog twice, once for Esc and once for Return, and checks the message the prompter got,
 * whether the dialog closed and with which result. everyControlIsNamed builds the larger windows
 * around a fixture cheque and requires unnamedControls to come back empty.
 */
#include "app/ui/TAboutBox.h"
#include "app/ui/TDatabaseSettingsForm.h"
#include "app/ui/TMainForm.h"
#include "app/ui/TSystemSettingsForm.h"
#include "exchange/ui/TLoadBillFileForm.h"
#include "issuing/ui/TBatchPrintForm.h"
#include "issuing/ui/TBlankLeavesForm.h"
#include "issuing/ui/TDayCheckForm.h"
#include "issuing/ui/TMakeBillForm.h"
#include "issuing/ui/TMonthDayTimeForm.h"
#include "issuing/ui/TPrintPreviewForm.h"
#include "platform/Settings.h"
#include "platform/ui/TStringInputForm.h"
#include "printing/ui/TPrinterCalibrationForm.h"
#include "printing/ui/TSltPrinterForm.h"
#include "query/ui/TApprovalForm.h"
#include "query/ui/TAuditLogForm.h"
#include "query/ui/TQueryForm.h"
#include "reference/ui/TBussAccountForm.h"
#include "reference/ui/TLinkManForm.h"
#include "reference/ui/TOwnAccountForm.h"
#include "reference/ui/TPurposeForm.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/ui/ScanProposalDialog.h"
#include "templates/ui/TAdjPositionForm.h"
#include "templates/ui/TAttrChangForm.h"
#include "templates/ui/TDesignInputForm.h"
#include "templates/ui/TItemSetForm.h"
#include "templates/ui/TSetCalWayForm.h"
#include "templates/ui/TYearConnectForm.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using MakeDialog = std::function<QDialog*(BillStore&)>;
using MakeWindow = std::function<QWidget*(BillStore&, const MainItemFlag&)>;

// Adds a fixture bill named 转帐支票 with the items 金额 and 用途 and returns its entry, which the windows
// take as their bill.
MainItemFlag chequeIn(BillStore& store) {
    return addFixtureBill(store, 0, QStringLiteral("转帐支票"),
                          {{QStringLiteral("金额"), 8, true, true}, {QStringLiteral("用途"), 0}});
}

// A white 400 x 200 page handed to the print preview as the page to show.
QImage blankPage() {
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

// Every control a person can reach with Tab or a click says what it is for.
QStringList unnamedControls(QWidget* window) {
    // Collects "class objectName" for each offending widget, so an empty list means every
    // reachable control is named.
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden widgets, widgets that never take focus and widgets that pass focus to a proxy are
        // skipped; only what a person can actually land on is checked.
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || w->focusProxy())
            continue;
        // The line edit inside a drop-down or a spin box belongs to it.
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        // A widget with no accessible interface at all counts as unnamed, the same as one whose
        // name is blank after trimming.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()),
                                                   w->objectName());
    }
    return unnamed;
}

} // namespace

// Registering the std::function types lets them be QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(MakeDialog)
Q_DECLARE_METATYPE(MakeWindow)

class TestDialogKeys : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row, so each dialog sees an empty folder, fresh settings and a new
    // store.
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        Settings::ensureExists();
        m_store = std::make_unique<BillStore>();
        m_store->ensureBillTypeTable();
    }
    // The store goes before the folder it was created in.
    void cleanup() {
        m_store.reset();
        m_app.reset();
    }

    // Enter gives the dialog's default command and Esc cancels it, from the field that has the
    // focus when the dialog opens; a dialog whose default command is not closing it stays open.
    void enterAndEsc_data() {
        QTest::addColumn<MakeDialog>("make");
        QTest::addColumn<bool>("enterCloses");
        QTest::addColumn<QString>("enterSays"); // what the default command tells, if anything
        // By default a row expects Enter to close the dialog and no message to be shown.
        const auto row = [](const char* name, MakeDialog make, bool closes = true, const char* says = "") {
            QTest::newRow(name) << make << closes << QString::fromUtf8(says);
        };
        row("关于", [](BillStore&) { return new TAboutBox; });
        row("文本输入", [](BillStore&) {
            auto* d = new TStringInputForm;
            d->textEdit->setText(QStringLiteral("名称"));
            return d;
        });
        row("选择打印机", [](BillStore&) {
            auto* d = new TSltPrinterForm;
            d->printerSelector->addItem(QStringLiteral("BillPDF"));
            return d;
        });
        row("系统设置", [](BillStore&) { return new TSystemSettingsForm; });
        row("数据库设置", [](BillStore&) { return new TDatabaseSettingsForm; });
        row("月日时间", [](BillStore&) {
            auto* d = new TMonthDayTimeForm;
            d->setValue(QStringLiteral("02291405"));
            return d;
        });
        row("票据设计", [](BillStore& store) {
            // A page row as a definition file leaves it: its picture is kept in the file.
            fillWorkingTemplate(QStringLiteral("新票"), {}, 0, QStringLiteral("/nowhere/pic.jpg"));
            return new TDesignInputForm(store);
        });
        row("计算方法", [](BillStore&) {
            auto* d = new TSetCalWayForm;
            d->setFormula(QStringLiteral("[金额]*2"), {QStringLiteral("[金额]")});
            return d;
        });
        row("年与月、日关系", [](BillStore&) {
            auto* d = new TYearConnectForm;
            d->setLists({QStringLiteral("月")},
                        [](const QString&) { return QStringList{QStringLiteral("日")}; });
            return d;
        });
        row("成组修改", [](BillStore&) { return new TAttrChangForm; });
        // Enter computes the offset from the measurements; only Esc (关闭) closes.
        row(
            "打印机校准",
            [](BillStore&) {
                // With no measurements filled in, Enter shows this notice and the dialog stays
                // open.
                return new TPrinterCalibrationForm(nullptr, {QStringLiteral("BillPDF")},
                                                   QStringLiteral("BillPDF"));
            },
            false, "请至少填入一个十字量得的位置。");
        // Enter prints the page looked over; Esc closes with nothing printed.
        row("打印预览", [](BillStore&) {
            return new TPrintPreviewForm(nullptr, blankPage(), 96, QImage(), QRect(),
                                         QStringLiteral("BillPDF"), QString());
        });
        // The windows where work goes on: Enter gives their harmless command and they stay open.
        row(
            "批量打印",
            [](BillStore& store) {
                // The working template is loaded from the bill before the batch print window is
                // built from it.
                const MainItemFlag bill = chequeIn(store);
                store.loadWorkingTemplate(bill);
                return new TBatchPrintForm(nullptr, bill, store.typeNames());
            },
            false, "请先选择数据文件。");
        row(
            "票据登记簿",
            [](BillStore& store) {
                const MainItemFlag bill = chequeIn(store);
                return new TBlankLeavesForm(nullptr, {bill}, store.typeNames(), bill.historyTable);
            },
            false);
        row(
            "日核对表",
            [](BillStore& store) {
                return new TDayCheckForm(nullptr, {chequeIn(store)}, store.typeNames(), QString());
            },
            false);
        row(
            "统计查询", [](BillStore& store) { return new TQueryForm(store); }, false);
        row(
            "审计日志", [](BillStore&) { return new TAuditLogForm; }, false);
        row(
            "审核", [](BillStore&) { return new TApprovalForm; }, false);
    }
    void enterAndEsc() {
        QFETCH(MakeDialog, make);
        QFETCH(bool, enterCloses);
        QFETCH(QString, enterSays);
        // A new dialog is made for each key because the first key may already have closed it.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            std::unique_ptr<QDialog> dialog(make(*m_store));
            dialog->show();
            // The dialog is made active and waited for so the key press reaches the field holding
            // the focus inside it.
            QApplication::setActiveWindow(dialog.get());
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            // Control names are checked on the Esc pass only, once per dialog.
            if (key == Qt::Key_Escape)
                QCOMPARE(unnamedControls(dialog.get()).join(QStringLiteral(", ")), QString());
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && focus->window() == dialog.get(), "a field of the dialog has the focus");
            // Clearing the prompter makes lastText show only what this key caused.
            m_prompter->clear();
            QTest::keyClick(focus, key);
            // Esc must say nothing; Return must say exactly the row's enterSays, empty for most
            // rows.
            QCOMPARE(m_prompter->lastText(), key == Qt::Key_Return ? enterSays : QString());
            if (key == Qt::Key_Escape || enterCloses) {
                QVERIFY(!dialog->isVisible());
                // A closed dialog must report Rejected after Esc and Accepted after Return.
                QCOMPARE(dialog->result(), key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
            } else {
                QVERIFY(dialog->isVisible());
            }
        }
    }

    // 关于 tells where the bills are: the data folder, and the shared store when one is in use.
    void aboutShowsTheSharedStore() {
        // A new about box is built each time, so it shows the store address current when it is
        // made; a missing label reads as an empty string.
        const auto storeShown = [] {
            TAboutBox about;
            const auto* label = about.findChild<QLabel*>(QStringLiteral("sharedStoreLabel"));
            return label ? label->text() : QString();
        };
        QCOMPARE(storeShown(), QString());
        const QString url = QStringLiteral("postgresql://票据服务器:5433/bills?user=clerk");
        Database::setStoreUrl(url);
        const QString shown = storeShown();
        // The address is cleared before comparing, so a failing QCOMPARE, which returns at once,
        // does not leave the shared store set for the tests after it.
        Database::setStoreUrl(QString());
        QCOMPARE(shown, QStringLiteral("共享数据库：") + url);
    }

    // The windows where the work is done: every control a person reaches says what it is for.
    void everyControlIsNamed_data() {
        QTest::addColumn<MakeWindow>("make");
        const auto row = [](const char* name, MakeWindow make) { QTest::newRow(name) << make; };
        row("主窗口", [](BillStore&, const MainItemFlag&) { return new TMainForm; });
        // Windows that work on one bill load its working template before they are constructed.
        row("开票", [](BillStore& store, const MainItemFlag& bill) {
            store.loadWorkingTemplate(bill);
            auto* w = new TMakeBillForm;
            w->setBill(bill, store.typeNames());
            return w;
        });
        row("批量打印", [](BillStore& store, const MainItemFlag& bill) {
            store.loadWorkingTemplate(bill);
            return new TBatchPrintForm(nullptr, bill, store.typeNames());
        });
        row("位置调整", [](BillStore& store, const MainItemFlag& bill) {
            store.loadWorkingTemplate(bill);
            return new TAdjPositionForm(store, bill);
        });
        row("票据设置", [](BillStore& store, const MainItemFlag& bill) {
            store.loadWorkingTemplate(bill);
            return new TItemSetForm(store);
        });
        row("统计查询", [](BillStore& store, const MainItemFlag&) { return new TQueryForm(store); });
        row("打印预览", [](BillStore&, const MainItemFlag&) {
            return new TPrintPreviewForm(nullptr, blankPage(), 96, QImage(), QRect(),
                                         QStringLiteral("BillPDF"), QString());
        });
        // A batch row corrected in the filling window, which prints nothing there.
        row("修改批量行", [](BillStore& store, const MainItemFlag& bill) {
            store.loadWorkingTemplate(bill);
            auto* w = new TMakeBillForm;
            w->setBill(bill, store.typeNames());
            // Fills the window with a batch row whose 金额 is 12.5 before it is switched to
            // correcting.
            w->setReprint({{QStringLiteral("金额"), QStringLiteral("12.5")}}, 0, std::nullopt);
            w->setCorrecting(true);
            return w;
        });
        row("票据登记簿", [](BillStore& store, const MainItemFlag& bill) {
            return new TBlankLeavesForm(nullptr, {bill}, store.typeNames(), bill.historyTable);
        });
        row("日核对表", [](BillStore& store, const MainItemFlag& bill) {
            return new TDayCheckForm(nullptr, {bill}, store.typeNames(), bill.historyTable);
        });
        row("审计日志", [](BillStore&, const MainItemFlag&) { return new TAuditLogForm; });
        row("审核", [](BillStore&, const MainItemFlag&) { return new TApprovalForm; });
        row("本单位帐户", [](BillStore&, const MainItemFlag&) { return new TOwnAccountForm; });
        row("往来业务单位帐户", [](BillStore&, const MainItemFlag&) { return new TBussAccountForm; });
        row("用途信息", [](BillStore&, const MainItemFlag&) { return new TPurposeForm; });
        row("联系人", [](BillStore&, const MainItemFlag&) { return new TLinkManForm; });
        row("导入票据", [](BillStore& store, const MainItemFlag&) { return new TLoadBillFileForm(store); });
        row("从扫描件识别", [](BillStore&, const MainItemFlag&) {
            return new ScanProposalDialog(QStringLiteral("/nowhere/scan.png"));
        });
    }
    void everyControlIsNamed() {
        QFETCH(MakeWindow, make);
        // A new fixture cheque is added for every row and passed to the factory, whether or not it
        // uses it.
        const MainItemFlag bill = chequeIn(*m_store);
        std::unique_ptr<QWidget> window(make(*m_store, bill));
        window->resize(1000, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Retries until the window holds more than three child widgets, giving windows that add
        // controls after being shown time to do so.
        QTRY_VERIFY(window->findChildren<QWidget*>().size() > 3);
        QCOMPARE(unnamedControls(window.get()).join(QStringLiteral(", ")), QString());
    }

private:
    std::unique_ptr<TempAppFolder> m_app;
    // The prompter returned by install is only kept here to read and clear it; nothing here
    // deletes it.
    ScriptedPrompter* m_prompter = nullptr;
    std::unique_ptr<BillStore> m_store;
};

QTEST_MAIN(TestDialogKeys)
#include "tst_DialogKeys.moc"
