/*
 * Exercises the program's shell. It covers the one-instance-per-folder start (run as separate
 * processes from TARVEL_BIN), the help window and its links, printer choice against a CUPS queue,
 * the no-printer warning, dash-free text input, and the busy window that runs a Worker. Dialogs
 * opened with exec() are driven by whenShown. It queues an action that finds the active modal
 * dialog of the wanted type and acts on it from inside the dialog's own event loop.
 * ScriptedPrompter takes the message boxes and counts any that no test expected.
 */
#include "app/ui/HelpWindow.h"
#include "app/ui/TMainForm.h"
#include "platform/Settings.h"
#include "platform/Worker.h"
#include "platform/ui/RunningInstance.h"
#include "platform/ui/TStringInputForm.h"
#include "platform/ui/TWaitingForm.h"
#include "printing/CupsPrinting.h"
#include "printing/ui/TSltPrinterForm.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {
// Acts on the modal dialog that the next exec() shows.
template <typename T, typename F> void whenShown(F&& act) {
    // A zero-delay timer only fires once control is back in an event loop, here the one that
    // exec() runs, so the dialog is normally up by then.
    QTimer::singleShot(0, [act = std::forward<F>(act)] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        // If the dialog is not yet the active modal widget, there is one retry after 20 ms. If it
        // is still not there, the action is dropped.
        if (!dlg) {
            QTimer::singleShot(20, [act] {
                if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
                    act(d);
            });
            return;
        }
        act(dlg);
    });
}

// Reads a count from the store, then reports progress 1, 2 and 3 of 3. If fail is set it throws
// StoreError, whose message should reach runWorker's error string.
class CountingWorker : public Worker {
public:
    bool fail = false;
    int seenRows = 0;
    void run() override {
        // Runs on its own thread with its own connection to the store.
        QSqlDatabase db = Database::get(Db::Bill);
        // The test inserts exactly one row beforehand, so a worker that sees the store gives 1.
        seenRows = Sql::rowCount(db, QStringLiteral("业务单位"));
        for (int i = 1; i <= 3; ++i)
            reportProgress(i, 3);
        if (fail)
            throw StoreError(QStringLiteral("备份文件已损坏"));
    }
};
} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    // A second start on the same folder asks the running program to show its window and ends.
    void secondStartOnTheSameFolderShowsTheRunningOne() {
        const QString bin = qEnvironmentVariable("TARVEL_BIN");
        QVERIFY2(!bin.isEmpty(), "TARVEL_BIN not set");
        QTemporaryDir home;
        QProcess first;
        first.start(bin, {QStringLiteral("--home"), home.path(), QStringLiteral("--no-splash")});
        QVERIFY(first.waitForStarted());
        // The store file appearing shows that the first process has set up its folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(QStringLiteral("DataBase/支票软件.mdb"))),
                                 10000);
        QTest::qWait(300);
        // The running program answers once it has brought its window to the front.
        QTRY_VERIFY_WITH_TIMEOUT(RunningInstance::askToShow(home.path()), 10000);
        QProcess second;
        second.start(bin, {QStringLiteral("--home"), home.path(), QStringLiteral("--no-splash")});
        // The second start must end by itself with exit code 0 while the first keeps running.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
        // Once the first process is killed, nobody answers for that folder.
        QVERIFY(!RunningInstance::askToShow(home.path()));
        // Another folder is another installation and starts normally.
        QTemporaryDir other;
        QProcess third;
        third.start(bin, {QStringLiteral("--home"), other.path(), QStringLiteral("--no-splash")});
        QVERIFY(third.waitForStarted());
        // Still running after 1.5 s shows that the third start did not defer to anything.
        QVERIFY(!third.waitForFinished(1500));
        third.kill();
        third.waitForFinished();
    }

    // 帮助 shows the page in a window of the program: the application folder's page when there is
    // one, else the page built in; its contents links move within the page.
    void helpOpensInAWindow() {
        TempAppFolder app;
        TMainForm main;
        main.show();
        main.helpAction->trigger();
        auto* help = main.findChild<HelpWindow*>();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        // The fresh folder has no page of its own, so the built-in resource page is shown.
        QCOMPARE(help->pageView->source(), QUrl(QStringLiteral("qrc:/help/help.html")));
        const QString page = help->pageView->toPlainText();
        for (const char* topic : {"第一张票据", "位置调整", "识别码", "预开票", "统计查询", "系统备份",
                                  "命令行", "放纸与对齐", "打印后确认", "数据库设置", "数据文件夹"})
            QVERIFY2(page.contains(QString::fromUtf8(topic)), topic);
        // Every link within the page leads to an anchor of it.
        QFile source(QStringLiteral(":/help/help.html"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(source.readAll());
        QStringList anchors;
        // Collects every anchor name. The next loop then requires each href="#name" to match one,
        // and requires more than ten such links.
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\">")).globalMatch(html))
            anchors << m.captured(1);
        int links = 0;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html)) {
            ++links;
            QVERIFY2(anchors.contains(m.captured(1)), qPrintable(m.captured(1)));
        }
        QVERIFY(links > 10);
        QVERIFY(!help->backButton->isEnabled());
        // The first move within the page enables Back and scrolls away from the top.
        help->pageView->setSource(QUrl(QStringLiteral("#adjust")));
        QVERIFY(help->backButton->isEnabled());
        QVERIFY(help->pageView->verticalScrollBar()->value() > 0);
        help->close();

        QFile own(app.file(QStringLiteral("Tarvel智能票据打印-帮助.html")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<html><body><p>本单位的帮助</p></body></html>");
        own.close();
        // The folder's own page is written before this window is made, and the new window shows it
        // instead of the built-in one.
        HelpWindow local;
        QCOMPARE(local.pageView->toPlainText().trimmed(), QStringLiteral("本单位的帮助"));
    }

    void printerChoiceListsCupsQueuesAndRemembersTheChoice() {
        TempAppFolder app;
        // Uses the real CUPS backend, so the BillPDF queue must exist on this machine.
        Printing::install(std::make_unique<CupsPrinting>());
        QVERIFY2(Printing::instance().printers().contains(QStringLiteral("BillPDF")),
                 "the CUPS queue BillPDF is missing (scripts/start-cups.sh)");
        auto* prompter = ScriptedPrompter::install();
        TMainForm form;
        whenShown<TSltPrinterForm>([](TSltPrinterForm* d) {
            // The dialog opens with the default tick set and the first printer selected.
            QVERIFY(d->makeDefaultCheck->isChecked());
            QCOMPARE(d->printerSelector->currentIndex(), 0);
            pickFromDropDown(d->printerSelector, QStringLiteral("BillPDF"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        });
        form.choosePrinterAction->trigger();
        QCOMPARE(Settings::printer(), QStringLiteral("BillPDF"));

        // Without the tick the saved printer stays.
        Settings::setValue(QStringLiteral("Printer"), QStringLiteral("旧打印机"));
        whenShown<TSltPrinterForm>([](TSltPrinterForm* d) {
            d->makeDefaultCheck->setChecked(false);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        });
        form.choosePrinterAction->trigger();
        QCOMPARE(Settings::printer(), QStringLiteral("旧打印机"));
        QCOMPARE(prompter->unexpected, 0);
    }

    void noPrinterIsTold() {
        TempAppFolder app;
        class NoPrinters : public PdfPrinting {
        public:
            NoPrinters() : PdfPrinting(QString()) {}
            // An empty printer list makes the choose-printer command warn instead of opening the
            // dialog.
            QStringList printers() override { return {}; }
        };
        Printing::install(std::make_unique<NoPrinters>());
        auto* prompter = ScriptedPrompter::install();
        TMainForm form;
        form.choosePrinterAction->trigger();
        QCOMPARE(prompter->texts(QStringLiteral("warning")),
                 QStringList{QStringLiteral("未找到可以使用的打印机 ！")});
    }

    void textInputRefusesTheDash() {
        TStringInputForm form;
        form.show();
        QTest::qWait(20);
        retype(form.textEdit, QStringLiteral("金额"));
        // The dash is dropped while the 1 is kept, giving "金额1".
        QTest::keyClicks(form.textEdit, QStringLiteral("-1"));
        QCOMPARE(form.textEdit->text(), QStringLiteral("金额1"));
    }

    void busyWindowRunsTheWorkerAndReportsItsError() {
        TempAppFolder app;
        Sql::insertRow(Database::get(Db::Bill), QStringLiteral("业务单位"), {QStringLiteral("单位名称")},
                       {QStringLiteral("甲")});
        CountingWorker ok;
        QString error;
        // runWorker returns true on success. A failing worker makes it return false and store the
        // thrown message in error.
        QVERIFY(TWaitingForm::runWorker(nullptr, QStringLiteral("正在导出"), ok, &error));
        QCOMPARE(ok.seenRows, 1);

        CountingWorker bad;
        bad.fail = true;
        QVERIFY(!TWaitingForm::runWorker(nullptr, QStringLiteral("正在导入"), bad, &error));
        QCOMPARE(error, QStringLiteral("备份文件已损坏"));
    }

    void busyWindowBandMoves() {
        TWaitingForm form;
        form.show();
        // The band's phase starts at 15 and must step to 14 within a second of being shown.
        QCOMPARE(form.phase(), 15);
        QTRY_COMPARE_WITH_TIMEOUT(form.phase(), 14, 1000);
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
