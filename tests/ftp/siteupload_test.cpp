// The site upload without widgets: settings, the output-folder scan, and transfers of a
// built site to pyftpdlib and ProFTPD.
#include "ftpserver.h"

#include "common/datetime.h"
#include "ftp/sitetransfer.h"
#include "ftp/siteupload.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTimeZone>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

// Builds the expected stored form: the given bytes appended one by one, then Base64-encoded.
QByteArray base64Cp1252(std::initializer_list<unsigned char> bytes)
{
    QByteArray raw;
    for (unsigned char b : bytes)
        raw.append(char(b));
    return raw.toBase64();
}

TEST(FtpSettings, PasswordIsBase64OfWindows1252AndTheFileIsPrivate)
{
    TempDir dir;
    QSettings settings(dir.path("Corvanta.conf"), QSettings::IniFormat);
    TFtpSettings ftp;
    ftp.Server = "ftp.example.org";
    ftp.Port = 2121;
    ftp.Passive = true;
    ftp.Login = "anna & <co>";
    ftp.Password = QString::fromUtf8("Pä€ss");
    ftp.Folder = "htdocs/site";
    ftp.VerifyUploads = false;
    ftp.AcceptedFingerprints = {"AB:CD:EF", "0123"};
    WriteFtpSettings(settings, ftp);

    // The stored password is the five characters as five Windows-1252 bytes, in Base64.
    EXPECT_EQ(settings.value("2.0/FTP/Password").toByteArray(), base64Cp1252({'P', 0xE4, 0x80, 's', 's'}));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // No group or other permission bit may be set on the written file.
    EXPECT_EQ(QFile::permissions(settings.fileName()) & others, QFile::Permissions());
    // The plain password must not appear anywhere in the file's text.
    EXPECT_FALSE(QString::fromUtf8(ReadFile(settings.fileName())).contains(QString::fromUtf8("Pä€ss")));

    QSettings reread(dir.path("Corvanta.conf"), QSettings::IniFormat);
    const TFtpSettings back = ReadFtpSettings(reread);
    EXPECT_EQ(back.Server, ftp.Server);
    EXPECT_EQ(back.Port, 2121);
    EXPECT_TRUE(back.Passive);
    EXPECT_EQ(back.Login, ftp.Login);
    EXPECT_EQ(back.Password, ftp.Password);
    EXPECT_EQ(back.Folder, ftp.Folder);
    EXPECT_FALSE(back.VerifyUploads);
    EXPECT_EQ(back.AcceptedFingerprints, ftp.AcceptedFingerprints);
}

TEST(FtpSettings, MissingValuesReadAsEmptyWithVerificationOn)
{
    TempDir dir;
    QSettings settings(dir.path("empty.conf"), QSettings::IniFormat);
    const TFtpSettings ftp = ReadFtpSettings(settings);
    EXPECT_TRUE(ftp.Server.isEmpty());
    EXPECT_TRUE(ftp.Login.isEmpty());
    EXPECT_TRUE(ftp.Password.isEmpty());
    // A missing port reads as 21, and verification defaults to on while passive mode and TLS
    // default to off.
    EXPECT_EQ(ftp.Port, 21);
    EXPECT_FALSE(ftp.Passive);
    EXPECT_FALSE(ftp.RequireTls);
    EXPECT_TRUE(ftp.VerifyUploads);
    // The empty password encodes to an empty string.
    EXPECT_EQ(EncodePassword(""), "");
}

TEST(FtpSettings, APasswordWindows1252CannotHoldIsRefusedAndNothingIsWritten)
{
    TempDir dir;
    QSettings settings(dir.path("Corvanta.conf"), QSettings::IniFormat);
    // Each password holds characters that Windows-1252 has no byte for.
    for (const QString &password : {QString::fromUtf8("łódź"), QString::fromUtf8("key🔑"), QString::fromUtf8("пароль")}) {
        TFtpSettings ftp;
        ftp.Server = "host";
        ftp.Password = password;
        try {
            WriteFtpSettings(settings, ftp);
            ADD_FAILURE() << "accepted " << password.toStdString();
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains("Windows-1252")) << e.what();
        }
        // The refusal comes before any value is written, so not even the server setting reaches
        // the file.
        EXPECT_FALSE(settings.contains("2.0/FTP/Server"));
    }
}

TEST(FtpSettings, ProjectColumnsOverrideTheUserWideSettings)
{
    TFtpSettings user;
    user.Server = "shared.example.org";
    user.Login = "me";
    user.Password = "pw";
    user.Folder = "www";

    // An empty override list leaves the user-wide settings as they are, with FolderIsProjects
    // false.
    const TFtpSettings same = WithProjectOverrides(user, {});
    EXPECT_EQ(same.Server, "shared.example.org");
    EXPECT_EQ(same.Folder, "www");
    EXPECT_FALSE(same.FolderIsProjects);

    // The three project values are server text with port, login and folder; the password stays the
    // user's, and a folder from the project sets FolderIsProjects.
    const TFtpSettings own = WithProjectOverrides(user, {"other.example.org:2121", "club", "club/www"});
    EXPECT_EQ(own.Server, "other.example.org");
    EXPECT_EQ(own.Port, 2121);
    EXPECT_EQ(own.Login, "club");
    EXPECT_EQ(own.Password, "pw");
    EXPECT_EQ(own.Folder, "club/www");
    EXPECT_TRUE(own.FolderIsProjects);
}

TEST(FtpSettings, ServerTextsWithAndWithoutPort)
{
    struct Case
    {
        QString text;
        QString host;
        // A port of 0 marks a case where SetServer must throw.
        int port; // 0: refused
    };
    // A bracketed IPv6 address can carry a port, a bare ::1 keeps the default 21, and a port of 0,
    // a non-number or one above 65535 is refused.
    for (const Case &c : {Case{"example.org", "example.org", 21}, Case{"example.org:2121", "example.org", 2121},
                          Case{"[::1]:990", "::1", 990}, Case{"::1", "::1", 21}, Case{"host:0", "", 0},
                          Case{"host:ftp", "", 0}, Case{"host:70000", "", 0}}) {
        TFtpSettings ftp;
        try {
            SetServer(ftp, c.text);
            EXPECT_EQ(ftp.Server, c.host) << c.text.toStdString();
            EXPECT_EQ(ftp.Port, c.port) << c.text.toStdString();
        } catch (const Error &) {
            EXPECT_EQ(c.port, 0) << c.text.toStdString();
        }
    }
}

// A built site with a hidden folder the scan must not enter, every file dated at base.
class ScanTest : public ::testing::Test
{
protected:
    // Seven files are dated at Base, among them a hidden root file and a file inside the hidden
    // .git folder.
    void SetUp() override
    {
        for (const char *name : {"index.html", "images/thumbs/a.png", "Images/B.PNG", "download/Grüße & <b>.pdf",
                                 ".htaccess", ".git/config", "news/2026/NEWS-atom.xml"})
            touch(QString::fromUtf8(name), Base);
    }
    // Writes the file only if it is missing, using its name as content, then sets its modification
    // time, so it can re-date a file without changing it.
    void touch(const QString &name, const QDateTime &time)
    {
        const QString path = Out.path(name);
        if (!QFile::exists(path))
            WriteFile(path, name.toUtf8());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Collects the relative paths the scan offers, sorted so the comparison does not depend on
    // directory order.
    QStringList scan(const QDateTime &lastUpload, const QTimeZone &zone)
    {
        QStringList names;
        ScanOutputFolder(Out.path(), lastUpload, zone, [&](const TUploadFile &f) {
            names << f.Path;
            return true;
        });
        names.sort();
        return names;
    }

    TempDir Out;
    // Base falls on the night Europe's clocks go forward and carries milliseconds, so both zone
    // handling and sub-second precision matter.
    const QDateTime Base = QDateTime(QDate(2026, 3, 29), QTime(0, 30, 15, 250), QTimeZone::utc());
};

TEST_F(ScanTest, NeverUploadedOffersEveryFileButNoHiddenFolder)
{
    const QStringList all{".htaccess", "Images/B.PNG", QString::fromUtf8("download/Grüße & <b>.pdf"),
                          "images/thumbs/a.png", "index.html", "news/2026/NEWS-atom.xml"};
    // An invalid time and the zero date-time both mean never uploaded: all six files are offered,
    // with .htaccess but nothing from .git.
    EXPECT_EQ(scan(QDateTime(), QTimeZone::utc()), all);
    EXPECT_EQ(scan(zeroDateTime(), QTimeZone::utc()), all);
}

TEST_F(ScanTest, ComparesWallTimeInTheZoneAtFullResolution)
{
    // The stored time is the wall clock of the zone the upload ran in; 29 March 2026 is the
    // night Europe's clocks go forward.
    for (const char *zoneName : {"UTC", "Europe/Berlin", "Pacific/Auckland", "America/St_Johns"}) {
        const QTimeZone zone(zoneName);
        const QDateTime wall = Base.toTimeZone(zone);
        // The stored value keeps only the wall date and time from the zone, with no zone attached,
        // as an upload stamp is kept.
        const QDateTime stored(wall.date(), wall.time());
        touch("index.html", Base.addMSecs(1));
        // A file 1 ms newer than the stamp is offered.
        EXPECT_EQ(scan(stored, zone), QStringList{"index.html"}) << zoneName;
        touch("index.html", Base);
        // A file exactly at the stamp is not offered, so only strictly newer files go.
        EXPECT_EQ(scan(stored, zone), QStringList{}) << zoneName;
        // A stamp 1 ms earlier makes all six files newer.
        EXPECT_EQ(scan(stored.addMSecs(-1), zone).size(), 6) << zoneName;
    }
}

TEST_F(ScanTest, StampIsTheScanStartAMillisecondEarlyInLocalTime)
{
    const QTimeZone zone("Asia/Kolkata");
    const Clock clock = Clock::Fixed(Base, zone);
    const QDateTime stamp = UploadStamp(clock);
    EXPECT_EQ(stamp.toUTC(), Base.addMSecs(-1));
    // 00:30:15.250 UTC is 06:00:15.250 in Kolkata at UTC+5:30, and the stamp is 1 ms earlier,
    // 06:00:15.249.
    EXPECT_EQ(stamp.time(), QTime(6, 0, 15, 249));
    // Files written in the millisecond the scan began are offered again, never missed.
    EXPECT_EQ(scan(QDateTime(stamp.date(), stamp.time()), zone).size(), 6);
}

TEST(RemoteFolders, ParentsComeBeforeTheirSubFolders)
{
    const QList<TUploadFile> files{{"z/y/x.html", 1, {}}, {"index.html", 1, {}}, {"a b/c.png", 1, {}},
                                   {"z/w.html", 1, {}}};
    // Each folder appears once, sorted, with parents before children; root files add none, and z
    // comes from two files.
    EXPECT_EQ(RemoteFolders(files), (QStringList{"a b", "z", "z/y"}));
}

TEST(UploadScanner, RowsOfAnEarlierScanAreDropped)
{
    EnsureCoreApplication();
    TempDir first, second;
    for (int i = 0; i < 700; ++i)
        WriteFile(first.path(QString("f%1.html").arg(i)), "x");
    for (int i = 0; i < 300; ++i)
        WriteFile(second.path(QString("s/%1.html").arg(i)), "y");

    TUploadScanner scanner;
    QList<int> tags;
    int rows = 0;
    int finished = 0;
    QObject::connect(&scanner, &TUploadScanner::FilesFound, [&](int tag, const QList<TUploadFile> &files) {
        tags << tag;
        rows += int(files.size());
        for (const TUploadFile &f : files)
            EXPECT_TRUE(f.Path.startsWith("s/")) << f.Path.toStdString();
    });
    QDateTime stamp;
    QObject::connect(&scanner, &TUploadScanner::Finished, [&](int, const QDateTime &s) {
        ++finished;
        stamp = s;
    });
    const Clock clock;
    // Starting the second scan at once supersedes the first, and each Start returns its own tag.
    const int old = scanner.Start(first.path(), QDateTime(), clock);
    const int current = scanner.Start(second.path(), QDateTime(), clock);
    EXPECT_NE(old, current);
    const QDeadlineTimer deadline(10000);
    // The scanner reports through signals, so the event loop runs until Finished arrives or 10
    // seconds pass.
    while (finished == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(finished, 1);
    // Only the 300 rows of the second scan arrive; none from the 700 files of the first, and no
    // signal with the first tag.
    EXPECT_EQ(rows, 300);
    EXPECT_FALSE(tags.contains(old));
    EXPECT_TRUE(stamp.isValid());
}

// A small built site: pages, images in a sub-folder of a sub-folder, a non-ASCII name.
class SiteTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        // The content is derived from each file's name, so every file differs and a misplaced file
        // shows up in the comparison.
        for (const char *name : {"index.html", "images/logo.png", "images/thumbs/a.png", "download/Grüße & <b>.pdf"})
            WriteFile(Out.path(QString::fromUtf8(name)), QByteArray(name).repeated(100) + "\r\n\x00\xff");
        ScanOutputFolder(Out.path(), QDateTime(), QTimeZone::utc(), [&](const TUploadFile &f) {
            Files << f;
            return true;
        });
        // The scan of the freshly written folder must find all four files.
        ASSERT_EQ(Files.size(), 4);
    }
    void Connect(FtpServerProcess &server, const QString &folder = "site")
    {
        Settings.Server = "127.0.0.1";
        Settings.Port = server.Port();
        // A login set by the test beforehand, such as the anonymous user, is kept.
        if (Settings.Login.isEmpty())
            Settings.Login = FtpServerProcess::User();
        Settings.Password = FtpServerProcess::Password();
        Settings.Folder = folder;
        FtpConnectSettings connect = ConnectSettings(Settings);
        // A 5-second timeout keeps a stalled server from hanging the test.
        connect.TimeoutMs = 5000;
        Link.Connect(connect);
    }
    void ExpectMirrored(const FtpServerProcess &server)
    {
        for (const TUploadFile &f : Files)
            EXPECT_EQ(ReadFile(server.RootPath("site/" + f.Path)), ReadFile(Out.path(f.Path))) << f.Path.toStdString();
        EXPECT_TRUE(partialFiles(server.Root()).isEmpty());
    }
    static QStringList partialFiles(const QString &root)
    {
        QStringList found;
        // Hidden files are included because partial files can have dot names such as
        // .logo.png.corvanta-part.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (IsPartialName(it.next()))
                found << it.filePath();
        return found;
    }

    TempDir Out;
    QList<TUploadFile> Files;
    TFtpSettings Settings;
    FtpClient Client;
    // Link is built on Client, so Client must stay declared before it to be constructed first.
    TUploadLink Link{Client};
};

TEST_F(SiteTransferTest, MirrorsFoldersAndVerifiesWithEachHash)
{
    // The empty entry starts a server with no hash, where nothing can be verified.
    for (const char *hash : {"XSHA1", "XMD5+", "XCRC", ""}) {
        PyFtpServer server({"--hash", hash});
        // One folder exists already, so creating the remote folders must accept an existing one.
        QDir(server.Root()).mkpath("site/images"); // one folder exists already
        Connect(server);
        TSiteTransfer transfer(Link, Out.path());
        QStringList lines;
        transfer.OnLog = [&](const QString &line) { lines << line; };
        TTransferReport report;
        transfer.Send(Files, report);
        EXPECT_TRUE(report.Succeeded()) << report.Error.toStdString();
        EXPECT_EQ(report.Sent, 4);
        // Every file is verified when a hash is offered, none when it is not.
        EXPECT_EQ(report.Verified, *hash ? 4 : 0) << hash;
        qint64 bytes = 0;
        for (const TUploadFile &f : Files)
            bytes += f.Size;
        EXPECT_EQ(report.BytesSent, bytes);
        EXPECT_TRUE(lines.contains(QString::fromUtf8("sent download/Grüße & <b>.pdf")));
        ExpectMirrored(server);
        Link.Disconnect();
    }
}

TEST_F(SiteTransferTest, ProFtpdTakesTheSiteAndItsHashesAgree)
{
    WriteFile(Out.path("empty.txt"), "");
    Files << TUploadFile{"empty.txt", 0, {}};
    ProFtpServer server;
    QDir(server.Root()).mkpath("site");
    Connect(server);
    // ProFTPD offers XSHA1, and that is the command the link chooses.
    EXPECT_EQ(Link.HashCommand(), "XSHA1");
    TSiteTransfer transfer(Link, Out.path());
    TTransferReport report;
    transfer.Send(Files, report);
    EXPECT_TRUE(report.Succeeded()) << report.Error.toStdString();
    // Five verified, so the empty file counts as verified too.
    EXPECT_EQ(report.Verified, 5);
    ExpectMirrored(server);

    // A second time over existing files: renamed over them.
    WriteFile(Out.path("index.html"), "changed");
    TTransferReport again;
    // The sent size is 7, the length of changed.
    transfer.Send({{"index.html", 7, {}}}, again);
    EXPECT_TRUE(again.Succeeded()) << again.Error.toStdString();
    EXPECT_EQ(ReadFile(server.RootPath("site/index.html")), "changed");
}

TEST_F(SiteTransferTest, AVerificationMismatchLeavesTheServerFileAndFailsTheRun)
{
    PyFtpServer server({"--hash", "XMD5", "--wrong-hash"});
    WriteFile(server.RootPath("site/index.html"), "the old page");
    Connect(server);
    TSiteTransfer transfer(Link, Out.path());
    TTransferReport report;
    transfer.Send(Files, report);
    EXPECT_FALSE(report.Succeeded());
    // A mismatch fails the run without setting Error; it is listed in Mismatched for each of the
    // four files.
    EXPECT_TRUE(report.Error.isEmpty());
    EXPECT_EQ(report.Mismatched.size(), 4);
    EXPECT_EQ(report.Sent, 0);
    // Mismatched files are not put in place: the old page stays, logo.png never appears, and no
    // partial file is left.
    EXPECT_EQ(ReadFile(server.RootPath("site/index.html")), "the old page");
    EXPECT_FALSE(QFile::exists(server.RootPath("site/images/logo.png")));
    EXPECT_TRUE(partialFiles(server.Root()).isEmpty());

    // Verification switched off: the files go.
    transfer.Verify = false;
    TTransferReport unchecked;
    transfer.Send(Files, unchecked);
    EXPECT_TRUE(unchecked.Succeeded());
    ExpectMirrored(server);
}

TEST_F(SiteTransferTest, AServerRefusingTheRenameGetsTheFileDirectlyWithAWarning)
{
    PyFtpServer server({"--no-rename-over", "--hash", "XCRC"});
    WriteFile(server.RootPath("site/index.html"), "the old page");
    Connect(server);
    TSiteTransfer transfer(Link, Out.path());
    TTransferReport report;
    transfer.Send(Files, report);
    EXPECT_TRUE(report.Succeeded()) << report.Error.toStdString();
    EXPECT_EQ(report.Verified, 4);
    ASSERT_EQ(report.Warnings.size(), 1);
    // The server's refusal to rename over index.html becomes one warning, and the file is still
    // stored.
    EXPECT_TRUE(report.Warnings[0].startsWith("the server refused to rename over index.html (Will not overwrite"))
        << report.Warnings[0].toStdString();
    ExpectMirrored(server);
}

TEST_F(SiteTransferTest, ARemoteFolderThatCannotBeEnteredIsAnError)
{
    PyFtpServer server;
    try {
        Connect(server, "no/such/folder");
        ADD_FAILURE() << "connected";
    } catch (const FtpError &e) {
        // The folder is entered while connecting, so Connect throws and the link is left
        // disconnected.
        EXPECT_TRUE(e.message().startsWith("The remote folder \"no/such/folder\" cannot be entered:")) << e.what();
    }
    EXPECT_FALSE(Link.Connected());
}

TEST_F(SiteTransferTest, PassiveOnlyServerTakesTheSite)
{
    VsFtpServer server(true, false);
    QDir(server.Root()).mkpath("site");
    // The login is set before Connect so that it is kept instead of being replaced by the default
    // user.
    Settings.Login = VsFtpServer::AnonymousUser();
    Settings.Passive = true;
    Connect(server);
    TSiteTransfer transfer(Link, Out.path());
    TTransferReport report;
    transfer.Send(Files, report);
    EXPECT_TRUE(report.Succeeded()) << report.Error.toStdString();
    EXPECT_EQ(report.Sent, 4);
    ExpectMirrored(server);
}

TEST_F(SiteTransferTest, RequiredTlsWithAnAcceptedCertificateEncryptsTheUpload)
{
    ProFtpServer server(QString(), true);
    QDir(server.Root()).mkpath("site");
    Settings.RequireTls = true;
    // A certificate that fails the check is refused until the user accepts its fingerprint.
    EXPECT_THROW(Connect(server), FtpError);
    const QString refused = Client.RefusedFingerprint();
    ASSERT_FALSE(refused.isEmpty());
    // Accepting the refused fingerprint lets the next connect through, encrypted.
    Settings.AcceptedFingerprints = {refused};
    Connect(server);
    EXPECT_TRUE(Client.Encrypted());
    TSiteTransfer transfer(Link, Out.path());
    TTransferReport report;
    transfer.Send(Files, report);
    EXPECT_TRUE(report.Succeeded()) << report.Error.toStdString();
    EXPECT_EQ(report.Verified, 4);
    ExpectMirrored(server);
    Link.Disconnect();

    // Without TLS on the server, Require TLS sends no password.
    PyFtpServer plain;
    EXPECT_THROW(Connect(plain), FtpError);
    // With Require TLS and no TLS on the server, the connect fails before PASS is ever sent.
    EXPECT_TRUE(plain.Commands().filter("PASS").isEmpty());
}

TEST_F(SiteTransferTest, ADroppedConnectionLeavesTheCompleteFileInPlace)
{
    const QByteArray big(3 << 20, 'b');
    WriteFile(Out.path("images/logo.png"), big);
    // The server dies while the partial file for logo.png is being written, so the 3 MiB upload
    // breaks mid-transfer.
    PyFtpServer server({"--die-after", ".logo.png.corvanta-part"});
    WriteFile(server.RootPath("site/images/logo.png"), "complete old logo");
    Connect(server);
    TSiteTransfer transfer(Link, Out.path());
    TTransferReport report;
    QList<TUploadFile> logo{{"images/logo.png", big.size(), {}}};
    transfer.Send(logo, report);
    EXPECT_FALSE(report.Succeeded());
    EXPECT_FALSE(report.Error.isEmpty());
    // The interrupted upload was going to the partial name, so the complete old logo is left
    // untouched.
    EXPECT_EQ(ReadFile(server.RootPath("site/images/logo.png")), "complete old logo");
}

TEST_F(SiteTransferTest, CancelStopsBeforeTheNextFile)
{
    PyFtpServer server;
    QDir(server.Root()).mkpath("site");
    Connect(server);
    std::atomic<bool> cancel{false};
    // The transfer asks the client before the next file whether to stop; the flag is atomic.
    Client.CancelRequested = [&] { return cancel.load(); };
    TSiteTransfer transfer(Link, Out.path());
    // The first log line turns cancel on, so exactly one file gets sent before the run stops.
    transfer.OnLog = [&](const QString &) { cancel = true; };
    TTransferReport report;
    transfer.Send(Files, report);
    EXPECT_TRUE(report.Cancelled);
    EXPECT_FALSE(report.Succeeded());
    EXPECT_EQ(report.Sent, 1);
    EXPECT_TRUE(partialFiles(server.Root()).isEmpty());
}

TEST(SyncPlan, SendsWhatDiffersAndPrunesOnlyWhatTheSiteLacks)
{
    const QList<TUploadFile> local{{"index.html", 10, {}}, {"same.html", 5, {}}, {"hashed.html", 5, {}},
                                   {"images/a.png", 3, {}}};
    TRemoteTree remote;
    remote.Files = {{"index.html", 11},
                    {"same.html", 5},
                    {"hashed.html", 5},
                    {"images/a.png", 3},
                    {"images/old.png", 1},
                    {"old/deep/x.html", 1},
                    {".htaccess", 1},
                    {".well-known/acme/token", 1},
                    {"images/.logo.png.corvanta-part", 2}};
    remote.Folders = {"images", "old", ".well-known", "old/deep", ".well-known/acme"};
    // The predicate returns false for hashed.html, so that file is sent although its size matches.
    const TSyncPlan plan = PlanSync(local, remote, true, [](const TUploadFile &f) { return f.Path != "hashed.html"; });
    QStringList send;
    for (const TUploadFile &f : plan.ToSend)
        send << f.Path;
    // index.html differs in size; same.html and images/a.png match, which makes the two unchanged
    // files.
    EXPECT_EQ(send, (QStringList{"index.html", "hashed.html"}));
    EXPECT_EQ(plan.Unchanged, 2);
    // Remote files missing locally are deleted, partial files included, while .htaccess and
    // .well-known stay.
    EXPECT_EQ(plan.ToDelete, (QStringList{"images/.logo.png.corvanta-part", "images/old.png", "old/deep/x.html"}));
    // Only folders left empty are removed, children before parents, and .well-known is kept.
    EXPECT_EQ(plan.FoldersToRemove, (QStringList{"old/deep", "old"}));

    // Without pruning nothing is deleted, and with no predicate only the size difference of
    // index.html sends a file.
    const TSyncPlan keep = PlanSync(local, remote, false);
    EXPECT_EQ(keep.ToSend.size(), 1);
    EXPECT_TRUE(keep.ToDelete.isEmpty());
    EXPECT_TRUE(keep.FoldersToRemove.isEmpty());
}

}
