/*
 * Checks the two look-ups of reference records by typed text. RecordSearch::lookup tries several
 * passes over a table and falls back to wider ones. RecordSearch::ExactIndex::find returns only
 * records whose code equals the text, or, for own accounts, whose name or number does. Each test
 * starts in a fresh TempAppFolder, so init's rows are the whole table, and exactLookup appends its
 * own rows before looking up. Results are compared through firstColumns: each expected string
 * lists first values in table order, separated by '|', and an empty string means no candidate.
 */
#include "reference/RecordSearch.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"

#include <QTest>

#include <memory>

// The look-up behind the selection dialog and the exact look-up of data rows, over small tables
// of each kind.
class TestRecordSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_folder;

    // Fills only the named columns, matching values to them by position, one Sql::insertRow call
    // per row on the bill database; rows may give fewer columns than the schema has.
    static void insert(const QString& table, const QStringList& columns, const QList<QStringList>& rows) {
        for (const QStringList& r : rows) {
            QVariantList values;
            for (const QString& v : r)
                values << v;
            Sql::insertRow(Database::get(Db::Bill), table, columns, values);
        }
    }

    // First column of every candidate, joined with "|".
    static QString firstColumns(const RecordSearch::Lookup& l) {
        QStringList out;
        for (const QStringList& c : l.candidates)
            out << c.value(0);
        // No candidates join to an empty string, which is how the rows expecting nothing are
        // written.
        return out.join(QLatin1Char('|'));
    }

private slots:
    // Runs before every test, so rows added by one test never reach another. The last value of
    // each business-unit row is what the cases call its code: one empty, one Chinese, one with a
    // non-ASCII letter, two differing only in case, and 'xabcx' holding other rows' text, so each
    // pass has a row only it can find.
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        insert(QStringLiteral("业务单位"), Schema::businessUnitColumns(),
               {{"上海甲公司", "1001", "工行", "上海", "上海", "ab"},
                {"ABC贸易", "1002", "农行", "", "", "k1"},
                {"无码单位", "1003", "", "", "", ""},
                {"杭州五金", "1004", "", "浙江", "杭州", "xabcx"},
                {"客户乙", "1005", "", "", "", "客户A"},
                {"Abc北方", "1006", "", "", "", "dup"},
                {"南方", "1007", "", "", "", "DUP"},
                {"希腊", "1008", "", "", "", "Ωb"}});
        // The newline in a purpose name checks that candidates keep the name whole; 运费 has an
        // empty code.
        insert(QStringLiteral("票据用途"), Schema::purposeColumns(),
               {{"货款\n第二行", "hk"}, {"运费", ""}, {"服务费", "HKX"}});
        insert(QStringLiteral("联系人"), {QStringLiteral("姓名"), QStringLiteral("识别码")},
               {{"张三", "zs"}, {"Zhang Wei", "w1"}, {"李四", ""}});
    }
    void cleanup() { m_folder.reset(); }

    void search_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        const int bu = int(RecordSearch::Kind::BusinessUnit);
        const int purpose = int(RecordSearch::Kind::Purpose);
        const int contact = int(RecordSearch::Kind::Contact);
        // 'AB' equals 上海甲公司's code 'ab' once ASCII letters are folded, and that match ends the
        // search, so ABC贸易 and Abc北方, whose names also begin with it, are not offered.
        QTest::newRow("code equal, letters folded") << bu << "AB"
                                                    << "上海甲公司";
        QTest::newRow("code equal before name prefix") << bu << "k1"
                                                       << "ABC贸易";
        QTest::newRow("codes differing in case both found") << bu << "Dup"
                                                            << "Abc北方|南方";
        // With no code equal to 'abc', name prefixes decide; 杭州五金's code 'xabcx' contains the text
        // but is left out because names already found rows.
        QTest::newRow("name prefix, not code part") << bu << "abc"
                                                    << "ABC贸易|Abc北方";
        // Only when neither codes nor names match does a code containing the text count; the unit
        // without a code comes along, all listed in table order.
        QTest::newRow("code part and empty codes") << bu << "bc"
                                                   << "无码单位|杭州五金";
        QTest::newRow("nothing matches: empty codes only") << bu << "zzz"
                                                           << "无码单位";
        QTest::newRow("empty text: empty codes") << bu << ""
                                                 << "无码单位";
        QTest::newRow("Chinese code exact") << bu << "客户a"
                                            << "客户乙";
        QTest::newRow("Chinese name prefix") << bu << "客户"
                                             << "客户乙";
        // 'ωb' is not folded to the stored 'Ωb', so only the unit without a code is left, as when
        // nothing matches.
        QTest::newRow("only ASCII letters fold") << bu << "ωb"
                                                 << "无码单位";
        QTest::newRow("purpose code") << purpose << "HK"
                                      << "货款\n第二行";
        // 服务费's 'HKX' contains 'x' and 运费 has no code; 货款's 'hk' does not contain it.
        QTest::newRow("purpose code part and empty codes") << purpose << "x"
                                                           << "运费|服务费";
        QTest::newRow("purpose has no text pass") << purpose << "运"
                                                  << "运费";
        // Empty text offers every purpose, whereas for business units it offers only the one
        // without a code.
        QTest::newRow("purpose empty text: all") << purpose << ""
                                                 << "货款\n第二行|运费|服务费";
        QTest::newRow("contact code") << contact << "ZS"
                                      << "张三";
        QTest::newRow("contact name prefix") << contact << "zhang"
                                             << "Zhang Wei";
    }
    // Kinds are stored in the data table as ints and cast back here.
    void search() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, found);
        QCOMPARE(firstColumns(RecordSearch::lookup(RecordSearch::Kind(kind), text)), found);
    }

    void exactLookup_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        const int bu = int(RecordSearch::Kind::BusinessUnit);
        const int own = int(RecordSearch::Kind::OwnAccount);
        const int purpose = int(RecordSearch::Kind::Purpose);
        const int contact = int(RecordSearch::Kind::Contact);
        QTest::newRow("code equal, letters folded") << bu << "AB"
                                                    << "上海甲公司";
        // The typed text is trimmed, tab included, before comparing.
        QTest::newRow("surrounding spaces of the text") << bu << " ab\t"
                                                        << "上海甲公司";
        // 'q7' finds the code stored as an ideographic space, 'Q7' and a space, so the stored
        // code's surrounding white space is ignored too and its letters are folded.
        QTest::newRow("surrounding spaces of the code") << bu << "q7"
                                                        << "空格单位";
        QTest::newRow("codes differing in case both found, in table order") << bu << "dUP"
                                                                            << "Abc北方|南方";
        // Exact look-up has no fallback passes: a name prefix or a code part finds nothing, and
        // the unit without a code is not added.
        QTest::newRow("no name prefix") << bu << "abc"
                                        << "";
        QTest::newRow("no code part") << bu << "bc"
                                      << "";
        QTest::newRow("Chinese code exact") << bu << "客户a"
                                            << "客户乙";
        QTest::newRow("only ASCII letters fold") << bu << "ωb"
                                                 << "";
        QTest::newRow("purpose code") << purpose << "HK"
                                      << "货款\n第二行";
        // Only 服务费's 'HKX' equals 'hkx'; 货款's 'hk', a prefix of the text, does not count.
        QTest::newRow("purpose code, not its part") << purpose << "hkx"
                                                    << "服务费";
        QTest::newRow("contact code") << contact << "ZS"
                                      << "张三";
        // Own accounts match on name or account number; ' 955 ' is trimmed and finds both accounts
        // with that number.
        QTest::newRow("own account by name") << own << "本公司"
                                             << "本公司";
        QTest::newRow("own account by number") << own << " 955 "
                                               << "分公司|旧户";
        // The account named '622' with number '622' matches on both but is listed once.
        QTest::newRow("own account named by its number found once") << own << "622"
                                                                    << "622";
        // Own-account names are compared without folding, so 'abc' misses the account named 'ABC'.
        QTest::newRow("own accounts do not fold letters") << own << "abc"
                                                          << "";
    }
    void exactLookup() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, found);
        // These rows serve only this test's cases and come after init's rows in table order.
        insert(QStringLiteral("业务单位"), Schema::businessUnitColumns(),
               {{"空格单位", "1009", "", "", "", QStringLiteral("\u3000Q7 ")}});
        insert(QStringLiteral("本单位帐户"), {QStringLiteral("开户名称"), QStringLiteral("银行帐号")},
               {{"本公司", "123"}, {"分公司", "955"}, {"622", "622"}, {"旧户", "955"}, {"ABC", "1"}});
        RecordSearch::ExactIndex index;
        const RecordSearch::Kind k = RecordSearch::Kind(kind);
        QCOMPARE(firstColumns(index.find(k, text)), found);
        // Asked again, the index answers alike.
        QCOMPARE(firstColumns(index.find(k, text)), found);
    }

    // The first find reads the contact table into the index. 王五's 'W1', added afterwards, stays
    // unseen by that index, while a new index finds it after Zhang Wei's 'w1', letters folded.
    // Candidates are whole records with every schema column, though only two columns were
    // inserted.
    void exactIndexKeepsTheTablesOfItsFirstLookUp() {
        const auto kind = RecordSearch::Kind::Contact;
        RecordSearch::ExactIndex index;
        QCOMPARE(firstColumns(index.find(kind, QStringLiteral("w1"))), QStringLiteral("Zhang Wei"));
        insert(QStringLiteral("联系人"), {QStringLiteral("姓名"), QStringLiteral("识别码")},
               {{"王五", "W1"}});
        QCOMPARE(firstColumns(index.find(kind, QStringLiteral("w1"))), QStringLiteral("Zhang Wei"));
        const RecordSearch::Lookup fresh = RecordSearch::ExactIndex().find(kind, QStringLiteral("w1"));
        QCOMPARE(firstColumns(fresh), QStringLiteral("Zhang Wei|王五"));
        QCOMPARE(fresh.names, Schema::contactColumns());
        QCOMPARE(fresh.candidates.last().size(), Schema::contactColumns().size());
        // Records are read whole only once found: one deleted after the index was read is not
        // found, rather than found empty.
        RecordSearch::ExactIndex before;
        // Looking up 'nobody' only makes the index read the table before it is emptied.
        QVERIFY(before.find(kind, QStringLiteral("nobody")).candidates.isEmpty());
        Sql::emptyTable(Database::get(Db::Bill), QStringLiteral("联系人"));
        QVERIFY(before.find(kind, QStringLiteral("w1")).candidates.isEmpty());
    }

    // With the table empty, the result still carries the column names.
    void namesComeWithoutCandidates() {
        Sql::emptyTable(Database::get(Db::Bill), QStringLiteral("业务单位"));
        const RecordSearch::Lookup l =
            RecordSearch::lookup(RecordSearch::Kind::BusinessUnit, QStringLiteral("x"));
        QVERIFY(l.candidates.isEmpty());
        QCOMPARE(l.names, Schema::businessUnitColumns());
    }

    // Without text every own account is a candidate, and the first call, before any account
    // exists, yields none. Each candidate has every own-account column though only the name was
    // filled.
    void ownAccountsAreAllCandidates() {
        const auto kind = RecordSearch::Kind::OwnAccount;
        QVERIFY(RecordSearch::lookup(kind).candidates.isEmpty());
        insert(QStringLiteral("本单位帐户"), {QStringLiteral("开户名称")}, {{"本公司"}, {"分公司"}});
        const RecordSearch::Lookup l = RecordSearch::lookup(kind);
        QCOMPARE(firstColumns(l), QStringLiteral("本公司|分公司"));
        QCOMPARE(l.candidates.first().size(), Schema::ownAccountColumns().size());
    }
};

QTEST_GUILESS_MAIN(TestRecordSearch)
#include "tst_recordsearch.moc"
