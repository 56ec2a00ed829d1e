/*
 * Reads the active sheet of a spreadsheet file by running a separate helper program: readRows
 * opens and size-checks the file, starts the helper with the file as its standard input, then
 * reads the helper's standard output in chunks and feeds them to a SheetStreamDecoder. That
 * decoder reports the sheet and its rows to the caller's SheetRowSink, through a wrapper that
 * checks the cancel flag before each row. Every failure becomes a SpreadsheetError with a message
 * for the operator. Whichever way reading ends, HelperProcess kills and reaps the helper.
 * readActiveSheet collects all rows into a SheetTexts.
 */
#include "platform/SpreadsheetReader.h"

#include "platform/RegularFile.h"
#include "platform/SpreadsheetError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SpreadsheetReader {

namespace {
// Far beyond any sheet of business units or contacts; the helper takes the file into memory.
constexpr qint64 kMaxFileSize = qint64(256) * 1024 * 1024;
// Each poll waits at most this long, so a cancel request or an expired silence limit is noticed
// within about 100 ms.
constexpr int kPollMilliseconds = 100;

// canonicalFilePath resolves the /proc/self/exe link to the running program's real file, so a
// program started through a symbolic link still finds the helper in its own folder.
QByteArray executableDir() {
    // The helper is found next to the running program, not through PATH.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFile::encodeName(QFileInfo(self).absolutePath());
}

// Used only when the decoder refuses with BeyondLimits; it names only the file, not its folder.
QString beyondLimitsMessage(const QString& path) {
    return QStringLiteral("表格文件“%1”的工作表超出了表格文件的上限（1048576行、16384列），不能导入。")
        .arg(QFileInfo(path).fileName());
}

// The helper's reason as the operator may read it: no control characters, one short line.
QString readableDetail(const QString& detail) {
    // Each control or format character becomes a space, and simplified() then collapses runs of
    // spaces and trims the ends: "bad\tcell\n" becomes "bad cell". Text longer than 120 characters
    // is cut to 120 and gets an ellipsis, so it is 121 characters long.
    QString text;
    for (const QChar c : detail)
        text += c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ? QChar(u' ') : c;
    text = text.simplified();
    constexpr int kLongest = 120;
    if (text.size() > kLongest)
        text = text.left(kLongest) + QStringLiteral("…");
    return text;
}

// Owns one file descriptor, or none when it holds -1, and closes it when destroyed or reset;
// release() hands the descriptor over without closing it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor held so far before taking the new one, so replacing a descriptor never
    // leaks it.
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The running helper; whatever way reading ends, the helper is stopped and reaped.
class HelperProcess {
public:
    // m_pid stays positive only while wait() has not run, so the helper is killed and reaped
    // exactly once, and no zombie is left behind. A failed fork leaves m_pid negative, and the > 0
    // test keeps kill() from receiving -1.
    ~HelperProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }
    // Starts helper with input as its standard input and a pipe as its standard output; returns
    // the pipe's reading end, or -1.
    int start(const QByteArray& helper, int input, const Options& options) {
        // O_CLOEXEC keeps the parent's ends out of any program it starts; dup2 in the child makes
        // copies without that flag, so the helper's standard output survives execve.
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return -1;
        // The write end and /dev/null are closed in the parent when start() returns; only then
        // does read() see end-of-file once the helper exits.
        Descriptor readEnd(pipeEnds[0]);
        Descriptor writeEnd(pipeEnds[1]);
        Descriptor devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (devNull.get() < 0)
            return -1;

        // The processor limit has a hard value one second above its soft value: the helper gets
        // SIGXCPU at the soft limit and is killed at the hard one.
        rlimit memory{rlim_t(options.memoryBytes), rlim_t(options.memoryBytes)};
        rlimit processor{rlim_t(options.processorSeconds), rlim_t(options.processorSeconds) + 1};
        // Zero limits for core files and file size mean the helper leaves no core dump and can
        // extend no file.
        rlimit none{0, 0};
#ifdef TARVEL_SANITIZED
        // The sanitizers reserve terabytes of address space for their shadow memory.
        const bool limitMemory = false;
#else
        // A memoryBytes of 0 leaves the helper's address space unlimited.
        const bool limitMemory = options.memoryBytes > 0;
#endif
        // argv and envp are built before fork, so the child has nothing to allocate; the helper
        // starts with an empty environment.
        char* const argv[] = {const_cast<char*>(helper.constData()), nullptr};
        char* const envp[] = {nullptr};

        // The parent records the child's pid here, and the child sees 0. A negative value makes
        // start() return -1.
        m_pid = ::fork();
        if (m_pid < 0)
            return -1;
        // Exit status 126 means the setup before exec failed, and 127 means execve itself failed;
        // wait() reports both as failure. close_range closes every descriptor from 3 upward, so
        // only the three standard streams reach the helper.
        if (m_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(writeEnd.get(), STDOUT_FILENO) < 0 ||
                ::dup2(devNull.get(), STDERR_FILENO) < 0)
                ::_exit(126);
            ::close_range(3, ~0U, 0);
            if ((limitMemory && ::setrlimit(RLIMIT_AS, &memory) != 0) ||
                ::setrlimit(RLIMIT_CPU, &processor) != 0 || ::setrlimit(RLIMIT_CORE, &none) != 0 ||
                ::setrlimit(RLIMIT_FSIZE, &none) != 0)
                ::_exit(126);
            ::execve(argv[0], argv, envp);
            ::_exit(127);
        }
        // The caller takes over the read end; the child's copies of the other ends have already
        // been made by dup2.
        return readEnd.release();
    }
    void stop() {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    // Waits for the helper to end; true when it ended by itself with status 0.
    bool wait() {
        // waitpid is retried when a signal interrupts it. Clearing m_pid stops the destructor from
        // killing again. A helper ended by a signal, such as the processor limit, makes this
        // return false.
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = 0;
};
} // namespace

// The copy beside the program wins. The installed path is used only when the beside copy is not
// executable and the installed one is. Otherwise the beside path is returned even if it is
// missing, so readRows names that path in its error.
QString helperPath() {
    const QString dir = QFile::decodeName(executableDir());
    const QString beside = dir + QStringLiteral("/tarvel-sheet");
    const QString installed = dir + QStringLiteral("/../libexec/tarvel/tarvel-sheet");
    if (!QFileInfo(beside).isExecutable() && QFileInfo(installed).isExecutable())
        return QFileInfo(installed).absoluteFilePath();
    return beside;
}

QString damagedMessage(const QString& path) {
    return QStringLiteral("文件已损坏或不是可以读取的表格文件：") + QFileInfo(path).fileName();
}

// Order matters: the file is opened and checked first, then the helper is started with the file as
// its input, then the stream is read to its end, and only after that is the helper's exit status
// judged. Cancelled and timeout errors leave through the HelperProcess destructor, which kills the
// helper.
void readRows(const QString& path, SheetRowSink& sink, const Options& options) {
    QString why;
    // openForReading returns a negative descriptor and puts its reason in why.
    Descriptor input(RegularFile::openForReading(path, &why));
    if (input.get() < 0)
        throw SpreadsheetError(QStringLiteral("无法打开文件“%1”：%2").arg(path, why));
    struct stat st {};
    // The size comes from fstat on the opened descriptor, so it is the size of the very file the
    // helper will read. The limit is 268435456 bytes, and a file of exactly that size passes.
    if (::fstat(input.get(), &st) != 0 || st.st_size > kMaxFileSize)
        throw SpreadsheetError(QStringLiteral("文件“%1”太大（超过256MB），不是可以导入的表格文件。")
                                   .arg(QFileInfo(path).fileName()));

    // An explicit options.helper replaces the default search done by helperPath().
    const QString helper = options.helper.isEmpty() ? helperPath() : options.helper;
    if (!QFileInfo(helper).isExecutable())
        throw SpreadsheetError(
            QStringLiteral("找不到读取表格文件的程序“%1”，请重新安装本程序。").arg(helper));

    HelperProcess process;
    // errno in the message is the one left by the failed pipe2, open or fork in start().
    Descriptor output(process.start(QFile::encodeName(helper), input.get(), options));
    if (output.get() < 0)
        throw SpreadsheetError(QStringLiteral("无法启动读取表格文件的程序：%1")
                                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // The helper holds its own copy of the input as its standard input, so the parent's copy is
    // closed here.
    input.reset();

    // A few bytes can stand for a million empty rows: the cancel is also looked at row by row.
    class CancellableSink : public SheetRowSink {
    public:
        // A null cancel pointer means the reading can never be cancelled. Only rows check the
        // flag; the sheet header is always passed on.
        CancellableSink(SheetRowSink& sink, const std::atomic_bool* cancel)
            : m_sink(sink), m_cancel(cancel) {}
        void sheet(const QString& name, int rowCount, int columnCount) override {
            m_sink.sheet(name, rowCount, columnCount);
        }
        void row(int index, const QStringList& cells) override {
            if (m_cancel && m_cancel->load())
                throw Cancelled();
            m_sink.row(index, cells);
        }

    private:
        SheetRowSink& m_sink;
        const std::atomic_bool* m_cancel;
    };
    CancellableSink cancellable(sink, options.cancel);
    SheetStreamDecoder decoder(cancellable);
    // Measures the time since the helper last sent data. With silenceSeconds at 30, reading fails
    // once 30000 ms pass without a byte, and this is noticed within one 100 ms poll.
    QElapsedTimer silence;
    silence.start();
    char buffer[1 << 16];
    try {
        for (;;) {
            if (options.cancel && options.cancel->load())
                throw Cancelled();
            pollfd p{output.get(), POLLIN, 0};
            const int ready = ::poll(&p, 1, kPollMilliseconds);
            // An interrupted poll (EINTR) falls through to the no-data branch below, which checks
            // the silence limit and polls again.
            if (ready < 0 && errno != EINTR)
                throw SpreadsheetError(damagedMessage(path));
            if (ready <= 0) {
                if (silence.hasExpired(qint64(options.silenceSeconds) * 1000))
                    throw SpreadsheetError(damagedMessage(path) + QStringLiteral("（读取超时）"));
                continue;
            }
            // read() returns 0 once the helper has closed its output. That, or a read error, ends
            // the loop; process.wait() and decoder.finished() then decide the outcome.
            const ssize_t n = ::read(output.get(), buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            silence.restart();
            decoder.feed(buffer, n);
        }
    } catch (const SheetStreamDecoder::Refused& refused) {
        // Only decoder refusals are turned into messages here. Cancelled and SpreadsheetError pass
        // through unchanged.
        if (refused.kind == SheetStream::FailureKind::BeyondLimits)
            throw SpreadsheetError(beyondLimitsMessage(path));
        const QString detail = readableDetail(refused.detail);
        throw SpreadsheetError(detail.isEmpty()
                                   ? damagedMessage(path)
                                   : damagedMessage(path) + QStringLiteral("（%1）").arg(detail));
    }
    // A helper that died half-way (a crash, a limit reached) leaves the stream unfinished.
    if (!process.wait() || !decoder.finished())
        throw SpreadsheetError(damagedMessage(path));
}

// Collector keeps the last sheet header it was given and appends each row in the order it arrives;
// the row index is ignored.
SheetTexts readActiveSheet(const QString& path, const Options& options) {
    class Collector : public SheetRowSink {
    public:
        SheetTexts texts;
        void sheet(const QString& name, int rowCount, int columnCount) override {
            texts.sheetName = name;
            texts.rowCount = rowCount;
            texts.columnCount = columnCount;
        }
        void row(int, const QStringList& cells) override { texts.rows.append(cells); }
    };
    Collector collector;
    readRows(path, collector, options);
    // Rows end at their last used cell; trailing empty rows are left out as before.
    while (!collector.texts.rows.isEmpty() && collector.texts.rows.constLast().isEmpty())
        collector.texts.rows.removeLast();
    return std::move(collector.texts);
}

} // namespace SpreadsheetReader
