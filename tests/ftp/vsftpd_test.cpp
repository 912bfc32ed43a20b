// vsftpd as hosting runs it (no UTF-8 file names, passive mode only), and the same trees
// through active and passive data connections on vsftpd and ProFTPD.
#include "ftptesthelpers.h"

#include "ftp/ftpclient.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <fcntl.h>
#include <unistd.h>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

// Every file below dir by relative path, with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Only files are recorded, hidden ones included, so an empty folder leaves no trace while an
    // empty file maps to an empty byte array. QMap keeps its keys sorted, so two snapshots compare
    // equal whatever order the iterator walked.
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), ReadFile(path));
    }
    return files;
}

class VsFtpdTest : public ::testing::Test
{
protected:
    // Wires Core to the given server, then applies the user, the data-connection mode and binary
    // type before connecting. A failed ASSERT here ends only this helper, printing the captured
    // log.
    void Connect(FtpServerProcess &server, const QString &user, bool passive)
    {
        WireToServer(Core, server, 10000, Log);
        Core.Ftp().Username = user;
        Core.Ftp().Passive = passive;
        Core.Ftp().SetTransferType(FtpTransferType::Binary);
        ASSERT_TRUE(Core.Connect()) << Log.Lines.join('\n').toStdString();
    }
    IFtpConnection &Session() { return *Core.Session(); }

    TempDir Dir;
    LogCapture Log;
    TDriftwaySession Core;
};

TEST_F(VsFtpdTest, ServerWithoutUtf8AndWithoutActiveMode)
{
    VsFtpServer server(false, false);
    Connect(server, VsFtpServer::AnonymousUser(), false);
    EXPECT_TRUE(Log.Has("UTF-8 is not supported by server and client"));
    WriteFile(Dir.path("ä.txt"), "a");
    WriteFile(Dir.path("ö.txt"), "o");
    // In active mode this upload is expected to fail with the server's "Permission denied." reply.
    EXPECT_FALSE(Session().Put(Dir.path("ä.txt"), "ä.txt"));
    EXPECT_TRUE(Log.Has("Permission denied.")) << Log.Lines.join('\n').toStdString();

    // Switching to passive on the same connection lets both uploads through. Upload takes several
    // local paths separated by newlines.
    Core.Ftp().Passive = true;
    EXPECT_TRUE(Core.Uploader().Upload(Dir.path("ä.txt") + "\n" + Dir.path("ö.txt")));
    EXPECT_EQ(ReadFile(server.RootPath("ä.txt")), "a");
    EXPECT_EQ(ReadFile(server.RootPath("ö.txt")), "o");

    // a name in Latin-1 bytes is listed as such and fetched by those bytes
    const QByteArray raw = QFile::encodeName(server.Root()) + "/gr\xfc\xdf" "e.txt";
    // POSIX open creates the file so its name keeps exactly these bytes. The literal is split
    // after \xdf because a hex escape would otherwise also swallow the following e.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "latin", 5), 5);
    ::close(fd);
    Core.Ftp().List();
    QStringList names;
    for (const FtpListEntry &entry : Core.Ftp().ListResult())
        names << entry.Name;
    names.sort();
    // QStringList::sort compares UTF-16 code units, so g (0x67) sorts before ä (0xE4) and ö
    // (0xF6).
    EXPECT_EQ(names, (QStringList{"grüße.txt", "ä.txt", "ö.txt"}));
    // Fetching by the name as listed must reach the Latin-1 file, which holds the five bytes
    // written above.
    EXPECT_TRUE(Session().Get("grüße.txt", Dir.path("grüße.txt"), 5)) << Log.Lines.join('\n').toStdString();
    EXPECT_EQ(ReadFile(Dir.path("grüße.txt")), "latin");

    // vsftpd stores an ASCII upload as it arrives: CR LF stays, a bare LF gains its CR
    Core.Ftp().SetTransferType(FtpTransferType::ASCII);
    // These 11 local bytes must become 12 on the server, since only the bare LF gains a CR.
    WriteFile(Dir.path("page.html"), "crlf\r\nbare\n");
    EXPECT_TRUE(Session().Put(Dir.path("page.html"), "page.html"));
    EXPECT_EQ(ReadFile(server.RootPath("page.html")), "crlf\r\nbare\r\n");
}

TEST_F(VsFtpdTest, LinkToAFolderListedWithoutSlashIsWalked)
{
    VsFtpServer server(true, true);
    WriteFile(server.RootPath("tree/sub/s.txt"), "s");
    // A relative link target is resolved from the link's own folder: lsub points at tree/sub, and
    // sub/up points back at tree, so following links without limit would cycle.
    ASSERT_TRUE(QFile::link("sub", server.RootPath("tree/lsub")));
    ASSERT_TRUE(QFile::link("..", server.RootPath("tree/sub/up")));
    Connect(server, VsFtpServer::AnonymousUser(), true);
    // Collected paths are absolute, so the expectations are built from the home folder as the
    // server reports it.
    const QString home = Session().GetCurrentDir();
    TFtpFileCollector collector(&Core.Ftp());
    collector.Collect("tree", "");
    // Each real file and folder is expected exactly once. Neither lsub nor up adds a path, though
    // both point at folders that are already collected.
    EXPECT_EQ(collector.GetRemoteFiles(), (QStringList{home + "/tree/sub/s.txt"})) << Log.Lines.join('\n').toStdString();
    EXPECT_EQ(collector.GetRemoteDirs(), (QStringList{home + "/tree", home + "/tree/sub"}));
}

// Up in one mode, down in the other, on each server: every copy is byte for byte the
// local tree.
TEST_F(VsFtpdTest, PassiveAndActiveTransfersGiveIdenticalTrees)
{
    // Each byte is (i * 7919) % 251, so values run from 0 to 250 and change from byte to byte. For
    // example, byte 0 is 0 and byte 1 is 138.
    QByteArray binary(300000, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 251);
    // The CR LF pairs must survive a binary upload unchanged. The empty GIF covers a zero-length
    // file, and the last name covers non-ASCII letters, spaces, an ampersand and angle brackets.
    WriteFile(Dir.path("tree/index.html"), "<p>\r\nhello\r\n</p>\r\n");
    WriteFile(Dir.path("tree/images/photo.jpg"), binary);
    WriteFile(Dir.path("tree/images/empty.gif"), "");
    WriteFile(Dir.path("tree/download/ünïcode & <name>.txt"), "x");
    const QMap<QString, QByteArray> local = Snapshot(Dir.path("tree"));

    // Tests vsftpd first, then ProFTPD, each in a fresh server process held through the common
    // base type.
    for (const bool vsftpd : {true, false}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "ProFTPD");
        std::unique_ptr<FtpServerProcess> server;
        if (vsftpd)
            server = std::make_unique<VsFtpServer>(true, true);
        else
            server = std::make_unique<ProFtpServer>();
        const QString user = vsftpd ? VsFtpServer::AnonymousUser() : FtpServerProcess::User();
        // Each mode gets a fresh connection and its own remote folder, named active or passive,
        // below the login folder.
        for (const bool passive : {false, true}) {
            const QString mode = passive ? "passive" : "active";
            Connect(*server, user, passive);
            ASSERT_TRUE(Session().MakeDir(mode));
            ASSERT_TRUE(Session().ChangeDir(mode));
            EXPECT_TRUE(Core.Uploader().Upload(Dir.path("tree")));
            // Snapshot equality checks the name and every byte of each file, including the CR LF
            // pairs in the index.
            EXPECT_EQ(Snapshot(server->RootPath(mode + "/tree")), local) << mode.toStdString();
            Core.Disconnect();
        }
        // Each download reads the folder that was written in the other mode.
        for (const bool passive : {false, true}) {
            // what went up actively comes down passively and the other way round
            const QString from = passive ? "active" : "passive";
            Connect(*server, user, passive);
            ASSERT_TRUE(Session().ChangeDir(from));
            TFtpFileCollector collector(&Core.Ftp());
            collector.Collect("tree", "");
            // Uses one new local folder per server and mode, so no round's download lands on
            // another round's files.
            const QString target = Dir.path(QStringLiteral("down-%1-%2").arg(vsftpd).arg(passive));
            QDir().mkpath(target);
            Core.Downloader().SetLocalDir(target);
            // The downloader recreates the collected tree, top folder included, below the local
            // folder, which is why the snapshot is taken of target/tree.
            EXPECT_TRUE(Core.Downloader().Run(collector)) << Log.Lines.join('\n').toStdString();
            EXPECT_EQ(Snapshot(target + "/tree"), local) << from.toStdString();
            Core.Disconnect();
        }
    }
}

}
