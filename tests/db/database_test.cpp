/*
 * Tests the database layer against a throwaway database: the schema's tables, generator and delete
 * rules, the id generator, the query wrapper's parameter binding and value conversions, connection
 * errors, database creation and transaction isolation. Each test builds its own TestDatabase,
 * fills it through exec or the FillProject helper, then checks results with CountRows or with a
 * query opened through the data module. Queries opened without a transaction only read. Writes go
 * through an FbTransaction that must be committed, and reconnect shows that values come from the
 * file rather than from memory.
 */
#include "common/datetime.h"
#include "common/testdb.h"
#include "datatest.h"
#include "db/schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::db;
using corvanta::test::TempDir;
using corvanta::test::CountRows;
using corvanta::test::TestDatabase;

namespace {

// SHA-1 over the whole file content, used to show that a failed connect left the corrupt file
// unchanged byte for byte.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// FillProject's rows and a link from item 4 to item 7.
void fillProject(TestDatabase &db)
{
    test::FillProject(db);
    // Collection 3 is on both sides and item 4 is linked to item 7, so the deletion tests have one
    // row in cms_data_data to lose.
    db.exec("insert into cms_data_data (fk_collection_id_master, fk_data_id_master, "
            "fk_collection_id_detail, fk_data_id_detail) values (3, 4, 3, 7)");
}

}

TEST(Schema, CreatesAllTablesAndTheGenerator)
{
    TestDatabase db;
    for (const QString &table : schemaTables())
        EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from " + table), 0) << table.toStdString();
    EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from rdb$generators where rdb$generator_name = 'GEN_CMS_ID'"), 1);
}

TEST(Schema, DeletingAProjectRemovesAllItsRows)
{
    TestDatabase db;
    fillProject(db);
    // FillProject puts every row under project 1, so an empty table everywhere afterwards shows
    // the deletion reaches each table.
    db.exec("delete from cms_project where project_id = 1");
    for (const QString &table : schemaTables())
        EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from " + table), 0) << table.toStdString();
}

TEST(Schema, DeletingAPageClearsHomePageReferences)
{
    TestDatabase db;
    fillProject(db);
    db.exec("delete from cms_page where page_id = 2");
    // Page 2 was the home page of both project 1 and collection 3. Each keeps its row with the
    // reference cleared, so each count is 1.
    EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_project where fk_page_id is null"), 1);
    EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_collection where fk_page_id is null"), 1);
}

TEST(Schema, DeletingARecordRemovesItsMembershipsLinksAndTemplates)
{
    const struct
    {
        const char *deletion;
        int memberships, collectionTemplates, links;
    } cases[] = {
        {"delete from cms_data where data_id = 7", 1, 1, 0},
        {"delete from cms_data where data_id = 4", 1, 1, 0},
        {"delete from cms_template where template_id = 5", 2, 0, 1},
        {"delete from cms_collection where collection_id = 3", 0, 0, 0},
    };
    // Traced for item 7: its membership goes (2 to 1), and so does the link from 4 to 7 (1 to 0),
    // while the template row stays (1). Deleting template 5 keeps both memberships and the link
    // but empties cms_collection_template. Deleting collection 3 empties all three.
    for (const auto &c : cases) {
        // A new database for each case, since each deletion changes the rows the next case would
        // start from.
        TestDatabase db;
        fillProject(db);
        db.exec(c.deletion);
        EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_collection_data"), c.memberships) << c.deletion;
        EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_collection_template"), c.collectionTemplates) << c.deletion;
        EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_data_data"), c.links) << c.deletion;
    }
}

TEST(Schema, RefusesRowsWithoutTheirRequiredColumnsOrOwner)
{
    TestDatabase db;
    // The first insert lacks page_name, and the second names project 99, which does not exist. The
    // database refuses both.
    EXPECT_THROW(db.exec("insert into cms_page (page_id, fk_project_id) values (1, 99)"), FbError);
    EXPECT_THROW(db.exec("insert into cms_page (page_id, fk_project_id, page_name) values (1, 99, 'x')"), FbError);
}

TEST(NextId, DrawsOneIdPerCallAndNeverReusesOne)
{
    TestDatabase db;
    const int first = db.dm().NextId();
    EXPECT_EQ(db.dm().NextId(), first + 1);
    db.dm().IBTransaction1.rollback(); // increments survive a rollback
    EXPECT_EQ(db.dm().NextId(), first + 2);
    // Values keep counting after a new connection too, so an id is never handed out twice.
    db.reconnect();
    EXPECT_EQ(db.dm().NextId(), first + 3);
}

TEST(Query, RoundTripsTextsBlobsDatesAndNulls)
{
    TestDatabase db;
    const QString name = QStringLiteral("Zürich – 東京 ✓");
    const QString body = QString(QStringLiteral("{\\rtf1 ÿ€ ")).repeated(20000); // several blob segments
    // Milliseconds are part of the value, so a round trip that kept only seconds would fail.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 800));
    // Writes need their own transaction. The insert's named parameters are bound by name without
    // the colon.
    FbTransaction write(db.dm().IBDBCorvanta);
    auto insert = db.dm().NewQuery(
        "insert into cms_project (project_id, project_name, project_description, ftp_last_upload) "
        "values (:id, :name, :body, :when)", write);
    insert->setParam("id", 1);
    insert->setParam("name", name);
    insert->setParam("body", body);
    insert->setParam("when", when);
    insert->execute();
    // Committed before reconnect; a transaction left uncommitted rolls back, as the transaction
    // test shows.
    write.commit();
    // Only the key is given, so every other column of project 2 is null for the null checks below.
    db.exec("insert into cms_project (project_id) values (2)");
    db.reconnect();

    auto q = db.dm().NewQuery("select * from cms_project where project_id = :id");
    q->setParam("id", 1);
    q->open();
    ASSERT_TRUE(q->next());
    // Column names are matched regardless of case: project_name and PROJECT_DESCRIPTION both
    // resolve.
    EXPECT_EQ(q->asString("project_name"), name);
    EXPECT_EQ(q->asString("PROJECT_DESCRIPTION"), body);
    EXPECT_EQ(q->asDateTime("FTP_LAST_UPLOAD"), when);
    EXPECT_FALSE(q->next());

    q->setSql("select * from cms_project where project_id = :id");
    q->setParam("id", 2);
    q->open();
    ASSERT_TRUE(q->next());
    // A null reads as isNull, as 0 from asInt, as an empty QString from asString and as the zero
    // date-time from asDateTime.
    EXPECT_TRUE(q->isNull("FK_PAGE_ID"));
    EXPECT_EQ(q->asInt("FK_PAGE_ID"), 0);
    EXPECT_EQ(q->asString("PROJECT_NAME"), QString());
    EXPECT_EQ(q->asString("PROJECT_DESCRIPTION"), QString());
    EXPECT_TRUE(isZeroDateTime(q->asDateTime("FTP_LAST_UPLOAD")));
}

// Whatever zone the process runs in: a time that Central Europe and North America skip, and
// values carrying a zone, are stored with the fields they show.
TEST(Query, DateTimesKeepTheirWallClockFields)
{
    TestDatabase db;
    const QDateTime values[] = {
        QDateTime(QDate(2024, 3, 31), QTime(2, 30)),
        QDateTime(QDate(2024, 3, 10), QTime(2, 15, 0, 120)),
        QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2026, 1, 2), QTime(0, 30), QTimeZone("Asia/Kolkata")),
    };
    // Ids 1 to 4 follow the array order, so ordering by project_id reads the values back in the
    // same order.
    int id = 1;
    for (const QDateTime &value : values)
        db.exec("insert into cms_project (project_id, ftp_last_upload) values (:id, :when)", {{"id", id++}, {"when", value}});
    db.reconnect();

    auto q = db.dm().NewQuery("select ftp_last_upload from cms_project order by project_id");
    q->open();
    for (const QDateTime &value : values) {
        ASSERT_TRUE(q->next());
        // Read by column position. Only the date and time fields are compared, so a dropped zone
        // does not count, but a shifted hour would.
        const QDateTime stored = q->asDateTime(0);
        EXPECT_EQ(stored.date(), value.date()) << value.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(stored.time(), value.time()) << value.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(Query, ReportsMisuseWithClearErrors)
{
    TestDatabase db;
    auto q = db.dm().NewQuery("select * from cms_project where project_id = :id");
    try {
        // Opening with :id never bound must throw, and the message names the parameter as :ID.
        q->open();
        FAIL() << "a parameter without a value must be refused";
    } catch (const FbError &e) {
        EXPECT_TRUE(e.message().contains(":ID")) << e.what();
    }
    db.exec("insert into cms_project (project_id) values (1)");
    q->setParam("id", 1);
    q->open();
    ASSERT_TRUE(q->next());
    // Asking for an unknown column throws instead of returning an empty value.
    EXPECT_THROW(q->asString("NO_SUCH_COLUMN"), FbError);

    FbTransaction write(db.dm().IBDBCorvanta);
    auto tooLong = db.dm().NewQuery("update cms_project set project_name = :n", write);
    // 129 characters, longer than the column. The database reports a string truncation, which the
    // message must carry.
    tooLong->setParam("n", QString(129, u'x'));
    try {
        tooLong->execute();
        FAIL() << "a text longer than its column must be refused";
    } catch (const FbError &e) {
        EXPECT_TRUE(e.message().contains("truncation")) << e.what();
    }
}

TEST(DataMod, FoldersFollowThePlatformFolders)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // All three database paths sit under the generic data folder with the same fixed sub-path, and
    // each folder ends in a slash.
    EXPECT_EQ(TDataMod::DataFolder(), data + "/Tessivon/Corvanta/2.0/");
    EXPECT_EQ(TDataMod::DatabaseFile(), data + "/Tessivon/Corvanta/2.0/Corvanta.fdb");
    EXPECT_EQ(TDataMod::BackupFolder(), data + "/Tessivon/Corvanta/2.0/backup/");
    EXPECT_EQ(TDataMod::OutputFolderFor("My Site"), docs + "/Corvanta/2.0/My Site/");
    // An empty project name is put in as it stands, which leaves a double slash.
    EXPECT_EQ(TDataMod::OutputFolderFor(""), docs + "/Corvanta/2.0//");
    EXPECT_TRUE(data.startsWith(qEnvironmentVariable("HOME"))) << "tests must not touch the real home";
}

TEST(DataMod, CurrentProjectAndMarkUploaded)
{
    TestDatabase db;
    // With no project rows there is nothing to select, and the current id stays 0.
    EXPECT_FALSE(db.dm().SelectFirstProject());
    EXPECT_EQ(db.dm().CurrentProjectId(), 0);
    db.exec("insert into cms_project (project_id, project_name) values (5, 'Beta')");
    db.exec("insert into cms_project (project_id, project_name) values (6, 'Alpha')");
    ASSERT_TRUE(db.dm().SelectFirstProject());
    // Alpha (6) wins over Beta (5), so the first project is the first by name, not by id.
    EXPECT_EQ(db.dm().CurrentProjectId(), 6);
    EXPECT_EQ(db.dm().CurrentProjectName(), "Alpha");
    EXPECT_TRUE(db.dm().OutputFolder().endsWith("/Corvanta/2.0/Alpha/"));

    EXPECT_TRUE(isZeroDateTime(db.dm().LastUploadTime()));
    const QDateTime scanStarted(QDate(2026, 5, 6), QTime(7, 8, 9));
    // The stored time is exactly the one given, and only the current project's row gets it.
    db.dm().MarkUploaded(scanStarted);
    EXPECT_EQ(db.dm().LastUploadTime(), scanStarted);
    EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_project where ftp_last_upload is not null"), 1);

    // Server and login keep non-ASCII, a port and an ampersand as typed. The third value goes to
    // ftp_folder.
    db.dm().SetProjectFtp({QString::fromUtf8("ftp.bücher.example:2121"), "club & co", "www/"});
    EXPECT_EQ(db.dm().ProjectFtp().Server, QString::fromUtf8("ftp.bücher.example:2121"));
    EXPECT_EQ(db.dm().ProjectFtp().Login, "club & co");
    // Empty texts are stored as null. Project 5, never touched, still has a null folder.
    db.dm().SetProjectFtp({"", "", "www/"});
    EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_project where ftp_server is null and ftp_login is null "
                                 "and ftp_folder = 'www/' and project_id = 6"), 1);
    EXPECT_EQ(CountRows(db.dm(), "select count(*) as N from cms_project where ftp_folder is null"), 1);

    try {
        // An unknown id throws, and the message carries the id.
        db.dm().SelectProject(42);
        FAIL() << "an unknown project id must be refused";
    } catch (const FbError &e) {
        EXPECT_TRUE(e.message().contains("42"));
    }
}

TEST(DataMod, BadDatabaseFilesGiveClearErrorsAndStayUnchanged)
{
    TempDir dir;
    // Three cases: a path with no file, 20000 bytes of x that are no database, and a valid
    // database made by FbDatabase without the schema tables.
    const QString missing = dir.path("missing.fdb");
    const QString corrupt = dir.path("corrupt.fdb");
    const QString empty = dir.path("empty.fdb");
    {
        QFile f(corrupt);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(20000, 'x'));
    }
    {
        FbDatabase plain; // a valid database without our tables
        plain.setDatabaseName(empty);
        plain.create();
    }
    const QByteArray corruptHash = fileHash(corrupt);
    const struct
    {
        QString path;
        const char *expected;
    } cases[] = {
        {missing, "does not exist"},
        {corrupt, "Cannot open the database"},
        {empty, "CMS_PROJECT, CMS_PAGE"},
    };
    for (const auto &c : cases) {
        TDataMod dm(c.path);
        try {
            // Connect must throw in each case. The message holds the case's phrase and the path,
            // and for the empty database it lists the missing tables starting with CMS_PROJECT,
            // CMS_PAGE.
            dm.Connect();
            ADD_FAILURE() << "connecting to " << c.path.toStdString() << " must fail";
        } catch (const FbError &e) {
            EXPECT_TRUE(e.message().contains(c.expected)) << e.what();
            EXPECT_TRUE(e.message().contains(c.path)) << e.what();
        }
    }
    // A failed connect creates no file at a missing path and writes nothing to an existing one.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(fileHash(corrupt), corruptHash);
}

TEST(CreateDatabase, RefusesAnExistingFileAndLeavesItAlone)
{
    TempDir dir;
    const QString path = dir.path("existing.fdb");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("precious");
    }
    try {
        // An existing file at the path is refused, and its content stays as written.
        CreateDatabase(path);
        FAIL() << "an existing file must not be overwritten";
    } catch (const FbError &e) {
        EXPECT_TRUE(e.message().contains("already exists")) << e.what();
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), "precious");
}

TEST(CreateDatabase, CreatesMissingParentFolders)
{
    TempDir dir;
    const QString path = dir.path("a/b/c.fdb");
    // The folders a and b do not exist yet. Creation makes them, and the result opens with
    // Connect.
    CreateDatabase(path);
    TDataMod dm(path);
    EXPECT_NO_THROW(dm.Connect());
}

TEST(Transactions, CommitIsDurableAndAnUncommittedTransactionRollsBack)
{
    TestDatabase db;
    // A second data module on the same file stands for another program working on the database.
    TDataMod other(db.path());
    other.Connect();
    // This snapshot is begun before any insert, so it keeps seeing the database as it was at that
    // moment.
    FbTransaction snapshot(other.IBDBCorvanta, TransactionKind::Snapshot);
    EXPECT_EQ(CountRows(other, "select count(*) as N from cms_project"), 0);
    auto inSnapshot = other.NewQuery("select count(*) as N from cms_project", snapshot);
    inSnapshot->open();
    inSnapshot->next();
    EXPECT_EQ(inSnapshot->asInt("N"), 0);
    {
        FbTransaction dropped(db.dm().IBDBCorvanta);
        // The transaction leaves scope without commit, so row 1 is rolled back. The total count of
        // 1 below shows it never became visible.
        db.dm().NewQuery("insert into cms_project (project_id) values (1)", dropped)->execute();
    }
    {
        FbTransaction kept(db.dm().IBDBCorvanta);
        db.dm().NewQuery("insert into cms_project (project_id) values (2)", kept)->execute();
        kept.commit();
        EXPECT_FALSE(kept.active());
    }
    // The other connection's read transaction sees the commit at once; its snapshot does not.
    EXPECT_EQ(CountRows(other, "select count(*) as N from cms_project where project_id = 2"), 1);
    EXPECT_EQ(CountRows(other, "select count(*) as N from cms_project"), 1);
    inSnapshot->open();
    inSnapshot->next();
    EXPECT_EQ(inSnapshot->asInt("N"), 0);
    EXPECT_THROW(db.dm().NewQuery("delete from cms_project")->execute(), FbError) << "reads are read-only";
}

TEST(Query, BindsEachValueTypeAndNeverNarrowsSilently)
{
    TestDatabase db;
    // rdb$database has exactly one row, so each cast returns one typed value per parameter.
    auto q = db.dm().NewQuery("select cast(:big as bigint) as BIG, cast(:small as integer) as SMALL, "
                              "cast(:bytes as blob sub_type binary) as BYTES, cast(:text as varchar(20)) as TEXT, "
                              "cast(:none as integer) as NONE from rdb$database");
    // The explicit length of 9 keeps the leading zero byte, where a plain C string would end.
    const QByteArray bytes("\x00\xff\x01 zero", 9);
    q->setParam("big", qint64(5000000000));
    q->setParam("small", -7);
    q->setParam("bytes", bytes);
    q->setParam("text", QStringLiteral("a & <b> ✓"));
    q->setNull("none");
    q->open();
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->asInt64("BIG"), 5000000000);
    // 5000000000 does not fit in 32 bits, so asInt must throw rather than cut the value.
    EXPECT_THROW(q->asInt("BIG"), FbError);
    EXPECT_EQ(q->value("SMALL"), QVariant(-7));
    EXPECT_EQ(q->asBytes("BYTES"), bytes);
    EXPECT_EQ(q->value("BYTES"), QVariant(bytes));
    EXPECT_EQ(q->value("TEXT"), QVariant(QStringLiteral("a & <b> ✓")));
    EXPECT_TRUE(q->value("NONE").isNull());
    // Column lookup ignores case and counts from 0: TEXT is the fourth column, at index 3.
    EXPECT_EQ(q->columnIndex("text"), 3);

    // A fraction or a date given to an integer parameter throws instead of being rounded or
    // converted.
    EXPECT_THROW(q->setParam("small", 1.5), FbError);
    EXPECT_THROW(q->setParam("small", QDate(2026, 1, 1)), FbError);
    // The same text keeps the prepared statement and its values.
    q->setSql(q->sql());
    q->open();
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->asInt64("BIG"), 5000000000);
}
