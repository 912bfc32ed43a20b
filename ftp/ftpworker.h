#pragma once

#include "ftp/ftpbatchprocessing.h"
#include "ftp/ftpclient.h"
#include "ftp/ftpconnectsettings.h"
#include "ftp/ftplisting.h"
#include "ftp/ftpsimplelogger.h"
#include "ftp/sitetransfer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace corvanta::ftp {

class FtpWorkerEngine;

// How one request ended, with what it found.
struct FtpOutcome
{
    enum Status { Done, Failed, Cancelled };

    Status Result = Done;
    // Why it failed ("cancelled" when cancelled); empty when done.
    QString Message;
    // The remote working directory after Connect, ChangeDir and List.
    QString CurrentDir;
    // The entries of List (and of the listing after Connect).
    QList<FtpListEntry> Entries;
    // What Collect found, to be handed to Download or DeleteTree.
    std::shared_ptr<const TFtpFileCollector> Collected;
    // After a failed Connect: the fingerprint of the server's certificate that failed the
    // check, for asking the user whether to accept it (empty for other failures).
    QString RefusedCertificate;
    // Whether the session was still logged in when the request ended: a server that closed
    // the connection shows here.
    bool Connected = false;
    // What TransferSite did, also when it failed or was cancelled.
    TTransferReport Transfer;
};

// The FTP core on its own thread, for the panel, the site upload and the CLI.
//
// One worker thread owns the client, the session and the batch engine; their blocking
// calls run there and never on the caller's thread. Every request method may be called
// from the thread that owns the front (normally the user-interface thread), returns at
// once with the request's number, and queues the request: requests run one after another
// in the order they were made. Each ends with exactly one Finished signal that carries
// its number. LogLine, FileProgress and FilesProgress report while requests run. The
// signals are emitted on the worker thread: connect them to slots of objects on your
// thread, or to functors with such a context object, and they arrive queued through your
// event loop (a CLI runs a QEventLoop until the Finished it waits for).
//
// Cancel stops the running request within a second (a transfer closes its data
// connection and sends ABOR) and every request queued before the call; they finish with
// the result Cancelled and the message "cancelled". A cancelled download leaves no file
// at its target; a cancelled upload removes what arrived of it on the server. Requests
// made after Cancel run as usual.
//
// Destroying the front cancels what is running, closes the connection and ends the thread.
class FtpWorker : public QObject
{
    Q_OBJECT

public:
    explicit FtpWorker(QObject *parent = nullptr);
    ~FtpWorker() override;

    // Logs in (the connect sequence with its log lines), then lists the remote folder.
    quint64 Connect(const FtpConnectSettings &settings);
    quint64 Disconnect();
    quint64 List();
    quint64 ChangeDir(const QString &dir);
    quint64 MakeDir(const QString &dir);
    quint64 RemoveDir(const QString &dir);
    quint64 Delete(const QString &remoteFile);
    quint64 Rename(const QString &oldName, const QString &newName);
    quint64 SetTransferType(FtpTransferType type);
    // One file each way; listedSize as the listing gave it (-1: unknown).
    quint64 Put(const QString &localFile, const QString &remoteFile);
    quint64 Get(const QString &remoteFile, const QString &localFile, qint64 listedSize = -1);
    // Local files and folders into the remote working directory.
    quint64 Upload(const QStringList &localPaths);
    // Expands names of the remote working directory into the files and folders below.
    quint64 Collect(const QStringList &dirNames, const QStringList &fileNames, qint64 presetKB = 0);
    quint64 Download(const std::shared_ptr<const TFtpFileCollector> &collected, const QString &localDir);
    quint64 DeleteTree(const std::shared_ptr<const TFtpFileCollector> &collected);
    // Files of a built site into remoteFolder (absolute) on the connection the panel made,
    // each in its folder there (made when missing), sent to a temporary name, checked
    // against the server's hash when verify and the server offers one, and renamed over
    // its target. FilesProgress counts the files; a run that sent every file intact ends
    // Done, any other Failed (or Cancelled) with the report in Transfer.
    quint64 TransferSite(const QString &outputFolder, const QString &remoteFolder, const QList<TUploadFile> &files,
                         bool verify);

    // Safe from any thread.
    void Cancel();
    // The lowest level of the lines LogLine carries (logInfo at first).
    void SetLogLevel(TLogLevel level);

signals:
    void LogLine(corvanta::ftp::TLogLevel level, const QString &text);
    // Bytes of the file in transfer; maximum 0 while its size is unknown.
    void FileProgress(qint64 position, qint64 maximum);
    // Files of the running batch.
    void FilesProgress(qint64 position, qint64 maximum);
    void Finished(quint64 request, const corvanta::ftp::FtpOutcome &outcome);

private:
    friend class FtpWorkerEngine;
    quint64 post(std::function<FtpOutcome(FtpWorkerEngine &)> job);

    QThread *m_thread;
    FtpWorkerEngine *m_engine;
    std::atomic<quint64> m_lastRequest{0};
    // Requests up to this number are cancelled.
    std::atomic<quint64> m_cancelUpTo{0};
};

}

Q_DECLARE_METATYPE(corvanta::ftp::FtpOutcome)
Q_DECLARE_METATYPE(corvanta::ftp::TLogLevel)
