#pragma once

#include "ftp/ftplisting.h"
#include "ftp/ftpreply.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDeadlineTimer;
class QFile;
class QIODevice;
class QSslSocket;
class QTcpSocket;

namespace corvanta::ftp {

enum class FtpTransferType { ASCII, Binary };
enum class FtpWorkMode { Read, Write };

// Our FTP client: one control connection, data connections in active mode (PORT, the
// default) or passive mode (EPSV, then PASV), blocking calls with a time limit on every
// wait. The control connection and the data connections go over TLS (explicit TLS,
// AUTH TLS) whenever the server offers it. Failures raise FtpError or one of its subclasses.
//
// Names go out as UTF-8 whatever the server announces: servers without UTF8 store the
// bytes they get, and a "?" for every other character would make distinct names collide.
// Replies and listings are read as UTF-8 when they are valid UTF-8 and as Latin-1
// otherwise; a name first seen in Latin-1 goes back to the server in those same bytes.
class FtpClient
{
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    QString Host;
    quint16 Port = 21;
    QString Username;
    QString Password;
    // Sent with CLNT when the server offers it: "name version platform".
    QString ClientName;
    QString ClientVersion;
    QString ClientPlatform;
    // Limit in milliseconds for connecting and for every wait on the server.
    int Timeout = 30000;
    // Passive mode: the client opens the data connections, which works behind NAT and
    // firewalls where the server cannot reach the client.
    bool Passive = false;
    // Refuse to log in in clear text when the server does not offer TLS.
    bool RequireTls = false;
    // SHA-256 fingerprints (hexadecimal, colons optional) of certificates the user has
    // accepted for Host although they fail the check against the system's authorities.
    QStringList AcceptedFingerprints;
    // A listing that grows past either limit is refused: it would only exhaust memory.
    qint64 MaxListingEntries = 1000000;
    qint64 MaxListingBytes = 256 * 1024 * 1024;

    // Work events of file transfers: begin (with the file's size when it is known, -1
    // otherwise), progress (bytes of the file so far), end. Listings fire none.
    std::function<void(FtpWorkMode, qint64)> OnWorkBegin;
    std::function<void(FtpWorkMode, qint64)> OnWork;
    std::function<void(FtpWorkMode)> OnWorkEnd;
    // Asked at least ten times a second during every wait: true ends the running
    // operation with FtpCancelledError. A cancelled transfer closes its data connection
    // and sends ABOR; a cancelled upload removes the partial remote file.
    std::function<bool()> CancelRequested;
    bool Cancelled() const { return m_shields == 0 && CancelRequested && CancelRequested(); }

    // While one lives, cancel requests are not seen: for the steps that bring the
    // conversation back in order after a cancel.
    class CancelShield
    {
    public:
        explicit CancelShield(FtpClient &client) : m_client(client) { ++m_client.m_shields; }
        ~CancelShield() { --m_client.m_shields; }
        CancelShield(const CancelShield &) = delete;
        CancelShield &operator=(const CancelShield &) = delete;

    private:
        FtpClient &m_client;
    };

    // Notes the client wants the user to see, such as skipped listing entries.
    std::function<void(const QString &)> OnWarning;

    // Connects, reads the greeting, logs in, reads FEAT, sends CLNT and the UTF-8 switch.
    void Connect();
    // Sends QUIT when connected and closes the connection.
    void Disconnect();
    bool Connected() const;

    const FtpReply &Greeting() const { return m_greeting; }
    const FtpReply &LastReply() const { return m_lastReply; }
    const QStringList &Features() const { return m_features; }
    bool HasFeature(const QString &word) const;
    bool Utf8() const { return m_utf8; }
    // Control and data connections are both encrypted.
    bool Encrypted() const { return m_protectData; }
    // The SHA-256 fingerprint ("AB:CD:...") of the certificate the server showed last.
    const QString &PeerFingerprint() const { return m_peerFingerprint; }
    // The fingerprint of a certificate refused since the last Connect (empty when none):
    // what the user may be asked to accept.
    const QString &RefusedFingerprint() const { return m_refusedFingerprint; }

    FtpTransferType TransferType() const { return m_type; }
    // Sends TYPE at once when connected and the type changes.
    void SetTransferType(FtpTransferType type);

    // Sends one command (UTF-8) and reads its reply; raises FtpReplyError when the code is
    // not in expected (an empty list accepts every code). A line with CR, LF or NUL is
    // refused before anything is sent.
    FtpReply SendCmd(const QString &line, const QList<int> &expected = {});
    // verb, a blank and the path in the bytes the server knows it by.
    FtpReply SendPathCmd(const QString &verb, const QString &path, const QList<int> &expected = {});
    // Sends a command whose reply may take up to timeoutMs, for example a hash of a large
    // file. When the reply is late the connection stays: nothing is returned, and the late
    // reply is read and dropped before the next one.
    std::optional<FtpReply> SendSlowCmd(const QByteArray &line, int timeoutMs);
    // The bytes a remote path goes out in (see the class comment).
    QByteArray EncodePath(const QString &path) const;

    void ChangeDir(const QString &dir);
    void ChangeDirUp();
    QString CurrentDir();
    void MakeDir(const QString &dir);
    void RemoveDir(const QString &dir);
    void Delete(const QString &file);
    void Rename(const QString &from, const QString &to);

    // Uploads a local file (replacing the remote one) and downloads into out. An upload
    // cut off by a cancel, or by a local file that changes or cannot be read while it is
    // sent, removes what arrived. With a listed size (>= 0) a binary download that ends
    // with another byte count fails.
    void Put(const QString &localFile, const QString &remoteFile);
    void Get(const QString &remoteFile, QIODevice &out, qint64 listedSize = -1);

    // Lists the current directory with MLSD when offered, LIST otherwise.
    void List();
    const QList<FtpListEntry> &ListResult() const { return m_listing; }
    // The "unique" fact of the listed directory itself, when the server gave one.
    const QString &ListedDirUnique() const { return m_listedDirUnique; }

private:
    void writeLine(const QByteArray &line);
    bool waitSliced(const QDeadlineTimer &deadline, const std::function<bool(int)> &wait) const;
    void abortTransfer(const QString &reason = QStringLiteral("cancelled"));
    FtpReply readReply(int timeoutMs, bool lateAllowed);
    FtpReply readReply() { return readReply(Timeout, false); }
    QByteArray readControlLine(const QDeadlineTimer &deadline, int timeoutMs);
    void login();
    void startTls();
    void handshake(QSslSocket &socket);
    void secureData(QTcpSocket &data);
    void negotiate();
    std::unique_ptr<QTcpSocket> openData(const QByteArray &command);
    std::unique_ptr<QTcpSocket> openActiveData(const QByteArray &command);
    std::unique_ptr<QTcpSocket> openPassiveData(const QByteArray &command);
    quint16 passivePort();
    void startTransfer(const QByteArray &command);
    void transfer(const QByteArray &command, const std::function<void(QTcpSocket &)> &body);
    void closeAfterFailure(const QString &reason);
    void sendFile(QFile &in, QTcpSocket &data);
    std::optional<qint64> sendWhole(int file, int socket);
    qint64 sendBuffered(QIODevice &in, QTcpSocket &data);
    void closeUpload(QTcpSocket &data);
    void removePartial(const QString &remoteFile);
    void sendBytes(QTcpSocket &data, QByteArrayView bytes);
    void waitForSocket(int socket, short events);
    void waitWritten(QTcpSocket &data);
    void receive(QTcpSocket &data, const std::function<void(QByteArrayView)> &sink);
    void receiveTls(QTcpSocket &data, const std::function<void(QByteArrayView)> &sink);
    QString decode(const QByteArray &bytes);
    void rememberLatin1(const QString &name);

    std::unique_ptr<QSslSocket> m_control;
    QByteArray m_controlBuffer;
    // Why the control connection was last closed by us: named when a later command fails.
    QString m_closeReason;
    // Replies to commands we stopped waiting for, to be dropped before the next reply.
    int m_lateReplies = 0;
    int m_shields = 0;
    bool m_lastLineLatin1 = false;
    FtpReply m_greeting;
    FtpReply m_lastReply;
    QStringList m_features;
    bool m_utf8 = false;
    bool m_epsvRefused = false;
    bool m_protectData = false;
    QString m_peerFingerprint;
    QString m_refusedFingerprint;
    FtpTransferType m_type = FtpTransferType::ASCII;
    QList<FtpListEntry> m_listing;
    QString m_listedDirUnique;
    QSet<QString> m_latin1Names;
};

// True when text holds a character that must never reach a command line.
bool HasLineBreakOrNul(const QString &text);

}
