// The batch engine against pyftpdlib: collector, uploader, downloader and deleter.
#include "ftptesthelpers.h"

#include <QDir>
#include <QFile>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

// Connects to the test FTP server before each test and switches to binary, so files arrive byte
// for byte.
class BatchTest : public PyServerTest
{
protected:
    void SetUp() override
    {
        Connect();
        Core.Ftp().SetTransferType(FtpTransferType::Binary);
    }
    // /pub/docs/x.txt (1500 bytes), /pub/docs/deep/y.txt, /pub/top.txt, /pub/empty/
    void MakeRemoteTree()
    {
        // The tree holds one 1500-byte file, a nested one-byte file, a top-level file and an empty
        // folder, for sizes and depths.
        WriteFile(Server->RootPath("pub/docs/x.txt"), QByteArray(1500, 'x'));
        WriteFile(Server->RootPath("pub/docs/deep/y.txt"), "y");
        WriteFile(Server->RootPath("pub/top.txt"), "top");
        QDir(Server->Root()).mkpath("pub/empty");
    }
    // Folder and file names are newline-separated and relative to the session's current folder.
    // presetKB is added to the collector's total.
    TFtpFileCollector Collect(const QString &dirs, const QString &files, qint64 presetKB = 0)
    {
        TFtpFileCollector collector(&Core.Ftp(), presetKB);
        collector.Collect(dirs, files);
        return collector;
    }
    // The files progress indicator's position counts the files finished so far.
    qint64 FilesPosition() { return static_cast<TProgressIndicator &>(*Core.FilesProgress()).Position(); }
};

TEST_F(BatchTest, UploadOfAFolderCreatesItsFoldersThenPutsItsFiles)
{
    WriteFile(Local("site/a.html"), "<p>a</p>");
    WriteFile(Local("site/img/b.png"), "png");
    Log.Lines.clear();
    // A folder passed to the uploader is walked. The trailing newline ends the one-entry list.
    Core.Uploader().Upload(Local("site") + "\n");
    // All folders are created before any file is put, and the run ends with "Ready". Progress
    // lines are stripped for the comparison.
    EXPECT_EQ(WithoutProgress(Log.Lines), (QStringList{"Create 2 directories", "Start upload of 2 files", "Put site/a.html",
                                                       "Put site/img/b.png", "Ready"}));
    // MKD goes out parent first, each path ending in a slash.
    EXPECT_EQ(Server->Commands().filter("MKD "), (QStringList{"MKD site/", "MKD site/img/"}));
    EXPECT_EQ(ReadFile(Server->RootPath("site/a.html")), "<p>a</p>");
    EXPECT_EQ(ReadFile(Server->RootPath("site/img/b.png")), "png");
    EXPECT_EQ(FilesPosition(), 2);
}

TEST_F(BatchTest, UploadOfFilesOnlyCreatesNoFolders)
{
    WriteFile(Local("one.txt"), "1");
    WriteFile(Local("two.txt"), "2");
    Log.Lines.clear();
    // Plain files cause no "Create" line and no MKD.
    Core.Uploader().Upload(Local("one.txt") + "\n" + Local("two.txt") + "\n");
    EXPECT_EQ(WithoutProgress(Log.Lines),
              (QStringList{"Start upload of 2 files", "Put one.txt", "Put two.txt", "Ready"}));
    EXPECT_EQ(ReadFile(Server->RootPath("two.txt")), "2");
}

TEST_F(BatchTest, ExistingTopFolderStillGetsItsNewSubfolders)
{
    QDir(Server->Root()).mkpath("site");
    WriteFile(Local("site/a.html"), "a");
    WriteFile(Local("site/img/b.png"), "b");
    // Creating the existing "site" fails and is logged. The upload goes on, creating "site/img"
    // and putting both files. A list without a trailing newline is accepted.
    Core.Uploader().Upload(Local("site"));
    EXPECT_TRUE(Log.Has("Failed to create directory \"site/\""));
    EXPECT_FALSE(Log.Has("Failed to create directory \"site/img/\""));
    EXPECT_EQ(ReadFile(Server->RootPath("site/img/b.png")), "b");
    EXPECT_EQ(ReadFile(Server->RootPath("site/a.html")), "a");
}

TEST_F(BatchTest, UploadStopsAtTheFirstFailedFile)
{
    WriteFile(Local("later.txt"), "l");
    Log.Lines.clear();
    // "gone.txt" does not exist locally, so its put fails. "later.txt" is never sent, the position
    // stays 0, and "Ready" is still logged.
    Core.Uploader().Upload(Local("gone.txt") + "\n" + Local("later.txt"));
    const QStringList lines = WithoutProgress(Log.Lines);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"Failed to put gone.txt", "Ready"}));
    EXPECT_FALSE(QFile::exists(Server->RootPath("later.txt")));
    EXPECT_EQ(FilesPosition(), 0);
}

TEST_F(BatchTest, CollectorExpandsFoldersBreadthFirstAndReturnsToItsStart)
{
    MakeRemoteTree();
    ASSERT_TRUE(Session().ChangeDir("/pub"));
    // Two folders, one file and a preset of 7 KB. The collector is started in "/pub", so the names
    // resolve below it.
    const TFtpFileCollector c = Collect("docs\nempty\n", "top.txt\n", 7);
    // Folders are listed as absolute paths, with "docs/deep" following "docs" before "empty".
    EXPECT_EQ(c.GetRemoteDirs(), (QStringList{"/pub/docs", "/pub/docs/deep", "/pub/empty"}));
    // Directly named files come first, then the files found inside folders, in the order their
    // folders were read.
    EXPECT_EQ(c.GetRemoteFiles(), (QStringList{"/pub/top.txt", "/pub/docs/x.txt", "/pub/docs/deep/y.txt"}));
    // The total is 7 preset plus 2 for the 1500-byte file and 1 for the one-byte file, as the
    // expected sum shows, with no part for "top.txt".
    EXPECT_EQ(c.GetTotalSize(), 7 + 2 + 1); // preset, 1500 bytes, 1 byte
    // The walk changes folders, so it must end back where it started.
    EXPECT_EQ(Session().GetCurrentDir(), "/pub");
}

TEST_F(BatchTest, CollectorDoesNotFollowLinkCycles)
{
    WriteFile(Server->RootPath("tree/sub/f.txt"), "f");
    // "up" points at its parent and "self" at the tree itself, and following either would loop.
    // Neither may appear among the folders.
    QFile::link("..", Server->RootPath("tree/sub/up"));
    QFile::link(Server->RootPath("tree"), Server->RootPath("tree/self"));
    const TFtpFileCollector c = Collect("tree", "");
    EXPECT_EQ(c.GetRemoteFiles(), QStringList{"/tree/sub/f.txt"});
    EXPECT_EQ(c.GetRemoteDirs(), (QStringList{"/tree", "/tree/sub"}));
}

TEST_F(BatchTest, DownloadMapsRemotePathsBelowTheWorkingDirectory)
{
    MakeRemoteTree();
    // The same tree is downloaded from two working folders, and local paths must mirror the remote
    // paths below each one.
    for (const QString &cwd : {QString("/"), QString("/pub")}) {
        // Each pass gets its own target, named after the folder with slashes replaced by
        // underscores: "/pub" gives "into_pub".
        const QString target = Local("into" + QString(cwd).replace('/', '_'));
        QDir().mkpath(target);
        ASSERT_TRUE(Session().ChangeDir(cwd));
        const QString prefix = cwd == "/" ? "/pub/" : "";
        if (cwd == "/")
            QDir().mkpath(target + "/pub");
        // From "/" the collected folder is "pub", so files land under target/pub. From "/pub" it
        // is "docs", landing under target/docs.
        const TFtpFileCollector c = Collect(cwd == "/" ? "pub" : "docs", "");
        Core.Downloader().SetLocalDir(target);
        Log.Lines.clear();
        Core.Downloader().Run(c);
        const QString docs = target + (cwd == "/" ? "/pub/docs" : "/docs");
        EXPECT_EQ(ReadFile(docs + "/x.txt"), QByteArray(1500, 'x')) << cwd.toStdString();
        EXPECT_EQ(ReadFile(docs + "/deep/y.txt"), "y");
        EXPECT_TRUE(Log.Has("Create directory \"" + docs + "/deep\""));
        EXPECT_TRUE(Log.Has(docs + "/deep"));
        EXPECT_EQ(WithoutProgress(Log.Lines).last(), "Ready");
    }
}

TEST_F(BatchTest, DownloadSkipsExistingFilesAndStillCountsThem)
{
    MakeRemoteTree();
    // The local "x.txt" exists, so it is skipped but still counted, giving a position of 2. The
    // existing local "docs" causes a logged but harmless folder failure.
    WriteFile(Local("docs/x.txt"), "mine");
    ASSERT_TRUE(Session().ChangeDir("/pub"));
    const TFtpFileCollector c = Collect("docs", "");
    Core.Downloader().SetLocalDir(Dir.path());
    Core.Downloader().Run(c);
    EXPECT_EQ(ReadFile(Local("docs/x.txt")), "mine");
    EXPECT_EQ(ReadFile(Local("docs/deep/y.txt")), "y");
    EXPECT_TRUE(Log.Has("Skipping \"/pub/docs/x.txt\" (file already exists)"));
    EXPECT_TRUE(Log.Has("Failed to create directory \"" + Local("docs") + "\""));
    EXPECT_EQ(FilesPosition(), 2);
}

TEST_F(BatchTest, DownloadStopsAtTheFirstFailedFileWithoutReady)
{
    WriteFile(Server->RootPath("a.txt"), "a");
    // A fixed list puts the missing file first. The run stops there without "Ready", fetches
    // nothing after it, and leaves no partial local file.
    FixedCollector c({}, {"/missing.txt", "/a.txt"});
    Core.Downloader().SetLocalDir(Dir.path());
    Core.Downloader().Run(c);
    EXPECT_EQ(WithoutProgress(Log.Lines).last(), "Failed to get /missing.txt");
    EXPECT_FALSE(QFile::exists(Local("a.txt")));
    EXPECT_FALSE(QFile::exists(Local("missing.txt")));
}

TEST_F(BatchTest, DeleteRemovesFilesThenFoldersDeepestFirst)
{
    MakeRemoteTree();
    ASSERT_TRUE(Session().ChangeDir("/pub"));
    // Debug level is needed to see the per-entry "Delete" lines.
    const TFtpFileCollector c = Collect("docs\nempty", "top.txt");
    Core.FtpLogger().LogLevel = logDebug;
    Log.Lines.clear();
    Core.Deleter().Run(c);
    // Files go first in collected order. Then folders are removed deepest first, so each is empty
    // when it is removed.
    EXPECT_EQ(Log.Lines, (QStringList{"Delete /pub/top.txt", "Delete /pub/docs/x.txt", "Delete /pub/docs/deep/y.txt",
                                      "Delete /pub/empty", "Delete /pub/docs/deep", "Delete /pub/docs"}));
    EXPECT_EQ(QDir(Server->RootPath("pub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

TEST_F(BatchTest, DeleteGoesPastFailedFilesButStopsAtAFolderThatStays)
{
    WriteFile(Server->RootPath("t/a/keep.txt"), "k");
    QDir(Server->Root()).mkpath("t/b");
    // The missing file is logged and skipped. The empty "/t/b" is removed. "/t/a" still holds a
    // file, so its removal fails and the run aborts, leaving "/t".
    FixedCollector c({"/t", "/t/b", "/t/a"}, {"/t/none.txt"});
    Core.Deleter().Run(c);
    EXPECT_TRUE(Log.Has("\"/t/none.txt\" not deleted"));
    // At the default log level the debug "Delete" lines are not written.
    EXPECT_TRUE(Log.Lines.filter("Delete ").isEmpty()); // Debug lines stay below the default level
    EXPECT_TRUE(Log.Has("\"/t/a\" not deleted, aborted"));
    EXPECT_FALSE(QFileInfo::exists(Server->RootPath("t/b")));
    EXPECT_TRUE(QFileInfo::exists(Server->RootPath("t/a/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(Server->RootPath("t")));
}

}
