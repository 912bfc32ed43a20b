#pragma once

#include "ftp/ftpclient.h"
#include "ftp/ftplisting.h"
#include "ftp/siteupload.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace corvanta::ftp {

// The user stopped the upload.
class UploadCancelled : public FtpError
{
public:
    UploadCancelled() : FtpError(QStringLiteral("Cancelled.")) {}
};

// The FTP operations the site upload needs, on one connection, blocking; every path is
// absolute. Failures raise FtpError (FtpReplyError with the server's reply).
class TUploadLink
{
public:
    TUploadLink();

    int Timeout = 30000;
    // Bytes of the file in transfer so far.
    std::function<void(qint64 done)> OnFileProgress;
    // Set from any thread (or a signal handler): the running transfer stops with
    // UploadCancelled at its next chunk, and so does every later call.
    std::atomic<bool> *CancelFlag = nullptr;

    // Logs in with Binary transfers and enters the remote folder; a folder that cannot be
    // entered is an error, so that nothing lands in the login folder.
    void Connect(const TFtpSettings &settings);
    void Disconnect();
    bool Connected() const { return m_ftp.Connected(); }
    // The remote folder entered at connect, absolute, without a trailing "/".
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

    FtpClient m_ftp;
    QString m_root;
};

}
