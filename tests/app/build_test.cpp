// Build, Preview and Open output folder from the window: the site is written off the UI thread
// with its stages in the status bar and a Cancel, the notification follows, load errors are
// shown, the desktop opens the page or the folder.

#include "app/alert.h"
#include "app/commands.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>

using namespace corvanta;
using namespace corvanta::test;

namespace {

using BuildCommands = GuiTest;

// Alerts are listed in the order the alert list holds them, so tests compare the whole sequence,
// count included.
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
    // While the build runs, both Build and Preview are disabled; Build is enabled again once it
    // finishes.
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
    // Exactly one alert is expected, so any extra notice or error alert fails this check.
    EXPECT_EQ(alertTexts(*window), QStringList{"Corvanta Sample - Corvanta: Build complete"});
}

// Every file of a folder by name.
QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a temporary file left by an interrupted save would show up
    // in the comparison.
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
        files.insert(info.fileName(), file.readAll());
    }
    return files;
}

void setPageBodies(db::TDataMod &dm, const QString &body, db::FbTransaction &write)
{
    // The update runs in the caller's transaction and is only visible once the caller commits.
    auto update = dm.NewQuery(QStringLiteral("update CMS_PAGE set PAGE_BODY = :BODY where FK_PROJECT_ID = :PROJECT"), write);
    update->setParam(QStringLiteral("BODY"), body);
    update->setParam(QStringLiteral("PROJECT"), dm.CurrentProjectId());
    update->execute();
}

// Gives the current project `count` more pages, and then every page of it the same body.
void addPages(db::TDataMod &dm, int count, const QString &body)
{
    // The inserts and the body update share one transaction and are committed together at the end.
    db::FbTransaction write(dm.IBDBCorvanta);
    auto insert = dm.NewQuery(QStringLiteral("insert into CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE) "
                                             "values (:ID, :PROJECT, :NAME, :NAME)"),
                              write);
    for (int i = 0; i < count; ++i) {
        insert->setParam(QStringLiteral("ID"), 800000 + i);
        insert->setParam(QStringLiteral("PROJECT"), dm.CurrentProjectId());
        // The index is padded to four digits, so 7 gives "page0007.html". The same value is used
        // as both name and title.
        insert->setParam(QStringLiteral("NAME"), QStringLiteral("page%1.html").arg(i, 4, 10, QLatin1Char('0')));
        insert->execute();
    }
    setPageBodies(dm, body, write);
    write.commit();
}

TEST_F(BuildCommands, TheStatusBarShowsEveryStageUpToTheLast)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    auto &bar = *window->findChild<QProgressBar *>(QStringLiteral("buildProgress"));
    auto &stage = *window->findChild<QLabel *>(QStringLiteral("buildStage"));
    QList<int> values;
    QStringList stages;
    // The stage label is read each time the bar moves, so each recorded label belongs to the value
    // recorded with it.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) {
        values << value;
        stages << stage.text();
    });
    trigger(*window, "actBuild");
    EXPECT_TRUE(bar.isVisible());
    ASSERT_TRUE(waitForBuild(*window));
    // Five stages give six values, 0 through 5; the label shown at the final value is not
    // compared.
    EXPECT_EQ(values, QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(bar.maximum(), 5);
    ASSERT_EQ(stages.size(), 6);
    const char *expected[] = {"loading the project", "listing the files", "rendering the collections and feeds",
                              "rendering the pages", "saving the pages"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stages[i], QStringLiteral("Building Corvanta Sample: %1 ...").arg(QLatin1String(expected[i])));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(window->findChild<QPushButton *>(QStringLiteral("cancelBuild"))->isVisible());
}

TEST_F(BuildCommands, CancelStopsTheBuildWithANoticeAndEveryFileStaysWhole)
{
    auto dm = openSample();
    // Enough pages that the build is still saving them when Cancel arrives.
    constexpr int pages = 600;
    addPages(*dm, pages, QStringLiteral("<p>first</p>\n").repeated(200));
    auto window = showWindow(*dm);
    const QString output = dm->OutputFolder();
    trigger(*window, "actBuild");
    ASSERT_TRUE(waitForBuild(*window));
    // The first full build is the baseline that the cancelled and the final builds are compared
    // with.
    const QMap<QString, QByteArray> before = filesOf(output);
    // The sample's own pages and feeds come on top of the added pages, so there are more files
    // than added pages.
    ASSERT_GT(before.size(), pages);
    // The dialog count is recorded so that an error dialog from the cancelled build would show as
    // a difference.
    const qsizetype shownBefore = dialogs.shown().size();

    // Every page changes; Cancel as soon as the window shows that the pages are being saved.
    {
        db::FbTransaction write(dm->IBDBCorvanta);
        setPageBodies(*dm, QStringLiteral("<p>second</p>\n").repeated(200), write);
        write.commit();
    }
    auto &bar = *window->findChild<QProgressBar *>(QStringLiteral("buildProgress"));
    auto &cancel = *window->findChild<QPushButton *>(QStringLiteral("cancelBuild"));
    // Value 4 is reached when the stage label reads "saving the pages", so Cancel lands during the
    // save. The connection is removed after the build so that the next build runs to the end.
    const auto clickCancel = QObject::connect(&bar, &QProgressBar::valueChanged, &cancel, [&](int done) {
        if (done == 4)
            cancel.click();
    });
    trigger(*window, "actBuild");
    ASSERT_TRUE(waitForBuild(*window));
    QObject::disconnect(clickCancel);
    EXPECT_TRUE(alertTexts(*window).contains("Corvanta Sample - Corvanta: Build cancelled")) << alertTexts(*window).join(u'\n').toStdString();
    EXPECT_EQ(dialogs.shown().size(), shownBefore); // no error
    const QMap<QString, QByteArray> cancelled = filesOf(output);

    // Each page holds either its earlier content or all of its new content, and no other file
    // (no temporary one) is left behind.
    trigger(*window, "actBuild");
    ASSERT_TRUE(waitForBuild(*window));
    const QMap<QString, QByteArray> after = filesOf(output);
    // The cancelled build neither adds nor removes any file.
    EXPECT_EQ(cancelled.keys(), before.keys());
    EXPECT_EQ(after.keys(), before.keys());
    int rewritten = 0;
    for (const QString &name : before.keys()) {
        if (!name.endsWith(QLatin1String(".html")))
            continue;
        // Every HTML page differs between the first and last builds, because all bodies changed in
        // between.
        EXPECT_NE(before[name], after[name]) << name.toStdString();
        // A page matching neither version would mean a partly written file.
        EXPECT_TRUE(cancelled[name] == before[name] || cancelled[name] == after[name]) << name.toStdString();
        rewritten += cancelled[name] == after[name] ? 1 : 0;
    }
    // Fewer rewritten pages than added pages shows that the cancel actually cut the save short.
    EXPECT_LT(rewritten, pages);
}

TEST_F(BuildCommands, PreviewOpensIndexHtmlAfterTheBuild)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    // Preview is expected to build first and then open index.html in the output folder.
    dialogs.expectOpenUrl(QUrl::fromLocalFile(dm->OutputFolder() + "index.html"));
    trigger(*window, "actPreview");
    ASSERT_TRUE(waitForBuild(*window));
    EXPECT_EQ(dialogs.pending(), 0u);
    // The build notice comes before the browser notice.
    EXPECT_EQ(alertTexts(*window), QStringList({"Corvanta Sample - Corvanta: Build complete",
                                                "Corvanta Sample - Corvanta: Launching web browser for index.html..."}));
}

TEST_F(BuildCommands, OpenOutputFolderBuildsAMissingFolderFirst)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    const QString output = dm->OutputFolder();
    // Removing the folder makes the command ask before building it.
    QDir(output).removeRecursively();
    dialogs.expectMessage("Folder " + output + " does not exist. Click ok to build project now.");
    dialogs.expectOpenUrl(QUrl::fromLocalFile(output));
    trigger(*window, "ActOpenOutputFolder");
    ASSERT_TRUE(waitForBuild(*window));
    EXPECT_TRUE(QFileInfo::exists(output + "index.html"));
    EXPECT_EQ(dialogs.pending(), 0u);

    // Now that it exists it opens at once; a desktop without a handler gets a message.
    dialogs.expectOpenUrl(QUrl::fromLocalFile(output), false);
    // The second expected open reports failure, so this message must follow it.
    dialogs.expectMessage("Could not open " + output);
    trigger(*window, "ActOpenOutputFolder");
    // With the folder present, no build is started.
    EXPECT_FALSE(window->building());
}

TEST_F(BuildCommands, ABuildFromAnIncompleteLoadShowsTheLoadErrors)
{
    auto dm = openSample();
    // An item of another project as a member of the sample's collection NEWS: load step 6 fails.
    db::FbTransaction write(dm->IBDBCorvanta);
    // Project 900 and item 901 belong to another project; the last statement makes that item a
    // member of NEWS.
    for (const char *sql : {"insert into CMS_PROJECT (PROJECT_ID, PROJECT_NAME) values (900, 'Other')",
                            "insert into CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) values (901, 900, 'foreign')",
                            "insert into CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) "
                            "select COLLECTION_ID, 901 from CMS_COLLECTION where COLLECTION_CODE = 'NEWS'"})
        dm->NewQuery(sql, write)->execute();
    write.commit();
    auto window = showWindow(*dm);
    // The build still completes, but the user is told that the load was incomplete.
    dialogs.expectMessage("Build complete, but parts of the project could not be read");
    trigger(*window, "actBuild");
    ASSERT_TRUE(waitForBuild(*window));
    ASSERT_EQ(dialogs.pending(), 0u);
    // The message shown names the failed load step.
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
    // The output path ends in a separator; dropping it names a plain file at the folder's place,
    // so the folder cannot be created.
    QFile blocker(output.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.expectMessage("Cannot create the output folder");
    trigger(*window, "actBuild");
    ASSERT_TRUE(waitForBuild(*window));
    // A failed build raises no alert and leaves Build enabled for another try.
    EXPECT_TRUE(alertTexts(*window).isEmpty());
    EXPECT_TRUE(window->commands()["actBuild"]->isEnabled());
}

}
