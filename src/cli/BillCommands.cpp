/*
 * Implements the import-bill, bills, placement, history and void commands. Each one parses its own
 * options, looks bills up in a BillStore after reloadTypeNames, and reports problems as usage or
 * failure CommandErrors. history streams rows through HistoryOutput to standard output and, with
 * --xlsx, to a workbook. void checks that the record exists and is not yet voided before marking
 * it.
 */
#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "exchange/BillImport.h"
#include "issuing/HistoryQuery.h"
#include "issuing/QueryDates.h"
#include "platform/Clock.h"
#include "platform/SpreadsheetError.h"
#include "platform/SpreadsheetWriter.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/VoidedRecords.h"
#include "templates/BillDefineFile.h"
#include "templates/TemplateStore.h"

#include <QDate>
#include <QFile>

#include <memory>

namespace {
// A listing goes out as it is read, so that a history of any length costs no more memory than a
// row: each row to standard output and, with --xlsx, to the workbook, which leaves out the
// sequence number as the query window's export does.
class HistoryOutput : public HistoryRowSink {
public:
    // sheet is null when --xlsx was not given; rows then go to standard output only.
    explicit HistoryOutput(SpreadsheetWriter* sheet) : m_sheet(sheet) {}
    void header(const QStringList& header) override { write(header); }
    // The record's id and the other trailing argument are not written; only the shown fields are
    // output.
    void row(const QStringList& row, qint64, const QString&) override { write(row); }
    void totals(const QList<QStringList>& totals) override {
        for (const QStringList& row : totals)
            write(row);
    }

private:
    void write(const QStringList& fields) {
        Console::outFields(fields);
        if (m_sheet)
            m_sheet->addRow(fields.mid(1));
    }
    SpreadsheetWriter* m_sheet;
};
} // namespace

namespace Commands {

int importBill(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("type"), QString(), QStringLiteral("TYPE")},
           {QStringLiteral("name"), QString(), QStringLiteral("NAME")},
           {QStringLiteral("replace"), QString()},
           {QStringLiteral("placement"), QString(), QStringLiteral("exact|classic")}},
          QStringLiteral("用法：tarvel import-bill FILE.BDF --type TYPE [--name NAME] [--replace]\n"
                         "                          [--placement exact|classic]\n"
                         "像“导入票据”一样把票据定义文件导入为票据。\n"
                         "  --type TYPE        票据类型；没有这个类型时新增\n"
                         "  --name NAME        票据名称（默认：定义文件中的名称）\n"
                         "  --replace          替换同类型、同名称的票据（否则拒绝导入）\n"
                         "  --placement WAY    定位方式：exact 精确（文字按模板的 0.1 毫米落在纸上），\n"
                         "                     classic 经典（与以前的打印完全相同）；默认为定义文件\n"
                         "                     所记的定位方式，没有记的文件为经典"),
          1, 1);
    if (a.helpShown)
        return 0;
    // Checked before the file is read, so that a wrong word is wrong usage whatever the file.
    const bool placementGiven = a.isSet(QStringLiteral("placement"));
    // Classic here is only a filler for when --placement is absent; the line that computes
    // placement then takes the file's own value instead.
    const Placement given =
        placementGiven ? placementOf(a.value(QStringLiteral("placement"))) : Placement::Classic;
    const QString path = a.positional.constFirst();
    const QString typeName = a.value(QStringLiteral("type")).trimmed();
    if (typeName.isEmpty())
        throw CommandError::usage(QStringLiteral("缺少 --type TYPE"));
    // The file is checked for damage before it is read, so a broken file gets the invalid-file
    // message followed by its path, rather than a reader error.
    if (!BillDefineFile::isIntact(path))
        throw CommandError::failure(BillDefineFile::invalidFileMessage().trimmed() + QStringLiteral("：") +
                                    path);
    QString error;
    // filed starts as Classic, which matches the help's rule that a file recording no placement is
    // classic.
    Placement filed = Placement::Classic;
    if (!BillDefineFile::read(path, &error, &filed))
        throw CommandError::failure(error.trimmed() + QStringLiteral("：") + path);
    const Placement placement = placementGiven ? given : filed;

    const BillImport::WorkingPage page = BillImport::workingPage();
    // The picture read from the file belongs to nobody until the bill is created.
    struct PendingPicture {
        QString path;
        ~PendingPicture() {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } pending{page.picturePath};

    BillStore store;
    store.reloadTypeNames();
    // An explicit --name wins over the file's name, even when it is empty; an empty name then
    // fails at the check below.
    const QString name = a.isSet(QStringLiteral("name")) ? a.value(QStringLiteral("name")) : page.billName;
    if (name.isEmpty())
        throw CommandError::failure(
            QStringLiteral("票据名称不能为空（定义文件 %1 没有名称，请用 --name 指定）").arg(path));
    // typeIndexOf is negative for an unknown type. Such a type skips the duplicate check, and
    // createBillOfType adds it. A known type with the same name is refused unless --replace is
    // given.
    const int known = store.typeIndexOf(typeName);
    if (known >= 0 && store.billNamesOfType(known).contains(name) && !a.isSet(QStringLiteral("replace")))
        throw CommandError::failure(
            QStringLiteral("已有票据“%1/%2”，没有导入；要替换它请加 --replace").arg(typeName, name));
    // The result tells whether an existing bill was replaced; it picks the wording of the message.
    const bool replaced = BillImport::createBillOfType(store, typeName, name, placement);
    pending.path.clear();
    Console::err(QStringLiteral("%1票据“%2/%3”")
                     .arg(replaced ? QStringLiteral("已替换") : QStringLiteral("已导入"), typeName, name));
    return 0;
}

int bills(const QStringList& args) {
    Parsed a;
    parse(a, args, {},
          QStringLiteral("用法：tarvel bills\n列出所有票据，每行一张：类型、名称、定位方式（exact 精确或 "
                         "classic 经典）、各设置项名称，以制表符分隔。"),
          0, 0);
    if (a.helpShown)
        return 0;
    BillStore store;
    store.reloadTypeNames();
    const QSqlDatabase db = Database::get(Db::Bill);
    // One template object is reused for every bill, and LoadTemplateItems loads each bill's items
    // into it.
    auto tpl = std::make_unique<BillTemplate>();
    for (const MainItemFlag& e : store.allBillEntries()) {
        // QList::value returns an empty string for a type index out of range, so such a bill lists
        // an empty type rather than failing.
        QStringList fields{store.typeNames().value(e.typeIndex), e.billName, Placements::word(e.placement)};
        LoadTemplateItems(db, e.itemTable, *tpl);
        // Items are listed in slot order up to the first unused slot or MaxItems, whichever comes
        // first.
        for (int i = 0; i < BillTemplate::MaxItems && tpl->items[i].used; ++i)
            fields << tpl->items[i].name;
        Console::outFields(fields);
    }
    return 0;
}

int placement(const QStringList& args) {
    Parsed a;
    parse(a, args, {{QStringLiteral("bill"), QString(), QStringLiteral("TYPE/NAME")}},
          QStringLiteral("用法：tarvel placement --bill TYPE/NAME [exact|classic]\n"
                         "显示票据的定位方式；给出 exact 或 classic 时改为它。\n"
                         "  exact     精确：文字按模板的 0.1 毫米直接换算到打印机上，误差在 0.1 毫米以内\n"
                         "  classic   经典：与以前的打印完全相同"),
          0, 1);
    if (a.helpShown)
        return 0;
    if (!a.isSet(QStringLiteral("bill")))
        throw CommandError::usage(QStringLiteral("缺少 --bill"));
    BillStore store;
    store.reloadTypeNames();
    const MainItemFlag entry = findBill(store, a.value(QStringLiteral("bill")));
    // With no positional word the command only prints the placement; parse allows at most one
    // word.
    if (a.positional.isEmpty()) {
        Console::out(Placements::word(entry.placement));
        return 0;
    }
    const Placement chosen = placementOf(a.positional.constFirst());
    store.setPlacement(entry, chosen);
    Console::err(QStringLiteral("票据“%1”的定位方式改为%2").arg(entry.billName, Placements::text(chosen)));
    return 0;
}

namespace {
// Turns a YYYY-MM-DD option into the eight digits yyyyMMdd that the history query compares. A text
// that does not parse as a valid date is a usage error that names the option and the text.
QString dateDigits(const QString& text, const QString& option) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw CommandError::usage(QStringLiteral("--%1 应为日期 YYYY-MM-DD：%2").arg(option, text));
    return date.toString(QStringLiteral("yyyyMMdd"));
}
} // namespace

int history(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("bill"), QString(), QStringLiteral("TYPE/NAME")},
           {QStringLiteral("from"), QString(), QStringLiteral("YYYY-MM-DD")},
           {QStringLiteral("to"), QString(), QStringLiteral("YYYY-MM-DD")},
           {QStringLiteral("xlsx"), QString(), QStringLiteral("OUT")}},
          QStringLiteral(
              "用法：tarvel history --bill TYPE/NAME --from YYYY-MM-DD --to YYYY-MM-DD [--xlsx OUT]\n"
              "像“统计查询”一样列出两个日期之间（含）的打印记录，以制表符分隔：\n"
              "表头，每条记录一行（票据的项目之后是操作员、计算机、打印机、打印任务和纸号），\n"
              "然后是各币种的合计。\n"
              "  --xlsx OUT   同时把查询结果写入 Excel 文件（与“导出”相同）"),
          0, 0);
    if (a.helpShown)
        return 0;
    // Options are checked in the order bill, from, to; only the first missing one is reported.
    for (const char* required : {"bill", "from", "to"})
        if (!a.isSet(QString::fromLatin1(required)))
            throw CommandError::usage(QStringLiteral("缺少 --%1").arg(QString::fromLatin1(required)));
    const QString from = dateDigits(a.value(QStringLiteral("from")), QStringLiteral("from"));
    const QString to = dateDigits(a.value(QStringLiteral("to")), QStringLiteral("to"));
    BillStore store;
    store.reloadTypeNames();
    const MainItemFlag entry = findBill(store, a.value(QStringLiteral("bill")));
    const bool xlsx = a.isSet(QStringLiteral("xlsx"));
    // The path is settled outside the try block so that the export error message can name the
    // file.
    const QString path = xlsx ? SpreadsheetWriter::xlsxName(a.value(QStringLiteral("xlsx"))) : QString();
    std::unique_ptr<SpreadsheetWriter> sheet;
    try {
        if (xlsx)
            sheet = std::make_unique<SpreadsheetWriter>(path);
        HistoryOutput output(sheet.get());
        // A zero row count writes one empty header line, and the workbook gets an empty row after
        // mid(1).
        if (ListHistory(entry.historyTable, entry.itemTable, from, to, output, WhoPrinted::Shown) == 0)
            output.header({}); // an empty listing is its empty header, as the window exports it
        // The workbook is saved only after every row and the totals are through; an error thrown
        // midway leaves it unsaved, although the lines already printed stay on standard output.
        if (sheet)
            sheet->save();
    } catch (const HistoryValueError& e) {
        throw CommandError::failure(e.message());
    } catch (const SpreadsheetError& e) {
        throw CommandError::failure(
            QStringLiteral("导出查询结果失败：%1\n没有写入Excel文件 %2。").arg(e.message(), path));
    }
    if (xlsx)
        Console::err(QStringLiteral("查询结果已导出到 %1").arg(path));
    return 0;
}

int voidRecord(const QStringList& args) {
    Parsed a;
    parse(a, args,
          {{QStringLiteral("bill"), QString(), QStringLiteral("TYPE/NAME")},
           {QStringLiteral("number"), QString(), QStringLiteral("N")},
           {QStringLiteral("reason"), QString(), QStringLiteral("TEXT")}},
          QStringLiteral("用法：tarvel void --bill TYPE/NAME --number N --reason TEXT\n"
                         "把票据的一条打印记录（“统计查询”中的序号 N）标记为作废，并记下原因和时间。\n"
                         "作废的记录仍然列出，但不计入合计。"),
          0, 0);
    if (a.helpShown)
        return 0;
    for (const char* required : {"bill", "number", "reason"})
        if (!a.isSet(QString::fromLatin1(required)))
            throw CommandError::usage(QStringLiteral("缺少 --%1").arg(QString::fromLatin1(required)));
    bool ok = false;
    // The number is the sequence number the query window shows, which is the first field of each
    // line from history.
    const qint64 number = a.value(QStringLiteral("number")).toLongLong(&ok);
    if (!ok || number <= 0)
        throw CommandError::usage(QStringLiteral("--number 应当是打印记录的序号"));
    const QString reason = a.value(QStringLiteral("reason")).trimmed();
    if (reason.isEmpty())
        throw CommandError::usage(QStringLiteral("作废原因不能为空"));
    BillStore store;
    store.reloadTypeNames();
    const MainItemFlag entry = findBill(store, a.value(QStringLiteral("bill")));
    // Existence is checked before voiding, so an unknown number and an already voided one give
    // different failures.
    if (!ReadHistoryRecord(entry.historyTable, number))
        throw CommandError::failure(
            QStringLiteral("票据“%1”没有序号为 %2 的打印记录。").arg(entry.billName).arg(number));
    if (VoidedRecords::of(entry.historyTable).contains(number))
        throw CommandError::failure(QStringLiteral("序号为 %1 的打印记录已经作废。").arg(number));
    // The reason is stored trimmed, along with the current time from Clock::now.
    VoidedRecords::mark(entry.historyTable, {number}, reason, Clock::now());
    return 0;
}

} // namespace Commands
