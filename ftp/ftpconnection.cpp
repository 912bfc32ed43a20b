/*
 * The session layer over FtpClient. Each public operation runs its client call through run(),
 * which turns any exception into a false result, stores the reason in m_lastError and logs it.
 * After a successful Put or Get, verify() compares a local hash with the hash the server reports,
 * using the first of XSHA1, XMD5 and XCRC that the server offers. Get writes through QSaveFile, so
 * the target only appears once the whole download has arrived. RemoteFileHash waits with
 * SendSlowCmd under a limit that grows with the file size.
 */
#include "ftp/ftpconnection.h"

#include "ftp/ftpclient.h"
#include "ftp/ftptext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <limits>

namespace corvanta::ftp {

namespace {

// The order is the order of preference, because OfferedHashCommand returns the first match: SHA-1
// before MD5 before CRC.
const QStringList kHashCommands{QStringLiteral("XSHA1"), QStringLiteral("XMD5"), QStringLiteral("XCRC")};

// The result is zero-padded to eight lower-case hex digits, so a CRC of 0x1A2B becomes "00001a2b"
// and compares with the server's text.
QString crc32Hex(QFile &file)
{
    // crc32 called with a null buffer returns the required initial value.
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray buffer;
    while (!(buffer = file.read(1 << 20)).isEmpty())
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(buffer.size()));
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0'));
}

// A feature line equal to text once its left blanks are gone, in any case.
bool hasFeatureLine(const FtpClient &ftp, const QString &text)
{
    for (const QString &line : ftp.Features()) {
        // Leading blanks are skipped, so a feature line " XSHA1 filename;start;end" matches "XSHA1
        // filename;start;end".
        qsizetype i = 0;
        while (i < line.size() && line[i].isSpace())
            ++i;
        if (QStringView(line).mid(i).compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}

// Any command other than XCRC or XSHA1 falls through to MD5.
QString LocalFileHash(const QString &command, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (command == u"XCRC")
        return crc32Hex(file);
    QCryptographicHash hash(command == u"XSHA1" ? QCryptographicHash::Sha1 : QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    // toHex yields lower case, the same case RemoteFileHash produces with toLower.
    return QString::fromLatin1(hash.result().toHex());
}

void TFtpConnection::log(TLogLevel level, const QString &text) const
{
    if (m_logger)
        m_logger->Log(level, text);
}

// A null client returns false without touching m_lastError. For a reply error the log gets the
// server's own reply text through LogLastResult, a cancel is logged only as info, and every other
// error is logged as an error.
bool TFtpConnection::run(const std::function<void()> &op)
{
    if (!m_ftp)
        return false;
    try {
        op();
        return true;
    } catch (const FtpReplyError &e) {
        m_lastError = e.message();
        LogLastResult();
    } catch (const FtpCancelledError &e) {
        m_lastError = e.message();
        log(logInfo, e.message());
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        log(logError, m_lastError);
    }
    return false;
}

// A FtpClosedError is stored but not logged here. A failed initial ChangeDir is logged by run()
// but still leaves Connect returning true.
bool TFtpConnection::Connect(const QString &initialDir)
{
    if (!m_ftp)
        return false;
    try {
        m_ftp->Connect();
    } catch (const FtpClosedError &e) {
        m_lastError = e.message();
        return false;
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        log(logError, m_lastError);
        return false;
    }
    log(logInfo, m_ftp->Greeting().Formatted());
    log(logInfo, m_ftp->LastReply().Formatted());
    if (!initialDir.isEmpty())
        ChangeDir(initialDir);
    return true;
}

bool TFtpConnection::IsConnected() const
{
    return m_ftp && m_ftp->Connected();
}

// Errors while quitting only produce a warning, because the session is being closed anyway.
void TFtpConnection::Disconnect()
{
    if (!IsConnected())
        return;
    try {
        m_ftp->Disconnect();
    } catch (const std::exception &e) {
        log(logWarn, QString::fromUtf8(e.what()));
    }
}

bool TFtpConnection::SupportsVerification() const
{
    return IsConnected() && !OfferedHashCommand(*m_ftp).isEmpty();
}

bool TFtpConnection::ChangeDir(const QString &dir)
{
    if (dir == u"..")
        log(logInfo, DriftwayText("Returning to parent directory"));
    else
        log(logInfo, DriftwayFormat("Setting working directory to %0:s", {dir}));
    return run([&] { m_ftp->ChangeDir(dir); });
}

QString TFtpConnection::GetCurrentDir()
{
    QString dir;
    // When the call fails, dir stays empty.
    run([&] { dir = m_ftp->CurrentDir(); });
    return dir;
}

void TFtpConnection::Abort()
{
    if (!IsConnected())
        return;
    log(logInfo, QStringLiteral("Trying to abort current transfer..."));
    log(logInfo, QStringLiteral("Ready."));
}

bool TFtpConnection::Put(const QString &localFile, const QString &remoteFile)
{
    // Verification runs only after a successful transfer, and its outcome does not change the
    // returned value.
    if (!run([&] { m_ftp->Put(localFile, remoteFile); }))
        return false;
    verify(remoteFile, localFile);
    return true;
}

bool TFtpConnection::Get(const QString &remoteFile, const QString &localFile, qint64 listedSize)
{
    log(logInfo, DriftwayFormat("Get %s", {remoteFile}));
    log(logInfo, DriftwayFormat("-> %s", {localFile}));
    const QFileInfo target(localFile);
    // isSymLink also catches a dangling link, which exists() reports as absent because it follows
    // the link. A skipped file counts as success.
    if (target.exists() || target.isSymLink()) {
        log(logInfo, DriftwayFormat("Skipping \"%s\" (file already exists)", {remoteFile}));
        return true;
    }
    // The download goes to a temporary file beside the target and replaces nothing until
    // it is complete, so a failed transfer leaves no partial file that would later count
    // as already downloaded.
    const bool ok = run([&] {
        // Without a successful commit(), QSaveFile drops its temporary file when it is destroyed,
        // so a throw from Get leaves the target untouched.
        QSaveFile file(localFile);
        if (!file.open(QIODevice::WriteOnly))
            throw FtpError(QStringLiteral("Cannot create \"%1\": %2").arg(localFile, file.errorString()));
        m_ftp->Get(remoteFile, file, listedSize);
        if (!file.commit())
            throw FtpError(QStringLiteral("Cannot save \"%1\": %2").arg(localFile, file.errorString()));
    });
    if (!ok)
        return false;
    verify(remoteFile, localFile);
    return true;
}

bool TFtpConnection::Delete(const QString &remoteFile)
{
    return run([&] { m_ftp->Delete(remoteFile); });
}

bool TFtpConnection::MakeDir(const QString &dir)
{
    return run([&] { m_ftp->MakeDir(dir); });
}

bool TFtpConnection::RemoveDir(const QString &dir)
{
    return run([&] { m_ftp->RemoveDir(dir); });
}

bool TFtpConnection::Rename(const QString &oldName, const QString &newName)
{
    return run([&] { m_ftp->Rename(oldName, newName); });
}

void TFtpConnection::LogLastResult()
{
    if (!m_ftp)
        return;
    const QString text = m_ftp->LastReply().JoinedText();
    if (!text.isEmpty())
        log(logInfo, text);
}

void TFtpConnection::verify(const QString &remoteFile, const QString &localFile)
{
    // With verification off, or with no hash command offered, nothing is logged.
    if (!VerifyTransfers || !SupportsVerification())
        return;
    log(logInfo, DriftwayText("Verifying transfer integrity ..."));
    const bool matches = hashMatches(remoteFile, localFile);
    // Cancellation is checked after the hash attempt because hashMatches also returns false on a
    // cancel; this check keeps a cancel from being reported as a mismatch.
    if (m_ftp->Cancelled())
        log(logInfo, FtpCancelledError().message());
    else if (matches)
        log(logInfo, DriftwayText("Transfer integrity verification successful!"));
    else
        log(logWarn, DriftwayText("Transfer integrity verification FAILED!"));
}

bool TFtpConnection::hashMatches(const QString &remoteFile, const QString &localFile)
{
    // QFileInfo reports size 0 for a missing file too, which is why the shortcut also requires
    // isFile().
    const qint64 size = QFileInfo(localFile).size();
    // Every hash of nothing is known: servers need not be asked, and some refuse to hash
    // an empty range.
    if (size == 0 && QFileInfo(localFile).isFile())
        return true;
    const QString localHash = LocalFileHash(OfferedHashCommand(*m_ftp), localFile);
    if (localHash.isEmpty()) {
        log(logInfo, QStringLiteral("Cannot read \"%1\" to hash it").arg(localFile));
        return false;
    }
    QString failure;
    QString remoteHash;
    try {
        // A cancel ends quietly. Other client errors become the failure text that is logged below.
        remoteHash = RemoteFileHash(*m_ftp, remoteFile, size, failure);
    } catch (const FtpCancelledError &) {
        return false;
    } catch (const FtpError &e) {
        failure = e.message();
    }
    if (remoteHash.isEmpty()) {
        if (!failure.isEmpty())
            log(logInfo, failure);
        return false;
    }
    return remoteHash == localHash;
}

QString OfferedHashCommand(const FtpClient &ftp)
{
    for (const QString &candidate : kHashCommands)
        if (ftp.HasFeature(candidate))
            return candidate;
    return {};
}

QString RemoteFileHash(FtpClient &ftp, const QString &remoteFile, qint64 size, QString &failure)
{
    const QString command = OfferedHashCommand(ftp);
    if (command.isEmpty()) {
        failure = QStringLiteral("The server offers no hash command.");
        return {};
    }
    // For example: XSHA1 "dir/a.txt", with the path in the bytes the server knows it by.
    QByteArray line = command.toLatin1() + " \"" + ftp.EncodePath(remoteFile) + '"';
    // Offsets go out only to a server that announces the range form; a lone start offset
    // is refused by servers that take either the name alone or name, start and end.
    if (command != u"XCRC" && hasFeatureLine(ftp, command + QStringLiteral(" filename;start;end")))
        line += " 0 " + QByteArray::number(size - 1);
    // The server reads the whole file first: allow it a second per 10 MB on top.
    const int limit = int(qMin<qint64>(ftp.Timeout + size / 10000, std::numeric_limits<int>::max()));
    const std::optional<FtpReply> reply = ftp.SendSlowCmd(line, limit);
    if (!reply) {
        failure = QStringLiteral("The server did not send the hash within %1 seconds").arg(limit / 1000.0);
        return {};
    }
    // The hash is on the last line; servers may put a note on the lines before it.
    const QString text = reply->Text.isEmpty() ? QString() : reply->Text.last().trimmed();
    if (reply->Code != 250 || text.isEmpty()) {
        failure = reply->JoinedText();
        return {};
    }
    // The hash is taken after the first blank, so "SHA1 ABCDEF" gives "abcdef". A line with no
    // blank gives indexOf -1, and -1 + 1 = 0 keeps the whole text.
    return text.mid(text.indexOf(u' ') + 1).toLower();
}

}
