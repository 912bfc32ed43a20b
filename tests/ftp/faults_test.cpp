// Servers that stop answering or hang up, hostile listings and hostile names.
#include "ftptesthelpers.h"

#include "ftp/ftpclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

// Test fixture built on PyServerTest that adds only LocalEntries, which the tests use to prove
// that a failed transfer left no file behind.
class FaultTest : public PyServerTest
{
protected:
    QStringList LocalEntries(const QString &dir) const
    {
        // Hidden entries are included and "." and ".." are left out, so a hidden partial file left
        // by a failed transfer still makes the list non-empty.
        return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(FaultTest, SilentServerFailsTheConnectAfterTheTimeLimit)
{
    StartServer({"--silent"});
    // Timeout is in milliseconds: 300 here is 0.3 s. The 5000 ms bound below shows that the
    // connect gave up because of this limit and not because of some longer default.
    Core.Ftp().Timeout = 300;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Core.Connect());
    EXPECT_LT(clock.elapsed(), 5000);
    // Exactly one "did not answer" line is allowed, so the timeout must be reported once and not
    // again by each layer that sees the failure.
    EXPECT_EQ(Log.Lines.filter("did not answer").size(), 1) << Log.Lines.join('\n').toStdString();
    EXPECT_EQ(Log.LevelOf("Could not connect to 127.0.0.1"), logError);
}

TEST_F(FaultTest, ServerHangingUpDuringLoginFailsWithoutAnErrorOfItsOwn)
{
    StartServer({"--die-at-login"});
    EXPECT_FALSE(Core.Connect());
    // only the panel's line: a gracefully closed connection is no session error
    EXPECT_EQ(Log.Levels.count(logError), 1);
    // The single error counted above must be this connect failure.
    EXPECT_EQ(Log.LevelOf("Could not connect to 127.0.0.1"), logError);
}

TEST_F(FaultTest, TransferCutOffInTheMiddleFailsAndLeavesNoPartialFile)
{
    // Each case is a server fault option paired with a direction, so both stalling and dying are
    // tried on download and on upload.
    const struct
    {
        QString option;
        bool upload;
    } cases[] = {
        {"--stall-after", false},
        {"--die-after", false},
        {"--stall-after", true},
        {"--die-after", true},
    };
    // A 4 MiB file, so the transfer is still under way when the server's fault option cuts it off.
    const QByteArray big(4 * 1024 * 1024, 'z');
    for (const auto &c : cases) {
        const QString label = c.option + (c.upload ? " upload" : " download");
        Connect({c.option, "big.bin"});
        // 0.5 s is the longest a stalled transfer may wait before it is given up.
        Core.Ftp().Timeout = 500;
        Core.Ftp().SetTransferType(FtpTransferType::Binary);
        const QString target = Local("target");
        QDir().mkpath(target);
        bool ok;
        if (c.upload) {
            WriteFile(Local("big.bin"), big);
            ok = Session().Put(Local("big.bin"), "big.bin");
        } else {
            WriteFile(Server->RootPath("big.bin"), big);
            ok = Session().Get("big.bin", target + "/big.bin");
            // Only the download side can be checked locally: the target folder must hold nothing,
            // not even a hidden partial file.
            EXPECT_EQ(LocalEntries(target), QStringList{}) << label.toStdString();
        }
        EXPECT_FALSE(ok) << label.toStdString();
        // Unlike a data reset, a cut-off transfer ends the session.
        EXPECT_FALSE(Session().IsConnected()) << label.toStdString();
        // the next operation fails at once instead of waiting on a dead connection
        EXPECT_FALSE(Session().MakeDir("after"));
        Core.Disconnect();
    }
}

TEST_F(FaultTest, DataConnectionResetAtOnceNamesTheResetAndTheSessionGoesOn)
{
    const struct
    {
        bool passive;
        bool upload;
    } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const auto &c : cases) {
        const std::string label = std::string(c.passive ? "passive" : "active") + (c.upload ? " upload" : " download");
        Connect({"--reset-data"});
        Core.Ftp().Passive = c.passive;
        // The limit is 2 s and the elapsed time below must stay under 2 s, so the failure has to
        // come from noticing the reset, not from waiting out the timeout.
        Core.Ftp().Timeout = 2000;
        WriteFile(Local("up.bin"), QByteArray(300000, 'u'));
        WriteFile(Server->RootPath("down.bin"), QByteArray(300000, 'd'));
        const QString target = Local("target");
        QDir().mkpath(target);
        QElapsedTimer clock;
        clock.start();
        const bool ok = c.upload ? Session().Put(Local("up.bin"), "up.bin")
                                 : Session().Get("down.bin", target + "/down.bin");
        EXPECT_FALSE(ok) << label;
        EXPECT_LT(clock.elapsed(), 2000) << label;
        const std::string log = Log.Lines.join('\n').toStdString();
        EXPECT_EQ(Log.Lines.filter("The server reset the data connection").size(), 1) << label << "\n" << log;
        // The reset must be named as a reset and not misread as a connection from an unexpected
        // address.
        EXPECT_TRUE(Log.Lines.filter("unexpected address").isEmpty()) << label;
        EXPECT_EQ(LocalEntries(target), QStringList{}) << label;
        // The control connection survives a reset data connection, so a plain command still
        // succeeds afterwards.
        EXPECT_TRUE(Session().MakeDir("after")) << label << "\n" << log;
        Core.Disconnect();
        // The log is cleared per case, so each case's count of exactly one reset line holds on its
        // own.
        Log.Lines.clear();
        Log.Levels.clear();
    }
}

TEST_F(FaultTest, LineBreaksAndNulInArgumentsAreNeverSent)
{
    Connect();
    WriteFile(Server->RootPath("victim"), "v");
    WriteFile(Local("up.txt"), "u");
    // A CR LF inside a name would end the command early and make the rest a second command that
    // deletes "victim".
    const QString evil = QStringLiteral("x\r\nDELE victim");
    // A NUL byte is treated like a line break: it counts toward the seven messages checked below.
    const QString nul = QStringLiteral("x") + QChar(0) + QStringLiteral("DELE victim");
    const std::function<bool()> ops[] = {
        [&] { return Session().ChangeDir(evil); },
        [&] { return Session().MakeDir(evil); },
        [&] { return Session().RemoveDir(nul); },
        [&] { return Session().Delete(QStringLiteral("x\nDELE victim")); },
        [&] { return Session().Rename("victim", evil); },
        [&] { return Session().Put(Local("up.txt"), evil); },
        [&] { return Session().Get(nul, Local("down.txt")); },
    };
    for (const auto &op : ops)
        EXPECT_FALSE(op());
    EXPECT_TRUE(QFile::exists(Server->RootPath("victim")));
    // Only one command naming "victim" reaches the server, and "victim" still exists, so no
    // injected DELE was ever sent.
    EXPECT_TRUE(Server->Commands().filter("victim").size() == 1) << Server->Commands().join('\n').toStdString();
    // No PORT was sent, so neither Put nor Get opened a data connection before refusing its name.
    EXPECT_EQ(Server->Commands().filter("PORT").size(), 0);
    // One message for each of the seven operations.
    EXPECT_EQ(Log.Lines.filter("may not contain a line break").size(), 7);
    // Refusing a name is a local check, so the session stays connected.
    EXPECT_TRUE(Session().IsConnected());
}

TEST_F(FaultTest, HostileListingNamesNeverLeaveTheLocalFolder)
{
    const QString listing = Dir.path("listing.txt");
    // Each entry tries a different escape: a parent path, "..", ".", a backslash, a slash, a CR
    // inside the name, and an empty name. Only ok.txt is a plain name.
    WriteFile(listing, "type=file;size=1; ../escape\r\n"
                       "type=dir; ..\r\n"
                       "type=dir; .\r\n"
                       "type=file;size=1; a\\b\r\n"
                       "type=dir; sub/x\r\n"
                       "type=file;size=1; cr\rname\r\n"
                       "type=file;size=1; ok.txt\r\n"
                       "type=file;size=1; \r\n");
    Connect({"--fake-listing", "/evil", listing});
    WriteFile(Server->RootPath("evil/ok.txt"), "k");
    TFtpFileCollector collector(&Core.Ftp());
    collector.Collect("evil", "");
    EXPECT_EQ(collector.GetRemoteFiles(), QStringList{"/evil/ok.txt"});
    EXPECT_EQ(collector.GetRemoteDirs(), QStringList{"/evil"});
    // Only one "Skipping a listing entry" line appears for all of the rejected entries.
    EXPECT_EQ(Log.Lines.filter("Skipping a listing entry").size(), 1);

    const QString inner = Local("inner");
    QDir().mkpath(inner);
    Core.Downloader().SetLocalDir(inner);
    Core.Downloader().Run(collector);
    EXPECT_EQ(ReadFile(inner + "/evil/ok.txt"), "k");
    // Nothing may appear beside "inner" in the test folder, which would be where "../escape"
    // lands.
    EXPECT_EQ(LocalEntries(Dir.path()), (QStringList{"inner", "listing.txt"}));
}

TEST_F(FaultTest, DownloaderRefusesPathsOutsideItsFolder)
{
    Connect();
    WriteFile(Server->RootPath("pub/ok.txt"), "ok");
    WriteFile(Server->RootPath("other/y.txt"), "y");
    ASSERT_TRUE(Session().ChangeDir("/pub"));
    // The first list holds folders and the second holds files. With the current folder at /pub,
    // "/pub/ok.txt" maps to inner/ok.txt. "/pubx" only shares the prefix and is not under /pub.
    // "/other/y.txt" lies outside /pub, and the ".." paths climb out of it.
    FixedCollector c({"/pub/../../out", "/pubx"}, {"/pub/../../out/x", "/other/y.txt", "/pub/ok.txt"});
    const QString inner = Local("inner");
    QDir().mkpath(inner);
    Core.Downloader().SetLocalDir(inner);
    Core.Downloader().Run(c);
    EXPECT_EQ(LocalEntries(inner), QStringList{"ok.txt"});
    EXPECT_EQ(LocalEntries(Dir.path()), QStringList{"inner"});
    // Four refusals: both ".." paths, "/pubx" and "/other/y.txt".
    EXPECT_EQ(Log.Lines.filter("(not a safe local path)").size(), 4);
    EXPECT_EQ(Log.LevelOf("Skipping \"/other/y.txt\" (not a safe local path)"), logWarn);
}

TEST_F(FaultTest, CollectorSkipsListedLinksBackUpTheTree)
{
    const QString listing = Dir.path("listing.txt");
    WriteFile(listing, "lrwxrwxrwx 1 u g 2 Mar  1 10:00 loop -> ./\r\n"
                       "lrwxrwxrwx 1 u g 2 Mar  1 10:00 top -> /\r\n"
                       "lrwxrwxrwx 1 u g 2 Mar  1 10:00 back -> ../tree/\r\n"
                       "-rw-r--r-- 1 u g 2 Mar  1 10:00 f.txt\r\n");
    // none of the links exists on the server: entering one would fail the collection
    Connect({"--no-mlsd", "--fake-listing", "/tree", listing});
    // The links point back into or above /tree, so following any of them would recurse.
    QDir(Server->Root()).mkpath("tree");
    TFtpFileCollector collector(&Core.Ftp());
    collector.Collect("tree", "");
    // Only the regular file survives. The links are neither collected as files nor entered as
    // folders.
    EXPECT_EQ(collector.GetRemoteFiles(), QStringList{"/tree/f.txt"});
    EXPECT_EQ(collector.GetRemoteDirs(), QStringList{"/tree"});
}

TEST_F(FaultTest, CollectorReturnsToItsStartWhenAFolderCannotBeEntered)
{
    const QString listing = Dir.path("listing.txt");
    // "ghost" is listed as a folder but never created, so entering it fails.
    WriteFile(listing, "type=dir; ghost\r\n");
    Connect({"--fake-listing", "/start/tree", listing});
    QDir(Server->Root()).mkpath("start/tree");
    ASSERT_TRUE(Session().ChangeDir("/start"));
    TFtpFileCollector collector(&Core.Ftp());
    EXPECT_THROW(collector.Collect("tree", ""), FtpError);
    // Even when the collection throws, the session is left in the folder it started from.
    EXPECT_EQ(Session().GetCurrentDir(), "/start");
}

TEST_F(FaultTest, DistinctNonAsciiNamesStayDistinctOnAServerWithoutUtf8)
{
    Connect({"--no-utf8"});
    WriteFile(Local("ä.txt"), "a");
    WriteFile(Local("ö.txt"), "o");
    Core.Uploader().Upload(Local("ä.txt") + "\n" + Local("ö.txt") + "\n");
    EXPECT_EQ(ReadFile(Server->RootPath("ä.txt")), "a");
    EXPECT_EQ(ReadFile(Server->RootPath("ö.txt")), "o");
    // The names are never replaced by "?", which would make both uploads target the same server
    // file.
    EXPECT_TRUE(Server->Commands().filter("?").isEmpty()) << Server->Commands().join('\n').toStdString();
}

TEST_F(FaultTest, SlowHashIsAFailedVerificationAndTheConnectionGoesOn)
{
    // the server answers the hash after 0.8 s; the client waits 0.5 s and a little more
    Connect({"--hash", "XSHA1", "--slow-hash", "slow.bin", "0.8"});
    Core.Ftp().Timeout = 500;
    WriteFile(Local("slow.bin"), "slow");
    WriteFile(Local("next.bin"), "next");
    EXPECT_TRUE(Session().Put(Local("slow.bin"), "slow.bin"));
    EXPECT_EQ(Log.LevelOf("Transfer integrity verification FAILED!"), logWarn);
    EXPECT_EQ(Log.Lines.filter("The server did not send the hash within").size(), 1) << Log.Lines.join('\n').toStdString();
    Log.Lines.clear();
    // The failed hash check does not break the connection: the next upload verifies normally.
    EXPECT_TRUE(Session().Put(Local("next.bin"), "next.bin"));
    EXPECT_TRUE(Log.Has("Transfer integrity verification successful!")) << Log.Lines.join('\n').toStdString();
    EXPECT_EQ(ReadFile(Server->RootPath("next.bin")), "next");
}

TEST_F(FaultTest, AsciiUploadAddsCarriageReturnsOnlyToBareLineFeeds)
{
    Connect();
    ASSERT_EQ(Core.Ftp().TransferType(), FtpTransferType::ASCII);
    // a CR LF pair split between two 1 MB chunks of the upload, and a bare LF after it;
    // the server stores CR LF as LF, so a doubled CR would stay behind as CR LF
    const QByteArray head(1024 * 1024 - 1, 'a');
    WriteFile(Local("site.html"), head + "\r\nbare\nend\r\n");
    ASSERT_TRUE(Session().Put(Local("site.html"), "site.html"));
    // Every CR LF arrives as one LF, so the split pair was not given a second CR.
    EXPECT_EQ(ReadFile(Server->RootPath("site.html")), head + "\nbare\nend\n");
}

TEST_F(FaultTest, UploadOfAFileThatChangesWhileSentFailsAndLeavesNoPartialFile)
{
    // binary type sends the file straight from the page cache, ASCII type through a buffer
    const struct
    {
        FtpTransferType type;
        qint64 newSize; // what the file becomes once its first chunk went out
    } cases[] = {
        {FtpTransferType::Binary, 1000},
        {FtpTransferType::Binary, 5 * 1024 * 1024},
        {FtpTransferType::ASCII, 1000},
        {FtpTransferType::ASCII, 5 * 1024 * 1024},
    };
    Connect();
    const QString path = Local("changing.bin");
    const auto progress = Core.Ftp().OnWork;
    int round = 0;
    for (const auto &c : cases) {
        const std::string label = std::string(c.type == FtpTransferType::Binary ? "binary" : "ascii") + " to "
                                  + std::to_string(c.newSize);
        Core.Ftp().SetTransferType(c.type);
        WriteFile(path, QByteArray(4 * 1024 * 1024, 'c'));
        bool changed = false;
        Core.Ftp().OnWork = [&](FtpWorkMode mode, qint64 done) {
            // The short-circuit stops resizing once it has succeeded, so the file changes once,
            // during the first progress report.
            changed = changed || QFile::resize(path, c.newSize);
            progress(mode, done);
        };
        EXPECT_FALSE(Session().Put(path, "changing.bin")) << label;
        Core.Ftp().OnWork = progress;
        EXPECT_TRUE(changed) << label;
        // 4194304 bytes is the 4 MiB that was written. The message must name that original size.
        EXPECT_EQ(Log.Lines.filter("The local file \"" + path + "\" changed while it was sent: it had 4194304 bytes, ").size(), 1)
            << label << "\n" << Log.Lines.join('\n').toStdString();
        // Neither a partial nor a complete copy may remain on the server.
        EXPECT_FALSE(QFileInfo::exists(Server->RootPath("changing.bin"))) << label;
        // A fresh folder name each round proves that the session still works after every failed
        // upload.
        EXPECT_TRUE(Session().MakeDir(QString::number(++round))) << label;
        Log.Lines.clear();
    }
}

TEST_F(FaultTest, ShortDownloadOfAListedFileFailsAndLeavesNothing)
{
    Connect({"--truncate", "half.bin"});
    Core.Ftp().SetTransferType(FtpTransferType::Binary);
    // The server's truncate option sends 50000 of the 100000 bytes, as the expected message
    // states.
    WriteFile(Server->RootPath("pub/half.bin"), QByteArray(100000, 'h'));
    TFtpFileCollector collector(&Core.Ftp());
    collector.Collect("pub", "");
    QDir().mkpath(Local("down"));
    Core.Downloader().SetLocalDir(Local("down"));
    Core.Downloader().Run(collector);
    // The short download is removed, leaving the pub folder empty.
    EXPECT_EQ(LocalEntries(Local("down/pub")), QStringList{});
    EXPECT_TRUE(Log.Has("The server sent 50000 bytes of \"/pub/half.bin\", whose listed size is 100000 bytes"))
        << Log.Lines.join('\n').toStdString();
    EXPECT_TRUE(Log.Has("Failed to get /pub/half.bin"));
    EXPECT_TRUE(Session().IsConnected());
}

TEST_F(FaultTest, ProgressIsAFractionOfTheFileAndListingsMakeNone)
{
    Connect();
    Core.Ftp().SetTransferType(FtpTransferType::Binary);
    WriteFile(Local("four.txt"), "four");
    WriteFile(Server->RootPath("pub/x.bin"), QByteArray(300000, 'x'));
    QList<std::pair<qint64, qint64>> events;
    // Records every progress report as a (position, maximum) pair.
    Core.FileProgress()->SetOnProgress([&](IProgressIndicator *, qint64 position, qint64 maximum) {
        events << std::pair{position, maximum};
    });
    ASSERT_TRUE(Session().Put(Local("four.txt"), "four.txt"));
    const qsizetype before = Log.Lines.size();
    TFtpFileCollector collector(&Core.Ftp());
    collector.Collect("pub", "");
    // Collecting a listing must log nothing: no progress lines for the listing transfer.
    EXPECT_EQ(Log.Lines.size(), before);
    QDir().mkpath(Local("down"));
    Core.Downloader().SetLocalDir(Local("down"));
    Core.Downloader().Run(collector);
    ASSERT_EQ(ReadFile(Local("down/pub/x.bin")).size(), 300000);
    ASSERT_FALSE(events.isEmpty());
    for (const auto &[position, maximum] : events) {
        // The maximum is always the size of the file being sent: 4 for four.txt and 300000 for
        // x.bin, never a listing.
        EXPECT_TRUE(maximum == 4 || maximum == 300000) << maximum;
        EXPECT_LE(position, maximum);
    }
    // The download ends with a report of the full file.
    EXPECT_EQ(events.last(), (std::pair<qint64, qint64>{300000, 300000}));
    for (const QString &line : Log.Lines.filter(" KB/sec. (remaining time: "))
        EXPECT_LE(line.section(u'%', 0, 0).toInt(), 100) << line.toStdString();
}

TEST_F(FaultTest, EndlessListingEndsWithAClearError)
{
    Connect({"--endless-listing", "/endless"});
    QDir(Server->Root()).mkpath("endless");
    TFtpFileCollector collector(&Core.Ftp());
    try {
        collector.Collect("endless", "");
        ADD_FAILURE() << "the endless listing was taken";
    } catch (const FtpError &e) {
        // Reading stops at 1000000 entries with this exact message instead of growing without end.
        EXPECT_EQ(e.message(), "The listing has more than 1000000 entries; it was not read");
    }
    // After the failed listing the session is back in the root folder.
    EXPECT_EQ(Session().GetCurrentDir(), "/");
}

TEST_F(FaultTest, AfterATimeOutTheNextCommandNamesIt)
{
    Connect({"--stall-after", "big.bin"});
    Core.Ftp().Timeout = 500;
    Core.Ftp().SetTransferType(FtpTransferType::Binary);
    WriteFile(Server->RootPath("big.bin"), QByteArray(4 * 1024 * 1024, 'z'));
    // 500 ms appears in the message as 0.5 seconds.
    EXPECT_FALSE(Session().Get("big.bin", Local("big.bin")));
    EXPECT_TRUE(Log.Has("The server did not send data within 0.5 seconds")) << Log.Lines.join('\n').toStdString();
    Log.Lines.clear();
    // Put of a missing local file fails as well. The check below reads only the last log line,
    // which comes from MakeDir.
    EXPECT_FALSE(Session().Put(Local("none"), "x"));
    EXPECT_FALSE(Session().MakeDir("after"));
    // The next command names the earlier timeout as the reason the session is no longer connected.
    EXPECT_EQ(Log.Lines.last(), "Not connected (The server did not send data within 0.5 seconds).");
}

}
