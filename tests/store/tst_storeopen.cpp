// A store that cannot be opened is told by its cause: a full disk, a server that does not answer,
// a damaged file; only a file of another program is called foreign, and it is left as it was.
#include "platform/AppPaths.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreFault.h"
#include "support/TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Opens read-write rather than write-only, so only the bytes from offset at to at plus content
// size are replaced and the rest of the file stays as it was; for the damaged row, 2000 bytes from
// offset 100 change and the others do not.
void writeFile(const QString& path, const QByteArray& content, qint64 at = 0) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(content), content.size());
}

// An absent or unreadable file reads as empty, so a store that never existed compares equal before
// and after the failed open.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A port of this machine on which nothing listens: taken from the system, then let go.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves the port 0, so bind lets the system pick a free loopback port,
    // which getsockname then reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    // The socket is closed before the port is returned, so no one listens on it when the test
    // connects.
    return ntohs(a.sin_port);
}

// A folder on a disk with little room: a small tmpfs where one can be mounted, else the process's
// file-size limit, under which a file cannot grow either (EFBIG instead of ENOSPC).
class SmallDisk {
public:
    // Mounting needs privileges; when it fails, m_mounted stays false and fill falls back to the
    // file-size limit.
    explicit SmallDisk(const QString& path) : m_path(path) {
        QDir().mkpath(path);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=2m,mode=0700") == 0;
    }
    // Lifts any file-size limit before the detaching unmount, which detaches the tmpfs even if
    // files in it are still open.
    ~SmallDisk() {
        release();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    // Takes the room that is left.
    void fill() {
        if (m_mounted) {
            QFile filler(m_path + QStringLiteral("/filler"));
            if (!filler.open(QIODevice::WriteOnly))
                return;
            const QByteArray block(4096, 'x');
            // Writes 4 KB blocks until a write or a flush fails, which on the 2 MB tmpfs leaves no
            // room for the store to grow.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            return;
        }
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        // Only the soft limit is lowered, to 4096 bytes; the hard limit is kept so release can
        // raise it back.
        const rlimit tight{4096, m_limit.rlim_max};
        m_limited = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    // Restores the saved limit once; clearing m_limited lets both the catch block and the
    // destructor call this.
    void release() {
        if (m_limited)
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
        m_limited = false;
    }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_limit{};
};
} // namespace

class TestStoreOpen : public QObject {
    Q_OBJECT
private:
    // Each test gets a new app folder from init, and cleanup removes it.
    std::unique_ptr<TempAppFolder> m_app;

private slots:
    void initTestCase() {
        if (testingSharedStore())
            QSKIP("sets up its own stores");
    }
    void init() { m_app = std::make_unique<TempAppFolder>(); }
    void cleanup() {
        // Connections are closed before the store address is cleared and the folder is removed, so
        // none stays open on a deleted store.
        Database::closeThreadConnections();
        Database::setStoreUrl({});
        m_app.reset();
    }

    void causeIsTold_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QStringList>("told");
        const auto foreign = u8("不是本程序的数据库");
        QTest::newRow("text file") << "text" << int(StoreFault::Cause::NotAStore)
                                   << QStringList{foreign, u8("支票软件.mdb")};
        QTest::newRow("SQLite file without the master table")
            << "other tables" << int(StoreFault::Cause::NotAStore)
            << QStringList{foreign, u8("支票软件.mdb")};
        QTest::newRow("our store with its first page damaged")
            << "damaged" << int(StoreFault::Cause::Damaged)
            << QStringList{u8("已损坏"), u8("支票软件.mdb"), u8("备份文件恢复")};
        QTest::newRow("full disk under a healthy store")
            << "full disk" << int(StoreFault::Cause::DiskFull)
            << QStringList{u8("磁盘空间不足"), u8("disk/DataBase")};
        QTest::newRow("full disk at the first start")
            << "full disk, no store" << int(StoreFault::Cause::DiskFull)
            << QStringList{u8("磁盘空间不足"), u8("disk/DataBase")};
        QTest::newRow("server port closed")
            << "closed port" << int(StoreFault::Cause::ServerUnreachable)
            << QStringList{u8("无法连接数据库服务器 127.0.0.1，端口 "), u8("Connection refused")};
    }
    // Each row prepares a broken store, then requires ensureDatabases to throw a StoreFault whose
    // message holds every expected part and whose cause matches.
    void causeIsTold() {
        QFETCH(QString, setup);
        QFETCH(int, cause);
        QFETCH(QStringList, told);
        Database::closeThreadConnections();
        const QString store = AppPaths::billStoreFile();
        std::unique_ptr<SmallDisk> disk;
        if (setup == QLatin1String("text")) {
            QFile::remove(store);
            writeFile(store, "not a database at all, just some text\n");
        } else if (setup == QLatin1String("other tables")) {
            QFile::remove(store);
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                db.setDatabaseName(store);
                QVERIFY(db.open());
                // Makes a valid SQLite file that holds only an unrelated table.
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE 客户 (名称 TEXT)")));
                db.close();
            }
            // Removed after the block ends, once no QSqlDatabase handle to the connection is left.
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        } else if (setup == QLatin1String("damaged")) {
            writeFile(store, QByteArray(2000, '\x5a'), 100);
        } else if (setup.startsWith(QLatin1String("full disk"))) {
            // Both full disk rows move the app home onto the small disk before any store is made
            // there.
            const QString home = m_app->file(QStringLiteral("disk"));
            disk = std::make_unique<SmallDisk>(home);
            AppPaths::setHome(home);
            QVERIFY(AppPaths::ensureFolders());
            if (setup == QLatin1String("full disk")) {
                // A store that has been used is in WAL mode: reading it needs room for its index.
                Schema::ensureDatabases();
                Database::get(Db::Bill);
            }
            Database::closeThreadConnections();
            // The disk is filled only after the store is made and its connections are closed.
            disk->fill();
        } else if (setup == QLatin1String("closed port")) {
            Database::setStoreUrl(
                QStringLiteral("postgresql://127.0.0.1:%1/bills?user=cashier").arg(closedPort()));
        }
        // Saved before the open attempt, to show at the end that the failed open changed nothing
        // in the file.
        const QByteArray before = readFile(store);
        try {
            Schema::ensureDatabases();
            QFAIL("the store was opened");
        } catch (const StoreFault& e) {
            // Lifts the file-size limit as soon as the fault is caught, so the checks that follow
            // do not run under it.
            if (disk)
                disk->release();
            for (const QString& part : told)
                QVERIFY2(e.message().contains(part), qPrintable(e.message()));
            QCOMPARE(int(e.cause()), cause);
            // Only a file of another program may be called foreign; each other cause must not use
            // that wording.
            if (cause != int(StoreFault::Cause::NotAStore))
                QVERIFY2(!e.message().contains(u8("不是本程序的数据库")), qPrintable(e.message()));
        }
        // Nothing is written to a file that could not be opened.
        QCOMPARE(readFile(store), before);
    }
};

QTEST_GUILESS_MAIN(TestStoreOpen)
#include "tst_storeopen.moc"
