/*
 * Menu commands for exporting and importing backup files. Each command picks a file through
 * Prompter, builds a worker and hands it to the injected runner, which returns false on failure
 * and fills an error text. The returned Refresh tells the caller how much of its view to reload:
 * nothing when the operator cancels, everything after a full import or a clearing export.
 * Importing information only asks for no reload.
 */
#include "exchange/ui/BackupCommands.h"

#include "exchange/LoadBackUpThread.h"
#include "exchange/LoadInfoBackUpThread.h"
#include "exchange/SaveBackUpThread.h"
#include "platform/RegularFile.h"
#include "platform/ui/Prompter.h"
#include "store/Roles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {
// Files copied from other systems often carry the extension in lower case.
const QString kFilter = QStringLiteral("备份文件(*.SBF *.sbf)");
// Default suffix handed to the file dialogs along with the filter.
const QString kSuffix = QStringLiteral("SBF");
} // namespace

BackupCommands::BackupCommands(QWidget* parent, Runner runner)
    : m_parent(parent), m_runner(std::move(runner)) {}

BackupCommands::Refresh BackupCommands::exportBackup() {
    Prompter& prompter = Prompter::instance();
    const QString path =
        prompter.saveFile(m_parent, {QStringLiteral("导出备份文件"), kFilter, kSuffix, QString()});
    if (path.isEmpty())
        return Refresh::None;
    // The old file is replaced only once the new one is complete.
    if (QFileInfo::exists(path) &&
        !prompter.question(m_parent, QStringLiteral("已经有同名的文件，覆盖吗 ？")))
        return Refresh::None;
    // Clearing the store is for a role that may; the others export only.
    const bool clear = Roles::may(Roles::Right::Backups) &&
                       prompter.question(m_parent, QStringLiteral("备份后清除系统记录吗？"));

    SaveBackUpThread worker(path, clear);
    QString error;
    // The runner returns false on failure and writes the reason into error.
    if (!m_runner(m_parent, QStringLiteral("正在导出系统备份"), worker, &error)) {
        // A backup that was written before the run failed means only the clearing step failed, so
        // the message says where the file is.
        if (worker.backupWritten())
            prompter.error(m_parent,
                           QStringLiteral("系统备份已导出到 %1，但清除系统记录失败：\n%2").arg(path, error));
        else
            prompter.error(
                m_parent,
                QStringLiteral("导出系统备份失败：\n%1\n没有写入备份文件，系统记录没有改变。").arg(error));
    } else if (!worker.summary().isEmpty()) {
        prompter.notice(m_parent, worker.summary());
    }
    // Returned whether or not the run succeeded; a clearing export asks for a full reload, a plain
    // one for the current type only.
    return clear ? Refresh::All : Refresh::CurrentType;
}

QString BackupCommands::chooseBackupToImport() {
    Prompter& prompter = Prompter::instance();
    const QString path =
        prompter.openFile(m_parent, {QStringLiteral("导入备份文件"), kFilter, kSuffix, QString()});
    if (path.isEmpty())
        return {};
    const QString problem = RegularFile::problem(path);
    // A missing file gets a short notice; any other problem is shown after the path in native
    // separators.
    if (problem == RegularFile::problemOf(ENOENT)) {
        prompter.notice(m_parent, QStringLiteral("没有备份文件"));
        return {};
    }
    if (!problem.isEmpty()) {
        prompter.notice(m_parent, QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), problem));
        return {};
    }
    return path;
}

BackupCommands::Refresh BackupCommands::importBackup() {
    const QString path = chooseBackupToImport();
    if (path.isEmpty())
        return Refresh::None;
    LoadBackUpThread worker(path);
    QString error;
    if (!m_runner(m_parent, QStringLiteral("正在导入系统备份"), worker, &error))
        Prompter::instance().error(m_parent,
                                   QStringLiteral("导入系统备份失败：\n%1\n系统记录没有改变。").arg(error));
    // A full reload is asked for even when the import failed.
    return Refresh::All;
}

BackupCommands::Refresh BackupCommands::importInformation() {
    const QString path = chooseBackupToImport();
    if (path.isEmpty())
        return Refresh::None;
    LoadInfoBackUpThread worker(path);
    QString error;
    if (!m_runner(m_parent, QStringLiteral("正在导入系统信息备份"), worker, &error))
        Prompter::instance().error(m_parent,
                                   QStringLiteral("导入信息失败：\n%1\n系统记录没有改变。").arg(error));
    // No reload is asked for, whether the import succeeded or failed.
    return Refresh::None;
}
