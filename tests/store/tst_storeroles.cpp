// The roles of a shared store, enforced by the server: one store set up with `tarvel store roles`
// (twice, as an administrator may), then a login of each role connecting to it for real. Needs the
// test server (TARVEL_TEST_PG_URL); the test makes its own shared store, so it runs once.
#include "issuing/Approval.h"
#include "issuing/HistoryQuery.h"
#include "issuing/PrintRecords.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Roles.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "support/ServerLogin.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Registering Roles::Role as a metatype lets it be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Roles::Role)

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Each run gets its own temporary home passed as --home, so runs share nothing but the store URL
// they are given. It waits up to two minutes, always fills errors with stderr, and fills output
// only when asked. It returns the exit code, or -1 when the process did not exit normally.
int runTarvel(const QStringList& args, QString* errors, QString* output = nullptr) {
    QTemporaryDir home;
    QProcess p;
    p.start(qEnvironmentVariable("TARVEL_BIN"), QStringList{QStringLiteral("--home"), home.path()} + args);
    p.waitForFinished(120000);
    *errors = QString::fromUtf8(p.readAllStandardError());
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Writes a UTF-8 values file with the header line 金额 followed by one amount per line, each line
// ending in a newline. For example, {"60000.00", "100.00"} gives three lines. The file lives in
// dir, so it goes when the QTemporaryDir does.
QString valuesFile(const QTemporaryDir& dir, const QString& name, const QStringList& amounts) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write((QStringList{QStringLiteral("金额")} + amounts).join(QLatin1Char('\n')).toUtf8() + '\n');
    return path;
}

} // namespace

class TestStoreRoles : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAppFolder> m_store;
    // The fixture bill that every test prints to. Its historyTable holds one row per recorded
    // print, and the tests count those rows.
    MainItemFlag m_bill;

private slots:
    // Order matters here: the shared folder is created while connected as the test server's own
    // user, who owns the store. Three prints are recorded so the history has rows to delete. One
    // audit entry is appended so theAuditLogRefusesItsOwnerChanges finds the log non-empty. Only
    // then are the roles set up by the command-line tool.
    void initTestCase() {
        if (testingSharedStore())
            QSKIP("makes its own shared store");
        REQUIRE_TEST_SERVER();
        m_store = std::make_unique<TempAppFolder>(TempAppFolder::Store::Shared);
        BillStore store;
        store.ensureBillTypeTable();
        m_bill = addFixtureBill(store, 0, u8("转帐支票"));
        store.loadWorkingTemplate(m_bill);
        for (int i = 0; i < 3; ++i) {
            FilledBill bill = LoadWorkingBill(96);
            bill.values[0] = QStringLiteral("12.50");
            RecordPrintedBill(m_bill, bill, 0, QDateTime::currentDateTime());
        }
        AuditLog::append(u8("打印"), m_bill.billName);
        // Before roles are set up, the owner's connection must report Everything.
        QCOMPARE(Roles::current(), Roles::Role::Everything);
        // This process's connections are closed before the separate tarvel process changes the
        // store.
        Database::closeThreadConnections();

        // Setting the roles up again changes nothing and refuses nothing.
        for (int run = 0; run < 2; ++run) {
            QString errors;
            QVERIFY2(runTarvel({QStringLiteral("store"), QStringLiteral("roles"), QStringLiteral("--url"),
                                m_store->storeUrl()},
                               &errors) == 0,
                     qPrintable(errors));
        }
        // Reconnects as the owner, so the tests start from the owner's URL.
        connectAs(m_store->storeUrl());
    }

    // Reconnects as the owner before the folder goes, so the thread is not left on a login URL
    // whose role its ServerLogin has already dropped.
    void cleanupTestCase() {
        if (m_store)
            connectAs(m_store->storeUrl());
        m_store.reset();
    }

    // Each row gives a role name, the role Roles::current() must then report, and whether printing
    // and deleting history must succeed.
    void eachRoleIsHeldToItsRightsByTheServer_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<Roles::Role>("expected");
        QTest::addColumn<bool>("prints");
        QTest::addColumn<bool>("deletesHistory");
        QTest::newRow("operator") << Roles::operatorRole() << Roles::Role::Operator << true << false;
        QTest::newRow("supervisor") << Roles::supervisorRole() << Roles::Role::Supervisor << true << true;
        QTest::newRow("auditor") << Roles::auditorRole() << Roles::Role::Auditor << false << false;
    }

    void eachRoleIsHeldToItsRightsByTheServer() {
        QFETCH(QString, role);
        QFETCH(Roles::Role, expected);
        QFETCH(bool, prints);
        QFETCH(bool, deletesHistory);
        // The login name carries the process id and the row tag, for example roles_4242_operator,
        // so rows and concurrent runs do not collide. The login is dropped when the row ends.
        const ServerLogin login(m_store->storeUrl(), role,
                                QStringLiteral("roles_%1_%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QTest::currentDataTag()));
        connectAs(login.url());
        QCOMPARE(Roles::current(), expected);
        QCOMPARE(Roles::may(Roles::Right::DeleteHistory), deletesHistory);
        // whyNot must be empty exactly when may is true.
        QCOMPARE(Roles::whyNot(Roles::Right::DeleteHistory).isEmpty(), deletesHistory);

        const QSqlDatabase db = Database::get(Db::Bill);
        // Recounts the history rows on every call, so each comparison below sees the server's
        // current count.
        const auto records = [&] { return Sql::rowCount(db, m_bill.historyTable); };
        const int before = records();
        // Either the print succeeds, and the row must allow printing, or StoreError is thrown, and
        // the row must not allow it. The message is shown when a refusal was unexpected.
        try {
            FilledBill bill = LoadWorkingBill(96);
            bill.values[0] = QStringLiteral("3.00");
            RecordPrintedBill(m_bill, bill, 0, QDateTime::currentDateTime());
            QVERIFY(prints);
        } catch (const StoreError& e) {
            QVERIFY2(!prints, qPrintable(e.message()));
        }
        QCOMPARE(records(), before + (prints ? 1 : 0));

        // The oldest history row always exists, since initTestCase recorded three prints.
        const qint64 first =
            Sql::scalar(
                db, QStringLiteral("SELECT min(\"HistoryNumber\") FROM %1").arg(Sql::q(m_bill.historyTable)))
                .toLongLong();
        try {
            DeleteHistoryRows(m_bill.historyTable, {first});
            QVERIFY(deletesHistory);
        } catch (const StoreError& e) {
            QVERIFY2(!deletesHistory, qPrintable(e.message()));
        }
        // Worked through from before = N: a supervisor gives N+1-1 = N, an operator N+1, and an
        // auditor N.
        QCOMPARE(records(), before + (prints ? 1 : 0) - (deletesHistory ? 1 : 0));

        // Everyone adds to the audit log; nobody changes or removes an entry.
        AuditLog::append(u8("查看"), role);
        // Every role may append to the log, yet each of the three statements must be refused.
        for (const char* change : {"UPDATE %1 SET \"详情\" = 'x'", "DELETE FROM %1", "TRUNCATE %1"})
            QVERIFY_THROWS_EXCEPTION(
                StoreError, Sql::exec(db, QString::fromLatin1(change).arg(Sql::q(AuditLog::table()))));
        // The entries already present must still check out after the refused changes.
        QVERIFY(!AuditLog::firstBroken());
    }

    // The two-person rule with two database users on the command line: the maker's bill above the
    // limit is refused, then kept for approval; the maker may not approve it, a supervisor does, and
    // the maker prints exactly the approved values once. The audit log names both.
    void twoPeopleApproveOnTheCommandLine() {
        // The rule is set as the owner. Its limit 50000 is stored under key 0.
        connectAs(m_store->storeUrl());
        Approval::Rule rule;
        rule.enabled = true;
        rule.limits.insert(0, QStringLiteral("50000"));
        Approval::setRule(m_bill.historyTable, m_bill.billName, rule);
        BillStore store;
        store.reloadTypeNames();
        // The command line names the bill as the type name at index 0, a slash, and the bill name.
        const QString bill = store.typeNames().value(0) + QLatin1Char('/') + m_bill.billName;
        const QString pid = QString::number(QCoreApplication::applicationPid());
        // One operator login makes bills and one supervisor login approves them. Both are dropped
        // when the test returns.
        const ServerLogin maker(m_store->storeUrl(), Roles::operatorRole(), QStringLiteral("maker_") + pid);
        const ServerLogin approver(m_store->storeUrl(), Roles::supervisorRole(),
                                   QStringLiteral("approver_") + pid);
        QTemporaryDir files;
        const QString both = valuesFile(files, QStringLiteral("both.txt"),
                                        {QStringLiteral("60000.00"), QStringLiteral("100.00")});
        const QString large = valuesFile(files, QStringLiteral("large.txt"), {QStringLiteral("60000.00")});
        // Builds the arguments of a print run as a given login to the BillPDF printer. Extra
        // arguments such as --submit go at the end.
        const auto print = [&](const ServerLogin& who, const QString& values, const QStringList& more = {}) {
            return QStringList{QStringLiteral("--store"),
                               who.url(),
                               QStringLiteral("print"),
                               QStringLiteral("--bill"),
                               bill,
                               QStringLiteral("--values"),
                               values,
                               QStringLiteral("--printer"),
                               QStringLiteral("BillPDF")} +
                   more;
        };
        const auto records = [&] { return Sql::rowCount(Database::get(Db::Bill), m_bill.historyTable); };
        const int before = records();
        QString errors;
        QString output;
        // Without --submit, the file holding an amount over the limit is refused with exit code 1.
        // The error must mention 第 2 行 and 审核, and nothing is recorded.
        QVERIFY2(runTarvel(print(maker, both), &errors) == 1, qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("第 2 行")) && errors.contains(QStringLiteral("审核")),
                 qPrintable(errors));
        QCOMPARE(records(), before);
        // With --submit, the same file succeeds and adds exactly one history row.
        QVERIFY2(runTarvel(print(maker, both, {QStringLiteral("--submit")}), &errors) == 0,
                 qPrintable(errors));
        QCOMPARE(records(), before + 1);

        const QStringList approve{QStringLiteral("approve"), QStringLiteral("--bill"), bill,
                                  QStringLiteral("--prebill"), QStringLiteral("1")};
        // The maker may not approve. The refusal must name the supervisor role.
        QCOMPARE(runTarvel(QStringList{QStringLiteral("--store"), maker.url()} + approve, &errors), 1);
        QVERIFY2(errors.contains(Roles::supervisorRole()), qPrintable(errors));
        // The supervisor's list shows the pending amount and the maker's login name.
        QCOMPARE(runTarvel({QStringLiteral("--store"), approver.url(), QStringLiteral("approve"),
                            QStringLiteral("--list")},
                           &errors, &output),
                 0);
        QVERIFY2(output.contains(QStringLiteral("60000.00")) &&
                     output.contains(QStringLiteral("maker_") + pid),
                 qPrintable(output + errors));
        QVERIFY2(runTarvel(QStringList{QStringLiteral("--store"), approver.url()} + approve, &errors) == 0,
                 qPrintable(errors));
        // A changed amount is not what was approved; the approved one prints once.
        const QString changed =
            valuesFile(files, QStringLiteral("changed.txt"), {QStringLiteral("60000.01")});
        // 60000.01 differs from the approved 60000.00 by one cent, and that is enough to be
        // refused.
        QCOMPARE(runTarvel(print(maker, changed), &errors), 1);
        // The approved amount prints, which brings the count to before+2. A second print of it is
        // then refused.
        QVERIFY2(runTarvel(print(maker, large), &errors) == 0, qPrintable(errors));
        QCOMPARE(records(), before + 2);
        QCOMPARE(runTarvel(print(maker, large), &errors), 1);

        QStringList steps;
        // The three approval actions are collected in the order AuditLog::entries() returns them,
        // each with its operator. They must be submit by the maker, approval by the approver, then
        // print by the maker.
        for (const AuditLog::Entry& e : AuditLog::entries())
            if (e.action == QStringLiteral("提交审核") || e.action == QStringLiteral("审核通过") ||
                e.action == QStringLiteral("打印已审核票据"))
                steps << e.action + QLatin1Char(' ') + e.operatorName;
        QCOMPARE(steps.size(), 3);
        QVERIFY2(steps.at(0).contains(QStringLiteral("maker_") + pid), qPrintable(steps.join('|')));
        QVERIFY2(steps.at(1).contains(QStringLiteral("approver_") + pid), qPrintable(steps.join('|')));
        QVERIFY2(steps.at(2).contains(QStringLiteral("maker_") + pid), qPrintable(steps.join('|')));
        QVERIFY(!AuditLog::firstBroken());
        // An empty rule is set, so the bill has no approval limit afterwards.
        Approval::setRule(m_bill.historyTable, m_bill.billName, {});
    }

    // The trigger holds the store's owner too, whose grants cannot be taken away.
    void theAuditLogRefusesItsOwnerChanges() {
        connectAs(m_store->storeUrl());
        const QSqlDatabase db = Database::get(Db::Bill);
        // The count must be above zero, or the refusals below would prove nothing. initTestCase
        // appended at least one entry.
        const int entries = Sql::rowCount(db, AuditLog::table());
        QVERIFY(entries > 0);
        QVERIFY_THROWS_EXCEPTION(
            StoreError, Sql::exec(db, QStringLiteral("DELETE FROM %1").arg(Sql::q(AuditLog::table()))));
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            Sql::exec(db, QStringLiteral("UPDATE %1 SET \"操作员\" = 'x'").arg(Sql::q(AuditLog::table()))));
        // The entry count is unchanged, so neither statement took partial effect.
        QCOMPARE(Sql::rowCount(db, AuditLog::table()), entries);
        QVERIFY(!AuditLog::firstBroken());
    }
};

QTEST_GUILESS_MAIN(TestStoreRoles)
#include "tst_storeroles.moc"
