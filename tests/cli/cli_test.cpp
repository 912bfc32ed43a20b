/*
 * Runs the command-line tool as a child process through cli() and checks its exit codes and
 * printed text for init-db, check, build, backup and restore, and for a database file held by
 * another program. Some tests also open the created database directly through TDataMod and a
 * builder's web factory to inspect the loaded project, and the build test runs xmllint and python3
 * on the generated files. Each test works inside its own TempDir. Later steps need init-db to have
 * succeeded, which is why those calls are ASSERTs and stop the test on failure.
 */
#include "common/tempdir.h"
#include "common/testdb.h"
#include "clirun.h"
#include "db/corvantadm.h"
#include "site/buildproject.h"
#include "site/corvantabuilder.h"
#include "site/u_factory.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace corvanta;
using corvanta::test::TempDir;
using corvanta::test::cli;
using corvanta::test::CliRun;

namespace {

// Collects each item's Data.Name in list order, so comparing the result with a QStringList checks
// the order too; an empty list gives an empty result.
QStringList names(const QList<site::TWebItem *> &items)
{
    QStringList result;
    for (const site::TWebItem *i : items)
        result << i->Data.Name;
    return result;
}

}

TEST(CliInitDb, CreatesTheSampleProjectWhichLoadsCompletely)
{
    TempDir dir;
    const QString path = dir.path("sample.fdb");
    // --sample fills the new database with the sample project, and the tool must echo the database
    // path on stdout.
    const CliRun init = cli({"init-db", "--database", path, "--sample"});
    ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(path));

    const CliRun check = cli({"check", "--database", path, "--project", "Corvanta Sample"});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    // The exact count line pins the whole sample content, so any change to the sample data must
    // update this string.
    EXPECT_TRUE(check.out.contains("2 pages, 3 collections, 7 items, 5 templates, 4 snippets, 2 linking items"))
        << check.out.toStdString();

    // Opens the same file in-process. SelectFirstProject must succeed before PrepareBuilder, and
    // Load must run before HomePage, Collections or Templates are read.
    db::TDataMod dm(path);
    dm.Connect();
    ASSERT_TRUE(dm.SelectFirstProject());
    site::TCorvantaBuilder builder;
    site::PrepareBuilder(builder, dm);
    auto &f = *builder.GetWebFactory();
    f.Load();
    EXPECT_EQ(f.HomePage->FileName, "index.html");
    site::TWebCollection *news = nullptr;
    // The NEWS collection is found by Code; if none matches, news stays nullptr and the ASSERT
    // stops the test before it is dereferenced.
    for (site::TWebCollection *c : *f.Collections) {
        if (c->Code == "NEWS")
            news = c;
    }
    ASSERT_NE(news, nullptr);
    // The expected order is part of the check, since names() keeps the collection's item order.
    EXPECT_EQ(names(news->Items), (QStringList{"Corvanta 2.0 released", "News feeds for everyone", "Welcome"}));
    EXPECT_NE(f.Templates->FindByName("%DOCS_LINKS%"), nullptr);
    EXPECT_NE(f.Templates->FindByName("ATOM"), nullptr);
    // The link between NEWS and its first item must carry two entries in its first group; this
    // indexes Groups[0] without a size check.
    EXPECT_EQ(f.FindLink(news, news->Items[0])->Groups[0]->Entries.size(), 2);
    bool sawFile = false;
    // Every item with an attached file must point at an existing file under the output folder's
    // download/ subfolder. sawFile keeps the loop from passing when no item has a file at all.
    for (site::TWebItem *item : *f.Items) {
        if (!item->Data.FileData.FileName.isEmpty()) {
            sawFile = true;
            EXPECT_TRUE(QFileInfo(item->Data.FileData.FileName).isFile());
            EXPECT_TRUE(item->Data.FileData.FileName.startsWith(dm.OutputFolder() + "download/"));
        }
    }
    EXPECT_TRUE(sawFile);
}

TEST(CliInitDb, RefusesAnExistingDatabaseAndBadArguments)
{
    TempDir dir;
    const QString path = dir.path("existing.fdb");
    ASSERT_EQ(cli({"init-db", "--database", path}).exitCode, 0);
    // The modification time is taken so the refused second init-db can be shown to leave the
    // existing file untouched.
    const QDateTime written = QFileInfo(path).lastModified();
    const CliRun again = cli({"init-db", "--database", path});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains("already exists")) << again.err.toStdString();
    EXPECT_EQ(QFileInfo(path).lastModified(), written);

    // Each bad invocation must exit non-zero and print its message on stderr. "holds no project"
    // relies on path having been created without --sample.
    const struct
    {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"init-db", "--frobnicate"}, "Unknown option"},
        {{"check", "--database", dir.path("missing.fdb")}, "does not exist"},
        {{"check", "--database", path}, "holds no project"},
        {{"check", "--database", path, "--project", "Nothing"}, "no project named \"Nothing\""},
        {{"no-such-command"}, "unknown command"},
    };
    for (const auto &c : cases) {
        const CliRun run = cli(c.args);
        // The joined arguments name the failing case in the test output.
        EXPECT_NE(run.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

namespace {

// Works like cli() but for any program, waiting at most 60 seconds, and decodes both output
// streams as UTF-8.
CliRun tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}

// The sample site is what a new user sees first: every page must be valid XHTML 1.0
// Transitional and both feeds well-formed XML that a feed reader takes.
TEST(CliBuild, TheSampleSiteIsValidXhtmlWithWellFormedFeeds)
{
    TempDir dir;
    const QString path = dir.path("sample.fdb");
    const QString out = dir.path("site");
    ASSERT_EQ(cli({"init-db", "--database", path, "--sample"}).exitCode, 0);
    const CliRun build = cli({"build", "--database", path, "--output", out});
    ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
    // 4 files are the two pages and the two feeds checked below.
    EXPECT_TRUE(build.out.contains("Build complete: 4 files in " + out + "/")) << build.out.toStdString();

    for (const char *page : {"index.html", "about.html"}) {
        // --valid checks each page against its DTD, and --nonet stops xmllint fetching anything
        // over the network. An empty stderr means no warnings were printed either.
        const CliRun lint = tool("xmllint", {"--valid", "--nonet", "--noout", out + "/" + page});
        EXPECT_EQ(lint.exitCode, 0) << page << ": " << lint.err.toStdString();
        EXPECT_EQ(lint.err, "") << page;
    }
    // The script fails on any byte of 128 or more, parses the file, takes Atom entries or else RSS
    // 0.9 items, and prints the namespaced root tag, the entry count and the first entry's title.
    const QString reader = QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "assert all(b < 128 for b in raw), 'not ASCII'\n"
        "root = ET.fromstring(raw)\n"
        "ns = {'a': 'http://www.w3.org/2005/Atom', 'r': 'http://my.netscape.com/rdf/simple/0.9/'}\n"
        "entries = root.findall('a:entry', ns) or root.findall('r:item', ns)\n"
        "print(root.tag, len(entries), entries[0].find('a:title', ns).text if root.tag.endswith('feed') "
        "else entries[0].find('r:title', ns).text)\n");
    const CliRun atom = tool("python3", {"-c", reader, out + "/NEWS-atom.xml"});
    EXPECT_EQ(atom.exitCode, 0) << atom.err.toStdString();
    // ElementTree prints tags as {namespace}local, so this is an Atom feed root with 3 entries.
    EXPECT_EQ(atom.out.trimmed(), "{http://www.w3.org/2005/Atom}feed 3 Corvanta 2.0 released");
    const CliRun rss = tool("python3", {"-c", reader, out + "/NEWS.rdf.xml"});
    EXPECT_EQ(rss.exitCode, 0) << rss.err.toStdString();
    EXPECT_EQ(rss.out.trimmed(), "{http://www.w3.org/1999/02/22-rdf-syntax-ns#}RDF 3 Corvanta 2.0 released");
}

TEST(CliBuild, FailuresAndIncompleteLoadsExitNonZero)
{
    TempDir dir;
    const QString path = dir.path("sample.fdb");
    ASSERT_EQ(cli({"init-db", "--database", path, "--sample"}).exitCode, 0);
    {
        // The block ends the connection and the transaction before the tool opens the file.
        db::TDataMod dm(path);
        dm.Connect();
        // A membership row whose item belongs to another project cannot be loaded.
        db::FbTransaction write(dm.IBDBCorvanta);
        // Project 900 "Other" owns data row 901, which is then put into the sample's NEWS
        // collection. Project 902 is inserted with no name.
        auto add = dm.NewQuery("insert into cms_project (project_id, project_name) values (900, 'Other')", write);
        add->execute();
        add->setSql("insert into cms_data (data_id, fk_project_id, data_name) values (901, 900, 'x')");
        add->execute();
        add->setSql("insert into cms_collection_data (fk_collection_id, fk_data_id) "
                    "select collection_id, 901 from cms_collection where collection_code = 'NEWS'");
        add->execute();
        add->setSql("insert into cms_project (project_id) values (902)");
        add->execute();
        write.commit();
    }
    // The build finishes and writes its summary, but the incomplete load still makes it exit
    // non-zero.
    const CliRun incomplete = cli({"build", "--database", path, "--project", "Corvanta Sample", "--output", dir.path("a")});
    EXPECT_NE(incomplete.exitCode, 0);
    EXPECT_TRUE(incomplete.out.contains("Build complete"));
    EXPECT_TRUE(incomplete.err.contains("Part6 ")) << incomplete.err.toStdString();

    // Project 902 has no name, so the error quotes an empty one and no output folder "b" is
    // created.
    const CliRun unnamed = cli({"build", "--database", path, "--project", "902", "--output", dir.path("b")});
    EXPECT_NE(unnamed.exitCode, 0);
    EXPECT_TRUE(unnamed.err.contains("The project name \"\"")) << unnamed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path("b")));

    // A plain file named "file" makes file/site impossible to create as a folder.
    QFile blocker(dir.path("file"));
    blocker.open(QIODevice::WriteOnly);
    const CliRun blocked = cli({"build", "--database", path, "--project", "Other", "--output", dir.path("file/site")});
    EXPECT_NE(blocked.exitCode, 0);
    EXPECT_TRUE(blocked.err.contains("Cannot create the output folder")) << blocked.err.toStdString();
}

TEST(CliBackup, BacksUpAndRestoresAndReportsTheEnginesErrors)
{
    TempDir dir;
    const QString path = dir.path("sample.fdb");
    ASSERT_EQ(cli({"init-db", "--database", path, "--sample"}).exitCode, 0);
    const CliRun backup = cli({"backup", "--database", path});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    // backup prints the new file's path on stdout: the database's file name plus a suffix, inside
    // BackupFolder(), ending in .fbk.
    const QString backupFile = backup.out.trimmed();
    EXPECT_TRUE(backupFile.startsWith(db::TDataMod::BackupFolder() + "sample.fdb.")) << backupFile.toStdString();
    EXPECT_TRUE(backupFile.endsWith(".fbk"));

    const CliRun restore = cli({"restore", backupFile});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    // restore writes beside the backup, adding ".fdb" to the backup's name.
    EXPECT_EQ(restore.out.trimmed(), backupFile + ".fdb");
    const CliRun check = cli({"check", "--database", backupFile + ".fdb"});
    EXPECT_TRUE(check.out.contains("2 pages, 3 collections, 7 items, 5 templates, 4 snippets")) << check.out.toStdString();

    // Refused actions exit 1, while a missing argument to restore exits 2, the same split as in
    // the upload tests.
    const CliRun again = cli({"restore", backupFile});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already exists")) << again.err.toStdString();
    EXPECT_EQ(cli({"restore"}).exitCode, 2);
    EXPECT_EQ(cli({"backup", "--database", dir.path("missing.fdb")}).exitCode, 1);
}

TEST(CliBackup, WorksWhileAnotherProcessHasTheDatabaseOpen)
{
    TempDir dir;
    const QString path = dir.path("sample.fdb");
    ASSERT_EQ(cli({"init-db", "--database", path, "--sample"}).exitCode, 0);
    // dm keeps its connection open through both tool runs below.
    db::TDataMod dm(path);
    dm.Connect();
    ASSERT_TRUE(dm.SelectFirstProject());
    const CliRun backup = cli({"backup", "--database", path});
    EXPECT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    const CliRun check = cli({"check", "--database", path});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
}

TEST(CliDatabase, AFileHeldExclusivelyElsewhereExitsWithAPlainMessage)
{
    TempDir dir;
    const QString path = dir.path("held.fdb");
    ASSERT_EQ(cli({"init-db", "--database", path}).exitCode, 0);
    // The holder keeps the file open exclusively for the rest of the test; holding() confirms it
    // did.
    const test::ExclusiveHolder isql(path);
    ASSERT_TRUE(isql.holding());

    const CliRun check = cli({"check", "--database", path});
    EXPECT_EQ(check.exitCode, 1);
    // The whole message is compared exactly, after trimming the trailing newline.
    EXPECT_EQ(check.err.trimmed(),
              "corvanta-cli check: The database " + path + " is in use by another program. Close it and try again.");
}
