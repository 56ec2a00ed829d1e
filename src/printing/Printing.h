#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QPageSize;
class QPaintDevice;
class QPdfWriter;

// What a print job needs to know about its page: paper size in tenths of a millimetre, the
// orientation, the printer (empty: the system's default) and the document title.
struct PrintJobSetup {
    QString title;
    QString printerName;
    int paperWidthTenths = 0;
    int paperLengthTenths = 0;
    bool landscape = false;
    // The printer's calibration (打印机校准) in tenths of a millimetre: everything on the page is
    // moved by this much, right and down for positive values.
    int offsetX = 0;
    int offsetY = 0;
    // The rest of a calibration that also corrects scale and skew: see Settings::PrinterOffset.
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
};

// The job's paper as a page size in millimetres, exactly as given.
QPageSize pageSizeOf(const PrintJobSetup& setup);
// A PDF writer made ready for the job's pages: title, creator, resolution, paper, orientation, no
// margins. Every job is written this way, to a file or for the printing system.
void preparePdfWriter(QPdfWriter& writer, const PrintJobSetup& setup, int dpi);

// One started job: paint on device() at its resolution, end the painter, then submit() hands the
// pages to the printing system. A job that is destroyed without submit() never reaches it.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    virtual QPaintDevice* device() = 0;
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    // The id the printing system gave the job once it took it (above 0), or 0 when it refused
    // the job or could not be reached; *error then says why in the operator's words. Only an id
    // means the job was accepted.
    virtual int submit(QString* error) = 0;
};

// What the printing system says of a queue before a job goes to it.
struct PrinterQueueState {
    enum Kind {
        Ready,        // accepting jobs and printing them
        Paused,       // accepting jobs, but they wait until the queue is resumed
        NotAccepting, // refuses every new job
        Missing,      // no such queue
        Unreachable   // the printing system did not answer
    };
    Kind kind = Ready;
    QString reason; // the queue's own message (why it is paused or refuses), may be empty
};

// Where a submitted job stands, as the printing system reports it.
enum class PrintJobState { Queued, Held, Printing, Stopped, Cancelled, Aborted, Completed, Unknown };

// "排队", "打印中", "已完成", "已取消", "出错" and the like: the state as the operator reads it.
QString PrintJobStateText(PrintJobState state);
// Completed, cancelled, aborted or unknown: the job will not come out (any more) than it has.
bool PrintJobHasLeftQueue(PrintJobState state);

// A job as the printing system lists it: for finding a job again by its title.
struct PrintJobEntry {
    int id = 0;
    QString printer;
    QString title;
    PrintJobState state = PrintJobState::Unknown;
    qint64 created = 0; // when the job was created, in seconds since 1970
};

// Printing goes through this interface: the real one drives the system's printers, a PDF file
// stands in where a test or the operator wants a document instead.
class Printing {
public:
    virtual ~Printing() = default;
    virtual QStringList printers() = 0;
    virtual QString defaultPrinter() = 0;
    // Null on failure, with the reason in error.
    virtual std::unique_ptr<PrintTarget> begin(const PrintJobSetup& setup, QString* error) = 0;
    // The queue's state now; a printing system without queues is always ready.
    virtual PrinterQueueState queueState(const QString& printer);
    // The state of a job it accepted; without queues a job is completed once submitted.
    virtual PrintJobState jobState(const QString& printer, int jobId);
    // Every job the printing system still knows of on that printer, finished ones included.
    virtual QList<PrintJobEntry> jobs(const QString& printer);

    static Printing& instance();
    // Takes ownership; tests replace the printing system with a PDF writer.
    static void install(std::unique_ptr<Printing> printing);
};

// A job written as a PDF file (QPdfWriter), at the given resolution.
std::unique_ptr<PrintTarget> beginPdfJob(const QString& file, const PrintJobSetup& setup, int dpi,
                                         QString* error);

// Prints into PDF files instead of a printer: every job writes the next file of a folder.
class PdfPrinting : public Printing {
public:
    explicit PdfPrinting(QString folder, int dpi = 600);
    QStringList printers() override;
    QString defaultPrinter() override;
    std::unique_ptr<PrintTarget> begin(const PrintJobSetup& setup, QString* error) override;
    // The files written so far, as completed jobs numbered from 1 and titled as their documents.
    QList<PrintJobEntry> jobs(const QString& printer) override;
    QString lastFile() const { return m_lastFile; }

private:
    QString m_folder;
    int m_dpi;
    int m_count = 0;
    QString m_lastFile;
    QList<PrintJobEntry> m_written;
};
