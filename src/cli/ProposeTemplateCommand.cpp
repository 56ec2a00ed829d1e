/*
 * Turns a scan of a blank bill into a bill definition file with a deskewed picture and proposed
 * items. The scan is analysed first, then the picture is saved to the temp directory and a page
 * row plus the proposed items are written into the working template tables, from which the
 * definition file is written. A guard object removes the picture and empties the working template
 * on every exit, including failures. An optional tab-separated report lists each proposed item
 * with its confidence.
 */
#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "platform/AppPaths.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "templates/BillDefineFile.h"
#include "templates/FormScanModule.h"
#include "templates/ItemType.h"
#include "templates/TemplateStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>

namespace {

// Both working tables are emptied in one transaction, so they are committed together.
void emptyWorkingTemplate() {
    const QSqlDatabase def = Database::get(Db::Define);
    Sql::Transaction tx(def);
    Sql::emptyTable(def, BillStore::workingPageTable());
    Sql::emptyTable(def, BillStore::workingItemTable());
    tx.commit();
}

// "230x100" in millimetres (x, X, × or *), as tenths.
QSize paperOf(const QString& text) {
    // Each side is a whole number with at most one decimal digit, so "230x100" gives 2300 by 1000
    // tenths and "230.5*99" gives 2305 by 990; compiled once and reused.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d)?)\\s*[xX×*]\\s*(\\d+(?:\\.\\d)?)\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        throw CommandError::usage(QStringLiteral("--paper 应写成 宽x高（毫米），例如 230x100：%1").arg(text));
    const QSize tenths(qRound(m.captured(1).toDouble() * 10), qRound(m.captured(2).toDouble() * 10));
    // The pattern allows zero, so "0x100" is refused here.
    if (tenths.width() <= 0 || tenths.height() <= 0)
        throw CommandError::usage(QStringLiteral("纸张尺寸必须大于 0：%1").arg(text));
    return tenths;
}

} // namespace

namespace Commands {

// Exactly one positional argument, the scan file.
int proposeTemplate(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("dpi"), QString(), QStringLiteral("N")},
           {QStringLiteral("paper"), QString(), QStringLiteral("WIDTHxHEIGHT")},
           {QStringLiteral("out"), QString(), QStringLiteral("FILE.BDF")},
           {QStringLiteral("report"), QString(), QStringLiteral("FILE.tsv")}},
          QStringLiteral(
              "用法：tarvel propose-template SCAN [--dpi N] [--paper 宽x高] --out FILE.BDF\n"
              "                                [--report FILE.tsv]\n"
              "识别空白票据的扫描件（PNG、JPEG、TIFF、BMP），把扶正的图片和建议的设置项写成票据定义文件。\n"
              "  --dpi N            扫描分辨率（默认：文件注明的分辨率）\n"
              "  --paper 宽x高      文件没有注明分辨率时的纸张尺寸，单位毫米，例如 230x100\n"
              "  --out FILE.BDF     写出的票据定义文件\n"
              "  --report FILE.tsv  每个设置项一行：名称、类型、横向位置、纵向位置、宽度、高度\n"
              "                     （0.1 毫米）、可信度，以制表符分隔"),
          1, 1);
    if (a.helpShown)
        return 0;
    const QString out = a.value(QStringLiteral("out"));
    // parse already refuses an empty value, so empty here means --out was not given.
    if (out.isEmpty())
        throw CommandError::usage(QStringLiteral("缺少 --out FILE.BDF"));
    FormScanOptions options;
    if (a.isSet(QStringLiteral("dpi"))) {
        bool ok = false;
        options.dpi = a.value(QStringLiteral("dpi")).toInt(&ok);
        // Both ends are allowed: 100 and 1200 pass, 99 or a non-number fails.
        if (!ok || options.dpi < 100 || options.dpi > 1200)
            throw CommandError::usage(
                QStringLiteral("--dpi 应是 100 到 1200 之间的整数：%1").arg(a.value(QStringLiteral("dpi"))));
    }
    if (a.isSet(QStringLiteral("paper")))
        options.paperTenths = paperOf(a.value(QStringLiteral("paper")));

    // Safe because parse required exactly one positional argument.
    const QString scanPath = a.positional.constFirst();
    FormScanResult result;
    try {
        result = FormScanModule::scanFile(scanPath, options);
    } catch (const FormScanError& e) {
        // Messages about the file itself name it already.
        throw CommandError::failure(
            e.message().contains(scanPath) ? e.message() : e.message() + QStringLiteral("：") + scanPath);
    }

    // The definition file is written from the working template, which is left empty afterwards.
    const QString picture = AppPaths::tmpDir() + QStringLiteral("扫描件.jpg");
    // The destructor runs on every way out of the command, including exceptions thrown below;
    // errors while emptying are swallowed because throwing from a destructor during unwinding
    // would end the program.
    struct Cleanup {
        QString picture;
        ~Cleanup() {
            QFile::remove(picture);
            try {
                emptyWorkingTemplate();
            } catch (...) {
            }
        }
    } cleanup{picture};
    // The saved picture becomes the page's picture file, so the definition file is written with
    // it.
    if (!result.picture.save(picture, "JPEG", 90))
        throw CommandError::failure(QStringLiteral("无法写入 %1").arg(picture));
    BillStore store;
    store.reloadTypeNames();
    PageParameters page;
    page.billName = QFileInfo(scanPath).completeBaseName();
    // The first bill type is used; with no types, value(0) gives an empty name.
    page.typeIndex = 0;
    page.typeName = store.typeNames().value(0);
    page.pictureFile = picture;
    page.width = result.sizeTenths.width();
    page.length = result.sizeTenths.height();
    // Emptied before writing so rows left from an earlier run cannot end up in the file.
    emptyWorkingTemplate();
    const QSqlDatabase def = Database::get(Db::Define);
    writePageRow(def, BillStore::workingPageTable(), page);
    auto tpl = std::make_unique<BillTemplate>();
    for (const FormScanProposal& p : std::as_const(result.proposals))
        tpl->append(p.item);
    SaveTemplateItems(def, BillStore::workingItemTable(), *tpl);
    QString error;
    // write takes its content from the working template filled above, not from arguments.
    if (!BillDefineFile::write(out, &error))
        throw CommandError::failure(error.trimmed() + QStringLiteral("：") + out);

    if (a.isSet(QStringLiteral("report"))) {
        // QSaveFile only replaces the report on commit, so a failed write leaves no partial file;
        // the definition file is already written by then.
        QSaveFile report(a.value(QStringLiteral("report")));
        if (!report.open(QIODevice::WriteOnly))
            throw CommandError::failure(QStringLiteral("无法写入 %1").arg(report.fileName()));
        for (const FormScanProposal& p : std::as_const(result.proposals)) {
            // Positions and sizes are in tenths of a millimetre, confidence with two decimals.
            const QStringList fields{p.item.name,
                                     ItemTypes::name(ItemTypes::index(p.item.type)),
                                     QString::number(p.item.left),
                                     QString::number(p.item.top),
                                     QString::number(p.item.width),
                                     QString::number(p.item.height),
                                     QString::number(p.confidence, 'f', 2)};
            report.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        }
        if (!report.commit())
            throw CommandError::failure(QStringLiteral("无法写入 %1").arg(report.fileName()));
    }
    // The summary goes to standard error, leaving standard output empty.
    Console::err(
        QStringLiteral("票据 %1×%2（0.1 毫米），扶正 %3°，%4 个框、%5 个对格，建议 %6 个设置项，已写入 %7")
            .arg(result.sizeTenths.width())
            .arg(result.sizeTenths.height())
            .arg(result.skewDegrees, 0, 'f', 1)
            .arg(result.boxes.size())
            .arg(result.grids.size())
            .arg(result.proposals.size())
            .arg(out));
    return 0;
}

} // namespace Commands
