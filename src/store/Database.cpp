/*
 * Gives each thread its own named connection to each of the three databases, opened lazily by
 * get(): an SQLite file, or a PostgreSQL server for the bill store when a store URL is set.
 * Connection names join a base name with a thread's address, and t_connectionOwner lets a
 * ConnectionsOf redirect the calling thread to another thread's names until it ends. openedOn()
 * remembers where each connection was opened, so that get() reopens it after the folder or the URL
 * changes. parseStoreUrl(), openServer(), serverAnswers() and serverReason() together tell a
 * server that refuses (StoreError) from one that does not answer (StoreFault).
 */
#include "store/Database.h"

#include "platform/AppPaths.h"
#include "platform/Worker.h"
#include "store/StoreError.h"
#include "store/StoreFault.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The return after the switch is reached only for a value outside the enum.
const char* baseName(Db which) {
    switch (which) {
    case Db::Bill:
        return "MyDataBase";
    case Db::Define:
        return "MyDataBaseDefine";
    case Db::Backup:
        return "MyBackUpDataBase";
    }
    return "MyDataBase";
}

// The thread whose connections the calling thread uses in place of its own, if any.
thread_local QThread* t_connectionOwner = nullptr;

// The thread's address is written in decimal: Db::Define on a thread at 0x5000 gives
// "MyDataBaseDefine@20480".
QString connectionName(Db which, QThread* thread) {
    return QStringLiteral("%1@%2")
        .arg(QLatin1String(baseName(which)))
        .arg(reinterpret_cast<quintptr>(thread));
}

// While a ConnectionsOf is active on this thread, names resolve to the owner thread's connections
// instead of this thread's.
QString connectionName(Db which) {
    return connectionName(which, t_connectionOwner ? t_connectionOwner : QThread::currentThread());
}

// Holds the trimmed URL set by setStoreUrl(); empty means the bill store is the SQLite file.
QString& sharedStoreUrl() {
    static QString url;
    return url;
}

// What each connection was opened on, so that a change of folder or store reopens it. Connections
// are per thread, but one thread may open them for another.
class OpenedOn {
public:
    // An unknown name yields an empty string, which never equals the place get() looks for, so the
    // connection is reopened.
    QString value(const QString& name) {
        const QMutexLocker lock(&m_mutex);
        return m_places.value(name);
    }
    void insert(const QString& name, const QString& place) {
        const QMutexLocker lock(&m_mutex);
        m_places.insert(name, place);
    }
    void remove(const QString& name) {
        const QMutexLocker lock(&m_mutex);
        m_places.remove(name);
    }

private:
    QMutex m_mutex;
    QHash<QString, QString> m_places;
};

OpenedOn& openedOn() {
    static OpenedOn places;
    return places;
}

// location() names the server URL for a shared bill store and the file path otherwise.
[[noreturn]] void cannotOpen(Db which, const QString& reason) {
    throw StoreError(QStringLiteral("无法打开数据库 %1：%2").arg(Database::location(which), reason));
}

// libpq's reason without its own framing ("connection to server at ... failed: ") and hints.
QString serverReason(const QString& failure) {
    // Only the first line counts, and text up to the last "failed: " (8 characters) is cut:
    // "connection to server at h failed: FATAL: role x does not exist" becomes "FATAL: role x does
    // not exist".
    QString reason = failure.section(QLatin1Char('\n'), 0, 0).trimmed();
    const qsizetype failed = reason.lastIndexOf(QLatin1String("failed: "));
    if (failed >= 0)
        reason = reason.mid(failed + 8).trimmed();
    // Falls back to the whole trimmed text when cutting leaves nothing.
    return reason.isEmpty() ? failure.trimmed() : reason;
}

// Whether a socket can be connected within a few seconds.
bool connects(int family, const sockaddr* address, socklen_t length, int* error) {
    // Non-blocking, so connect() returns EINPROGRESS at once and the wait is bounded by the poll
    // below rather than by the system's timeout.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool ok = ::connect(fd, address, length) == 0;
    *error = ok ? 0 : errno;
    // Waits up to 5000 ms for the socket to become writable; SO_ERROR then says whether the
    // connection was made. A timeout or a failed poll is reported as ETIMEDOUT.
    if (!ok && *error == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 5000) == 1) {
            socklen_t size = sizeof *error;
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, error, &size) == 0 && *error == 0;
        } else {
            *error = ETIMEDOUT;
        }
    }
    ::close(fd);
    return ok;
}

QSqlDatabase openSqlite(Db which, const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(Database::filePath(which));
    // Waits up to 5 s for another connection's lock before a statement fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        cannotOpen(which, db.lastError().text());
    QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // In WAL mode a program that only reads the store (a viewer, a backup tool) never makes a
    // commit fail; the scratch database of a backup import needs no such care.
    if (which != Db::Backup)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    return db;
}
} // namespace

namespace Database {

void setStoreUrl(const QString& url) {
    // Trimming makes a URL of blanks count as no URL, so the store is not shared.
    sharedStoreUrl() = url.trimmed();
}

QString storeUrl() {
    return sharedStoreUrl();
}

bool isShared() {
    return !sharedStoreUrl().isEmpty();
}

ServerAddress parseStoreUrl(const QString& text) {
    ServerAddress a;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        a.error = QStringLiteral("数据库地址应为 postgresql://服务器:端口/数据库名?user=用户名");
        return a;
    }
    if (!url.password().isEmpty()) {
        a.error = QStringLiteral("数据库地址中不能写密码，请把密码写在 ~/.pgpass 文件中");
        return a;
    }
    // Defaults: host localhost, port 5432.
    a.host = url.host().isEmpty() ? QStringLiteral("localhost") : url.host();
    a.port = url.port(5432);
    // The path without its leading slash: "/bills" gives "bills"; an empty name or one with a
    // further slash is refused.
    a.database = url.path().mid(1);
    a.user = url.userName();
    if (a.database.isEmpty() || a.database.contains(QLatin1Char('/'))) {
        a.error = QStringLiteral("数据库地址中没有数据库名");
        return a;
    }
    QStringList options;
    // A "user" item overrides the user part of the authority. Keys are letters, digits and
    // underscores, and values may not hold ';', the separator the options are joined with.
    // Example: ?sslmode=require&user=clerk gives user "clerk" and options
    // "sslmode='require';connect_timeout=10".
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("user")) {
            a.user = value;
        } else if (key == QLatin1String("password")) {
            a.error = QStringLiteral("数据库地址中不能写密码，请把密码写在 ~/.pgpass 文件中");
            return a;
        } else if (key.isEmpty() ||
                   !std::all_of(key.cbegin(), key.cend(),
                                [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }) ||
                   value.contains(QLatin1Char(';'))) {
            a.error = QStringLiteral("数据库地址中的选项“%1”不合法").arg(key);
            return a;
        } else {
            // libpq's quoting: the value in single quotes, quotes and backslashes escaped.
            QString quoted = value;
            // Backslashes are escaped first so the ones added for quotes are not doubled: a'b
            // becomes 'a\'b'.
            quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('\''), QStringLiteral("\\'"));
            options << key + QStringLiteral("='") + quoted + QLatin1Char('\'');
        }
    }
    // connect_timeout=10 is added only when the URL names no timeout of its own.
    if (!std::any_of(options.cbegin(), options.cend(),
                     [](const QString& o) { return o.startsWith(QLatin1String("connect_timeout=")); }))
        options << QStringLiteral("connect_timeout=10");
    a.options = options.join(QLatin1Char(';'));
    return a;
}

QString openServer(const ServerAddress& address, const QString& connectionName) {
    if (!address.error.isEmpty())
        return address.error;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("没有安装 PostgreSQL 数据库驱动（libqt6sql6-psql）");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    db.setConnectOptions(address.options);
    // On failure the connection stays registered; both callers remove it.
    if (!db.open())
        return db.lastError().text().trimmed();
    QSqlQuery setup(db);
    setup.exec(QStringLiteral("SET client_min_messages = warning"));
    // A print waits for another desk's print of the same bill, but not for ever.
    setup.exec(QStringLiteral("SET lock_timeout = '60s'"));
    return {};
}

// Tests only that a socket accepts a connection, not that a PostgreSQL server speaks on it.
bool serverAnswers(const ServerAddress& address, QString* why) {
    int error = 0;
    // A host that is a folder names the socket of a server on this machine, as for libpq.
    if (address.host.startsWith(QLatin1Char('/'))) {
        // Host "/run/postgresql" with port 5432 gives the socket "/run/postgresql/.s.PGSQL.5432".
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        const QByteArray path =
            QFile::encodeName(address.host + QStringLiteral("/.s.PGSQL.%1").arg(address.port));
        // The path must leave room for the terminating zero; the zero-initialised address supplies
        // it, so memcpy copies only the path bytes.
        if (path.size() >= qsizetype(sizeof local.sun_path)) {
            if (why)
                *why = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
            return false;
        }
        std::memcpy(local.sun_path, path.constData(), path.size());
        if (connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&local), sizeof local, &error))
            return true;
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Each resolved address is tried in turn until one connects; error keeps the last failure for
    // the message.
    const int lookup = ::getaddrinfo(address.host.toUtf8().constData(),
                                     QByteArray::number(address.port).constData(), &hints, &found);
    if (lookup != 0) {
        if (why)
            *why = QString::fromLocal8Bit(::gai_strerror(lookup));
        return false;
    }
    bool answered = false;
    for (const addrinfo* a = found; a && !answered; a = a->ai_next)
        answered = connects(a->ai_family, a->ai_addr, a->ai_addrlen, &error);
    ::freeaddrinfo(found);
    if (!answered && why)
        *why = QString::fromLocal8Bit(std::strerror(error));
    return answered;
}

QString unreachableMessage(const ServerAddress& address, const QString& reason) {
    return QStringLiteral("无法连接数据库服务器 %1，端口 %2：%3\n请检查服务器是否已启动、网络是否连通。")
        .arg(address.host)
        .arg(address.port)
        .arg(reason);
}

QString filePath(Db which) {
    switch (which) {
    case Db::Bill:
        return AppPaths::billStoreFile();
    case Db::Define:
        return AppPaths::defineStoreFile();
    case Db::Backup:
        return AppPaths::backupStoreFile();
    }
    return {};
}

QString probeServer(const QString& url) {
    // A name of its own per thread, so a probe never disturbs the connections get() hands out.
    const QString name =
        QStringLiteral("StoreProbe@%1").arg(reinterpret_cast<quintptr>(QThread::currentThread()));
    const ServerAddress address = parseStoreUrl(url);
    const QString failure = openServer(address, name);
    // When the address did not parse, openServer() registered nothing and this closes an invalid
    // handle.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    // The operator's unreachable message only for a well-formed address whose server fails to open
    // and whose socket does not answer; a parse error or a refusal is returned as it stands.
    if (!failure.isEmpty() && address.error.isEmpty() && !serverAnswers(address))
        return unreachableMessage(address, serverReason(failure));
    return failure;
}

QString location(Db which) {
    return which == Db::Bill && isShared() ? storeUrl() : filePath(which);
}

// Returns the cached connection only while it is open and was opened on the current location;
// otherwise it closes it and opens anew.
QSqlDatabase get(Db which) {
    const QString name = connectionName(which);
    const QString place = location(which);
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen() && openedOn().value(name) == place)
                return db;
        }
        close(which);
    }
    // Recorded before opening; every failure path below removes it again, so a later get()
    // retries.
    openedOn().insert(name, place);
    if (which == Db::Bill && isShared()) {
        const ServerAddress address = parseStoreUrl(place);
        const QString failure = openServer(address, name);
        if (!failure.isEmpty()) {
            QSqlDatabase::removeDatabase(name);
            openedOn().remove(name);
            // A server that answers refused us (a role, a password, a missing database); one that
            // does not answer may be back in a moment.
            QString why;
            // Only a well-formed address whose socket gives no answer is reported as unreachable,
            // with libpq's reason or, failing that, the system's.
            if (address.error.isEmpty() && !serverAnswers(address, &why)) {
                const QString reason = serverReason(failure);
                throw StoreFault(StoreFault::Cause::ServerUnreachable,
                                 unreachableMessage(address, reason.isEmpty() ? why : reason), reason);
            }
            cannotOpen(which, failure);
        }
        return QSqlDatabase::database(name, false);
    }
    try {
        // openSqlite() throws through cannotOpen(); the registration is undone so the next call
        // starts clean.
        return openSqlite(which, name);
    } catch (...) {
        QSqlDatabase::removeDatabase(name);
        openedOn().remove(name);
        throw;
    }
}

void close(Db which) {
    const QString name = connectionName(which);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    openedOn().remove(name);
}

// If the owner already has any of the three connections, m_owner stays null: this thread keeps its
// own and the destructor does nothing.
ConnectionsOf::ConnectionsOf(QThread* owner) {
    for (Db d : {Db::Bill, Db::Define, Db::Backup})
        if (QSqlDatabase::contains(connectionName(d, owner)))
            return;
    m_owner = owner;
    // thread_local, so only the constructing thread is redirected.
    t_connectionOwner = owner;
}

ConnectionsOf::~ConnectionsOf() {
    if (!m_owner)
        return;
    for (Db d : {Db::Bill, Db::Define, Db::Backup}) {
        // Still resolves to the owner's names, because t_connectionOwner is cleared only
        // afterwards.
        const QString name = connectionName(d);
        if (!QSqlDatabase::contains(name))
            continue;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.driver()->moveToThread(m_owner);
    }
    t_connectionOwner = nullptr;
}

void closeThreadConnections() {
    for (Db d : {Db::Bill, Db::Define, Db::Backup})
        close(d);
}

namespace {
// The busy window's workers open connections of their own, which close when their thread ends.
[[maybe_unused]] const bool closedWithWorkers = (Worker::addThreadEndHook(&closeThreadConnections), true);
} // namespace

} // namespace Database
