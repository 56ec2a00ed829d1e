#include "platform/ui/RunningInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace RunningInstance {

namespace {
const QByteArray kShow = QByteArrayLiteral("show\n");
const int kWaitMs = 1000;
} // namespace

QString socketName(const QString& folder) {
    // The folder's path can be long and hold any character; the socket's name cannot.
    const QString path = QFileInfo(folder).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(path).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("tarvel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.toHex().left(24)));
}

bool askToShow(const QString& folder) {
    QLocalSocket socket;
    socket.connectToServer(socketName(folder));
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(kShow);
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    // The running program answers once it has shown its window.
    return socket.waitForReadyRead(kWaitMs) && socket.readAll().startsWith("ok");
}

Listener::Listener(const QString& folder, std::function<void()> show, QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_show(std::move(show)) {
    const QString name = socketName(folder);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The folder lock is held: a socket left by a program that was killed is stale.
    if (!m_server->listen(name)) {
        QLocalServer::removeServer(name);
        m_server->listen(name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains(kShow))
                    return;
                if (m_show)
                    m_show();
                socket->write("ok\n");
                socket->flush();
            });
        }
    });
}

bool Listener::listening() const {
    return m_server->isListening();
}

} // namespace RunningInstance
