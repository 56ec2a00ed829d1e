// A clerk's day with the keyboard alone, on a desktop with a window manager (run-on-desktop.sh):
// the practice cheque filled, previewed and printed to the CUPS queue, a batch of it reviewed,
// corrected and printed, and the history queried. Every step is a key pressed where the focus is;
// the scripted prompter stands only for the file dialog and the questions.
#include "app/ui/TMainForm.h"
#include "exchange/SampleCheque.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/TBatchPrintForm.h"
#include "issuing/ui/TMakeBillForm.h"
#include "issuing/ui/TPrintPreviewForm.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "platform/ui/TStringInputForm.h"
#include "printing/CupsPrinting.h"
#include "printing/Printing.h"
#include "printing/ui/TSltPrinterForm.h"
#include "query/ui/HistoryListModel.h"
#include "query/ui/TQueryForm.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/VoidedRecords.h"
#include "support/PdfPages.h"
#include "support/PrintingTools.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Where a key pressed now goes: the focus, or the active window when nothing in it has the focus.
QWidget* keyTarget() {
    if (QWidget* w = QApplication::focusWidget())
        return w;
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

// A key pressed and released where the keyboard is, as a person presses it.
void press(int key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = keyTarget();
    QVERIFY2(target, "a window has the keyboard");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void typeHere(const QString& text) {
    QWidget* target = keyTarget();
    QVERIFY2(target, "a window has the keyboard");
    typeKeys(target, text);
}

void typeOver(const QString& text) {
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    typeHere(text);
}

// Tab until the widget has the focus; false when it is not reached within the window's controls.
// A window closed over it gives the keyboard back once the window manager activates it again.
bool tabTo(QWidget* target) {
    if (!QTest::qWaitFor([target] { return QApplication::activeWindow() == target->window(); }, 10000))
        return false;
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(keyTarget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// The printer dialog that comes with the first print: BillPDF is chosen with the arrows and kept.
void choosePrinterByKeys() {
    whenShown<TSltPrinterForm>([](TSltPrinterForm* d) {
        QComboBox* box = d->printerSelector;
        QTRY_COMPARE(QApplication::focusWidget(), box);
        press(Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != QLatin1String("BillPDF"); ++i)
            press(Qt::Key_Down);
        QCOMPARE(box->currentText(), QStringLiteral("BillPDF"));
        press(Qt::Key_Return);
        if (d->isVisible())
            d->reject();
    });
}

// Acts in the next modal window of the class and closes it if the act left it open after a
// failed check, so that the test reports instead of waiting.
template <typename T> std::shared_ptr<bool> whenOpen(std::function<void(T*)> act) {
    auto seen = std::make_shared<bool>(false);
    whenShown<T>([act, seen](T* d) {
        *seen = true;
        act(d);
        if (d->isVisible() && QTest::currentTestFailed())
            d->close();
    });
    return seen;
}

} // namespace

class TestKeyboardWork : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_app;
    ScriptedPrompter* m_prompter = nullptr;
    std::unique_ptr<TMainForm> m_main;
    MainItemFlag m_bill;
    QDir m_pdfs{QDir::homePath() + QStringLiteral("/PDF")};

    QList<QVariantList> history(const QString& columns) const {
        QList<QVariantList> rows;
        QSqlQuery q = Sql::exec(
            Database::get(Db::Bill),
            QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(columns, Sql::q(m_bill.historyTable)));
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c).toString();
            rows << row;
        }
        return rows;
    }
    // Walks the filling window's items with Enter, typing over the values given by item name.
    void walkItems(TMakeBillForm* form, const QHash<QString, QString>& typed, const QString& ticked = {});

private slots:
    void initTestCase() {
        Fonts::installSubstitutions();
        m_app = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
        Settings::ensureExists();
        Clock::setFixed(QDateTime(QDate(2015, 3, 9), QTime(10, 30)));
        Printing::install(std::make_unique<CupsPrinting>());
        if (!Printing::instance().printers().contains(QStringLiteral("BillPDF")))
            SKIP_WITHOUT_PRINTING_TOOLS("the CUPS queue BillPDF is missing (scripts/start-cups.sh)");
        {
            BillStore store;
            const int type = SampleCheque::import(store, QStringLiteral(TARVEL_SAMPLE_BILL));
            m_bill = store.billEntriesOfType(type).constFirst();
        }
        m_main = std::make_unique<TMainForm>();
        m_main->resize(1000, 700);
        m_main->show();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    }
    void cleanup() {
        QCOMPARE(m_prompter->unexpected, 0);
        QCOMPARE(m_prompter->texts(QStringLiteral("error")), QStringList());
        m_prompter->clear();
    }
    void cleanupTestCase() {
        m_main.reset();
        Clock::setFixed(QDateTime());
        m_app.reset();
    }

    void chequeFilledPreviewedAndPrinted();
    void batchReviewedCorrectedAndPrinted();
    void historyQueried();
};

void TestKeyboardWork::walkItems(TMakeBillForm* form, const QHash<QString, QString>& typed,
                                 const QString& ticked) {
    QTRY_COMPARE(QApplication::focusWidget(), form->editors->itemCursor);
    press(Qt::Key_Return);
    for (int item : form->editors->inputOrder()) {
        const QString name = form->bill().items.at(item).name;
        if (name == ticked)
            press(Qt::Key_Space);
        if (form->editedItem() == item && typed.contains(name))
            typeOver(typed.value(name));
        press(Qt::Key_Return);
    }
}

// Enter on the bill opens it; each item is typed and Enter goes on (the payee and the purpose by
// their codes); past the last item Enter reaches 打  印. Ctrl+Shift+P shows the page, Enter there
// prints it to the queue, and Tab and Enter on 退  出 leave.
void TestKeyboardWork::chequeFilledPreviewedAndPrinted() {
    QTRY_COMPARE(QApplication::focusWidget(), m_main->billList);
    QCOMPARE(m_main->selectedBill()->billName, SampleCheque::billName());
    const QStringList before = m_pdfs.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    bool previewed = false;
    auto filling = whenOpen<TMakeBillForm>([&](TMakeBillForm* f) {
        walkItems(f,
                  {{u8("日"), QStringLiteral("15")},
                   {u8("收款人"), QStringLiteral("SL")},
                   {u8("金额"), QStringLiteral("1234.5")},
                   {u8("用途"), QStringLiteral("HK")}},
                  u8("转帐"));
        QCOMPARE(f->bill().valueOf(u8("收款人")), u8("示例贸易有限公司"));
        QCOMPARE(f->bill().valueOf(u8("用途")), u8("货款"));
        QCOMPARE(f->bill().valueOf(u8("大写金额")), u8("1234.5"));
        QCOMPARE(f->bill().valueOf(u8("日")), QStringLiteral("15"));
        QCOMPARE(f->bill().valueOf(u8("转帐")), u8("√"));
        QTRY_COMPARE(QApplication::focusWidget(), f->printButton);

        if (Settings::printer().isEmpty())
            choosePrinterByKeys();
        whenOpen<TPrintPreviewForm>([&](TPrintPreviewForm* p) {
            previewed = true;
            QTRY_COMPARE(QApplication::focusWidget(), p->printButton);
            press(Qt::Key_Return);
        });
        press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(previewed);
        QCOMPARE(Settings::printer(), QStringLiteral("BillPDF"));
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), m_bill.historyTable), 1);
        QVERIFY(tabTo(f->exitButton));
        press(Qt::Key_Return);
        QTRY_VERIFY(!f->isVisible());
    });
    press(Qt::Key_Return);
    QVERIFY(*filling);
    QCOMPARE(history(u8("\"号码\", \"收款人\", \"金额\", \"用途\", \"日\", \"转帐\"")),
             (QList<QVariantList>{{QStringLiteral("00000001"), u8("示例贸易有限公司"),
                                   QStringLiteral("1234.5"), u8("货款"), QStringLiteral("15"), u8("√")}}));
    const QString arrived =
        PdfPages::awaitCupsPdf(m_pdfs, before, u8("打印票据：支票/") + SampleCheque::billName(), 60000);
    QVERIFY2(!arrived.isEmpty(), "the job arrived in ~/PDF");
    QFile::remove(arrived);
    // Back in the main window, the keyboard is on the bill list again.
    QTRY_COMPARE(QApplication::focusWidget(), m_main->billList);
}

// Ctrl+Enter opens the batch; the data file is chosen with Enter on 选择数据文件…, Enter reviews
// it, Space leaves a row out, Enter on a row corrects it in the filling window, and Enter on
// 打印所选 prints the others to the queue. Esc closes the finished batch.
void TestKeyboardWork::batchReviewedCorrectedAndPrinted() {
    const QString data = m_app->file(QStringLiteral("tmp/批量.txt"));
    QFile f(data);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(u8("收款人\t金额\t用途\n"
               "SL\t100.00\tHK\n"
               "SL\t200.00\tHK\n"
               "SL\t300.00\tHK\n")
                .toUtf8());
    f.close();
    const int printedBefore = Sql::rowCount(Database::get(Db::Bill), m_bill.historyTable);

    QTRY_COMPARE(QApplication::focusWidget(), m_main->billList);
    auto batch = whenOpen<TBatchPrintForm>([&](TBatchPrintForm* b) {
        QVERIFY(tabTo(b->chooseFileButton));
        m_prompter->files << data;
        press(Qt::Key_Return);
        QCOMPARE(b->dataFileEdit->text(), data);
        QTRY_COMPARE(QApplication::focusWidget(), b->reviewButton);
        press(Qt::Key_Return);
        QCOMPARE(b->rows().size(), 3);
        for (const BatchRow& row : b->rows())
            QVERIFY2(row.state == BatchRow::State::Ready && row.chosen, qPrintable(row.message));
        QTRY_COMPARE(QApplication::focusWidget(), b->reviewList);

        press(Qt::Key_Down);
        press(Qt::Key_Space);
        QVERIFY(!b->rows().at(1).chosen);

        press(Qt::Key_Down);
        auto corrected = whenOpen<TMakeBillForm>([this](TMakeBillForm* c) {
            walkItems(c, {{u8("金额"), QStringLiteral("350")}});
            // The correction prints nothing: past the last item the keyboard is on 退  出.
            QTRY_COMPARE(QApplication::focusWidget(), c->exitButton);
            press(Qt::Key_Return);
            QTRY_VERIFY(!c->isVisible());
        });
        press(Qt::Key_Return);
        QVERIFY(*corrected);
        QVERIFY(b->rows().at(2).texts.join(QLatin1Char('|')).contains(QStringLiteral("350")));

        if (Settings::printer().isEmpty())
            choosePrinterByKeys();
        QVERIFY(tabTo(b->printChosenButton));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!b->running(), 60000);
        QCOMPARE(b->rows().at(0).state, BatchRow::State::Printed);
        QCOMPARE(b->rows().at(1).state, BatchRow::State::Ready);
        QCOMPARE(b->rows().at(2).state, BatchRow::State::Printed);
        // The queue reports the jobs done.
        QTRY_VERIFY_WITH_TIMEOUT(b->rows().at(0).jobStatus.contains(u8("已完成")) &&
                                     b->rows().at(2).jobStatus.contains(u8("已完成")),
                                 60000);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!b->isVisible());
    });
    press(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(*batch);
    const QList<QVariantList> rows = history(u8("\"号码\", \"收款人\", \"金额\""));
    QCOMPARE(rows.size(), printedBefore + 2);
    QCOMPARE(
        rows.mid(printedBefore),
        (QList<QVariantList>{{QStringLiteral("00000002"), u8("示例贸易有限公司"), QStringLiteral("100.00")},
                             {QStringLiteral("00000003"), u8("示例贸易有限公司"), QStringLiteral("350")}}));
}

// Ctrl+F opens 统计查询; Tab reaches the dates, the digits are typed over them, Enter lists the
// month's records with their total, a record is voided with the keys, and Esc leaves.
void TestKeyboardWork::historyQueried() {
    QTRY_COMPARE(QApplication::focusWidget(), m_main->billList);
    auto query = whenOpen<TQueryForm>([this](TQueryForm* q) {
        QCOMPARE(q->billSelector->currentText(), SampleCheque::billName());
        QVERIFY(tabTo(q->fromDateEdit));
        press(Qt::Key_Home);
        typeHere(QStringLiteral("20150301"));
        QVERIFY(tabTo(q->toDateEdit));
        press(Qt::Key_Home);
        typeHere(QStringLiteral("20150331"));
        QCOMPARE(q->toDateEdit->displayText(), u8("2015年03月31日"));
        press(Qt::Key_Return);
        QCOMPARE(q->printCountEdit->text(), QStringLiteral("3"));
        const HistoryListModel* m = q->listModel();
        QCOMPARE(m->rowCount(), 4);
        int amount = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == u8("金额"))
                amount = c;
        QVERIFY(amount > 0);
        QCOMPARE(m->text(3, 0), u8("合计"));
        QCOMPARE(m->text(3, amount), u8("￥1,684.50"));

        // The first record is voided: Ctrl+Home goes to it, Space chooses it, Tab reaches 作 废,
        // Enter asks the reason, which is typed and given with Enter.
        QTRY_COMPARE(QApplication::focusWidget(), q->historyList);
        press(Qt::Key_Home, Qt::ControlModifier);
        press(Qt::Key_Space);
        QCOMPARE(q->historyList->selectionModel()->selectedRows().size(), 1);
        QVERIFY(tabTo(q->voidButton));
        auto reason = whenOpen<TStringInputForm>([](TStringInputForm* d) {
            QTRY_COMPARE(QApplication::focusWidget(), d->textEdit);
            typeHere(u8("填错金额"));
            press(Qt::Key_Return);
        });
        press(Qt::Key_Return);
        QVERIFY(*reason);
        const QHash<qint64, VoidedRecords::Mark> voided = VoidedRecords::of(m_bill.historyTable);
        QCOMPARE(voided.keys(), QList<qint64>{1});
        QCOMPARE(voided.value(1).reason, u8("填错金额"));

        // A day with nothing printed lists nothing.
        QVERIFY(tabTo(q->fromDateEdit));
        press(Qt::Key_Home);
        typeHere(QStringLiteral("20150310"));
        press(Qt::Key_Return);
        QCOMPARE(q->listModel()->rowCount(), 0);
        QCOMPARE(q->printCountEdit->text(), QString());
        press(Qt::Key_Escape);
        QTRY_VERIFY(!q->isVisible());
    });
    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(*query);
}

QTEST_MAIN(TestKeyboardWork)
#include "tst_KeyboardWork.moc"
