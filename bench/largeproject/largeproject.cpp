/*
 * Builds the benchmark's test project in the database and provides the helpers that open it and
 * read the command line. GenerateLargeProject writes the project, its pages, snippets, collections
 * with their templates, items, memberships and item links inside a single write transaction, using
 * one prepared insert per table, and commits only at the end. Item names come from
 * GeneratedItemName, which GeneratedRtf also calls, so the links inside item texts name items that
 * exist. OpenLargeProject creates and fills the database file when it is missing, then opens a
 * fresh data module with the first project selected.
 */
#include "largeproject.h"

#include "common/error.h"
#include "db/corvantadm.h"
#include "db/schema.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include <QStringList>

namespace corvanta::bench {

namespace {

// Sixteen words; wordAt cycles through them, so every generated name and text draws on this
// vocabulary.
const char *const words[] = {"site", "page", "news", "static", "build", "template", "snippet", "item",
                             "collection", "feed", "upload", "server", "content", "macro", "link", "text"};

QString wordAt(int n)
{
    // The unsigned cast keeps a negative n from producing a negative index; any int maps to an
    // index from 0 to 15.
    return QString::fromLatin1(words[unsigned(n) % (sizeof words / sizeof *words)]);
}

}

QString GeneratedItemName(int i)
{
    return QStringLiteral("Item %1 about %2").arg(i).arg(wordAt(i));
}

// Every text differs from every other: words drawn by a generator seeded with the text's number,
// and a token made of that number now and then.
QString GeneratedRtf(int seed, int bytes, int linkableItems)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                                 "{\\colortbl ;\\red0\\green0\\blue255;\\red192\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    // Multiplying the seed spreads neighbouring seeds far apart. next is a linear congruential
    // step that returns the top 24 bits, so its value is never negative. For example, seed 0 gives
    // state 1, then 1015568748, so next returns 3967065, which is word 9, "feed".
    quint32 state = quint32(seed) * 2654435761u + 1u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 8);
    };
    // The loop stops once fewer than 8 characters remain below bytes, leaving room for the
    // six-character closing "\par }"; the last token can overshoot. The text is pure ASCII, so
    // characters equal bytes.
    for (int n = 0; rtf.size() < bytes - 8; ++n) {
        const int w = next();
        // The first matching test wins. For example, n = 5 gives bold; n = 29 fails the earlier
        // tests and gives a link only when linkableItems is positive, otherwise it falls through
        // to the n % 9 test (2) and becomes a plain word.
        if (n % 40 == 39)
            rtf += QStringLiteral("\\par ");
        else if (n % 13 == 5)
            rtf += QStringLiteral("\\b ") + wordAt(w) + QStringLiteral("\\b0  ");
        else if (n % 19 == 7)
            rtf += QStringLiteral("\\i ") + wordAt(w) + QStringLiteral("\\i0  ");
        else if (n % 23 == 11)
            rtf += QStringLiteral("\\cf2 ") + wordAt(w) + QStringLiteral("\\cf0  ");
        else if (n % 17 == 3)
            rtf += QStringLiteral("caf\\'e9 ");
        else if (n % 61 == 29 && linkableItems > 0)
            rtf += QStringLiteral("\\cf1\\ul ") + GeneratedItemName(w % linkableItems) + QStringLiteral("\\ulnone\\cf0  ");
        else if (n % 9 == 4)
            rtf += QStringLiteral("n%1x%2 ").arg(seed).arg(n, 0, 36);
        else
            rtf += wordAt(w) + u' ';
    }
    return rtf + QStringLiteral("\\par }");
}

int GenerateLargeProject(db::TDataMod &dm, const LargeProjectSize &size)
{
    // The project, and every row below, takes its id from the same NextId sequence.
    const int project = dm.NextId();
    db::FbTransaction write(dm.IBDBCorvanta);
    auto exec = [&](const QString &sql, auto &&bind) {
        auto query = dm.NewQuery(sql, write);
        bind(*query);
        query->execute();
    };
    exec(QStringLiteral("insert into CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) values (:ID, :NAME, :ROOT)"),
         [&](db::FbQuery &q) {
             q.setParam("ID", project);
             q.setParam("NAME", QStringLiteral("Large Project"));
             q.setParam("ROOT", QStringLiteral("https://www.example.com/"));
         });

    // Every page shows HEADER, FOOTER and one of the other snippets, so each placeholder it holds
    // names a snippet.
    QStringList snippetNames{QStringLiteral("HEADER"), QStringLiteral("FOOTER")};
    for (int i = 2; i < size.snippets; ++i)
        snippetNames << QStringLiteral("SNIPPET%1").arg(i);
    const qsizetype ownSnippets = snippetNames.size() - 2;

    // One prepared statement per table, executed once per row.
    auto pageQuery = dm.NewQuery("insert into CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) "
                                 "values (:ID, :P, :NAME, :TITLE, :BODY)", write);
    int firstPage = 0;
    for (int i = 0; i < size.pages; ++i) {
        const int id = dm.NextId();
        firstPage = firstPage ? firstPage : id;
        pageQuery->setParam("ID", id);
        pageQuery->setParam("P", project);
        pageQuery->setParam("NAME", i == 0 ? QStringLiteral("index.html") : QStringLiteral("page%1.html").arg(i));
        pageQuery->setParam("TITLE", QStringLiteral("Page %1").arg(i));
        // Each collection is shown in full on one page and as a list on the others, so every
        // item text is on the site once, as on a site with one page per item.
        const QString shown = QStringLiteral("C%1_%2").arg(i % size.collections).arg(i < size.collections ? "Full" : "List");
        // The first arg fills %1 and the pair fills %2 and %3; the final arg fills %4. For page 3
        // with 50 snippets the placeholders are %HEADER%, %C3_Full%, %SNIPPET5%, %image3.png% and
        // %FOOTER%.
        pageQuery->setParam("BODY", QStringLiteral("%HEADER%\r\n<h1>Page %1</h1>\r\n%%2%\r\n%%3%\r\n%image%4.png%\r\n%FOOTER%")
                                        .arg(i)
                                        .arg(shown, snippetNames[2 + i % ownSnippets])
                                        .arg(i % 100));
        pageQuery->execute();
    }
    // Runs only after the pages exist, so the project can point to its first page.
    exec("update CMS_PROJECT set FK_PAGE_ID = :PAGE where PROJECT_ID = :ID", [&](db::FbQuery &q) {
        q.setParam("PAGE", firstPage);
        q.setParam("ID", project);
    });

    auto snippetQuery = dm.NewQuery("insert into CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) "
                                    "values (:ID, :P, :NAME, :TEXT)", write);
    for (int i = 0; i < size.snippets; ++i) {
        snippetQuery->setParam("ID", dm.NextId());
        snippetQuery->setParam("P", project);
        snippetQuery->setParam("NAME", snippetNames[i]);
        snippetQuery->setParam("TEXT", QStringLiteral("<div class=\"s%1\">Snippet %1 of the %2</div>").arg(i).arg(wordAt(i)));
        snippetQuery->execute();
    }

    auto collectionQuery = dm.NewQuery(
        "insert into CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_NAME, COLLECTION_CODE, FK_PAGE_ID, "
        "COLLECTION_SORTBY, COLLECTION_SORTDESC) values (:ID, :P, :NAME, :CODE, :PAGE, :BY, :DESC)", write);
    auto templateQuery = dm.NewQuery(
        "insert into CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
        "TEMPLATE_FOOTER) values (:ID, :P, :NAME, :HEADER, :BODY, :FOOTER)", write);
    auto showQuery = dm.NewQuery("insert into CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) values (:C, :T)", write);
    auto addTemplate = [&](const QString &name, const QString &header, const QString &body, const QString &footer) {
        const int id = dm.NextId();
        templateQuery->setParam("ID", id);
        templateQuery->setParam("P", project);
        templateQuery->setParam("NAME", name);
        templateQuery->setParam("HEADER", header);
        templateQuery->setParam("BODY", body);
        templateQuery->setParam("FOOTER", footer);
        templateQuery->execute();
        return id;
    };
    QList<int> collections;
    for (int c = 0; c < size.collections; ++c) {
        const int id = dm.NextId();
        collections << id;
        const QString code = QStringLiteral("C%1").arg(c);
        collectionQuery->setParam("ID", id);
        collectionQuery->setParam("P", project);
        collectionQuery->setParam("NAME", QStringLiteral("Collection %1").arg(c));
        collectionQuery->setParam("CODE", code);
        // Pages are picked by offset from the first page id, cycling with c % pages. Sort field
        // cycles through 0–2 and the descending flag alternates.
        collectionQuery->setParam("PAGE", firstPage + c % size.pages);
        collectionQuery->setParam("BY", c % 3);
        collectionQuery->setParam("DESC", c % 2);
        collectionQuery->execute();
        // Each collection gets three templates. Full nests the collection's own %Cn_LINKS%
        // placeholder, which the third template is named after; only Full and List are attached to
        // the collection through CMS_COLLECTION_TEMPLATE.
        const int full = addTemplate("Full", "<div class=\"collection\">",
                                     "<div class=\"item\">%ANCHOR%<h2>%NAME%</h2><p>%DATE%</p>%TEXT%\r\n"
                                     "<p>%LINK%</p>%" + code + "_LINKS%</div>",
                                     "</div>");
        const int list = addTemplate("List", "<ul>", "<li><a href=\"%HOME%\">%NAME%</a>: %ABSTRACT%</li>", "</ul>");
        addTemplate("%" + code + "_LINKS%", "<p>See also: ", "<a href=\"%HOME%\">%NAME%</a> ", "</p>");
        for (int t : {full, list}) {
            showQuery->setParam("C", id);
            showQuery->setParam("T", t);
            showQuery->execute();
        }
    }

    auto itemQuery = dm.NewQuery(
        "insert into CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT, DATA_ABSTRACT, DATA_URL, DATA_DATETIME) "
        "values (:ID, :P, :NAME, :TEXT, :ABSTRACT, :URL, :WHEN)", write);
    auto memberQuery = dm.NewQuery(
        "insert into CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) values (:C, :D, :S)", write);
    QList<int> items;
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < size.items; ++i) {
        const int id = dm.NextId();
        items << id;
        itemQuery->setParam("ID", id);
        itemQuery->setParam("P", project);
        itemQuery->setParam("NAME", GeneratedItemName(i));
        itemQuery->setParam("TEXT", GeneratedRtf(i, size.textBytes, size.items));
        itemQuery->setParam("ABSTRACT", QStringLiteral("The %1 of item %2").arg(wordAt(i + 3)).arg(i));
        itemQuery->setParam("URL", i % 4 == 0 ? QStringLiteral("https://www.example.com/items/%1.html").arg(i) : QString());
        itemQuery->setParam("WHEN", start.addSecs(qint64(i) * 3600));
        itemQuery->execute();
        // Items fill collections in blocks of membersPerCollection; by default 10000 / 500 places
        // every item in one of the 20 collections. Any items beyond collections ×
        // membersPerCollection belong to no collection.
        const int member = i / size.membersPerCollection;
        if (member < size.collections) {
            memberQuery->setParam("C", collections[member]);
            memberQuery->setParam("D", id);
            memberQuery->setParam("S", i % size.membersPerCollection);
            memberQuery->execute();
        }
    }

    auto linkQuery = dm.NewQuery(
        "insert into CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
        "FK_DATA_ID_DETAIL, DATA_SEQUENCE) values (:MC, :MD, :DC, :DD, :S)", write);
    // Links are drawn only among items that belong to a collection, so both the item and the
    // collection indices below stay in range.
    const int members = qMin(size.items, size.collections * size.membersPerCollection);
    for (int l = 0; l < size.links; ++l) {
        // Each pair of consecutive l shares one master, which gives two details per linking item.
        // For l = 0 the master is 0 and the detail 1; for l = 1 the master is 0 and the detail
        // 132; for l = 2 the master is 7 and the detail 270.
        const int master = (l / 2) * 7 % members;
        const int detail = (master + 1 + l * 131) % members;
        linkQuery->setParam("MC", collections[master / size.membersPerCollection]);
        linkQuery->setParam("MD", items[master]);
        linkQuery->setParam("DC", collections[detail / size.membersPerCollection]);
        linkQuery->setParam("DD", items[detail]);
        linkQuery->setParam("S", l);
        linkQuery->execute();
    }
    // The single commit makes the whole project appear at once; if a statement throws first,
    // nothing is committed.
    write.commit();
    return project;
}

std::unique_ptr<db::TDataMod> OpenLargeProject(const QString &path)
{
    // Generation happens only when the file is missing and always uses the default size. The
    // generating module goes out of scope before the returned one is opened.
    if (!QFileInfo::exists(path)) {
        QElapsedTimer timer;
        timer.start();
        db::CreateDatabase(path);
        db::TDataMod dm(path);
        dm.Connect();
        GenerateLargeProject(dm);
        std::printf("generated %s in %.1f s\n", qPrintable(path), double(timer.elapsed()) / 1000.0);
    }
    auto dm = std::make_unique<db::TDataMod>(path);
    dm->Connect();
    // Throws when the file holds no project, for example a file that was not generated here.
    if (!dm->SelectFirstProject())
        throw Error(QStringLiteral("%1 holds no project").arg(path));
    return dm;
}

QString CommandLineValue(int argc, char **argv, const char *name)
{
    // Stopping at argc - 1 guarantees a value follows the option. The first match wins, and an
    // option given as the last argument counts as absent.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return {};
}

}
