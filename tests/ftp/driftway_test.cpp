// The FTP panel offscreen against pyftpdlib: connect and listing, navigation, commands with
// their privileges, Open on files, the busy state, drops, keys and the log.
#include "ftpserver.h"

#include "ftp/widgets/kvdriftway.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <memory>

using namespace corvanta;
using namespace corvanta::ftp;
using namespace corvanta::test;

namespace {

// The panel's dialogs answered by the test; every prompt is recorded as "kind: text".
class Dialogs : public IDriftwayDialogs
{
public:
    // The prompt is recorded, the preset Input is handed back, and the query always counts as
    // accepted.
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool) override
    {
        Shown << QStringLiteral("input: %1 / %2").arg(caption, prompt);
        value = Input;
        return true;
    }
    void ShowErrorBox(const QString &text) override { Shown << QStringLiteral("error: ") + text; }
    // Returns Yes, which tests set to decline or accept each confirmation.
    bool Confirm(const QString &text) override
    {
        Shown << QStringLiteral("confirm: ") + text;
        return Yes;
    }
    // The chosen save path comes from SaveAs.
    QString SaveFileName(const QString &fileName, const QString &filter) override
    {
        Shown << QStringLiteral("save: %1 [%2]").arg(fileName, filter);
        return SaveAs;
    }
    QString ChooseFolder(const QString &caption) override
    {
        Shown << QStringLiteral("folder: ") + caption;
        return Folder;
    }

    // Prompts accumulate in order until a test clears them, so a test can check both the order and
    // the wording.
    QStringList Shown;
    QString Input;
    bool Yes = true;
    QString SaveAs;
    QString Folder;
};

// The first flag is wrapped in TFtpPrivileges so the chain of | builds a flags value holding all
// six privileges.
constexpr TFtpPrivileges kAll = TFtpPrivileges(cpAllowDelete) | cpAllowDownload | cpAllowNewFolder | cpAllowUpload
                               | cpAllowRename | cpSwitchTransferType;

class DriftwayTest : public ::testing::Test
{
protected:
    // The panel is a child of Window, which owns it. The window must be exposed so key and mouse
    // events reach the panel.
    void SetUp() override
    {
        Window.resize(700, 500);
        Panel = new TKvDriftway(&Window);
        Panel->SetDialogs(&Answers);
        Panel->SetFtpClientPrivileges(kAll);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    void Connect(const QStringList &options = {})
    {
        // A fresh server is started for each connect, with two root files of 2048 and 4 bytes and
        // a "docs" tree two levels deep.
        Server = std::make_unique<PyFtpServer>(options);
        WriteFile(Remote("index.html"), QByteArray(2048, 'h'));
        WriteFile(Remote("notes.txt"), "note");
        WriteFile(Remote("docs/a.txt"), "alpha");
        WriteFile(Remote("docs/sub/b.txt"), QByteArray(1500, 'b'));
        bool ok = false;
        QString message;
        // The result of the connect arrives by signal, and WaitIdle lets it come in before the
        // check.
        QObject::connect(Panel, &TKvDriftway::ConnectFinished, Panel, [&](bool success, const QString &text) {
            ok = success;
            message = text;
        });
        Panel->Connect(Settings());
        WaitIdle();
        ASSERT_TRUE(ok) << message.toStdString();
    }
    FtpConnectSettings Settings() const
    {
        FtpConnectSettings settings;
        settings.Host = QStringLiteral("127.0.0.1");
        // Without a server the port is 1.
        settings.Port = Server ? Server->Port() : 1;
        settings.Username = FtpServerProcess::User();
        settings.Password = FtpServerProcess::Password();
        settings.TimeoutMs = 5000;
        settings.RequireTls = false;
        return settings;
    }
    QString Remote(const QString &relative) const { return Server->RootPath(relative); }
    QString Local(const QString &relative) const { return Dir.path(relative); }
    // Counts server commands whose first word matches the verb, ignoring case, so "RETR
    // index.html" counts for "RETR".
    qsizetype CountCommands(const QString &verb) const
    {
        qsizetype n = 0;
        for (const QString &line : Server->Commands())
            n += line.section(u' ', 0, 0).compare(verb, Qt::CaseInsensitive) == 0;
        return n;
    }

    // Processes events in 5 ms steps until the condition holds or the limit passes. It reports no
    // failure itself.
    static void RunUntil(const std::function<bool()> &done, int limitMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limitMs)
            QTest::qWait(5);
    }
    // Lets the panel's requests run to their end.
    void WaitIdle(int limitMs = 10000)
    {
        // A panel still busy at the limit fails the test here, rather than leaving a later check
        // to fail without a reason.
        RunUntil([this] { return !Panel->Busy(); }, limitMs);
        ASSERT_FALSE(Panel->Busy()) << "the panel is still busy after " << limitMs << " ms";
    }

    QStringList Rows() const
    {
        QStringList names;
        for (int r = 0; r < Panel->List()->Model()->rowCount(); ++r)
            names << Panel->List()->Model()->item(r, 0)->text();
        return names;
    }
    // The rows as "first | the others sorted": the server lists in its own order.
    std::string Listing() const
    {
        // For rows "..", "sub" and "a.txt" the result is ".. | a.txt, sub". An empty list gives an
        // empty string.
        QStringList rows = Rows();
        if (rows.isEmpty())
            return {};
        const QString first = rows.takeFirst();
        rows.sort();
        return (first + QStringLiteral(" | ") + rows.join(QStringLiteral(", "))).toStdString();
    }
    void Select(const QStringList &names)
    {
        // Any earlier selection is cleared, and each named row is then selected whole. A name not
        // in the list fails at once.
        QItemSelectionModel *selection = Panel->List()->Details()->selectionModel();
        selection->clearSelection();
        const QStringList rows = Rows();
        for (const QString &name : names) {
            ASSERT_TRUE(rows.contains(name)) << name.toStdString();
            selection->select(Panel->List()->Model()->index(int(rows.indexOf(name)), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Types a name into the open in-place editor and lets the rename run.
    void EditTo(const QString &name)
    {
        QTreeView *view = Panel->List()->Details();
        // The open in-place editor is found as the view's QLineEdit child.
        auto *editor = view->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes its editor from its event loop.
        RunUntil([view] { return view->findChild<QLineEdit *>() == nullptr; });
        WaitIdle();
    }
    // Each line of the panel's log window, in order.
    QStringList LogLines() const { return Panel->LogWindow()->toPlainText().split(u'\n'); }
    bool Logged(const QString &line) const { return LogLines().contains(line); }
    void Trigger(TDriftwayCommand command)
    {
        // Triggering a disabled action would be a silent no-op, so the action must be enabled
        // first.
        ASSERT_TRUE(Panel->Action(command)->isEnabled()) << Panel->Action(command)->text().toStdString();
        Panel->Action(command)->trigger();
        WaitIdle();
    }

    // In this order, so that the panel says goodbye to a server that is still there.
    TempDir Dir;
    std::unique_ptr<PyFtpServer> Server;
    // Declared before Window, so these answers outlive the panel that holds a pointer to them.
    Dialogs Answers;
    QWidget Window;
    // Owned by Window. Set to nullptr once a test deletes the panel itself.
    TKvDriftway *Panel = nullptr;
};

}

TEST_F(DriftwayTest, ConnectListsTheFolderAndDisconnectClearsIt)
{
    int changed = 0;
    int disconnected = 0;
    QObject::connect(Panel, &TKvDriftway::Changed, Panel, [&] { ++changed; });
    QObject::connect(Panel, &TKvDriftway::Disconnected, Panel, [&] { ++disconnected; });
    // Before a connection there is nothing to refresh.
    EXPECT_FALSE(Panel->Action(dcRefresh)->isEnabled());

    Connect();
    EXPECT_TRUE(Panel->Connected());
    // The first listing emits Changed exactly once.
    EXPECT_EQ(changed, 1);
    // At the root there is no parent row; the server's order stands until the user sorts.
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_FALSE(Rows().contains(".."));
    EXPECT_EQ(Panel->DirectoryBox()->currentText(), "/");
    EXPECT_EQ(Panel->FtpHistory(), QStringList{"/"});
    EXPECT_TRUE(Logged("Transferring data for /"));
    // 2,052 bytes are the 2048-byte and 4-byte root files, and the one folder is "docs".
    EXPECT_TRUE(Logged("Transfer completed (2,052 bytes in 2 files and 1 directories)"));
    EXPECT_TRUE(Panel->Action(dcRefresh)->isEnabled());
    // With a single history entry there is nothing to go back to.
    EXPECT_FALSE(Panel->Action(dcBack)->isEnabled());

    Panel->Disconnect();
    WaitIdle();
    EXPECT_FALSE(Panel->Connected());
    EXPECT_EQ(disconnected, 1);
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Panel->FtpHistory().isEmpty());
    EXPECT_FALSE(Panel->Action(dcRefresh)->isEnabled());
    // Disconnect sends exactly one QUIT and clears the rows and the history.
    EXPECT_EQ(CountCommands("QUIT"), 1);
}

TEST_F(DriftwayTest, TheEndOfEachCommandFindsThePanelReadyForTheNext)
{
    // What a caller does on ConnectFinished or AfterChangeDir is not refused as busy.
    QObject::connect(Panel, &TKvDriftway::ConnectFinished, Panel, [this] { Panel->ChangeDirectory("docs"); });
    QObject::connect(Panel, &TKvDriftway::AfterChangeDir, Panel, [this] {
        if (Panel->CurrentDir() == u"/docs")
            Panel->ChangeDirectory("sub");
    });
    Connect();
    WaitIdle();
    EXPECT_EQ(Panel->CurrentDir(), "/docs/sub");
}

TEST_F(DriftwayTest, DestroyingAConnectedPanelSaysGoodbye)
{
    Connect();
    // QUIT is checked right after the delete, so the goodbye is sent before the destructor
    // returns.
    delete Panel;
    Panel = nullptr;
    EXPECT_EQ(Server->Commands().last(), "QUIT");
}

TEST_F(DriftwayTest, FailedConnectReportsWhyAndStaysDisconnected)
{
    // The server runs, but the wrong password makes the login fail.
    Server = std::make_unique<PyFtpServer>();
    FtpConnectSettings settings = Settings();
    settings.Password = QStringLiteral("wrong");
    // The optional shows whether ConnectFinished came at all, apart from its result.
    std::optional<std::pair<bool, QString>> result;
    QObject::connect(Panel, &TKvDriftway::ConnectFinished, Panel,
                     [&](bool ok, const QString &message) { result = {ok, message}; });
    Panel->Connect(settings);
    WaitIdle();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->first);
    EXPECT_FALSE(result->second.isEmpty());
    EXPECT_FALSE(Panel->Connected());
    EXPECT_FALSE(Panel->Action(dcRefresh)->isEnabled());
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(DriftwayTest, NavigationKeepsTheFolderWithoutAskingTheServerOnEveryClick)
{
    int changedDir = 0;
    QObject::connect(Panel, &TKvDriftway::AfterChangeDir, Panel, [&] { ++changedDir; });
    Connect();
    Select({"docs"});
    // For a folder the Open action is captioned "Open".
    EXPECT_EQ(Panel->Action(dcOpen)->text(), "Open");
    Trigger(dcOpen);
    EXPECT_EQ(changedDir, 1);
    EXPECT_EQ(Panel->CurrentDir(), "/docs");
    EXPECT_EQ(Panel->DirectoryBox()->currentText(), "/docs");
    EXPECT_EQ(Panel->FtpHistory(), (QStringList{"/", "/docs"}));
    // Inside a folder the parent row comes first, followed by the contents.
    EXPECT_EQ(Listing(), ".. | a.txt, sub");
    EXPECT_TRUE(Panel->Action(dcBack)->isEnabled());

    // Clicking around and updating the commands sends nothing.
    const qsizetype pwds = CountCommands("PWD");
    const qsizetype commands = Server->Commands().size();
    for (const QString &name : QStringList{"a.txt", "sub", "..", "a.txt"}) {
        Select({name});
        QTest::qWait(20);
    }
    EXPECT_EQ(CountCommands("PWD"), pwds);
    EXPECT_EQ(Server->Commands().size(), commands);

    // Up in the directory box goes back; Enter goes to the typed folder.
    QComboBox *box = Panel->DirectoryBox();
    // Up in the box goes back one step in the history.
    QTest::keyClick(box, Qt::Key_Up);
    WaitIdle();
    EXPECT_EQ(Panel->CurrentDir(), "/");
    box->setEditText(QStringLiteral("/docs/sub"));
    QTest::keyClick(box, Qt::Key_Return);
    WaitIdle();
    EXPECT_EQ(Panel->CurrentDir(), "/docs/sub");
    EXPECT_EQ(Listing(), ".. | b.txt");
    // Going back did not trim the history, and the typed folder is appended.
    EXPECT_EQ(Panel->FtpHistory(), (QStringList{"/", "/docs", "/docs/sub"}));

    // A folder that cannot be entered is an error; the box shows where the panel still is.
    box->setEditText(QStringLiteral("/nowhere"));
    QTest::keyClick(box, Qt::Key_Return);
    WaitIdle();
    EXPECT_TRUE(Logged("Could not change to directory /nowhere"));
    EXPECT_EQ(box->currentText(), "/docs/sub");
    EXPECT_EQ(Listing(), ".. | b.txt");
}

TEST_F(DriftwayTest, ListingFailureIsShownAsAnErrorNotAsAnEmptyFolder)
{
    // With ShowErrorDialog set, a failure goes to an error box as well as to the log.
    Answers.Yes = true;
    Panel->FtpOptionsBehaviour.ShowErrorDialog = true;
    Connect();
    Panel->ChangeDirectory(QStringLiteral("docs"));
    WaitIdle();
    ASSERT_EQ(Panel->CurrentDir(), "/docs");
    // The folder is removed on the server after the panel entered it, so the next listing fails.
    ASSERT_TRUE(QDir(Remote("docs")).removeRecursively());

    // Only log lines written after this point are examined.
    const qsizetype lines = LogLines().size();
    Panel->Refresh();
    WaitIdle();
    const QStringList after = LogLines().mid(lines);
    ASSERT_FALSE(after.filter("Could not list /docs").isEmpty()) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.filter("Transfer completed").isEmpty()) << after.join(u'\n').toStdString();
    // One failure shows exactly one error box, and the rows end up empty while the log reports the
    // failure.
    EXPECT_EQ(Answers.Shown.filter("error: Could not list /docs").size(), 1);
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(DriftwayTest, F5InTheListRefreshesAndElsewhereReachesTheWindow)
{
    // A window-wide F5 shortcut shows whether the key escapes the panel.
    auto *connectAction = new QAction(&Window);
    connectAction->setShortcut(Qt::Key_F5);
    Window.addAction(connectAction);
    int windowF5 = 0;
    QObject::connect(connectAction, &QAction::triggered, &Window, [&] { ++windowF5; });
    Connect();
    Window.activateWindow();
    // Shortcuts reach only an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

    WriteFile(Remote("new.txt"), "new");
    Panel->List()->Details()->setFocus();
    // F5 in the file list refreshes, and "new.txt" appears. The window's shortcut must not fire as
    // well.
    QTest::keyClick(Panel->List()->Details(), Qt::Key_F5);
    WaitIdle();
    EXPECT_EQ(windowF5, 0);
    EXPECT_TRUE(Rows().contains("new.txt"));

    Panel->LogWindow()->setFocus();
    // Outside the list, F5 reaches the window's shortcut.
    QTest::keyClick(Panel->LogWindow(), Qt::Key_F5);
    EXPECT_EQ(windowF5, 1);
}

TEST_F(DriftwayTest, CommandsFollowPrivilegesAndSelection)
{
    Connect();
    Panel->ChangeDirectory(QStringLiteral("docs"));
    WaitIdle();
    // A second file allows a two-file selection.
    WriteFile(Remote("docs/c.txt"), "c");
    Panel->Refresh();
    WaitIdle();
    struct Case
    {
        TFtpPrivileges privileges;
        QStringList selection;
        // Open, Download, Delete, Rename, New folder, Refresh, Back as 0 and 1.
        const char *enabled;
        const char *openCaption;
    };
    const Case cases[] = {
        {{}, {"a.txt"}, "0000011", "Get File"},
        {{}, {"sub"}, "1000011", "Open"},
        {kAll, {"a.txt"}, "1011111", "Get File"},
        {kAll, {"sub"}, "1111111", "Open"},
        {kAll, {"a.txt", "c.txt"}, "0110111", "Get File"},
        {kAll, {"a.txt", "sub"}, "0110111", "Get File"},
        // The parent row opens (it goes up) but is neither deleted nor downloaded.
        {kAll, {".."}, "1000111", "Open"},
        {kAll, {"..", "a.txt"}, "0000111", "Get File"},
        {kAll, {}, "0000111", "Get File"},
        {TFtpPrivileges(cpAllowDelete), {"sub"}, "1010011", "Open"},
        {TFtpPrivileges(cpAllowRename), {"a.txt"}, "0001011", "Get File"},
    };
    for (const Case &c : cases) {
        Panel->SetFtpClientPrivileges(c.privileges);
        Select(c.selection);
        QString enabled;
        // dcOpen to dcBack must be consecutive values in the order the strings use.
        for (int command = dcOpen; command <= dcBack; ++command)
            enabled += Panel->Action(TDriftwayCommand(command))->isEnabled() ? u'1' : u'0';
        const std::string what = c.selection.join(u',').toStdString() + " with privileges "
            + std::to_string(c.privileges.toInt());
        EXPECT_EQ(enabled.toStdString(), c.enabled) << what;
        EXPECT_EQ(Panel->Action(dcOpen)->text().toStdString(), c.openCaption) << what;
        // The transfer-type menu is shown only with cpSwitchTransferType.
        EXPECT_EQ(Panel->TransferTypeMenu()->menuAction()->isVisible(), c.privileges.testFlag(cpSwitchTransferType)) << what;
    }

    // The Delete key with only the parent row selected asks nothing; with a file it asks.
    Panel->SetFtpClientPrivileges(kAll);
    Select({".."});
    // A selection of only the parent row gives Delete nothing to do, so no confirmation is asked.
    QTest::keyClick(Panel->List()->Details(), Qt::Key_Delete);
    WaitIdle();
    EXPECT_TRUE(Answers.Shown.isEmpty()) << Answers.Shown.join(u'\n').toStdString();
    // Declining leaves the file. The confirmation counts files and folders.
    Answers.Yes = false;
    Select({"a.txt"});
    QTest::keyClick(Panel->List()->Details(), Qt::Key_Delete);
    WaitIdle();
    EXPECT_EQ(Answers.Shown, QStringList{"confirm: Delete 1 files and 0 directories?"});
    EXPECT_TRUE(QFile::exists(Remote("docs/a.txt")));

    // Open on a file without the download privilege does nothing.
    Panel->SetFtpClientPrivileges({});
    Select({"a.txt"});
    Panel->OpenSelection();
    QTest::qWait(50);
    EXPECT_EQ(Answers.Shown.size(), 1);
}

TEST_F(DriftwayTest, OpenOnAFileReplacesALocalFileOnlyWithACompleteDownload)
{
    Connect();
    Select({"index.html"});
    int completed = 0;
    QObject::connect(Panel, &TKvDriftway::DownloadComplete, Panel, [&] { ++completed; });

    // A new local file.
    Answers.SaveAs = Local("new ü & <x>.html");
    Trigger(dcOpen);
    EXPECT_EQ(ReadFile(Local("new ü & <x>.html")), QByteArray(2048, 'h'));
    EXPECT_TRUE(Logged("File download complete for \"index.html\" (2048 bytes)"));
    EXPECT_TRUE(Answers.Shown.first().startsWith("save: index.html ["));
    // The save filter is built from the file's extension and ends with an all-files entry.
    EXPECT_TRUE(Answers.Shown.first().endsWith("(*.html);;All Files (*)]")) << Answers.Shown.first().toStdString();
    EXPECT_EQ(completed, 1);

    // An existing one: No leaves it and sends nothing, Yes replaces it.
    Answers.SaveAs = Local("page.html");
    WriteFile(Local("page.html"), "mine");
    Answers.Yes = false;
    const qsizetype retrs = CountCommands("RETR");
    Trigger(dcOpen);
    EXPECT_EQ(ReadFile(Local("page.html")), "mine");
    // When overwriting is declined, no RETR is sent.
    EXPECT_EQ(CountCommands("RETR"), retrs);
    EXPECT_TRUE(Answers.Shown.contains("confirm: Local file \"" + Local("page.html") + "\" already exists, overwrite?"));
    Answers.Yes = true;
    Trigger(dcOpen);
    EXPECT_EQ(ReadFile(Local("page.html")), QByteArray(2048, 'h'));

    // A failed download keeps the original and leaves nothing beside it.
    WriteFile(Local("page.html"), "mine");
    // With the remote file gone the download fails, and the local file keeps its old content.
    ASSERT_TRUE(QFile::remove(Remote("index.html")));
    Trigger(dcOpen);
    EXPECT_EQ(ReadFile(Local("page.html")), "mine");
    QDir local(Dir.path());
    // Hidden files are listed too, so any partial or temporary file left behind would show up
    // here.
    EXPECT_EQ(local.entryList(QDir::Files | QDir::Hidden).join(u',').toStdString(), "new ü & <x>.html,page.html");
    // Every download that was started reports its end, whether it succeeded or not.
    EXPECT_EQ(completed, 3);
}

TEST_F(DriftwayTest, BusyDuringATransferUntilCancelled)
{
    // The server option slows the transfer so the busy state lasts long enough to observe.
    Connect({"--throttle", "20000"});
    WriteFile(Remote("big.bin"), QByteArray(400000, 'x'));
    WriteFile(Local("big.bin"), "mine");
    Panel->Refresh();
    WaitIdle();
    QList<bool> busyChanges;
    QObject::connect(Panel, &TKvDriftway::BusyChanged, Panel, [&](bool busy) { busyChanges << busy; });
    qint64 progressMaximum = 0;
    QObject::connect(Panel, &TKvDriftway::FileProgress, Panel, [&](qint64, qint64 maximum) { progressMaximum = maximum; });

    Select({"big.bin"});
    Answers.SaveAs = Local("big.bin");
    Panel->Action(dcOpen)->trigger();
    // The checks start once RETR has been sent and the transfer is under way.
    RunUntil([&] { return CountCommands("RETR") == 1; });
    QTest::qWait(200);
    ASSERT_TRUE(Panel->Busy());
    RunUntil([&] { return progressMaximum != 0; }, 3000);
    // The progress maximum is the file's full size of 400000 bytes.
    EXPECT_EQ(progressMaximum, 400000);
    EXPECT_FALSE(Panel->List()->isEnabled());
    EXPECT_FALSE(Panel->DirectoryBox()->isEnabled());
    EXPECT_FALSE(Panel->acceptDrops());
    EXPECT_TRUE(Panel->CancelButton()->isVisible());
    // While busy, the list, the box, drops and every command are off, and only Cancel is shown.
    for (int command = dcOpen; command <= dcBack; ++command)
        EXPECT_FALSE(Panel->Action(TDriftwayCommand(command))->isEnabled()) << command;

    // Nothing more is sent while busy: the worker finishes only the download.
    int finished = 0;
    QObject::connect(&Panel->Worker(), &FtpWorker::Finished, Panel, [&] { ++finished; });
    const QStringList rows = Rows();
    // Requests made while busy are dropped. The rows stay as they were and the worker finishes
    // only once.
    Panel->Refresh();
    Panel->ChangeDirectory(QStringLiteral("docs"));
    Panel->MakeDirectory(QStringLiteral("x"));
    Panel->UploadFiles({Local("big.bin")});
    EXPECT_EQ(Rows(), rows);

    QElapsedTimer clock;
    clock.start();
    // Cancel must end the transfer within 2 seconds.
    QTest::mouseClick(Panel->CancelButton(), Qt::LeftButton);
    WaitIdle(3000);
    EXPECT_LT(clock.elapsed(), 2000);
    // Busy goes on once and off once.
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    EXPECT_EQ(finished, 1);
    // The cancelled download leaves the old local file and nothing beside it.
    EXPECT_EQ(ReadFile(Local("big.bin")), "mine");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
    EXPECT_FALSE(Panel->CancelButton()->isVisible());
    EXPECT_TRUE(Panel->List()->isEnabled());
    EXPECT_TRUE(Panel->acceptDrops());
    // Still connected and usable.
    Panel->Refresh();
    WaitIdle();
    EXPECT_TRUE(Panel->Connected());
    EXPECT_TRUE(Rows().contains("big.bin"));
}

TEST_F(DriftwayTest, DoubleClickOnTheParentRowGoesUp)
{
    Connect();
    Panel->ChangeDirectory(QStringLiteral("docs"));
    WaitIdle();
    QTreeView *view = Panel->List()->Details();
    Select({".."});
    const QRect parentRow = view->visualRect(Panel->List()->Model()->index(0, 0));
    int clicks = 0;
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [&] { ++clicks; });
    // A double click is a click followed by its second press.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, parentRow.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, parentRow.center());
    WaitIdle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Panel->CurrentDir(), "/");
}

// Drops a mime payload onto the panel as the desktop would; true when it was taken.
static bool Drop(QWidget *target, QMimeData *data)
{
    // The drag enter is sent first. Only if it is accepted does the drop follow, and the result is
    // whether the drop was taken.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(DriftwayTest, DroppedLocalFilesAndFoldersAreUploadedAndOtherDropsRefused)
{
    // No drops before the first listing.
    EXPECT_FALSE(Panel->acceptDrops());
    Connect();
    int uploaded = 0;
    QObject::connect(Panel, &TKvDriftway::UploadComplete, Panel, [&] { ++uploaded; });
    WriteFile(Local("site/a.html"), "a");
    WriteFile(Local("site/img/b.png"), "b");
    WriteFile(Local("Ärger & <1>.txt"), "c");

    QMimeData files;
    // One drop of a folder and a file uploads both and reports completion once.
    files.setUrls({QUrl::fromLocalFile(Local("site")), QUrl::fromLocalFile(Local("Ärger & <1>.txt"))});
    EXPECT_TRUE(Drop(Panel, &files));
    WaitIdle();
    EXPECT_EQ(uploaded, 1);
    EXPECT_EQ(ReadFile(Remote("site/a.html")), "a");
    EXPECT_EQ(ReadFile(Remote("site/img/b.png")), "b");
    EXPECT_EQ(ReadFile(Remote("Ärger & <1>.txt")), "c");
    EXPECT_TRUE(Rows().contains("site"));
    EXPECT_TRUE(Rows().contains("Ärger & <1>.txt"));

    // A web address, plain text, or a mix with one remote item: refused with a reason.
    const qsizetype stores = CountCommands("STOR");
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/x.png"))});
    QMimeData text;
    text.setText(QStringLiteral("/etc/passwd"));
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(Local("site")), QUrl(QStringLiteral("ftp://example.org/y"))});
    // A web address, plain text and a mix with one remote address are each refused with the same
    // message.
    for (QMimeData *refused : {&web, &text, &mixed}) {
        Answers.Shown.clear();
        EXPECT_FALSE(Drop(Panel, refused));
        EXPECT_EQ(Answers.Shown, QStringList{"error: Only files and folders of this computer can be dropped here."});
    }
    WaitIdle();
    EXPECT_EQ(CountCommands("STOR"), stores);
    EXPECT_EQ(uploaded, 1);

    // Without the upload privilege the panel takes no drops at all.
    Panel->SetFtpClientPrivileges(kAll & ~TFtpPrivileges(cpAllowUpload));
    EXPECT_FALSE(Panel->acceptDrops());
    EXPECT_FALSE(Drop(Panel, &files));
}

TEST_F(DriftwayTest, DeleteRenameNewFolderAndDownloadWorkOnTheServer)
{
    Connect();

    // New folder: blanks send nothing; a name with what users type is created as typed.
    Answers.Input = QStringLiteral("   ");
    Trigger(dcNewFolder);
    EXPECT_EQ(CountCommands("MKD"), 0);
    // The name is created exactly as typed, symbols and emoji included.
    Answers.Input = QStringLiteral("Fotos & <Ü> 😀");
    Trigger(dcNewFolder);
    EXPECT_TRUE(QFileInfo(Remote("Fotos & <Ü> 😀")).isDir());
    EXPECT_TRUE(Rows().contains("Fotos & <Ü> 😀"));

    // Rename in place: the server's name and the row change together.
    Select({"notes.txt"});
    // Rename opens the in-place editor, and the server's name and the row change together.
    Trigger(dcRename);
    EditTo(QStringLiteral("read me.md"));
    EXPECT_TRUE(QFile::exists(Remote("read me.md")));
    EXPECT_FALSE(QFile::exists(Remote("notes.txt")));
    EXPECT_TRUE(Rows().contains("read me.md"));
    // A rename the server refuses keeps the row's name and says so.
    Select({"index.html"});
    Trigger(dcRename);
    // The server refuses a name in a folder that does not exist. The row keeps "index.html" and
    // the log says why.
    EditTo(QStringLiteral("nowhere/index.html"));
    EXPECT_TRUE(Rows().contains("index.html"));
    EXPECT_FALSE(LogLines().filter("Could not rename \"index.html\"").isEmpty());

    // Download of a folder tree after its confirmation.
    Select({"docs"});
    Answers.Folder = Local("down");
    QDir().mkpath(Local("down"));
    Answers.Shown.clear();
    // A folder is chosen first, then confirmed. 3 KB comes from 5 bytes counted as 1 KB and 1500
    // bytes as 2 KB, over "docs" and "sub".
    Trigger(dcDownload);
    EXPECT_EQ(Answers.Shown, (QStringList{"folder: Choose", "confirm: Download 3 KB in 2 files and 2 directories?"}));
    EXPECT_EQ(ReadFile(Local("down/docs/a.txt")), "alpha");
    EXPECT_EQ(ReadFile(Local("down/docs/sub/b.txt")), QByteArray(1500, 'b'));

    // Delete of a tree: No keeps it; Yes removes it and lists again. The engine's debug lines
    // show only at the debug level.
    Answers.Yes = false;
    // Declining keeps the tree. The same confirmation appears again on the second try.
    Trigger(dcDelete);
    EXPECT_TRUE(QFileInfo(Remote("docs/sub/b.txt")).exists());
    Answers.Yes = true;
    // Debug level makes the engine's per-file "Delete" lines visible in the panel's log.
    Panel->SetLogLevel(logDebug);
    Trigger(dcDelete);
    EXPECT_FALSE(QFileInfo::exists(Remote("docs")));
    EXPECT_FALSE(Rows().contains("docs"));
    EXPECT_TRUE(Logged("Delete /docs/sub/b.txt"));
    EXPECT_EQ(Answers.Shown.filter("confirm: Delete 2 files and 2 directories?").size(), 2);
}

TEST_F(DriftwayTest, LogShowsLinesAtThePanelsLevelAndOwnLinesAlways)
{
    // At error level, info lines such as the listing notice are dropped. The panel's own lines and
    // errors still appear.
    Panel->SetLogLevel(logError);
    Connect();
    EXPECT_FALSE(Logged("Transferring data for /"));
    Panel->AppendLog(QStringLiteral("Upload of 3 files & <more>"));
    EXPECT_EQ(LogLines().last(), "Upload of 3 files & <more>");
    Panel->ChangeDirectory(QStringLiteral("/nowhere"));
    WaitIdle();
    EXPECT_EQ(LogLines().last(), "Could not change to directory /nowhere");
    // At info level again, the listing summary is written.
    Panel->SetLogLevel(logInfo);
    Panel->Refresh();
    WaitIdle();
    EXPECT_TRUE(Logged("Transfer completed (2,052 bytes in 2 files and 1 directories)"));
}

TEST_F(DriftwayTest, LargeFolderArrivesWholeAndADisconnectMeanwhileLeavesNoRows)
{
    QByteArray listing;
    // 2500 fake entries of 10 bytes each make 25,000 bytes in the summary.
    for (int i = 0; i < 2500; ++i)
        listing += "type=file;size=10;modify=20260102120000; f" + QByteArray::number(i) + ".txt\r\n";
    WriteFile(Local("listing.txt"), listing);
    Connect({"--fake-listing", "/docs", Local("listing.txt")});
    int changed = 0;
    QList<bool> busyChanges;
    QObject::connect(Panel, &TKvDriftway::Changed, Panel, [&] { ++changed; });
    QObject::connect(Panel, &TKvDriftway::BusyChanged, Panel, [&](bool busy) { busyChanges << busy; });

    Panel->ChangeDirectory(QStringLiteral("docs"));
    WaitIdle();
    // 2501 rows are the parent row plus the 2500 files.
    EXPECT_EQ(Rows().size(), 2501);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    const QStringList summary = LogLines().filter("Transfer completed");
    EXPECT_EQ(summary.last(), "Transfer completed (25,000 bytes in 2500 files and 0 directories)");

    // The rows go in over several turns; a disconnect between them ends the filling, so no
    // rows of the old listing come back after the list was cleared.
    QMetaObject::Connection once = QObject::connect(
        Panel->List()->Model(), &QAbstractItemModel::rowsInserted, Panel, [&] {
            if (Panel->List()->Model()->rowCount() == 1001) {
                QObject::disconnect(once);
                Panel->Disconnect();
            }
        });
    Panel->Refresh();
    WaitIdle();
    EXPECT_FALSE(Panel->Connected());
    // The short wait lets any queued filling turn run, and the rows must stay empty.
    QTest::qWait(50);
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(DriftwayTest, AServerThatGoesAwayDisconnectsThePanel)
{
    Connect();
    int disconnected = 0;
    QObject::connect(Panel, &TKvDriftway::Disconnected, Panel, [&] { ++disconnected; });
    // Stopping the server makes the next refresh find the connection lost and disconnect the
    // panel.
    Server.reset();
    Panel->Refresh();
    WaitIdle();
    EXPECT_FALSE(Panel->Connected());
    EXPECT_EQ(disconnected, 1);
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Logged("The connection to the server was lost."));
    EXPECT_FALSE(Panel->Action(dcRefresh)->isEnabled());
}

TEST_F(DriftwayTest, ViewOptionsAndTransferType)
{
    Connect();
    TOptionsView options;
    options.ShowLogWindow = false;
    options.ShowRemoteDirectory = false;
    // With date and type removed, columns 2 and 3 are hidden while column 1 stays.
    options.VisibleColumns.remove(vcDate);
    options.VisibleColumns.remove(vcType);
    Panel->SetFtpOptionsView(options);
    EXPECT_FALSE(Panel->LogWindow()->isVisible());
    EXPECT_FALSE(Panel->DirectoryBox()->isVisible());
    EXPECT_FALSE(Panel->List()->Details()->isColumnHidden(1));
    EXPECT_TRUE(Panel->List()->Details()->isColumnHidden(2));
    EXPECT_TRUE(Panel->List()->Details()->isColumnHidden(3));
    // Default options show the log window and the directory box again.
    Panel->SetFtpOptionsView(TOptionsView());
    EXPECT_TRUE(Panel->LogWindow()->isVisible());
    EXPECT_TRUE(Panel->DirectoryBox()->isVisible());

    // ASCII and Binary from the menu: TYPE goes out at once, the item follows.
    const QList<QAction *> types = Panel->TransferTypeMenu()->actions();
    ASSERT_EQ(types.size(), 2);
    EXPECT_TRUE(types[1]->isChecked());
    types[0]->trigger();
    WaitIdle();
    EXPECT_TRUE(types[0]->isChecked());
    EXPECT_EQ(CountCommands("TYPE"), 2); // the login's TYPE I, then TYPE A
    EXPECT_EQ(Server->Commands().last(), "TYPE A");
    EXPECT_EQ(LogLines().last(), "Transfer type set to ASCII");
    types[1]->trigger();
    WaitIdle();
    EXPECT_EQ(Server->Commands().last(), "TYPE I");
    EXPECT_EQ(LogLines().last(), "Transfer type set to Binary");
}
