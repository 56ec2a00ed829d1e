/*
 * Builds an .xlsx workbook through libxlsxwriter, which is loaded on the first call to lib() and
 * resolved into function pointers. The constructor reserves a temporary file beside the target,
 * checks the library, and opens a constant-memory workbook on that temporary name with one sheet
 * and one text format. addRow writes each cell as a string in that format and advances the shared
 * row counter in Impl. save() closes the workbook, gives the file the permissions it should have,
 * and renames it onto the target. Calls run in order: construct, addRow any number of times, then
 * save once. If save never ran, the destructor closes the workbook and QTemporaryFile removes the
 * file.
 */
#include "platform/SpreadsheetWriter.h"

#include "platform/FileModes.h"
#include "platform/LoadedLibrary.h"
#include "platform/SpreadsheetError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Excel's sheet limits: row indexes run from 0 to 1048575 and column indexes from 0 to 16383.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// libxlsxwriter (with the encryption library it links) is loaded when the first workbook is
// written, not at every start.
#define TARVEL_XLSX_FUNCTIONS(X)                                                                             \
    X(format_set_num_format)                                                                                 \
    X(lxw_strerror)                                                                                          \
    X(workbook_add_format)                                                                                   \
    X(workbook_add_worksheet)                                                                                \
    X(workbook_close)                                                                                        \
    X(workbook_new_opt)                                                                                      \
    X(worksheet_activate)                                                                                    \
    X(worksheet_write_string)

// Each name in TARVEL_XLSX_FUNCTIONS becomes a function-pointer member resolved from
// libxlsxwriter.so.4 in the constructor. The SpreadsheetWriter constructor checks missing() before
// any of these pointers is called.
struct XlsxLibrary : LoadedLibrary {
    TARVEL_XLSX_FUNCTIONS(TARVEL_LIBRARY_POINTER)
    XlsxLibrary() : LoadedLibrary("libxlsxwriter.so.4") { TARVEL_XLSX_FUNCTIONS(TARVEL_LIBRARY_RESOLVE) }
};

// A function-local static: the library is loaded once, on the first call, and C++ makes that first
// initialisation thread-safe.
const XlsxLibrary& lib() {
    static const XlsxLibrary library;
    return library;
}

QString lxwText(lxw_error e) {
    return QString::fromUtf8(lib().lxw_strerror(e));
}
} // namespace

// row is both the index of the next row and the count written so far. workbook is set to null in
// save() before closing, and saved becomes true only after the rename succeeds.
struct SpreadsheetWriter::Impl {
    QString target;
    QTemporaryFile temp;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* text = nullptr;
    int row = 0;
    bool saved = false;
};

SpreadsheetWriter::SpreadsheetWriter(const QString& path) : d(std::make_unique<Impl>()) {
    d->target = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(d->target);
    if (info.isDir())
        throw SpreadsheetError(QStringLiteral("%1 是一个文件夹，不能保存为Excel文件。").arg(path));
    // The temporary file lies beside the target, so that putting it in place is a rename.
    d->temp.setFileTemplate(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                            QStringLiteral(".XXXXXX"));
    // Opening creates the file and so reserves its unique name; closing it lets libxlsxwriter
    // write to that name. QTemporaryFile removes the file when the writer is destroyed, unless the
    // rename has already moved it.
    if (!d->temp.open())
        throw SpreadsheetError(
            QStringLiteral("无法在文件夹 %1 中写入文件：%2")
                .arg(QDir::toNativeSeparators(info.absolutePath()), d->temp.errorString()));
    d->temp.close();

    // The first lib() call loads the library here, after the temporary file was made, so a folder
    // that cannot be written is reported first.
    if (const QString& missing = lib().missing(); !missing.isEmpty())
        throw SpreadsheetError(
            QStringLiteral("无法使用写Excel文件的程序库：%1，请安装 libxlsxwriter4").arg(missing));
    // Rows go to disk as they are written, so that a workbook of any length is written in the
    // memory of one row; the writer's scratch files lie beside the target too.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(folder.constData());
    d->workbook = lib().workbook_new_opt(QFile::encodeName(d->temp.fileName()).constData(), &options);
    if (!d->workbook)
        throw SpreadsheetError(QStringLiteral("无法建立Excel工作簿。"));
    // A null name gives the sheet libxlsxwriter's default name.
    d->sheet = lib().workbook_add_worksheet(d->workbook, nullptr);
    d->text = lib().workbook_add_format(d->workbook);
    if (!d->sheet || !d->text)
        throw SpreadsheetError(QStringLiteral("无法建立Excel工作簿。"));
    // The "@" number format is Excel's text format, applied to every cell written by addRow.
    lib().format_set_num_format(d->text, "@");
    lib().worksheet_activate(d->sheet);
}

// A workbook is still present only when save() never ran, because save() clears it before closing.
// So a failed close in save() is not repeated here.
SpreadsheetWriter::~SpreadsheetWriter() {
    if (d->workbook && !d->saved) {
        // Closing is the only way to free the workbook; what it wrote is the temporary file,
        // which goes with it.
        lib().workbook_close(d->workbook);
    }
}

// The limit checks run before any cell is written, so a rejected row writes nothing; for example,
// row 1048576 is refused. A row of exactly 16384 cells is accepted. A cell error part-way through
// leaves the earlier cells written and the row counter unchanged.
void SpreadsheetWriter::addRow(const QStringList& texts) {
    if (d->row >= kMaxRows)
        throw SpreadsheetError(QStringLiteral("记录太多，超出Excel工作表的最大行数 %1。").arg(kMaxRows));
    if (texts.size() > kMaxColumns)
        throw SpreadsheetError(QStringLiteral("列太多，超出Excel工作表的最大列数 %1。").arg(kMaxColumns));
    for (qsizetype c = 0; c < texts.size(); ++c) {
        const QByteArray utf8 = texts.at(c).toUtf8();
        // Indexes are 0-based here; the error message reports them from 1, so the first cell is
        // row 1, column 1.
        const lxw_error e = lib().worksheet_write_string(d->sheet, lxw_row_t(d->row), lxw_col_t(c),
                                                         utf8.constData(), d->text);
        if (e != LXW_NO_ERROR)
            throw SpreadsheetError(
                QStringLiteral("无法写入第%1行第%2列：%3").arg(d->row + 1).arg(c + 1).arg(lxwText(e)));
    }
    ++d->row;
}

int SpreadsheetWriter::rowsWritten() const {
    return d->row;
}

// An existing target keeps its own permissions, and a new file gets
// FileModes::exportPermissions(). rename() within one folder puts the complete file in place in
// one step. If the rename fails, the temporary file stays, to be removed with the writer.
void SpreadsheetWriter::save() {
    lxw_workbook* wb = d->workbook;
    d->workbook = nullptr;
    const lxw_error e = lib().workbook_close(wb);
    if (e != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("无法写入Excel文件 %1：%2").arg(d->target, lxwText(e)));
    const QString temp = d->temp.fileName();
    QFile::Permissions perms = FileModes::exportPermissions();
    if (QFileInfo::exists(d->target))
        perms = QFile::permissions(d->target);
    QFile::setPermissions(temp, perms);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(d->target).constData()) != 0)
        throw SpreadsheetError(QStringLiteral("无法保存Excel文件 %1：%2")
                                   .arg(d->target, QString::fromLocal8Bit(std::strerror(errno))));
    d->saved = true;
}

// "a.xls" and "A.XLS" give "a.xlsx" and "A.xlsx"; "report" gives "report.xlsx"; "report." and
// "a.csv" stay as they are.
QString SpreadsheetWriter::xlsxName(const QString& chosen) {
    const QFileInfo info(chosen);
    const QString suffix = info.suffix();
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return chosen.left(chosen.size() - 3) + QStringLiteral("xlsx");
    if (suffix.isEmpty() && !chosen.endsWith(QLatin1Char('.')))
        return chosen + QStringLiteral(".xlsx");
    return chosen;
}
