/*
 * Runs whole-site builds end to end against a test database and checks the files left in a
 * temporary out/ folder and the log lines written. Each test first adds project, page, collection,
 * item, template and snippet rows through the ProjectRows helpers. It then calls build(), which
 * selects the project, points the output and log at the fixture and hands the options to
 * BuildProject. The cases cover feed contents, step order and log text, failure and cancellation
 * midway, rejected paths, unchanged files and permissions, partial loads and text conversion on
 * several threads.
 */
#include "common/tempdir.h"
#include "projectrows.h"
#include "site/buildlog.h"
#include "site/buildproject.h"
#include "site/u_factory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::site;
using namespace corvanta::test;

namespace {

class Build : public ::testing::Test, public ProjectRows
{
protected:
    // The row helpers inherited from ProjectRows act on this fixture's database.
    Build() : ProjectRows(db) {}

    // Builds a project into out/ and keeps the log lines it wrote.
    TBuildReport build(int projectId, TBuildOptions options = {})
    {
        // finish() comes first, then the project is selected; the log is emptied so that `log`
        // holds only this build's lines.
        finish();
        db.dm().SelectProject(projectId);
        log.clear();
        // Options arrive as a copy: OutputFolder and Log are always replaced here, while the
        // caller's OnProgress, Cancelled and TextThreads pass through unchanged.
        options.OutputFolder = out();
        options.Log = [this](const QString &line) { log << line; };
        return BuildProject(db.dm(), options);
    }

    // With no name this is the out/ folder itself, which tests also hand to QDir; with a name, for
    // example out("a.html"), it is that file inside it.
    QString out(const QString &name = {}) const { return dir.path("out/") + name; }

    QByteArray read(const QString &name) const
    {
        QFile f(out(name));
        // A missing or unreadable file reads as empty bytes rather than failing here, so the
        // expectations on its contents are what catch it.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestDatabase db;
    TempDir dir;
    QStringList log;
};

// Latin-1 keeps one character per byte, which matches the ISO-8859-1 declaration of the feeds. For
// "a\r\nb\r\n" the split gives a, b and an empty last piece, which is checked and then dropped.
QStringList lines(const QByteArray &bytes)
{
    QStringList result = QString::fromLatin1(bytes).split("\r\n");
    EXPECT_EQ(result.takeLast(), ""); // every line, the last one too, ends with CR LF
    return result;
}

}

TEST_F(Build, FeedsLineForLine)
{
    // The name holds non-ASCII and XML-special characters to test escaping, and the fourth
    // argument is the root that starts every absolute address below.
    project(1, "Caf\u00e9 & <Co>", {}, "https://ex.org/");
    page(2, 1, "index.html");
    // Sort code 1 orders the members by name, so item 4 ("A & B…") comes before "Zed". Page 2 is
    // the collection's home page, which gives the index.html#item_N addresses.
    collection(3, 1, "NEWS", 1, 0, 2);
    item(4, 1, "A & B < C &amp; \U0001F600");
    db.exec("update cms_data set data_abstract = 'd\u00e9j\u00e0 vu' where data_id = 4");
    item(5, 1, "Zed");
    // A null abstract must come out as an empty <summary>.
    db.exec("update cms_data set data_abstract = null where data_id = 5");
    member(3, 4);
    member(3, 5);
    templ(6, 1, "ATOM");
    db.exec("update cms_template set template_body = '<p>%DATE%%TAG% %pic.png% \u00fc</p>' where template_id = 6");
    show(3, 6);
    snippet(7, 1, "TAG", "tagged");
    // The picture only has to exist under out/images for %pic.png% to become an <img> tag with an
    // absolute address.
    QDir().mkpath(out("images"));
    QFile(out("images/pic.png")).open(QIODevice::WriteOnly);

    build(1);

    // Every entry holds the whole collection through the ATOM template, after the snippet and
    // image passes, with absolute image addresses and non-ASCII text as references.
    const QString content = "<p>tagged <img src=\"https://ex.org/images/pic.png\" border=\"0\" alt=\"pic.png\" /> &#252;</p>";
    QStringList expected = {
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
        "<feed xmlns=\"http://www.w3.org/2005/Atom\">",
        "<title>Caf&#233; &amp; &lt;Co&gt;</title>",
        "<id>https://ex.org/</id>",
        "<updated>U</updated>",
        "<author>",
        " <name>anonymous</name> ",
        "</author>",
        "<link rel=\"self\" href=\"NEWS-atom.xml\" />",
    };
    // Two entries follow, one for each item in name order; item 5's null abstract gives an empty
    // summary.
    for (const auto &[id, title, summary] : {std::tuple{4, "A &amp; B &lt; C &amp; &#128512;", "d&#233;j&#224; vu"},
                                             std::tuple{5, "Zed", ""}}) {
        const QString address = QString("https://ex.org/index.html#item_%1").arg(id);
        expected << "<entry>" << QString("<title>%1</title>").arg(title) << "<id>" + address + "</id>"
                 << "<updated>U</updated>" << "<link href=\"" + address + "\"/>"
                 << QString("<summary>%1</summary>").arg(summary)
                 << "<content type=\"xhtml\" xml:base=\"https://ex.org/\">"
                 << "<div xmlns=\"http://www.w3.org/1999/xhtml\">" << "" << content << content << "" << "</div>"
                 << "</content>" << "</entry>";
    }
    expected << "</feed>";
    QStringList atom = lines(read("NEWS-atom.xml"));
    // Build times vary, so any <updated> value with milliseconds and either Z or a numeric offset
    // is folded to U before the comparison.
    const QRegularExpression updateTime("<updated>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)</updated>");
    for (QString &line : atom)
        line.replace(updateTime, "<updated>U</updated>");
    EXPECT_EQ(atom, expected);

    // The RDF feed carries only titles and links, with an empty description and no summaries.
    EXPECT_EQ(lines(read("NEWS.rdf.xml")),
              (QStringList{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" ",
                           "xmlns=\"http://my.netscape.com/rdf/simple/0.9/\">", "<channel>",
                           "<title>Caf&#233; &amp; &lt;Co&gt;</title>", "<link>https://ex.org/</link>",
                           "<description></description>", "</channel>", "<item>",
                           "<title>A &amp; B &lt; C &amp; &#128512;</title>",
                           "<link>https://ex.org/index.html#item_4</link>", "</item>", "<item>", "<title>Zed</title>",
                           "<link>https://ex.org/index.html#item_5</link>", "</item>", "</rdf:RDF>"}));
}

TEST_F(Build, StepsRunInOrderAndTheManifestListsWhatWasWrittenAndReferenced)
{
    const QString download = dir.path("guide.txt");
    QFile(download).open(QIODevice::WriteOnly);
    // Page 3 is the home page, and the NEWS collection below also uses page 3 as its home, with
    // sort code 0.
    project(1, "Site", 3);
    page(2, 1, "about.html", "<p>About \u00e9</p>");
    page(3, 1, "index.html", "%NEWS_Full%");
    collection(4, 1, "NEWS", 0, 0, 3);
    // Item 5's download exists. Item 6 names a missing file with spaces around the path, and the
    // log shows that path trimmed.
    item(5, 1, "With file", {}, download);
    item(6, 1, "Missing file", {}, "  " + dir.path("gone.txt") + " ");
    member(4, 5);
    templ(7, 1, "Full");
    show(4, 7);

    const TBuildReport report = build(1);
    // Three files: about.html, index.html and NEWS.rdf.xml. The missing download is logged but is
    // not a load error.
    EXPECT_EQ(report.FilesWritten, 3);
    EXPECT_TRUE(report.LoadErrors.isEmpty());
    const QStringList expected = {"Add files", "Get Hyperlinks", "Progress 11", download, dir.path("gone.txt"),
                                  "The file " + dir.path("gone.txt") + " (for Web Item \"Missing file\") does not exist",
                                  "Progress 12", "Progress 13", "Replace Snippets in about.html",
                                  "Replace Snippets in index.html", "Progress 14", out("about.html") + " saved.",
                                  out("index.html") + " saved.", "Build complete"};
    // Lines before "Add files" come from loading and are not pinned. From there on the steps must
    // match in order, with progress numbers 11 to 14 between them.
    const qsizetype start = log.indexOf("Add files");
    ASSERT_GE(start, 0);
    EXPECT_EQ(log.mid(start, expected.size()), expected);

    const QByteArray page = read("about.html");
    EXPECT_TRUE(page.startsWith("<?xml")) << "no byte-order mark";
    EXPECT_TRUE(page.endsWith("  </body>\r\n</html>\r\n"));
    // Page text is written as UTF-8 bytes (é as C3 A9), unlike the feeds, which use numeric
    // references.
    EXPECT_TRUE(page.contains("\r\n<p>About \xc3\xa9</p>\r\n  </body>"));
    EXPECT_FALSE(QFile::exists(out("NEWS-atom.xml"))); // NEWS has no ATOM template
    EXPECT_TRUE(QFile::exists(out("NEWS.rdf.xml")));
}

TEST_F(Build, APageThatCannotBeWrittenStopsTheBuildAndKeepsEarlierFiles)
{
    project(1, "Site");
    page(2, 1, "a.html");
    // The missing subfolder makes this page unwritable. Pages go in the order a, b, c, so a.html
    // already exists and c.html is never reached.
    page(3, 1, "missing/b.html");
    page(4, 1, "c.html");
    collection(5, 1, "NEWS", 0, 0);
    // The write failure escapes as an exception, and the last log line names the path that could
    // not be written.
    EXPECT_THROW(build(1), std::exception);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith("Build failed Cannot write " + out("missing/b.html"))) << log.last().toStdString();
    EXPECT_FALSE(log.contains("Build complete"));
    EXPECT_TRUE(QFile::exists(out("a.html")));
    EXPECT_TRUE(QFile::exists(out("NEWS.rdf.xml")));
    EXPECT_FALSE(QFile::exists(out("c.html")));
    // Hidden entries are counted too, so the failed write must leave nothing behind besides a.html
    // and NEWS.rdf.xml.
    EXPECT_TRUE(QDir(out()).entryList(QDir::Files | QDir::Hidden).size() == 2) << "no temporary file is left";
}

TEST_F(Build, NothingIsWrittenOutsideTheOutputFolder)
{
    // Each case holds one unsafe value: a page path that climbs out, is absolute or climbs back
    // through a subfolder, or a project name that is empty, ".." or holds a slash. `named` is the
    // text the error must contain, and it is quoted for project names.
    const struct
    {
        const char *projectName;
        const char *pageName;
        const char *named;
    } cases[] = {
        {"Site", "../evil.html", "../evil.html"}, {"Site", "/tmp/evil.html", "/tmp/evil.html"},
        {"Site", "sub/../../evil.html", "sub/../../evil.html"}, {"", "index.html", "\"\""},
        {"..", "index.html", "\"..\""}, {"a/b", "index.html", "\"a/b\""},
    };
    // Ids step by 10 so that each case's project, pages and collection get fresh rows in the same
    // database.
    int id = 1;
    for (const auto &c : cases) {
        project(id, c.projectName);
        page(id + 1, id, "index.html");
        page(id + 2, id, c.pageName);
        collection(id + 3, id, "NEWS", 0, 0);
        try {
            build(id);
            ADD_FAILURE() << c.projectName << " / " << c.pageName << " must not build";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString(e.what()).contains(c.named)) << e.what();
        }
        // The check must come before any file is written: even the valid index.html of the same
        // project must be absent afterwards.
        EXPECT_TRUE(QDir(out()).entryList(QDir::Files).isEmpty()) << c.pageName;
        EXPECT_FALSE(QFile::exists(dir.path("evil.html")));
        id += 10;
    }
}

TEST_F(Build, ReportsProgressAndStopsWhenCancelledBetweenFiles)
{
    project(1, "Site");
    page(2, 1, "a.html");
    page(3, 1, "b.html");
    page(4, 1, "c.html");
    collection(5, 1, "NEWS", 0, 0);
    TBuildOptions options;
    QList<int> steps;
    // Progress arrives as 11, 12, 13, 14, the same numbers the build logs as steps.
    options.OnProgress = [&](IFactory *, int step) { steps << step; };
    build(1, options);
    EXPECT_EQ(steps, (QList<int>{11, 12, 13, 14}));

    // The output is removed so that the cancelled run's files can be told apart from the first
    // run's files.
    QDir(out()).removeRecursively();
    int asked = 0;
    options.Cancelled = [&] { return ++asked > 5; }; // the feed and three pages rendered, one page saved
    // Cancelled answers true on its sixth call, so EBuildCancelled is thrown once the feed and
    // a.html are on disk and before b.html is written.
    EXPECT_THROW(build(1, options), EBuildCancelled);
    EXPECT_TRUE(QFile::exists(out("NEWS.rdf.xml")));
    EXPECT_TRUE(QFile::exists(out("a.html")));
    EXPECT_FALSE(QFile::exists(out("b.html")));
    EXPECT_FALSE(log.contains("Build complete"));
}

TEST_F(Build, UnchangedFilesAreNotRewritten)
{
    project(1, "Site");
    page(2, 1, "index.html", "<p>one</p>");
    page(3, 1, "about.html", "<p>about</p>");
    build(1);
    // Backdating both files lets the second build show, by modification time, which files it
    // actually rewrote.
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
    for (const char *name : {"index.html", "about.html"}) {
        QFile f(out(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    db.exec("update cms_page set page_body = '<p>two</p>' where page_id = 2");
    const TBuildReport again = build(1);
    // FilesWritten still counts both pages although only index.html changed; about.html keeps its
    // old time because its content is the same.
    EXPECT_EQ(again.FilesWritten, 2);
    EXPECT_GT(QFileInfo(out("index.html")).lastModified(), old);
    EXPECT_EQ(QFileInfo(out("about.html")).lastModified(), old);
    EXPECT_TRUE(read("index.html").contains("<p>two</p>"));
}

TEST_F(Build, ANewFileIsReadableByAllAndAReplacedOneKeepsItsPermissions)
{
    project(1, "Site");
    page(2, 1, "index.html", "<p>one</p>");
    build(1);
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // A freshly created file must be readable by its owner, its group and everyone else.
    EXPECT_EQ(QFile::permissions(out("index.html")) & readable, readable);

    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Limiting the file to owner read and write and then rebuilding with new content checks that a
    // replaced file keeps the permissions it had.
    ASSERT_TRUE(QFile::setPermissions(out("index.html"), ownerOnly));
    db.exec("update cms_page set page_body = '<p>two</p>' where page_id = 2");
    build(1);
    EXPECT_TRUE(read("index.html").contains("<p>two</p>"));
    // Masking with the read bits and owner write ignores any other bits the platform may set.
    EXPECT_EQ(QFile::permissions(out("index.html")) & (readable | QFileDevice::WriteOwner), ownerOnly);
    EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden), QStringList{"index.html"}) << "no temporary file is left";
}

TEST_F(Build, AnIncompleteLoadIsReportedWithTheBuild)
{
    // Item 2 belongs to project 1 but is made a member of project 3's collection A, which step 6
    // of the load rejects.
    project(1, "Other");
    item(2, 1, "foreign");
    project(3, "Site");
    page(4, 3, "index.html");
    collection(5, 3, "A", 0, 0);
    member(5, 2);
    const TBuildReport report = build(3);
    ASSERT_EQ(report.LoadErrors.size(), 1);
    EXPECT_TRUE(report.LoadErrors[0].startsWith("Part6 "));
    EXPECT_EQ(report.FilesWritten, 1);
    // The load error does not stop the build: the report carries it, and the build still
    // completes.
    EXPECT_TRUE(log.contains("Build complete"));
}

// The item texts are converted on several threads before the pages are rendered: the site comes
// out byte for byte as from one thread. Every text links to another item by name, an item whose
// name holds an emoji too.
TEST_F(Build, TextsConvertedOnSeveralThreadsGiveTheSameSiteAndLinkItemsByName)
{
    project(1, "Site");
    page(2, 1, "index.html", "<div>%NEWS_Full%</div>");
    page(3, 1, "list.html", "<ul>%NEWS_List%</ul>");
    collection(4, 1, "NEWS", 0, 0, 2);
    templ(5, 1, "Full");
    templ(6, 1, "List");
    db.exec("update cms_template set template_body = '%ANCHOR%<h2>%NAME%</h2>%TEXT%' where template_id = 5");
    db.exec("update cms_template set template_body = '<li>%NAME%: %TEXT%</li>' where template_id = 6");
    show(4, 5);
    show(4, 6);
    // Forty items. Each text has a color table and an underlined, colored span naming another
    // item, and that span becomes a link.
    const int items = 40;
    for (int i = 0; i < items; ++i) {
        item(100 + i, 1, i == 0 ? u"Smile \U0001F600"_qs : QString("Item %1").arg(i));
        // Every third item (i = 0, 3, …, 39, so 14 of them) names item 0. The others name "item N"
        // with N = i*7 % 39 + 1; only i = 1 gives 8, and it matches "Item 8" whatever the letter
        // case.
        const QString target = i % 3 == 0 ? "Smile \\u-10179?\\u-8704?" : QString("item %1").arg(i * 7 % (items - 1) + 1);
        const QString text = QString("{\\rtf1\\ansi{\\colortbl ;\\red0\\green0\\blue255;}\\pard Text %1 \\b bold\\b0  "
                                     "caf\\'e9 see \\cf1\\ul %2\\ulnone\\cf0  end\\par}").arg(i).arg(target);
        db.exec("update cms_data set data_url = null, data_text = :t where data_id = :id", row({{"id", 100 + i}, {"t", text}}));
        // The third argument is the member's sequence, so under sort code 0 the items keep index
        // order.
        member(4, 100 + i, i);
    }
    // Reads every output file into a map keyed by name, so two builds can be compared byte for
    // byte.
    auto siteFiles = [this] {
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(out()).entryList(QDir::Files))
            files.insert(name, read(name));
        return files;
    };
    TBuildOptions options;
    options.TextThreads = 1;
    const TBuildReport single = build(1, options);
    const QMap<QString, QByteArray> singleFiles = siteFiles();
    // Clearing out/ makes the pooled build write every file afresh instead of skipping unchanged
    // ones.
    ASSERT_TRUE(QDir(out()).removeRecursively());
    options.TextThreads = 4;
    const TBuildReport pooled = build(1, options);

    EXPECT_EQ(pooled.LoadErrors, single.LoadErrors);
    EXPECT_EQ(singleFiles.keys(), (QStringList{"NEWS.rdf.xml", "index.html", "list.html"}));
    EXPECT_EQ(siteFiles(), singleFiles);
    const QByteArray home = singleFiles["index.html"];
    EXPECT_EQ(home.count("<a href=\"index.html#item_100\">Smile &#128512;</a>"), 14) << home.constData();
    EXPECT_EQ(home.count("<a href=\"index.html#item_108\">item 8</a>"), 1) << home.constData();
    // The color and underline codes must be consumed entirely by the conversion into links.
    EXPECT_FALSE(home.contains("\\cf1")) << home.constData();
}
