// Interoperability with ProFTPD: login, listing, transfers with hash verification by
// mod_digest, and a whole tree up, down and away.
#include "ftptesthelpers.h"

#include "ftp/ftpclient.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

class ProFtpdTest : public ::testing::Test
{
protected:
    void Connect(const QString &digests = {})
    {
        Server = std::make_unique<ProFtpServer>(digests);
        WireToServer(Core, *Server, 10000, Log);
        Core.FtpOptionsBehaviour.AutoVerifyFile = true;
        ASSERT_TRUE(Core.Connect()) << Log.Lines.join('\n').toStdString();
    }
    IFtpConnection &Session() { return *Core.Session(); }

    TempDir Dir;
    std::unique_ptr<ProFtpServer> Server;
    LogCapture Log;
    TDriftwaySession Core;
};

// Connects with no extra digests and checks the log lines that the negotiation step writes for
// UTF-8 and for integrity verification; the session must start in the root and report itself
// disconnected afterwards.
TEST_F(ProFtpdTest, LoginNegotiatesUtf8AndVerification)
{
    Connect();
    EXPECT_TRUE(Log.Has("UTF-8 is supported by server and client"));
    EXPECT_TRUE(Log.Has("Server supports transfer integrity verification."));
    EXPECT_EQ(Session().GetCurrentDir(), "/");
    Core.Disconnect();
    EXPECT_FALSE(Core.Connected());
}

TEST_F(ProFtpdTest, EveryDigestVerifiesBothWays)
{
    // The pattern holds a zero byte and CR LF, so it is built with an explicit length of 11 and
    // repeated 3000 times to 33000 bytes; an ASCII conversion or a C-string copy would change it.
    const QByteArray data = QByteArray("\x00\x01 binary\r\n", 11).repeated(3000);
    WriteFile(Dir.path("data.bin"), data);
    // Each pass starts a fresh server offering a shorter digest list, so verification is tried
    // with each one of the three algorithms.
    for (const QString &digests : {QString("sha1 md5 crc32"), QString("md5 crc32"), QString("crc32")}) {
        Connect(digests);
        Core.Ftp().SetTransferType(FtpTransferType::Binary);
        // The log is emptied after connecting so that the count below sees only the two transfers
        // of this pass.
        Log.Lines.clear();
        Log.Levels.clear();
        EXPECT_TRUE(Session().Put(Dir.path("data.bin"), "data.bin"));
        EXPECT_EQ(ReadFile(Server->RootPath("data.bin")), data);
        QFile::remove(Dir.path("back.bin"));
        EXPECT_TRUE(Session().Get("data.bin", Dir.path("back.bin")));
        EXPECT_EQ(ReadFile(Dir.path("back.bin")), data);
        // One success line for the upload and one for the download; a missing line names the
        // digest list that failed.
        EXPECT_EQ(Log.Lines.filter("Transfer integrity verification successful!").size(), 2)
            << digests.toStdString() << "\n" << Log.Lines.join('\n').toStdString();
        // A mismatch would be logged at Warn level, so an empty Warn record means neither
        // direction disagreed.
        EXPECT_FALSE(Log.Levels.contains(logWarn));
        Core.Disconnect();
    }
}

TEST_F(ProFtpdTest, DifferingBytesAreReportedButTheTransferStands)
{
    Connect();
    WriteFile(Server->RootPath("dos.txt"), "one\r\ntwo\r\n");
    // ASCII mode turns the server's CR LF into local LF: the bytes differ on purpose
    ASSERT_EQ(Core.Ftp().TransferType(), FtpTransferType::ASCII);
    EXPECT_TRUE(Session().Get("dos.txt", Dir.path("dos.txt")));
    EXPECT_EQ(ReadFile(Dir.path("dos.txt")), "one\ntwo\n");
    // The transfer still returns true and keeps the converted file; only a Warn line records that
    // the server's hash differs from the local bytes.
    EXPECT_EQ(Log.LevelOf("Transfer integrity verification FAILED!"), logWarn);
}

TEST_F(ProFtpdTest, TreeGoesUpComesDownAndIsDeleted)
{
    Connect();
    Core.Ftp().SetTransferType(FtpTransferType::Binary);
    WriteFile(Dir.path("up/site/index.html"), "<p>hi</p>");
    // A 70000-byte file with a non-ASCII name and a space tests name encoding and a transfer
    // larger than one buffer.
    WriteFile(Dir.path("up/site/img/ä b.png"), QByteArray(70000, 'p'));
    WriteFile(Dir.path("up/site/img/deep/z.css"), "z");
    Core.Uploader().Upload(Dir.path("up/site"));
    EXPECT_EQ(ReadFile(Server->RootPath("site/img/ä b.png")), QByteArray(70000, 'p'));
    // Three files went up with AutoVerifyFile on, so each one logs exactly one success.
    EXPECT_EQ(Log.Lines.filter("Transfer integrity verification successful!").size(), 3);

    TFtpFileCollector collector(&Core.Ftp());
    collector.Collect("site", "");
    // The collector lists folders parents first, as absolute remote paths.
    EXPECT_EQ(collector.GetRemoteDirs(), (QStringList{"/site", "/site/img", "/site/img/deep"}));
    EXPECT_EQ(collector.GetRemoteFiles().size(), 3);
    // The total matches each file's size in KiB rounded up: 9 bytes gives 1, 70000 bytes gives 69
    // and 1 byte gives 1.
    EXPECT_EQ(collector.GetTotalSize(), 1 + 69 + 1);
    QDir().mkpath(Dir.path("down"));
    Core.Downloader().SetLocalDir(Dir.path("down"));
    // The downloader recreates the collected tree under the local folder, starting from the folder
    // that was collected.
    Core.Downloader().Run(collector);
    EXPECT_EQ(ReadFile(Dir.path("down/site/img/deep/z.css")), "z");
    EXPECT_EQ(ReadFile(Dir.path("down/site/img/ä b.png")), QByteArray(70000, 'p'));

    // The same collection drives the delete, and the session must end back in the root after
    // walking into the subfolders.
    Core.Deleter().Run(collector);
    EXPECT_FALSE(QFileInfo::exists(Server->RootPath("site")));
    EXPECT_EQ(Session().GetCurrentDir(), "/");
}

TEST_F(ProFtpdTest, EmptyFilesAreVerifiedWithoutAskingTheServer)
{
    Connect();
    Core.Ftp().SetTransferType(FtpTransferType::Binary);
    WriteFile(Dir.path("empty.txt"), "");
    EXPECT_TRUE(Session().Put(Dir.path("empty.txt"), "empty.txt"));
    EXPECT_TRUE(QFileInfo(Server->RootPath("empty.txt")).isFile());
    // The third argument is the file's size, 0 here as 5 is for the five-byte file in the next
    // test; with nothing to hash, both transfers must still log success.
    EXPECT_TRUE(Session().Get("empty.txt", Dir.path("back.txt"), 0));
    EXPECT_EQ(ReadFile(Dir.path("back.txt")), "");
    EXPECT_EQ(Log.Lines.filter("Transfer integrity verification successful!").size(), 2) << Log.Lines.join('\n').toStdString();
    EXPECT_FALSE(Log.Levels.contains(logWarn));
}

TEST_F(ProFtpdTest, Latin1NamesAreShownAsSuchAndFetchedByTheirOwnBytes)
{
    Connect();
    Core.Ftp().SetTransferType(FtpTransferType::Binary);
    // a name written by a program that used Latin-1: not valid UTF-8
    const QByteArray raw = QFile::encodeName(Server->Root()) + "/gr\xfc\xdf" "e.txt";
    // The file is created through the POSIX call with the raw bytes, because a QString path would
    // be encoded as UTF-8.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "latin", 5), 5);
    ::close(fd);
    Core.Ftp().List();
    ASSERT_EQ(Core.Ftp().ListResult().size(), 1);
    // The listing shows the name decoded for display, and the next Get must find the file through
    // that displayed name.
    EXPECT_EQ(Core.Ftp().ListResult()[0].Name, "grüße.txt");
    EXPECT_TRUE(Session().Get("grüße.txt", Dir.path("grüße.txt"), 5)) << Log.Lines.join('\n').toStdString();
    EXPECT_EQ(ReadFile(Dir.path("grüße.txt")), "latin");
    EXPECT_TRUE(Log.Has("Transfer integrity verification successful!"));
}

// A tree with links as hosting has them: to a folder inside, to a file, to a folder
// outside, back up to the tree and above the server's root.
TEST_F(ProFtpdTest, LinksToFoldersAreWalkedAndLoopsAreNot)
{
    Connect();
    Core.Ftp().SetTransferType(FtpTransferType::Binary);
    WriteFile(Server->RootPath("pub/tree/f.txt"), "f");
    WriteFile(Server->RootPath("pub/tree/sub/s.txt"), "s");
    WriteFile(Server->RootPath("pub/other/o.txt"), "o");
    ASSERT_TRUE(QFile::link("sub", Server->RootPath("pub/tree/lsub")));
    ASSERT_TRUE(QFile::link("f.txt", Server->RootPath("pub/tree/lf")));
    ASSERT_TRUE(QFile::link("../other", Server->RootPath("pub/tree/ext")));
    ASSERT_TRUE(QFile::link("../../tree", Server->RootPath("pub/tree/sub/up")));
    ASSERT_TRUE(QFile::link("../../../", Server->RootPath("pub/tree/above")));
    ASSERT_TRUE(Session().ChangeDir("/pub"));
    TFtpFileCollector collector(&Core.Ftp());
    collector.Collect("tree", "");
    QStringList files = collector.GetRemoteFiles();
    files.sort();
    // The link to a file is listed as a plain file and the link to the outside folder is walked;
    // lsub, sub/up and above add no paths.
    EXPECT_EQ(files, (QStringList{"/pub/tree/ext/o.txt", "/pub/tree/f.txt", "/pub/tree/lf", "/pub/tree/sub/s.txt"}));
    // Only three folders: the link to a folder already in the tree, the loop back to the tree and
    // the link above the root are not entered.
    EXPECT_EQ(collector.GetRemoteDirs(), (QStringList{"/pub/tree", "/pub/tree/ext", "/pub/tree/sub"}));
    QDir().mkpath(Dir.path("down"));
    Core.Downloader().SetLocalDir(Dir.path("down"));
    Core.Downloader().Run(collector);
    EXPECT_EQ(ReadFile(Dir.path("down/tree/lf")), "f");
    EXPECT_EQ(ReadFile(Dir.path("down/tree/ext/o.txt")), "o");
    // The downloader has to reach its Ready line, so the loops did not hang or abort the run.
    EXPECT_TRUE(Log.Has("Ready")) << Log.Lines.join('\n').toStdString();
}

}
