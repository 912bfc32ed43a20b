#pragma once

#include "ftp/siteupload.h"
#include "ftp/uploadlink.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvanta::ftp {

struct TTransferProgress
{
    int FilesDone = 0;
    int FilesTotal = 0;
    qint64 BytesDone = 0;
    qint64 BytesTotal = 0;
    QString Current; // the file in transfer, relative
};

// What a run did; a run succeeded when it ran through without a failure, a cancel or a file
// whose verification failed: only then is the upload time recorded.
struct TTransferReport
{
    int Sent = 0;
    qint64 BytesSent = 0;
    int Verified = 0;
    int Removed = 0;
    int Unchanged = 0;
    QStringList Mismatched; // files whose server hash differed: left as they were on the server
    QStringList Warnings;
    QString Error;          // the failure that ended the run
    QString Partial;        // the temporary file a broken or cancelled transfer left, if any
    bool Cancelled = false;

    bool Succeeded() const { return Error.isEmpty() && !Cancelled && Mismatched.isEmpty(); }
};

// The files and folders below the remote folder, by relative path. Links are listed as
// files and never entered.
struct TRemoteTree
{
    QHash<QString, qint64> Files; // size, -1 when the listing gave none
    QStringList Folders;          // parents before their sub-folders
};

TRemoteTree ListRemoteTree(TUploadLink &link);

// What a sync does: files to send, and with pruning the remote files and then folders the
// output folder does not have. Entries whose name starts with "." are never removed (the
// host's own files such as .well-known live there), except partial files of our uploads.
struct TSyncPlan
{
    QList<TUploadFile> ToSend;
    QStringList ToDelete;
    QStringList FoldersToRemove; // deepest first
    int Unchanged = 0;
};

// sameContent is asked for files present on both sides with the same size; without it the
// size decides.
TSyncPlan PlanSync(const QList<TUploadFile> &local, const TRemoteTree &remote, bool prune,
                   const std::function<bool(const TUploadFile &)> &sameContent = {});

// Compares a file of the output folder with the server's hash of its remote copy; empty when
// the server offers no hash command.
std::function<bool(const TUploadFile &)> HashComparison(TUploadLink &link, const QString &outputFolder);

// The temporary name an upload goes to before it is renamed over its target.
QString PartialName(const QString &remotePath);
bool IsPartialName(const QString &name);

// Sends files of the output folder through a connected link, mirroring their folders, and
// removes what a sync plan prunes.
class TSiteTransfer
{
public:
    TSiteTransfer(TUploadLink &link, const QString &outputFolder);

    // Compare each sent file with the server's hash where the server offers one.
    bool Verify = true;
    std::function<void(const TTransferProgress &)> OnProgress;
    // One line for each file sent or removed and for each warning.
    std::function<void(const QString &)> OnLog;

    // Creates the missing remote folders, then sends each file to a temporary name in its
    // folder, verifies it there and renames it over the target, so that a cancelled or
    // broken run never leaves a partial file in place of a complete one. A server that
    // refuses the rename gets the file stored directly, with a warning.
    void Send(const QList<TUploadFile> &files, TTransferReport &report);
    void Remove(const TSyncPlan &plan, TTransferReport &report);

private:
    void sendOne(const TUploadFile &file, TTransferReport &report);
    bool verified(const QString &localFile, const QString &remoteFile, qint64 size);
    void log(const QString &line) const;
    void guard(TTransferReport &report, const std::function<void()> &work);

    TUploadLink &m_link;
    QString m_outputFolder;
    TTransferProgress m_progress;
};

}
