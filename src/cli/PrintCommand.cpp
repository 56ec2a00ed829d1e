/*
 * Fills one bill per data row of a values file and either lists the texts (--dry-run), writes a
 * PDF, or prints and records them on a printer. Every row is filled first against the bill's start
 * state; any bad header or row refuses the whole run before anything leaves the program. Rows over
 * the approval limit are then held back or submitted as pre-bills. Printing refills each row from
 * the store as the previous print left it, stopping at the first row that fails, and --wait then
 * polls each accepted job until it leaves the queue.
 */
#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "issuing/Approval.h"
#include "issuing/BatchPrint.h"
#include "issuing/BillPicture.h"
#include "issuing/ItemValueRules.h"
#include "issuing/PrintFilledBill.h"
#include "issuing/PrintRecords.h"
#include "issuing/RowFilling.h"
#include "issuing/ValuesFile.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SpreadsheetError.h"
#include "printing/Printing.h"
#include "store/BillStore.h"
#include "templates/CheckPrintDefine.h"
#include "templates/TemplateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSet>
#include <QThread>

#include <cstdio>

namespace {

// Item boxes are taken at the resolution of a common screen, as the filling window takes them.
constexpr int kScreenDpi = 96;

// Shown for --help; its promises (all-or-nothing filling, exit code 1 on refusal, --submit
// behaviour) are what fillAll, printRows and holdBackUnapproved carry out.
const QString kHelp = QStringLiteral(
    "用法：tarvel print --bill TYPE/NAME --values FILE [--printer NAME [--wait] | --pdf OUT.pdf] "
    "[--dry-run]\n"
    "按数据文件每行打印一张票据。\n"
    "  --values FILE    .xlsx、.xls、.ods 或 UTF-8 制表符分隔的文本文件，- 为标准输入（文本）。\n"
    "                   第一行是表头：设置项名称；“币种”列给出币种名称或序号（0 到 8）。\n"
    "  --printer NAME   在这台打印机上打印，并像“打  印”一样记录打印历史、推进自动编号\n"
    "                   （默认：保存的打印机；只装有一台打印机时用它）；打印机校准过的，按它的校准移动。\n"
    "                   只有打印服务接受了打印任务（给出任务号）的行才记录；打印机拒绝任务时在该行停止，\n"
    "                   退出码 1，并列出已打印的行\n"
    "  --wait           等到每个打印任务都打印完才返回；有任务被取消或出错时退出码 1\n"
    "  --leaf SERIAL    登记了票据本的票据：打印机里第一张纸的纸号（默认：下一张未用的纸）；\n"
    "                   它前面未用的纸记为跳过\n"
    "  --pdf OUT.pdf    写成 PDF 文件，每行一页，位置与打印机上相同（不含打印机校准）；不记录任何东西\n"
    "  --dry-run        不打印也不记录，按行输出将要打印的文字（制表符分隔，第一行为设置项名称）\n"
    "每行的值按票据的设置项顺序填入，如同在开票窗口中逐项输入并按回车：先是默认值，\n"
    "然后是项目关系、按识别码查找的基本信息、检查框组和计算方法，最后转换为打印的文字。\n"
    "只要有一行不能打印，就一张也不打印：每个错误报告为“第 N 行，设置项“X”：原因”，退出码 1。\n"
    "票据设了审核时，金额超过审核限额、又没有经另一人审核过同样内容的行不能打印：\n"
    "  --submit         把这些行保存为待审核的预开票（tarvel approve 审核），其余的行照常打印；\n"
    "                   不加 --submit 时列出这些行，一张也不打印，退出码 1");

using PreparedBill = BatchBill;

// Throws CommandError through findBill when TYPE/NAME names no bill of the store.
PreparedBill prepare(BillStore& store, const QString& billArg) {
    return BatchBill::load(Commands::findBill(store, billArg), kScreenDpi);
}

// The bill as it stands before any row: defaults and the store's current numbering.
FilledBill startOfBill(const PreparedBill& p) {
    return p.start();
}

// Reports the file's own line number for the row, not the index into rows, so blank or skipped
// lines in the file do not shift the message.
QString rowError(const ValuesFile& values, int row, const QString& item, const QString& reason) {
    return QStringLiteral("%1 第 %2 行，设置项“%3”：%4")
        .arg(values.name)
        .arg(values.lineNumbers.at(row))
        .arg(item, reason);
}

// Fills every row as it would print one after the other (numbers advancing); any refusal of any
// row is reported and nothing is printed.
QList<FilledRow> fillAll(const PreparedBill& p, const ValuesFile& values) {
    // The header is judged before any row, so a wrong column name gives one message instead of the
    // same error on every row.
    QStringList errors;
    for (const RowFillError& e : CheckRowHeader(p.blank, values.header))
        errors << QStringLiteral("%1 第 1 行（表头），列“%2”：%3").arg(values.name, e.item, e.reason);
    if (!errors.isEmpty()) {
        for (const QString& e : std::as_const(errors))
            Console::err(e);
        throw CommandError::failure(
            QStringLiteral("数据文件 %1 的表头有误，没有打印任何票据。").arg(values.name));
    }
    QList<FilledRow> rows;
    // One index serves every row of the run, so lookups by identification code are shared across
    // rows.
    RecordSearch::ExactIndex index;
    // next is always derived from the untouched first bill and the last good row, so a rejected
    // row does not advance numbering for the rows after it; the run is refused anyway, but later
    // rows still get the numbers they would print with.
    const FilledBill first = startOfBill(p);
    FilledBill next = first;
    int bad = 0;
    for (int r = 0; r < values.rows.size(); ++r) {
        FilledRow filled = FillBillRow(next, values.header, values.rows.at(r), &index);
        try {
            // A font the printer cannot use is reported as a row error with no item name.
            CheckPrintFonts(filled.bill);
        } catch (const TemplateError& e) {
            filled.errors << RowFillError{QString(), e.message()};
        }
        for (const RowFillError& e : std::as_const(filled.errors))
            Console::err(rowError(values, r, e.item, e.reason));
        // What prints but deserves a look (a text that is no code, a text wider than its item).
        for (const RowFillError& m : std::as_const(filled.marks))
            Console::err(QStringLiteral("注意：") + rowError(values, r, m.item, m.reason));
        // Marks alone do not make a row bad; only errors count towards refusal.
        if (!filled.errors.isEmpty()) {
            ++bad;
        } else {
            next = NextAfterPrint(first, filled.bill);
        }
        // Bad rows are kept too, so every row's messages have been shown before the single failure
        // below.
        rows << filled;
    }
    if (bad > 0)
        throw CommandError::failure(
            QStringLiteral("数据文件 %1 中有 %2 行不能打印，没有打印任何票据。").arg(values.name).arg(bad));
    return rows;
}

// First line is the printed item names, then one line per row with the same columns, tab-separated
// and escaped by outFields.
void dryRun(const PreparedBill& p, const QList<FilledRow>& rows) {
    Console::outFields(PrintedItemNames(p.blank));
    for (const FilledRow& row : rows)
        Console::outFields(PrintedTexts(row.bill, row.currency));
}

// pages hold pointers into rows, which the caller keeps alive for the whole write.
void writePdf(const PreparedBill& p, const QList<FilledRow>& rows, const QString& out) {
    QList<PageOfBill> pages;
    for (const FilledRow& row : rows)
        pages << PageOfBill{&row.bill, row.currency};
    QString error;
    bool written = false;
    {
        ProgressReport progress(QStringLiteral("正在写入 PDF"));
        written = WriteBillsPdf(out, pages, p.background, p.blank.page.currencyChoice, kScreenDpi, &error,
                                [&progress](int done, int total) { progress.update(done, total); });
    }
    // The detail from WriteBillsPdf is added after a colon only when it is not empty.
    if (!written)
        throw CommandError::failure(
            QStringLiteral("无法写入 PDF 文件 %1%2")
                .arg(out, error.isEmpty() ? QString() : QStringLiteral("：") + error));
    Console::err(QStringLiteral("已把 %1 张票据写入 %2").arg(rows.size()).arg(out));
}

// An explicit name must be installed; without one the saved printer or the only installed one is
// used through choosePrinter.
QString choosePrinterFor(const QString& asked) {
    const QStringList installed = Printing::instance().printers();
    if (!asked.isEmpty()) {
        if (!installed.contains(asked))
            throw CommandError::failure(QStringLiteral("没有打印机“%1”（已安装：%2）")
                                            .arg(asked, installed.isEmpty()
                                                            ? QStringLiteral("无")
                                                            : installed.join(QStringLiteral("、"))));
        return asked;
    }
    const PrinterChoice choice = choosePrinter(installed, Settings::printer());
    switch (choice.outcome) {
    case PrinterChoice::Chosen:
        return choice.printer;
    case PrinterChoice::NoPrinter:
        throw CommandError::failure(QStringLiteral("未找到可以使用的打印机 ！"));
    case PrinterChoice::AskOperator:
        break;
    }
    // AskOperator means a choice is needed that a command line cannot ask for, so it is wrong
    // usage listing the installed printers.
    throw CommandError::usage(QStringLiteral("没有保存的打印机，请用 --printer 指定一台：%1")
                                  .arg(installed.join(QStringLiteral("、"))));
}

// line is the data file's line number; jobId is the printing system's job number used by
// waitForJobs.
struct SubmittedRow {
    int line = 0;
    int jobId = 0;
};

// Each row is filled again from the store as it stands after the previous print and goes through
// the print of the filling window: printed, then recorded, one bill at a time. Returns the rows'
// jobs as the printing system accepted them.
QList<SubmittedRow> printRows(const PreparedBill& p, const ValuesFile& values, const QString& printer,
                              const QString& jobTitle, const QString& firstLeaf, const QSet<int>& heldBack) {
    // Page setup and queue state are taken once for the whole run; a queue that refuses jobs stops
    // everything before the first row.
    const CheckPrintDefine def = CheckPrintDefine::fromPage(p.blank.page);
    const PrintJobSetup setup = pageSetupFor(def, printer);
    const PrinterQueueState queue = Printing::instance().queueState(printer);
    const QString refusal = QueueRefusal(printer, queue);
    if (!refusal.isEmpty())
        throw CommandError::failure(refusal + QStringLiteral("\n没有打印任何票据。"));
    // A paused queue still accepts jobs, so it only warns.
    if (queue.kind == PrinterQueueState::Paused)
        Console::err(
            QStringLiteral("打印机“%1”已暂停%2，票据会在打印队列中等待，直到打印机恢复后才打印出来。")
                .arg(printer,
                     queue.reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(queue.reason)));
    QList<SubmittedRow> submitted;
    RecordSearch::ExactIndex index;
    ProgressReport progress(QStringLiteral("正在打印"));
    int printed = 0;
    // Only the first printed row gets --leaf; held-back rows are skipped before first is cleared,
    // so the leaf goes to the first row actually sent.
    bool first = true;
    for (int r = 0; r < values.rows.size(); ++r) {
        if (heldBack.contains(r))
            continue;
        const int line = values.lineNumbers.at(r);
        // printed counts rows before this one, so the message tells how many bills went out ahead
        // of the failing row.
        auto stop = [&](const QString& why) {
            return CommandError::failure(
                QStringLiteral("%1 第 %2 行没有打印：%3\n已打印 %4 张票据（数据文件中此行之前的各行）。")
                    .arg(values.name)
                    .arg(line)
                    .arg(why)
                    .arg(printed));
        };
        // Each row starts again from startOfBill, which reflects the store after the previous
        // print and record; a row that passed fillAll can still fail here if the store changed.
        FilledRow filled = FillBillRow(startOfBill(p), values.header, values.rows.at(r), &index);
        if (!filled.errors.isEmpty())
            throw stop(filled.errors.constFirst().item + QStringLiteral("：") +
                       filled.errors.constFirst().reason);
        FilledBillPrint print;
        print.entry = &p.entry;
        print.bill = &filled.bill;
        print.currency = filled.currency;
        print.currencyShown = p.blank.page.currencyChoice;
        print.background = p.background;
        print.screenDpi = kScreenDpi;
        print.moment = Clock::now();
        print.jobTitle = jobTitle;
        if (first)
            print.extras.leaf = firstLeaf;
        first = false;
        PrintOutcome outcome;
        try {
            outcome = PrintFilledBill(print, setup);
        } catch (const std::exception& e) {
            throw stop(QString::fromUtf8(e.what()));
        }
        // The bill went to the printer but was not recorded, so it is counted, and the message
        // says the count includes this row.
        if (outcome.kind == PrintOutcome::PrintedUnrecorded) {
            ++printed;
            throw CommandError::failure(QStringLiteral("%1 第 %2 行：%3\n已打印 %4 张票据（含此行）。")
                                            .arg(values.name)
                                            .arg(line)
                                            .arg(outcome.message)
                                            .arg(printed));
        }
        // Any outcome other than Recorded stops the run without counting this row.
        if (outcome.kind != PrintOutcome::Recorded)
            throw stop(outcome.message);
        ++printed;
        submitted << SubmittedRow{line, outcome.jobId};
        // A failure to save new list entries only warns: the bill is already printed and recorded,
        // and stopping would not undo it.
        try {
            SaveNewListEntries(filled.bill);
        } catch (const std::exception& e) {
            Console::err(QStringLiteral("第 %1 行已打印，但新的列表项目未能保存：%2")
                             .arg(line)
                             .arg(QString::fromUtf8(e.what())));
        }
        Console::err(
            QStringLiteral("%1 第 %2 行已打印（打印任务 %3）").arg(values.name).arg(line).arg(outcome.jobId));
        // Progress is measured over all rows including held-back ones, so the bar can jump past
        // them.
        progress.update(r + 1, values.rows.size());
    }
    Console::err(QStringLiteral("已在打印机“%1”上打印 %2 张票据").arg(printer).arg(printed));
    return submitted;
}

// Waits until every job has left the printer's queue; a job cancelled or aborted there (or one
// the printing system no longer knows) fails the command, naming its row.
void waitForJobs(const ValuesFile& values, const QString& printer, const QList<SubmittedRow>& rows) {
    QStringList failed;
    for (const SubmittedRow& row : rows) {
        PrintJobState state = Printing::instance().jobState(printer, row.jobId);
        // Jobs are waited on one after another in submission order, polling every 300 ms until the
        // job has left the queue.
        while (!PrintJobHasLeftQueue(state)) {
            QThread::msleep(300);
            state = Printing::instance().jobState(printer, row.jobId);
        }
        // Every job is waited on before failing, so the message names all rows whose job did not
        // complete.
        if (state != PrintJobState::Completed)
            failed << QStringLiteral("第 %1 行（打印任务 %2：%3）")
                          .arg(row.line)
                          .arg(row.jobId)
                          .arg(PrintJobStateText(state));
    }
    if (!failed.isEmpty())
        throw CommandError::failure(QStringLiteral("%1 中有打印任务没有打印完成：%2。这些行已记录为已打印，"
                                                   "请检查纸张，需要时用 tarvel void 作废它们的打印记录。")
                                        .arg(values.name, failed.join(QStringLiteral("、"))));
    Console::err(QStringLiteral("打印任务都已打印完成"));
}

// Rows above the bill's approval limit without an approval of exactly their values: kept as
// pre-bills waiting for approval with --submit, else the whole run is refused naming them.
QSet<int> holdBackUnapproved(const PreparedBill& p, const QList<FilledRow>& rows, const ValuesFile& values,
                             const QString& billLabel, bool submit) {
    QSet<int> held;
    QStringList reasons;
    for (int r = 0; r < rows.size(); ++r) {
        const FilledRow& row = rows.at(r);
        // needed gives a reason only when the row's amount is over the limit; approvedFor being
        // non-zero means an approval of exactly these values exists, so such rows print.
        const std::optional<QString> why = Approval::needed(p.entry.historyTable, row.bill, row.currency);
        if (!why || Approval::approvedFor(p.entry.historyTable, row.bill, row.currency) != 0)
            continue;
        held.insert(r);
        const QString line =
            QStringLiteral("%1 第 %2 行：%3").arg(values.name).arg(values.lineNumbers.at(r)).arg(*why);
        if (submit) {
            // With --submit the row is saved as a pre-bill and still held back from this run.
            const int preBill = Approval::submit(p.entry, billLabel, row.bill, row.currency);
            Console::err(line + QStringLiteral("，已保存为待审核的第 %1 张预开票").arg(preBill));
        } else {
            reasons << line;
        }
    }
    // Without --submit any unapproved row refuses the whole run; with it reasons stays empty and
    // the held rows are returned.
    if (!reasons.isEmpty()) {
        for (const QString& reason : std::as_const(reasons))
            Console::err(reason + QStringLiteral("，须由另一人审核后才能打印"));
        throw CommandError::failure(QStringLiteral("数据文件 %1 中有 %2 行须先审核，没有打印任何票据；"
                                                   "加 --submit 把它们保存为待审核的预开票。")
                                        .arg(values.name)
                                        .arg(reasons.size()));
    }
    return held;
}

} // namespace

namespace Commands {

int print(const QStringList& args) {
    Parsed a;
    // Takes no positional arguments; everything comes through options.
    parse(a, args,
          {{QStringLiteral("bill"), QString(), QStringLiteral("TYPE/NAME")},
           {QStringLiteral("values"), QString(), QStringLiteral("FILE")},
           {QStringLiteral("printer"), QString(), QStringLiteral("NAME")},
           {QStringLiteral("pdf"), QString(), QStringLiteral("OUT")},
           {QStringLiteral("dry-run"), QString()},
           {QStringLiteral("wait"), QString()},
           {QStringLiteral("leaf"), QString(), QStringLiteral("SERIAL")},
           {QStringLiteral("submit"), QString()}},
          kHelp, 0, 0);
    if (a.helpShown)
        return 0;
    for (const char* required : {"bill", "values"})
        if (!a.isSet(QString::fromLatin1(required)))
            throw CommandError::usage(QStringLiteral("缺少 --%1").arg(QString::fromLatin1(required)));
    const bool dry = a.isSet(QStringLiteral("dry-run"));
    const bool pdf = a.isSet(QStringLiteral("pdf"));
    const bool printer = a.isSet(QStringLiteral("printer"));
    // At most one output mode may be given; with none the rows go to the default printer.
    if (int(dry) + int(pdf) + int(printer) > 1)
        throw CommandError::usage(QStringLiteral("--printer、--pdf 和 --dry-run 只能选一个"));
    const bool wait = a.isSet(QStringLiteral("wait"));
    if (wait && (dry || pdf))
        throw CommandError::usage(QStringLiteral("--wait 只用于在打印机上打印"));

    BillStore store;
    // Type names are loaded before findBill, which looks up the type by name.
    store.reloadTypeNames();
    const PreparedBill prepared = prepare(store, a.value(QStringLiteral("bill")));
    ValuesFile values;
    try {
        values = ValuesFile::read(a.value(QStringLiteral("values")));
    } catch (const SpreadsheetError& e) {
        throw CommandError::failure(e.message());
    }
    // Asking for a printer that is not there is found out before any row is judged.
    const QString printerName = dry || pdf ? QString() : choosePrinterFor(a.value(QStringLiteral("printer")));
    const QList<FilledRow> rows = fillAll(prepared, values);
    // An empty data file is not an error: exit code 0 with a note.
    if (rows.isEmpty()) {
        Console::err(QStringLiteral("数据文件 %1 没有数据行，没有打印任何票据。").arg(values.name));
        return 0;
    }
    // The dry run comes before the approval check, so it lists every row whether or not it would
    // need approval.
    if (dry) {
        dryRun(prepared, rows);
        return 0;
    }
    const QString jobTitle = BillJobTitle(store.typeNames(), prepared.entry);
    const QSet<int> heldBack = holdBackUnapproved(
        prepared, rows, values, jobTitle.section(QStringLiteral("："), 1), a.isSet(QStringLiteral("submit")));
    // Only rows not held back go to the PDF; if every row is held back no file is written.
    if (pdf) {
        QList<FilledRow> printable;
        for (int r = 0; r < rows.size(); ++r)
            if (!heldBack.contains(r))
                printable << rows.at(r);
        if (!printable.isEmpty())
            writePdf(prepared, printable, a.value(QStringLiteral("pdf")));
    } else if (heldBack.size() < rows.size()) {
        const QList<SubmittedRow> submitted = printRows(prepared, values, printerName, jobTitle,
                                                        a.value(QStringLiteral("leaf")).trimmed(), heldBack);
        if (wait)
            waitForJobs(values, printerName, submitted);
    }
    return 0;
}

} // namespace Commands
