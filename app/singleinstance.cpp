/*
 * Keeps one running instance per executable and user through a named local socket. A starting
 * process first calls activateRunning, which connects, sends one request line and waits for the
 * first instance to hang up; when that fails, it calls listen, which takes over a name left behind
 * by a dead instance. The listening instance reads each connection's line, emits
 * activationRequested on a match and closes the connection.
 */
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>

#include <unistd.h>

namespace corvanta::app {

namespace {

const QByteArray activateRequest = "activate\n";
constexpr int answerWaitMs = 2000;

}

SingleInstance::SingleInstance(const QString &executablePath, QObject *parent)
    : QObject(parent), m_name(ServerName(executablePath))
{
    // Restricts access to the socket to the same user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            // Each accepted socket deletes itself once it is disconnected.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->canReadLine() && socket->readLine() == activateRequest)
                    emit activationRequested();
                // Disconnects after the first read whether or not the line matched, which ends the
                // client's waitForDisconnected.
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::ServerName(const QString &executablePath)
{
    const QString canonical = QFileInfo(executablePath).canonicalFilePath();
    const QByteArray key = canonical.toUtf8() + '\n' + QByteArray::number(getuid());
    // The name keeps the first 24 hex digits of the digest after a fixed prefix.
    return QStringLiteral("corvanta-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

bool SingleInstance::activateRunning()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(answerWaitMs))
        return false;
    socket.write(activateRequest);
    socket.waitForBytesWritten(answerWaitMs);
    // The first instance closes the connection once it has read the request.
    socket.waitForDisconnected(answerWaitMs);
    return true;
}

bool SingleInstance::listen()
{
    if (m_server.listen(m_name))
        return true;
    // Only an address-in-use failure is retried.
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Nobody answered activateRunning, so the socket file is a leftover of a killed instance.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

}
