// corvanta-cli upload, sync and publish against pyftpdlib (no hashes) and ProFTPD (hashes).
#include "../ftp/ftpserver.h"
#include "clirun.h"

#include "common/datetime.h"
#include "db/corvantadm.h"
#include "ftp/siteupload.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

#include <memory>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Every file below a folder with its bytes, hidden ones included.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are paths relative to root: mid(root.size() + 1) drops the root and its slash, so
        // "/t/site/images/a.png" under "/t/site" becomes "images/a.png". Folders map to "<dir>",
        // so empty folders count in comparisons.
        files.insert(path.mid(root.size() + 1), it.fileInfo().isDir() ? QByteArray("<dir>") : ReadFile(path));
    }
    return files;
}

// The sample project built into its output folder, and a server with an empty "site" folder.
class CliUploadTest : public ::testing::Test
{
protected:
    // The build runs without --output, so the site goes to the project's own output folder outside
    // Dir, which is why TearDown removes it. The password file ends in a newline.
    void SetUp() override
    {
        EnsureCoreApplication();
        Db = Dir.path("content.fdb");
        ASSERT_EQ(cli({"init-db", "--database", Db, "--sample"}).exitCode, 0);
        const CliRun build = cli({"build", "--database", Db});
        ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
        Out = db::TDataMod::OutputFolderFor("Corvanta Sample");
        ASSERT_TRUE(QFile::exists(Out + "index.html"));
        WriteFile(Dir.path("pw"), QByteArray(FtpServerProcess::Password().toUtf8()) + "\n");
    }
    void TearDown() override { QDir(Out).removeRecursively(); }

    // Replacing Server lets a loop start a fresh server per pass; options go only to the pyftpdlib
    // server. Every test uploads into the server's "site" folder.
    void Start(bool proftpd, const QStringList &options = {})
    {
        if (proftpd)
            Server = std::make_unique<ProFtpServer>();
        else
            Server = std::make_unique<PyFtpServer>(options);
        QDir(Server->Root()).mkpath("site");
    }
    // Builds the shared arguments: the loopback address with the server's port, the test user and
    // the password file; withFolder adds "--folder site".
    QStringList Ftp(const QString &command, const QStringList &more = {}, bool withFolder = true) const
    {
        QStringList args{command, "--database", Db, "--server", QString("127.0.0.1:%1").arg(Server->Port()),
                         "--user", FtpServerProcess::User(), "--password-file", Dir.path("pw")};
        if (withFolder)
            args << "--folder" << "site";
        return args + more;
    }
    QString Remote(const QString &name) const { return Server->RootPath("site/" + name); }
    // Opens a new connection on each call, so it reads what the last tool run recorded for the
    // first project.
    QDateTime LastUpload() const
    {
        db::TDataMod dm(Db);
        dm.Connect();
        dm.SelectFirstProject();
        return dm.LastUploadTime();
    }
    void SetProjectFtp(const db::TProjectFtpColumns &columns) const
    {
        db::TDataMod dm(Db);
        dm.Connect();
        dm.SelectFirstProject();
        dm.SetProjectFtp(columns);
    }
    // Compares both trees byte for byte, folders included, so an extra or missing remote file
    // fails the check.
    void ExpectSiteOnServer() const
    {
        QMap<QString, QByteArray> local = snapshot(QDir(Out).absolutePath());
        EXPECT_EQ(snapshot(Server->RootPath("site")), local);
    }

    TempDir Dir;
    QString Db;
    QString Out;
    std::unique_ptr<FtpServerProcess> Server;
};

TEST_F(CliUploadTest, UploadSendsTheSiteOnceAndRecordsTheTime)
{
    // The same checks run against both servers, each started fresh by Start.
    for (bool proftpd : {false, true}) {
        Start(proftpd);
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-5);
        const CliRun first = cli(Ftp("upload", {"--all"}));
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        ExpectSiteOnServer();
        EXPECT_TRUE(first.out.contains("sent index.html\n"));
        // Only ProFTPD reports hashes, so it verifies all 5 files and pyftpdlib verifies none.
        EXPECT_TRUE(first.out.contains(proftpd ? ", verified 5\n" : ", verified 0\n")) << first.out.toStdString();
        EXPECT_TRUE(first.out.contains("sent 5 files (")) << first.out.toStdString();
        const QDateTime recorded = LastUpload();
        // The recorded upload time must fall between just before the run and now.
        EXPECT_GE(recorded, before);
        EXPECT_LE(recorded, QDateTime::currentDateTime());

        // Without --all, the second run finds nothing to send, and the password must never appear
        // in any output.
        const CliRun second = cli(Ftp("upload"));
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_EQ(second.out, "sent 0 files (0 bytes), verified 0\n");
        EXPECT_FALSE((first.out + first.err + second.out + second.err).contains(FtpServerProcess::Password()));
    }
}

TEST_F(CliUploadTest, SyncSendsWhatWasChangedOrDeletedOnTheServer)
{
    for (bool proftpd : {false, true}) {
        Start(proftpd);
        ASSERT_EQ(cli(Ftp("sync")).exitCode, 0);
        // Three kinds of damage: a file deleted, a file made shorter, and a file changed at the
        // same size.
        QFile::remove(Remote("about.html"));
        WriteFile(Remote("NEWS.rdf.xml"), "shorter");
        // Same size, other bytes: only the server's hash can tell.
        QByteArray page = ReadFile(Remote("index.html"));
        // The middle byte becomes 'x', or 'y' if it already was 'x', so it always changes while
        // the size stays the same.
        page[page.size() / 2] = page[page.size() / 2] == 'x' ? 'y' : 'x';
        WriteFile(Remote("index.html"), page);

        if (proftpd) {
            // Comparing sizes only finds the deleted and the shortened file, 2 in all, and leaves
            // the edited index.html as it is.
            const CliRun sizes = cli(Ftp("sync", {"--size-only"}));
            EXPECT_EQ(sizes.exitCode, 0) << sizes.err.toStdString();
            EXPECT_TRUE(sizes.out.contains("sent 2 files")) << sizes.out.toStdString();
            EXPECT_EQ(ReadFile(Remote("index.html")), page);
        }
        const CliRun sync = cli(Ftp("sync"));
        EXPECT_EQ(sync.exitCode, 0) << sync.err.toStdString();
        if (proftpd) {
            // With hashes, the full sync finds only index.html, since the size-only run already
            // restored the other two.
            EXPECT_TRUE(sync.out.contains("sent 1 files")) << sync.out.toStdString();
            ExpectSiteOnServer();
        } else {
            // Without hashes, sync sends the deleted and the shortened file, and the same-size
            // index.html stays edited.
            EXPECT_TRUE(sync.out.contains("sent 2 files")) << sync.out.toStdString();
            EXPECT_EQ(ReadFile(Remote("about.html")), ReadFile(Out + "about.html"));
            EXPECT_EQ(ReadFile(Remote("NEWS.rdf.xml")), ReadFile(Out + "NEWS.rdf.xml"));
            EXPECT_EQ(ReadFile(Remote("index.html")), page); // without hashes the size decides
        }
    }
}

TEST_F(CliUploadTest, DeleteRemovesOnlyWhatTheSiteLacksInsideTheProjectsFolder)
{
    Start(false);
    ASSERT_EQ(cli(Ftp("sync")).exitCode, 0);
    // Planted: a file outside the project's folder, a nested old folder, an orphan page, a
    // .well-known file, .htaccess, and a partial-upload file in an images folder.
    WriteFile(Server->RootPath("outside.html"), "not ours");
    WriteFile(Remote("old/deep/gone.html"), "old");
    WriteFile(Remote("orphan.html"), "old");
    WriteFile(Remote(".well-known/acme-challenge/token"), "host's");
    WriteFile(Remote(".htaccess"), "host's");
    WriteFile(Remote("images/.logo.png.corvanta-part"), "partial");

    // The folder of the user-wide settings is shared by all projects: never pruned.
    QSettings store(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        + "/Tessivon/Corvanta.conf",
                    QSettings::IniFormat);
    // The shared settings name the same server and the "site" folder; sync run without remote
    // arguments takes them from there, and since that folder is not the project's own, --delete is
    // refused and nothing changes.
    ftp::TFtpSettings shared;
    shared.Server = "127.0.0.1";
    shared.Port = Server->Port();
    shared.Login = FtpServerProcess::User();
    shared.Password = FtpServerProcess::Password();
    shared.Folder = "site";
    ftp::WriteFtpSettings(store, shared);
    const auto before = snapshot(Server->Root());
    const CliRun refused = cli({"sync", "--database", Db, "--delete"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("--delete needs a remote folder of this project's own")) << refused.err.toStdString();
    EXPECT_EQ(snapshot(Server->Root()), before);
    // The project's own folder may be pruned; the server and account come from the settings.
    SetProjectFtp({"", "", "site"});
    const CliRun own = cli({"sync", "--database", Db, "--delete", "--dry-run"});
    EXPECT_EQ(own.exitCode, 0) << own.err.toStdString();
    EXPECT_TRUE(own.out.contains("would remove orphan.html\n")) << own.out.toStdString();
    EXPECT_EQ(snapshot(Server->Root()), before);

    const CliRun sync = cli(Ftp("sync", {"--delete"}));
    EXPECT_EQ(sync.exitCode, 0) << sync.err.toStdString();
    // The 6 removals are old/deep/gone.html, old/deep, old, orphan.html, the .corvanta-part file
    // and images; the 5 site files stay unchanged.
    EXPECT_TRUE(sync.out.contains("removed 6, 5 unchanged")) << sync.out.toStdString();
    EXPECT_EQ(ReadFile(Server->RootPath("outside.html")), "not ours");
    EXPECT_EQ(ReadFile(Remote(".well-known/acme-challenge/token")), "host's");
    EXPECT_EQ(ReadFile(Remote(".htaccess")), "host's");
    for (const char *gone : {"old", "orphan.html", "images", "images/.logo.png.corvanta-part"})
        EXPECT_FALSE(QFile::exists(Remote(gone))) << gone;
}

TEST_F(CliUploadTest, MaxDeletesAndDryRunChangeNothing)
{
    Start(false);
    ASSERT_EQ(cli(Ftp("sync")).exitCode, 0);
    // Three stray files plus the folder c make 4 removals, one more than the limit of 3, so the
    // run exits 1 and changes nothing.
    for (const char *name : {"a.html", "b.html", "c/d.html"})
        WriteFile(Remote(name), "old");
    WriteFile(Remote("index.html"), "changed by hand");
    const auto before = snapshot(Server->Root());

    const CliRun limited = cli(Ftp("sync", {"--delete", "--max-deletes", "3"}));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_TRUE(limited.err.contains("would remove 4 files and folders, more than --max-deletes 3"))
        << limited.err.toStdString();
    EXPECT_EQ(snapshot(Server->Root()), before);

    const CliRun dry = cli(Ftp("sync", {"--delete", "--dry-run"}));
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // The dry run lists the edited index.html to send and each removal, a folder with a trailing
    // slash after its contents.
    EXPECT_TRUE(dry.out.contains("would send index.html")) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains("would remove c/d.html\n"));
    EXPECT_TRUE(dry.out.contains("would remove c/\n"));
    EXPECT_TRUE(dry.out.contains("dry run: would send 1 files"));
    EXPECT_EQ(snapshot(Server->Root()), before);

    const CliRun upload = cli(Ftp("upload", {"--all", "--dry-run"}));
    EXPECT_EQ(upload.exitCode, 0);
    // --all makes the dry run list all 5 site files, even though the server already has them.
    EXPECT_TRUE(upload.out.contains("dry run: would send 5 files"));
    EXPECT_EQ(snapshot(Server->Root()), before);

    // A limit of 4 equals the 4 removals, so this sync is allowed and leaves the server matching
    // the site.
    const CliRun allowed = cli(Ftp("sync", {"--delete", "--max-deletes", "4"}));
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err.toStdString();
    ExpectSiteOnServer();
}

TEST_F(CliUploadTest, ADroppedConnectionLeavesTheCompleteFileAndRecordsNothing)
{
    // A page large enough to need several chunks.
    WriteFile(Out + "index.html", QByteArray(4 << 20, 'p'));
    // 4 << 20 is 4 MiB of 'p'. The server quits once the hidden part file is being written, so the
    // real index.html on the server must keep its earlier contents.
    Start(false, {"--die-after", ".index.html.corvanta-part"});
    WriteFile(Remote("index.html"), "the complete page of the last upload");
    const CliRun run = cli(Ftp("upload", {"--all"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("The upload failed: ")) << run.err.toStdString();
    EXPECT_EQ(ReadFile(Remote("index.html")), "the complete page of the last upload");
    // A failed upload must leave the upload time unset.
    EXPECT_TRUE(isZeroDateTime(LastUpload()));
}

TEST_F(CliUploadTest, CtrlCCancelsCleanly)
{
    {
        // 1 << 30 makes a 1 GiB sparse file.
        QFile big(Out + "big.bin"); // sparse: cheap to make, slow enough to send
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(1) << 30));
    }
    Start(false);
    WriteFile(Remote("big.bin"), "complete");
    QProcess p;
    p.start(QStringLiteral(CORVANTA_CLI), Ftp("sync"));
    const QString partial = Remote(".big.bin.corvanta-part");
    // Waits up to 600 × 50 ms = 30 s for the partial file to appear, so SIGINT arrives in the
    // middle of the transfer.
    for (int i = 0; i < 600 && !QFile::exists(partial); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(partial));
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // After the interrupt the tool exits 1 and says it cancelled, removes the part file, keeps the
    // server's old big.bin and records no upload time.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).startsWith("Cancelled;"));
    EXPECT_EQ(ReadFile(Remote("big.bin")), "complete");
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(isZeroDateTime(LastUpload()));
}

TEST_F(CliUploadTest, BadArgumentsAndFailuresHaveTheirExitStatus)
{
    Start(false);
    struct Case
    {
        QStringList args;
        int exitCode;
        const char *message;
    };
    // Argument errors exit 2; failures found while running exit 1.
    const QList<Case> cases{
        {Ftp("sync", {"--max-deletes", "-1"}), 2, "--max-deletes takes a number"},
        {Ftp("publish", {"--delete"}), 2, "go with --sync"},
        {{"upload", "--database", Db, "--server", "127.0.0.1:ftp"}, 2, "is not a port number"},
        {Ftp("upload", {"--unknown"}), 2, "Unknown option"},
        {{"upload", "--database", Db}, 1, "FTP server settings are missing"},
        {Ftp("upload", {"--folder", "missing"}), 1, "The remote folder \"missing\" cannot be entered"},
        {{"upload", "--database", Db, "--server", QString("127.0.0.1:%1").arg(Server->Port()), "--user", "tester",
          "--password-file", Dir.path("no-such-file")},
         1, "Cannot read the password file"},
    };
    for (const Case &c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    WriteFile(Dir.path("pw"), "wrong password");
    // The wrong password must fail login, stay out of every output, and leave no upload time.
    const CliRun wrong = cli(Ftp("upload"));
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("Authentication failed.")) << wrong.err.toStdString();
    EXPECT_FALSE((wrong.out + wrong.err).contains("wrong password"));
    EXPECT_TRUE(isZeroDateTime(LastUpload()));
}

TEST_F(CliUploadTest, ALocalFailureEndsTheRunWithoutWaitingForTheServer)
{
    // A server that takes connections and never greets: logging in would wait 30 seconds.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QStringList remote{"--server", QString("127.0.0.1:%1").arg(silent.serverPort()), "--user", "tester",
                             "--password-file", Dir.path("pw"), "--folder", "site"};
    // With the output folder gone, the existing database fails on the missing site and the missing
    // database fails on its own path, each within 10 seconds.
    QDir(Out).removeRecursively();
    const struct
    {
        QString database;
        const char *message;
    } cases[] = {{Dir.path("missing.fdb"), "does not exist"}, {Db, "does not exist; build the site first"}};
    for (const auto &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const CliRun run = cli(QStringList{"sync", "--database", c.database} + remote);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

TEST_F(CliUploadTest, AServerWithoutPortOnTheCommandLineKeepsTheProjectsPort)
{
    Start(false);
    // The project stores the server with its port; --server without a port must keep that stored
    // port.
    SetProjectFtp({QString("127.0.0.1:%1").arg(Server->Port()), "", ""});
    const CliRun run = cli({"sync", "--database", Db, "--server", "127.0.0.1", "--user", FtpServerProcess::User(),
                            "--password-file", Dir.path("pw"), "--folder", "site"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ExpectSiteOnServer();
}

TEST_F(CliUploadTest, PublishBuildsThenSyncs)
{
    Start(true);
    // With index.html deleted locally, the site only matches after sync if publish rebuilds it
    // first, as the leading build line shows.
    QFile::remove(Out + "index.html");
    const CliRun run = cli(Ftp("publish", {"--sync", "--delete"}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Build complete: ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(", verified 5\n")) << run.out.toStdString();
    ExpectSiteOnServer();
}

}
