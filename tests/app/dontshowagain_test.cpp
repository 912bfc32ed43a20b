// The don't-show-again confirmations of the database commands: asked until an OK is remembered;
// a Cancel is never remembered.

#include "app/alert.h"
#include "app/dontshowagain.h"
#include "app/tabregistry.h"
#include "app/settings.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace corvanta;
using namespace corvanta::test;

namespace {

using DontShowAgain = GuiTest;

TEST_F(DontShowAgain, OnlyAnOkWithTheBoxTickedIsRemembered)
{
    struct Case
    {
        bool ok;
        bool tick;
        bool askedAgain;
    };
    for (const Case &c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}, Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "ok " << c.ok << ", tick " << c.tick);
        QSettings settings;
        settings.remove("2.0/DSA");
        dialogs.expectDontShowAgain("the folder", c.ok, c.tick);
        EXPECT_EQ(app::ConfirmDontShowAgain(dialogs, settings, app::DsaBackup, "Saved in the folder"), c.ok);
        if (c.askedAgain)
            dialogs.expectDontShowAgain("the folder", true, false);
        EXPECT_TRUE(app::ConfirmDontShowAgain(dialogs, settings, app::DsaBackup, "Saved in the folder"));
        EXPECT_EQ(dialogs.pending(), 0u);
        EXPECT_EQ(settings.value("2.0/DSA/DSABackup/DSA_State").toBool(), !c.askedAgain);
        EXPECT_EQ(settings.value("2.0/DSA/DSABackup/LastResult").toInt(), c.askedAgain ? 0 : 1);
        EXPECT_FALSE(settings.contains("2.0/DSA/DSARestore/DSA_State")); // each entry on its own
    }
}

TEST_F(DontShowAgain, ARememberedCancelFromAnOlderVersionIsAskedAgain)
{
    QSettings settings;
    settings.setValue("2.0/DSA/DSARestore/DSA_State", true);
    settings.setValue("2.0/DSA/DSARestore/LastResult", 2);
    dialogs.expectDontShowAgain("restored", false, false);
    EXPECT_FALSE(app::ConfirmDontShowAgain(dialogs, settings, app::DsaRestore, "will be restored"));
}

}

namespace {

// The Database menu's commands through the window: a Cancel writes nothing, an OK backs up, and
// the backup restores into a new file beside it; both end with their notification.
TEST_F(DontShowAgain, BackupAndRestoreCommandsRunOnlyAfterOk)
{
    auto dm = openSample();
    auto window = showWindow(*dm, app::RegisteredTabs()); // the tabs hand the data module's notices to the window
    const QDir backups(db::TDataMod::BackupFolder());

    dialogs.expectDontShowAgain("Corvanta.fdb' will be saved in the folder", false, false);
    trigger(*window, "ActionBackup");
    EXPECT_TRUE(backups.entryList({"*.fbk"}, QDir::Files).isEmpty());

    dialogs.expectDontShowAgain("will be saved in the folder", true, false);
    trigger(*window, "ActionBackup");
    const QStringList made = backups.entryList({"*.fbk"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].startsWith("Corvanta.fdb.")) << made[0].toStdString();

    const QString backupFile = backups.filePath(made[0]);
    dialogs.expectDontShowAgain("will be restored in the folder", true, false);
    dialogs.expectOpenFile("Restore database", backupFile);
    trigger(*window, "ActionRestore");
    EXPECT_TRUE(QFileInfo::exists(backupFile + ".fdb"));
    EXPECT_EQ(dialogs.pending(), 0u);

    QStringList headers;
    for (const app::AlertFrame *alert : window->alerts().alerts())
        headers << alert->header();
    EXPECT_TRUE(headers.contains("Database Backup")) << headers.join(", ").toStdString();
    EXPECT_TRUE(headers.contains("Database Restore")) << headers.join(", ").toStdString();
}

}
