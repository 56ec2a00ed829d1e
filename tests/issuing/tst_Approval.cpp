// The two-person rule: which amounts need approval, a bill submitted, approved by another person
// and printed with exactly those values once, and the supervisor's password kept only as a hash.
#include "issuing/Approval.h"
#include "issuing/PreBillTable.h"
#include "issuing/PrintRecords.h"
#include "issuing/SupervisorPassword.h"
#include "platform/AppPaths.h"
#include "store/AuditLog.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "support/StoreFixtures.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {
// Builds a QString from a UTF-8 literal; every Chinese item name, payee, audit action and message
// these tests compare goes through it, so both sides decode the same way.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Pairs the store's entry for the ruled bill with the working bill loaded from it: the entry
// supplies the table names that Approval and RecordPrintedBill look up, and the bill is the
// template that withValues copies.
struct RuledBill {
    MainItemFlag entry;
    FilledBill bill;
};

// A bill with an amount, a payee and an automatic number; 审核 on with limits of 50,000 人民币
// (currency 0) and 10,000 美元 (1); 港币 (2) has no limit.
RuledBill ruledBill() {
    BillStore store;
    store.ensureBillTypeTable();
    RuledBill b;
    // The item order fixes the value indices used later: 0 is the amount, 1 the payee and 2 the
    // automatic number that the approval test fills in before printing.
    b.entry = addFixtureBill(
        store, 0, u8("转帐支票"),
        {{u8("金额"), 8, true, true}, {u8("收款人"), 0, true, false}, {u8("编号"), 16, true, false}});
    store.loadWorkingTemplate(b.entry);
    b.bill = LoadWorkingBill(96);
    Approval::Rule rule;
    rule.enabled = true;
    // Limits are keyed by currency index and given as text; "50000" without places is read back as
    // "50000.00", as limitsMustBeAmounts checks.
    rule.limits.insert(0, QStringLiteral("50000"));
    rule.limits.insert(1, QStringLiteral("10000.00"));
    // The rule is stored under the history table and bill name, and Approval::needed and ruleOf
    // later look it up by that same history table.
    Approval::setRule(b.entry.historyTable, b.entry.billName, rule);
    return b;
}

// Takes the bill by value, so each call yields a changed copy and the caller's bill keeps its
// values; this is how variants of an approved bill are built without touching it.
FilledBill withValues(FilledBill bill, const QString& amount, const QString& payee = u8("甲公司")) {
    bill.values[0] = amount;
    bill.values[1] = payee;
    return bill;
}

// Keeps only the action names, in log order; the tests check membership, not order.
QStringList auditActions() {
    QStringList actions;
    for (const AuditLog::Entry& e : AuditLog::entries())
        actions << e.action;
    return actions;
}
} // namespace

// A fresh application folder per test keeps rules, requests, history rows and the supervisor
// password from carrying over; the password test relies on starting with none set.
class TestApproval : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAppFolder> m_app;

private slots:
    void init() { m_app = std::make_unique<TempAppFolder>(); }
    void cleanup() { m_app.reset(); }

    // Each currency is compared with its own limit, and an amount equal to it needs no approval,
    // so only a strictly greater one does. A currency without a limit, an empty amount and text
    // that is no number all need approval.
    void amountsAroundTheLimit_data() {
        QTest::addColumn<int>("currency");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("needed");
        QTest::newRow("人民币 below") << 0 << "49999.99" << false;
        QTest::newRow("人民币 at the limit") << 0 << "50000.00" << false;
        QTest::newRow("人民币 at the limit, no places") << 0 << "50000" << false;
        QTest::newRow("人民币 a fen above") << 0 << "50000.01" << true;
        QTest::newRow("人民币 far above") << 0 << "60000.00" << true;
        QTest::newRow("美元 at the limit") << 1 << "10000" << false;
        QTest::newRow("美元 a thousandth above") << 1 << "10000.001" << true;
        QTest::newRow("美元 below 人民币's limit but above its own") << 1 << "20000.00" << true;
        QTest::newRow("港币 without a limit") << 2 << "0.01" << true;
        QTest::newRow("no amount") << 0 << "" << true;
        QTest::newRow("not a number") << 0 << "五万" << true;
    }

    void amountsAroundTheLimit() {
        QFETCH(int, currency);
        QFETCH(QString, amount);
        QFETCH(bool, needed);
        const RuledBill b = ruledBill();
        const FilledBill bill = withValues(b.bill, amount);
        // needed returns an optional; a value means approval is required.
        QCOMPARE(Approval::needed(b.entry.historyTable, bill, currency).has_value(), needed);
        // A bill that needs no approval prints as before; one that does is refused.
        FilledBill printed = bill;
        // A refused print throws StoreError before anything is written, so the history table holds
        // no row then, and exactly one when the print went through.
        if (needed)
            QVERIFY_THROWS_EXCEPTION(
                StoreError, RecordPrintedBill(b.entry, printed, currency, QDateTime::currentDateTime()));
        else
            RecordPrintedBill(b.entry, printed, currency, QDateTime::currentDateTime());
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), b.entry.historyTable), needed ? 0 : 1);

        // With the rule off, everything prints.
        Approval::setRule(b.entry.historyTable, b.entry.billName, {});
        // Even the empty and non-numeric amounts that needed approval above now get an empty
        // optional.
        QVERIFY(!Approval::needed(b.entry.historyTable, bill, currency));
    }

    void anotherPersonApprovesExactlyTheValuesPrintedOnce() {
        const RuledBill b = ruledBill();
        FilledBill bill = withValues(b.bill, QStringLiteral("60000.00"));
        // submit returns the pre-bill number, 1 for the first kept bill.
        const int preBill = Approval::submit(b.entry, u8("支票/转帐支票"), bill, 0);
        QCOMPARE(preBill, 1);
        // Submitting the same values again keeps one pre-bill and one request.
        QCOMPARE(Approval::submit(b.entry, u8("支票/转帐支票"), bill, 0), 1);
        // The repeated submission reused the pre-bill instead of adding a second one.
        QCOMPARE(PreBillTable(b.entry.preBillTable).renumberAndRead().size(), 1);
        const QList<Approval::Request> waiting = Approval::requests(Approval::waiting());
        QCOMPARE(waiting.size(), 1);
        const Approval::Request r = waiting.constFirst();
        QCOMPARE(r.maker, Approval::currentPerson());
        QCOMPARE(r.amount, QStringLiteral("60000.00"));
        // preBillOf leads from the request back to that same pre-bill number.
        QCOMPARE(Approval::preBillOf(b.entry, b.bill, r), 1);

        // The maker is refused, and so is an approval of values changed since the submission.
        QVERIFY_THROWS_EXCEPTION(StoreError, Approval::approve(r.id, Approval::currentPerson(), bill, 0));
        QVERIFY_THROWS_EXCEPTION(
            StoreError, Approval::approve(r.id, u8("主管"),
                                          withValues(bill, QStringLiteral("60000.00"), u8("乙公司")), 0));
        // Same values under currency 1 are refused too, so the currency is part of what must match
        // the submission.
        QVERIFY_THROWS_EXCEPTION(StoreError, Approval::approve(r.id, u8("主管"), bill, 1));
        // After the three refusals the request is still waiting, so a refused approval changes
        // nothing.
        QCOMPARE(Approval::request(r.id)->state, Approval::waiting());
        Approval::approve(r.id, u8("主管"), bill, 0);
        // A second approval of the same request throws, so approval happens once.
        QVERIFY_THROWS_EXCEPTION(StoreError, Approval::approve(r.id, u8("主管"), bill, 0));

        // Values changed after the approval are refused; the approved ones print, the automatic
        // number aside, and only once.
        FilledBill changed = withValues(bill, QStringLiteral("60000.10"));
        // Ten fen more than approved is enough to refuse the print.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 RecordPrintedBill(b.entry, changed, 0, QDateTime::currentDateTime()));
        FilledBill otherPayee = withValues(bill, QStringLiteral("60000.00"), u8("乙公司"));
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 RecordPrintedBill(b.entry, otherPayee, 0, QDateTime::currentDateTime()));
        // Index 2 is the automatic number; filling it does not stop the approved values from
        // matching.
        bill.values[2] = QStringLiteral("00000042");
        RecordPrintedBill(b.entry, bill, 0, QDateTime::currentDateTime());
        QCOMPARE(Approval::request(r.id)->state, Approval::printed());
        // The print links the request to history row 1 and moves it to the printed state.
        QCOMPARE(Approval::request(r.id)->historyNumber, 1);
        // The same approved values a second time are refused once the request has printed, leaving
        // one history row.
        FilledBill again = withValues(bill, QStringLiteral("60000.00"));
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 RecordPrintedBill(b.entry, again, 0, QDateTime::currentDateTime()));
        QCOMPARE(Sql::rowCount(Database::get(Db::Bill), b.entry.historyTable), 1);

        const QStringList actions = auditActions();
        for (const char* step : {"审核设置", "提交审核", "审核通过", "打印已审核票据", "打印"})
            QVERIFY2(actions.contains(u8(step)), step);
        // The audit log reports no broken entry after all these steps.
        QVERIFY(!AuditLog::firstBroken());
    }

    void sentBackWithAReason() {
        const RuledBill b = ruledBill();
        const FilledBill bill = withValues(b.bill, QStringLiteral("70000"));
        Approval::submit(b.entry, u8("支票/转帐支票"), bill, 0);
        // requests() without a state filter lists every request; the only one here is this
        // submission.
        const qint64 id = Approval::requests().constFirst().id;
        // A reason made only of spaces counts as none and is refused.
        QVERIFY_THROWS_EXCEPTION(StoreError, Approval::sendBack(id, u8("主管"), QStringLiteral("  ")));
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 Approval::sendBack(id, Approval::currentPerson(), u8("金额有误")));
        Approval::sendBack(id, u8("主管"), u8("金额有误"));
        const Approval::Request r = *Approval::request(id);
        QCOMPARE(r.state, Approval::sentBack());
        QCOMPARE(r.reason, u8("金额有误"));
        QCOMPARE(r.approver, u8("主管"));
        // The maker's pre-bill list finds the reason by the values' digest.
        const auto newest = Approval::newestByDigest(b.entry.historyTable);
        // newestByDigest maps the digest of the values and currency to the newest request, and
        // stateText renders the sent-back state with its reason.
        QCOMPARE(Approval::stateText(newest.value(Approval::digest(bill, 0))), u8("已退回：金额有误"));
        // A sent-back request does not allow the bill to print.
        FilledBill printed = bill;
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 RecordPrintedBill(b.entry, printed, 0, QDateTime::currentDateTime()));
        QVERIFY(auditActions().contains(u8("审核退回")));
    }

    void limitsMustBeAmounts() {
        const RuledBill b = ruledBill();
        Approval::Rule rule;
        rule.enabled = true;
        rule.limits.insert(0, QStringLiteral("-1"));
        QVERIFY_THROWS_EXCEPTION(StoreError, Approval::setRule(b.entry.historyTable, b.entry.billName, rule));
        // insert replaces the limit for currency 0, so this rule holds only the non-numeric text.
        rule.limits.insert(0, QStringLiteral("五万"));
        QVERIFY_THROWS_EXCEPTION(StoreError, Approval::setRule(b.entry.historyTable, b.entry.billName, rule));
        // Both refused rules left the earlier rule in place, its limit kept with two places.
        QCOMPARE(Approval::ruleOf(b.entry.historyTable).limits.value(0), QStringLiteral("50000.00"));
    }

    // On the embedded store the command line approves with the supervisor's password read from
    // standard input; the maker then prints exactly the approved values.
    void theCommandLineApprovesWithThePassword() {
        // The command line is pointed at the home folder with --home, which only carries the
        // embedded store's files.
        SKIP_ON_SHARED_STORE();
        const RuledBill b = ruledBill();
        // An empty current password is accepted because none is set yet.
        SupervisorPassword::set(QString(), QStringLiteral("zhuguan2026"));
        FilledBill bill = withValues(b.bill, QStringLiteral("60000.00"));
        QCOMPARE(Approval::submit(b.entry, u8("支票/转帐支票"), bill, 0), 1);
        BillStore store;
        store.reloadTypeNames();
        // The bill argument is the bill type's name, a slash and the bill name; type 0 is the
        // fixture bill's type.
        const QString billArg = store.typeNames().value(0) + QLatin1Char('/') + b.entry.billName;
        // This thread's connections are closed before the child process opens the same store
        // files.
        Database::closeThreadConnections();
        // Runs the program named by TARVEL_BIN with the approve command, writes the password line
        // to its input and closes it so the child sees the end, waits up to 60 seconds, and hands
        // back stderr and the exit code.
        const auto approve = [&](const QByteArray& input, QString* errors) {
            QProcess p;
            p.start(qEnvironmentVariable("TARVEL_BIN"),
                    {QStringLiteral("--home"), AppPaths::home(), QStringLiteral("approve"),
                     QStringLiteral("--bill"), billArg, QStringLiteral("--prebill"), QStringLiteral("1")});
            p.write(input);
            p.closeWriteChannel();
            p.waitForFinished(60000);
            *errors = QString::fromUtf8(p.readAllStandardError());
            return p.exitCode();
        };
        QString errors;
        // A wrong password exits with 1 and leaves the request waiting.
        QCOMPARE(approve("wrong\n", &errors), 1);
        QVERIFY2(errors.contains(u8("主管口令不对")), qPrintable(errors));
        QCOMPARE(Approval::requests(Approval::waiting()).size(), 1);
        QVERIFY2(approve("zhuguan2026\n", &errors) == 0, qPrintable(errors));
        const Approval::Request r = Approval::requests().constFirst();
        QCOMPARE(r.state, Approval::approved());
        // The command line records the approver as 主管, not as the maker who submitted.
        QCOMPARE(r.approver, u8("主管"));
        RecordPrintedBill(b.entry, bill, 0, QDateTime::currentDateTime());
        QCOMPARE(Approval::request(r.id)->state, Approval::printed());
    }

    void thePasswordIsKeptOnlyAsAHash() {
        const QString password = u8("主管口令2026");
        QVERIFY(!SupervisorPassword::isSet());
        QVERIFY(!SupervisorPassword::matches(password));
        // This five-character password is refused, while the longer ones below are accepted.
        QVERIFY_THROWS_EXCEPTION(StoreError, SupervisorPassword::set(QString(), QStringLiteral("12345")));
        SupervisorPassword::set(QString(), password);
        QVERIFY(SupervisorPassword::matches(password));
        // A trailing space does not match, so the text is compared without trimming.
        QVERIFY(!SupervisorPassword::matches(password + QLatin1Char(' ')));
        // Changing it needs the one set.
        QVERIFY_THROWS_EXCEPTION(StoreError, SupervisorPassword::set(u8("不对"), u8("新口令123456")));
        QVERIFY(SupervisorPassword::matches(password));

        const QString stored =
            Sql::scalar(Database::get(Db::Bill), u8("SELECT \"口令摘要\" FROM \"主管口令\"")).toString();
        // The stored text is an encoded Argon2id hash, not the password.
        QVERIFY2(stored.startsWith(QLatin1String("$argon2id$")), qPrintable(stored));
        QVERIFY(!stored.contains(password));
        // Nothing below the application folder holds the password's bytes (the embedded store's
        // files, its journal, the settings).
        Database::closeThreadConnections();
        // Walks every file below the home folder, subfolders included.
        QDirIterator files(AppPaths::home(), QDir::Files, QDirIterator::Subdirectories);
        int read = 0;
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(f.fileName()));
            ++read;
        }
        // At least one file was read, so the loop above was not passed vacuously.
        QVERIFY(read > 0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestApproval)
#include "tst_Approval.moc"
