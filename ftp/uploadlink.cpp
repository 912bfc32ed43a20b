/*
 * Wraps a borrowed FtpClient as a set of blocking upload steps that each check for cancellation
 * before they talk to the server. Connect checks the settings and logs in. It then enters the
 * remote folder, disconnecting if that fails, and hands the server's current folder to UseFolder.
 * UseFolder switches the client to Binary transfers and stores that folder, without trailing
 * slashes, as the root that RemotePath joins relative paths to. Put chains its own progress
 * callback onto whatever handler the client already has, for the length of the transfer only.
 */
#include "ftp/uploadlink.h"

#include "ftp/driftwaysession.h"

#include <QScopeGuard>

namespace corvanta::ftp {

// Runs at the start of every operation, so a cancel request stops the work before the next server
// command rather than in the middle of one.
void TUploadLink::checkCancel() const
{
    if (m_ftp.Cancelled())
        throw FtpCancelledError();
}

void TUploadLink::Connect(const FtpConnectSettings &settings)
{
    // Host and username are required before the client is touched at all.
    if (settings.Host.isEmpty() || settings.Username.isEmpty())
        throw FtpError(QStringLiteral("FTP server settings are missing"));
    checkCancel();
    ApplyConnectSettings(m_ftp, settings);
    m_ftp.ClientName = QStringLiteral("TKvDriftway");
    m_ftp.ClientVersion = TDriftwaySession::FtpVersion();
    m_ftp.ClientPlatform = QStringLiteral("Linux");
    m_ftp.Connect();
    if (!settings.RemoteDir.isEmpty()) {
        try {
            m_ftp.ChangeDir(settings.RemoteDir);
        } catch (const FtpReplyError &e) {
            // Logs out before throwing, so the client is not left logged in at the login folder.
            m_ftp.Disconnect();
            throw FtpError(QStringLiteral("The remote folder \"%1\" cannot be entered: %2")
                               .arg(settings.RemoteDir, e.reply().JoinedText()));
        }
    }
    // The root is what the server reports after any ChangeDir, so it is absolute even when
    // RemoteDir was relative.
    UseFolder(m_ftp.CurrentDir());
}

void TUploadLink::UseFolder(const QString &root)
{
    m_ftp.SetTransferType(FtpTransferType::Binary);
    m_root = root;
    // For example "/pub/" becomes "/pub", and "/" becomes "", so RemotePath("a.txt") still gives
    // "/a.txt".
    while (m_root.endsWith(u'/'))
        m_root.chop(1);
}

void TUploadLink::Disconnect()
{
    try {
        m_ftp.Disconnect();
    } catch (const FtpError &) {
        // The connection is gone either way.
    }
}

QString TUploadLink::RemotePath(const QString &relative) const
{
    return m_root + u'/' + relative;
}

QList<FtpListEntry> TUploadLink::List(const QString &dir)
{
    checkCancel();
    // An empty dir lists "/". The listing is of the client's working folder, so List also leaves
    // the client in that folder.
    m_ftp.ChangeDir(dir.isEmpty() ? QStringLiteral("/") : dir);
    m_ftp.List();
    return m_ftp.ListResult();
}

void TUploadLink::MakeDir(const QString &dir)
{
    checkCancel();
    try {
        m_ftp.MakeDir(dir);
    } catch (const FtpReplyError &) {
        // Servers word "already exists" differently; entering it tells for sure.
        const FtpReply refused = m_ftp.LastReply();
        // The refusal is saved first because ChangeDir replaces LastReply. If the folder can be
        // entered it exists, the refusal is dropped, and the client is left inside that folder.
        try {
            m_ftp.ChangeDir(dir);
        } catch (const FtpReplyError &) {
            throw FtpReplyError(refused);
        }
    }
}

void TUploadLink::Put(const QString &localFile, const QString &remoteFile)
{
    checkCancel();
    // The client may be the panel's, whose own progress keeps running beside ours.
    const auto previous = m_ftp.OnWork;
    // Restores the earlier handler on return or on an exception. Because it is declared after
    // previous, it runs before previous is destroyed, which the new handler refers to.
    const auto restore = qScopeGuard([&] { m_ftp.OnWork = previous; });
    m_ftp.OnWork = [this, &previous](FtpWorkMode mode, qint64 done) {
        if (previous)
            previous(mode, done);
        if (OnFileProgress)
            OnFileProgress(done);
    };
    m_ftp.Put(localFile, remoteFile);
}

void TUploadLink::Rename(const QString &from, const QString &to)
{
    checkCancel();
    m_ftp.Rename(from, to);
}

void TUploadLink::Delete(const QString &file)
{
    checkCancel();
    m_ftp.Delete(file);
}

void TUploadLink::RemoveDir(const QString &dir)
{
    checkCancel();
    m_ftp.RemoveDir(dir);
}

QString TUploadLink::HashCommand() const
{
    return OfferedHashCommand(m_ftp);
}

QString TUploadLink::RemoteHash(const QString &remoteFile, qint64 size)
{
    checkCancel();
    QString failure;
    // Any failure text is dropped; callers see only an empty hash.
    return RemoteFileHash(m_ftp, remoteFile, size, failure);
}

}
