// Printing a data file to PDF: `tarvel print --values X.xlsx --pdf` run as a process on the practice
// cheque, against a bare QPdfWriter program (this one, started with --floor) that draws the same
// texts with the same fonts at the same places on pages of the same size. The floor is handed the
// texts ready made, so the ratio holds everything the program does on top of drawing: starting,
// opening the store, reading the workbook through the helper, filling every row and looking up its
// codes. Rows of 100, 1,000 and 10,000 against 10 and 10,000 business units: a row should cost the
// same whatever the number of reference records.
// Run on demand: cmake --build build --target bench_print && build/bin/bench_print [repeats [rows...]]

#include "BenchTable.h"
#include "exchange/SampleCheque.h"
#include "issuing/BatchPrint.h"
#include "issuing/BillPrint.h"
#include "issuing/PrintFilledBill.h"
#include "platform/Fonts.h"
#include "platform/SpreadsheetWriter.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"
#include "templates/CheckPrintDefine.h"
#include "templates/RenderEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

QString binPath(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

QString unescaped(const QString& field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == QLatin1Char('\\') && i + 1 < field.size()) {
            const QChar c = field.at(++i);
            out += c == QLatin1Char('t') ? QLatin1Char('\t') : c == QLatin1Char('n') ? QLatin1Char('\n') : c;
        } else {
            out += field.at(i);
        }
    }
    return out;
}

// The floor: a page size in 0.1 mm, the fonts, then one line per text ("font x y text") with an
// empty line between pages; drawn at the resolution of the program's PDF pages.
int drawFloor(const QString& layout, const QString& out) {
    QFile in(layout);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QTextStream text(&in);
    const QStringList size = text.readLine().split(QLatin1Char(' '));
    const int fontCount = text.readLine().toInt();
    QList<QFont> fonts;
    for (int f = 0; f < fontCount; ++f) {
        QFont font;
        font.fromString(text.readLine());
        fonts << font;
    }
    QPdfWriter pdf(out);
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QSizeF(size.value(0).toDouble() / 10, size.value(1).toDouble() / 10),
                              QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF());
    QPainter painter(&pdf);
    painter.setPen(Qt::black);
    bool first = true;
    while (!text.atEnd()) {
        const QString line = text.readLine();
        if (line.isEmpty()) {
            if (!first)
                pdf.newPage();
            first = false;
            continue;
        }
        const QStringList f = line.split(QLatin1Char('\t'));
        painter.setFont(fonts.value(f.value(0).toInt()));
        painter.drawText(QPointF(f.value(1).toDouble(), f.value(2).toDouble()), unescaped(f.value(3)));
    }
    return 0;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

struct Setup {
    TempAppFolder folder;
    QString billArg;
    QString values;
    QString layout;
};

// The practice cheque and `units` business units coded K00000, K00001, ...
void prepareStore(Setup& s, int units) {
    BillStore store;
    store.ensureBillTypeTable();
    SampleCheque::import(store, QStringLiteral(TARVEL_SAMPLE_BILL));
    s.billArg = SampleCheque::typeName() + QLatin1Char('/') + SampleCheque::billName();
    QSqlDatabase db = Database::get(Db::Bill);
    Sql::Transaction tx(db);
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO \"业务单位\" (\"单位名称\",\"银行帐号\",\"开户银行\",\"识别码\") "
                       "VALUES (?,?,?,?)"));
    for (int u = 0; u < units; ++u) {
        insert.addBindValue(QStringLiteral("业务单位%1有限公司").arg(u));
        insert.addBindValue(QStringLiteral("62220%1").arg(u, 11, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("练习银行第%1支行").arg(u % 97));
        insert.addBindValue(QStringLiteral("K%1").arg(u, 5, 10, QLatin1Char('0')));
        insert.exec();
    }
    tx.commit();
}

// Rows naming a payee by code, an amount, a purpose by code and a tick, spread over the units.
void writeValues(Setup& s, int rows, int units) {
    s.values = s.folder.file(QStringLiteral("values.xlsx"));
    SpreadsheetWriter w(s.values);
    w.addRow(
        {QStringLiteral("收款人"), QStringLiteral("金额"), QStringLiteral("用途"), QStringLiteral("转帐")});
    for (int r = 0; r < rows; ++r)
        w.addRow({QStringLiteral("k%1").arg(int(qint64(r) * 7919 % units), 5, 10, QLatin1Char('0')),
                  QStringLiteral("%1.%2").arg(100 + r * 37 % 900000).arg(r % 100, 2, 10, QLatin1Char('0')),
                  QStringLiteral("HK"), QStringLiteral("√")});
    w.save();
}

// The floor's texts: what the program's dry run says each page prints, placed and set in each
// printed item's box and font as the program's PDF pages have them.
bool writeLayout(Setup& s) {
    const Run dry =
        run(binPath(QStringLiteral("tarvel")),
            {QStringLiteral("--home"), s.folder.path(), QStringLiteral("print"), QStringLiteral("--bill"),
             s.billArg, QStringLiteral("--values"), s.values, QStringLiteral("--dry-run")});
    if (dry.exitCode != 0) {
        std::fprintf(stderr, "dry run failed: %s\n", dry.err.constData());
        return false;
    }
    BillStore store;
    store.reloadTypeNames();
    MainItemFlag entry;
    for (const MainItemFlag& e : store.billEntriesOfType(store.typeIndexOf(SampleCheque::typeName())))
        if (e.billName == SampleCheque::billName())
            entry = e;
    const BatchBill bill = BatchBill::load(entry, 96);
    CheckPrintDefine def = CheckPrintDefine::fromPage(bill.blank.page);
    def.dpiX = def.dpiY = 600;
    const PrintPlacement place = PlacementFor(def, 96);

    QList<int> printed;
    for (int i = 0; i < bill.blank.count(); ++i)
        if (bill.blank.items.at(i).printed)
            printed << i;
    s.layout = s.folder.file(QStringLiteral("layout.txt"));
    QFile file(s.layout);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << bill.blank.page.width << ' ' << bill.blank.page.length << '\n';
    QPdfWriter probe(s.folder.file(QStringLiteral("probe.pdf")));
    probe.setResolution(600);
    QList<QFont> fonts;
    QList<QPointF> at;
    {
        QPainter painter(&probe);
        for (int i : printed) {
            const TemplateItem& item = bill.blank.items.at(i);
            SetCanvasFont(painter, item.font);
            const QFont font = painter.font();
            const PixelRect r = PrintRect(item.box, place);
            fonts << font;
            at << QPointF(r.left, r.top + QFontMetricsF(font, &probe).ascent());
        }
    }
    out << fonts.size() << '\n';
    for (const QFont& f : std::as_const(fonts))
        out << f.toString() << '\n';
    const QList<QByteArray> lines = dry.out.split('\n');
    for (qsizetype l = 1; l < lines.size(); ++l) {
        if (lines.at(l).isEmpty())
            continue;
        out << '\n';
        const QStringList texts = QString::fromUtf8(lines.at(l)).split(QLatin1Char('\t'));
        for (qsizetype t = 0; t < texts.size() && t < printed.size(); ++t)
            if (!texts.at(t).isEmpty())
                out << t << '\t' << at.at(t).x() << '\t' << at.at(t).y() << '\t' << texts.at(t) << '\n';
    }
    return true;
}

void measure(int rows, int units, int repeats) {
    Setup s;
    prepareStore(s, units);
    writeValues(s, rows, units);
    if (!writeLayout(s))
        return;
    const QString program = s.folder.file(QStringLiteral("program.pdf"));
    const QString floor = s.folder.file(QStringLiteral("floor.pdf"));
    bool failed = false;
    const bench::Pair pair = bench::measurePairs(
        repeats,
        [&] {
            const Run r = run(binPath(QStringLiteral("tarvel")),
                              {QStringLiteral("--home"), s.folder.path(), QStringLiteral("print"),
                               QStringLiteral("--bill"), s.billArg, QStringLiteral("--values"), s.values,
                               QStringLiteral("--pdf"), program});
            if (r.exitCode != 0 && !failed) {
                failed = true;
                std::fprintf(stderr, "tarvel print failed: %s\n", r.err.constData());
            }
        },
        [&] {
            run(QCoreApplication::applicationFilePath(), {QStringLiteral("--floor"), s.layout, floor});
        });
    std::printf("  PDF sizes: program %lld KiB, floor %lld KiB\n", QFile(program).size() / 1024,
                QFile(floor).size() / 1024);
    bench::printRow(QStringLiteral("%1 rows to PDF, %2 business units").arg(rows).arg(units), pair);
}

} // namespace

int main(int argc, char** argv) {
    // Both the program and the floor draw without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Fonts::installSubstitutions();
    if (argc == 4 && qstrcmp(argv[1], "--floor") == 0)
        return drawFloor(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << std::max(1, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {100, 1000, 10000};
    bench::printHeader("Printing a data file to PDF, processes against a bare QPdfWriter (medians of pairs)");
    for (int rows : sizes)
        for (int units : {10, 10000})
            measure(rows, units, rows >= 10000 ? std::max(1, repeats / 3) : repeats);
    return 0;
}
