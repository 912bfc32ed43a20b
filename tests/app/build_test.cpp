// Build, Preview and Open output folder from the window: the site is written off the UI thread,
// the notification follows, load errors are shown, the desktop opens the page or the folder.

#include "app/alert.h"
#include "app/commands.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace corvanta;
using namespace corvanta::test;

namespace {

using BuildCommands = GuiTest;

QStringList alertTexts(app::TMainForm &window)
{
    QStringList texts;
    for (const app::AlertFrame *alert : window.alerts().alerts())
        texts << alert->header() + ": " + alert->message();
    return texts;
}

TEST_F(BuildCommands, BuildWritesTheSiteAndRaisesTheNotification)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    const QString output = dm->OutputFolder();
    trigger(*window, "actBuild");
    EXPECT_TRUE(window->building());
    EXPECT_FALSE(window->commands()["actBuild"]->isEnabled());
    EXPECT_FALSE(window->commands()["actPreview"]->isEnabled());
    ASSERT_TRUE(waitForBuild(*window));
    EXPECT_TRUE(window->commands()["actBuild"]->isEnabled());
    for (const char *file : {"index.html", "about.html", "NEWS-atom.xml", "NEWS.rdf.xml"})
        EXPECT_TRUE(QFileInfo::exists(output + file)) << file;
    QFile index(output + "index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(index.readAll().contains("Corvanta 2.0 released"));
    EXPECT_EQ(alertTexts(*window), QStringList{"Corvanta Sample - Corvanta: Build complete"});
}

TEST_F(BuildCommands, PreviewOpensIndexHtmlAfterTheBuild)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    dialogs.expectOpenUrl(QUrl::fromLocalFile(dm->OutputFolder() + "index.html"));
    trigger(*window, "actPreview");
    ASSERT_TRUE(waitForBuild(*window));
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(alertTexts(*window), QStringList({"Corvanta Sample - Corvanta: Build complete",
                                                "Corvanta Sample - Corvanta: Launching web browser for index.html..."}));
}

TEST_F(BuildCommands, OpenOutputFolderBuildsAMissingFolderFirst)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    const QString output = dm->OutputFolder();
    QDir(output).removeRecursively();
    dialogs.expectMessage("Folder " + output + " does not exist. Click ok to build project now.");
    dialogs.expectOpenUrl(QUrl::fromLocalFile(output));
    trigger(*window, "ActOpenOutputFolder");
    ASSERT_TRUE(waitForBuild(*window));
    EXPECT_TRUE(QFileInfo::exists(output + "index.html"));
    EXPECT_EQ(dialogs.pending(), 0u);

    // Now that it exists it opens at once; a desktop without a handler gets a message.
    dialogs.expectOpenUrl(QUrl::fromLocalFile(output), false);
    dialogs.expectMessage("Could not open " + output);
    trigger(*window, "ActOpenOutputFolder");
    EXPECT_FALSE(window->building());
}

TEST_F(BuildCommands, ABuildFromAnIncompleteLoadShowsTheLoadErrors)
{
    auto dm = openSample();
    // An item of another project as a member of the sample's collection NEWS: load step 6 fails.
    db::FbTransaction write(dm->IBDBCorvanta);
    for (const char *sql : {"insert into CMS_PROJECT (PROJECT_ID, PROJECT_NAME) values (900, 'Other')",
                            "insert into CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) values (901, 900, 'foreign')",
                            "insert into CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) "
                            "select COLLECTION_ID, 901 from CMS_COLLECTION where COLLECTION_CODE = 'NEWS'"})
        dm->NewQuery(sql, write)->execute();
    write.commit();
    auto window = showWindow(*dm);
    dialogs.expectMessage("Build complete, but parts of the project could not be read");
    trigger(*window, "actBuild");
    ASSERT_TRUE(waitForBuild(*window));
    ASSERT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(dialogs.shown().last().contains("Part6 ")) << dialogs.shown().last().toStdString();
    EXPECT_EQ(alertTexts(*window), QStringList{"Corvanta Sample - Corvanta: Build complete"});
}

TEST_F(BuildCommands, AFailedBuildShowsItsErrorAndNoNotification)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    // The output folder's place is taken by a file.
    const QString output = dm->OutputFolder();
    QDir(output).removeRecursively();
    QFile blocker(output.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.expectMessage("Cannot create the output folder");
    trigger(*window, "actBuild");
    ASSERT_TRUE(waitForBuild(*window));
    EXPECT_TRUE(alertTexts(*window).isEmpty());
    EXPECT_TRUE(window->commands()["actBuild"]->isEnabled());
}

}
