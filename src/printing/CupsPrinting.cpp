/*
 * Prints through CUPS and queries its queues, with libcups resolved on first use through a lazily
 * built CupsLibrary. Every public entry first checks unusableCups and falls back to empty results,
 * Unknown or Unreachable when the library or a function is missing. begin checks the paper and
 * printer, then returns a CupsTarget that records the pages as an in-memory PDF. submit creates a
 * job, streams the PDF as its one document and returns the job id, cancelling the job when the
 * document was not accepted. queueState and jobState send IPP attribute requests through ask, and
 * jobs lists the queue through cupsGetJobs2.
 */
#include "printing/CupsPrinting.h"

#include "platform/LoadedLibrary.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPdfWriter>

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// libcups is loaded the first time the program talks to CUPS, not at every start: with its
// encryption, Kerberos and Avahi libraries it is a fifth of what the program would map at start,
// and most commands never print.
#define TARVEL_CUPS_FUNCTIONS(X)                                                                             \
    X(cupsAddOption)                                                                                         \
    X(cupsCancelJob2)                                                                                        \
    X(cupsCreateJob)                                                                                         \
    X(cupsDoRequest)                                                                                         \
    X(cupsFinishDocument)                                                                                    \
    X(cupsFreeDests)                                                                                         \
    X(cupsFreeJobs)                                                                                          \
    X(cupsFreeOptions)                                                                                       \
    X(cupsGetDest)                                                                                           \
    X(cupsGetDests2)                                                                                         \
    X(cupsGetJobs2)                                                                                          \
    X(cupsLastError)                                                                                         \
    X(cupsLastErrorString)                                                                                   \
    X(cupsStartDocument)                                                                                     \
    X(cupsUser)                                                                                              \
    X(cupsWriteRequestData)                                                                                  \
    X(httpAssembleURIf)                                                                                      \
    X(ippAddInteger)                                                                                         \
    X(ippAddString)                                                                                          \
    X(ippAddStrings)                                                                                         \
    X(ippDelete)                                                                                             \
    X(ippFindAttribute)                                                                                      \
    X(ippGetBoolean)                                                                                         \
    X(ippGetInteger)                                                                                         \
    X(ippGetString)                                                                                          \
    X(ippNewRequest)                                                                                         \
    X(ippPort)

// The function list is expanded twice through LoadedLibrary's macros, once for the members and
// once in the constructor, so adding a function needs only a new line in the list.
struct CupsLibrary : LoadedLibrary {
    TARVEL_CUPS_FUNCTIONS(TARVEL_LIBRARY_POINTER)
    CupsLibrary() : LoadedLibrary("libcups.so.2") { TARVEL_CUPS_FUNCTIONS(TARVEL_LIBRARY_RESOLVE) }
};

// A function-local static: the library is loaded on the first call and only once, and C++ makes
// that first construction thread-safe.
const CupsLibrary& lib() {
    static const CupsLibrary library;
    return library;
}

// The operator's words for a CUPS that cannot be used at all, empty when it can.
QString unusableCups() {
    // A non-empty missing() text makes CUPS unusable, and that text is shown to the operator after
    // the colon.
    const QString& missing = lib().missing();
    return missing.isEmpty()
               ? QString()
               : QStringLiteral("无法使用打印服务（CUPS）的程序库：%1，请安装 libcups2").arg(missing);
}

QString lastCupsError() {
    // libcups keeps the last error per thread, so this must be read right after the failing call,
    // before another request replaces it.
    return CupsRefusalText(int(lib().cupsLastError()), QString::fromUtf8(lib().cupsLastErrorString()));
}

QByteArray printerUri(const QByteArray& name) {
    char uri[HTTP_MAX_URI];
    lib().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", lib().ippPort(),
                           "/printers/%s", name.constData());
    return uri;
}

struct IppResponse {
    // The response owns the IPP message and frees it with ippDelete; unique_ptr never calls the
    // deleter on a null message.
    std::unique_ptr<ipp_t, void (*)(ipp_t*)> message{nullptr, lib().ippDelete};
    ipp_status_t status = IPP_STATUS_OK;
};

// Sends a request to the local CUPS server; the response is null when it did not answer.
IppResponse ask(ipp_t* request, std::initializer_list<const char*> attributes) {
    lib().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                       lib().cupsUser());
    // A vector gives ippAddStrings the contiguous array it needs, and its size is passed
    // alongside.
    const std::vector<const char*> names(attributes);
    lib().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                        int(names.size()), nullptr, names.data());
    IppResponse response;
    // cupsDoRequest frees the request, so callers allocate it and never delete it; the status is
    // read right away, before another call can overwrite the last error.
    response.message.reset(lib().cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    response.status = lib().cupsLastError();
    return response;
}

// Maps the IPP job states to the program's own; any value outside the seven known states becomes
// Unknown.
PrintJobState jobStateOf(int ippState) {
    switch (ippState) {
    case IPP_JSTATE_PENDING:
        return PrintJobState::Queued;
    case IPP_JSTATE_HELD:
        return PrintJobState::Held;
    case IPP_JSTATE_PROCESSING:
        return PrintJobState::Printing;
    case IPP_JSTATE_STOPPED:
        return PrintJobState::Stopped;
    case IPP_JSTATE_CANCELED:
        return PrintJobState::Cancelled;
    case IPP_JSTATE_ABORTED:
        return PrintJobState::Aborted;
    case IPP_JSTATE_COMPLETED:
        return PrintJobState::Completed;
    default:
        return PrintJobState::Unknown;
    }
}

// The pages go into memory as a PDF; submit() hands them to CUPS as one document of a new job.
class CupsTarget : public PrintTarget {
public:
    // m_pdf is declared before m_writer, so the buffer exists when the writer is built over it,
    // and it is open for writing before preparePdfWriter runs.
    explicit CupsTarget(const PrintJobSetup& setup) : m_setup(setup), m_writer(&m_pdf) {
        m_pdf.open(QIODevice::WriteOnly);
        preparePdfWriter(m_writer, setup, CupsPrinting::kJobDpi);
    }
    // Both resolutions come from the writer, so they always agree with whatever resolution was set
    // on it.
    QPaintDevice* device() override { return &m_writer; }
    int dpiX() const override { return m_writer.resolution(); }
    int dpiY() const override { return m_writer.resolution(); }

    // Returns the CUPS job id, or 0 with *error set when the job could not be created or its
    // document was not accepted.
    int submit(QString* error) override {
        const QByteArray name = m_setup.printerName.toUtf8();
        const QByteArray title = m_setup.title.toUtf8();
        const QByteArray media = pageSizeOf(m_setup).key().toUtf8();
        cups_option_t* options = nullptr;
        int count = 0;
        // cupsAddOption returns the new count and may reallocate the array, so the count is
        // carried through each call and the array is freed with the final count.
        count = lib().cupsAddOption("media", media.constData(), count, &options);
        // One copy, printed on one side, whatever the printer's defaults are.
        count = lib().cupsAddOption("copies", "1", count, &options);
        count = lib().cupsAddOption("sides", "one-sided", count, &options);
        if (m_setup.landscape)
            count = lib().cupsAddOption("landscape", "true", count, &options);
        const int job =
            lib().cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), count, options);
        lib().cupsFreeOptions(count, options);
        // A job id of 0 or less means the server refused to create the job; the reason comes from
        // the last CUPS error.
        if (job <= 0)
            return refused(error);
        const QByteArray& pdf = m_pdf.data();
        bool sent = lib().cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(),
                                            CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
        // The PDF goes out in 64 KiB pieces; e.g. a 150000-byte document is written as 65536,
        // 65536 and 18928 bytes, and the first failed write stops the loop.
        constexpr qsizetype kChunk = 64 * 1024;
        for (qsizetype at = 0; sent && at < pdf.size(); at += kChunk)
            sent =
                lib().cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData() + at,
                                           size_t(std::min(kChunk, pdf.size() - at))) == HTTP_STATUS_CONTINUE;
        // Finishing reads the server's answer, which is the acceptance of the document.
        const ipp_status_t finished = lib().cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        // Statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are successes; cupsFinishDocument is called
        // even when sending failed.
        if (sent && finished <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return job;
        // The error text is taken before cancelling, since cupsCancelJob2 would replace the last
        // error.
        const int result = refused(error);
        // A job without its document would hang in the queue: it goes.
        lib().cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 1);
        return result;
    }

private:
    // Also used for a failed job creation; it returns 0 so callers can return its result directly
    // as the job id.
    static int refused(QString* error) {
        if (error)
            *error = lastCupsError();
        return 0;
    }

    // A copy of the setup, holding the printer name that begin resolved.
    PrintJobSetup m_setup;
    QBuffer m_pdf;
    QPdfWriter m_writer;
};

} // namespace

// Turns an IPP status into the operator's words and appends the trimmed CUPS text in full-width
// parentheses when it is not blank; e.g. NOT_FOUND with "No such printer" gives the meaning
// followed by （No such printer）.
QString CupsRefusalText(int ippStatus, const QString& cupsText) {
    QString meaning;
    switch (ippStatus) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        meaning = QStringLiteral("打印机不接受新的打印任务");
        break;
    case IPP_STATUS_ERROR_NOT_FOUND:
        meaning = QStringLiteral("没有这台打印机");
        break;
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        meaning = QStringLiteral("打印队列已满");
        break;
    case IPP_STATUS_ERROR_FORBIDDEN:
    // Three kinds of refused access share one message.
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        meaning = QStringLiteral("没有在这台打印机上打印的权限");
        break;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_DEVICE:
        meaning = QStringLiteral("打印服务暂时不可用");
        break;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        meaning = QStringLiteral("打印机不能打印 PDF 文档");
        break;
    // Any other status gets the generic wording.
    default:
        meaning = QStringLiteral("打印服务（CUPS）报告错误");
        break;
    }
    const QString text = cupsText.trimmed();
    return text.isEmpty() ? meaning : meaning + QStringLiteral("（") + text + QStringLiteral("）");
}

// Only base destinations are listed; entries with an instance name are option variants of the same
// queue and are skipped.
QStringList CupsPrinting::printers() {
    if (!unusableCups().isEmpty())
        return {};
    cups_dest_t* dests = nullptr;
    // cupsGetDests2 returns the count and fills an array that must go back through cupsFreeDests
    // with that same count.
    const int count = lib().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    lib().cupsFreeDests(count, dests);
    return names;
}

QString CupsPrinting::defaultPrinter() {
    if (!unusableCups().isEmpty())
        return {};
    cups_dest_t* dests = nullptr;
    const int count = lib().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // With a null name, cupsGetDest picks the default destination from the list; the name is
    // copied out before the list is freed.
    const cups_dest_t* chosen = lib().cupsGetDest(nullptr, nullptr, count, dests);
    const QString name = chosen ? QString::fromUtf8(chosen->name) : QString();
    lib().cupsFreeDests(count, dests);
    return name;
}

// Checks in order a positive paper size, a usable CUPS, then a printer, falling back to the
// default when the setup names none; each failure returns null, with its message in *error when
// given.
std::unique_ptr<PrintTarget> CupsPrinting::begin(const PrintJobSetup& setup, QString* error) {
    if (setup.paperWidthTenths <= 0 || setup.paperLengthTenths <= 0) {
        if (error)
            *error = QStringLiteral("纸张尺寸无效");
        return nullptr;
    }
    if (const QString unusable = unusableCups(); !unusable.isEmpty()) {
        if (error)
            *error = unusable;
        return nullptr;
    }
    // The setup is copied so that the default printer can be filled in without changing the
    // caller's.
    PrintJobSetup job = setup;
    if (job.printerName.isEmpty())
        job.printerName = defaultPrinter();
    if (job.printerName.isEmpty()) {
        if (error)
            *error = QStringLiteral("未找到可以使用的打印机 ！");
        return nullptr;
    }
    return std::make_unique<CupsTarget>(job);
}

// A NOT_FOUND status is told apart as Missing before the general check; otherwise no answer or a
// failing status gives Unreachable with CUPS's text.
PrinterQueueState CupsPrinting::queueState(const QString& printer) {
    if (const QString unusable = unusableCups(); !unusable.isEmpty())
        return {PrinterQueueState::Unreachable, unusable};
    // The request is not freed here: ask hands it to cupsDoRequest, which frees it.
    ipp_t* request = lib().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    lib().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                       printerUri(printer.toUtf8()).constData());
    const IppResponse response = ask(request, {"printer-state", "printer-is-accepting-jobs",
                                               "printer-state-message", "printer-state-reasons"});
    PrinterQueueState state;
    if (response.status == IPP_STATUS_ERROR_NOT_FOUND) {
        state.kind = PrinterQueueState::Missing;
        return state;
    }
    if (!response.message || response.status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        state.kind = PrinterQueueState::Unreachable;
        state.reason = lastCupsError();
        return state;
    }
    ipp_t* attrs = response.message.get();
    // The server's state message becomes the reason even when the queue is otherwise fine.
    if (ipp_attribute_t* message = lib().ippFindAttribute(attrs, "printer-state-message", IPP_TAG_TEXT))
        state.reason = QString::fromUtf8(lib().ippGetString(message, 0, nullptr)).trimmed();
    ipp_attribute_t* accepting = lib().ippFindAttribute(attrs, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t* printerState = lib().ippFindAttribute(attrs, "printer-state", IPP_TAG_ENUM);
    // Not accepting jobs takes precedence over a stopped printer; with neither, the kind keeps its
    // default.
    if (accepting && !lib().ippGetBoolean(accepting, 0))
        state.kind = PrinterQueueState::NotAccepting;
    else if (printerState && lib().ippGetInteger(printerState, 0) == IPP_PSTATE_STOPPED)
        state.kind = PrinterQueueState::Paused;
    return state;
}

// An unusable CUPS, a failed request and a missing job-state attribute all give Unknown, so
// callers cannot tell a lost job from an unreachable server.
PrintJobState CupsPrinting::jobState(const QString& printer, int jobId) {
    if (!unusableCups().isEmpty())
        return PrintJobState::Unknown;
    ipp_t* request = lib().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    lib().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                       printerUri(printer.toUtf8()).constData());
    lib().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    const IppResponse response = ask(request, {"job-state"});
    if (!response.message || response.status > IPP_STATUS_OK_EVENTS_COMPLETE)
        return PrintJobState::Unknown;
    ipp_attribute_t* state = lib().ippFindAttribute(response.message.get(), "job-state", IPP_TAG_ENUM);
    return state ? jobStateOf(lib().ippGetInteger(state, 0)) : PrintJobState::Unknown;
}

QList<PrintJobEntry> CupsPrinting::jobs(const QString& printer) {
    if (!unusableCups().isEmpty())
        return {};
    cups_job_t* list = nullptr;
    // CUPS_WHICHJOBS_ALL includes finished jobs as well as active ones, and the 0 asks for the
    // jobs of all users, not only this one.
    const int count =
        lib().cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<PrintJobEntry> entries;
    for (int i = 0; i < count; ++i)
        entries << PrintJobEntry{list[i].id, QString::fromUtf8(list[i].dest),
                                 QString::fromUtf8(list[i].title), jobStateOf(list[i].state),
                                 qint64(list[i].creation_time)};
    // With a count of zero or less there is no list to free.
    if (count > 0)
        lib().cupsFreeJobs(count, list);
    return entries;
}
