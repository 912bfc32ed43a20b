// Backup and restore through the engine's service manager.

#include "datatest.h"
#include "db/maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::db;

namespace {

// Every row of the content tables as text, for comparing two databases.
QStringList contents(TDataMod &dm)
{
    QStringList rows;
    // Each content table is read sorted on its first two columns. Two databases with the same rows
    // then give equal lists whatever order the rows are stored in.
    for (const char *table : {"CMS_PROJECT", "CMS_PAGE", "CMS_COLLECTION", "CMS_DATA", "CMS_TEMPLATE", "CMS_SNIPPET",
                                 "CMS_COLLECTION_DATA", "CMS_COLLECTION_TEMPLATE"}) {
        auto q = dm.NewQuery(QStringLiteral("select * from %1 order by 1, 2").arg(QLatin1String(table)));
        q->open();
        while (q->next()) {
            QStringList values{QLatin1String(table)};
            // Every column is turned into text, and a null becomes a marker, so a null and an
            // empty string compare unequal. The table name leads each row, and the values are
            // joined by bars.
            for (int c = 0; c < q->columnCount(); ++c)
                values << (q->isNull(c) ? QStringLiteral("<null>") : q->asString(c));
            rows << values.join(u'|');
        }
    }
    return rows;
}

}

TEST_F(DataModuleTest, ABackupRestoresToTheSameRowsAndARestoreNeverReplacesAFile)
{
    // The text mixes non-ASCII characters and is repeated 3000 times. The round trip therefore
    // carries one large value as well as the seeded rows.
    db.exec("update cms_data set data_text = :t where data_id = 4", {{"t", QString("{\\rtf1 Grüße ✓}").repeated(3000)}});
    const QDateTime now(QDate(2026, 6, 1), QTime(14, 30, 15));
    const QString backupFile = dm().BackupDatabase(now);
    // The backup name is the database file name, then the given time as dashed date parts with the
    // time of day run together, then ".fbk". It is placed in the backup folder.
    EXPECT_EQ(backupFile, TDataMod::BackupFolder() + "test.fdb.2026-06-01-143015.fbk");
    EXPECT_EQ(messages.alerts, QStringList{"Database Backup: Backup complete. Backup file: test.fdb.2026-06-01-143015.fbk"});

    const QString restored = dm().RestoreDatabase(backupFile);
    // The restore writes beside the backup and appends ".fdb" to the backup's full name.
    EXPECT_EQ(restored, backupFile + ".fdb");
    EXPECT_EQ(messages.alerts.last(), "Database Restore: Restore complete. Restored file: test.fdb.2026-06-01-143015.fbk.fdb");
    {
        TDataMod copy(restored);
        copy.Connect();
        EXPECT_EQ(contents(copy), contents(dm()));
        // The ten rows are all the seeded content rows. An equal but empty pair of lists would
        // pass the line above, and this count rules that out.
        EXPECT_EQ(contents(copy).size(), 10);
    }

    // Clearing the messages here means the later empty check sees only what the refused restore
    // posted.
    messages.clear();
    {
        TDataMod copy(restored);
        copy.Connect();
        FbTransaction write(copy.IBDBCorvanta);
        copy.NewQuery("delete from cms_snippet", write)->execute();
        write.commit();
    }
    // A second restore onto an existing target must throw the engine's "already exists" error and
    // post no alert.
    try {
        dm().RestoreDatabase(backupFile);
        ADD_FAILURE() << "the target exists";
    } catch (const FbError &e) {
        EXPECT_TRUE(e.message().contains("already exists")) << e.what();
    }
    EXPECT_TRUE(messages.alerts.isEmpty());
    TDataMod copy(restored);
    copy.Connect();
    EXPECT_EQ(contents(copy).size(), 9) << "the restored file was left as it was";
}

TEST(Maintenance, EngineErrorsReachTheCaller)
{
    test::TempDir dir;
    const QString corrupt = dir.path("corrupt.fdb");
    {
        QFile f(corrupt);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(20000, 'x'));
    }
    // 20000 bytes of one letter form no database, so the engine's failure must surface as FbError
    // rather than a returned name.
    EXPECT_THROW(BackupDatabase(corrupt, dir.path("backup/"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), FbError);
    const QString notABackup = dir.path("notes.fbk");
    {
        QFile f(notABackup);
        f.open(QIODevice::WriteOnly);
        f.write("not a backup");
    }
    try {
        RestoreDatabase(notABackup);
        ADD_FAILURE() << "a file that is no backup cannot be restored";
    } catch (const FbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    // Only the file name part of the path goes into the backup name, followed by the time and the
    // suffix.
    EXPECT_EQ(BackupFileName("/a/b/Corvanta.fdb", QDateTime(QDate(2009, 6, 1), QTime(14, 30, 15))),
              "Corvanta.fdb.2009-06-01-143015.fbk");
}
