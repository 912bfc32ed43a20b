// The command table: every command of the window with its caption, hint and shortcut, the
// menus built from it, unique shortcuts, the enabling rules and a tab registering its commands.

#include "app/commands.h"
#include "app/startup.h"
#include "app/tabregistry.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <set>

using namespace corvanta;
using namespace corvanta::test;

namespace {

using CommandTable = GuiTest;

// One row per command of the window. The id is the action's object name, the caption is compared
// with iconText() and menuText with text(). An empty shortcut means the command has none, and some
// rows expect an empty status tip.
struct Expected
{
    const char *id;
    const char *caption;
    const char *toolTip;
    const char *statusTip;
    QKeySequence shortcut;
    const char *menuText;
};

// Fifteen rows. The count check at the end of the first test fails when the window has a command
// that is not listed here, so every new command needs a row. Where the caption has no accelerator,
// the menu text gains one on its first letter ("Quit" becomes "&Quit"). A caption that already has
// one, as in "Cu&t", keeps it unchanged.
const Expected commands[] = {
    {"actQuit", "Quit", "Close the application", "Close the application", QKeySequence("Ctrl+Q"), "&Quit"},
    {"EditCopy1", "&Copy", "Copy", "Copy", QKeySequence("Ctrl+C"), "&Copy"},
    {"EditCut1", "Cu&t", "Cut", "Cut", QKeySequence("Ctrl+X"), "Cu&t"},
    {"EditPaste1", "&Paste", "Paste", "Paste", QKeySequence("Ctrl+V"), "&Paste"},
    {"actBuild", "Build", "Build project", "Build project", QKeySequence("Ctrl+F9"), "&Build"},
    {"actPreview", "Preview", "Build and Preview", "Build the project and show it in the web browser",
     QKeySequence("F9"), "&Preview"},
    {"ActOpenOutputFolder", "Open output folder", "Open output folder", "", {}, "&Open output folder"},
    {"actSettings", "Settings...", "Settings...", "Settings...", QKeySequence("Ctrl+T"), "&Settings..."},
    {"ActionDBFolder", "Open database folder", "Open database folder", "", {}, "&Open database folder"},
    {"ActionBackup", "Backup database ...", "Backup database ...", "", {}, "&Backup database ..."},
    {"ActionRestore", "Restore database ...", "Restore database ...", "", {}, "&Restore database ..."},
    {"Mail", "Send mail to Tessivon", "Send e-mail", "Send e-mail", {}, "&Send mail to Tessivon"},
    {"actHome", "Visit Corvanta home page", "Visit Tessivon home page", "Visit Tessivon home page", {},
     "&Visit Corvanta home page"},
    {"ActionCheckForUpdates", "Check for updates", "Check for updates", "", {}, "&Check for updates"},
    {"ActionAbout", "About Corvanta ...", "Display application informations", "Display application informations", {},
     "&About Corvanta ..."},
};

// Each row is looked up by id. SCOPED_TRACE names the failing command, and ASSERT_NE ends the test
// at the first missing one so the checks after it never touch a null action.
TEST_F(CommandTable, EveryCommandHasItsCaptionHintShortcutAndMenuEntry)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    for (const Expected &e : commands) {
        SCOPED_TRACE(e.id);
        QAction *action = window->commands().find(e.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->iconText(), e.caption);
        EXPECT_EQ(action->toolTip(), e.toolTip);
        EXPECT_EQ(action->statusTip(), e.statusTip);
        EXPECT_EQ(action->shortcut(), e.shortcut);
        EXPECT_EQ(action->text(), e.menuText);
        // A non-empty list of associated objects means the action was added to at least one
        // widget, such as its menu or the window, so it can actually be reached.
        EXPECT_FALSE(action->associatedObjects().isEmpty());
    }
    // The lookups above prove only that the listed commands exist. Comparing the sizes also rules
    // out extra commands.
    EXPECT_EQ(window->commands().all().size(), std::size(commands));
}

// Each menu-bar entry is flattened to "menu text: entry entry ...", with entries named by object
// name and separators written as "-". Order and separator placement are therefore part of the
// expectation.
TEST_F(CommandTable, TheMenusComeInTheirOrderWithTheirEntries)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    QStringList menus;
    for (QAction *menu : window->menuBar()->actions()) {
        QStringList entries;
        for (QAction *entry : menu->menu()->actions())
            entries << (entry->isSeparator() ? "-" : entry->objectName());
        menus << menu->text() + ": " + entries.join(' ');
    }
    EXPECT_EQ(menus, QStringList({"&File: actQuit", "&Edit: EditCopy1 EditCut1 EditPaste1",
                                  "&Project: actBuild actPreview ActOpenOutputFolder - actSettings",
                                  "D&atabase: ActionDBFolder - ActionBackup ActionRestore",
                                  "&Help: Mail actHome ActionCheckForUpdates - ActionAbout"}));
}

// Every QAction child of the window is checked, including ones with no shortcut, which are
// skipped. Shortcuts are compared as strings, so a second insert of the same string fails and
// reports which sequence is taken twice.
TEST_F(CommandTable, NoTwoCommandsShareAShortcut)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    std::set<QString> seen;
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->shortcut().isEmpty())
            continue;
        EXPECT_TRUE(seen.insert(action->shortcut().toString()).second)
            << action->shortcut().toString().toStdString() << " is taken twice";
    }
    // The table has seven shortcuts. The lower bound keeps the test from passing when the search
    // finds almost none.
    EXPECT_GE(seen.size(), 6u);
}

TEST_F(CommandTable, BuildCommandsNeedAProjectAndEditCommandsAnEditControl)
{
    // Choice 1 leaves the database empty, whereas the fixture's openSample answers 0 and gets the
    // sample project. Without a project the build commands must be disabled.
    dialogs.expectChoice("does not exist", 1); // an empty database: no project
    auto dm = app::OpenDataModule(dialogs, db::TDataMod::DatabaseFile());
    auto window = showWindow(*dm);
    for (const char *id : {"actBuild", "actPreview", "ActOpenOutputFolder"})
        EXPECT_FALSE(window->commands()[id]->isEnabled()) << id;
    // Nothing that can take text has focus yet, so Copy starts disabled.
    EXPECT_FALSE(window->commands()["EditCopy1"]->isEnabled());

    auto *edit = new QLineEdit(window.get());
    edit->show();
    edit->setFocus();
    // The Copy state follows focus only after the window updates its commands, so the test polls
    // instead of checking at once.
    ASSERT_TRUE(waitUntil([&] { return window->commands()["EditCopy1"]->isEnabled(); }));
    // Cut empties the selected field, and Paste brings back the same text from the clipboard. The
    // & in the text must come back unchanged.
    edit->setText("copied & pasted");
    edit->selectAll();
    trigger(*window, "EditCut1");
    EXPECT_EQ(edit->text(), "");
    trigger(*window, "EditPaste1");
    EXPECT_EQ(edit->text(), "copied & pasted");
}

// A tab as the content tabs' issues add them: a page and a command of its own.
class NoteTab : public app::ITab
{
public:
    // The constructor registers its command through the context with an id, a caption and a
    // callback that counts triggers. The command is in place before the window builds its menus.
    explicit NoteTab(app::TabContext &context) : m_page(new QLabel("notes"))
    {
        context.commands.add({"ActionChooseFile", "Choose file ...", "", {}, "", [this] { ++chosen; }});
    }
    QWidget *widget() override { return m_page; }
    void ProjectChanged() override { ++projectChanges; }
    // Both counters are inline statics, so they count over every NoteTab in the process and start
    // at zero.
    static inline int chosen = 0;
    static inline int projectChanges = 0;

private:
    QLabel *m_page;
};

TEST_F(CommandTable, ARegisteredTabGetsItsPageItsMenuEntryAndTheProjectChanges)
{
    auto dm = openSample();
    // The same string is both the tab's caption and the page's object name, as the checks below
    // expect. The factory builds the tab from the window's context.
    const app::TabDescriptor tab{"Notes", "Notes", "folder",
                                 [](app::TabContext &context) { return std::make_unique<NoteTab>(context); }};
    auto window = showWindow(*dm, {tab});
    ASSERT_EQ(window->tabControl().count(), 1);
    EXPECT_EQ(window->tabControl().tabText(0), "Notes");
    EXPECT_EQ(window->tabControl().widget(0)->objectName(), "Notes");
    // Showing the window with the sample project open calls ProjectChanged exactly once.
    EXPECT_EQ(NoteTab::projectChanges, 1);
    QAction *choose = window->commands()["ActionChooseFile"];
    // The registered caption "Choose file ..." gets an accelerator on its first letter, just as
    // the built-in commands do.
    EXPECT_EQ(choose->text(), "&Choose file ...");
    EXPECT_EQ(choose->associatedObjects().size(), 2); // the window and the "&Item" menu
    trigger(*window, "ActionChooseFile");
    EXPECT_EQ(NoteTab::chosen, 1);
}

// ParseHint splits "short|long|image" at the pipes. With no pipes, the long hint repeats the short
// one and the image is -1.
TEST(Hints, TheThreePartsOfAHint)
{
    const app::HintParts preview = app::ParseHint("Build and Preview|Build the project and show it in the web browser|1");
    EXPECT_EQ(preview.shortHint, "Build and Preview");
    EXPECT_EQ(preview.longHint, "Build the project and show it in the web browser");
    EXPECT_EQ(preview.image, 1);
    const app::HintParts plain = app::ParseHint("Copy");
    EXPECT_EQ(plain.shortHint, "Copy");
    EXPECT_EQ(plain.longHint, "Copy");
    EXPECT_EQ(plain.image, -1);
}

}
