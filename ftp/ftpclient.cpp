#include "ftp/ftpclient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QIODevice>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvanta::ftp {

namespace {

// Large enough that system calls and progress calls (one a chunk) cost little next to the
// bytes themselves.
constexpr qint64 kChunk = 1024 * 1024;
constexpr qsizetype kMaxLine = 1 << 20;
// How long the server may take to answer ABOR, and how quiet it must be after answering.
constexpr int kAbortWaitMs = 600;
constexpr int kAbortQuietMs = 150;

FtpTimeoutError timeoutError(int ms, const char *what)
{
    return FtpTimeoutError(QStringLiteral("The server did not %1 within %2 seconds")
                               .arg(QString::fromLatin1(what))
                               .arg(ms / 1000.0));
}

FtpError resetError()
{
    return FtpError(QStringLiteral("The server reset the data connection"));
}

// What a failed send or receive on a plain data connection means.
FtpError dataError(int error)
{
    if (error == EPIPE || error == ECONNRESET)
        return resetError();
    return FtpError(QStringLiteral("The data connection failed: %1").arg(QString::fromLocal8Bit(strerror(error))));
}

// Waits up to ms for a non-blocking connect on fd to finish; gives its error (0 when connected).
std::optional<int> connectResult(int fd, int ms)
{
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, ms) <= 0)
        return std::nullopt;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
}

FtpError lineBreakError()
{
    return FtpError(QStringLiteral("A command may not contain a line break or NUL character"));
}

// PWD answers with the directory in double quotes; a doubled quote stands for one.
QString quotedPart(const QString &text)
{
    const qsizetype start = text.indexOf(u'"');
    if (start < 0)
        throw FtpError(QStringLiteral("Unexpected reply to PWD: %1").arg(text));
    QString dir;
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text[i] != u'"') {
            dir += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'"') {
            dir += u'"';
            ++i;
        } else {
            return dir;
        }
    }
    throw FtpError(QStringLiteral("Unexpected reply to PWD: %1").arg(text));
}

// Takes every incoming data connection as a QSslSocket, ready for TLS when it is asked for.
class DataServer : public QTcpServer
{
protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(handle))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

QString sha256Fingerprint(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString normalisedFingerprint(QString fingerprint)
{
    return fingerprint.remove(u':').trimmed().toLower();
}

// ASCII type sends CR LF line ends: a bare LF gains its CR, a CR LF stays as it is.
// previous is the last byte of the chunk before, so a pair split between chunks is seen.
QByteArray toNetworkLineEnds(QByteArrayView chunk, char &previous)
{
    QByteArray out;
    out.reserve(chunk.size() + chunk.size() / 32);
    for (const char c : chunk) {
        if (c == '\n' && previous != '\r')
            out += '\r';
        out += c;
        previous = c;
    }
    return out;
}

}

bool HasLineBreakOrNul(const QString &text)
{
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return true;
    return false;
}

FtpClient::FtpClient() = default;
FtpClient::~FtpClient() = default;

void FtpClient::Connect()
{
    m_control = std::make_unique<QSslSocket>();
    m_controlBuffer.clear();
    m_closeReason.clear();
    m_lateReplies = 0;
    m_latin1Names.clear();
    m_greeting = m_lastReply = FtpReply{};
    m_features.clear();
    m_utf8 = false;
    m_epsvRefused = false;
    m_protectData = false;
    m_peerFingerprint.clear();
    m_refusedFingerprint.clear();
    m_control->connectToHost(Host, Port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    const bool settled = waitSliced(QDeadlineTimer(Timeout), [this](int ms) {
        return m_control->waitForConnected(ms) || m_control->state() == QAbstractSocket::UnconnectedState;
    });
    if (m_control->state() != QAbstractSocket::ConnectedState) {
        const QString reason = m_control->errorString();
        m_control->abort();
        if (!settled)
            throw timeoutError(Timeout, "accept the connection");
        throw FtpError(QStringLiteral("Could not connect to %1: %2").arg(Host, reason));
    }
    m_control->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    try {
        do
            m_greeting = m_lastReply = readReply();
        while (m_greeting.Code == 120);
        if (m_greeting.Code != 220)
            throw FtpReplyError(m_greeting);
        startTls();
        login();
        negotiate();
    } catch (...) {
        m_control->abort();
        throw;
    }
}

void FtpClient::login()
{
    const FtpReply user = SendCmd(QStringLiteral("USER ") + Username, {230, 331});
    if (user.Code == 331)
        SendCmd(QStringLiteral("PASS ") + Password, {230, 202});
}

// Before the password goes out: AUTH TLS, and the TLS handshake on the control
// connection when the server agrees.
void FtpClient::startTls()
{
    const FtpReply reply = SendCmd(QStringLiteral("AUTH TLS"));
    if (reply.Code != 234) {
        if (RequireTls)
            throw FtpError(QStringLiteral("The server offers no TLS (AUTH TLS: %1), and TLS is required: "
                                          "nothing was sent in clear text")
                               .arg(reply.Formatted()));
        return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Keeps the session, which the data connections resume (servers require it).
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    m_control->setSslConfiguration(config);
    m_control->setPeerVerifyName(Host);
    handshake(*m_control);
}

// A certificate that fails the check against the system's authorities is accepted only
// when the user has accepted its fingerprint for this host.
void FtpClient::handshake(QSslSocket &socket)
{
    QStringList problems;
    const auto connection = QObject::connect(&socket, &QSslSocket::sslErrors, [&](const QList<QSslError> &errors) {
        m_peerFingerprint = sha256Fingerprint(socket.peerCertificate());
        for (const QString &accepted : AcceptedFingerprints) {
            if (normalisedFingerprint(accepted) == normalisedFingerprint(m_peerFingerprint)) {
                socket.ignoreSslErrors();
                return;
            }
        }
        for (const QSslError &error : errors)
            problems << error.errorString();
    });
    auto disconnect = qScopeGuard([&] { QObject::disconnect(connection); });
    socket.startClientEncryption();
    const bool settled = waitSliced(QDeadlineTimer(Timeout), [&socket](int ms) {
        return socket.waitForEncrypted(ms) || socket.state() != QAbstractSocket::ConnectedState;
    });
    if (socket.isEncrypted()) {
        m_peerFingerprint = sha256Fingerprint(socket.peerCertificate());
        return;
    }
    if (!problems.isEmpty()) {
        const QString message = QStringLiteral("The server's certificate was refused: %1 (SHA-256 fingerprint %2)")
                                    .arg(problems.join(QStringLiteral("; ")), m_peerFingerprint);
        m_refusedFingerprint = m_peerFingerprint;
        closeAfterFailure(message);
        throw FtpCertificateError(message, m_peerFingerprint);
    }
    if (!settled) {
        const FtpTimeoutError error = timeoutError(Timeout, "complete the TLS handshake");
        closeAfterFailure(error.message());
        throw error;
    }
    const QString message = QStringLiteral("The TLS handshake failed: %1").arg(socket.errorString());
    closeAfterFailure(message);
    throw FtpError(message);
}

void FtpClient::secureData(QTcpSocket &data)
{
    if (!m_protectData)
        return;
    auto &socket = static_cast<QSslSocket &>(data);
    socket.setSslConfiguration(m_control->sslConfiguration());
    socket.setPeerVerifyName(Host);
    handshake(socket);
}

void FtpClient::negotiate()
{
    if (m_control->isEncrypted()) {
        SendCmd(QStringLiteral("PBSZ 0"), {200});
        m_protectData = SendCmd(QStringLiteral("PROT P")).Code == 200;
        if (!m_protectData && RequireTls)
            throw FtpReplyError(m_lastReply);
    }
    const FtpReply feat = SendCmd(QStringLiteral("FEAT"));
    if (feat.Code == 211 && feat.Text.size() > 2)
        m_features = feat.Text.mid(1, feat.Text.size() - 2);
    if (HasFeature(QStringLiteral("CLNT")) && !ClientName.isEmpty())
        SendCmd(QStringList{ClientName, ClientVersion, ClientPlatform}.join(u' ').trimmed().prepend("CLNT "));
    // A server that announces UTF8 may want to be told that the client uses it.
    if (HasFeature(QStringLiteral("UTF8"))) {
        m_utf8 = true;
        if (SendCmd(QStringLiteral("OPTS UTF8 ON")).Code != 200)
            SendCmd(QStringLiteral("OPTS UTF-8 NLST"));
    }
    if (m_type == FtpTransferType::Binary)
        SendCmd(QStringLiteral("TYPE I"), {200});
}

void FtpClient::Disconnect()
{
    if (!m_control)
        return;
    auto close = qScopeGuard([this] { closeAfterFailure(QStringLiteral("disconnected")); });
    if (Connected())
        SendCmd(QStringLiteral("QUIT"));
}

bool FtpClient::Connected() const
{
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

bool FtpClient::HasFeature(const QString &word) const
{
    for (const QString &line : m_features) {
        const QString text = line.trimmed();
        if (text.startsWith(word, Qt::CaseInsensitive)
            && (text.size() == word.size() || text[word.size()] == u' '))
            return true;
    }
    return false;
}

void FtpClient::SetTransferType(FtpTransferType type)
{
    if (type == m_type)
        return;
    if (Connected())
        SendCmd(type == FtpTransferType::Binary ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A"), {200});
    m_type = type;
}

QByteArray FtpClient::EncodePath(const QString &path) const
{
    if (m_latin1Names.isEmpty())
        return path.toUtf8();
    QByteArray out;
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += m_latin1Names.contains(parts[i]) ? parts[i].toLatin1() : parts[i].toUtf8();
    }
    return out;
}

void FtpClient::rememberLatin1(const QString &name)
{
    if (!name.isEmpty() && name != u"." && name != u"..")
        m_latin1Names.insert(name);
}

FtpReply FtpClient::SendCmd(const QString &line, const QList<int> &expected)
{
    if (HasLineBreakOrNul(line))
        throw lineBreakError();
    writeLine(line.toUtf8());
    m_lastReply = readReply();
    if (!expected.isEmpty() && !expected.contains(m_lastReply.Code))
        throw FtpReplyError(m_lastReply);
    return m_lastReply;
}

FtpReply FtpClient::SendPathCmd(const QString &verb, const QString &path, const QList<int> &expected)
{
    if (HasLineBreakOrNul(path))
        throw lineBreakError();
    writeLine(verb.toUtf8() + ' ' + EncodePath(path));
    m_lastReply = readReply();
    if (!expected.isEmpty() && !expected.contains(m_lastReply.Code))
        throw FtpReplyError(m_lastReply);
    return m_lastReply;
}

std::optional<FtpReply> FtpClient::SendSlowCmd(const QByteArray &line, int timeoutMs)
{
    if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
        throw lineBreakError();
    writeLine(line);
    try {
        m_lastReply = readReply(timeoutMs, true);
    } catch (const FtpTimeoutError &) {
        if (!Connected())
            throw;
        ++m_lateReplies;
        return std::nullopt;
    }
    return m_lastReply;
}

void FtpClient::writeLine(const QByteArray &line)
{
    if (!Connected())
        throw FtpError(m_closeReason.isEmpty() ? QStringLiteral("Not connected.")
                                               : QStringLiteral("Not connected (%1).").arg(m_closeReason));
    m_control->write(line + "\r\n");
    while (m_control->bytesToWrite() > 0) {
        if (!waitSliced(QDeadlineTimer(Timeout), [this](int ms) {
                return m_control->waitForBytesWritten(ms) || m_control->state() != QAbstractSocket::ConnectedState;
            })) {
            const FtpTimeoutError error = timeoutError(Timeout, "take the command");
            closeAfterFailure(error.message());
            throw error;
        }
        if (m_control->state() != QAbstractSocket::ConnectedState)
            throw FtpClosedError();
    }
}

// Runs wait (one of Qt's waitFor calls, given a time limit in milliseconds, true when
// something happened) in slices until it reports something or the deadline passes.
bool FtpClient::waitSliced(const QDeadlineTimer &deadline, const std::function<bool(int)> &wait) const
{
    for (;;) {
        if (Cancelled())
            throw FtpCancelledError();
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        if (wait(int(left < 0 ? 100 : qMin<qint64>(left, 100))))
            return true;
    }
}

QByteArray FtpClient::readControlLine(const QDeadlineTimer &deadline, int timeoutMs)
{
    for (;;) {
        const qsizetype end = m_controlBuffer.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_controlBuffer.left(end);
            m_controlBuffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        if (m_controlBuffer.size() > kMaxLine) {
            closeAfterFailure(QStringLiteral("an overlong reply line"));
            throw FtpError(QStringLiteral("The server sent an overlong reply line"));
        }
        if (m_control->bytesAvailable() > 0) {
            m_controlBuffer += m_control->readAll();
            continue;
        }
        if (m_control->state() != QAbstractSocket::ConnectedState)
            throw FtpClosedError();
        if (!waitSliced(deadline, [this](int ms) {
                return m_control->waitForReadyRead(ms) || m_control->state() != QAbstractSocket::ConnectedState;
            }) && m_control->bytesAvailable() == 0)
            throw timeoutError(timeoutMs, "answer");
    }
}

// lateAllowed: a time-out before the first line of the reply leaves the conversation in
// step (the reply may still come, see SendSlowCmd); any other time-out closes it.
FtpReply FtpClient::readReply(int timeoutMs, bool lateAllowed)
{
    while (m_lateReplies > 0) {
        --m_lateReplies;
        readReply(Timeout, false);
    }
    const QDeadlineTimer deadline(timeoutMs);
    FtpReplyParser parser;
    bool started = false;
    bool latin1 = false;
    try {
        for (;;) {
            const QByteArray line = readControlLine(deadline, timeoutMs);
            started = true;
            const QString text = decode(line);
            latin1 = latin1 || m_lastLineLatin1;
            if (parser.AddLine(text))
                break;
        }
    } catch (const FtpClosedError &) {
        throw;
    } catch (const FtpCancelledError &) {
        // Cut off between two lines of a reply, the conversation is out of step.
        if (started)
            closeAfterFailure(QStringLiteral("cancelled"));
        else
            ++m_lateReplies;
        throw;
    } catch (const FtpTimeoutError &e) {
        if (started || !lateAllowed)
            closeAfterFailure(e.message());
        throw;
    } catch (const FtpError &e) {
        // A reply we cannot read leaves the conversation out of step: start over.
        closeAfterFailure(e.message());
        throw;
    }
    m_lastLineLatin1 = latin1;
    return parser.Take();
}

QString FtpClient::decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    m_lastLineLatin1 = utf8.hasError();
    return m_lastLineLatin1 ? QString::fromLatin1(bytes) : text;
}

void FtpClient::closeAfterFailure(const QString &reason)
{
    if (m_control && m_control->state() != QAbstractSocket::UnconnectedState)
        m_closeReason = reason;
    if (m_control)
        m_control->abort();
    m_controlBuffer.clear();
    m_lateReplies = 0;
}

void FtpClient::ChangeDir(const QString &dir)
{
    SendPathCmd(QStringLiteral("CWD"), dir, {200, 250});
}

void FtpClient::ChangeDirUp()
{
    SendCmd(QStringLiteral("CDUP"), {200, 250});
}

QString FtpClient::CurrentDir()
{
    const QString dir = quotedPart(SendCmd(QStringLiteral("PWD"), {257}).Text.join(u' '));
    if (m_lastLineLatin1)
        for (const QString &part : dir.split(u'/'))
            rememberLatin1(part);
    return dir;
}

void FtpClient::MakeDir(const QString &dir)
{
    SendPathCmd(QStringLiteral("MKD"), dir, {257});
}

void FtpClient::RemoveDir(const QString &dir)
{
    SendPathCmd(QStringLiteral("RMD"), dir, {250});
}

void FtpClient::Delete(const QString &file)
{
    SendPathCmd(QStringLiteral("DELE"), file, {250});
}

void FtpClient::Rename(const QString &from, const QString &to)
{
    SendPathCmd(QStringLiteral("RNFR"), from, {350});
    SendPathCmd(QStringLiteral("RNTO"), to, {250});
}

std::unique_ptr<QTcpSocket> FtpClient::openData(const QByteArray &command)
{
    if (!Connected())
        writeLine({}); // raises with the reason the connection went
    return Passive ? openPassiveData(command) : openActiveData(command);
}

void FtpClient::startTransfer(const QByteArray &command)
{
    writeLine(command);
    m_lastReply = readReply();
    if (m_lastReply.Code != 125 && m_lastReply.Code != 150)
        throw FtpReplyError(m_lastReply);
}

// The port of the server's passive data connection. Its address is always that of the
// control connection: a server behind NAT announces its inner address with PASV.
quint16 FtpClient::passivePort()
{
    if (!m_epsvRefused) {
        const FtpReply reply = SendCmd(QStringLiteral("EPSV"));
        static const QRegularExpression epsv(QStringLiteral("\\((.)\\1\\1(\\d{1,5})\\1\\)"));
        if (const auto m = epsv.match(reply.JoinedText()); reply.Code == 229 && m.hasMatch())
            return quint16(m.captured(2).toUInt());
        m_epsvRefused = true;
    }
    const FtpReply reply = SendCmd(QStringLiteral("PASV"), {227});
    static const QRegularExpression pasv(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
    const auto m = pasv.match(reply.JoinedText());
    if (!m.hasMatch())
        throw FtpError(QStringLiteral("Unexpected reply to PASV: %1").arg(reply.Formatted()));
    return quint16(m.captured(5).toUInt() * 256 + m.captured(6).toUInt());
}

std::unique_ptr<QTcpSocket> FtpClient::openPassiveData(const QByteArray &command)
{
    const quint16 port = passivePort();
    const QHostAddress host = m_control->peerAddress();
    // Connected by hand: Qt reports a connection the server accepted and reset at once as
    // refused, which would send the user looking for a firewall.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw FtpLocalError(QStringLiteral("Cannot open a socket: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host.toIPv4Address());
    std::optional<int> error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        error = errno;
        if (errno == EINPROGRESS)
            waitSliced(QDeadlineTimer(Timeout), [&](int ms) { return (error = connectResult(fd, ms)).has_value(); });
    }
    if (!error)
        throw timeoutError(Timeout, "accept the data connection");
    if (*error == ECONNRESET)
        throw resetError();
    if (*error != 0)
        throw FtpError(QStringLiteral("Cannot open the data connection to %1 port %2: %3")
                           .arg(host.toString()).arg(port).arg(QString::fromLocal8Bit(strerror(*error))));
    std::unique_ptr<QTcpSocket> data = std::make_unique<QSslSocket>();
    if (!data->setSocketDescriptor(fd))
        throw FtpLocalError(QStringLiteral("Cannot use the data connection: %1").arg(data->errorString()));
    closeFd.dismiss();
    startTransfer(command);
    secureData(*data);
    return data;
}

std::unique_ptr<QTcpSocket> FtpClient::openActiveData(const QByteArray &command)
{
    DataServer server;
    const QHostAddress local = m_control->localAddress();
    if (!server.listen(local, 0))
        throw FtpError(QStringLiteral("Cannot open a data port on %1: %2").arg(local.toString(), server.errorString()));
    const quint32 ip = local.toIPv4Address();
    const quint16 port = server.serverPort();
    SendCmd(QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
                .arg(ip >> 24).arg((ip >> 16) & 255).arg((ip >> 8) & 255).arg(ip & 255)
                .arg(port >> 8).arg(port & 255),
            {200});
    startTransfer(command);
    if (!server.hasPendingConnections()
        && !waitSliced(QDeadlineTimer(Timeout), [&server](int ms) { return server.waitForNewConnection(ms); })) {
        const FtpTimeoutError error = timeoutError(Timeout, "open the data connection");
        closeAfterFailure(error.message());
        throw error;
    }
    std::unique_ptr<QTcpSocket> data(server.nextPendingConnection());
    data->setParent(nullptr);
    if (data->state() == QAbstractSocket::ConnectedState)
        secureData(*data);
    return data;
}

void FtpClient::transfer(const QByteArray &command, const std::function<void(QTcpSocket &)> &body)
{
    if (command.contains('\r') || command.contains('\n') || command.contains('\0'))
        throw lineBreakError();
    std::unique_ptr<QTcpSocket> data;
    try {
        data = openData(command);
    } catch (const FtpCancelledError &) {
        abortTransfer();
        throw;
    }
    const QHostAddress peer = data->peerAddress();
    if (!peer.isNull() && !peer.isEqual(m_control->peerAddress(), QHostAddress::ConvertV4MappedToIPv4)) {
        data->abort();
        const QString reason = QStringLiteral("Data connection from an unexpected address %1").arg(peer.toString());
        closeAfterFailure(reason);
        throw FtpError(reason);
    }
    try {
        // A connection reset before we took it has no peer left to name.
        if (peer.isNull())
            throw resetError();
        body(*data);
    } catch (const FtpTimeoutError &e) {
        data->abort();
        closeAfterFailure(e.message());
        throw;
    } catch (const FtpCancelledError &) {
        data->abort();
        abortTransfer();
        throw;
    } catch (const FtpLocalError &) {
        data->abort();
        try {
            m_lastReply = readReply();
        } catch (const FtpError &) {
        }
        throw;
    } catch (const FtpError &e) {
        data->abort();
        // The server tells why the data connection ended early; its reply wins. A server
        // whose data connection broke before it used it may still wait for one: ABOR
        // brings it back in step.
        try {
            m_lastReply = readReply(kAbortWaitMs, true);
        } catch (const FtpTimeoutError &) {
            abortTransfer(e.message());
            throw e;
        }
        if (m_lastReply.Code >= 400)
            throw FtpReplyError(m_lastReply);
        throw;
    }
    try {
        m_lastReply = readReply();
    } catch (const FtpCancelledError &) {
        abortTransfer();
        throw;
    }
    if (m_lastReply.Code != 226 && m_lastReply.Code != 250)
        throw FtpReplyError(m_lastReply);
}

// After a cancel: ABOR, then every reply the server still has for the transfer and for
// ABOR (their number and order differ between servers), until it has answered and gone
// quiet. A server that does not answer in time loses the connection, for reason.
void FtpClient::abortTransfer(const QString &reason)
{
    const CancelShield shield(*this);
    try {
        writeLine("ABOR");
        m_lateReplies = 0;
        const QDeadlineTimer deadline(kAbortWaitMs);
        bool answered = false;
        for (;;) {
            if (answered && !m_controlBuffer.contains('\n') && m_control->bytesAvailable() == 0
                && !m_control->waitForReadyRead(kAbortQuietMs))
                return;
            m_lastReply = readReply(int(qMax<qint64>(1, deadline.remainingTime())), false);
            answered = answered || m_lastReply.Code == 225 || m_lastReply.Code == 226;
        }
    } catch (const FtpError &) {
        closeAfterFailure(reason);
    }
}

// A plain binary upload of a regular file goes from the page cache straight to the socket;
// TLS, ASCII type and other sources pass through our buffer.
void FtpClient::sendFile(QFile &in, QTcpSocket &data)
{
    struct stat info {};
    const bool regular = ::fstat(in.handle(), &info) == 0 && S_ISREG(info.st_mode);
    std::optional<qint64> sent;
    if (regular && !m_protectData && m_type == FtpTransferType::Binary)
        sent = sendWhole(in.handle(), int(data.socketDescriptor()));
    if (!sent)
        sent = sendBuffered(in, data);
    // The server would keep a file that is neither the old one nor the new one.
    if (regular && *sent != info.st_size)
        throw FtpLocalError(QStringLiteral("The local file \"%1\" changed while it was sent: it had %2 bytes, %3 were sent")
                                .arg(in.fileName()).arg(info.st_size).arg(*sent));
    closeUpload(data);
}

// Sends the file with sendfile() until its end; nothing when the file's file system cannot
// (its first call fails, and the caller sends through the buffer). sendfile() has no
// MSG_NOSIGNAL, but no SIGPIPE ends the program: Qt ignores it from the first write to one
// of its sockets on, and the control connection has written by then.
std::optional<qint64> FtpClient::sendWhole(int file, int socket)
{
    off_t offset = 0;
    for (;;) {
        // A socket that never blocks never waits, where cancel requests are seen.
        if (Cancelled())
            throw FtpCancelledError();
        // Calls end on chunk boundaries: progress is told once a chunk, as from the buffer.
        const ssize_t sent = ::sendfile(socket, file, &offset, size_t(kChunk - offset % kChunk));
        if (sent > 0) {
            if (offset % kChunk == 0 && OnWork)
                OnWork(FtpWorkMode::Write, offset);
        } else if (sent == 0) {
            if (offset % kChunk != 0 && OnWork)
                OnWork(FtpWorkMode::Write, offset);
            return offset;
        } else if ((errno == EINVAL || errno == ENOSYS) && offset == 0) {
            return std::nullopt;
        } else if (errno == EAGAIN) {
            waitForSocket(socket, POLLOUT);
        } else if (errno == EIO) {
            throw FtpLocalError(QStringLiteral("Cannot read the local file: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        } else if (errno != EINTR) {
            throw dataError(errno);
        }
    }
}

qint64 FtpClient::sendBuffered(QIODevice &in, QTcpSocket &data)
{
    const bool ascii = m_type == FtpTransferType::ASCII;
    char previous = 0;
    qint64 done = 0;
    // One buffer for the whole file: each chunk is read into it and sent from it.
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        if (Cancelled())
            throw FtpCancelledError();
        const qint64 size = in.read(buffer.data(), kChunk);
        if (size <= 0) {
            if (size < 0 || !in.atEnd())
                throw FtpLocalError(QStringLiteral("Cannot read the local file: %1").arg(in.errorString()));
            return done;
        }
        const QByteArrayView chunk(buffer.constData(), size);
        sendBytes(data, ascii ? QByteArrayView(toNetworkLineEnds(chunk, previous)) : chunk);
        done += size;
        if (OnWork)
            OnWork(FtpWorkMode::Write, done);
    }
}

// Ends the upload's data connection and waits until the server has closed its side too,
// which tells whether it took every byte or reset the connection.
void FtpClient::closeUpload(QTcpSocket &data)
{
    while (data.bytesToWrite() > 0)
        waitWritten(data);
    if (m_protectData) {
        data.disconnectFromHost();
        if (data.state() != QAbstractSocket::UnconnectedState
            && !waitSliced(QDeadlineTimer(Timeout), [&data](int ms) {
                   return data.waitForDisconnected(ms) || data.state() == QAbstractSocket::UnconnectedState;
               }))
            throw timeoutError(Timeout, "close the data connection");
        return;
    }
    // Qt would close the socket at once and never see a reset that follows the last byte.
    const int fd = int(data.socketDescriptor());
    ::shutdown(fd, SHUT_WR);
    const bool closed = waitSliced(QDeadlineTimer(Timeout), [fd](int ms) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, ms) <= 0)
            return false;
        char sink[4096];
        const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got < 0 && errno == ECONNRESET)
            throw resetError();
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
    });
    if (!closed)
        throw timeoutError(Timeout, "close the data connection");
}

// A plain data connection is written straight from the caller's bytes: Qt's socket would
// first copy every byte into a buffer of its own. An encrypted one goes through TLS.
void FtpClient::sendBytes(QTcpSocket &data, QByteArrayView bytes)
{
    if (m_protectData) {
        data.write(bytes.data(), bytes.size());
        while (data.bytesToWrite() > kChunk)
            waitWritten(data);
        return;
    }
    const int fd = int(data.socketDescriptor());
    while (!bytes.isEmpty()) {
        const ssize_t sent = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (sent >= 0)
            bytes = bytes.sliced(sent);
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            waitForSocket(fd, POLLOUT);
        else if (errno != EINTR)
            throw dataError(errno);
    }
}

// Waits within the limit until a plain data socket can take data (POLLOUT) or has some (POLLIN).
void FtpClient::waitForSocket(int socket, short events)
{
    if (!waitSliced(QDeadlineTimer(Timeout), [socket, events](int ms) {
            pollfd ready{socket, events, 0};
            return ::poll(&ready, 1, ms) > 0;
        }))
        throw timeoutError(Timeout, events == POLLOUT ? "take the data" : "send data");
}

void FtpClient::waitWritten(QTcpSocket &data)
{
    const bool settled = waitSliced(QDeadlineTimer(Timeout), [&data](int ms) {
        return data.waitForBytesWritten(ms) || data.state() != QAbstractSocket::ConnectedState;
    });
    if (data.state() != QAbstractSocket::ConnectedState)
        throw resetError(); // a write fails only once the server has reset the connection
    if (!settled)
        throw timeoutError(Timeout, "take the data");
}

// A plain data connection is read straight into one reused buffer: Qt's socket would copy
// every byte into a buffer of its own first and hand out a new array for each read. It
// would also take a reset for an orderly end, and a reset download for a short or empty file.
void FtpClient::receive(QTcpSocket &data, const std::function<void(QByteArrayView)> &sink)
{
    if (m_protectData)
        return receiveTls(data, sink);
    const int fd = int(data.socketDescriptor());
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        // Data that keeps coming never waits, where cancel requests are seen.
        if (Cancelled())
            throw FtpCancelledError();
        const ssize_t got = ::recv(fd, buffer.data(), size_t(kChunk), MSG_DONTWAIT);
        if (got > 0) {
            sink(QByteArrayView(buffer.constData(), got));
        } else if (got == 0) {
            // Servers such as ProFTPD wait for our side to close before they confirm.
            data.close();
            return;
        } else if (errno == EAGAIN) {
            waitForSocket(fd, POLLIN);
        } else if (errno != EINTR) {
            throw dataError(errno);
        }
    }
}

void FtpClient::receiveTls(QTcpSocket &data, const std::function<void(QByteArrayView)> &sink)
{
    for (;;) {
        if (data.bytesAvailable() > 0) {
            sink(data.readAll());
            continue;
        }
        if (data.state() != QAbstractSocket::ConnectedState)
            return;
        if (!waitSliced(QDeadlineTimer(Timeout), [&data](int ms) {
                return data.waitForReadyRead(ms) || data.state() != QAbstractSocket::ConnectedState;
            }) && data.bytesAvailable() == 0)
            throw timeoutError(Timeout, "send data");
    }
}

void FtpClient::Put(const QString &localFile, const QString &remoteFile)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(QStringLiteral("Cannot open \"%1\": %2").arg(localFile, file.errorString()));
    if (HasLineBreakOrNul(remoteFile))
        throw lineBreakError();
    if (OnWorkBegin)
        OnWorkBegin(FtpWorkMode::Write, file.size());
    auto end = qScopeGuard([&] {
        if (OnWorkEnd)
            OnWorkEnd(FtpWorkMode::Write);
    });
    bool sending = false;
    try {
        transfer("STOR " + EncodePath(remoteFile), [&](QTcpSocket &data) {
            sending = true;
            sendFile(file, data);
        });
    } catch (const FtpCancelledError &) {
        removePartial(remoteFile);
        throw;
    } catch (const FtpLocalError &) {
        if (sending)
            removePartial(remoteFile);
        throw;
    }
}

// What arrived of a cut-off upload is not the file: it must not stand in for it.
void FtpClient::removePartial(const QString &remoteFile)
{
    const CancelShield shield(*this);
    try {
        SendPathCmd(QStringLiteral("DELE"), remoteFile);
    } catch (const FtpError &) {
    }
}

void FtpClient::Get(const QString &remoteFile, QIODevice &out, qint64 listedSize)
{
    if (HasLineBreakOrNul(remoteFile))
        throw lineBreakError();
    const bool ascii = m_type == FtpTransferType::ASCII;
    bool pendingCr = false;
    qint64 received = 0;
    auto put = [&](QByteArrayView bytes) {
        if (out.write(bytes.data(), bytes.size()) != bytes.size())
            throw FtpLocalError(QStringLiteral("Cannot write the local file: %1").arg(out.errorString()));
    };
    auto write = [&](QByteArrayView bytes) {
        received += bytes.size();
        if (OnWork)
            OnWork(FtpWorkMode::Read, received);
        if (!ascii)
            return put(bytes);
        // CR LF becomes LF, also when the pair is split between two reads.
        QByteArray text = pendingCr ? QByteArray("\r") : QByteArray();
        text.append(bytes);
        pendingCr = text.endsWith('\r');
        if (pendingCr)
            text.chop(1);
        put(text.replace("\r\n", "\n"));
    };
    if (OnWorkBegin)
        OnWorkBegin(FtpWorkMode::Read, listedSize);
    auto end = qScopeGuard([&] {
        if (OnWorkEnd)
            OnWorkEnd(FtpWorkMode::Read);
    });
    transfer("RETR " + EncodePath(remoteFile), [&](QTcpSocket &data) {
        receive(data, write);
        if (pendingCr)
            put("\r");
    });
    if (!ascii && listedSize >= 0 && received != listedSize)
        throw FtpError(QStringLiteral("The server sent %1 bytes of \"%2\", whose listed size is %3 bytes")
                           .arg(received).arg(remoteFile).arg(listedSize));
}

void FtpClient::List()
{
    const bool mlsd = HasFeature(QStringLiteral("MLSD")) || HasFeature(QStringLiteral("MLST"));
    const bool switchType = !mlsd && m_type == FtpTransferType::Binary;
    if (switchType)
        SendCmd(QStringLiteral("TYPE A"), {200});
    QByteArray raw;
    qint64 lines = 0;
    auto collect = [&](QByteArrayView bytes) {
        raw.append(bytes);
        lines += bytes.count('\n');
        if (raw.size() > MaxListingBytes)
            throw FtpLocalError(QStringLiteral("The listing is larger than %1 MB; it was not read")
                                    .arg(MaxListingBytes / (1024 * 1024)));
        if (lines > MaxListingEntries)
            throw FtpLocalError(QStringLiteral("The listing has more than %1 entries; it was not read")
                                    .arg(MaxListingEntries));
    };
    try {
        transfer(mlsd ? "MLSD" : "LIST", [&](QTcpSocket &data) { receive(data, collect); });
    } catch (const FtpError &) {
        if (switchType && Connected()) {
            const CancelShield shield(*this);
            try {
                SendCmd(QStringLiteral("TYPE I"), {200});
            } catch (const FtpError &e) {
                closeAfterFailure(e.message()); // a wrong type would corrupt the next upload
            }
        }
        throw;
    }
    if (switchType)
        SendCmd(QStringLiteral("TYPE I"), {200});
    m_listing.clear();
    m_listedDirUnique.clear();
    for (qsizetype start = 0; start < raw.size();) {
        qsizetype end = raw.indexOf('\n', start);
        if (end < 0)
            end = raw.size();
        QByteArray line = raw.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = decode(line);
        const bool latin1 = m_lastLineLatin1;
        if (mlsd && m_listedDirUnique.isEmpty())
            m_listedDirUnique = MlsdDirUnique(text);
        const auto entry = mlsd ? ParseMlsdLine(text) : ParseListLine(text);
        if (!entry)
            continue;
        if (HasLineBreakOrNul(entry->Name)) {
            // Such a name could split into other names or carry a command.
            if (OnWarning)
                OnWarning(QStringLiteral("Skipping a listing entry whose name holds a line break or NUL: \"%1\"")
                              .arg(QString(entry->Name).replace(u'\r', u' ').replace(QChar(0), u' ')));
            continue;
        }
        if (latin1)
            rememberLatin1(entry->Name);
        m_listing << *entry;
    }
}

}
