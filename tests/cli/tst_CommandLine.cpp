// The command line driven as a user drives it from a shell: the real executable, its output,
// its exit codes and what it leaves in the application folder.
#include "platform/SpreadsheetReader.h"
#include "platform/SpreadsheetWriter.h"
#include "printing/CupsPrinting.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "support/PdfPages.h"
#include "support/PrintingTools.h"
#include "support/TempAppFolder.h"
#include "templates/BillDefineFile.h"
#include "templates/TemplateStore.h"

#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

#include <memory>

namespace {
// Every text literal here is Chinese and stored as UTF-8 in the source, so each one goes through
// this helper.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// The result of one run of the program. exitCode is -1 when the process did not end normally,
// which lets tests tell a killed print from a failed one.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The test cheque: a date whose day follows its month, a payee found by code with its account,
// an amount with its capital mirror, a purpose and an automatic number. Left margin 50, top 30.
const int kLeftMargin = 50;
// Template units are tenths of a millimetre: 2400 units × 72 / 254 gives the 680.3-point (240 mm)
// page that the PDF test checks.
const int kTopMargin = 30;
// The PDF test recomputes the purpose item's printed position from these two values.
const int kPurposeX = 300;
const int kPurposeY = 500;

// Builds one item of 500 × 60 units (50 × 6 mm) at x, y. relation is stored as given, for example
// "收款人-银行帐号" for an account taken from the payee, or "金额" for the amount's capital mirror.
TemplateItem item(const char* name, ItemType type, int x, int y, const char* relation = "",
                  bool input = true) {
    TemplateItem it = TemplateItem::newItem(u8(name));
    it.type = type;
    it.left = x;
    it.top = y;
    it.width = 500;
    it.height = 60;
    it.relation = u8(relation);
    it.showInput = input;
    return it;
}
} // namespace

// init() gives each test an empty application folder of its own. The two definition files are
// built once in initTestCase and are only read by the tests.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void usageAndExitCodes_data();
    void usageAndExitCodes();
    void importedBillIsListed();
    void dryRunWritesTheConvertedTexts();
    void badRowsAreRefusedAndNothingIsPrinted_data();
    void badRowsAreRefusedAndNothingIsPrinted();
    void pdfPagesCarryTheTemplatesGeometry();
    void printerRunRecordsConsecutiveNumbers();
    void refusedJobsAreNotRecordedAndWaitFollowsTheJobs();
    void printsKilledAtEveryStepAreSettledAtTheNextStart();
    void blankLeavesFollowPrintsVoidsAndSkipsAndTheAuditChainHolds();
    void backupRoundTripIntoAnEmptyFolder();
    void refusesWhileTheWindowsHoldTheFolder();

private:
    // Runs the executable on the test's folder, or on home when one is given. Stdin gets input and
    // is then closed.
    Run tarvel(const QStringList& args, const QByteArray& input = {}, const QString& home = {});
    void importCheque(const QString& home);
    void addUnits(const QString& home);

    // The program under test, taken from TARVEL_BIN.
    QString m_bin;
    // Holds the files shared across the tests: the definitions, spreadsheets, PDFs and backups.
    QTemporaryDir m_files;
    QString m_definition;
    QString m_exactDefinition; // the same template, marked exact
    // Replaced before each test; replacing it deletes the previous folder.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestCommandLine::initTestCase() {
    // Without a runnable program every test would fail at its first start, so the whole case stops
    // here.
    m_bin = qEnvironmentVariable("TARVEL_BIN");
    QVERIFY2(QFileInfo(m_bin).isExecutable(), "TARVEL_BIN names the program");
    QVERIFY(m_files.isValid());

    // The definition file comes from the program's own writer.
    TempAppFolder folder;
    // BillDefineFile::write takes no template argument, so the page row and the items must first
    // be written into the working tables of the Define database.
    QSqlDatabase def = Database::get(Db::Define);
    PageParameters page;
    page.billName = u8("测试支票");
    // 2400 × 800 units make the 240 × 80 mm page.
    page.width = 2400;
    page.length = 800;
    page.leftMargin = kLeftMargin;
    page.topMargin = kTopMargin;
    // Lets a row choose its currency, as the 币种 column of the dry-run test does with 美元.
    page.currencyChoice = true;
    writePageRow(def, BillStore::workingPageTable(), page);
    auto tpl = std::make_unique<BillTemplate>();
    tpl->page = page;
    const QList<TemplateItem> items{item("年", ItemType::Year, 1400, 60, "月-日"),
                                    item("月", ItemType::Month, 1700, 60),
                                    item("日", ItemType::Day, 1900, 60),
                                    item("收款人", ItemType::BusinessUnit, 300, 200),
                                    item("帐号", ItemType::Text, 300, 300, "收款人-银行帐号", false),
                                    item("金额", ItemType::AmountFigures, 1500, 400),
                                    item("大写", ItemType::AmountCapital, 300, 400, "金额", false),
                                    item("用途", ItemType::Text, kPurposeX, kPurposeY),
                                    item("编号", ItemType::AutoNumber, 1500, 600)};
    // Items fill the template's slots in order, so index 5 below is 金额 and index 7 is 用途.
    for (int i = 0; i < items.size(); ++i)
        tpl->items[i] = items.at(i);
    // Marks the amount as the figure that the history's 合计 row adds up.
    tpl->items[5].statistics = true;
    // The PDF test looks for the purpose text at the box's top-left corner.
    tpl->items[7].alignment = 5; // 左上角
    SaveTemplateItems(def, BillStore::workingItemTable(), *tpl);
    m_definition = m_files.filePath(u8("测试支票.BDF"));
    QString error;
    // Both files come from the same tables; the second one differs only by its Placement::Exact
    // marking.
    QVERIFY2(BillDefineFile::write(m_definition, &error), qPrintable(error));
    m_exactDefinition = m_files.filePath(u8("精确支票.BDF"));
    QVERIFY2(BillDefineFile::write(m_exactDefinition, &error, Placement::Exact), qPrintable(error));
}

void TestCommandLine::init() {
    // A fresh folder per test, so nothing imported by one test is seen by the next.
    m_home = std::make_unique<QTemporaryDir>();
}

Run TestCommandLine::tarvel(const QStringList& args, const QByteArray& input, const QString& home) {
    QProcess p;
    // --home goes before the command, so every command runs against the chosen folder.
    p.start(m_bin, QStringList{QStringLiteral("--home"), home.isEmpty() ? m_home->path() : home} + args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    // Closed even when there is no input, so a command that reads "-" sees end of file at once
    // instead of waiting.
    p.closeWriteChannel();
    // Two minutes leaves room for the printing commands that wait on the print queue.
    p.waitForFinished(120000);
    // A crash or kill is reported as -1, whatever code the system gives; the killed-print test
    // relies on this.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void TestCommandLine::importCheque(const QString& home) {
    // The bill's name 测试支票 comes from the file, so this import creates the bill 支票/测试支票 that every
    // test names.
    const Run r =
        tarvel({QStringLiteral("import-bill"), m_definition, QStringLiteral("--type"), u8("支票")}, {}, home);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
}

void TestCommandLine::addUnits(const QString& home) {
    // Written with the program's own spreadsheet writer; the block below closes the writer before
    // the import reads the file.
    const QString sheet = m_files.filePath(QStringLiteral("units.xlsx"));
    {
        SpreadsheetWriter w(sheet);
        w.addRow({u8("单位名称"), u8("银行帐号"), u8("开户银行"), u8("省"), u8("市"), u8("识别码")});
        w.addRow({u8("甲公司"), QStringLiteral("6222001"), u8("工行"), u8("广东"), u8("广州"),
                  QStringLiteral("A01")});
        // 乙公司 and 丙公司 share the code B02, which the bad-rows test uses as a code naming two units.
        w.addRow({u8("乙公司"), QStringLiteral("6222002"), u8("农行"), u8("广东"), u8("深圳"),
                  QStringLiteral("B02")});
        w.addRow({u8("丙公司"), QStringLiteral("6222003"), u8("中行"), u8("广东"), u8("珠海"),
                  QStringLiteral("B02")});
        w.save();
    }
    // After this, print rows can name a payee by its code.
    const Run r = tarvel({QStringLiteral("units"), QStringLiteral("import"), sheet}, {}, home);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
}

// The rows pin the exit codes: 0 for success; 2 for wrong usage (an unknown option or command, a
// missing or conflicting argument, a malformed date); 1 when the work itself fails (a missing
// bill, backup or file).
void TestCommandLine::usageAndExitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("help") << QStringList{"--help"} << 0 << u8("用法");
    // --no-splash belongs to the windows, yet the help lists it, and --help still wins when both
    // are given.
    QTest::newRow("help beside the window's option")
        << QStringList{"--no-splash", "--help"} << 0 << "--no-splash";
    QTest::newRow("unknown program option") << QStringList{"--colour"} << 2 << u8("未知的选项：--colour");
    QTest::newRow("help of a command") << QStringList{"print", "--help"} << 0 << "--dry-run";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "tarvel 1";
    QTest::newRow("bills of an empty folder") << QStringList{"bills"} << 0 << "";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << u8("未知的命令");
    QTest::newRow("unknown option") << QStringList{"bills", "--colour"} << 2 << "colour";
    QTest::newRow("print without a bill") << QStringList{"print", "--values", "-"} << 2 << "--bill";
    // --pdf and --dry-run together ask for two outputs.
    QTest::newRow("two outputs") << QStringList{"print", "--bill", u8("支票/x"), "--values",
                                                "-",     "--pdf",  "a.pdf",      "--dry-run"}
                                 << 2 << u8("只能选一个");
    // Month 13 is caught while the options are parsed, so it counts as wrong usage, and the
    // message names --from.
    QTest::newRow("a date that is no date")
        << QStringList{"history", "--bill", u8("支票/x"), "--from", "2026-13-01", "--to", "2026-12-31"} << 2
        << "--from";
    // A well-formed request that names no bill is a failure (1), not wrong usage.
    QTest::newRow("no such bill") << QStringList{"history",    "--bill", u8("支票/没有"), "--from",
                                                 "2026-01-01", "--to",   "2026-12-31"}
                                  << 1 << u8("没有票据“支票/没有”");
    QTest::newRow("no such backup") << QStringList{"backup", "import", "/nonexistent.SBF"} << 1
                                    << u8("没有备份文件");
    // /etc/hostname exists but is not a definition file; the error names the file.
    QTest::newRow("not a definition file")
        << QStringList{"import-bill", "/etc/hostname", "--type", u8("支票")} << 1 << "/etc/hostname";
}

void TestCommandLine::usageAndExitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    // Each row runs in its own empty folder from init().
    const Run r = tarvel(args);
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    // A message may go to either stream, so both are searched.
    QVERIFY2((r.out + r.err).contains(says), qPrintable(r.out + r.err));
}

void TestCommandLine::importedBillIsListed() {
    importCheque(m_home->path());
    Run r = tarvel({QStringLiteral("bills")});
    QCOMPARE(r.exitCode, 0);
    // One line per bill: type, name and placement, then the item names in template order, all
    // separated by tabs.
    QCOMPARE(r.out, u8("支票\t测试支票\tclassic\t年\t月\t日\t收款人\t帐号\t金额\t大写\t用途\t编号\n"));

    // The same name again only with --replace; a new type is added as the dialog adds it.
    r = tarvel({QStringLiteral("import-bill"), m_definition, QStringLiteral("--type"), u8("支票")});
    // A second import with the same type and name is refused, and the message points to --replace.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("--replace")), qPrintable(r.err));
    QCOMPARE(tarvel({QStringLiteral("import-bill"), m_definition, QStringLiteral("--type"), u8("支票"),
                     QStringLiteral("--replace")})
                 .exitCode,
             0);
    // --placement exact overrides the classic placement of the plain definition file.
    QCOMPARE(tarvel({QStringLiteral("import-bill"), m_definition, QStringLiteral("--type"), u8("外币支票"),
                     QStringLiteral("--name"), u8("美元支票"), QStringLiteral("--placement"),
                     QStringLiteral("exact")})
                 .exitCode,
             0);
    // A file marked exact is imported exact unless the command says otherwise.
    QCOMPARE(tarvel({QStringLiteral("import-bill"), m_exactDefinition, QStringLiteral("--type"),
                     u8("外币支票"), QStringLiteral("--name"), u8("欧元支票")})
                 .exitCode,
             0);
    // --classic overrides the exact marking carried by the file.
    QCOMPARE(tarvel({QStringLiteral("import-bill"), m_exactDefinition, QStringLiteral("--type"),
                     u8("外币支票"), QStringLiteral("--name"), u8("英镑支票"), QStringLiteral("--placement"),
                     QStringLiteral("classic")})
                 .exitCode,
             0);
    r = tarvel({QStringLiteral("bills")});
    // Four bills: the replaced cheque counts once, plus the three 外币支票 bills.
    QCOMPARE(r.out.count(QLatin1Char('\n')), 4);
    QVERIFY(r.out.contains(u8("外币支票\t美元支票\texact\t")));
    QVERIFY(r.out.contains(u8("外币支票\t欧元支票\texact\t")));
    QVERIFY(r.out.contains(u8("外币支票\t英镑支票\tclassic\t")));
    QVERIFY(r.out.contains(u8("支票\t测试支票\tclassic\t")));

    // The placement is shown and changed by itself; a word it does not know is wrong usage.
    const QString cheque = u8("支票/测试支票");
    // The query prints the bare word on stdout; the change below reports on stderr, so stdout
    // stays clean for queries.
    QCOMPARE(tarvel({QStringLiteral("placement"), QStringLiteral("--bill"), cheque}).out,
             QStringLiteral("classic\n"));
    r = tarvel({QStringLiteral("placement"), QStringLiteral("--bill"), cheque, QStringLiteral("exact")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u8("精确")), qPrintable(r.err));
    QCOMPARE(tarvel({QStringLiteral("placement"), QStringLiteral("--bill"), cheque}).out,
             QStringLiteral("exact\n"));
    // exactly is not one of the placement words, so the call is wrong usage and exits with 2.
    QCOMPARE(
        tarvel({QStringLiteral("placement"), QStringLiteral("--bill"), cheque, QStringLiteral("exactly")})
            .exitCode,
        2);
    // An unknown bill is a failure (1), and the next query shows that the cheque's placement did
    // not change.
    QCOMPARE(tarvel({QStringLiteral("placement"), QStringLiteral("--bill"), u8("支票/没有")}).exitCode, 1);
    QCOMPARE(tarvel({QStringLiteral("placement"), QStringLiteral("--bill"), cheque}).out,
             QStringLiteral("exact\n"));
    // One picture per bill: nothing is left of the replaced bill's or of the refused import's.
    QCOMPARE(QDir(m_home->filePath(QStringLiteral("BackImage"))).entryList(QDir::Files).size(), 4);
}

void TestCommandLine::dryRunWritesTheConvertedTexts() {
    importCheque(m_home->path());
    addUnits(m_home->path());
    // Row 2 names its payee as a01 against the stored A01. Row 3 is blank. Row 4 has the unknown
    // code B02x and the currency 美元; row 2's empty 币种 keeps the default ￥.
    const QByteArray table = u8("年\t月\t日\t收款人\t金额\t用途\t编号\t币种\n"
                                "2026\t3\t8\ta01\t1234.5\t货款\tNo.0099\t\n"
                                "\n"
                                "2024\t2\t29\tB02x\t00100000001\t\t\t美元\n")
                                 .toUtf8();
    const Run r = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                          QStringLiteral("--values"), QStringLiteral("-"), QStringLiteral("--dry-run")},
                         table);
    QCOMPARE(r.exitCode, 1); // B02x is nobody's code
    QVERIFY2(r.err.contains(u8("第 4 行，设置项“收款人”")), qPrintable(r.err));

    // With the bad code replaced, every row converts; the blank line gives no bill.
    const QByteArray fixed = QByteArray(table).replace("B02x", "a01");
    const Run ok = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                           QStringLiteral("--values"), QStringLiteral("-"), QStringLiteral("--dry-run")},
                          fixed);
    QVERIFY2(ok.exitCode == 0, qPrintable(ok.err));
    const QStringList lines = ok.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header plus two bills; the blank input line produces nothing.
    QCOMPARE(lines.size(), 3);
    // The dry run writes every item, including 帐号 and 大写, which are derived and were not in the
    // input.
    QCOMPARE(lines.at(0), u8("年\t月\t日\t收款人\t帐号\t金额\t大写\t用途\t编号"));
    // 3 and 8 are padded to 03 and 08; 1234.5 gets grouping, two decimals and ￥; 帐号 comes from
    // 甲公司's row.
    QCOMPARE(lines.at(1),
             u8("2026\t03\t08\t甲公司\t6222001\t￥1,234.50\t壹仟贰佰叁拾肆元伍角整\t货款\tNo.0099"));
    // The second bill's number follows the first one's, as printing both would leave it.
    QCOMPARE(lines.at(2),
             u8("2024\t02\t29\t甲公司\t6222001\tUS$100,000,001.00\t美元壹亿零壹元整\t\tNo.0100"));
}

void TestCommandLine::badRowsAreRefusedAndNothingIsPrinted_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("item");
    QTest::newRow("three decimals") << "A01\t12.345\t2" << u8("金额");
    QTest::newRow("letters") << "A01\tabc\t2" << u8("金额");
    QTest::newRow("unknown code") << "ZZ\t1\t2" << u8("收款人");
    // The amount itself is accepted, but its capital text is wider than the 大写 item, so the error
    // names that mirror item.
    QTest::newRow("capitals wider than their item") << "A01\t98765432101.23\t2" << u8("大写");
    QTest::newRow("code of two units") << "B02\t1\t2" << u8("收款人");
    QTest::newRow("month 13") << "A01\t1\t13" << u8("月");
    // An empty row switches the header to 收款人, 金额, 备注. 备注 is not an item of the template, so the
    // header itself is refused.
    QTest::newRow("unknown column") << "" << u8("备注");
}

void TestCommandLine::badRowsAreRefusedAndNothingIsPrinted() {
    QFETCH(QString, row);
    QFETCH(QString, item);
    importCheque(m_home->path());
    addUnits(m_home->path());
    // 月 is the third column, so the month-13 row is checked against the 月 item.
    const QString header = row.isEmpty() ? u8("收款人\t金额\t备注") : u8("收款人\t金额\t月");
    const QString file = m_files.filePath(QStringLiteral("bad.txt"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((header + u8("\nA01\t5\t1\n") + row + u8("\nA01\t6\t1\n")).toUtf8());
    }
    const QString pdf = m_files.filePath(QStringLiteral("bad.pdf"));
    // Asking for a PDF output lets the test check afterwards that no file was written.
    const Run r = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                          QStringLiteral("--values"), file, QStringLiteral("--pdf"), pdf});
    QCOMPARE(r.exitCode, 1);
    const QString where =
        row.isEmpty() ? u8("第 1 行（表头），列“备注”") : u8("第 3 行，设置项“%1”").arg(item);
    // Each error is reported as the file path, a space, and then the place.
    QVERIFY2(r.err.contains(file + u8(" ") + where), qPrintable(r.err));
    QCOMPARE(r.err.count(file + u8(" 第 ")), 1); // the good rows are not reported
    QVERIFY(!QFile::exists(pdf));
    // No partial .part file is left either, even though the good rows came before the bad one.
    QVERIFY(!QFile::exists(pdf + QStringLiteral(".part")));
}

void TestCommandLine::pdfPagesCarryTheTemplatesGeometry() {
    // The page check needs pdftotext's -bbox output, so the test is skipped where the tool is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        SKIP_WITHOUT_PRINTING_TOOLS("pdftotext is not installed");
    importCheque(m_home->path());
    const QString pdf = m_files.filePath(u8("三张.pdf"));
    // Three rows give three pages, one per bill, each with its own purpose text.
    const Run r = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                          QStringLiteral("--values"), QStringLiteral("-"), QStringLiteral("--pdf"), pdf},
                         u8("用途\t金额\nAAA\t1\nBBB\t2\nCCC\t3\n").toUtf8());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QProcess info;
    info.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(info.waitForFinished());
    const QString bbox = QString::fromUtf8(info.readAllStandardOutput());
    QCOMPARE(bbox.count(QStringLiteral("<page ")), 3);
    // 240 x 80 mm pages (680.3 x 226.8 points; the writer keeps whole points).
    const QRegularExpression pageSize(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    for (auto it = pageSize.globalMatch(bbox); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // 2400 × 72 / 254 = 680.3 and 800 × 72 / 254 = 226.8 points. A tolerance of one point
        // covers the writer's rounding to whole points.
        QVERIFY2(qAbs(m.captured(1).toDouble() - 2400 * 72 / 254.0) < 1.0, qPrintable(m.captured(0)));
        QVERIFY2(qAbs(m.captured(2).toDouble() - 800 * 72 / 254.0) < 1.0, qPrintable(m.captured(0)));
    }

    // The box of the purpose at 96 dpi on screen, one pixel out, scaled to 600 dpi and moved by
    // the margins; the text sits in its top-left corner.
    const int screenLeft = 96 * kPurposeX / 254 - 1;
    // Integer division truncates: 96 × 300 / 254 = 113, minus 1 is 112 screen pixels left; 96 ×
    // 500 / 254 = 188, minus 1 is 187 pixels top.
    const int screenTop = 96 * kPurposeY / 254 - 1;
    // Left: 600 × 112 / 96 = 700 dots, plus 600 × 50 / 254 = 118, gives 818 dots = 98.16 points.
    // Top: 600 × 187 / 96 = 1168, plus 600 × 30 / 254 = 70, gives 1238 dots = 148.56 points.
    const double left = (600 * screenLeft / 96 + 600 * kLeftMargin / 254) * 72.0 / 600;
    const double top = (600 * screenTop / 96 + 600 * kTopMargin / 254) * 72.0 / 600;
    const QList<PdfPages::Word> words = PdfPages::words(pdf);
    for (const char* text : {"AAA", "BBB", "CCC"}) {
        const QRectF box = PdfPages::find(words, QString::fromLatin1(text));
        QVERIFY2(!box.isEmpty(), text);
        QVERIFY2(qAbs(box.left() - left) < 1.0,
                 qPrintable(QStringLiteral("%1 at %2, not %3").arg(text).arg(box.left()).arg(left)));
        // The left edge is checked to within one point; the top may lie up to 10 points below the
        // expected line.
        QVERIFY2(box.top() >= top - 1.0 && box.top() < top + 10.0,
                 qPrintable(QStringLiteral("%1 top %2").arg(text).arg(box.top())));
    }
}

void TestCommandLine::printerRunRecordsConsecutiveNumbers() {
    importCheque(m_home->path());
    QProcess lp;
    // lpstat -p exits with a non-zero code when the queue does not exist, and then the test is
    // skipped.
    lp.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), QStringLiteral("BillPDF")});
    if (!lp.waitForFinished() || lp.exitCode() != 0)
        SKIP_WITHOUT_PRINTING_TOOLS("the CUPS queue BillPDF is missing (scripts/start-cups.sh)");
    // The PDFs already in the queue's output folder are recorded, so only new ones count at the
    // end.
    const QDir out(QDir::homePath() + QStringLiteral("/PDF"));
    const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Row 2 carries No.0007 itself; row 3 leaves 编号 empty, so it takes No.0008.
    const Run r = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                          QStringLiteral("--values"), QStringLiteral("-"), QStringLiteral("--printer"),
                          QStringLiteral("BillPDF")},
                         u8("金额\t编号\n100\tNo.0007\n250.5\t\n").toUtf8());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u8("第 3 行已打印")), qPrintable(r.err));

    const Run h = tarvel({QStringLiteral("history"), QStringLiteral("--bill"), u8("支票/测试支票"),
                          QStringLiteral("--from"), today, QStringLiteral("--to"), today});
    QVERIFY2(h.exitCode == 0, qPrintable(h.err));
    const QStringList lines = h.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(h.out));
    const QStringList header = lines.at(0).split(QLatin1Char('\t'));
    // Columns are found by name, so the test does not depend on the history's column order; it
    // only needs 编号 and 金额 not to be the first column.
    const int number = int(header.indexOf(u8("编号")));
    const int amount = int(header.indexOf(u8("金额")));
    QVERIFY(number > 0 && amount > 0);
    QCOMPARE(lines.at(1).split(QLatin1Char('\t')).at(number), QStringLiteral("No.0007"));
    QCOMPARE(lines.at(2).split(QLatin1Char('\t')).at(number), QStringLiteral("No.0008"));
    QCOMPARE(lines.at(2).split(QLatin1Char('\t')).at(amount), u8("￥250.50"));
    // The totals row: 100 + 250.50 = 350.50.
    QVERIFY2(lines.at(3).startsWith(u8("合计")) && lines.at(3).contains(QStringLiteral("350.50")),
             qPrintable(h.out));
    // Who printed each record, where and on which printer and job, follows the items.
    const int printedBy = int(header.indexOf(u8("操作员")));
    // Five print-record columns follow one another, starting at 操作员.
    QCOMPARE(header.mid(printedBy, 5),
             (QStringList{u8("操作员"), u8("计算机"), u8("打印机"), u8("打印任务"), u8("纸号")}));
    for (int row = 1; row <= 2; ++row) {
        const QStringList cells = lines.at(row).split(QLatin1Char('\t'));
        // For each record: the operator is not empty, the computer is this host, the printer is
        // BillPDF and the job id is positive.
        QVERIFY2(!cells.at(printedBy).isEmpty() && cells.at(printedBy + 1) == QSysInfo::machineHostName() &&
                     cells.at(printedBy + 2) == QStringLiteral("BillPDF") &&
                     cells.at(printedBy + 3).toInt() > 0,
                 qPrintable(lines.at(row)));
    }

    // The query's export is the same list.
    const QString xlsx = m_files.filePath(QStringLiteral("query.xlsx"));
    // --xlsx writes the same query into a workbook instead of printing it.
    QCOMPARE(tarvel({QStringLiteral("history"), QStringLiteral("--bill"), u8("支票/测试支票"),
                     QStringLiteral("--from"), today, QStringLiteral("--to"), today, QStringLiteral("--xlsx"),
                     xlsx})
                 .exitCode,
             0);
    const SheetTexts sheet = SpreadsheetReader::readActiveSheet(xlsx);
    // The export has as many rows as the listing, header and totals included.
    QCOMPARE(sheet.rows.size(), lines.size());
    for (int row = 0; row < lines.size(); ++row) {
        QStringList cells = sheet.rows.at(row);
        // Short sheet rows are padded with empty cells up to the listing's width minus its first
        // column before the texts are compared.
        while (cells.size() < header.size() - 1)
            cells << QString();
        // section(…, 1) drops the listing's first column, which the sheet does not have.
        QCOMPARE(cells.join(QLatin1Char('\t')), lines.at(row).section(QLatin1Char('\t'), 1));
    }

    // A spoiled cheque is voided: still listed, with its reason, and out of the totals.
    QCOMPARE(tarvel({QStringLiteral("void"), QStringLiteral("--bill"), u8("支票/测试支票"),
                     QStringLiteral("--number"), QStringLiteral("1"), QStringLiteral("--reason"), u8("卡纸")})
                 .exitCode,
             0);
    // There is no record 9, so voiding it fails with 1.
    QCOMPARE(tarvel({QStringLiteral("void"), QStringLiteral("--bill"), u8("支票/测试支票"),
                     QStringLiteral("--number"), QStringLiteral("9"), QStringLiteral("--reason"), u8("卡纸")})
                 .exitCode,
             1);
    const Run v = tarvel({QStringLiteral("history"), QStringLiteral("--bill"), u8("支票/测试支票"),
                          QStringLiteral("--from"), today, QStringLiteral("--to"), today});
    const QStringList voided = v.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(voided.at(0).endsWith(u8("作废\t作废原因")), qPrintable(v.out));
    QVERIFY2(voided.at(1).endsWith(u8("作废\t卡纸")), qPrintable(v.out));
    // With No.0007 voided, the total is the 250.50 of No.0008 alone.
    QVERIFY2(voided.at(3).contains(QStringLiteral("250.50")) &&
                 !voided.at(3).contains(QStringLiteral("350.50")),
             qPrintable(v.out));

    // Both jobs reached the queue.
    QVERIFY(!PdfPages::awaitCupsPdf(out, before, u8("打印票据：支票/测试支票"), 60000).isEmpty());
}

void TestCommandLine::refusedJobsAreNotRecordedAndWaitFollowsTheJobs() {
    importCheque(m_home->path());
    CupsPrinting cups;
    const QStringList printers = cups.printers();
    // Three queues are needed: one that accepts jobs, one that refuses every job, and one that
    // holds its jobs.
    for (const char* queue : {"BillPDF", "BillPDFRefusing", "BillPDFPaused"})
        if (!printers.contains(QString::fromLatin1(queue)))
            SKIP_WITHOUT_PRINTING_TOOLS("the CUPS test queues are missing (scripts/start-cups.sh)");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // --wait keeps the command running until the queue has finished or dropped each of its jobs.
    const auto printTo = [&](const QString& printer) {
        return QStringList{QStringLiteral("print"),
                           QStringLiteral("--bill"),
                           u8("支票/测试支票"),
                           QStringLiteral("--values"),
                           QStringLiteral("-"),
                           QStringLiteral("--printer"),
                           printer,
                           QStringLiteral("--wait")};
    };
    const QByteArray rows = u8("金额\t编号\n100\tNo.0007\n").toUtf8();
    const auto history = [&] {
        return tarvel({QStringLiteral("history"), QStringLiteral("--bill"), u8("支票/测试支票"),
                       QStringLiteral("--from"), today, QStringLiteral("--to"), today})
            .out;
    };

    // Refused by the queue: exit 1 with CUPS's reason, no record, no number taken.
    const Run refused = tarvel(printTo(QStringLiteral("BillPDFRefusing")), rows);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(
        refused.err.contains(u8("打印机“BillPDFRefusing”拒绝了打印任务：打印机不接受新的打印任务（测试队列："
                                "拒绝一切任务）")) &&
            refused.err.contains(u8("没有打印任何票据")),
        qPrintable(refused.err));
    // No record of No.0007, so the accepted run below can take that number again.
    QVERIFY2(!history().contains(QStringLiteral("No.0007")), qPrintable(history()));

    // Accepted and waited for: the first record, the job completed.
    const Run printed = tarvel(printTo(QStringLiteral("BillPDF")), rows);
    QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
    // With --wait, the command reports that all jobs completed before it exits with 0.
    QVERIFY2(printed.err.contains(u8("打印任务都已打印完成")), qPrintable(printed.err));
    QVERIFY2(history().contains(QStringLiteral("No.0007")), qPrintable(history()));

    // A job cancelled in the queue while the command waits: exit 1 naming its row.
    QList<int> before;
    // Job ids already in the held queue are remembered, so the new job can be told apart.
    for (const PrintJobEntry& e : cups.jobs(QStringLiteral("BillPDFPaused")))
        before << e.id;
    QProcess waiting;
    waiting.start(m_bin, QStringList{QStringLiteral("--home"), m_home->path()} +
                             printTo(QStringLiteral("BillPDFPaused")));
    QVERIFY(waiting.waitForStarted());
    // The process is driven here rather than through tarvel(), which would block until the command
    // ends; this command stays waiting on the held job.
    waiting.write(u8("金额\n300\n").toUtf8());
    waiting.closeWriteChannel();
    int job = 0;
    // The lambda runs on every retry and keeps the highest new job id whose title names this bill.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const PrintJobEntry& e : cups.jobs(QStringLiteral("BillPDFPaused")))
                if (!before.contains(e.id) && e.title.startsWith(u8("打印票据：支票/测试支票（第")))
                    job = std::max(job, e.id);
            return job > 0;
        }(),
        30000);
    // Another half second shows that the command is still waiting on the job, not already
    // finished.
    QTest::qWait(500);
    QCOMPARE(waiting.state(), QProcess::Running);
    // Cancelling the job in the queue is what ends the waiting command.
    QCOMPARE(QProcess::execute(QStringLiteral("cancel"), {QString::number(job)}), 0);
    QVERIFY(waiting.waitForFinished(30000));
    const QString err = QString::fromUtf8(waiting.readAllStandardError());
    QCOMPARE(waiting.exitCode(), 1);
    QVERIFY2(err.contains(u8("第 2 行（打印任务 %1：已取消）").arg(job)), qPrintable(err));
}

// A print killed at each of its steps: the next start settles it against the CUPS queue, so that
// a bill that reached the printer has its history row and no number goes on two papers.
void TestCommandLine::printsKilledAtEveryStepAreSettledAtTheNextStart() {
    // Each step below kills a print, and the next reconcile run settles it against the queue.
    importCheque(m_home->path());
    // The queue is needed both for the killed prints and for settling them afterwards.
    if (!CupsPrinting().printers().contains(QStringLiteral("BillPDF")))
        SKIP_WITHOUT_PRINTING_TOOLS("the CUPS queue BillPDF is missing (scripts/start-cups.sh)");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const auto history = [&] {
        const Run h = tarvel({QStringLiteral("history"), QStringLiteral("--bill"), u8("支票/测试支票"),
                              QStringLiteral("--from"), today, QStringLiteral("--to"), today});
        QStringList numbers;
        const QStringList lines = h.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int column =
            lines.isEmpty() ? -1 : int(lines.at(0).split(QLatin1Char('\t')).indexOf(u8("编号")));
        for (const QString& line : lines.mid(1))
            if (!line.startsWith(u8("合计")))
                numbers << line.split(QLatin1Char('\t')).value(column);
        return numbers;
    };
    const auto settled = [&] {
        // A job still in the queue is settled once it has printed.
        for (int i = 0; i < 60; ++i) {
            // Tries up to 60 times, half a second apart, while reconcile still reports a job in
            // the queue. If it never stops reporting one, the empty Run with exit -1 fails the
            // check.
            const Run r = tarvel({QStringLiteral("reconcile")});
            if (!r.err.contains(u8("仍在打印队列中")))
                return r;
            QTest::qWait(500);
        }
        return Run{};
    };
    struct Step {
        const char* name;
        bool printed; // the job reached the printer before the kill
    };
    QStringList expected;
    // Each step prints its own number, starting at No.0007, so the history shows which steps left
    // a record.
    int next = 7;
    // The steps follow the order a print goes through. The first two are killed before any job
    // reaches the printer, so their numbers must never appear.
    for (const Step step : {Step{"reserving", false}, Step{"reserved", false}, Step{"submitted", true},
                            Step{"job-recorded", true}, Step{"accepted", true}}) {
        // QProcess passes this environment on to the program, which stops itself at the named
        // step.
        qputenv("TARVEL_TEST_KILL_AT", step.name);
        // arg(next, 4, 10, '0') pads the number to four digits, so 7 becomes No.0007.
        const Run killed = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                                   QStringLiteral("--values"), QStringLiteral("-"),
                                   QStringLiteral("--printer"), QStringLiteral("BillPDF")},
                                  u8("金额\t编号\n100\tNo.%1\n").arg(next, 4, 10, QLatin1Char('0')).toUtf8());
        qunsetenv("TARVEL_TEST_KILL_AT");
        // The program must end abnormally, which tarvel() reports as -1.
        QVERIFY2(killed.exitCode == -1, step.name);
        const Run r = settled();
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        if (step.printed) {
            // A job that reached the printer is recorded late by reconcile (现已补记), and its number
            // joins the expected history.
            QVERIFY2(r.err.contains(u8("现已补记")), qPrintable(QString::fromLatin1(step.name) + r.err));
            expected << QStringLiteral("No.%1").arg(next, 4, 10, QLatin1Char('0'));
        }
        // The history is checked after every step, so a missing or extra number is pinned to the
        // step that caused it.
        QCOMPARE(history(), expected);
        ++next;
    }
    // Nothing is left to settle, and the next print takes the next number.
    const Run listed = tarvel({QStringLiteral("reconcile")});
    // A single line of output once nothing is left to settle.
    QCOMPARE(listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
    const Run printed = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                                QStringLiteral("--values"), QStringLiteral("-"), QStringLiteral("--printer"),
                                QStringLiteral("BillPDF")},
                               u8("金额\n100\n").toUtf8());
    QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
    // After the five steps next is 12, so the plain print takes No.0012.
    expected << QStringLiteral("No.%1").arg(next, 4, 10, QLatin1Char('0'));
    QCOMPARE(history(), expected);
}

// A book of 25 leaves: three prints, one of them voided and printed again on a leaf further on
// (the one passed over is skipped), a leaf written by hand; the register and the day's check add
// up, and the audit log finds an entry edited behind the program's back.
void TestCommandLine::blankLeavesFollowPrintsVoidsAndSkipsAndTheAuditChainHolds() {
    importCheque(m_home->path());
    if (!CupsPrinting().printers().contains(QStringLiteral("BillPDF")))
        SKIP_WITHOUT_PRINTING_TOOLS("the CUPS queue BillPDF is missing (scripts/start-cups.sh)");
    const QString bill = u8("支票/测试支票");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Logs the command and its stderr when it fails, but leaves the checking to the caller.
    const auto ok = [&](const QStringList& args, const QByteArray& input = {}) {
        const Run r = tarvel(args, input);
        if (r.exitCode != 0)
            qWarning("%s", qPrintable(args.join(QLatin1Char(' ')) + QLatin1Char('\n') + r.err));
        return r;
    };
    // The book covers leaves 00012001 to 00012025 of account 6222001.
    QCOMPARE(ok({QStringLiteral("books"), QStringLiteral("add"), QStringLiteral("--bill"), bill,
                 QStringLiteral("--account"), QStringLiteral("6222001"), QStringLiteral("--first"),
                 QStringLiteral("00012001"), QStringLiteral("--count"), QStringLiteral("25")})
                 .exitCode,
             0);
    const QStringList print{QStringLiteral("print"),    QStringLiteral("--bill"), bill,
                            QStringLiteral("--values"), QStringLiteral("-"),      QStringLiteral("--printer"),
                            QStringLiteral("BillPDF")};
    // The three bills take leaves 00012001, 00012002 and 00012003.
    QCOMPARE(ok(print, u8("金额\n100\n200\n300\n").toUtf8()).exitCode, 0);
    // Record 2 is the 200 on leaf 00012002, and it is voided here.
    QCOMPARE(ok({QStringLiteral("void"), QStringLiteral("--bill"), bill, QStringLiteral("--number"),
                 QStringLiteral("2"), QStringLiteral("--reason"), u8("卡纸")})
                 .exitCode,
             0);
    // The reprint goes on --leaf 00012005, so 00012004 is passed over and marked 跳过.
    QCOMPARE(ok(print + QStringList{QStringLiteral("--leaf"), QStringLiteral("00012005")},
                u8("金额\n200\n").toUtf8())
                 .exitCode,
             0);
    // Leaf 00012006 is recorded as written by hand for 50.50 to 甲公司.
    QCOMPARE(
        ok({QStringLiteral("books"), QStringLiteral("handwritten"), QStringLiteral("--bill"), bill,
            QStringLiteral("--leaf"), QStringLiteral("00012006"), QStringLiteral("--payee"), u8("甲公司"),
            QStringLiteral("--amount"), QStringLiteral("50.5"), QStringLiteral("--date"), today})
            .exitCode,
        0);
    // A leaf already used cannot be marked again.
    QCOMPARE(tarvel({QStringLiteral("books"), QStringLiteral("lost"), QStringLiteral("--bill"), bill,
                     QStringLiteral("--leaf"), QStringLiteral("00012001"), QStringLiteral("--reason"),
                     u8("找不到")})
                 .exitCode,
             1);

    const Run leaves =
        ok({QStringLiteral("books"), QStringLiteral("leaves"), QStringLiteral("--bill"), bill});
    QHash<QString, QString> state;
    QHash<QString, int> counts;
    // mid(1) skips the header; each line starts with the leaf, followed by its state.
    for (const QString& line : leaves.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        state.insert(f.at(0), f.at(1));
        ++counts[f.at(1)];
    }
    QCOMPARE(state.value(QStringLiteral("00012001")), u8("已开出"));
    QCOMPARE(state.value(QStringLiteral("00012002")), u8("作废"));
    QCOMPARE(state.value(QStringLiteral("00012004")), u8("跳过"));
    QCOMPARE(state.value(QStringLiteral("00012005")), u8("已开出"));
    QCOMPARE(state.value(QStringLiteral("00012006")), u8("手工开出"));
    // 25 leaves minus 00012001 to 00012006 leaves 19 unused, 00012007 to 00012025.
    QCOMPARE(counts.value(u8("未用")), 19);

    const QString workbook = m_files.filePath(QStringLiteral("check.xlsx"));
    const Run check = ok({QStringLiteral("books"), QStringLiteral("reconcile"), QStringLiteral("--bill"),
                          bill, QStringLiteral("--from"), today, QStringLiteral("--to"), today,
                          QStringLiteral("--xlsx"), workbook});
    QCOMPARE(check.exitCode, 0);
    QStringList sheet;
    for (const QStringList& row : SpreadsheetReader::readActiveSheet(workbook).rows)
        sheet << row.join(QLatin1Char('|'));
    // Each row's cells are joined with '|' so the rows can be compared as text.
    QVERIFY2(sheet.contains(u8("未用|19|00012007 至 00012025")) &&
                 sheet.contains(u8("合计|25|与票据本张数相符")),
             qPrintable(sheet.join(QLatin1Char('\n'))));
    // 3 printed (00012001, 00012003, 00012005) + 1 voided + 1 skipped + 1 by hand + 19 unused =
    // 25.
    QVERIFY2(check.out.contains(u8("已开出 3，作废 1，跳过 1，手工开出 1，遗失 0，未用 19")),
             qPrintable(check.out));
    // 100 + 300 + 200 printed and standing, 50.50 by hand; the voided 200 is not counted.
    QVERIFY2(check.out.contains(u8("合计 人民币 ￥650.50")), qPrintable(check.out));

    // Every print names its operator, computer, printer and leaf; the chain holds until an entry is
    // edited with another tool.
    const Run audit = ok({QStringLiteral("audit"), QStringLiteral("list")});
    // The audit entries name the printer and the leaf of the reprint.
    QVERIFY2(audit.out.contains(u8("打印机“BillPDF”")) && audit.out.contains(u8("纸号 00012005")),
             qPrintable(audit.out));
    QCOMPARE(ok({QStringLiteral("audit"), QStringLiteral("verify")}).exitCode, 0);
    {
        // A separate named connection, opened outside the program, edits audit entry 3 directly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(m_home->filePath(u8("DataBase/支票软件.mdb")));
        QVERIFY(db.open());
        QSqlQuery edit(db);
        QVERIFY(edit.exec(u8("UPDATE \"审计日志\" SET \"详情\" = '改过' WHERE \"ID\" = 3")));
        db.close();
    }
    // The connection is closed and its QSqlDatabase object has gone out of scope before
    // removeDatabase, as Qt requires.
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    const Run broken = tarvel({QStringLiteral("audit"), QStringLiteral("verify")});
    // After the edit, verify fails with 1 and names entry 3.
    QCOMPARE(broken.exitCode, 1);
    QVERIFY2(broken.err.contains(u8("第 3 条记录")), qPrintable(broken.err));
}

void TestCommandLine::backupRoundTripIntoAnEmptyFolder() {
    importCheque(m_home->path());
    addUnits(m_home->path());
    const QString backup = m_files.filePath(QStringLiteral("nightly.SBF"));
    // Writes the whole test folder to a single .SBF file.
    Run r = tarvel({QStringLiteral("backup"), QStringLiteral("export"), backup});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QTemporaryDir empty;
    // The backup is imported into an empty folder chosen with --home.
    r = tarvel({QStringLiteral("backup"), QStringLiteral("import"), backup}, {}, empty.path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The bill lists of the two folders must match exactly.
    QCOMPARE(tarvel({QStringLiteral("bills")}, {}, empty.path()).out, tarvel({QStringLiteral("bills")}).out);
    // The units came along: a code finds its unit in the new folder.
    r = tarvel({QStringLiteral("print"), QStringLiteral("--bill"), u8("支票/测试支票"),
                QStringLiteral("--values"), QStringLiteral("-"), QStringLiteral("--dry-run")},
               u8("收款人\na01\n").toUtf8(), empty.path());
    // a01 finds 甲公司 and its account in the new folder, so the units came along.
    QVERIFY2(r.exitCode == 0 && r.out.contains(u8("甲公司\t6222001")), qPrintable(r.out + r.err));

    // A damaged backup changes nothing.
    QFile damaged(m_files.filePath(QStringLiteral("damaged.SBF")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Text that is not a backup; the import must refuse it.
    damaged.write("B0.002 not a backup");
    damaged.close();
    r = tarvel({QStringLiteral("backup"), QStringLiteral("import"), damaged.fileName()}, {}, empty.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(damaged.fileName()), qPrintable(r.err));
    // Still only the bill from the good import: the damaged file left the folder as it was.
    QCOMPARE(tarvel({QStringLiteral("bills")}, {}, empty.path()).out.count(QLatin1Char('\n')), 1);
}

void TestCommandLine::refusesWhileTheWindowsHoldTheFolder() {
    QProcess windows;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the windows run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    windows.setProcessEnvironment(env);
    // No command, so the program opens its windows on the same folder.
    windows.start(m_bin, {QStringLiteral("--home"), m_home->path(), QStringLiteral("--no-splash")});
    QVERIFY(windows.waitForStarted());
    const QString lock = m_home->filePath(u8("Tarvel智能票据打印.lock"));
    // Waiting for the lock file means the check below runs only once the windows hold the folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 30000);

    const Run r = tarvel({QStringLiteral("bills")});
    // While the lock is held the command refuses with 1.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u8("正被程序的窗口")), qPrintable(r.err));

    windows.terminate();
    QVERIFY(windows.waitForFinished(30000));
    // Once the windows have ended, the same command works again.
    QCOMPARE(tarvel({QStringLiteral("bills")}).exitCode, 0);
}

// A main without a GUI: the test only drives processes and never needs a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
