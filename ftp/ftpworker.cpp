/*
 * Runs FTP work on a dedicated thread behind a front object that lives on the caller's thread.
 * Each public call wraps its job in a lambda, numbers it, and queues it to FtpWorkerEngine. The
 * engine runs the job against its TDriftwaySession and emits Finished with that number and an
 * FtpOutcome. Cancel marks every request up to the last one posted, and the client's
 * CancelRequested compares the running request with that mark. Log lines and progress are
 * forwarded as signals of the front, with progress throttled.
 */
#include "ftp/ftpworker.h"

#include "ftp/driftwaysession.h"

#include <QElapsedTimer>
#include <QThread>

namespace corvanta::ftp {

namespace {

// Progress signals at most this often (and always at the end), so that a fast transfer
// does not flood the receiving event loop.
constexpr qint64 kProgressIntervalMs = 50;

FtpOutcome failed(const QString &message)
{
    // A Failed outcome with only the message set; every other field keeps its default.
    FtpOutcome outcome;
    outcome.Result = FtpOutcome::Failed;
    outcome.Message = message;
    return outcome;
}

}

// Lives on the worker thread and owns everything that talks to the server.
class FtpWorkerEngine : public QObject
{
public:
    explicit FtpWorkerEngine(FtpWorker &front);

    void Run(quint64 request, const std::function<FtpOutcome(FtpWorkerEngine &)> &job);
    void Shutdown();

    TDriftwaySession &Core() { return *m_core; }
    IFtpConnection &Session() { return *m_core->Session(); }
    FtpOutcome Result(bool ok);
    FtpOutcome Listing();

private:
    void wireProgress(IProgressIndicator &indicator, void (FtpWorker::*signal)(qint64, qint64));

    FtpWorker &m_front;
    TDriftwaySession *m_core;
    // Number of the request being run; 0 while idle, so CancelRequested is then false.
    quint64 m_running = 0;
};

FtpWorkerEngine::FtpWorkerEngine(FtpWorker &front) : m_front(front), m_core(new TDriftwaySession)
{
    // As a child of the engine, the session moves with it when the engine moves to the worker
    // thread.
    m_core->setParent(this);
    m_core->FtpLogger().OnLog = [this](QObject *, TLogLevel level, const QString &text) {
        emit m_front.LogLine(level, text);
    };
    m_core->Ftp().CancelRequested = [this] {
        // A request counts as cancelled when its number is at most the mark Cancel stored;
        // requests posted later have larger numbers and stay unaffected.
        return m_running != 0 && m_running <= m_front.m_cancelUpTo.load();
    };
    wireProgress(*m_core->FileProgress(), &FtpWorker::FileProgress);
    wireProgress(*m_core->FilesProgress(), &FtpWorker::FilesProgress);
}

void FtpWorkerEngine::wireProgress(IProgressIndicator &indicator, void (FtpWorker::*signal)(qint64, qint64))
{
    // Shared between the copies of the handler, so each indicator keeps one throttle timer.
    auto clock = std::make_shared<QElapsedTimer>();
    indicator.SetOnProgress([this, clock, signal](IProgressIndicator *, qint64 position, qint64 maximum) {
        // The first call, with the timer not yet started, always passes, and so does a call at the
        // maximum, so the end is never dropped.
        if (clock->isValid() && clock->elapsed() < kProgressIntervalMs && position != maximum)
            return;
        clock->start();
        emit(m_front.*signal)(position, maximum);
    });
}

void FtpWorkerEngine::Run(quint64 request, const std::function<FtpOutcome(FtpWorkerEngine &)> &job)
{
    m_running = request;
    FtpOutcome outcome;
    // A job whose request is already cancelled is not run at all.
    if (!m_core->Ftp().Cancelled()) {
        try {
            outcome = job(*this);
        } catch (const std::exception &e) {
            outcome = failed(QString::fromUtf8(e.what()));
            m_core->FtpLogger().Error(outcome.Message);
        }
    }
    // Cancellation replaces both success and failure; the transfer details found so far are kept
    // and marked cancelled.
    if (m_core->Ftp().Cancelled()) {
        FtpOutcome cancelled;
        cancelled.Result = FtpOutcome::Cancelled;
        cancelled.Message = FtpCancelledError().message();
        cancelled.Transfer = outcome.Transfer;
        cancelled.Transfer.Cancelled = true;
        outcome = cancelled;
    }
    // Cleared before Finished goes out, so later checks of CancelRequested see no running request.
    m_running = 0;
    outcome.Connected = m_core->Connected();
    emit m_front.Finished(request, outcome);
}

FtpOutcome FtpWorkerEngine::Result(bool ok)
{
    if (ok)
        return {};
    // A failure that left no error text still gets a message.
    const QString reason = m_core->Connection().LastError();
    return failed(reason.isEmpty() ? QStringLiteral("The operation failed; the log says why.") : reason);
}

FtpOutcome FtpWorkerEngine::Listing()
{
    FtpOutcome outcome;
    FtpClient &ftp = m_core->Ftp();
    // The folder is read before the listing, so the outcome names the folder the entries belong
    // to.
    outcome.CurrentDir = ftp.CurrentDir();
    ftp.List();
    outcome.Entries = ftp.ListResult();
    return outcome;
}

void FtpWorkerEngine::Shutdown()
{
    // Handlers are cleared first so that nothing emits into the front while it is being destroyed.
    m_core->FtpLogger().OnLog = nullptr;
    m_core->FileProgress()->SetOnProgress(nullptr);
    m_core->FilesProgress()->SetOnProgress(nullptr);
    // Say goodbye, but do not keep the program waiting on a server that does not answer.
    m_core->Ftp().Timeout = qMin(m_core->Ftp().Timeout, 1000);
    // Deleted here, on the worker thread where the session lives.
    delete m_core;
    m_core = nullptr;
}

// The engine is created on the caller's thread and then moved to the new thread, where every
// queued job runs.
FtpWorker::FtpWorker(QObject *parent) : QObject(parent), m_thread(new QThread), m_engine(new FtpWorkerEngine(*this))
{
    // Needed so that queued signals can carry these types across threads.
    qRegisterMetaType<FtpOutcome>();
    qRegisterMetaType<TLogLevel>();
    m_thread->setObjectName(QStringLiteral("ftp-worker"));
    m_engine->moveToThread(m_thread);
    m_thread->start();
}

FtpWorker::~FtpWorker()
{
    Cancel();
    // Cancel first marks every posted request. The blocking call then waits until Shutdown has run
    // on the worker thread, behind any jobs queued before it.
    QMetaObject::invokeMethod(m_engine, [engine = m_engine] { engine->Shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Deleted only after the thread has finished, so no event for the engine can still run.
    delete m_engine;
    delete m_thread;
}

void FtpWorker::Cancel()
{
    // Requests posted after this call get larger numbers, so they are not cancelled by it.
    m_cancelUpTo.store(m_lastRequest.load());
}

void FtpWorker::SetLogLevel(TLogLevel level)
{
    // Queued to the engine's thread, so the logger is only touched there.
    QMetaObject::invokeMethod(m_engine, [engine = m_engine, level] { engine->Core().FtpLogger().LogLevel = level; });
}

quint64 FtpWorker::post(std::function<FtpOutcome(FtpWorkerEngine &)> job)
{
    // The number lets the caller match this job with its Finished signal.
    const quint64 request = ++m_lastRequest;
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, request, job = std::move(job)] { engine->Run(request, job); },
        Qt::QueuedConnection);
    return request;
}

quint64 FtpWorker::Connect(const FtpConnectSettings &settings)
{
    return post([settings](FtpWorkerEngine &e) {
        TDriftwaySession &core = e.Core();
        // ApplyConnectSettings leaves out the remote folder and verification, so they are set here
        // on the session.
        ApplyConnectSettings(core.Ftp(), settings);
        core.FtpRemoteDir = settings.RemoteDir;
        core.FtpOptionsBehaviour.AutoVerifyFile = settings.Verify;
        core.Connection().VerifyTransfers = settings.Verify;
        if (!core.Connect()) {
            const QString reason = core.Connection().LastError();
            FtpOutcome outcome = failed(reason.isEmpty() ? QStringLiteral("Could not connect to %1").arg(settings.Host) : reason);
            // The fingerprint of a refused certificate goes back to the caller with the failure.
            outcome.RefusedCertificate = core.Ftp().RefusedFingerprint();
            return outcome;
        }
        // A successful connect answers with the current folder and its listing.
        return e.Listing();
    });
}

quint64 FtpWorker::Disconnect()
{
    return post([](FtpWorkerEngine &e) {
        e.Core().Disconnect();
        return FtpOutcome{};
    });
}

quint64 FtpWorker::List()
{
    return post([](FtpWorkerEngine &e) { return e.Listing(); });
}

quint64 FtpWorker::ChangeDir(const QString &dir)
{
    return post([dir](FtpWorkerEngine &e) {
        FtpOutcome outcome = e.Result(e.Session().ChangeDir(dir));
        // The folder is reported only when the change succeeded.
        if (outcome.Result == FtpOutcome::Done)
            outcome.CurrentDir = e.Core().Ftp().CurrentDir();
        return outcome;
    });
}

quint64 FtpWorker::MakeDir(const QString &dir)
{
    return post([dir](FtpWorkerEngine &e) { return e.Result(e.Session().MakeDir(dir)); });
}

quint64 FtpWorker::RemoveDir(const QString &dir)
{
    return post([dir](FtpWorkerEngine &e) { return e.Result(e.Session().RemoveDir(dir)); });
}

quint64 FtpWorker::Delete(const QString &remoteFile)
{
    return post([remoteFile](FtpWorkerEngine &e) { return e.Result(e.Session().Delete(remoteFile)); });
}

quint64 FtpWorker::Rename(const QString &oldName, const QString &newName)
{
    return post([oldName, newName](FtpWorkerEngine &e) { return e.Result(e.Session().Rename(oldName, newName)); });
}

quint64 FtpWorker::SetTransferType(FtpTransferType type)
{
    return post([type](FtpWorkerEngine &e) {
        e.Core().Ftp().SetTransferType(type);
        return FtpOutcome{};
    });
}

quint64 FtpWorker::Put(const QString &localFile, const QString &remoteFile)
{
    return post([localFile, remoteFile](FtpWorkerEngine &e) { return e.Result(e.Session().Put(localFile, remoteFile)); });
}

quint64 FtpWorker::Get(const QString &remoteFile, const QString &localFile, qint64 listedSize)
{
    return post([remoteFile, localFile, listedSize](FtpWorkerEngine &e) {
        return e.Result(e.Session().Get(remoteFile, localFile, listedSize));
    });
}

quint64 FtpWorker::Upload(const QStringList &localPaths)
{
    return post([localPaths](FtpWorkerEngine &e) {
        // The paths are handed over as one newline-separated string.
        return e.Result(e.Core().Uploader().Upload(localPaths.join(u'\n')));
    });
}

quint64 FtpWorker::Collect(const QStringList &dirNames, const QStringList &fileNames, qint64 presetKB)
{
    return post([dirNames, fileNames, presetKB](FtpWorkerEngine &e) {
        // Shared, so the outcome can carry the collected list back for a later Download or
        // DeleteTree call.
        auto collector = std::make_shared<TFtpFileCollector>(&e.Core().Ftp(), presetKB);
        collector->Collect(dirNames.join(u'\n'), fileNames.join(u'\n'));
        FtpOutcome outcome;
        outcome.Collected = collector;
        return outcome;
    });
}

quint64 FtpWorker::Download(const std::shared_ptr<const TFtpFileCollector> &collected, const QString &localDir)
{
    return post([collected, localDir](FtpWorkerEngine &e) {
        TFtpFileDownloader &downloader = e.Core().Downloader();
        downloader.SetLocalDir(localDir);
        // The downloader leaves the count of files to its caller.
        e.Core().FilesProgress()->SetMaximum(collected->GetRemoteFiles().size());
        return e.Result(downloader.Run(*collected));
    });
}

quint64 FtpWorker::DeleteTree(const std::shared_ptr<const TFtpFileCollector> &collected)
{
    return post([collected](FtpWorkerEngine &e) { return e.Result(e.Core().Deleter().Run(*collected)); });
}

quint64 FtpWorker::TransferSite(const QString &outputFolder, const QString &remoteFolder,
                                const QList<TUploadFile> &files, bool verify)
{
    return post([outputFolder, remoteFolder, files, verify](FtpWorkerEngine &e) {
        TDriftwaySession &core = e.Core();
        // Fails at once without a connection instead of starting the transfer.
        if (!core.Connected())
            return failed(QStringLiteral("Not connected to the FTP server."));
        TUploadLink link(core.Ftp());
        link.UseFolder(remoteFolder);
        TSiteTransfer transfer(link, outputFolder);
        transfer.Verify = verify;
        IProgressIndicator &filesProgress = *core.FilesProgress();
        filesProgress.Reset();
        filesProgress.SetMaximum(files.size());
        // Both handlers capture locals by reference; that holds only while transfer lives inside
        // this job.
        transfer.OnProgress = [&](const TTransferProgress &progress) { filesProgress.SetPosition(progress.FilesDone); };
        transfer.OnLog = [&](const QString &line) { core.FtpLogger().Info(line); };
        FtpOutcome outcome;
        transfer.Send(files, outcome.Transfer);
        // A transfer error wins over mismatches; mismatches alone also fail, with their count in
        // the message.
        if (!outcome.Transfer.Error.isEmpty()) {
            outcome.Result = FtpOutcome::Failed;
            outcome.Message = outcome.Transfer.Error;
            core.FtpLogger().Error(outcome.Message);
        } else if (!outcome.Transfer.Mismatched.isEmpty()) {
            outcome.Result = FtpOutcome::Failed;
            outcome.Message = QStringLiteral("Verification failed for %1 of the files; they were left unchanged "
                                             "on the server.")
                                  .arg(outcome.Transfer.Mismatched.size());
        }
        return outcome;
    });
}

}
