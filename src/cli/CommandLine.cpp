/*
 * Runs the program without windows. It first decides from the raw argv whether a command was
 * named, and creates a QGuiApplication or a plain QCoreApplication depending on whether that
 * command draws pages. It then parses global options up to the command word. A real command next
 * gets the home folder, the folder lock, printing, the store URL, the databases and leftover print
 * reservations set up, in that order, before the remaining arguments are handed to the command's
 * function. A CommandError becomes a message on standard error, with its kind as the exit code;
 * any other std::exception exits as a failure.
 */
#include "cli/CommandLine.h"

#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "issuing/PrintReservations.h"
#include "platform/AppPaths.h"
#include "platform/FolderLock.h"
#include "platform/Fonts.h"
#include "platform/MessageError.h"
#include "platform/Settings.h"
#include "printing/CupsPrinting.h"
#include "printing/Printing.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QGuiApplication>

#include <functional>
#include <map>
#include <memory>

namespace {

const QString kGlobalHelp = QStringLiteral(
    "用法：tarvel [--home DIR] [--store URL] [--no-splash]   打开程序的窗口\n"
    "      tarvel [--home DIR] [--store URL] COMMAND ...     执行命令：不开窗口，也不需要显示器\n"
    "\n"
    "  --home DIR      应用程序文件夹（默认：程序所在的文件夹可写并有 DataBase 时用它，\n"
    "                  否则用户数据文件夹 ~/.local/share/Tarvel智能票据打印）\n"
    "  --store URL     共享数据库 postgresql://服务器:端口/数据库名?user=用户名（默认：设置文件的 Store=，\n"
    "                  没有时用应用程序文件夹中的数据库）；密码写在 ~/.pgpass 中\n"
    "  --no-splash     只用于打开窗口：启动时不显示欢迎画面\n"
    "  --help, -h      显示帮助；tarvel COMMAND --help 显示命令的帮助\n"
    "  --version       显示版本\n"
    "\n"
    "命令：\n"
    "  import-bill FILE.BDF --type TYPE [--name NAME] [--replace] [--placement exact|classic]\n"
    "                                                               导入票据定义文件\n"
    "  bills                                                        列出所有票据\n"
    "  propose-template SCAN [--dpi N] [--paper 宽x高] --out FILE.BDF [--report FILE.tsv]\n"
    "                                                               由空白票据的扫描件建议票据定义\n"
    "  placement --bill TYPE/NAME [exact|classic]                   显示或更改票据的定位方式\n"
    "  print --bill TYPE/NAME --values FILE [--printer NAME [--wait] | --pdf OUT.pdf] [--dry-run]\n"
    "                                                               按数据文件逐行打印票据\n"
    "  history --bill TYPE/NAME --from YYYY-MM-DD --to YYYY-MM-DD [--xlsx OUT]\n"
    "                                                               统计查询打印记录\n"
    "  void --bill TYPE/NAME --number N --reason TEXT               作废一条打印记录\n"
    "  reconcile [--record N | --void N --reason TEXT]              核对程序中断时正在打印的票据\n"
    "  books add|list|leaves|skip|lost|handwritten|reconcile ...    票据登记簿：空白票据本和每张票据纸\n"
    "  audit list [--from D --to D] | audit verify                  列出、核对审计日志\n"
    "  approve --list | approve --bill TYPE/NAME --prebill N [--reject REASON]\n"
    "                                                               审核超过限额的票据\n"
    "  backup export FILE.SBF [--clear] | backup import FILE.SBF [--info-only]\n"
    "                                                               导出、导入系统备份\n"
    "  units import|export FILE                                     导入、导出业务单位\n"
    "  contacts import|export FILE                                  导入、导出联系人\n"
    "  store copy --to URL | --from URL                             "
    "把本地数据库复制到空的共享数据库，或反过来\n"
    "  store roles --url URL                                        "
    "在共享数据库上建立票据操作员、主管、审计角色\n"
    "\n"
    "退出码：0 成功，1 工作失败（标准错误输出说明原因），2 用法错误。\n"
    "程序的窗口打开着同一个应用程序文件夹时，命令拒绝运行。");

using Command = std::function<int(const QStringList&)>;
// The table is built once on first use; lookup is by the exact command word, so case and spelling
// must match.
const std::map<QString, Command>& commands() {
    static const std::map<QString, Command> table{
        {QStringLiteral("import-bill"), Commands::importBill},
        {QStringLiteral("bills"), Commands::bills},
        {QStringLiteral("placement"), Commands::placement},
        {QStringLiteral("print"), Commands::print},
        {QStringLiteral("history"), Commands::history},
        {QStringLiteral("void"), Commands::voidRecord},
        {QStringLiteral("backup"), Commands::backup},
        {QStringLiteral("units"), Commands::units},
        {QStringLiteral("contacts"), Commands::contacts},
        {QStringLiteral("store"), Commands::store},
        {QStringLiteral("reconcile"), Commands::reconcile},
        {QStringLiteral("books"), Commands::books},
        {QStringLiteral("audit"), Commands::audit},
        {QStringLiteral("propose-template"), Commands::proposeTemplate},
        {QStringLiteral("approve"), Commands::approve}};
    return table;
}

// Every settled reservation's text is printed. The hint about reconcile is printed once, and only
// if at least one reservation is still undecided.
void reportUnsettled(const QList<PrintReservations::Settled>& settled) {
    bool undecided = false;
    for (const PrintReservations::Settled& s : settled) {
        Console::err(s.text);
        undecided = undecided || s.kind == PrintReservations::Settled::Undecided;
    }
    if (undecided)
        Console::err(QStringLiteral("请用 tarvel reconcile 决定这些打印记录。"));
}

struct GlobalArgs {
    QString home;
    QString store;
    bool help = false;
    bool version = false;
    QString command;
    QStringList rest;
};

GlobalArgs parseGlobal(const QStringList& args) {
    GlobalArgs g;
    // Starts at 1 to skip the program's name. The first word not starting with '-' is the command,
    // and everything after it goes to that command unchanged, including words such as --home.
    int i = 1;
    for (; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--home")) {
            if (i + 1 >= args.size())
                throw CommandError::usage(QStringLiteral("--home 后面缺少文件夹"));
            g.home = args.at(++i);
        } else if (a.startsWith(QLatin1String("--home="))) {
            // mid(7) drops "--home=", so "--home=/d" gives "/d". A bare "--home=" gives an empty
            // home, which is treated later as not given.
            g.home = a.mid(7);
        } else if (a == QLatin1String("--store")) {
            if (i + 1 >= args.size())
                throw CommandError::usage(QStringLiteral("--store 后面缺少数据库地址"));
            g.store = args.at(++i);
        } else if (a.startsWith(QLatin1String("--store="))) {
            // mid(8) drops "--store="; an empty value falls back to the settings file's store.
            g.store = a.mid(8);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            g.help = true;
        } else if (a == QLatin1String("--no-splash")) {
            // The window's option, harmless beside a command.
        } else if (a == QLatin1String("--version")) {
            g.version = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            throw CommandError::usage(QStringLiteral("未知的选项：%1").arg(a));
        } else {
            g.command = a;
            break;
        }
    }
    // rest is filled only when a command was found, because otherwise i has run off the end of
    // args.
    if (!g.command.isEmpty())
        g.rest = args.mid(i + 1);
    return g;
}

int report(const CommandError& e) {
    Console::err(QStringLiteral("tarvel：") + e.message());
    if (e.kind() == CommandError::Usage)
        Console::err(QStringLiteral("用法见 tarvel --help"));
    // The kind doubles as the exit code, which the global help gives as 1 for failure and 2 for
    // usage errors.
    return e.kind();
}

// The index of the first argument past --home, --store and --no-splash.
int firstAfterWindowOptions(int argc, char* argv[]) {
    // This mirrors the window options of parseGlobal without checking them. A trailing "--home"
    // steps i past argc, which callers read as "no command".
    int i = 1;
    while (i < argc) {
        if (qstrcmp(argv[i], "--home") == 0 || qstrcmp(argv[i], "--store") == 0)
            i += 2;
        else if (qstrncmp(argv[i], "--home=", 7) == 0 || qstrncmp(argv[i], "--store=", 8) == 0 ||
                 qstrcmp(argv[i], "--no-splash") == 0)
            i += 1;
        else
            break;
    }
    return i;
}

// Commands that never lay out or draw a page run without the graphical side of Qt: its font
// database alone (read at start or, unread, at exit) is most of a short command's time.
bool drawsPages(int argc, char* argv[]) {
    const int i = firstAfterWindowOptions(argc, argv);
    // With nothing after the window options the path is the window's, and it keeps the graphical
    // side.
    if (i >= argc)
        return true;
    // Asking for the version or for help draws nothing either, whichever command it names.
    static const char* const kWithoutPages[] = {"bills", "history",  "void",  "reconcile", "audit",  "backup",
                                                "units", "contacts", "store", "--version", "--help", "-h"};
    // Only the word right after the window options is checked. "tarvel bills" and "tarvel --help
    // print" start without the graphical side; "tarvel print ..." and unknown options start with
    // it.
    for (const char* command : kWithoutPages)
        if (qstrcmp(argv[i], command) == 0)
            return false;
    return true;
}

} // namespace

namespace CommandLine {

bool isCommand(int argc, char* argv[]) {
    // Anything beyond the window's own options is the command line's: a command, --help, or an
    // option it names as unknown in Chinese.
    return firstAfterWindowOptions(argc, argv) < argc;
}

int run(int argc, char* argv[]) {
    // No window-system connection: fonts and painting work on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool pages = drawsPages(argc, argv);
    // QGuiApplication derives from QCoreApplication, so one owning pointer holds either one for
    // the whole run.
    std::unique_ptr<QCoreApplication> app = pages ? std::make_unique<QGuiApplication>(argc, argv)
                                                  : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel智能票据打印"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));

    GlobalArgs global;
    try {
        global = parseGlobal(QCoreApplication::arguments());
        // --version counts only when no command follows; with a command it is dropped and the
        // command runs.
        if (global.version && global.command.isEmpty()) {
            Console::out(QStringLiteral("tarvel %1").arg(QStringLiteral(TARVEL_VERSION)));
            return 0;
        }
        if (global.command.isEmpty()) {
            if (!global.help)
                throw CommandError::usage(QStringLiteral("缺少命令"));
            Console::out(kGlobalHelp);
            return 0;
        }
        const auto command = commands().find(global.command);
        if (command == commands().end())
            throw CommandError::usage(QStringLiteral("未知的命令：%1").arg(global.command));
        QStringList rest = global.rest;
        // A global --help before the command becomes the command's own --help, so "tarvel --help
        // bills" shows the help for bills.
        if (global.help)
            rest.prepend(QStringLiteral("--help"));
        // Asking for help needs no folder.
        if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h")))
            return command->second(rest);

        if (!global.home.isEmpty())
            AppPaths::setHome(global.home);
        if (!AppPaths::ensureFolders())
            throw CommandError::failure(QStringLiteral("无法创建应用程序文件夹：%1").arg(AppPaths::home()));
        // The same lock as the windows take: one user of a folder at a time.
        FolderLock lock(AppPaths::home());
        QString lockMessage;
        switch (lock.acquire(&lockMessage)) {
        case FolderLock::Outcome::Locked:
            break;
        case FolderLock::Outcome::HeldByProgram:
            // Each outcome other than Locked throws, so no case falls through.
            throw CommandError::failure(
                QStringLiteral("应用程序文件夹 %1 正被程序的窗口或另一个命令使用，请关闭后再运行。")
                    .arg(QDir::toNativeSeparators(AppPaths::home())));
        case FolderLock::Outcome::Failed:
            throw CommandError::failure(lockMessage);
        }
        // Font substitutions are installed only when the graphical application was created.
        if (pages)
            Fonts::installSubstitutions();
        Printing::install(std::make_unique<CupsPrinting>());
        // --store overrides the settings file; when both are empty the store URL stays empty, and
        // the help text says the application folder's database is then used.
        const QString storeUrl = global.store.isEmpty() ? Settings::store() : global.store;
        if (!storeUrl.isEmpty()) {
            // A malformed URL is reported as a usage error before any store is opened.
            const Database::ServerAddress address = Database::parseStoreUrl(storeUrl);
            if (!address.error.isEmpty())
                throw CommandError::usage(address.error);
        }
        Database::setStoreUrl(storeUrl);
        // Copying a store opens both stores itself.
        if (global.command == QLatin1String("store"))
            return command->second(rest);
        Schema::ensureDatabases();
        BillStore store;
        store.removeLeftovers();
        store.ensureBillTypeTable();
        // Prints a killed run left behind are settled as far as the printer tells before anything
        // else; what needs a decision waits for `tarvel reconcile`.
        if (global.command != QLatin1String("reconcile"))
            reportUnsettled(PrintReservations::settleOrphans());
        return command->second(rest);
    } catch (const CommandError& e) {
        return report(e);
    } catch (const std::exception& e) {
        Console::err(QStringLiteral("tarvel：") + describeException(e));
        return CommandError::Failure;
    }
}

} // namespace CommandLine
