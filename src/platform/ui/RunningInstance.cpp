#include "platform/ui/RunningInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The socket is a Unix-domain stream socket in the temporary folder, where QLocalServer kept it
// before, with the same two lines ("show", "ok"): a start of this version reaches a window of an
// earlier one and the other way round. Plain sockets keep Qt's network library out of every start.

namespace RunningInstance {

namespace {
const QByteArray kShow = QByteArrayLiteral("show\n");
const int kWaitMs = 1000;

QByteArray socketPath(const QString& folder) {
    return QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + socketName(folder));
}

// The address of a path, false when the path is too long for one.
bool addressOf(const QByteArray& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits up to kWaitMs for the socket to be ready for events; false on a timeout or an error.
bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    int ready;
    do
        ready = ::poll(&p, 1, kWaitMs);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (p.revents & events);
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

QString socketName(const QString& folder) {
    // The folder's path can be long and hold any character; the socket's name cannot.
    const QString path = QFileInfo(folder).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(path).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("tarvel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.toHex().left(24)));
}

bool askToShow(const QString& folder) {
    sockaddr_un address;
    if (!addressOf(socketPath(folder), address))
        return false;
    Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    if (::send(socket.fd, kShow.constData(), size_t(kShow.size()), MSG_NOSIGNAL) != kShow.size())
        return false;
    // The running program answers once it has shown its window.
    QByteArray answer;
    char buffer[16];
    while (answer.size() < 2 && waitFor(socket.fd, POLLIN)) {
        const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    return answer.startsWith("ok");
}

// One knock: what has come so far from a later start, until it has said "show".
struct Listener::Knock {
    Descriptor socket;
    QSocketNotifier* readable = nullptr;
    QByteArray received;
};

Listener::Listener(const QString& folder, std::function<void()> show, QObject* parent)
    : QObject(parent), m_show(std::move(show)) {
    const QByteArray path = socketPath(folder);
    sockaddr_un address;
    if (!addressOf(path, address))
        return;
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return;
    // The folder lock is held: a socket left by a program that was killed is stale. Only this
    // user may knock.
    ::unlink(path.constData());
    const mode_t mask = ::umask(0077);
    const bool bound = ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(m_socket, 8) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_path = path;
    auto* incoming = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(incoming, &QSocketNotifier::activated, this, [this] { acceptKnocks(); });
}

Listener::~Listener() {
    qDeleteAll(m_knocks);
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink(m_path.constData());
    }
}

bool Listener::listening() const {
    return m_socket >= 0;
}

void Listener::acceptKnocks() {
    int fd;
    while ((fd = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        auto* knock = new Knock;
        knock->socket.fd = fd;
        knock->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_knocks.insert(knock);
        connect(knock->readable, &QSocketNotifier::activated, this, [this, knock] { read(knock); });
    }
}

void Listener::read(Knock* knock) {
    char buffer[64];
    ssize_t n;
    while ((n = ::recv(knock->socket.fd, buffer, sizeof buffer, 0)) > 0 && knock->received.size() < 256)
        knock->received.append(buffer, n);
    const bool closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    const bool asked = knock->received.contains(kShow);
    if (asked) {
        if (m_show)
            m_show();
        ::send(knock->socket.fd, "ok\n", 3, MSG_NOSIGNAL);
    }
    if (asked || closed || knock->received.size() >= 256) {
        m_knocks.remove(knock);
        knock->readable->setEnabled(false);
        knock->readable->deleteLater();
        delete knock;
    }
}

} // namespace RunningInstance
