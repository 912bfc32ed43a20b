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
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool) override
    {
        Shown << QStringLiteral("input: %1 / %2").arg(caption, prompt);
        value = Input;
        return true;
    }
    void ShowErrorBox(const QString &text) override { Shown << QStringLiteral("error: ") + text; }
    bool Confirm(const QString &text) override
    {
        Shown << QStringLiteral("confirm: ") + text;
        return Yes;
    }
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

    QStringList Shown;
    QString Input;
    bool Yes = true;
    QString SaveAs;
    QString Folder;
};

constexpr TFtpPrivileges kAll = TFtpPrivileges(cpAllowDelete) | cpAllowDownload | cpAllowNewFolder | cpAllowUpload
                               | cpAllowRename | cpSwitchTransferType;

class DriftwayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Window.resize(700, 500);
        Panel = new TKvDriftway(&Window);
        Panel->SetDialogs(&Answers);
        Panel->SetFtpClientPrivileges(kAll);
        Window.show();
    }

    void Connect(const QStringList &options = {})
    {
        Server = std::make_unique<PyFtpServer>(options);
        WriteFile(Remote("index.html"), QByteArray(2048, 'h'));
        WriteFile(Remote("notes.txt"), "note");
        WriteFile(Remote("docs/a.txt"), "alpha");
        WriteFile(Remote("docs/sub/b.txt"), QByteArray(1500, 'b'));
        bool ok = false;
        QString message;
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
        settings.Port = Server ? Server->Port() : 1;
        settings.Username = FtpServerProcess::User();
        settings.Password = FtpServerProcess::Password();
        settings.TimeoutMs = 5000;
        settings.RequireTls = false;
        return settings;
    }
    QString Remote(const QString &relative) const { return Server->RootPath(relative); }
    QString Local(const QString &relative) const { return Dir.path(relative); }
    qsizetype CountCommands(const QString &verb) const
    {
        qsizetype n = 0;
        for (const QString &line : Server->Commands())
            n += line.section(u' ', 0, 0).compare(verb, Qt::CaseInsensitive) == 0;
        return n;
    }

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
        QStringList rows = Rows();
        if (rows.isEmpty())
            return {};
        const QString first = rows.takeFirst();
        rows.sort();
        return (first + QStringLiteral(" | ") + rows.join(QStringLiteral(", "))).toStdString();
    }
    void Select(const QStringList &names)
    {
        QItemSelectionModel *selection = Panel->List()->Details()->selectionModel();
        selection->clearSelection();
        const QStringList rows = Rows();
        for (const QString &name : names) {
            ASSERT_TRUE(rows.contains(name)) << name.toStdString();
            selection->select(Panel->List()->Model()->index(int(rows.indexOf(name)), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QStringList LogLines() const { return Panel->LogWindow()->toPlainText().split(u'\n'); }
    bool Logged(const QString &line) const { return LogLines().contains(line); }
    void Trigger(TDriftwayCommand command)
    {
        ASSERT_TRUE(Panel->Action(command)->isEnabled()) << Panel->Action(command)->text().toStdString();
        Panel->Action(command)->trigger();
        WaitIdle();
    }

    // In this order, so that the panel says goodbye to a server that is still there.
    TempDir Dir;
    std::unique_ptr<PyFtpServer> Server;
    Dialogs Answers;
    QWidget Window;
    TKvDriftway *Panel = nullptr;
};

}

TEST_F(DriftwayTest, ConnectListsTheFolderAndDisconnectClearsIt)
{
    int changed = 0;
    int disconnected = 0;
    QObject::connect(Panel, &TKvDriftway::Changed, Panel, [&] { ++changed; });
    QObject::connect(Panel, &TKvDriftway::Disconnected, Panel, [&] { ++disconnected; });
    EXPECT_FALSE(Panel->Action(dcRefresh)->isEnabled());

    Connect();
    EXPECT_TRUE(Panel->Connected());
    EXPECT_EQ(changed, 1);
    // At the root there is no parent row; the server's order stands until the user sorts.
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_FALSE(Rows().contains(".."));
    EXPECT_EQ(Panel->DirectoryBox()->currentText(), "/");
    EXPECT_EQ(Panel->FtpHistory(), QStringList{"/"});
    EXPECT_TRUE(Logged("Transferring data for /"));
    EXPECT_TRUE(Logged("Transfer completed (2,052 bytes in 2 files and 1 directories)"));
    EXPECT_TRUE(Panel->Action(dcRefresh)->isEnabled());
    EXPECT_FALSE(Panel->Action(dcBack)->isEnabled());

    Panel->Disconnect();
    WaitIdle();
    EXPECT_FALSE(Panel->Connected());
    EXPECT_EQ(disconnected, 1);
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Panel->FtpHistory().isEmpty());
    EXPECT_FALSE(Panel->Action(dcRefresh)->isEnabled());
    EXPECT_EQ(CountCommands("QUIT"), 1);
}

TEST_F(DriftwayTest, FailedConnectReportsWhyAndStaysDisconnected)
{
    Server = std::make_unique<PyFtpServer>();
    FtpConnectSettings settings = Settings();
    settings.Password = QStringLiteral("wrong");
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
    EXPECT_EQ(Panel->Action(dcOpen)->text(), "Open");
    Trigger(dcOpen);
    EXPECT_EQ(changedDir, 1);
    EXPECT_EQ(Panel->CurrentDir(), "/docs");
    EXPECT_EQ(Panel->DirectoryBox()->currentText(), "/docs");
    EXPECT_EQ(Panel->FtpHistory(), (QStringList{"/", "/docs"}));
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
    QTest::keyClick(box, Qt::Key_Up);
    WaitIdle();
    EXPECT_EQ(Panel->CurrentDir(), "/");
    box->setEditText(QStringLiteral("/docs/sub"));
    QTest::keyClick(box, Qt::Key_Return);
    WaitIdle();
    EXPECT_EQ(Panel->CurrentDir(), "/docs/sub");
    EXPECT_EQ(Listing(), ".. | b.txt");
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
    Answers.Yes = true;
    Panel->FtpOptionsBehaviour.ShowErrorDialog = true;
    Connect();
    Panel->ChangeDirectory(QStringLiteral("docs"));
    WaitIdle();
    ASSERT_EQ(Panel->CurrentDir(), "/docs");
    ASSERT_TRUE(QDir(Remote("docs")).removeRecursively());

    const qsizetype lines = LogLines().size();
    Panel->Refresh();
    WaitIdle();
    const QStringList after = LogLines().mid(lines);
    ASSERT_FALSE(after.filter("Could not list /docs").isEmpty()) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.filter("Transfer completed").isEmpty()) << after.join(u'\n').toStdString();
    EXPECT_EQ(Answers.Shown.filter("error: Could not list /docs").size(), 1);
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(DriftwayTest, F5InTheListRefreshesAndElsewhereReachesTheWindow)
{
    auto *connectAction = new QAction(&Window);
    connectAction->setShortcut(Qt::Key_F5);
    Window.addAction(connectAction);
    int windowF5 = 0;
    QObject::connect(connectAction, &QAction::triggered, &Window, [&] { ++windowF5; });
    Connect();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));

    WriteFile(Remote("new.txt"), "new");
    Panel->List()->Details()->setFocus();
    QTest::keyClick(Panel->List()->Details(), Qt::Key_F5);
    WaitIdle();
    EXPECT_EQ(windowF5, 0);
    EXPECT_TRUE(Rows().contains("new.txt"));

    Panel->LogWindow()->setFocus();
    QTest::keyClick(Panel->LogWindow(), Qt::Key_F5);
    EXPECT_EQ(windowF5, 1);
}
