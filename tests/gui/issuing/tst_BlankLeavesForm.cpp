// The register of blank leaves as the operator works it: a book registered in 票据登记簿, bills
// printed from the filling window with the leaf shown before each print, a reprint onto a leaf
// chosen with 换纸号 (the one passed over is skipped), a leaf written by hand, the reminder in the
// register, the filling window and the main window, and the day's check shown and exported; the
// batch review shows the leaves its rows will take.
#include "app/ui/BillCardDelegate.h"
#include "app/ui/TMainForm.h"
#include "issuing/BlankLeaves.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/LeafChoice.h"
#include "issuing/ui/TBatchPrintForm.h"
#include "issuing/ui/TBlankLeavesForm.h"
#include "issuing/ui/TDayCheckForm.h"
#include "issuing/ui/TMakeBillForm.h"
#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "platform/SpreadsheetReader.h"
#include "printing/Printing.h"
#include "reference/ReferenceTable.h"
#include "store/BillStore.h"
#include "store/VoidedRecords.h"
#include "support/BatchFixture.h"
#include "support/PdfPages.h"
#include "support/ScriptedPrinting.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

QString cell(const QTableWidget* list, int row, int column) {
    const QTableWidgetItem* i = list->item(row, column);
    return i ? i->text() : QString();
}

// Leaf serial → state as the register window lists them.
QHash<QString, QString> listedStates(const TBlankLeavesForm& form) {
    QHash<QString, QString> states;
    for (int r = 0; r < form.leafList->rowCount(); ++r)
        states.insert(cell(form.leafList, r, 0), cell(form.leafList, r, 1));
    return states;
}

void clickRow(QTableWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row, 0)).center());
}

int rowOf(const QTableWidget* list, const QString& first) {
    for (int r = 0; r < list->rowCount(); ++r)
        if (cell(list, r, 0) == first)
            return r;
    return -1;
}

// Empties a line edit or spin box and types the keys into it.
void retype(QWidget* w, const QString& keys) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    typeKeys(w, keys);
}
} // namespace

class TestBlankLeavesForm : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> m_app;
    ScriptedPrompter* m_prompter = nullptr;
    QTemporaryDir m_files;
    MainItemFlag m_entry;
    QStringList m_typeNames;

    std::unique_ptr<TBlankLeavesForm> openRegister() {
        auto form = std::make_unique<TBlankLeavesForm>(nullptr, QList<MainItemFlag>{m_entry}, m_typeNames,
                                                       m_entry.historyTable);
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        return form;
    }

    // Registers a book through the window's fields and button.
    void registerBook(TBlankLeavesForm& form, const QString& first, int count) {
        retype(form.firstSerialEdit, first);
        retype(form.countEdit, QString::number(count));
        QTest::mouseClick(form.addBookButton, Qt::LeftButton);
    }

    std::unique_ptr<TMakeBillForm> openFilling() {
        BillStore().loadWorkingTemplate(m_entry);
        auto form = std::make_unique<TMakeBillForm>();
        form->setBill(m_entry, m_typeNames);
        return form;
    }

    void show(TMakeBillForm& form) {
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // Types the amount into its editor and prints with 打  印.
    static void printAmount(TMakeBillForm& form, const QString& amount) {
        const PixelRect& b = form.bill().items.at(form.bill().indexOf(u8("金额"))).box;
        QTest::mouseClick(form.pictureView, Qt::LeftButton, {},
                          QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        retype(form.editors->amountEditor, amount);
        QTest::keyClick(form.editors->amountEditor, Qt::Key_Return);
        QTest::mouseClick(form.printButton, Qt::LeftButton);
    }

private slots:
    void initTestCase() { Fonts::installSubstitutions(); }
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        Settings::ensureExists();
        m_prompter = ScriptedPrompter::install();
        Printing::install(std::make_unique<ScriptedPrinting>(m_files.path()));
        m_entry = addBatchFixtureBill();
        BillStore store;
        store.reloadTypeNames();
        m_typeNames = store.typeNames();
        ReferenceTable(u8("本单位帐户"))
            .append({u8("开户名称"), u8("银行帐号")}, {u8("本公司"), QStringLiteral("6222001")});
    }
    void cleanup() {
        QCOMPARE(m_prompter->unexpected, 0);
        m_app.reset();
    }

    // A book of 25 leaves, three bills printed, the second printed again on a leaf chosen with
    // 换纸号 (its first leaf voided, the leaf passed over skipped), one leaf written by hand: the
    // register lists every state and 19 unused, the day's check adds up in the window, the
    // workbook and the PDF, and the reminder shows where the operator works.
    void bookPrintedVoidedSkippedAndChecked() {
        auto reg = openRegister();
        QVERIFY(reg);
        QCOMPARE(reg->accountSelector->currentText(), u8("本公司 6222001"));
        registerBook(*reg, QStringLiteral("00012001"), 25);
        QCOMPARE(reg->bookList->rowCount(), 1);
        QCOMPARE(cell(reg->bookList, 0, 0), QStringLiteral("6222001"));
        QCOMPARE(cell(reg->bookList, 0, 1), QStringLiteral("00012001")); // leading zeros kept
        QCOMPARE(cell(reg->bookList, 0, 2), QStringLiteral("00012025"));
        QCOMPARE(cell(reg->bookList, 0, 4), QStringLiteral("25"));
        QCOMPARE(reg->leafList->rowCount(), 25);
        // The same serials cannot be registered twice; Enter in the book's fields registers it.
        retype(reg->firstSerialEdit, QStringLiteral("00012020"));
        retype(reg->countEdit, QStringLiteral("10"));
        QTest::keyClick(reg->countEdit, Qt::Key_Return);
        QVERIFY2(m_prompter->lastText().contains(u8("纸号 00012020 已经登记过")),
                 qPrintable(m_prompter->lastText()));
        QCOMPARE(reg->bookList->rowCount(), 1);
        // The reminder comes at 20 unused leaves, saved with Enter on its number.
        retype(reg->reminderEdit, QStringLiteral("20"));
        QTest::keyClick(reg->reminderEdit, Qt::Key_Return);
        QCOMPARE(BlankLeaves::reminderThreshold(m_entry.historyTable), 20);
        QVERIFY(reg->reminderLabel->text().isEmpty());
        QTest::mouseClick(reg->closeButton, Qt::LeftButton);
        reg.reset();

        // Three bills: the window names each leaf before it prints.
        {
            auto filling = openFilling();
            show(*filling);
            QVERIFY(filling->leafChoice->isVisible());
            for (const char* amount : {"100", "200", "300"}) {
                const QString before = filling->leafChoice->leafLabel->text();
                printAmount(*filling, QString::fromLatin1(amount));
                QVERIFY(filling->leafChoice->leafLabel->text() != before);
            }
            QCOMPARE(filling->leafChoice->leafLabel->text(), u8("本张纸号：00012004"));
            QVERIFY(filling->leafChoice->reminderLabel->text().isEmpty());
        }
        // 重打 of the second: 00012005 is in the printer, 00012004 is passed over.
        {
            auto filling = openFilling();
            filling->setReprint({{u8("金额"), QStringLiteral("200")}}, 0, 2, true);
            show(*filling);
            QCOMPARE(filling->leafChoice->leafLabel->text(), u8("本张纸号：00012004"));
            QString skipped;
            whenShown<TChooseLeafForm>([&skipped](TChooseLeafForm* d) {
                pickFromDropDown(d->leafSelector, QStringLiteral("00012005"));
                skipped = d->skippedLabel->text();
                QTest::mouseClick(d->okButton, Qt::LeftButton);
            });
            QTest::mouseClick(filling->leafChoice->otherLeafButton, Qt::LeftButton);
            QVERIFY2(skipped.contains(QStringLiteral("00012004")), qPrintable(skipped));
            QCOMPARE(filling->leafChoice->leafLabel->text(), u8("本张纸号：00012005"));
            QTest::mouseClick(filling->printButton, Qt::LeftButton);
            QCOMPARE(filling->leafChoice->leafLabel->text(), u8("本张纸号：00012006"));
            QCOMPARE(filling->leafChoice->reminderLabel->text(), u8("空白票据只剩 20 张"));
        }
        QVERIFY(VoidedRecords::of(m_entry.historyTable).contains(2));

        // A leaf written by hand, entered in the register.
        reg = openRegister();
        QVERIFY(reg);
        clickRow(reg->leafList, rowOf(reg->leafList, QStringLiteral("00012006")));
        typeKeys(reg->payeeEdit, u8("甲公司"));
        typeKeys(reg->amountEdit, QStringLiteral("50.5"));
        typeKeys(reg->purposeEdit, u8("备用金"));
        QTest::mouseClick(reg->handWrittenButton, Qt::LeftButton);
        // A used leaf cannot be skipped.
        clickRow(reg->leafList, rowOf(reg->leafList, QStringLiteral("00012001")));
        typeKeys(reg->reasonEdit, u8("试"));
        QTest::mouseClick(reg->skipButton, Qt::LeftButton);
        QVERIFY2(m_prompter->lastText().contains(u8("已是“已开出”")), qPrintable(m_prompter->lastText()));

        const QHash<QString, QString> states = listedStates(*reg);
        QCOMPARE(states.size(), 25);
        QCOMPARE(states.value(QStringLiteral("00012001")), u8("已开出"));
        QCOMPARE(states.value(QStringLiteral("00012002")), u8("作废"));
        QCOMPARE(states.value(QStringLiteral("00012003")), u8("已开出"));
        QCOMPARE(states.value(QStringLiteral("00012004")), u8("跳过"));
        QCOMPARE(states.value(QStringLiteral("00012005")), u8("已开出"));
        QCOMPARE(states.value(QStringLiteral("00012006")), u8("手工开出"));
        pickFromDropDown(reg->stateFilter, u8("未用"));
        QCOMPARE(reg->leafList->rowCount(), 19);
        QCOMPARE(cell(reg->bookList, 0, 4), QStringLiteral("19"));
        QCOMPARE(reg->reminderLabel->text(), u8("空白票据只剩 19 张"));

        // 日核对表 for today, shown and exported.
        const QString xlsx = m_files.filePath(QStringLiteral("check.xlsx"));
        const QString pdf = m_files.filePath(QStringLiteral("check.pdf"));
        const auto keep = qScopeGuard([&] {
            if (qEnvironmentVariableIsSet("KEEP_DAY_CHECK"))
                QFile::copy(pdf, qEnvironmentVariable("KEEP_DAY_CHECK"));
        });
        m_prompter->files << xlsx << pdf;
        QList<DayCheckLine> shown;
        whenShown<TDayCheckForm>([&shown](TDayCheckForm* d) {
            shown = d->lines();
            QTest::mouseClick(d->exportXlsxButton, Qt::LeftButton);
            QTest::mouseClick(d->exportPdfButton, Qt::LeftButton);
            QTest::mouseClick(d->closeButton, Qt::LeftButton);
        });
        QTest::mouseClick(reg->dayCheckButton, Qt::LeftButton);
        QStringList lines;
        for (const DayCheckLine& l : shown)
            lines << l.cells.join(QLatin1Char('|'));
        const QStringList expected{
            u8("已开出|3|00012001、00012003、00012005"),
            u8("作废|1|00012002"),
            u8("跳过|1|00012004"),
            u8("手工开出|1|00012006"),
            u8("遗失|0|"),
            u8("未用|19|00012007 至 00012025"),
            u8("合计|25|与票据本张数相符"),
            u8("00012003|已开出|%1||￥300.00|").arg(QDate::currentDate().toString(Qt::ISODate)),
            u8("00012006|手工开出|%1|甲公司|￥50.50|备用金|").arg(QDate::currentDate().toString(Qt::ISODate)),
            u8("金额合计|人民币 ￥650.50")};
        for (const QString& line : expected)
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                                 [&](const QString& l) { return l.startsWith(line); }),
                     qPrintable(line + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));

        const SheetTexts sheet = SpreadsheetReader::readActiveSheet(xlsx);
        QStringList sheetLines;
        for (const QStringList& row : sheet.rows)
            sheetLines << row.join(QLatin1Char('|'));
        // The sheet reads back without a row's empty cells at its end.
        for (QString line : expected) {
            while (line.endsWith(QLatin1Char('|')))
                line.chop(1);
            QVERIFY2(std::any_of(sheetLines.cbegin(), sheetLines.cend(),
                                 [&](const QString& l) { return l.startsWith(line); }),
                     qPrintable(line + QLatin1Char('\n') + sheetLines.join(QLatin1Char('\n'))));
        }
        QVERIFY(QFile::exists(pdf));
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            const QString text = PdfPages::text(pdf);
            for (const char* part : {"日核对表", "00012007 至 00012025", "人民币", "650.50", "100.00"})
                QVERIFY2(text.contains(u8(part)), qPrintable(text));
        }
        reg.reset();

        // The main window puts the reminder on the bill's card.
        TMainForm main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTRY_COMPARE(main.billList->item(1, 0)->data(BillCardDelegate::ReminderRole).toString(),
                     u8("空白票据只剩 19 张"));
        // 信息管理 → 票据登记簿 opens the register on the selected bill.
        QString opened;
        whenShown<TBlankLeavesForm>([&opened](TBlankLeavesForm* d) {
            opened = d->billSelector->currentText();
            QTest::mouseClick(d->closeButton, Qt::LeftButton);
        });
        QTest::mouseClick(main.informationButton, Qt::LeftButton);
        QTRY_VERIFY(main.informationMenu->isVisible());
        QTest::mouseClick(main.informationMenu, Qt::LeftButton, {},
                          main.informationMenu->actionGeometry(main.blankLeavesAction).center());
        QTRY_COMPARE(opened, m_typeNames.value(m_entry.typeIndex) + u8("/工行进帐单"));
    }

    // The batch review shows the leaf each chosen row takes, from the leaf the operator says is
    // in the printer; the leaves passed over become 跳过 and a row beyond the book shows none.
    void batchReviewShowsTheLeavesOfItsRows() {
        BlankLeaves::addBook(m_entry.historyTable, QStringLiteral("6222001"), QStringLiteral("0098"), 4,
                             QStringLiteral("2026-12-01"));
        const QString data = m_files.filePath(QStringLiteral("rows.txt"));
        {
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(u8("金额\n1\n2\n3\n").toUtf8());
        }
        TBatchPrintForm form(nullptr, m_entry, m_typeNames);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.leafChoice->leafLabel->text(), u8("本张纸号：0098"));
        QCOMPARE(form.leafChoice->reminderLabel->text(), u8("空白票据只剩 4 张"));
        m_prompter->files << data;
        QTest::mouseClick(form.chooseFileButton, Qt::LeftButton);
        QTest::mouseClick(form.reviewButton, Qt::LeftButton);
        QCOMPARE(form.rows().size(), 3);
        const int leafColumn = 4;
        QCOMPARE(form.reviewList->horizontalHeaderItem(leafColumn)->text(), u8("纸号"));
        QCOMPARE(cell(form.reviewList, 0, leafColumn), QStringLiteral("0098"));

        whenShown<TChooseLeafForm>([](TChooseLeafForm* d) {
            pickFromDropDown(d->leafSelector, QStringLiteral("0100"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        QTest::mouseClick(form.leafChoice->otherLeafButton, Qt::LeftButton);
        QCOMPARE(cell(form.reviewList, 0, leafColumn), QStringLiteral("0100"));
        QCOMPARE(cell(form.reviewList, 1, leafColumn), QStringLiteral("0101"));
        QCOMPARE(cell(form.reviewList, 2, leafColumn), QString()); // the book is used up by then

        // Two rows only: the third is left out.
        QTest::mouseClick(form.reviewList->viewport(), Qt::LeftButton, {},
                          QPoint(form.reviewList->visualItemRect(form.reviewList->item(2, 0)).left() + 10,
                                 form.reviewList->visualItemRect(form.reviewList->item(2, 0)).center().y()));
        QVERIFY(!form.rows()[2].chosen);
        QTest::mouseClick(form.printChosenButton, Qt::LeftButton);
        QTRY_VERIFY(!form.running());
        QCOMPARE(form.rows()[0].leaf, QStringLiteral("0100"));
        QCOMPARE(form.rows()[1].leaf, QStringLiteral("0101"));
        QCOMPARE(cell(form.reviewList, 1, leafColumn), QStringLiteral("0101"));
        QCOMPARE(BlankLeaves::leafOf(m_entry.historyTable, QStringLiteral("0098"))->state, u8("跳过"));
        QCOMPARE(BlankLeaves::leafOf(m_entry.historyTable, QStringLiteral("0099"))->state, u8("跳过"));
        QCOMPARE(form.leafChoice->leafLabel->text(), u8("本张纸号：无（票据本已用完）"));
        QCOMPARE(form.leafChoice->reminderLabel->text(), u8("空白票据已用完"));
    }
};

QTEST_MAIN(TestBlankLeavesForm)
#include "tst_BlankLeavesForm.moc"
