// Start-up: the data module of the start, the window on the sample project, the idle pass, the
// header, the window placement, the tips and the general error display.

#include "app/alert.h"
#include "app/application.h"
#include "app/headerstrip.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/tipofday.h"
#include "common/error.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

using namespace corvanta;
using namespace corvanta::test;

namespace {

using StartUp = GuiTest;

// The window is built directly rather than through showWindow, so its caption, header and hidden
// tab control can be checked before it is ever shown.
TEST_F(StartUp, TheSampleProjectOpensWithItsNameInTheCaption)
{
    auto dm = openSample();
    ASSERT_TRUE(dm);
    app::TMainForm window(*dm, dialogs, {});
    EXPECT_EQ(window.windowTitle(), "Corvanta");
    EXPECT_EQ(window.findChild<app::HeaderStrip *>()->text(), "Corvanta Personal Edition 2.0");
    EXPECT_FALSE(window.tabControl().isVisibleTo(&window)); // hidden until the first idle pass
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.tabControl().isVisible(); }));
    // Once the idle pass has run, the caption puts the current project's name in front of the
    // program name.
    EXPECT_EQ(window.windowTitle(), "Corvanta Sample - Corvanta");
}

TEST_F(StartUp, TheMissingDatabaseIsOfferedWithOrWithoutTheSample)
{
    struct Case
    {
        int button;
        bool created;
        QString caption;
    };
    // Each case answers the missing-database choice with one button. Button 0 creates the file
    // with the sample project. Button 1 creates it with a project of empty name, so the caption
    // starts with the separator. Button 2 creates nothing, and OpenDataModule returns null.
    for (const Case &c : {Case{0, true, "Corvanta Sample - Corvanta"}, Case{1, true, " - Corvanta"}, Case{2, false, ""}}) {
        SCOPED_TRACE(c.button);
        // Each case gets its own folder, so a file created by an earlier case is not found as
        // already existing.
        const QString file = home.path("db" + QString::number(c.button) + "/Corvanta.fdb");
        dialogs.expectChoice("does not exist", c.button);
        auto dm = app::OpenDataModule(dialogs, file);
        EXPECT_EQ(dm != nullptr, c.created);
        EXPECT_EQ(QFileInfo::exists(file), c.created);
        if (!dm)
            continue;
        auto window = showWindow(*dm);
        EXPECT_EQ(window->windowTitle(), c.caption);
    }
}

TEST_F(StartUp, ADatabaseThatCannotBeOpenedGivesTheEngineMessage)
{
    const QString file = home.path("broken.fdb");
    // The file exists but holds no database, so the engine's open fails and the missing-file
    // choice is not offered.
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a database");
    broken.close();
    dialogs.expectMessage("Cannot open the database " + file);
    EXPECT_EQ(app::OpenDataModule(dialogs, file), nullptr);
}

TEST_F(StartUp, TheIdlePassFollowsTheCurrentProject)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    // The project row is committed before SelectProject so that the data module can read it. Its
    // name holds non-ASCII and markup characters, which the caption must show as they are.
    db::FbTransaction write(dm->IBDBCorvanta);
    dm->NewQuery("insert into CMS_PROJECT (PROJECT_ID, PROJECT_NAME) values (1000, 'Zoë & <Co>')", write)->execute();
    write.commit();
    dm->SelectProject(1000);
    ASSERT_TRUE(waitUntil([&] { return window->windowTitle() == "Zoë & <Co> - Corvanta"; }));
}

TEST_F(StartUp, ThePlacementIsKeptBetweenRuns)
{
    auto dm = openSample();
    {
        auto window = showWindow(*dm);
        // This is the central area before any placement has been saved.
        EXPECT_EQ(window->centralWidget()->size(), QSize(888, 629));
        window->resize(700, 500);
        // Closing stores the geometry in QSettings. The end of the scope then destroys the window
        // before a second one is opened.
        window->close();
    }
    EXPECT_TRUE(QSettings().contains(app::keys::MainFormGeometry));
    auto again = showWindow(*dm);
    EXPECT_EQ(again->size(), QSize(700, 500));
}

TEST_F(StartUp, TheTipsComeAtFirstShowingUntilSwitchedOff)
{
    // With the key removed, the setting falls back to its default.
    QSettings().remove(app::keys::ShowTipsOnStartup); // on by default
    auto dm = openSample();
    dialogs.expectDialog("Tips and Tricks", [](QDialog &dialog) {
        // exec hands over the tips dialog itself, so the script can step through the tips and
        // clear the check box before accepting.
        auto &tips = static_cast<app::TTipDialog &>(dialog);
        EXPECT_EQ(tips.currentTip(), app::Tips()[0]);
        tips.nextTip();
        EXPECT_EQ(tips.currentTip(), app::Tips()[1]);
        EXPECT_TRUE(tips.showOnStartup());
        tips.findChild<QCheckBox *>()->setChecked(false);
        return int(QDialog::Accepted);
    });
    auto window = showWindow(*dm);
    // The tips appear after the window is shown, so the test waits until the scripted step has
    // been consumed.
    ASSERT_TRUE(waitUntil([&] { return dialogs.pending() == 0; }));
    EXPECT_FALSE(QSettings().value(app::keys::ShowTipsOnStartup).toBool());
    window.reset();
    // With the setting now off, a tips dialog here would be an unexpected prompt and would fail
    // the test.
    showWindow(*dm); // no tips expected now
}

TEST_F(StartUp, TheAboutBoxShowsTheBuildsVersion)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    dialogs.expectDialog("About Corvanta", [](QDialog &dialog) {
        EXPECT_EQ(dialog.findChild<QLabel *>("name")->text(), "Corvanta");
        EXPECT_EQ(dialog.findChild<QLabel *>("version")->text(), "Version " CORVANTA_VERSION);
        EXPECT_FALSE(dialog.findChild<QLabel *>("icon")->pixmap().isNull());
        EXPECT_EQ(dialog.size(), QSize(543, 346));
        return int(QDialog::Accepted);
    });
    // The About box arrives through exec, where the scripted step checks its labels, its icon and
    // its fixed size.
    trigger(*window, "ActionAbout");
}

TEST_F(StartUp, AnErrorInAnEventHandlerIsShownAndTheProgramGoesOn)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    dialogs.expectMessage("Something broke: <&>");
    // The exception is thrown from a queued slot, so it reaches the application's general handler,
    // which shows its text through the message dialog.
    QTimer::singleShot(0, window.get(), [] { throw Error("Something broke: <&>"); });
    ASSERT_TRUE(waitUntil([&] { return dialogs.pending() == 0; }));
    // Still working: a command runs after the error.
    dialogs.expectOpenUrl(QUrl("https://www.tessivon.com/corvanta/"));
    trigger(*window, "actHome");
}

TEST_F(StartUp, NotificationsShowTheHeaderAndTheMessageAndFade)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    // A 100 ms hold lets the notification fade well inside the 5000 ms wait below.
    window->alerts().setHoldTime(100);
    window->ShowAlert("Backup complete. Backup file: Corvanta.fdb.x.fbk", "Database Backup");
    const auto alerts = window->alerts().alerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->header(), "Database Backup");
    EXPECT_EQ(alerts[0]->message(), "Backup complete. Backup file: Corvanta.fdb.x.fbk");
    EXPECT_TRUE(alerts[0]->isVisible());
    // The notification is not modal, so no modal widget is active while it shows.
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(waitUntil([&] { return window->alerts().alerts().isEmpty(); }, 5000));
    EXPECT_FALSE(window->alerts().isVisible());
}

}
