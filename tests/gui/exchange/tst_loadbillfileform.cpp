/*
 * Exercises the bill-definition import dialog the way an operator would, each test starting from a
 * fresh application folder, temporary directory and bill store. ScriptedPrompter supplies the file
 * paths and yes/no answers the dialog asks for and records every message it shows. definitionFile
 * builds a definition file from the working template; browse feeds its path to the dialog's choose
 * button. Each test then checks the form's labels, selectors and OK button, and after OK or cancel
 * inspects master rows, type counts and the picture folder. The last two tests go through the main
 * window, where runImport answers the modal dialog from a zero-delay timer.
 */
#include "app/ui/TMainForm.h"
#include "exchange/ui/TLoadBillFileForm.h"
#include "platform/AppPaths.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/BillDefineFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Bytes written as the source picture of every definition file; an import is judged complete when
// the stored picture's bytes equal these.
const QByteArray kPicture = QByteArrayLiteral("\xFF\xD8\xFF\xE0 picture of the form");

// Counting these files shows whether browsing copied a pending picture and whether cancel or a
// second browse removed it.
QStringList pictureFolder() {
    return QDir(AppPaths::pictureDir()).entryList(QDir::Files);
}

// An unreadable or missing file gives an empty array, so a lost picture fails the comparison with
// kPicture instead of aborting the test.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Joins columns 1 and 2 of each master row as "a|b"; the expectations read these as type index and
// bill name, e.g. "3|转帐支票" after importing a type-3 file.
QStringList masterRows() {
    QStringList rows;
    for (const QVariantList& r : Sql::allRows(Database::get(Db::Bill), BillStore::masterTable()))
        rows << QStringLiteral("%1|%2").arg(r.at(1).toString(), r.at(2).toString());
    return rows;
}

} // namespace

class TestLoadBillFileForm : public QObject {
    Q_OBJECT

private slots:
    // The bill type table must exist before any form is built on the store; the prompter is
    // installed anew so answers and recorded texts never carry over between tests.
    void init() {
        m_app = std::make_unique<TempAppFolder>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<BillStore>();
        m_store->ensureBillTypeTable();
        m_prompter = ScriptedPrompter::install();
    }
    void cleanup() {
        // Checked first, so a prompt that had no scripted answer fails the test that caused it.
        QCOMPARE(m_prompter->unexpected, 0);
        m_store.reset();
        m_app.reset();
        m_dir.reset();
    }

    void importsNewBill() {
        const QString path = definitionFile(QStringLiteral("转帐支票"), 3);
        TLoadBillFileForm form(*m_store);
        form.show();
        // Before a file is chosen, OK and the type selector are disabled and the selector shows
        // its nine types at index 0.
        QVERIFY(!form.okButton->isEnabled());
        QVERIFY(!form.typeSelector->isEnabled());
        QCOMPARE(form.typeSelector->count(), 9);
        QCOMPARE(form.typeSelector->currentIndex(), 0);

        browse(form, path);
        // The open prompt's title is recorded; the file's type index 3 then selects item 3, whose
        // label reads 汇票.
        QCOMPARE(m_prompter->texts(QStringLiteral("open")), QStringList{QStringLiteral("导入票据定义文件")});
        QCOMPARE(form.fileNameLabel->text(), path);
        QCOMPARE(form.fileTypeLabel->text(), QStringLiteral("汇票"));
        QCOMPARE(form.fileBillNameLabel->text(), QStringLiteral("转帐支票"));
        QCOMPARE(form.billNameEdit->text(), QStringLiteral("转帐支票"));
        QCOMPARE(form.typeSelector->currentIndex(), 3);
        QVERIFY(form.typeSelector->isEnabled());
        QVERIFY(form.okButton->isEnabled());
        // The picture is already copied at browse time, before OK is pressed.
        QCOMPARE(pictureFolder().size(), 1);

        QTest::mouseClick(form.okButton, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.chosenTypeIndex(), 3);
        // False because no bill of that name existed under type 3.
        QVERIFY(!form.replacedBill());
        QCOMPARE(masterRows(), QStringList{QStringLiteral("3|转帐支票")});
        QCOMPARE(m_store->typeBillCount(3), 1);
        const QString picture = m_store->storedPicturePath(m_store->billEntriesOfType(3).constFirst());
        QCOMPARE(fileBytes(picture), kPicture);
    }

    // The placement is the file's own, 经典 for a file that names none; the operator may choose
    // the other one, and the bill gets what was chosen.
    void placementIsTheFilesUnlessChosen_data() {
        QTest::addColumn<int>("filed");
        // An empty value means the test leaves the selector alone, so the file's own placement is
        // imported.
        QTest::addColumn<QString>("chosen"); // "" keeps the file's
        QTest::addColumn<int>("imported");
        QTest::newRow("classic file") << 0 << QString() << 0;
        QTest::newRow("exact file") << 1 << QString() << 1;
        // A file stored as 0 (经典) with 精确 picked is imported as 1.
        QTest::newRow("classic file made exact") << 0 << QStringLiteral("精确") << 1;
        QTest::newRow("exact file made classic") << 1 << QStringLiteral("经典") << 0;
    }
    void placementIsTheFilesUnlessChosen() {
        QFETCH(int, filed);
        QFETCH(QString, chosen);
        QFETCH(int, imported);
        const QString path = definitionFile(QStringLiteral("甲"), 3, Placements::fromStored(filed));
        TLoadBillFileForm form(*m_store);
        form.show();
        QVERIFY(!form.placementSelector->isEnabled());
        // Before any file is loaded the selector is disabled and shows 经典.
        QCOMPARE(form.placementSelector->currentText(), QStringLiteral("经典"));
        browse(form, path);
        QVERIFY(form.placementSelector->isEnabled());
        QCOMPARE(form.placementSelector->currentText(), Placements::texts().at(filed));
        if (!chosen.isEmpty())
            pickFromDropDown(form.placementSelector, chosen);
        QTest::mouseClick(form.okButton, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(m_store->billEntriesOfType(3).constFirst().placement, Placements::fromStored(imported));
    }

    void typeIndexOutsideTheListBecomesZero_data() {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("extraTypes");
        // One added type makes ten, so 12 lies beyond the list; in the next row 9 is one past the
        // last of nine types.
        QTest::newRow("12 of 10 types") << 12 << 1;
        QTest::newRow("9 of 9 types") << 9 << 0;
        QTest::newRow("negative") << -1 << 0;
    }

    void typeIndexOutsideTheListBecomesZero() {
        QFETCH(int, fileType);
        QFETCH(int, extraTypes);
        const QString path = definitionFile(QStringLiteral("甲"), fileType);
        // Types are added after the file is written and before the form reads the list, so the
        // form sees the larger count.
        for (int i = 0; i < extraTypes; ++i)
            m_store->addType(QStringLiteral("新类型%1").arg(i));
        TLoadBillFileForm form(*m_store);
        form.show();
        browse(form, path);
        QCOMPARE(form.typeSelector->currentIndex(), 0);
        // The out-of-range index falls back to 0, whose name 支票 appears as the file's type.
        QCOMPARE(form.fileTypeLabel->text(), QStringLiteral("支票"));
        // The type read back from the Define database is 0 as well, not the file's value.
        const QVariant stored =
            Sql::scalar(Database::get(Db::Define), QStringLiteral("SELECT \"票据类型\" FROM \"票据类型\""));
        QCOMPARE(stored.toInt(), 0);
    }

    void sameNameAnsweredNoKeepsDialogOpen() {
        // A bill named 甲 already exists under type 3, so browsing a file with that name leaves OK
        // disabled.
        addFixtureBill(*m_store, 3, QStringLiteral("甲"));
        TLoadBillFileForm form(*m_store);
        form.show();
        browse(form, definitionFile(QStringLiteral("甲"), 3));
        QVERIFY(!form.okButton->isEnabled());

        // Any edit enables the button again, even one that ends at the same name.
        retype(form.billNameEdit, QStringLiteral("甲乙"));
        QVERIFY(form.okButton->isEnabled());
        retype(form.billNameEdit, QStringLiteral("甲"));
        // Answering no keeps the dialog open with OK disabled again, and neither the master rows
        // nor the existing bill's H1Bef columns change.
        m_prompter->answers << false;
        QTest::mouseClick(form.okButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("question")),
                 QStringList{QStringLiteral("有相同的票据名称 ！需要覆盖吗？")});
        QVERIFY(form.isVisible());
        QVERIFY(!form.okButton->isEnabled());
        QCOMPARE(masterRows(), QStringList{QStringLiteral("3|甲")});
        QCOMPARE(Sql::columnNames(Database::get(Db::Bill), QStringLiteral("H1Bef")).mid(2),
                 QStringList{QStringLiteral("金额")});

        // Appending 2 makes a new name, which is accepted without a question and adds a second
        // bill to type 3.
        QTest::keyClicks(form.billNameEdit, QStringLiteral("2"));
        QVERIFY(form.okButton->isEnabled());
        QTest::mouseClick(form.okButton, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(masterRows(), QStringList({QStringLiteral("3|甲"), QStringLiteral("3|甲2")}));
        QCOMPARE(m_store->typeBillCount(3), 2);
    }

    void sameNameAnsweredYesReplacesBill() {
        addFixtureBill(*m_store, 3, QStringLiteral("乙"));
        {
            QFile f(AppPaths::pictureDir() + QStringLiteral("7.bkg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Gives the existing 甲 an item 旧项 and the picture 7.bkg, so the replacement can be seen on
        // both.
        fillWorkingTemplate(QStringLiteral("甲"), {{QStringLiteral("旧项"), 0}}, 3,
                            AppPaths::pictureDir() + QStringLiteral("7.bkg"));
        m_store->createBillFromWorkingTemplate(3, QStringLiteral("甲"));
        // Raises the type count to match the second bill under type 3, leaving 2 before the
        // import.
        m_store->changeTypeCount(3, 1);

        TLoadBillFileForm form(*m_store);
        form.show();
        browse(form, definitionFile(QStringLiteral("甲"), 3));
        QVERIFY(!form.okButton->isEnabled());
        // Typing and erasing one character ends at the same name but re-enables OK, as shown in
        // the previous test.
        QTest::keyClicks(form.billNameEdit, QStringLiteral("x"));
        QTest::keyClick(form.billNameEdit, Qt::Key_Backspace);
        m_prompter->answers << true;
        QTest::mouseClick(form.okButton, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(form.replacedBill());
        // Still two rows and a count of 2: the bill was replaced, not added.
        QCOMPARE(masterRows(), QStringList({QStringLiteral("3|乙"), QStringLiteral("3|甲")}));
        QCOMPARE(m_store->typeBillCount(3), 2);
        // The replaced bill's table now holds the file's 金额 instead of 旧项, and the old picture
        // 7.bkg is deleted.
        QCOMPARE(Sql::columnNames(Database::get(Db::Bill), QStringLiteral("H2Bef")).mid(2),
                 QStringList{QStringLiteral("金额")});
        QVERIFY(!QFile::exists(AppPaths::pictureDir() + QStringLiteral("7.bkg")));
        const QString picture = m_store->storedPicturePath(m_store->billEntriesOfType(3).constLast());
        QCOMPARE(fileBytes(picture), kPicture);
    }

    void typedTypeNameBecomesType_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void typedTypeNameBecomesType() {
        QFETCH(bool, confirm);
        TLoadBillFileForm form(*m_store);
        form.show();
        // Focus changes only take effect in an active window, and the typed type name is committed
        // when the selector loses focus.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        browse(form, definitionFile(QStringLiteral("甲"), 3));

        form.typeSelector->setFocus();
        form.typeSelector->lineEdit()->selectAll();
        form.typeSelector->lineEdit()->insert(QStringLiteral("工资单"));
        QVERIFY(form.okButton->isEnabled());
        // Leaving the selector adds 工资单 as the tenth type in the store and in the type table, and
        // selects it at index 9.
        form.billNameEdit->setFocus();
        QCOMPARE(m_store->typeNames().size(), 10);
        QCOMPARE(m_store->typeNames().last(), QStringLiteral("工资单"));
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), BillStore::typeTable()), 10);
        QCOMPARE(form.typeSelector->currentIndex(), 9);
        QCOMPARE(form.typeSelector->count(), 10);

        // An emptied list falls back to the last valid type.
        form.typeSelector->setFocus();
        // Clearing the text and leaving restores the last valid name without adding a type.
        form.typeSelector->lineEdit()->clear();
        form.billNameEdit->setFocus();
        QCOMPARE(form.typeSelector->currentText(), QStringLiteral("工资单"));
        QCOMPARE(m_store->typeNames().size(), 10);

        if (confirm) {
            QTest::mouseClick(form.okButton, Qt::LeftButton);
            QCOMPARE(form.chosenTypeIndex(), 9);
            QCOMPARE(masterRows(), QStringList{QStringLiteral("9|甲")});
            QCOMPARE(m_store->typeBillCount(9), 1);
        } else {
            QTest::mouseClick(form.cancelButton, Qt::LeftButton);
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QVERIFY(masterRows().isEmpty());
            // The new type stays in the database after cancel: a separate store loading type names
            // afresh still ends with 工资单.
            BillStore fresh;
            fresh.reloadTypeNames();
            QCOMPARE(fresh.typeNames().last(), QStringLiteral("工资单"));
        }
    }

    void cancelDeletesPendingPicture() {
        TLoadBillFileForm form(*m_store);
        form.show();
        browse(form, definitionFile(QStringLiteral("甲"), 3));
        const QString first = form.pendingPicture();
        QVERIFY(QFile::exists(first));
        // Another file replaces the pending picture.
        browse(form, definitionFile(QStringLiteral("乙"), 4));
        // The second browse deletes the first pending picture, leaving only the new one.
        QVERIFY(!QFile::exists(first));
        QCOMPARE(pictureFolder().size(), 1);
        QCOMPARE(form.billNameEdit->text(), QStringLiteral("乙"));
        QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // Cancel removes the remaining pending picture, and no bill is recorded.
        QVERIFY(pictureFolder().isEmpty());
        QVERIFY(masterRows().isEmpty());
    }

    void refusedInputs_data() {
        QTest::addColumn<bool>("validFile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid file")
            << false << QString() << QStringLiteral("票据定义文件不存在或是非法的 ！");
        QTest::newRow("empty name") << true << QString()
                                    << QStringLiteral("票据名称不能为空 ！\n请重新输入...");
    }

    void refusedInputs() {
        QFETCH(bool, validFile);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QString path = definitionFile(QStringLiteral("甲"), 3);
        // The file is altered by writing one byte at offset 300, and the dialog is expected to
        // refuse it when browsed.
        if (!validFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(300);
            f.write("x");
        }
        TLoadBillFileForm form(*m_store);
        form.show();
        browse(form, path);
        // Only a valid file reaches the name check, by clearing the name and pressing OK.
        if (validFile) {
            retype(form.billNameEdit, name);
            QTest::mouseClick(form.okButton, Qt::LeftButton);
        }
        QCOMPARE(m_prompter->texts(QStringLiteral("notice")), QStringList{message});
        QVERIFY(!form.okButton->isEnabled());
        QVERIFY(form.isVisible());
        QVERIFY(masterRows().isEmpty());
        // A refused file leaves no picture, while a valid file refused for its empty name keeps
        // its pending one.
        QCOMPARE(pictureFolder().size(), validFile ? 1 : 0);
    }

    void importFromMainWindow() {
        addFixtureBill(*m_store, 1, QStringLiteral("进帐单一"));
        TMainForm main;
        main.show();
        // The fixture bill under type 1 makes that type current when the main window opens.
        QCOMPARE(main.currentTypeIndex(), 1);

        // Into the listed type: the new bill joins the list.
        runImport(main, definitionFile(QStringLiteral("进帐单二"), 1));
        QCOMPARE(main.currentTypeIndex(), 1);
        QCOMPARE(main.billList->item(2, 0)->text(), QStringLiteral("进帐单二"));
        QCOMPARE(main.billStore().typeBillCount(1), 2);

        // Into another type: the type list gains it, the listed bills stay.
        runImport(main, definitionFile(QStringLiteral("支票一"), 0));
        // Importing into type 0 adds 支票 as the first type row while type 1 and its bills stay
        // listed and highlighted.
        QCOMPARE(main.typeList->rowCount(), 2);
        QCOMPARE(main.typeList->item(0, 0)->text(), QStringLiteral("支票"));
        QCOMPARE(main.currentTypeIndex(), 1);
        QCOMPARE(main.billList->item(1, 0)->text(), QStringLiteral("进帐单一"));
        QCOMPARE(main.typeList->item(main.highlightedTypeRow(), 0)->text(), QStringLiteral("进帐单"));
    }

    void importIntoEmptyStoreListsTheType() {
        TMainForm main;
        main.show();
        // With no bills the current type is -1; the import then lists type 2 and selects the new
        // bill.
        QCOMPARE(main.currentTypeIndex(), -1);
        // The banner button does what the menu command does.
        runImport(main, definitionFile(QStringLiteral("电汇一"), 2), main.importBillButton);
        QCOMPARE(main.currentTypeIndex(), 2);
        QCOMPARE(main.typeList->item(0, 0)->text(), QStringLiteral("电汇"));
        QCOMPARE(main.billList->item(1, 0)->text(), QStringLiteral("电汇一"));
        QVERIFY(main.selectedBill());
    }

private:
    // A definition file written from a small template with a picture.
    QString definitionFile(const QString& billName, int typeIndex, Placement placement = Placement::Classic) {
        // Each definition file reuses the same source picture path inside the temporary directory.
        const QString picture = m_dir->filePath(QStringLiteral("src.jpg"));
        QFile f(picture);
        if (f.open(QIODevice::WriteOnly))
            f.write(kPicture);
        f.close();
        fillWorkingTemplate(billName, {{QStringLiteral("金额"), 8, true, true}}, typeIndex);
        // Points every 票据类型 row at the picture so the written file carries it.
        Sql::exec(Database::get(Db::Define), QStringLiteral("UPDATE \"票据类型\" SET \"图形文件\"=?"),
                  {picture});
        const QString path = m_dir->filePath(billName + QStringLiteral(".BDF"));
        QString error;
        // A failed write only warns; the test then fails later, when the dialog cannot load the
        // path.
        if (!BillDefineFile::write(path, &error, placement))
            qWarning() << error;
        // Emptying the working tables keeps this template from leaking into what the import itself
        // writes there.
        Sql::emptyTable(Database::get(Db::Define), BillStore::workingPageTable());
        Sql::emptyTable(Database::get(Db::Define), BillStore::workingItemTable());
        return path;
    }

    void browse(TLoadBillFileForm& form, const QString& path) {
        // Queued before the click because the choose button takes its path from the prompter at
        // once.
        m_prompter->files << path;
        QTest::mouseClick(form.chooseFileButton, Qt::LeftButton);
    }

    // Runs the import command and answers its dialog: the file is chosen and confirmed.
    void runImport(TMainForm& main, const QString& path, QPushButton* button = nullptr) {
        m_prompter->files << path;
        bool seen = false;
        // The click or trigger below blocks while the dialog runs modally; this zero-delay timer
        // fires inside that loop and drives the dialog.
        QTimer::singleShot(0, this, [&] {
            auto* form = qobject_cast<TLoadBillFileForm*>(QApplication::activeModalWidget());
            // With no import dialog active, nothing is clicked and seen stays false, failing the
            // check below.
            if (!form)
                return;
            seen = true;
            QTest::mouseClick(form->chooseFileButton, Qt::LeftButton);
            QTest::mouseClick(form->okButton, Qt::LeftButton);
            // A dialog still open after OK, for example because its input was refused, is rejected
            // so the modal call returns and the test goes on.
            if (form->isVisible())
                form->reject();
        });
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            main.importBillAction->trigger();
        QVERIFY(seen);
    }

    std::unique_ptr<TempAppFolder> m_app;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BillStore> m_store;
    ScriptedPrompter* m_prompter = nullptr;
};

QTEST_MAIN(TestLoadBillFileForm)
#include "tst_loadbillfileform.moc"
