/*
 * Connects the program to a printing system through one replaceable instance and supplies the PDF
 * route. preparePdfWriter sets up a QPdfWriter from a job's setup, and PdfTarget wraps it as a
 * PrintTarget whose submit checks that the file was written. PdfPrinting hands out one numbered
 * file per job in a folder and records each submitted one as a completed job. Printing::instance
 * falls back to a PdfPrinting in the temporary folder until install puts another in its place.
 */
#include "printing/Printing.h"

#include "platform/FileModes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>

#include <functional>

// Tenths become millimetres, so 2100 by 2970 gives 210.0 by 297.0 mm; ExactMatch keeps that size
// instead of letting it snap to a nearby standard one.
QPageSize pageSizeOf(const PrintJobSetup& setup) {
    const QSizeF mm(setup.paperWidthTenths / 10.0, setup.paperLengthTenths / 10.0);
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void preparePdfWriter(QPdfWriter& writer, const PrintJobSetup& setup, int dpi) {
    writer.setTitle(setup.title);
    writer.setCreator(QStringLiteral("Tarvel智能票据打印"));
    writer.setResolution(dpi);
    writer.setPageSize(pageSizeOf(setup));
    writer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // With no margins the painter's origin is the paper's corner, so positions on the page are
    // measured from the paper edges.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

namespace {
// Holds the single instance behind instance() and install(); the function-local static is created
// on first use.
std::unique_ptr<Printing>& slot() {
    static std::unique_ptr<Printing> s;
    return s;
}

class PdfTarget : public PrintTarget {
public:
    PdfTarget(const QString& file, const PrintJobSetup& setup, int dpi, std::function<int()> numberJob)
        : m_writer(file), m_file(file), m_isNew(!QFile::exists(file)), m_numberJob(std::move(numberJob)) {
        preparePdfWriter(m_writer, setup, dpi);
    }
    QPaintDevice* device() override { return &m_writer; }
    int dpiX() const override { return m_writer.resolution(); }
    int dpiY() const override { return m_writer.resolution(); }
    int submit(QString* error) override {
        // The writer completes the file when the painter ends; an unwritable file shows here.
        if (!QFile::exists(m_file)) {
            if (error)
                *error = QStringLiteral("无法写入文件：") + m_file;
            return 0;
        }
        // A PDF goes where the operator wants it, for whom he wants: the user's umask holds.
        if (m_isNew)
            QFile::setPermissions(m_file, FileModes::exportPermissions());
        // Without a numbering function, as from beginPdfJob, every accepted file counts as job 1.
        return m_numberJob ? m_numberJob() : 1;
    }

private:
    QPdfWriter m_writer;
    QString m_file;
    bool m_isNew;
    std::function<int()> m_numberJob;
};
} // namespace

Printing& Printing::instance() {
    if (!slot())
        slot() = std::make_unique<PdfPrinting>(QDir::tempPath());
    return *slot();
}

void Printing::install(std::unique_ptr<Printing> printing) {
    // Any earlier instance is destroyed here, so references taken from instance() before must not
    // be used afterwards.
    slot() = std::move(printing);
}

std::unique_ptr<PrintTarget> beginPdfJob(const QString& file, const PrintJobSetup& setup, int dpi,
                                         QString* error) {
    // Zero or negative paper is refused before a writer is made, with the reason in *error when
    // error is given.
    if (setup.paperWidthTenths <= 0 || setup.paperLengthTenths <= 0) {
        if (error)
            *error = QStringLiteral("纸张尺寸无效");
        return nullptr;
    }
    return std::make_unique<PdfTarget>(file, setup, dpi, nullptr);
}

QString PrintJobStateText(PrintJobState state) {
    switch (state) {
    case PrintJobState::Queued:
        return QStringLiteral("排队");
    case PrintJobState::Held:
        return QStringLiteral("暂缓");
    case PrintJobState::Printing:
        return QStringLiteral("打印中");
    case PrintJobState::Stopped:
        return QStringLiteral("打印机已暂停");
    case PrintJobState::Cancelled:
        return QStringLiteral("已取消");
    case PrintJobState::Aborted:
        return QStringLiteral("出错");
    case PrintJobState::Completed:
        return QStringLiteral("已完成");
    case PrintJobState::Unknown:
        break;
    }
    return QStringLiteral("状态不明");
}

bool PrintJobHasLeftQueue(PrintJobState state) {
    return state == PrintJobState::Completed || state == PrintJobState::Cancelled ||
           state == PrintJobState::Aborted || state == PrintJobState::Unknown;
}

PrinterQueueState Printing::queueState(const QString&) {
    // A default PrinterQueueState is Ready with an empty reason.
    return {};
}

PrintJobState Printing::jobState(const QString&, int) {
    // Without queues the job is taken as done as soon as it was submitted.
    return PrintJobState::Completed;
}

QList<PrintJobEntry> Printing::jobs(const QString&) {
    return {};
}

PdfPrinting::PdfPrinting(QString folder, int dpi) : m_folder(std::move(folder)), m_dpi(dpi) {}

QStringList PdfPrinting::printers() {
    return {QStringLiteral("PDF")};
}

QString PdfPrinting::defaultPrinter() {
    return QStringLiteral("PDF");
}

std::unique_ptr<PrintTarget> PdfPrinting::begin(const PrintJobSetup& setup, QString* error) {
    QDir().mkpath(m_folder);
    // The counter goes up before anything can fail, so files run job1.pdf, job2.pdf and so on, and
    // a refused job still uses up its number.
    m_lastFile = QDir(m_folder).filePath(QStringLiteral("job%1.pdf").arg(++m_count));
    // Removing a file left from an earlier run means the existence check in submit can only pass
    // if this job wrote the file.
    QFile::remove(m_lastFile);
    if (setup.paperWidthTenths <= 0 || setup.paperLengthTenths <= 0)
        return beginPdfJob(m_lastFile, setup, m_dpi, error);
    const int id = m_count;
    const PrintJobEntry entry{id, setup.printerName, setup.title, PrintJobState::Completed,
                              QDateTime::currentSecsSinceEpoch()};
    // The entry is recorded only when submit finds the file, and its id is the file's number; the
    // lambda keeps this, so the PdfPrinting must outlive the target.
    return std::make_unique<PdfTarget>(m_lastFile, setup, m_dpi, [this, entry] {
        m_written << entry;
        return entry.id;
    });
}

QList<PrintJobEntry> PdfPrinting::jobs(const QString&) {
    // The printer name is ignored: every job this instance accepted is listed, in the order they
    // were submitted.
    return m_written;
}
