/*
 * Sets up each GUI test and drives the real main window. The constructor points the per-user
 * folders at a fresh temporary folder, clears the settings, turns off startup tips and installs
 * the scripted dialogs into the application, and the destructor removes them again. openSample
 * answers the missing-database question so that the sample project is created. showWindow returns
 * only once the window is exposed and its tab control visible, and trigger refuses missing or
 * disabled commands.
 */
#include "guifixture.h"

#include "app/application.h"
#include "app/commands.h"
#include "app/settings.h"
#include "app/startup.h"
#include "db/corvantadm.h"

#include <QAction>
#include <QSettings>
#include <QTabWidget>

namespace corvanta::test {

GuiTest::GuiTest()
{
    PointUserFoldersAt(home.path());
    QSettings settings;
    settings.clear();
    settings.setValue(app::keys::ShowTipsOnStartup, false);
    static_cast<app::Application *>(qApp)->setDialogs(&dialogs);
}

GuiTest::~GuiTest()
{
    static_cast<app::Application *>(qApp)->setDialogs(nullptr);
}

std::unique_ptr<db::TDataMod> GuiTest::openSample()
{
    dialogs.expectChoice(QStringLiteral("does not exist"), 0);
    return app::OpenDataModule(dialogs, db::TDataMod::DatabaseFile());
}

std::unique_ptr<app::TMainForm> GuiTest::showWindow(db::TDataMod &dm, const std::vector<app::TabDescriptor> &tabs)
{
    auto window = std::make_unique<app::TMainForm>(dm, dialogs, tabs);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(waitUntil([&] { return window->tabControl().isVisible(); }));
    return window;
}

void GuiTest::trigger(app::TMainForm &window, const char *id)
{
    QAction *action = window.commands().find(id);
    ASSERT_NE(action, nullptr) << id;
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
}

bool GuiTest::waitForBuild(app::TMainForm &window)
{
    // Building can take longer than the default wait, so this waits up to a minute.
    return waitUntil([&] { return !window.building(); }, 60000);
}

}
