/*
 * Wraps the Prompter's file dialogs so a workbook transfer starts only on a usable name. Import
 * checks that the picked path is a regular file and reports only problems other than a vanished
 * name. Export turns the choice into the .xlsx name, asks before overwriting an existing file, and
 * records whether the name changed so that tellRenamed can report it after writing.
 */
#include "platform/ui/SpreadsheetDialogs.h"

#include "platform/RegularFile.h"
#include "platform/SpreadsheetWriter.h"
#include "platform/ui/Prompter.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace SpreadsheetDialogs {

QString askImportFile(QWidget* parent, const QString& title) {
    const QString path = Prompter::instance().openFile(
        parent, {title, QStringLiteral("Excel文件(*.xlsx *.xls)"), QStringLiteral("xlsx"), QString()});
    if (path.isEmpty())
        return {};
    const QString problem = RegularFile::problem(path);
    if (problem.isEmpty())
        return path;
    // A folder or a loop of links under the name is told; a name that is gone is not.
    if (problem != RegularFile::problemOf(ENOENT))
        Prompter::instance().notice(parent,
                                    QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), problem));
    return {};
}

ExportTarget askExportFile(QWidget* parent, const QString& title) {
    Prompter& prompter = Prompter::instance();
    const QString chosen = prompter.saveFile(
        parent, {title, QStringLiteral("Excel文件(*.xlsx)"), QStringLiteral("xlsx"), QString()});
    if (chosen.isEmpty())
        return {};
    ExportTarget target;
    target.path = SpreadsheetWriter::xlsxName(chosen);
    // renamed is true whenever xlsxName returned a path other than the one chosen; tellRenamed
    // uses it afterwards.
    target.renamed = target.path != chosen;
    // The existence check uses the converted path, so the overwrite question is about the file
    // that will actually be written.
    if (QFileInfo::exists(target.path) &&
        !prompter.question(parent, QStringLiteral("已经有同名的Excel文件，覆盖吗 ？")))
        return {};
    return target;
}

void tellRenamed(QWidget* parent, const ExportTarget& target) {
    if (target.renamed)
        Prompter::instance().notice(
            parent, QStringLiteral("Excel文件已保存为 %1").arg(QDir::toNativeSeparators(target.path)));
}

} // namespace SpreadsheetDialogs
