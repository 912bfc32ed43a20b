#pragma once

#include "ftp/ftpclient.h"
#include "ftp/ftplisting.h"
#include "ftp/siteupload.h"

#include <QList>
#include <QString>

#include <functional>

namespace corvanta::ftp {

// The FTP operations the site upload needs, blocking, over a client it borrows: one the
// caller connects through Connect, or one already logged in (the panel's) whose working
// folder becomes the root. Every path is absolute. Failures raise FtpError (FtpReplyError
// with the server's reply, FtpCancelledError once the client's CancelRequested says so).
class TUploadLink
{
public:
    explicit TUploadLink(FtpClient &ftp) : m_ftp(ftp) {}

    // Bytes of the file in transfer so far.
    std::function<void(qint64 done)> OnFileProgress;

    // Sets the client up from the settings, logs in with Binary transfers and enters the
    // remote folder; a folder that cannot be entered is an error, so that nothing lands in
    // the login folder.
    void Connect(const FtpConnectSettings &settings);
    // Over a client already logged in: Binary transfers, and root (absolute) as the
    // remote folder.
    void UseFolder(const QString &root);
    void Disconnect();
    bool Connected() const { return m_ftp.Connected(); }
    // The remote folder, absolute, without a trailing "/".
    QString Root() const { return m_root; }
    // root + "/" + relative path.
    QString RemotePath(const QString &relative) const;

    QList<FtpListEntry> List(const QString &dir);
    // A folder that already exists is fine.
    void MakeDir(const QString &dir);
    void Put(const QString &localFile, const QString &remoteFile);
    void Rename(const QString &from, const QString &to);
    void Delete(const QString &file);
    void RemoveDir(const QString &dir);

    // The hash command the server offers first of XSHA1, XMD5 and XCRC; empty when none.
    QString HashCommand() const;
    // The server's hash of a remote file of the given size, in lower case; empty when the
    // server does not give one.
    QString RemoteHash(const QString &remoteFile, qint64 size);

private:
    void checkCancel() const;

    FtpClient &m_ftp;
    QString m_root;
};

}
