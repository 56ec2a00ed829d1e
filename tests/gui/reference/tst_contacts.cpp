/*
 * Tests the contacts manager TLinkManForm, its query results in TInfoShowForm, PickContact, and
 * the contact and business-unit quick-add dialogs. Each test starts with a fresh TempAppFolder
 * seeded with five contacts, among them one without a name and one whose gender is missing from
 * the gender list. A ScriptedPrompter answers questions, and `cleanup` fails the test if any
 * prompt arrived unscripted. Modal dialogs are driven by `whenModal`, which queues its step before
 * the blocking call. `dialogsOpenedBy` checks that an action opens no dialog at all.
 */
#include "reference/ContactLists.h"
#include "reference/ReferenceTable.h"
#include "reference/ui/TAddBussAccountForm.h"
#include "reference/ui/TAddLinkManForm.h"
#include "reference/ui/TInfoShowForm.h"
#include "reference/ui/TLinkManForm.h"
#include "store/Schema.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
const QString kContacts = QStringLiteral("联系人");

// A contact of 19 columns: name, gender, ethnic group and code given, the rest numbered texts.
QStringList contact(const QString& name, const QString& gender, const QString& ethnic, const QString& code) {
    // Worked example: contact("张三", "男", "汉族", "zs") gives "张三", "男", "f2", "汉族", "f4" … "f17",
    // "zs", i.e. 19 texts. Indexes 0, 1, 3 and 18 are overwritten and the rest keep their "f"
    // numbering.
    QStringList r;
    for (int i = 0; i < 19; ++i)
        r << QStringLiteral("f%1").arg(i);
    r[0] = name, r[1] = gender, r[3] = ethnic, r[18] = code;
    return r;
}

// Clicks the centre of the row's first cell in viewport coordinates. The row must have an item in
// column 0.
void clickRow(QTableWidget* grid, int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(row, 0)).center());
}

// The step runs from a zero-delay timer, so the caller must call this before the action that opens
// the dialog and blocks. A different or missing modal widget fails the test.
template <typename T> void whenModal(std::function<void(T*)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* w = qobject_cast<T*>(modal))
            step(w);
        else
            QFAIL("the expected dialog did not open");
        // Only the dialog the step was given is rejected. If the step closed it and another modal
        // widget became active, that other one is left alone.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d == modal)
            d->reject();
    });
}
// Runs an action that should open no dialog; cancels and counts any that opens.
int dialogsOpenedBy(const std::function<void()>& action) {
    // A zero-interval timer fires on every pass of any event loop, including a dialog's own exec
    // loop, so each dialog that opens is counted and rejected at once. The final processEvents
    // gives it one more pass after the action returns.
    int opened = 0;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&opened] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            d->reject();
        }
    });
    poll.start();
    action();
    QCoreApplication::processEvents();
    return opened;
}
} // namespace

// The contacts window and the two quick-add dialogs.
class TestContacts : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_folder;
    ScriptedPrompter* m_prompter = nullptr;

private slots:
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        // The prompter is reinstalled for every test, so each test's scripted answers and counts
        // start afresh.
        m_prompter = ScriptedPrompter::install();
        ReferenceTable t(kContacts);
        const QStringList cols = Schema::contactColumns();
        // Seed rows in order: 0 张三 男 汉族 "zs", 1 张四 女 汉族 "z4", 2 张五 男 满族, 3 unnamed 男 汉族, 4 洋 with
        // gender "未知".
        t.append(cols, contact(QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("汉族"), "zs"));
        t.append(cols, contact(QStringLiteral("张四"), QStringLiteral("女"), QStringLiteral("汉族"), "z4"));
        t.append(cols, contact(QStringLiteral("张五"), QStringLiteral("男"), QStringLiteral("满族"), ""));
        t.append(cols, contact(QString(), QStringLiteral("男"), QStringLiteral("汉族"), ""));
        t.append(cols, contact(QStringLiteral("洋"), QStringLiteral("未知"), QStringLiteral("汉族"), ""));
    }
    void cleanup() {
        // A nonzero count means some prompt appeared that the test had not scripted.
        QCOMPARE(m_prompter->unexpected, 0);
        m_folder.reset();
    }

    void listsAndGrid() {
        TLinkManForm form;
        // The gender list holds two entries and the ethnic list 58, ending with "外国血统中国籍人士". The
        // ethnic list starts at "汉族".
        QCOMPARE(form.genderSelector->count(), 2);
        QCOMPARE(form.ethnicSelector->count(), 58);
        QCOMPARE(form.ethnicSelector->itemText(57), QStringLiteral("外国血统中国籍人士"));
        form.show();
        QCOMPARE(form.recordList->columnCount(), 19);
        QCOMPARE(form.recordList->horizontalHeaderItem(18)->text(), QStringLiteral("识别码"));
        QCOMPARE(form.recordList->rowCount(), 5);
        QCOMPARE(form.ethnicSelector->currentText(), QStringLiteral("汉族"));

        clickRow(form.recordList, 2);
        QCOMPARE(form.nameEdit->text(), QStringLiteral("张五"));
        QCOMPARE(form.ethnicSelector->currentText(), QStringLiteral("满族"));
        QVERIFY(form.deleteButton->isEnabled());

        // Row 4 keeps 汉族, so the ethnic selector does not change. Its gender "未知" matches nothing,
        // so the gender selector is cleared to -1.
        clickRow(form.recordList, 4); // a gender not in the list shows no selection
        QCOMPARE(form.genderSelector->currentIndex(), -1);
        QCOMPARE(form.ethnicSelector->currentText(), QStringLiteral("汉族"));
    }

    // The query always filters by the two lists; a name text excludes contacts without a name.
    void query_data() {
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("ethnic");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("男 汉族") << 0 << 0 << "张" << QStringList{"张三"};
        QTest::newRow("女 汉族") << 1 << 0 << "张" << QStringList{"张四"};
        QTest::newRow("男 满族") << 0 << 10 << "张" << QStringList{"张五"};
        QTest::newRow("no gender selected") << -1 << 0 << "张" << QStringList{};
    }
    void query() {
        QFETCH(int, gender);
        QFETCH(int, ethnic);
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        TLinkManForm form;
        form.show();
        // No gender is selected after a record whose gender is not in the list was shown.
        if (gender < 0)
            clickRow(form.recordList, 4);
        retype(form.nameEdit, name);
        if (gender >= 0)
            pickFromDropDown(form.genderSelector, form.genderSelector->itemText(gender));
        QCOMPARE(form.genderSelector->currentIndex(), gender);
        pickFromDropDown(form.ethnicSelector, form.ethnicSelector->itemText(ethnic));
        if (found.isEmpty()) {
            // With no match the query opens no dialog, not even an empty result list.
            QCOMPARE(dialogsOpenedBy([&form] { QTest::mouseClick(form.queryButton, Qt::LeftButton); }), 0);
            return;
        }
        QStringList listed;
        // Queued before the click because the click blocks until the result dialog closes.
        whenModal<TInfoShowForm>([&](TInfoShowForm* info) {
            QCOMPARE(info->recordList->columnCount(), 19);
            for (int r = 0; r < info->recordList->rowCount(); ++r)
                listed << info->recordList->item(r, 0)->text();
        });
        QTest::mouseClick(form.queryButton, Qt::LeftButton);
        QCOMPARE(listed, found);
    }

    void addModifyDelete() {
        TLinkManForm form;
        form.show();
        retype(form.nameEdit, QStringLiteral("王六"));
        pickFromDropDown(form.ethnicSelector, QStringLiteral("回族"));
        retype(form.codeEdit, QStringLiteral("ZS")); // "zs" in another case
        // "ZS" clashes with the stored "zs" although the case differs, so the add asks once. The
        // scripted No stores the record anyway, as row 5.
        m_prompter->answers = {false};
        QTest::mouseClick(form.addButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("question")).size(), 1);
        QCOMPARE(form.recordList->rowCount(), 6);
        QCOMPARE(form.recordList->item(5, 3)->text(), QStringLiteral("回族"));
        QCOMPARE(form.ethnicSelector->currentText(), QStringLiteral("汉族")); // reset after the add

        clickRow(form.recordList, 5);
        retype(form.ageEdit, QStringLiteral("40"));
        // The record's own code "ZS" does not count as a clash on modify, so the question count
        // stays at 1.
        QTest::mouseClick(form.modifyButton, Qt::LeftButton); // its own code: no question
        QCOMPARE(m_prompter->texts(QStringLiteral("question")).size(), 1);
        // The age column of the last stored record and grid column 2 both show the new "40".
        QCOMPARE(ReferenceTable(kContacts).records({QStringLiteral("年龄")}).last().values,
                 QStringList{QStringLiteral("40")});
        QCOMPARE(form.recordList->item(5, 2)->text(), QStringLiteral("40"));

        clickRow(form.recordList, 0);
        // Deleting row 0 leaves five of the six records and moves 张四 to the top. With nothing
        // selected afterwards, all four commands are disabled.
        QTest::mouseClick(form.deleteButton, Qt::LeftButton);
        QCOMPARE(ReferenceTable(kContacts).count(), 5);
        QCOMPARE(form.recordList->item(0, 0)->text(), QStringLiteral("张四"));
        for (QPushButton* b : {form.addButton, form.deleteButton, form.modifyButton, form.selectButton})
            QVERIFY(!b->isEnabled());
    }

    void pickContactReturnsTheStoredRecord() {
        TLinkManForm form;
        QStringList values, names;
        // PickContact shows the form modally. A row click enables "select", which closes the form
        // with that record.
        whenModal<TLinkManForm>([](TLinkManForm* f) {
            clickRow(f->recordList, 1);
            QVERIFY(f->selectButton->isEnabled());
            QTest::mouseClick(f->selectButton, Qt::LeftButton);
        });
        QCOMPARE(form.PickContact(values, names), 1);
        QCOMPARE(names, Schema::contactColumns());
        // The call returns 20 values: the stored 19 columns of 张四 in schema order, plus one more.
        QCOMPARE(values.size(), 20);
        QCOMPARE(values.mid(0, 19),
                 contact(QStringLiteral("张四"), QStringLiteral("女"), QStringLiteral("汉族"), "z4"));
    }

    void quickAddContact() {
        TAddLinkManForm dialog;
        QStringList values;
        whenModal<TAddLinkManForm>([](TAddLinkManForm* d) {
            // OK starts disabled and is clicked only after a code is typed.
            QVERIFY(!d->okButton->isEnabled());
            retype(d->recordFields->lineEdit(QStringLiteral("codeEdit")), QStringLiteral("lq"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        QVERIFY(dialog.QuickAddContact(QStringLiteral("刘七"), values));
        QCOMPARE(values.size(), 20);
        // Apart from the given name and typed code, the record keeps the dialog's defaults 男 and
        // 汉族. It is stored as the last contact, equal to the first 19 returned values.
        QCOMPARE(values.at(0), QStringLiteral("刘七"));
        QCOMPARE(values.at(1), QStringLiteral("男"));
        QCOMPARE(values.at(3), QStringLiteral("汉族"));
        QCOMPARE(values.at(18), QStringLiteral("lq"));
        QCOMPARE(ReferenceTable(kContacts).records(Schema::contactColumns()).last().values,
                 values.mid(0, 19));

        // A taken code answered Yes keeps the dialog open; cancelling then adds nothing.
        m_prompter->answers = {true};
        whenModal<TAddLinkManForm>([](TAddLinkManForm* d) {
            retype(d->recordFields->lineEdit(QStringLiteral("codeEdit")), QStringLiteral("LQ"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QVERIFY(d->isVisible());
            QTest::mouseClick(d->cancelButton, Qt::LeftButton);
        });
        QStringList untouched{QStringLiteral("x")};
        QVERIFY(!dialog.QuickAddContact(QStringLiteral("刘八"), untouched));
        QCOMPARE(untouched, QStringList{QStringLiteral("x")});
        QCOMPARE(ReferenceTable(kContacts).count(), 6);
    }

    void quickAddBusinessUnit() {
        TAddBussAccountForm dialog;
        // All 20 values are seeded with "?" to show which ones the quick add overwrites.
        QStringList values(20, QStringLiteral("?"));
        whenModal<TAddBussAccountForm>([](TAddBussAccountForm* d) {
            retype(d->recordFields->lineEdit(QStringLiteral("accountNumberEdit")), QStringLiteral("6222"));
            retype(d->recordFields->lineEdit(QStringLiteral("codeEdit")), QStringLiteral("nj"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        QVERIFY(dialog.QuickAddBusinessUnit(QStringLiteral("南京厂"), values));
        QCOMPARE(values.mid(0, 6),
                 (QStringList{"南京厂", "6222", "", "", "", "?"})); // the code is not returned
        QCOMPARE(
            ReferenceTable(QStringLiteral("业务单位")).records(Schema::businessUnitColumns()).first().values,
            (QStringList{"南京厂", "6222", "", "", "", "nj"}));
    }
};

QTEST_MAIN(TestContacts)
#include "tst_contacts.moc"
