// What users really type, built through the real build: every page valid XHTML 1.0
// Transitional, both feeds well-formed and read by a feed reader without complaint, and the
// typed text still there.

#include "common/tempdir.h"
#include "projectrows.h"
#include "site/buildproject.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::site;
using namespace corvanta::test;

namespace {

// Exit code and both output streams of one tool run, decoded as UTF-8.
struct ToolRun
{
    int exitCode;
    QString out;
    QString err;
};

// Runs the program and blocks for at most 60 seconds, then returns whatever the process wrote by
// then.
ToolRun tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Reads a feed as a reader would: well-formed (minidom), then feedparser; prints whether it
// complained, the texts it found with tags removed and entities resolved, and the entries'
// update times in seconds since the epoch.
const char *const feedReader = R"(
import sys, json, re, html, calendar, feedparser, xml.dom.minidom
raw = open(sys.argv[1], 'rb').read()
try:
    xml.dom.minidom.parseString(raw)
    wellFormed = ''
except Exception as e:
    wellFormed = str(e)
f = feedparser.parse(raw)
values = [f.feed.get('title', '')]
for e in f.entries:
    values += [e.get('title', ''), e.get('summary', '')] + [c.value for c in e.get('content', [])]
text = ' '.join(html.unescape(re.sub('<[^>]*>', ' ', v)) for v in values)
updated = [calendar.timegm(e.updated_parsed) for e in f.entries if e.get('updated_parsed')]
print(json.dumps({'notWellFormed': wellFormed, 'bozo': str(f.get('bozo_exception', '')) if f.bozo else '',
                  'text': text, 'updated': updated, 'entries': len(f.entries)}))
)";

// The fixture owns a TestDatabase and a temporary folder, and ProjectRows writes the project rows
// through that same db.
class Output : public ::testing::Test, public ProjectRows
{
protected:
    Output() : ProjectRows(db) {}

    // A news project as a user starts one: a home page and a page in a sub-folder showing the
    // news, an ATOM template, and one item whose name, texts and dates the case sets.
    void newsProject(int id)
    {
        // Rows are placed at fixed offsets from id: the home page at +1, the sub-folder page at
        // +2, the NEWS collection at +3, the item at +4, and the Full and ATOM templates at +5 and
        // +6. Each case steps id by 100, so cases never collide. The sub page names the logo in
        // three spellings to exercise case-insensitive image lookup.
        project(id, "News", id + 1, "https://ex.org/site/");
        page(id + 1, id, "index.html", "<div>%NEWS_Full%</div>");
        page(id + 2, id, "sub/page.html", "<div>%NEWS_Full%</div>\n<p>%Logo.png% %logo.png% %LOGO.PNG%</p>");
        collection(id + 3, id, "NEWS", 0, 0, id + 1);
        item(id + 4, id, "Item");
        // item() fills url, abstract and text with defaults; clearing them leaves only the column
        // a case sets visible in the output.
        db.exec("update cms_data set data_url = null, data_abstract = null, data_text = null where data_id = :id",
                row({{"id", id + 4}}));
        member(id + 3, id + 4);
        templ(id + 5, id, "Full");
        setTemplate(id + 5, "<div>%ANCHOR%<h2>%NAME%</h2>%LINK% %DATE% %TIME% %TIMESTAMP%<div>%ABSTRACT%</div>"
                            "<div>%TEXT%</div><a href=\"%HOME%\">here</a> <a href=\"%FILE_URL%\">file</a></div>");
        show(id + 3, id + 5);
        templ(id + 6, id, "ATOM");
        setTemplate(id + 6, "<div><h2>%NAME%</h2>%LINK%<div>%ABSTRACT%</div><div>%TEXT%</div></div>");
        // The collection shows both templates. A "template" case rewrites the ATOM one, whose
        // output is then checked in the Atom feed.
        show(id + 3, id + 6);
    }

    void setTemplate(int id, const QString &body)
    {
        db.exec("update cms_template set template_body = :b where template_id = :id", row({{"id", id}, {"b", body}}));
    }

    void setItem(int id, const QString &column, const QVariant &value)
    {
        // The column name is pasted into the SQL, while the value is bound. Callers pass fixed
        // column names only.
        db.exec("update cms_data set " + column + " = :v where data_id = :id", row({{"id", id}, {"v", value}}));
    }

    // finish() runs first so the pending home pages are set now that the pages exist. Two empty
    // images differing only in case are created so image placeholders resolve, and the sub folder
    // exists before BuildProject writes sub/page.html.
    TBuildReport build(int projectId, const QString &folder, const Clock &clock)
    {
        finish();
        db.dm().SelectProject(projectId);
        TBuildOptions options;
        options.OutputFolder = dir.path(folder);
        options.Clock = clock;
        QDir().mkpath(options.OutputFolder + "/images");
        QDir().mkpath(options.OutputFolder + "/sub");
        for (const char *image : {"/images/Logo.png", "/images/logo.png"})
            QFile(options.OutputFolder + image).open(QIODevice::WriteOnly);
        return BuildProject(db.dm(), options);
    }

    // Every page valid, as text with its entities resolved.
    QString pageText(const QString &path)
    {
        // --valid checks the page against its declared DTD, and --nonet keeps xmllint from
        // fetching anything over the network. Both a zero exit code and an empty stderr are
        // required.
        const ToolRun lint = tool("xmllint", {"--valid", "--nonet", "--noout", path});
        EXPECT_EQ(lint.exitCode, 0) << path.toStdString() << ": " << lint.err.toStdString();
        EXPECT_EQ(lint.err, "") << path.toStdString();
        return tool("xmllint", {"--nonet", "--loaddtd", "--noent", "--xpath", "string(/*)", path}).out;
    }

    QJsonObject readFeed(const QString &path)
    {
        // Debian's Python, the one with python3-feedparser.
    const ToolRun read = tool("/usr/bin/python3", {"-c", feedReader, path});
        // Both fields must be empty: minidom's parse error and feedparser's bozo exception.
        EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
        const QJsonObject feed = QJsonDocument::fromJson(read.out.toUtf8()).object();
        EXPECT_EQ(feed["notWellFormed"].toString(), "") << path.toStdString();
        EXPECT_EQ(feed["bozo"].toString(), "") << path.toStdString();
        return feed;
    }

    // An unreadable file gives empty bytes, so the contains checks then fail instead of crashing.
    QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestDatabase db;
    TempDir dir;
};

// Cycled by case id: zones[id / 100 % 4] gives New York for 100, Kolkata for 200, UTC for 300 and
// Berlin for 400.
const char *const zones[] = {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "UTC"};

}

TEST_F(Output, WhatUsersTypeGivesValidPagesAndFeedsThatKeepTheText)
{
    // typed is checked only by containment. An empty typed value skips the page check, and the
    // Atom check passes trivially on it.
    const struct
    {
        const char *column; // of the item; "template" for the ATOM template, "snippet" for a snippet
        QString value;
        QString typed; // as the reader shows it ("" when the page shows nothing of it)
    } cases[] = {
        {"data_name", "Tom & Jerry", "Tom & Jerry"},
        {"data_name", "a < b", "a < b"},
        {"data_name", "AT&T news", "AT&T news"},
        {"data_name", u"Smile \U0001F600"_qs, u"Smile \U0001F600"_qs},
        {"data_name", u"Line\u000Bbreak"_qs, "Linebreak"},
        {"data_url", "https://ex.org/?a=1&b=2", ""},
        {"data_text", "x < y & z", "x < y & z"},
        {"data_text", "{Update} The new opening hours are 9 to 5.", "{Update} The new opening hours are 9 to 5."},
        {"data_text", "{\\rtf1\\ansi one\\tab two\\par}", "two"},
        {"data_abstract", "5&nbsp;kg", u"5\u00a0kg"_qs},
        {"data_abstract", "&copy; 2024", u"\u00a9 2024"_qs},
        {"template", "<p>%SPACE%%NAME%</p>", u"\u00a0Item"_qs},
        {"template", "<p><b>%NAME% unclosed</p>", "Item unclosed"},
    };
    int id = 100;
    for (const auto &c : cases) {
        const QString name = QString("case %1 (%2)").arg(id).arg(c.column);
        newsProject(id);
        // The ATOM template is replaced here, and a SPACE snippet holding &nbsp; is added so
        // %SPACE% renders as U+00A0 in the feed.
        if (QLatin1String(c.column) == "template") {
            setTemplate(id + 6, c.value);
            snippet(id + 7, id, "SPACE", "&nbsp;");
        } else {
            setItem(id + 4, c.column, c.value);
        }
        const QString folder = QString("out%1").arg(id);
        // The clock is fixed at the current instant in the case's zone, so only the zone varies
        // between cases.
        const TBuildReport report = build(id, folder, Clock::Fixed(QDateTime::currentDateTimeUtc(), QTimeZone(zones[id / 100 % 4])));
        EXPECT_TRUE(report.LoadErrors.isEmpty()) << name.toStdString() << ": " << report.LoadErrors.join("; ").toStdString();

        for (const char *page : {"/index.html", "/sub/page.html"}) {
            const QString text = pageText(dir.path(folder) + page);
            // Template cases change only the ATOM template, so the pages keep the Full output and
            // are only validated.
            if (!c.typed.isEmpty() && QLatin1String(c.column) != "template") {
                EXPECT_TRUE(text.contains(c.typed)) << name.toStdString() << page << ": " << text.toStdString();
            }
        }
        const QJsonObject atom = readFeed(dir.path(folder) + "/NEWS-atom.xml");
        EXPECT_TRUE(atom["text"].toString().contains(c.typed)) << name.toStdString() << ": " << atom["text"].toString().toStdString();
        const QJsonObject rss = readFeed(dir.path(folder) + "/NEWS.rdf.xml");
        // The RSS feed is only required to parse cleanly and hold the one item.
        EXPECT_EQ(rss["entries"].toInt(), 1) << name.toStdString();
        id += 100;
    }
}

TEST_F(Output, FeedTimesAndItemDatesHoldInEveryZone)
{
    // The instant has milliseconds, so the local <updated> text below must carry them too.
    const QDateTime instant(QDate(2026, 12, 12), QTime(12, 58, 50, 478), Qt::UTC);
    newsProject(1);
    // 02:30 on that day does not exist in Central Europe (the clocks go from 02:00 to 03:00).
    setItem(5, "data_datetime", QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));
    // Each zone builds into a folder named after the zone.
    for (const char *zone : zones) {
        build(1, zone, Clock::Fixed(instant, QTimeZone(zone)));
        const QJsonObject atom = readFeed(dir.path(zone) + "/NEWS-atom.xml");
        // feedparser turns the written time with its offset back into epoch seconds, which must
        // equal the instant in every zone.
        EXPECT_EQ(atom["updated"].toArray().first().toInteger(), instant.toSecsSinceEpoch()) << zone;
        const QByteArray feed = bytes(dir.path(zone) + "/NEWS-atom.xml");
        // The <updated> text starts with the wall time in the build zone, not in UTC.
        const QByteArray local = instant.toTimeZone(QTimeZone(zone)).toString("yyyy-MM-ddThh:mm:ss.zzz").toLatin1();
        EXPECT_TRUE(feed.contains("<updated>" + local)) << zone << "\n" << feed.constData();
        // The item's stored time prints unchanged through %DATE% %TIME% and %TIMESTAMP% in every
        // zone, so it is not converted to the build zone.
        EXPECT_TRUE(pageText(dir.path(zone) + "/index.html").contains("2024-03-31 02:30 2024-03-31 02:30")) << zone;
    }
}

TEST_F(Output, PagesHaveCrLfLinesAndLinksThatResolveFromTheirFolder)
{
    // A space and an ampersand in the file name test how the download link is escaped.
    const QString download = dir.path("guide & notes.txt");
    QFile(download).open(QIODevice::WriteOnly);
    newsProject(1);
    // Item id 5 is project 1's news item (1 + 4).
    setItem(5, "data_file", download);
    // Page 3 is sub/page.html. Its body now ends with a newline and its title holds an ampersand
    // that must appear as &amp;.
    db.exec("update cms_page set page_body = :b, page_title = 'Fish & Chips' where page_id = 3",
            row({{"b", "<div>%NEWS_Full%</div>\n<p>%Logo.png% %logo.png% %LOGO.PNG%</p>\n"}}));
    build(1, "out", Clock());

    const QByteArray page = bytes(dir.path("out/sub/page.html"));
    // The pattern matches any LF not preceded by CR. Reading as Latin-1 maps each byte to one
    // character.
    EXPECT_FALSE(QString::fromLatin1(page).contains(QRegularExpression("[^\r]\n"))) << "every line ends in CR LF";
    for (const char *link : {"href=\"../index.html#item_5\"", "href=\"../download/guide &amp; notes.txt\"",
                             "src=\"../images/Logo.png\" border=\"0\" alt=\"Logo.png\"",
                             "src=\"../images/logo.png\" border=\"0\" alt=\"logo.png\"", "      Fish &amp; Chips\r\n    </title>"})
        EXPECT_TRUE(page.contains(link)) << link << "\n" << page.constData();
    // A placeholder that names no file exactly takes the first file of the same name.
    EXPECT_EQ(page.count("alt=\"Logo.png\""), 2);
    // From the root folder the same anchor link has no ../ prefix.
    const QByteArray home = bytes(dir.path("out/index.html"));
    EXPECT_TRUE(home.contains("href=\"index.html#item_5\"")) << home.constData();
    // The result is ignored; the call exists for its validity checks.
    pageText(dir.path("out/sub/page.html"));
    // The Atom feed carries the project's remote root as xml:base.
    EXPECT_TRUE(bytes(dir.path("out/NEWS-atom.xml")).contains("xml:base=\"https://ex.org/site/\""));
}
