/*
 * Implements the backup, units, contacts and store commands. The backup and spreadsheet commands
 * construct worker objects and run them synchronously through runWorker. Each command wraps a
 * worker's error message in a failure that states what was left unchanged. units and contacts
 * share one template that differs only in its load and save worker types. store either copies
 * between the local database and a shared one named by URL, or creates the shared database's roles
 * and grants.
 */
#include "cli/CommandError.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "exchange/LoadBackUpThread.h"
#include "exchange/LoadInfoBackUpThread.h"
#include "exchange/SaveBackUpThread.h"
#include "exchange/StoreCopy.h"
#include "platform/RegularFile.h"
#include "platform/SpreadsheetWriter.h"
#include "reference/LoadBussAccountThread.h"
#include "reference/LoadLinkManThread.h"
#include "reference/SaveBussAccountThread.h"
#include "reference/SaveLinkManThread.h"
#include "store/Database.h"
#include "store/Roles.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QFileInfo>

#include <cerrno>

// The long transfers run the windows' workers on this thread, their progress on standard error.

namespace {

// Runs the worker; false with the message in *error when it threw.
bool runWorker(Worker& worker, const QString& label, QString* error) {
    // The lambda captures this report by reference and feeds it every progress signal the worker
    // emits during run().
    ProgressReport progress(label);
    QObject::connect(&worker, &Worker::progress,
                     [&progress](qint64 done, qint64 total) { progress.update(done, total); });
    // Only std::exception and its subclasses are caught; any other exception propagates.
    try {
        worker.run();
        return true;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

// Checks the path through RegularFile before any worker opens it. A missing file (ENOENT) gets the
// caller's wording, any other problem is reported after the path, and success returns the path
// unchanged so the call can be used inline.
QString existingFile(const QString& path, const QString& missing) {
    const QString problem = RegularFile::problem(path);
    if (problem == RegularFile::problemOf(ENOENT))
        throw CommandError::failure(QStringLiteral("%1：%2").arg(missing, path));
    if (!problem.isEmpty())
        throw CommandError::failure(QStringLiteral("%1：%2").arg(path, problem));
    return path;
}

} // namespace

namespace Commands {

int backup(const QStringList& args) {
    Parsed a;
    parse(a, args, {{QStringLiteral("clear"), QString()}, {QStringLiteral("info-only"), QString()}},
          QStringLiteral(
              "用法：tarvel backup export FILE.SBF [--clear]\n"
              "      tarvel backup import FILE.SBF [--info-only]\n"
              "export      导出系统备份（整个票据库和票据背景图片）；文件写完并检查无误后才替换同名文件\n"
              "  --clear   备份完成后清除系统记录\n"
              "import      导入系统备份：同类型同名称的票据合并记录，其余票据新增，并追加基本信息\n"
              "  --info-only  只导入基本信息（本单位帐户、业务单位、用途、联系人等），不导入票据"),
          2, 2);
    if (a.helpShown)
        return 0;
    const QString action = a.positional.at(0);
    const QString path = a.positional.at(1);
    QString error;
    if (action == QLatin1String("export")) {
        // Each direction rejects the other direction's flag instead of ignoring it.
        if (a.isSet(QStringLiteral("info-only")))
            throw CommandError::usage(QStringLiteral("--info-only 只用于 backup import"));
        SaveBackUpThread worker(path, a.isSet(QStringLiteral("clear")));
        // On failure, backupWritten() tells which step broke. A written backup means only the
        // clearing failed, so the file exists and the message says so; otherwise no backup file
        // was written.
        if (!runWorker(worker, QStringLiteral("正在导出系统备份"), &error)) {
            if (worker.backupWritten())
                throw CommandError::failure(
                    QStringLiteral("系统备份已导出到 %1，但清除系统记录失败：%2").arg(path, error));
            throw CommandError::failure(
                QStringLiteral("导出系统备份 %1 失败：%2\n没有写入备份文件，系统记录没有改变。")
                    .arg(path, error));
        }
        // A non-empty worker summary comes before the final confirmation.
        if (!worker.summary().isEmpty())
            Console::err(worker.summary());
        Console::err(QStringLiteral("系统备份已导出到 %1").arg(path));
        return 0;
    }
    if (action == QLatin1String("import")) {
        if (a.isSet(QStringLiteral("clear")))
            throw CommandError::usage(QStringLiteral("--clear 只用于 backup export"));
        // Checked before a worker is chosen, so both kinds of import report a missing file the
        // same way. The returned path is not needed here.
        existingFile(path, QStringLiteral("没有备份文件"));
        bool ok = false;
        QString summary;
        // Each worker lives only inside its branch, so its summary is copied out before the worker
        // is destroyed.
        if (a.isSet(QStringLiteral("info-only"))) {
            LoadInfoBackUpThread worker(path);
            ok = runWorker(worker, QStringLiteral("正在导入系统信息备份"), &error);
            summary = worker.summary();
        } else {
            LoadBackUpThread worker(path);
            ok = runWorker(worker, QStringLiteral("正在导入系统备份"), &error);
            summary = worker.summary();
        }
        if (!ok)
            throw CommandError::failure(
                QStringLiteral("导入系统备份 %1 失败：%2\n系统记录没有改变。").arg(path, error));
        // A summary replaces the generic success line instead of adding to it.
        Console::err(summary.isEmpty() ? QStringLiteral("系统备份 %1 已导入").arg(path) : summary);
        return 0;
    }
    throw CommandError::usage(QStringLiteral("backup 后面应为 export 或 import：%1").arg(action));
}

namespace {
// Load and Save must be constructible from a path. Load must also provide recordsAdded(), and Save
// must provide recordsWritten().
template <typename Load, typename Save>
int transfer(const QStringList& args, const QString& command, const QString& what) {
    Parsed a;
    // The command takes no options, only the action and a file. The help text is filled in with
    // the command name and the kind of record.
    parse(a, args, {},
          QStringLiteral(
              "用法：tarvel %1 import FILE | tarvel %1 export FILE\n"
              "import   从 Excel 文件（.xlsx、.xls、.ods）导入%2，每行一条新记录，全部导入或全不导入\n"
              "export   把全部%2导出到 .xlsx 文件（.xls 的名称写成 .xlsx）；写完后才替换同名文件")
              .arg(command, what),
          2, 2);
    if (a.helpShown)
        return 0;
    const QString action = a.positional.at(0);
    QString error;
    if (action == QLatin1String("import")) {
        const QString path = existingFile(a.positional.at(1), QStringLiteral("没有这个文件"));
        Load worker(path);
        if (!runWorker(worker, QStringLiteral("正在导入%1信息").arg(what), &error))
            throw CommandError::failure(
                QStringLiteral("从 %1 导入%2失败：%3\n没有导入任何记录。").arg(path, what, error));
        Console::err(QStringLiteral("已从 %1 导入 %2 条%3").arg(path).arg(worker.recordsAdded()).arg(what));
        return 0;
    }
    if (action == QLatin1String("export")) {
        // Export needs no existing file. The name goes through xlsxName before the worker writes,
        // so the messages show the final name.
        const QString path = SpreadsheetWriter::xlsxName(a.positional.at(1));
        Save worker(path);
        if (!runWorker(worker, QStringLiteral("正在导出%1信息").arg(what), &error))
            throw CommandError::failure(
                QStringLiteral("导出%1到 %2 失败：%3\n没有写入Excel文件，原有的同名文件保持不变。")
                    .arg(what, path, error));
        Console::err(QStringLiteral("已把 %1 条%2导出到 %3").arg(worker.recordsWritten()).arg(what, path));
        return 0;
    }
    throw CommandError::usage(QStringLiteral("%1 后面应为 import 或 export：%2").arg(command, action));
}
} // namespace

int units(const QStringList& args) {
    return transfer<LoadBussAccountThread, SaveBussAccountThread>(args, QStringLiteral("units"),
                                                                  QStringLiteral("业务单位"));
}

int contacts(const QStringList& args) {
    return transfer<LoadLinkManThread, SaveLinkManThread>(args, QStringLiteral("contacts"),
                                                          QStringLiteral("联系人"));
}

} // namespace Commands

namespace {

// Validates the URL first. Connections held by this thread are then closed before the store URL
// changes, so none opened for the earlier URL are reused.
int storeRoles(const QString& url) {
    if (url.isEmpty())
        throw CommandError::usage(QStringLiteral("store roles 需要 --url URL"));
    const Database::ServerAddress address = Database::parseStoreUrl(url);
    if (!address.error.isEmpty())
        throw CommandError::usage(address.error);
    Database::closeThreadConnections();
    Database::setStoreUrl(url);
    try {
        // A new store gets its tables first, so that the grants cover them.
        Schema::ensureDatabases();
        // The roles are created through the Bill database's connection.
        Roles::create(Database::get(Db::Bill));
    } catch (const StoreError& e) {
        throw CommandError::failure(QStringLiteral("建立角色失败：%1\n数据库没有改变。").arg(e.message()));
    }
    Console::err(QStringLiteral("已在 %1 上建立角色“%2”“%3”“%4”并授权")
                     .arg(url, Roles::operatorRole(), Roles::supervisorRole(), Roles::auditorRole()));
    return 0;
}

} // namespace

namespace Commands {

int store(const QStringList& args) {
    Parsed a;
    parse(
        a, args,
        {{QStringLiteral("to"), QString(), QStringLiteral("URL")},
         {QStringLiteral("from"), QString(), QStringLiteral("URL")},
         {QStringLiteral("url"), QString(), QStringLiteral("URL")}},
        QStringLiteral(
            "用法：tarvel [--home DIR] store copy --to URL | --from URL\n"
            "      tarvel [--home DIR] store roles --url URL\n"
            "copy --to URL     把应用程序文件夹中的数据库（票据、记录、基本信息、图片）复制到空的共享数据库\n"
            "copy --from URL   把共享数据库复制到应用程序文件夹中空的数据库\n"
            "roles --url URL   "
            "在共享数据库上建立三个角色并授权：票据操作员（打印、作废、预开票、基本信息），\n"
            "                  "
            "票据主管（另可删除打印记录、导入或清空备份、更改票据和票据本），票据审计（只能查看）；\n"
            "                  审计日志对所有角色只能追加。把登录用户加入角色：GRANT \"票据操作员\" TO "
            "用户名;\n"
            "                  需以能建立角色、拥有这些表的数据库用户运行；再次运行无害\n"
            "URL 形如 postgresql://服务器:端口/数据库名?user=用户名；目标不是空的时拒绝复制"),
        1, 1);
    if (a.helpShown)
        return 0;
    // roles is dispatched before copy's checks, so only --url matters for it, and --to and --from
    // are ignored.
    if (a.positional.at(0) == QLatin1String("roles"))
        return storeRoles(a.value(QStringLiteral("url")));
    if (a.positional.at(0) != QLatin1String("copy"))
        throw CommandError::usage(QStringLiteral("store 后面应为 copy 或 roles：%1").arg(a.positional.at(0)));
    const bool to = a.isSet(QStringLiteral("to"));
    const bool from = a.isSet(QStringLiteral("from"));
    // Exactly one of --to and --from must be given: both set, or neither set, is rejected.
    if (to == from)
        throw CommandError::usage(QStringLiteral("store copy 需要 --to URL 或 --from URL 之一"));
    const QString url = a.value(to ? QStringLiteral("to") : QStringLiteral("from"));
    const Database::ServerAddress address = Database::parseStoreUrl(url);
    if (!address.error.isEmpty())
        throw CommandError::usage(address.error);
    ProgressReport progress(QStringLiteral("正在复制数据库"));
    try {
        // The local side is passed as an empty QString. With --to, the source is empty and the
        // target is url; with --from, it is the other way round.
        const StoreCopy::Result result =
            StoreCopy::copy(to ? QString() : url, to ? url : QString(),
                            [&progress](qint64 done, qint64 total) { progress.update(done, total); });
        Console::err(QStringLiteral("已复制 %1 个票据、%2 条基本信息到 %3")
                         .arg(result.bills)
                         .arg(result.references)
                         .arg(to ? url : QStringLiteral("本地数据库")));
    } catch (const StoreError& e) {
        // Store errors become failures whose message says the target database was left unchanged.
        throw CommandError::failure(
            QStringLiteral("复制数据库失败：%1\n目标数据库没有改变。").arg(e.message()));
    }
    return 0;
}

} // namespace Commands
