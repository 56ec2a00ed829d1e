/*
 * Drives the business-unit, own-account and purpose managers through their widgets, plus the main
 * window's information menu that opens them. Each test starts with an empty TempAppFolder and a
 * freshly installed ScriptedPrompter; `cleanup` fails on any unscripted prompt. Tests seed rows
 * through ReferenceTable. They then compare `stored` (the table read back) with `column` (the grid
 * as shown) after clicks and keys. Dialogs that block, such as pick mode and query results, are
 * answered by `whenModal` steps queued before the triggering click.
 */
#include "app/ui/TMainForm.h"
#include "reference/ReferenceTable.h"
#include "reference/ui/TBussAccountForm.h"
#include "reference/ui/TInfoShowForm.h"
#include "reference/ui/TOwnAccountForm.h"
#include "reference/ui/TPurposeForm.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
const QString kUnits = QStringLiteral("业务单位");
const QString kPurposes = QStringLiteral("票据用途");
// Compared verbatim against the question the prompter records when an add or modify meets a
// clashing code.
const QString kDuplicate = QStringLiteral("存在相同的识别码，需要修改吗 ？");

void addUnit(const QString& name, const QString& code) {
    ReferenceTable(kUnits).append(Schema::businessUnitColumns(),
                                  {name, "6222", "工行", "江苏", "南京", code});
}

// Each element is one record's values in the requested columns, in the order `records` yields
// them. The tests expect insertion order.
QList<QStringList> stored(const QString& table, const QStringList& columns) {
    QList<QStringList> out;
    for (const StoredRecord& r : ReferenceTable(table).records(columns))
        out << r.values;
    return out;
}

// A cell without an item reads as an empty string, so the blank placeholder row of an empty table
// reads as {""}.
QStringList column(const QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

void clickRow(QTableWidget* grid, int row) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(row, 0)).center());
}

// Runs `step` once the modal dialog of the given class is up; a dialog still open afterwards (a
// failed check) is cancelled so that the test goes on.
template <typename T> void whenModal(std::function<void(T*)> step) {
    // The failure message names the class of whatever modal widget is up, or "none", so a wrong
    // dialog is easy to tell from no dialog.
    QTimer::singleShot(0, [step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* w = qobject_cast<T*>(modal))
            step(w);
        else
            QFAIL(qPrintable(QStringLiteral("the expected dialog did not open: ") +
                             (modal ? modal->metaObject()->className() : "none")));
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d == modal)
            d->reject();
    });
}
// Runs an action that should open no dialog; cancels and counts any that opens.
int dialogsOpenedBy(const std::function<void()>& action) {
    // Each dialog that opens is rejected and counted on the next event-loop pass, so an unexpected
    // dialog cannot block the test.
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

// The manager windows driven through their widgets, with scripted answers.
class TestRecordManagers : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_folder;
    ScriptedPrompter* m_prompter = nullptr;

private slots:
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        m_prompter = ScriptedPrompter::install();
    }
    void cleanup() {
        QCOMPARE(m_prompter->unexpected, 0);
        m_folder.reset();
    }

    void emptyTableShowsOneEmptyRow() {
        TBussAccountForm form;
        form.show();
        // An empty table still shows one row, and clicking it fills no edit and enables no
        // command.
        QCOMPARE(form.recordList->rowCount(), 1);
        QCOMPARE(column(form.recordList, 0), QStringList{QString()});
        QCOMPARE(form.recordList->horizontalHeaderItem(3)->text(), QStringLiteral("银行地址(省/自治区)"));
        clickRow(form.recordList, 0);
        QVERIFY(form.unitNameEdit->text().isEmpty());
        for (QPushButton* b : {form.addButton, form.deleteButton, form.modifyButton, form.selectButton})
            QVERIFY(!b->isEnabled());
    }

    void enablingFollowsTheEdits() {
        addUnit(QStringLiteral("甲"), QStringLiteral("a"));
        TBussAccountForm form;
        form.show();
        clickRow(form.recordList, 0);
        QCOMPARE(form.unitNameEdit->text(), QStringLiteral("甲"));
        QVERIFY(form.deleteButton->isEnabled());
        QVERIFY(!form.selectButton->isEnabled()); // not in select mode
        // Any edit enables add and modify and disables delete, which only applies to an unedited,
        // selected record.
        QTest::keyClick(form.unitNameEdit, Qt::Key_X);
        QVERIFY(form.addButton->isEnabled() && form.modifyButton->isEnabled());
        QVERIFY(!form.deleteButton->isEnabled());
        // With every edit erased the business units keep "修改记录"; it then writes empty texts.
        for (QLineEdit* e : {form.unitNameEdit, form.accountNumberEdit, form.bankEdit, form.provinceEdit,
                             form.cityEdit, form.codeEdit})
            e->clear();
        // With every field emptied add is disabled, yet modify stays enabled and writes six empty
        // texts over the selected record.
        QVERIFY(!form.addButton->isEnabled());
        QVERIFY(form.modifyButton->isEnabled());
        QTest::mouseClick(form.modifyButton, Qt::LeftButton);
        QCOMPARE(stored(kUnits, Schema::businessUnitColumns()),
                 QList<QStringList>{QStringList(6, QString())});

        TOwnAccountForm own;
        own.show();
        // With no record selected, the own-account manager disables modify again once its edit is
        // emptied.
        QTest::keyClick(own.accountNameEdit, Qt::Key_X);
        own.accountNameEdit->clear();
        QVERIFY(!own.modifyButton->isEnabled());
    }

    // Without the mouse: Ctrl+N adds what the fields hold; Tab leaves the list for the commands,
    // where Space presses one.
    void commandsAreReachedByKeys() {
        addUnit(QStringLiteral("甲"), QStringLiteral("a"));
        TBussAccountForm form;
        form.show();
        // The window must be active for the Ctrl+N shortcut to be delivered, hence the wait before
        // any keys are sent.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.addButton->toolTip(), QStringLiteral("添加记录 (Ctrl+N)"));
        retype(form.unitNameEdit, QStringLiteral("乙"));
        retype(form.codeEdit, QStringLiteral("b"));
        QTest::keyClick(form.codeEdit, Qt::Key_N, Qt::ControlModifier);
        // Ctrl+N stores "乙" beside the seeded "甲", giving two records.
        QCOMPARE(stored(kUnits, Schema::businessUnitColumns()).size(), 2);

        form.recordList->setFocus();
        // Down then Up returns the current row to 0, so the edits show 甲 and delete becomes
        // enabled.
        QTest::keyClick(form.recordList, Qt::Key_Down);
        QTest::keyClick(form.recordList, Qt::Key_Up);
        QCOMPARE(form.unitNameEdit->text(), QStringLiteral("甲"));
        QVERIFY(form.deleteButton->isEnabled());
        // Tabs until delete has focus; the 20-press cap makes a focus chain that never reaches it
        // fail at the comparison instead of looping forever.
        for (int presses = 0; presses < 20 && QApplication::focusWidget() != form.deleteButton; ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.deleteButton);
        QTest::keyClick(form.deleteButton, Qt::Key_Space);
        QCOMPARE(column(form.recordList, 0), QStringList{QStringLiteral("乙")});
    }

    void addWithDuplicateCode_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("records");
        // Yes leaves the clashing record unstored (one record) so the code can be changed; No
        // stores it (two records).
        QTest::newRow("Yes: change the code") << true << 1;
        QTest::newRow("No: store it anyway") << false << 2;
    }
    void addWithDuplicateCode() {
        QFETCH(bool, answer);
        QFETCH(int, records);
        addUnit(QStringLiteral("甲"), QStringLiteral("ab"));
        TBussAccountForm form;
        form.show();
        retype(form.unitNameEdit, QStringLiteral("乙"));
        retype(form.codeEdit, QStringLiteral("AB"));
        m_prompter->answers = {answer};
        // "AB" clashes with the stored "ab", so adding compares codes regardless of case, unlike
        // modify below.
        QTest::mouseClick(form.addButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("question")), QStringList{kDuplicate});
        QCOMPARE(ReferenceTable(kUnits).count(), records);
        QCOMPARE(form.recordList->rowCount(), records);
        // Yes keeps the edits for changing the code; a stored record clears them.
        QCOMPARE(form.unitNameEdit->text(), answer ? QStringLiteral("乙") : QString());
        if (!answer) {
            QCOMPARE(column(form.recordList, 0), (QStringList{"甲", "乙"}));
            // The stored record becomes the current row 1, and with its edits cleared both add and
            // modify are disabled.
            QCOMPARE(form.recordList->currentRow(), 1);
            QVERIFY(!form.addButton->isEnabled() && !form.modifyButton->isEnabled());
        }
    }

    // Modify compares codes exactly and skips the record's own row.
    void modifyCode_data() {
        // Modifying row 1 (乙, code "cd"): its own code asks nothing, and "AB" differs in case from
        // 甲's "ab" so it asks nothing either. Only an exact "ab" asks, and the scripted Yes then
        // keeps the old name 乙 in the table and the grid.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("questions");
        QTest::newRow("own code unchanged") << "cd" << 0;
        QTest::newRow("other code in other case") << "AB" << 0;
        QTest::newRow("other code exactly") << "ab" << 1;
    }
    void modifyCode() {
        QFETCH(QString, code);
        QFETCH(int, questions);
        addUnit(QStringLiteral("甲"), QStringLiteral("ab"));
        addUnit(QStringLiteral("乙"), QStringLiteral("cd"));
        TBussAccountForm form;
        form.show();
        clickRow(form.recordList, 1);
        retype(form.unitNameEdit, QStringLiteral("乙二"));
        retype(form.codeEdit, code);
        m_prompter->answers = {true}; // Yes abandons the change
        QTest::mouseClick(form.modifyButton, Qt::LeftButton);
        QCOMPARE(m_prompter->texts(QStringLiteral("question")).size(), questions);
        const QString name = questions ? QStringLiteral("乙") : QStringLiteral("乙二");
        QCOMPARE(stored(kUnits, {QStringLiteral("单位名称")}).last(), QStringList{name});
        QCOMPARE(form.recordList->item(1, 0)->text(), name);
        m_prompter->answers.clear();
    }

    void deleteLastRecord() {
        addUnit(QStringLiteral("甲"), QStringLiteral("ab"));
        TBussAccountForm form;
        form.show();
        clickRow(form.recordList, 0);
        QTest::mouseClick(form.deleteButton, Qt::LeftButton);
        QCOMPARE(ReferenceTable(kUnits).count(), 0);
        // Deleting the only record brings back the single blank placeholder row, with the edits
        // cleared and delete disabled.
        QCOMPARE(form.recordList->rowCount(), 1);
        QCOMPARE(column(form.recordList, 0), QStringList{QString()});
        QVERIFY(form.unitNameEdit->text().isEmpty());
        QVERIFY(!form.deleteButton->isEnabled());
    }

    void deleteMovesTheRowsUp() {
        for (const char* n : {"甲", "乙", "丙"})
            addUnit(QString::fromUtf8(n), QString());
        TBussAccountForm form;
        form.show();
        clickRow(form.recordList, 1);
        QTest::mouseClick(form.deleteButton, Qt::LeftButton);
        QCOMPARE(column(form.recordList, 0), (QStringList{"甲", "丙"}));
        // Deleting the middle row shifts 丙 up in both the grid and the table.
        QCOMPARE(stored(kUnits, {QStringLiteral("单位名称")}), (QList<QStringList>{{"甲"}, {"丙"}}));
    }

    // Another action removed a record under the grid: the manager says so and changes nothing.
    void tableChangedUnderTheGrid() {
        for (const char* n : {"甲", "乙", "丙"})
            addUnit(QString::fromUtf8(n), QString());
        TBussAccountForm form;
        form.show();
        clickRow(form.recordList, 1);
        // Removes 甲 directly in the database, so the grid's row 1 (乙) no longer lines up with the
        // table.
        Sql::exec(Database::get(Db::Bill),
                  QStringLiteral("DELETE FROM \"业务单位\" WHERE \"单位名称\"='甲'"));
        QTest::mouseClick(form.deleteButton, Qt::LeftButton);
        // The manager reports one error and deletes nothing, so 乙 survives, and it reloads the
        // grid from the table.
        QCOMPARE(m_prompter->texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(stored(kUnits, {QStringLiteral("单位名称")}), (QList<QStringList>{{"乙"}, {"丙"}}));
        QCOMPARE(column(form.recordList, 0), (QStringList{"乙", "丙"}));
    }

    void pickBusinessUnit() {
        addUnit(QStringLiteral("甲"), QStringLiteral("a1"));
        addUnit(QStringLiteral("乙"), QStringLiteral("b2"));
        TBussAccountForm form;
        QStringList values(20, QStringLiteral("?")), names{QStringLiteral("old")};

        // Leaving with exit makes the call return 0 and leaves `names` untouched.
        whenModal<TBussAccountForm>(
            [](TBussAccountForm* f) { QTest::mouseClick(f->exitButton, Qt::LeftButton); });
        QCOMPARE(form.PickBusinessUnit(values, names), 0);
        QCOMPARE(names, QStringList{QStringLiteral("old")});
        // The form leaves pick mode once the call returns.
        QVERIFY(!form.selectMode());

        whenModal<TBussAccountForm>([](TBussAccountForm* f) {
            clickRow(f->recordList, 1);
            QVERIFY(f->selectButton->isEnabled());
            QTest::mouseClick(f->selectButton, Qt::LeftButton);
        });
        QCOMPARE(form.PickBusinessUnit(values, names), 1);
        QCOMPARE(names, Schema::businessUnitColumns());
        // Selecting row 1 returns 乙's six columns. The seventh value keeps its "?", so only the
        // record's own columns are written.
        QCOMPARE(values.mid(0, 7), (QStringList{"乙", "6222", "工行", "江苏", "南京", "b2", "?"}));
    }

    void queryBusinessUnits() {
        addUnit(QStringLiteral("南京机械厂"), QString());
        addUnit(QString(), QString());
        addUnit(QStringLiteral("上海纺织"), QString());
        TBussAccountForm form;
        form.show();
        // Nothing typed and no row picked: no query.
        QCOMPARE(dialogsOpenedBy([&form] { QTest::mouseClick(form.queryButton, Qt::LeftButton); }), 0);
        retype(form.unitNameEdit, QStringLiteral("机械"));
        QStringList names;
        whenModal<TInfoShowForm>([&names](TInfoShowForm* info) {
            names = column(info->recordList, 0);
            QCOMPARE(info->recordList->columnCount(), 6);
            QTest::mouseClick(info->exitButton, Qt::LeftButton);
        });
        QTest::mouseClick(form.queryButton, Qt::LeftButton);
        // "机械" lists 南京机械厂 and also the unnamed record, but not 上海纺织, in six columns.
        QCOMPARE(names, (QStringList{"南京机械厂", ""}));
    }

    void purposeManager() {
        ReferenceTable(kPurposes).append(Schema::purposeColumns(), {"货款\n第二行", "hk"});
        ReferenceTable(kPurposes).append(Schema::purposeColumns(), {"运费二", ""});
        TPurposeForm form;
        form.show();
        clickRow(form.recordList, 0);
        // The editor shows the stored text with its line break.
        QCOMPARE(form.purposeEditor->toPlainText(),
                 QStringLiteral("货款\n第二行")); // from the table, lines kept
        QCOMPARE(form.codeEdit->text(), QStringLiteral("hk"));

        // A code or a text spanning the lines finds only the purposes holding it.
        QStringList found;
        whenModal<TInfoShowForm>([&found](TInfoShowForm* info) {
            found = column(info->recordList, 0);
            info->reject();
        });
        // The search text crosses the line break and matches only the first purpose.
        form.purposeEditor->setPlainText(QStringLiteral("款\n第二"));
        QTest::mouseClick(form.queryButton, Qt::LeftButton);
        QCOMPARE(found, QStringList{QStringLiteral("货款\n第二行")});

        form.purposeEditor->setPlainText(QStringLiteral("货款"));
        retype(form.codeEdit, QStringLiteral("HK"));
        m_prompter->answers = {false};
        // Only other records are checked for a clashing code, and none holds "HK", so no question
        // is asked and the text and code are written as typed.
        QTest::mouseClick(form.modifyButton, Qt::LeftButton); // another record has no "HK": no question
        QVERIFY(m_prompter->asked.isEmpty());
        QVERIFY(form.selectButton->isEnabled()); // "选 择" after a purpose change
        QCOMPARE(stored(kPurposes, Schema::purposeColumns()).first(), (QStringList{"货款", "HK"}));
        m_prompter->answers.clear();

        form.hide(); // the pick shows it modally
        QStringList values, names;
        whenModal<TPurposeForm>([](TPurposeForm* f) {
            clickRow(f->recordList, 1);
            QTest::mouseClick(f->selectButton, Qt::LeftButton);
        });
        // Picking row 1 returns the second purpose, 运费二, with its empty code. The names are the
        // two purpose columns and the values run to 20.
        QCOMPARE(form.PickPurpose(QString(), values, names), 1);
        QCOMPARE(names, (QStringList{"用途", "识别码"}));
        QCOMPARE(values.size(), 20);
        QCOMPARE(values.mid(0, 2), (QStringList{"运费二", ""}));
    }

    void ownAccountsAskNothing() {
        TOwnAccountForm form;
        form.show();
        // The same account added twice raises no question and stores two rows.
        for (int i = 0; i < 2; ++i) {
            retype(form.accountNameEdit, QStringLiteral("本公司"));
            retype(form.addressEdit, QStringLiteral("中山路1号"));
            QTest::mouseClick(form.addButton, Qt::LeftButton);
        }
        QCOMPARE(form.recordList->rowCount(), 2);
        QCOMPARE(form.recordList->horizontalHeaderItem(6)->text(), QStringLiteral("银行地址(详细地址)"));
        clickRow(form.recordList, 1);
        QCOMPARE(form.addressEdit->text(), QStringLiteral("中山路1号"));
        retype(form.accountNumberEdit, QStringLiteral("9558"));
        QTest::mouseClick(form.modifyButton, Qt::LeftButton);
        // The seven own-account columns come back with the new account number, empty bank fields
        // and the address kept.
        QCOMPARE(stored(QStringLiteral("本单位帐户"), Schema::ownAccountColumns()).last(),
                 (QStringList{"本公司", "9558", "", "", "", "", "中山路1号"}));
        QVERIFY(m_prompter->asked.isEmpty());
    }

    void mainWindowOpensTheManagers_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("caption");
        QTest::newRow("own accounts") << 0 << "本单位帐户-信息管理";
        QTest::newRow("business units") << 1 << "往来业务单位帐户-信息管理";
        QTest::newRow("purposes") << 2 << "用途-信息管理";
        QTest::newRow("contacts") << 3 << "联系人-信息管理";
    }
    void mainWindowOpensTheManagers() {
        QFETCH(int, item);
        QFETCH(QString, caption);
        TMainForm main;
        const QList<QAction*> popup = main.informationMenu->actions();
        // The four lists, then the register of blank leaves.
        QCOMPARE(popup.size(), 5);
        QCOMPARE(popup.at(item), (QList<QAction*>{main.ownAccountsAction, main.businessUnitsAction,
                                                  main.purposesAction, main.contactsAction})
                                     .at(item));
        QString shown;
        // Starts true so that the check below fails if no manager dialog ever reached the step.
        bool selecting = true;
        // Any dialog that qobject_casts to RecordManagerForm is accepted, so one step serves all
        // four managers.
        whenModal<RecordManagerForm>([&](RecordManagerForm* f) {
            shown = f->windowTitle();
            selecting = f->selectMode();
        });
        // The action opens the manager modally; the queued step reads its title and mode before it
        // is rejected.
        popup.at(item)->trigger();
        QCOMPARE(shown, caption);
        QVERIFY(!selecting);
    }
};

QTEST_MAIN(TestRecordManagers)
#include "tst_recordmanagers.moc"
