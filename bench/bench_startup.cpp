// From start to the painted main window, with stores of 100, 1,000 and 10,000 bills, against a bare
// QMainWindow with one menu. Each start is a process of its own; the time runs from just before
// the process is started to the end of the window's first paint. The row "lists filled" is the time
// until the type list shows the store's types, against the same floor. "longest input wait" is the
// longest the window's event loop was busy between paint and filled lists (a timer ticking every
// millisecond), shown beside its goal of 50 ms; "first type listed" is the first listing of a
// type after the lists were filled (the window's own connection reads the schema first), against a
// second listing of the same type.
//
// Then the real executable, `tarvel --home DIR --no-splash` as a process (offscreen), against the
// bare window as a program of its own (bare_window): each runs until its processor time has not
// grown for half a second (the window painted, its lists filled, the program idle); the figures
// are the processor time and peak memory it took to get there, read from /proc, and the time
// until its processor time last grew.
// Run on demand: cmake --build build --target bench_startup &&
//   QT_QPA_PLATFORM=offscreen build/bin/bench_startup [repeats [bills...]]

#include "BenchTable.h"
#include "app/ui/TMainForm.h"
#include "exchange/BackupFixture.h"
#include "platform/AppPaths.h"
#include "platform/Fonts.h"
#include "platform/Settings.h"
#include "platform/Translations.h"
#include "store/Schema.h"
#include "support/TempAppFolder.h"

#include <QApplication>
#include <QMenuBar>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

using namespace backupfixture;

namespace {

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Notes the moment the window's first paint has been done: the paint happens while its native
// window handles an expose or update request, so the filter handles those itself and looks
// whether the window was painted meanwhile.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) {}
    qint64 paintedAt = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (paintedAt == 0 && event->type() == QEvent::Paint && watched == m_window)
            m_sawPaint = true;
        if (paintedAt != 0 || m_inside || watched != m_window->windowHandle() ||
            (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest))
            return false;
        m_inside = true;
        watched->event(event);
        m_inside = false;
        if (m_sawPaint)
            paintedAt = monotonicNs();
        return true;
    }

private:
    QWidget* m_window;
    bool m_inside = false;
    bool m_sawPaint = false;
};

// One start in this process: prints when the window was painted and when its lists were filled.
int runChild(int argc, char** argv) {
    const bool program = QByteArray(argv[2]) == "program";
    std::unique_ptr<QMainWindow> window;
    QApplication app(argc, argv);
    if (program) {
        QApplication::setApplicationName(QStringLiteral("Tarvel智能票据打印"));
        Translations::installChinese();
        AppPaths::setHome(QString::fromLocal8Bit(argv[3]));
        AppPaths::ensureFolders();
        AppPaths::restrictToOwner();
        Fonts::installSubstitutions();
        Settings::ensureExists();
        window = std::make_unique<TMainForm>([] { Schema::ensureDatabases(); },
                                             [] { BillStore().removeLeftovers(); });
    } else {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(QStringLiteral("文件"))->addAction(QStringLiteral("退出"));
    }
    FirstPaint watch(window.get());
    app.installEventFilter(&watch);
    window->showMaximized();
    qint64 filledAt = 0;
    qint64 lastTick = 0;
    qint64 longestWait = 0;
    qint64 firstListing = 0;
    qint64 secondListing = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (watch.paintedAt == 0)
            return;
        const qint64 now = monotonicNs();
        longestWait = std::max(longestWait, now - std::max(lastTick, watch.paintedAt));
        lastTick = now;
        auto* main = dynamic_cast<TMainForm*>(window.get());
        const bool filled =
            !main || (main->typeList->item(0, 0) && !main->typeList->item(0, 0)->text().isEmpty());
        if (filled) {
            filledAt = now;
            for (qint64* listing : {&firstListing, &secondListing}) {
                const qint64 begin = monotonicNs();
                if (main)
                    main->listBills(main->currentTypeIndex());
                *listing = monotonicNs() - begin;
            }
            QCoreApplication::quit();
        }
    });
    poll.start(1);
    const int status = app.exec();
    std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(watch.paintedAt),
                static_cast<long long>(filledAt), static_cast<long long>(longestWait),
                static_cast<long long>(firstListing), static_cast<long long>(secondListing));
    return status;
}

void fillStore(int bills) {
    BillStore store;
    store.ensureBillTypeTable();
    Sql::Transaction tx(bill());
    const QString picture = BillStore::newPictureFileName();
    writeAll(picture, pictureBytes(QStringLiteral("票据"), false));
    for (int i = 0; i < bills; ++i) {
        const QString name = QStringLiteral("票据%1").arg(i);
        fillWorkingTemplate(
            name, {{QStringLiteral("金额"), 8, true, true}, {QStringLiteral("收款人"), 0, true, false}},
            i % 9, picture);
        store.createBillFromWorkingTemplate(i % 9, name);
        store.changeTypeCount(i % 9, 1);
    }
    tx.commit();
}

struct Start {
    double painted = 0;
    double filled = 0;
    double longestWait = 0;
    double firstListing = 0;
    double secondListing = 0;
};

Start startChild(const QString& kind, const QString& home) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 begin = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind, home});
    child.waitForFinished(-1);
    const QList<QByteArray> stamps = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || stamps.size() != 5 || stamps.at(0).toLongLong() == 0) {
        std::fprintf(stderr, "the %s start failed\n", qPrintable(kind));
        return {};
    }
    return {(stamps.at(0).toLongLong() - begin) / 1e9, (stamps.at(1).toLongLong() - begin) / 1e9,
            stamps.at(2).toLongLong() / 1e9, stamps.at(3).toLongLong() / 1e9,
            stamps.at(4).toLongLong() / 1e9};
}

void measure(int bills, int repeats) {
    TempAppFolder folder;
    std::fprintf(stderr, "filling a store of %d bills...\n", bills);
    fillStore(bills);
    Database::closeThreadConnections();
    std::vector<double> painted, filled, floor, paintedRatio, filledRatio;
    std::vector<double> wait, bareWait, firstListing, secondListing, listingRatio;
    for (int i = 0; i < repeats; ++i) {
        const Start program = startChild(QStringLiteral("program"), folder.path());
        const Start bare = startChild(QStringLiteral("floor"), folder.path());
        painted.push_back(program.painted);
        filled.push_back(program.filled);
        floor.push_back(bare.painted);
        paintedRatio.push_back(bare.painted > 0 ? program.painted / bare.painted : 0);
        filledRatio.push_back(bare.painted > 0 ? program.filled / bare.painted : 0);
        wait.push_back(program.longestWait);
        bareWait.push_back(bare.longestWait);
        firstListing.push_back(program.firstListing);
        secondListing.push_back(program.secondListing);
        listingRatio.push_back(program.secondListing > 0 ? program.firstListing / program.secondListing : 0);
    }
    const double f = bench::median(floor);
    bench::printRow(QStringLiteral("painted main window, %1 bills").arg(bills),
                    {bench::median(painted), f, bench::median(paintedRatio)});
    bench::printRow(QStringLiteral("  lists filled, %1 bills").arg(bills),
                    {bench::median(filled), f, bench::median(filledRatio)});
    // An idle bare window waits for nothing, so a ratio to it says nothing: the wait stands beside
    // its goal.
    std::printf("%-44s %9.2f ms (goal <= 50 ms; the bare window's %.2f ms)\n",
                qPrintable(QStringLiteral("  longest input wait, %1 bills").arg(bills)),
                bench::median(wait) * 1000, bench::median(bareWait) * 1000);
    bench::printRow(QStringLiteral("  first type listed, %1 bills").arg(bills),
                    {bench::median(firstListing), bench::median(secondListing), bench::median(listingRatio)});
}
struct Settled {
    double seconds = 0; // until the processor time last grew
    double cpu = 0;     // user and system time
    double peakMiB = 0; // VmHWM
    bool ok = false;
};

// Starts a program and follows it through /proc until it has been idle for half a second, then
// stops it.
Settled runUntilIdle(const QString& program, const QStringList& args) {
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : args)
        bytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const qint64 begin = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Settled s;
    if (pid < 0)
        return s;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    qint64 lastTicks = -1;
    qint64 lastGrowth = begin;
    for (;;) {
        usleep(5000);
        QFile f(stat);
        if (!f.open(QIODevice::ReadOnly))
            break;
        // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        const QByteArray line = f.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13 || fields.at(0) == "Z")
            break;
        const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
        const qint64 now = monotonicNs();
        if (ticks != lastTicks) {
            lastTicks = ticks;
            lastGrowth = now;
        } else if (now - lastGrowth > 500000000) {
            QFile st(status);
            if (st.open(QIODevice::ReadOnly))
                for (const QByteArray& l : st.readAll().split('\n'))
                    if (l.startsWith("VmHWM:"))
                        s.peakMiB = l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
            s.seconds = double(lastGrowth - begin) / 1e9;
            s.cpu = double(ticks) / tick;
            s.ok = true;
            break;
        }
    }
    kill(pid, SIGTERM);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return s;
}

void measureRealStart(int bills, int repeats) {
    TempAppFolder folder;
    std::fprintf(stderr, "filling a store of %d bills...\n", bills);
    fillStore(bills);
    Database::closeThreadConnections();
    const QString dir = QCoreApplication::applicationDirPath();
    std::vector<double> wall, bareWall, wallRatio, cpu, bareCpu, cpuRatio, memory, bareMemory, memoryRatio;
    for (int i = 0; i < repeats; ++i) {
        const Settled program =
            runUntilIdle(dir + QStringLiteral("/tarvel"),
                         {QStringLiteral("--home"), folder.path(), QStringLiteral("--no-splash")});
        const Settled bare = runUntilIdle(dir + QStringLiteral("/bare_window"), {});
        if (!program.ok || !bare.ok) {
            std::printf("  ERROR: a start did not settle\n");
            return;
        }
        wall.push_back(program.seconds);
        bareWall.push_back(bare.seconds);
        wallRatio.push_back(program.seconds / bare.seconds);
        cpu.push_back(program.cpu);
        bareCpu.push_back(bare.cpu);
        cpuRatio.push_back(bare.cpu > 0 ? program.cpu / bare.cpu : 0);
        memory.push_back(program.peakMiB);
        bareMemory.push_back(bare.peakMiB);
        memoryRatio.push_back(program.peakMiB / bare.peakMiB);
    }
    bench::printRow(QStringLiteral("tarvel settled, %1 bills, wall").arg(bills),
                    {bench::median(wall), bench::median(bareWall), bench::median(wallRatio)});
    bench::printRow(QStringLiteral("  processor time"),
                    {bench::median(cpu), bench::median(bareCpu), bench::median(cpuRatio)});
    std::printf("%-44s %9.1f MiB %9.1f MiB %7.2fx\n", "  peak memory", bench::median(memory),
                bench::median(bareMemory), bench::median(memoryRatio));
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << std::max(1, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {100, 1000, 10000};
    bench::printHeader("Start to painted main window against a bare QMainWindow with one menu");
    for (int bills : sizes)
        measure(bills, repeats);
    bench::printHeader("The real executable until idle against the bare window's program (medians of pairs)");
    for (int bills : sizes)
        measureRealStart(bills, repeats);
    return 0;
}
