// One desk of a shared store printing a bill many times, for the tests of several desks printing
// at once: print_on_shared_store HOME STORE_URL BILL_NAME COUNT [JOB_MS]. The printer takes every
// job, after JOB_MS milliseconds of drawing and sending it (0 by default); the records go through
// the same reservation and commit as a real print. Exits 0 when every print was recorded, 1 with
// the reason otherwise. With DESK_WAIT_FOR_GO set, the desk writes "ready" once its store is open
// and waits for a line on its input before printing, so that several desks start together; each
// job's time in the printer is written as "job START END" (milliseconds since the epoch).
#include "issuing/FilledBill.h"
#include "issuing/PrintRecords.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: print_on_shared_store HOME STORE_URL BILL_NAME COUNT [JOB_MS]\n");
        return 2;
    }
    try {
        AppPaths::setHome(args.at(1));
        AppPaths::ensureFolders();
        Settings::ensureExists();
        Database::setStoreUrl(args.at(2));
        Schema::ensureDatabases();
        BillStore store;
        store.ensureBillTypeTable();
        MainItemFlag entry;
        for (const MainItemFlag& e : store.allBillEntries())
            if (e.billName == args.at(3))
                entry = e;
        if (entry.billName.isEmpty()) {
            std::fprintf(stderr, "no bill %s\n", qPrintable(args.at(3)));
            return 1;
        }
        store.loadWorkingTemplate(entry);
        FilledBill bill = LoadWorkingBill(96);
        LoadRememberedItems(entry.autoTable, bill, Remembered::All);
        if (qEnvironmentVariableIsSet("DESK_WAIT_FOR_GO")) {
            std::printf("ready\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 1;
        }
        const int count = args.at(4).toInt();
        const unsigned long jobMs = args.size() > 5 ? args.at(5).toULong() : 0;
        for (int i = 0; i < count; ++i) {
            const PrintOutcome outcome =
                PrintAndRecord(entry, bill, 0, QDateTime::currentDateTime(),
                               [jobMs](QString*) {
                                   const qint64 start = QDateTime::currentMSecsSinceEpoch();
                                   QThread::msleep(jobMs);
                                   std::printf("job %lld %lld\n", start, QDateTime::currentMSecsSinceEpoch());
                                   return 1;
                               },
                               {});
            if (outcome.kind != PrintOutcome::Recorded) {
                std::fprintf(stderr, "print %d: %s\n", i + 1, qPrintable(outcome.message));
                return 1;
            }
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
