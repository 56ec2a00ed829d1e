// The windows on a shared store with roles: a login of each role opens the main window and the
// query window, and what its role may not do is disabled with the reason in the tooltip; pressing
// a disabled command does nothing. Needs the test server (TARVEL_TEST_PG_URL).
#include "app/ui/TMainForm.h"
#include "issuing/ui/TBlankLeavesForm.h"
#include "query/ui/TQueryForm.h"
#include "store/Database.h"
#include "store/Roles.h"
#include "support/ServerLogin.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"
#include "support/ui/ScriptedPrompter.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

// Each data row logs in as one role on the shared store. It then checks which commands the main
// window, the query window and the blank-leaves register leave enabled for that role.
class TestRoleLimits : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAppFolder> m_store;
    // Installed once for all rows, so its list of asked prompts builds up across them. No row
    // presses an enabled command, so the list stays empty.
    ScriptedPrompter* m_prompter = nullptr;

private slots:
    void initTestCase() {
        REQUIRE_TEST_SERVER();
        // The shared store, its fixture bill and its roles are made once here on the folder's own
        // connection. Every data row then reuses them.
        m_store = std::make_unique<TempAppFolder>(TempAppFolder::Store::Shared);
        BillStore store;
        store.ensureBillTypeTable();
        addFixtureBill(store, 0, QStringLiteral("转帐支票"));
        // The roles must exist before any row creates a login that holds one of them.
        Roles::create(Database::get(Db::Bill));
        m_prompter = ScriptedPrompter::install();
    }
    void cleanupTestCase() {
        // If initTestCase stopped before making the folder, there is no store to reconnect to.
        if (!m_store)
            return;
        // Goes back to the folder's own URL before the folder is released, so the release does not
        // run on a role login.
        connectAs(m_store->storeUrl());
        m_store.reset();
    }

    // Supervisor may print and change bills, operator may only print, auditor may do neither.
    void commandsFollowTheRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("prints");
        QTest::addColumn<bool>("changesBills");
        QTest::newRow("operator") << Roles::operatorRole() << true << false;
        QTest::newRow("supervisor") << Roles::supervisorRole() << true << true;
        QTest::newRow("auditor") << Roles::auditorRole() << false << false;
    }

    void commandsFollowTheRole() {
        QFETCH(QString, role);
        QFETCH(bool, prints);
        QFETCH(bool, changesBills);
        // The login name joins the process id and the row's tag, e.g. "limits_4242_operator". This
        // way each row and each run gets a name of its own.
        const ServerLogin login(m_store->storeUrl(), role,
                                QStringLiteral("limits_%1_%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QString::fromLatin1(QTest::currentDataTag())));
        // The windows below are built after this switch, so they read their limits from the role's
        // login.
        connectAs(login.url());
        {
            TMainForm main;
            main.resize(1000, 800);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            QCOMPARE(main.issueButton->isEnabled(), prints);
            QCOMPARE(main.deleteBillButton->isEnabled(), changesBills);
            QCOMPARE(main.importBillAction->isEnabled(), changesBills);
            QCOMPARE(main.importBackupAction->isEnabled(), changesBills);
            QCOMPARE(main.queryButton->isEnabled(), true);
            if (!changesBills) {
                // The tooltip has to name the role required, the login and the login's own role.
                const QString why = main.deleteBillButton->toolTip();
                QVERIFY2(why.contains(Roles::supervisorRole()) && why.contains(login.name()) &&
                             why.contains(role),
                         qPrintable(why));
                // A disabled command does not act on a press.
                QTest::mouseClick(main.deleteBillButton, Qt::LeftButton);
                QVERIFY(m_prompter->asked.isEmpty());
            }

            TQueryForm query(main.billStore(), &main);
            QCOMPARE(query.deleteButton->isEnabled(), changesBills);
            // Voiding follows the right to print, while deleting follows the right to change
            // bills.
            QCOMPARE(query.voidButton->isEnabled(), prints);
            QCOMPARE(query.listButton->isEnabled(), true);
            if (!changesBills)
                QVERIFY(query.deleteButton->toolTip().contains(Roles::supervisorRole()));

            // The register of blank leaves: books and leaves are the supervisor's.
            TBlankLeavesForm books(&main, main.billStore().allBillEntries(), {QStringLiteral("支票")});
            QCOMPARE(books.addBookButton->isEnabled(), changesBills);
            QCOMPARE(books.skipButton->isEnabled(), changesBills);
            QCOMPARE(books.saveReminderButton->isEnabled(), changesBills);
            // The day check stays open to every role, like the list and query buttons.
            QCOMPARE(books.dayCheckButton->isEnabled(), true);
            if (!changesBills)
                QVERIFY(books.addBookButton->toolTip().contains(Roles::supervisorRole()));
        }
        // Restores the owner's connection, so the next row and cleanupTestCase start from it.
        connectAs(m_store->storeUrl());
    }
};

QTEST_MAIN(TestRoleLimits)
#include "tst_rolelimits.moc"
