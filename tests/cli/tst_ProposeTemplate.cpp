/*
 * Runs the command-line program named by the TARVEL_BIN environment variable as a child process
 * and checks what propose-template writes and how it exits. Each run gets the private home folder
 * m_home through --home. Scans, definition files and reports go to m_files. Both folders live as
 * long as the test object, so the two tests share them. The first test draws a form, proposes a
 * template, reads the tab-separated report, then loads the written definition through the define
 * database to compare page size and items. The second checks exit code 1 for a page without lines
 * or a missing scan, and code 2 for bad arguments.
 */
#include "store/BillStore.h"
#include "store/Database.h"
#include "support/DrawnForm.h"
#include "support/TempAppFolder.h"
#include "templates/BillDefineFile.h"
#include "templates/ItemType.h"
#include "templates/TemplateStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// tarvel propose-template: a scan becomes a definition file with its picture and proposed items,
// and a report of one row per item.
class TestProposeTemplate : public QObject {
    Q_OBJECT
private slots:
    void writesDefinitionAndReport();
    void refusesAPageWithoutLinesAndBadUsage();

private:
    struct Run {
        int exitCode = -1;
        QString err;
    };
    // Puts --home and m_home before the test's own arguments and waits up to 300000 ms. A crash or
    // abnormal end is reported as -1, so it can never pass as success (0), a refused run (1) or
    // bad usage (2). Standard error is kept for the failure messages.
    Run tarvel(const QStringList& args) {
        QProcess p;
        p.start(qEnvironmentVariable("TARVEL_BIN"),
                QStringList{QStringLiteral("--home"), m_home.path()} + args);
        p.waitForFinished(300000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }
    QTemporaryDir m_home;
    QTemporaryDir m_files;
};

void TestProposeTemplate::writesDefinitionAndReport() {
    const QString scan = m_files.filePath(QStringLiteral("支票.bmp"));
    // This scan carries no resolution in its file. The run below passes --paper 230x100 with it,
    // unlike the blank scan of the second test.
    QVERIFY(DrawnForm::saveWithoutResolution(DrawnForm::draw(200, -1.0, true).image, scan));
    const QString bdf = m_files.filePath(QStringLiteral("支票.BDF"));
    const QString tsv = m_files.filePath(QStringLiteral("items.tsv"));
    const Run r =
        tarvel({QStringLiteral("propose-template"), scan, QStringLiteral("--paper"),
                QStringLiteral("230x100"), QStringLiteral("--out"), bdf, QStringLiteral("--report"), tsv});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QFile report(tsv);
    QVERIFY(report.open(QIODevice::ReadOnly));
    // Empty pieces are dropped, so a trailing newline adds no row. The 11 rows match the 11 items
    // loaded back below, so the report has no header row.
    const QStringList rows = QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 11);
    // A row that starts with the item name 金额, a tab, the AmountGrid type name and another tab
    // finds the amount grid wherever it sits in the report.
    const QString grid =
        QStringLiteral("金额\t%1\t").arg(ItemTypes::name(ItemTypes::index(ItemType::AmountGrid)));
    const auto gridRow =
        std::find_if(rows.cbegin(), rows.cend(), [&](const QString& row) { return row.startsWith(grid); });
    QVERIFY2(gridRow != rows.cend(), qPrintable(rows.join(QLatin1Char('\n'))));
    const QStringList fields = gridRow->split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 7);
    // Field 2 must be within 5 of 1450. Field 4 must be within 5 of the drawn grid's width, its
    // cell count times its pitch in tenths.
    QVERIFY(std::abs(fields.at(2).toInt() - 1450) <= 5);
    QVERIFY(std::abs(fields.at(4).toInt() - DrawnForm::GridCells * DrawnForm::GridPitchTenths) <= 5);

    // The file reads back into a working template with the picture's size and the items.
    TempAppFolder folder;
    // TempAppFolder gives the reading its own application folder. read() loads the file into the
    // define database, and the working page and item tables are then queried from it.
    QVERIFY(BillDefineFile::isIntact(bdf));
    QString error;
    QVERIFY2(BillDefineFile::read(bdf, &error), qPrintable(error));
    const QSqlDatabase def = Database::get(Db::Define);
    const PageParameters page = readPageRow(def, BillStore::workingPageTable());
    // Page width and length must match the drawn form's size in tenths, within 1.
    QVERIFY(std::abs(page.width - DrawnForm::WidthTenths) <= 1);
    QVERIFY(std::abs(page.length - DrawnForm::HeightTenths) <= 1);
    // pictureFormat is opened here as a file path. A non-empty file shows the scan's picture went
    // into the template.
    QVERIFY(QFileInfo(page.pictureFormat).size() > 0);
    auto tpl = std::make_unique<BillTemplate>();
    LoadTemplateItems(def, BillStore::workingItemTable(), *tpl);
    QCOMPARE(tpl->count(), 11);
    QCOMPARE(tpl->items[tpl->indexOfName(QStringLiteral("金额"))].type, ItemType::AmountGrid);
}

void TestProposeTemplate::refusesAPageWithoutLinesAndBadUsage() {
    // A uniform light grey page with a resolution set. No --paper is passed for it, so the run can
    // only fail for lack of lines.
    QImage blank(1600, 800, QImage::Format_Grayscale8);
    blank.fill(250);
    blank.setDotsPerMeterX(7874);
    blank.setDotsPerMeterY(7874);
    const QString scan = m_files.filePath(QStringLiteral("blank.png"));
    QVERIFY(blank.save(scan));
    const QString bdf = m_files.filePath(QStringLiteral("blank.BDF"));
    Run r = tarvel({QStringLiteral("propose-template"), scan, QStringLiteral("--out"), bdf});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("没有找到表格线")), qPrintable(r.err));
    // A refused proposal leaves no definition file behind.
    QVERIFY(!QFileInfo::exists(bdf));

    // A scan that is not there is named once.
    const QString missing = m_files.filePath(QStringLiteral("无此扫描件.png"));
    r = tarvel({QStringLiteral("propose-template"), missing, QStringLiteral("--out"), bdf});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("找不到图像文件 ") + missing), qPrintable(r.err));
    // The missing path must appear in standard error exactly once, inside the not-found message.
    QCOMPARE(r.err.count(missing), 1);

    // A4 as the paper size, and a call without --out, both give exit code 2, which sets bad usage
    // apart from the code 1 of refused runs.
    r = tarvel({QStringLiteral("propose-template"), scan, QStringLiteral("--paper"), QStringLiteral("A4"),
                QStringLiteral("--out"), bdf});
    QCOMPARE(r.exitCode, 2);
    r = tarvel({QStringLiteral("propose-template"), scan});
    QCOMPARE(r.exitCode, 2);
}

QTEST_MAIN(TestProposeTemplate)
#include "tst_ProposeTemplate.moc"
