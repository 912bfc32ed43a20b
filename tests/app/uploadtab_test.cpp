// The Upload tab through its widgets and commands against pyftpdlib on 127.0.0.1: the list
// after a build, Connect into the remote folder, Transfer of the built site with its folders,
// the upload time, and the cases that must not upload.
#include "app/commands.h"
#include "app/tabregistry.h"
#include "app/transferframe.h"
#include "db/corvantadm.h"
#include "ftp/siteupload.h"
#include "ftp/widgets/kvdriftway.h"
#include "ftpserver.h"
#include "guifixture.h"

#include "common/datetime.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTreeView>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Each test opens the sample project, shows the window with the tabs returned by Tabs() and finds
// the transfer frame. Only the tests that need an FTP server start one.
class UploadTab : public GuiTest
{
protected:
    // Most cases need the Upload tab only; the project lock needs the project tab too.
    virtual std::vector<app::TabDescriptor> Tabs() const { return {app::UploadTab()}; }
    void SetUp() override
    {
        dm = openSample();
        ASSERT_TRUE(dm);
        // Tabs() is virtual and is called from SetUp, where the derived fixture's override
        // applies.
        window = showWindow(*dm, Tabs());
        frame = window->findChild<app::TTransferFrame1 *>();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        // The window is reset before the server, so the frame never outlives the server it talks
        // to.
        window.reset();
        server.reset();
    }
    // pyftpdlib with these options and the settings that reach it, remote folder "www".
    void StartServer(const QStringList &options = {}, const QString &folder = "www")
    {
        // The settings written below are the ones Connect reads. The folder may differ from the
        // "www" created here, which is how the test gets a folder that cannot be entered.
        server = std::make_unique<PyFtpServer>(options);
        QDir(server->Root()).mkpath("www");
        QSettings settings;
        ftp::TFtpSettings ftp;
        ftp.Server = "127.0.0.1";
        ftp.Port = server->Port();
        ftp.Login = FtpServerProcess::User();
        ftp.Password = FtpServerProcess::Password();
        ftp.Folder = folder;
        ftp::WriteFtpSettings(settings, ftp);
    }
    void BuildSite()
    {
        // Eight bytes repeated 500 times give a 4000-byte file, which is the size the list reports
        // for it.
        WriteFile(dm->OutputFolder() + "images/thumbs/a.png", QByteArray("\x89PNG\r\n\x1a\n", 8).repeated(500));
        trigger(*window, "actBuild");
        ASSERT_TRUE(waitForBuild(*window));
        // A scan follows the build, and the list is complete only once ScanComplete holds.
        ASSERT_TRUE(waitUntil([&] { return frame->ScanComplete(); }));
    }
    void Connect()
    {
        // Waits for Connect to become enabled before triggering it. It then waits for the attempt
        // to end, whether or not it succeeded.
        ASSERT_TRUE(waitUntil([&] { return Action("ActionConnect")->isEnabled(); }));
        trigger(*window, "ActionConnect");
        ASSERT_TRUE(waitUntil([&] { return !frame->Connecting(); }));
    }
    QStringList RowNames() const
    {
        QStringList names;
        for (int row = 0; row < frame->Model().rowCount(); ++row)
            names << frame->Model().File(row).Path;
        // Sorting lets tests compare the set of paths whatever the model's row order.
        names.sort();
        return names;
    }
    QString Cell(const QString &path, int column) const
    {
        app::TUploadListModel &model = frame->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.File(row).Path == path)
                return model.index(row, column).data().toString();
        return "(no row)";
    }
    QAction *Action(const char *id) const { return window->commands()[id]; }

    std::unique_ptr<db::TDataMod> dm;
    std::unique_ptr<app::TMainForm> window;
    app::TTransferFrame1 *frame = nullptr;
    std::unique_ptr<PyFtpServer> server;
};

TEST_F(UploadTab, ABuiltSiteGoesUpWithItsFoldersAndIsNotOfferedAgain)
{
    StartServer({"--hash", "XSHA1"});
    EXPECT_EQ(frame->UploadList().toolTip(), "List of upload files.");
    // Transfer is disabled before anything has been built or connected.
    EXPECT_FALSE(Action("ActionTransfer")->isEnabled());
    BuildSite();
    EXPECT_EQ(window->tabControl().currentWidget(), frame) << "the build brings the Upload tab to the front";
    const QStringList rows = RowNames();
    EXPECT_TRUE(rows.contains("index.html")) << rows.join(' ').toStdString();
    EXPECT_TRUE(rows.contains("images/thumbs/a.png"));
    EXPECT_TRUE(rows.contains("NEWS-atom.xml"));
    // The destination is the folder part of the path with a trailing slash, and it is empty for
    // files at the site root.
    EXPECT_EQ(Cell("images/thumbs/a.png", app::TUploadListModel::colDestination), "images/thumbs/");
    EXPECT_EQ(Cell("index.html", app::TUploadListModel::colDestination), "");
    EXPECT_EQ(Cell("images/thumbs/a.png", app::TUploadListModel::colSize), "4000");
    // After a scan, every row starts checked.
    EXPECT_EQ(frame->Model().CheckedFiles().size(), rows.size());

    // "Select / Unselect all" clears every check mark first, then sets them again.
    QAction *selectAll = frame->UploadList().findChild<QAction *>("SelectUnselectall1");
    ASSERT_NE(selectAll, nullptr);
    ASSERT_TRUE(frame->UploadList().actions().contains(selectAll));
    selectAll->trigger();
    EXPECT_TRUE(frame->Model().CheckedFiles().isEmpty());
    selectAll->trigger();
    EXPECT_EQ(frame->Model().CheckedFiles().size(), rows.size());

    Connect();
    ASSERT_TRUE(frame->Connected());
    EXPECT_TRUE(Action("ActionConnect")->isChecked());
    EXPECT_EQ(Action("ActionConnect")->text(), "Disconnect");
    // The remote root is the configured folder in absolute form.
    EXPECT_EQ(frame->RemoteRoot(), "/www");
    ASSERT_TRUE(Action("ActionTransfer")->isEnabled());

    trigger(*window, "ActionTransfer");
    EXPECT_TRUE(frame->Transferring());
    // Build, Connect and Transfer are all disabled while files go up.
    for (const char *id : {"actBuild", "ActionConnect", "ActionTransfer"})
        EXPECT_FALSE(Action(id)->isEnabled()) << id << " during the transfer";
    EXPECT_TRUE(frame->CancelButton().isVisible());
    ASSERT_TRUE(waitUntil([&] { return !frame->Transferring(); }, 30000));
    EXPECT_FALSE(frame->CancelButton().isVisible());

    for (const QString &path : rows)
        EXPECT_EQ(ReadFile(server->RootPath("www/" + path)), ReadFile(dm->OutputFolder() + path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(server->RootPath("index.html"))) << "nothing in the login folder";
    // A completed transfer records the upload time.
    EXPECT_FALSE(isZeroDateTime(dm->LastUploadTime()));
    EXPECT_TRUE(Action("actBuild")->isEnabled());
    // The transfer ends with the connection, and the check mark follows.
    ASSERT_TRUE(waitUntil([&] { return !Action("ActionConnect")->isChecked(); }));
    EXPECT_EQ(Action("ActionConnect")->text(), "Connect");

    // The list is scanned again: nothing changed since the scan the transfer stood for.
    ASSERT_TRUE(waitUntil([&] { return frame->ScanComplete(); }));
    // Nothing has changed since the upload, so the new scan lists no rows. Rewriting one file then
    // brings back that row alone.
    EXPECT_EQ(frame->RowCount(), 0) << RowNames().join(' ').toStdString();
    WriteFile(dm->OutputFolder() + "images/thumbs/a.png", "changed");
    frame->RefreshUploadList();
    ASSERT_TRUE(waitUntil([&] { return frame->ScanComplete(); }));
    EXPECT_EQ(RowNames(), QStringList{"images/thumbs/a.png"});
}

TEST_F(UploadTab, ConnectRefusesMissingSettingsAndAFolderThatCannotBeEntered)
{
    // With no FTP settings, Connect shows the missing-settings message and stays unchecked.
    dialogs.expectMessage("FTP server settings are missing");
    trigger(*window, "ActionConnect");
    EXPECT_FALSE(Action("ActionConnect")->isChecked());
    EXPECT_EQ(dialogs.pending(), 0u);

    StartServer({}, "no/such/folder");
    BuildSite();
    // The folder cannot be entered, so the frame stays disconnected and Transfer stays disabled.
    dialogs.expectMessage("The remote folder \"no/such/folder\" cannot be entered");
    Connect();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_FALSE(frame->Connected());
    EXPECT_FALSE(Action("ActionConnect")->isChecked());
    EXPECT_EQ(Action("ActionConnect")->text(), "Connect");
    EXPECT_FALSE(Action("ActionTransfer")->isEnabled());
    // Called directly, past the disabled action, TransferFiles must still start nothing.
    frame->TransferFiles();
    EXPECT_FALSE(frame->Transferring());
    QDirIterator files(server->Root(), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << "nothing uploaded";

    // Without a password nothing is sent: the panel asks for none here.
    QSettings settings;
    ftp::TFtpSettings ftp = ftp::ReadFtpSettings(settings);
    ftp.Folder = "www";
    ftp.Password.clear();
    ftp::WriteFtpSettings(settings, ftp);
    // Counts the PASS commands before the attempt. The count must not grow, so an empty password
    // never reaches the server.
    const qsizetype logins = server->Commands().filter("PASS").size();
    dialogs.expectMessage("IdFTP.Password must be specified");
    Connect();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_FALSE(frame->Connected());
    EXPECT_EQ(server->Commands().filter("PASS").size(), logins);
}

TEST_F(UploadTab, AVerificationMismatchIsShownOnTheRowAndRecordsNoUploadTime)
{
    StartServer({"--hash", "XMD5", "--wrong-hash"});
    BuildSite();
    Connect();
    ASSERT_TRUE(frame->Connected());
    // A failed verification is reported once, at the end of the transfer. A second message would
    // be an unexpected prompt.
    dialogs.expectMessage("Verification failed");
    trigger(*window, "ActionTransfer");
    ASSERT_TRUE(waitUntil([&] { return !frame->Transferring(); }, 30000));
    EXPECT_EQ(dialogs.pending(), 0u);
    // No upload time is recorded when verification fails.
    EXPECT_TRUE(isZeroDateTime(dm->LastUploadTime()));
    int marked = 0;
    for (int row = 0; row < frame->Model().rowCount(); ++row) {
        if (frame->Model().Mismatched(row)) {
            ++marked;
            // The tooltip of each mismatched row states why it was refused.
            EXPECT_TRUE(frame->Model().index(row, 0).data(Qt::ToolTipRole).toString().contains("did not match"));
        }
    }
    // Empty files need no hash; every other one was refused.
    EXPECT_GE(marked, frame->RowCount() - 1);
    EXPECT_FALSE(QFileInfo::exists(server->RootPath("www/index.html")));
}

TEST_F(UploadTab, CancelStopsTheTransferAndF5InTheRemoteListRefreshes)
{
    // Throttling, together with a 3 << 20 = 3145728-byte file, keeps the transfer running long
    // enough to cancel it midway.
    StartServer({"--throttle", "262144"});
    WriteFile(dm->OutputFolder() + "download/big.zip", QByteArray(3 << 20, 'z'));
    BuildSite();
    Connect();
    ASSERT_TRUE(frame->Connected());

    // F5 in the focused remote list is the panel's Refresh, not the window's Connect.
    ASSERT_TRUE(waitUntil([&] { return !frame->Panel().Busy(); }));
    // The key goes to the remote list's details view, where the panel handles it instead of the
    // window's shortcut.
    QTest::keyClick(frame->Panel().List()->Details(), Qt::Key_F5);
    EXPECT_TRUE(frame->Panel().Busy()) << "listing again";
    ASSERT_TRUE(waitUntil([&] { return !frame->Panel().Busy(); }));
    EXPECT_TRUE(frame->Connected());
    EXPECT_TRUE(Action("ActionConnect")->isChecked());

    // The panel's own prompts come through the program's dialogs.
    dialogs.expectTextInput("New folder", QString::fromUtf8("Bilder & Fotos"));
    frame->Panel().NewFolder();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(server->RootPath(QString::fromUtf8("www/Bilder & Fotos"))).isDir(); }));
    ASSERT_TRUE(waitUntil([&] { return !frame->Panel().Busy(); }));

    trigger(*window, "ActionTransfer");
    // Waits until the current file has started to go up before cancelling.
    ASSERT_TRUE(waitUntil([&] { return frame->CurrentFileBar().value() > 0; }, 20000));
    QTest::mouseClick(&frame->CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !frame->Transferring(); }, 5000));
    EXPECT_TRUE(isZeroDateTime(dm->LastUploadTime()));
    // After the cancel, the large file is not found on the server.
    EXPECT_FALSE(QFileInfo::exists(server->RootPath("www/download/big.zip")));
}

TEST_F(UploadTab, ACertificateTheUserAcceptsIsRememberedAndEncryptsTheSession)
{
    // This server requires TLS. The settings are written here rather than through StartServer,
    // which starts the plain server.
    ProFtpServer tls(QString(), true);
    QDir(tls.Root()).mkpath("www");
    {
        QSettings settings;
        ftp::TFtpSettings ftp;
        ftp.Server = "127.0.0.1";
        ftp.Port = tls.Port();
        ftp.Login = FtpServerProcess::User();
        ftp.Password = FtpServerProcess::Password();
        ftp.Folder = "www";
        ftp.RequireTls = true;
        ftp::WriteFtpSettings(settings, ftp);
    }
    BuildSite();
    // Declined: not connected, nothing remembered.
    dialogs.expectQuestion("SHA-256 fingerprint", false);
    Connect();
    EXPECT_FALSE(frame->Connected());
    EXPECT_TRUE(QSettings().value("2.0/FTP/AcceptedCertificates").toStringList().isEmpty());

    dialogs.expectQuestion("SHA-256 fingerprint", true);
    Connect();
    ASSERT_TRUE(waitUntil([&] { return frame->Connected(); }));
    // Accepting stores exactly one certificate under this settings key.
    EXPECT_EQ(QSettings().value("2.0/FTP/AcceptedCertificates").toStringList().size(), 1);
    trigger(*window, "ActionTransfer");
    ASSERT_TRUE(waitUntil([&] { return !frame->Transferring(); }, 30000));
    EXPECT_EQ(ReadFile(tls.RootPath("www/index.html")), ReadFile(dm->OutputFolder() + "index.html"));
    EXPECT_FALSE(isZeroDateTime(dm->LastUploadTime()));

    // The next connect asks nothing.
    ASSERT_TRUE(waitUntil([&] { return !Action("ActionConnect")->isChecked(); }));
    // With the certificate stored, this connect asks nothing. A question here would be an
    // unexpected prompt and fail the test.
    Connect();
    EXPECT_TRUE(frame->Connected());
    EXPECT_EQ(dialogs.pending(), 0u);
}

class UploadTabInTheWindow : public UploadTab
{
protected:
    // Shows every registered tab, so the project tab and its commands are present.
    std::vector<app::TabDescriptor> Tabs() const override { return app::RegisteredTabs(); }
};

TEST_F(UploadTabInTheWindow, ATransferKeepsItsProjectAndAProjectSwitchClearsTheList)
{
    StartServer({"--throttle", "262144"});
    WriteFile(dm->OutputFolder() + "download/big.zip", QByteArray(3 << 20, 'z'));
    BuildSite();
    Connect();
    ASSERT_TRUE(frame->Connected());
    ASSERT_TRUE(waitUntil([&] { return !frame->Panel().Busy(); }));
    trigger(*window, "ActionTransfer");
    ASSERT_TRUE(frame->Transferring());

    QWidget *projects = window->findChild<QWidget *>("WebProjects");
    ASSERT_NE(projects, nullptr);
    window->tabControl().setCurrentWidget(projects);
    // The project tab and the project commands are disabled while a transfer runs, so the project
    // cannot change under it.
    EXPECT_FALSE(projects->isEnabled());
    for (const char *id : {"actBuild", "actPreview", "ActionAddWebProject", "DataSetNext2", "DataSetInsert2"})
        EXPECT_FALSE(Action(id)->isEnabled()) << id << " during the transfer";

    // Cancelling enables them again and keeps the upload list.
    frame->CancelTransfer();
    ASSERT_TRUE(waitUntil([&] { return !frame->Transferring(); }, 5000));
    EXPECT_TRUE(projects->isEnabled());
    EXPECT_TRUE(Action("DataSetNext2")->isEnabled());
    EXPECT_TRUE(Action("actBuild")->isEnabled());
    ASSERT_GT(frame->RowCount(), 0) << "a cancelled transfer keeps the list";

    // Another project: the list and the connection go, they were the first project's.
    dialogs.expectTextInput("Add Web Project", QString::fromUtf8("Zweite Seite & Co"));
    // Adding a project makes it the current one, which clears the list and drops the connection.
    trigger(*window, "ActionAddWebProject");
    ASSERT_TRUE(waitUntil([&] { return frame->RowCount() == 0; }));
    EXPECT_FALSE(frame->Connected());
    ASSERT_TRUE(waitUntil([&] { return !Action("ActionConnect")->isChecked(); }));
}

}
