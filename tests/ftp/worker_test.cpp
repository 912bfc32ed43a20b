// The worker front: requests in, signals out on the caller's thread, and cancel.
#include "ftpserver.h"

#include "ftp/ftpworker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

// Drives an FtpWorker against a local test server. Every result is gathered through signals into
// Finished, Log and Progress, which the Wait helpers poll.
class WorkerTest : public ::testing::Test
{
protected:
    // Starts the server with the given command-line options, creates the worker, hooks up the log
    // and progress signals and waits for a successful connect without TLS.
    void Start(const QStringList &options = {})
    {
        Server = std::make_unique<PyFtpServer>(options);
        Create();
        // With the worker as context object, Qt calls the lambda in that object's thread, queued
        // if the signal is emitted from another thread. Each log line must therefore arrive on the
        // application's main thread.
        QObject::connect(Worker.get(), &FtpWorker::LogLine, Worker.get(), [this](TLogLevel, const QString &text) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            Log << text;
        });
        // Records each progress signal as a (position, maximum) pair, so WaitForProgress can tell
        // that a transfer has begun.
        QObject::connect(Worker.get(), &FtpWorker::FileProgress, Worker.get(), [this](qint64 position, qint64 maximum) {
            Progress << std::pair{position, maximum};
        });
        FtpConnectSettings settings;
        settings.Host = "127.0.0.1";
        settings.Port = Server->Port();
        settings.Username = FtpServerProcess::User();
        settings.Password = FtpServerProcess::Password();
        settings.TimeoutMs = 5000;
        settings.RequireTls = false;
        // Connect returns a request id at once, and Wait runs the event loop until that request's
        // outcome has arrived.
        const FtpOutcome connected = Wait(Worker->Connect(settings));
        ASSERT_EQ(connected.Result, FtpOutcome::Done) << connected.Message.toStdString();
    }
    // Kept separate from Start so a test can create the worker without connecting. Finished stores
    // outcomes by request id, so they can be matched in whatever order they arrive.
    void Create()
    {
        Worker = std::make_unique<FtpWorker>();
        QObject::connect(Worker.get(), &FtpWorker::Finished, Worker.get(),
                         [this](quint64 request, const FtpOutcome &outcome) {
                             EXPECT_EQ(QThread::currentThread(), qApp->thread());
                             Finished.insert(request, outcome);
                         });
    }
    // Runs the event loop until the request has finished (or the limit has passed).
    FtpOutcome Wait(quint64 request, int limitMs = 10000)
    {
        RunUntil([&] { return Finished.contains(request); }, limitMs);
        // On timeout the test fails but carries on with the default-constructed outcome that
        // QHash::value returns.
        if (!Finished.contains(request))
            ADD_FAILURE() << "request " << request << " did not finish within " << limitMs << " ms";
        return Finished.value(request);
    }
    // Runs the event loop until a progress signal has come (or the limit has passed).
    void WaitForProgress(int limitMs = 5000)
    {
        RunUntil([&] { return !Progress.isEmpty(); }, limitMs);
    }
    // Runs the event loop until done() holds or the limit has passed.
    static void RunUntil(const std::function<bool()> &done, int limitMs)
    {
        // Running a local event loop is what lets the queued Finished and progress signals be
        // delivered while the test waits.
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        // The 10 ms poll means the loop quits at most one poll after done() holds or the limit
        // passes, so a 10000 ms limit can run to about 10010 ms.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || clock.elapsed() >= limitMs)
                loop.quit();
        });
        poll.start(10);
        // If the condition already holds, no loop runs at all, which avoids waiting for at least
        // one poll.
        if (!done())
            loop.exec();
    }
    // Cancels and expects the request to end as cancelled within a second.
    void CancelAndExpectCancelled(quint64 request)
    {
        // The clock starts before Cancel, so the one-second limit covers both the cancel and the
        // delivery of the cancelled outcome.
        QElapsedTimer clock;
        clock.start();
        Worker->Cancel();
        const FtpOutcome outcome = Wait(request);
        EXPECT_EQ(outcome.Result, FtpOutcome::Cancelled) << outcome.Message.toStdString();
        EXPECT_EQ(outcome.Message, "cancelled");
        EXPECT_LT(clock.elapsed(), 1000);
    }
    QString Local(const QString &name) const { return Dir.path(name); }

    TempDir Dir;
    std::unique_ptr<PyFtpServer> Server;
    std::unique_ptr<FtpWorker> Worker;
    QStringList Log;
    QList<std::pair<qint64, qint64>> Progress;
    QHash<quint64, FtpOutcome> Finished;
};

TEST_F(WorkerTest, RequestsRunInOrderAndReportOnTheCallersThread)
{
    EnsureCoreApplication();
    Start();
    WriteFile(Local("up/a.txt"), "alpha");
    WriteFile(Local("up/img/b.png"), "beta");
    // Upload and List are queued back to back without waiting. The listing can show the uploaded
    // folder only if the worker runs the requests in order.
    const quint64 upload = Worker->Upload({Local("up")});
    const quint64 list = Worker->List();
    EXPECT_EQ(Wait(upload).Result, FtpOutcome::Done);
    const FtpOutcome listed = Wait(list);
    ASSERT_EQ(listed.Result, FtpOutcome::Done);
    EXPECT_EQ(listed.CurrentDir, "/");
    // The root must hold nothing but up, so the upload had finished before the listing ran.
    ASSERT_EQ(listed.Entries.size(), 1);
    EXPECT_EQ(listed.Entries[0].Name, "up");

    // Collect takes remote paths and returns a collection whose two files then feed both Download
    // and DeleteTree.
    const FtpOutcome collected = Wait(Worker->Collect({"up"}, {}));
    ASSERT_TRUE(collected.Collected);
    EXPECT_EQ(collected.Collected->GetRemoteFiles().size(), 2);
    // The download must fail on a missing target folder rather than create it.
    EXPECT_EQ(Wait(Worker->Download(collected.Collected, Local("down"))).Result, FtpOutcome::Failed)
        << "the local target folder does not exist";
    QDir().mkpath(Local("down"));
    EXPECT_EQ(Wait(Worker->Download(collected.Collected, Local("down"))).Result, FtpOutcome::Done);
    // The collected top folder up is recreated below down, so b.png lands at down/up/img/b.png.
    EXPECT_EQ(ReadFile(Local("down/up/img/b.png")), "beta");
    EXPECT_EQ(Wait(Worker->DeleteTree(collected.Collected)).Result, FtpOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(Server->RootPath("up")));
    EXPECT_TRUE(Log.contains("Ready"));

    const FtpOutcome missing = Wait(Worker->ChangeDir("nowhere"));
    EXPECT_EQ(missing.Result, FtpOutcome::Failed);
    // The failure message carries the server's error text for the missing folder.
    EXPECT_TRUE(missing.Message.contains("No such file or directory")) << missing.Message.toStdString();
}

TEST_F(WorkerTest, AFailedConnectSaysWhy)
{
    EnsureCoreApplication();
    Server = std::make_unique<PyFtpServer>();
    // Calls Create without Start, since Start asserts a successful connect.
    Create();
    FtpConnectSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = Server->Port();
    settings.Username = FtpServerProcess::User();
    settings.Password = "wrong";
    settings.RequireTls = false;
    const FtpOutcome outcome = Wait(Worker->Connect(settings));
    EXPECT_EQ(outcome.Result, FtpOutcome::Failed);
    // The server's refusal of the wrong password must reach the caller through the outcome
    // message.
    EXPECT_TRUE(outcome.Message.contains("Authentication failed")) << outcome.Message.toStdString();
}

// A throttled server (256 KB/s) keeps every transfer running long enough to cancel it.
TEST_F(WorkerTest, CancelStopsTransfersListingsAndBatchesWithinASecond)
{
    EnsureCoreApplication();
    // At 262144 bytes per second, each 4194304-byte file needs 16 seconds, so every transfer is
    // still running when it is cancelled.
    Start({"--throttle", "262144", "--endless-listing", "/endless"});
    const QByteArray big(4 * 1024 * 1024, 'b');
    WriteFile(Server->RootPath("big.bin"), big);
    WriteFile(Local("big.bin"), big);
    WriteFile(Local("batch/one.bin"), big);
    WriteFile(Local("batch/two.bin"), big);
    QDir(Server->Root()).mkpath("endless");
    QDir().mkpath(Local("down"));
    // An unrelated file in the target folder. After the cancelled download it must be the only
    // file left, so the partial file is removed and nothing else is touched.
    WriteFile(Local("down/big.bin.keep"), "");

    // Each case starts a request and says whether to wait for progress before cancelling. It also
    // checks what must be left behind afterwards.
    const struct
    {
        const char *name;
        std::function<quint64()> start;
        bool waitForProgress;
        std::function<void()> check;
    } cases[] = {
        {"download", [&] { return Worker->Get("big.bin", Local("down/big.bin"), big.size()); }, true,
         [&] { EXPECT_EQ(QDir(Local("down")).entryList(QDir::Files), QStringList{"big.bin.keep"}); }},
        {"upload", [&] { return Worker->Put(Local("big.bin"), "up.bin"); }, true,
         [&] { EXPECT_FALSE(QFileInfo::exists(Server->RootPath("up.bin"))); }},
        {"listing", [&] { return Worker->Collect({"endless"}, {}); }, false, [] {}},
        {"batch upload", [&] { return Worker->Upload({Local("batch")}); }, true,
         [&] {
             // Cancelling during the first file must leave neither that file on the server nor a
             // Ready line in the log.
             EXPECT_FALSE(QFileInfo::exists(Server->RootPath("batch/one.bin")));
             EXPECT_FALSE(Log.contains("Ready"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the progress and log lists so that each case sees only its own signals.
        Progress.clear();
        Log.clear();
        const quint64 request = c.start();
        // The listing case has no progress to wait for, so it gets 300 ms to start instead.
        if (c.waitForProgress)
            WaitForProgress();
        else
            QThread::msleep(300);
        CancelAndExpectCancelled(request);
        c.check();
        EXPECT_TRUE(Log.contains("cancelled")) << Log.join('\n').toStdString();
        // the connection goes on where it was
        const FtpOutcome after = Wait(Worker->List());
        EXPECT_EQ(after.Result, FtpOutcome::Done) << after.Message.toStdString();
        // The current folder is still the root after each cancel, so the next case starts from the
        // same place.
        EXPECT_EQ(after.CurrentDir, "/");
    }
}

TEST_F(WorkerTest, CancelAlsoDropsQueuedRequestsButNotLaterOnes)
{
    EnsureCoreApplication();
    Start({"--throttle", "262144"});
    WriteFile(Server->RootPath("big.bin"), QByteArray(4 * 1024 * 1024, 'b'));
    // Calls Get without a size, and MakeDir is queued behind it before any progress has come.
    const quint64 running = Worker->Get("big.bin", Local("big.bin"));
    const quint64 queued = Worker->MakeDir("never");
    WaitForProgress();
    CancelAndExpectCancelled(running);
    // The cancel must also end the queued MakeDir as cancelled, without it ever reaching the
    // server.
    EXPECT_EQ(Wait(queued).Result, FtpOutcome::Cancelled);
    // A request made after the cancel must run normally.
    EXPECT_EQ(Wait(Worker->MakeDir("later")).Result, FtpOutcome::Done);
    EXPECT_FALSE(QFileInfo::exists(Server->RootPath("never")));
    EXPECT_TRUE(QFileInfo(Server->RootPath("later")).isDir());
}

// A built site into the folder entered at connect, wherever the panel has gone since.
TEST_F(WorkerTest, TransferSiteMirrorsTheSiteIntoTheGivenFolderAndReportsIt)
{
    EnsureCoreApplication();
    // With the server offering XSHA1, each of the three files is expected to be verified after
    // sending.
    Start({"--hash", "XSHA1"});
    QDir(Server->Root()).mkpath("www");
    QDir(Server->Root()).mkpath("elsewhere");
    QList<TUploadFile> files;
    for (const char *name : {"index.html", "images/thumbs/a.png", "download/Grüße & <b>.pdf"}) {
        const QString path = QString::fromUtf8(name);
        // Each file holds its own name repeated 1000 times, for example 10000 bytes for
        // index.html. The measured size goes into the file list.
        WriteFile(Local("out/" + path), QByteArray(name).repeated(1000));
        files << TUploadFile{path, QFileInfo(Local("out/" + path)).size(), {}};
    }
    QList<std::pair<qint64, qint64>> filesProgress;
    QObject::connect(Worker.get(), &FtpWorker::FilesProgress, Worker.get(),
                     [&](qint64 position, qint64 maximum) { filesProgress << std::pair{position, maximum}; });
    // The worker first moves to elsewhere. TransferSite must still write into /www and leave
    // elsewhere empty.
    ASSERT_EQ(Wait(Worker->ChangeDir("elsewhere")).Result, FtpOutcome::Done);

    const FtpOutcome sent = Wait(Worker->TransferSite(Local("out"), "/www", files, true));
    ASSERT_EQ(sent.Result, FtpOutcome::Done) << sent.Message.toStdString();
    EXPECT_TRUE(sent.Transfer.Succeeded());
    EXPECT_EQ(sent.Transfer.Sent, 3);
    EXPECT_EQ(sent.Transfer.Verified, 3);
    for (const TUploadFile &f : files)
        EXPECT_EQ(ReadFile(Server->RootPath("www/" + f.Path)), ReadFile(Local("out/" + f.Path))) << f.Path.toStdString();
    EXPECT_TRUE(QDir(Server->RootPath("elsewhere")).isEmpty());
    ASSERT_FALSE(filesProgress.isEmpty());
    // FilesProgress counts whole files and must end at (3, 3). FileProgress, gathered in Progress,
    // must also have fired.
    EXPECT_EQ(filesProgress.last(), (std::pair<qint64, qint64>{3, 3}));
    EXPECT_TRUE(Log.contains("sent images/thumbs/a.png")) << Log.join('\n').toStdString();
    EXPECT_FALSE(Progress.isEmpty());
}

TEST_F(WorkerTest, TransferSiteFailsOnAMismatchAndWithoutAConnection)
{
    EnsureCoreApplication();
    // The server is started with --wrong-hash, and the upload of index.html is expected to be
    // reported as mismatched.
    Start({"--hash", "XMD5", "--wrong-hash"});
    WriteFile(Local("out/index.html"), "new page");
    WriteFile(Server->RootPath("index.html"), "old page");
    // The size 8 is the length of "new page".
    const QList<TUploadFile> files{{"index.html", 8, {}}};
    const FtpOutcome mismatch = Wait(Worker->TransferSite(Local("out"), "/", files, true));
    EXPECT_EQ(mismatch.Result, FtpOutcome::Failed);
    EXPECT_EQ(mismatch.Transfer.Mismatched, QStringList{"index.html"});
    // The upload that failed verification must not replace the old page.
    EXPECT_EQ(ReadFile(Server->RootPath("index.html")), "old page");

    ASSERT_EQ(Wait(Worker->Disconnect()).Result, FtpOutcome::Done);
    // After Disconnect, TransferSite must fail and leave the server's file as it was.
    const FtpOutcome offline = Wait(Worker->TransferSite(Local("out"), "/", files, false));
    EXPECT_EQ(offline.Result, FtpOutcome::Failed);
    EXPECT_EQ(ReadFile(Server->RootPath("index.html")), "old page");
}

TEST_F(WorkerTest, CancelStopsATransferOfTheSiteAndKeepsItsReport)
{
    EnsureCoreApplication();
    Start({"--throttle", "262144"});
    // At 262144 bytes per second a 2 MiB file takes 8 seconds, so the cancel lands while a.bin is
    // still being sent.
    const QByteArray big(2 * 1024 * 1024, 'b');
    WriteFile(Local("out/a.bin"), big);
    WriteFile(Local("out/b.bin"), big);
    const QList<TUploadFile> files{{"a.bin", big.size(), {}}, {"b.bin", big.size(), {}}};
    const quint64 request = Worker->TransferSite(Local("out"), "/", files, false);
    WaitForProgress();
    CancelAndExpectCancelled(request);
    // The cancelled outcome still carries the transfer report, marked cancelled with no file sent.
    EXPECT_TRUE(Finished.value(request).Transfer.Cancelled);
    EXPECT_EQ(Finished.value(request).Transfer.Sent, 0);
    EXPECT_FALSE(QFileInfo::exists(Server->RootPath("a.bin")));
    EXPECT_FALSE(QFileInfo::exists(Server->RootPath("b.bin")));
    // Neither the final names nor the partial name of a.bin may remain on the server.
    EXPECT_FALSE(QFileInfo::exists(Server->RootPath(PartialName("a.bin"))));
}

}
