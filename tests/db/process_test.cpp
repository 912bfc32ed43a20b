// Several processes on one database file: saved work survives a killed process, two processes
// write and read at once, and a file held exclusively elsewhere gives a plain message.

#include "common/testdb.h"
#include "db/schema.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace corvanta;
using namespace corvanta::db;
using corvanta::test::CountRows;
using corvanta::test::TestDatabase;

namespace {

// Counts only the rows the child program inserts, whose names begin with "Child ".
const QString childRows = QStringLiteral("select count(*) from cms_project where project_name starting with 'Child '");

}

TEST(Processes, WorkSavedBeforeAKillSurvivesIt)
{
    TestDatabase db;
    QProcess child;
    // The child program gets the database path and further arguments. The test relies only on it
    // printing one line starting with "saved " for each row it has stored.
    child.start(DB_CHILD, {db.path(), "1000", "25", "wait"});
    ASSERT_TRUE(child.waitForStarted());
    int saved = 0;
    // Each wait allows up to 20 seconds for output. The loop ends at 25 saved lines, or as soon as
    // a wait times out.
    while (saved < 25 && child.waitForReadyRead(20000)) {
        while (child.canReadLine())
            saved += child.readLine().startsWith("saved ") ? 1 : 0;
    }
    ASSERT_EQ(saved, 25) << child.readAllStandardError().toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The parent's connection is renewed before counting, after the child process has died.
    db.reconnect();
    EXPECT_EQ(CountRows(db.dm(), childRows), 25);
}

TEST(Processes, TwoProcessesWriteAndReadOneFileAtOnce)
{
    TestDatabase db;
    QProcess child;
    child.start(DB_CHILD, {db.path(), "2000", "150"});
    ASSERT_TRUE(child.waitForStarted());
    int seenWhileRunning = 0;
    // The parent inserts 150 rows with ids 5000 to 5149 while the child runs. After each insert it
    // records the highest count of child rows seen, so a nonzero maximum shows reads overlapped
    // the child's writes.
    for (int id = 5000; id < 5150; ++id) {
        db.exec("insert into cms_project (project_id, project_name) values (:id, 'Parent')", {{"id", id}});
        seenWhileRunning = std::max(seenWhileRunning, CountRows(db.dm(), childRows));
    }
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    // The child's output must hold one "saved " line per row, 150 in all, matching the count read
    // afterwards.
    EXPECT_EQ(child.readAllStandardOutput().count("saved "), 150);
    EXPECT_GT(seenWhileRunning, 0) << "the parent saw none of the child's rows while both ran";
    EXPECT_EQ(CountRows(db.dm(), childRows), 150);
    EXPECT_EQ(CountRows(db.dm(), "select count(*) from cms_project where project_name = 'Parent'"), 150);
}

TEST(Processes, AFileHeldExclusivelyElsewhereGivesAPlainMessage)
{
    test::TempDir dir;
    const QString path = dir.path("held.fdb");
    CreateDatabase(path);
    // The holder keeps the new database file open exclusively. If it fails to take hold, its own
    // errors explain why.
    test::ExclusiveHolder isql(path);
    ASSERT_TRUE(isql.holding()) << isql.errors().toStdString();

    TDataMod dm(path);
    try {
        dm.Connect();
        ADD_FAILURE() << "the file is held by isql-fb";
    } catch (const FbError &e) {
        // The expected message embeds the full path, so it is compared as a whole string.
        EXPECT_EQ(e.message().toStdString(),
                  ("The database " + path + " is in use by another program. Close it and try again.").toStdString());
    }
    // The same TDataMod connects after the release, which shows a failed Connect leaves it usable.
    ASSERT_TRUE(isql.release());
    EXPECT_NO_THROW(dm.Connect()) << "the file is free again";
}
