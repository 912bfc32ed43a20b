/*
 * Unit tests for the site model, built in memory with no database. They cover a keyed list
 * searched ignoring case, file size and date read in a given time zone, an image folder scan,
 * lookups by name and id, grouping of linked items by collection, and the text normalizer. Tests
 * that need real files first write them into a TempDir folder.
 */
#include "common/tempdir.h"
#include "site/u_factory.h"
#include "site/xmltext.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::site;
using corvanta::test::TempDir;

namespace {

// Writes exactly size bytes, so the size cases control the byte count. A failed open ends only
// this helper with a fatal failure, and the calling test goes on.
void writeFile(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

}

// Entries stay in append order and duplicate keys are allowed. FindByKey returns the first key
// that matches ignoring case, for non-ASCII letters and the empty key too. It throws
// EListIndexError when nothing matches, even on an empty list.
TEST(ObjectStringList, FindsTheFirstMatchIgnoringCaseInAppendOrder)
{
    TObjectStringList<TWebSnippet> list;
    list.Add("Header")->Text = "first";
    list.Add("HEADER")->Text = "second";
    list.Add("")->Text = "unnamed";
    list.Add("Ärger")->Text = "folded";
    EXPECT_EQ(list.FindByKey("header")->Text, "first");
    EXPECT_EQ(list.FindByKey("")->Text, "unnamed");
    EXPECT_EQ(list.FindByKey("ÄRGER")->Text, "folded");
    EXPECT_EQ(list.Count(), 4);
    // Indexing is by position, so the second entry is still reachable even though a key lookup
    // never returns it.
    EXPECT_EQ(list[1]->Text, "second");
    EXPECT_THROW(list.FindByKey("footer"), EListIndexError);
    EXPECT_THROW(TObjectStringList<TWebSnippet>().FindByKey(""), EListIndexError);
}

// SizeKB is bytes/1024 rounded half to even. 512 (0.5) gives 0, 1536 (1.5) gives 2, 2560 (2.5)
// gives 2 and 3584 (3.5) gives 4. 513 and 1535 are off the half and round to nearest.
TEST(FileData, SizeIsRoundedHalfToEvenAndMissingFilesAreEmpty)
{
    TempDir dir;
    const QTimeZone kolkata("Asia/Kolkata");
    const struct
    {
        qint64 bytes;
        int kb;
    } cases[] = {{0, 0}, {511, 0}, {512, 0}, {513, 1}, {1024, 1}, {1536, 2}, {2560, 2}, {3584, 4}, {1535, 1}};
    for (const auto &c : cases) {
        const QString path = dir.path(QString::number(c.bytes));
        writeFile(path, c.bytes);
        TFileData data;
        data.SetFileName(path, kolkata);
        EXPECT_EQ(data.SizeKB, c.kb) << c.bytes << " bytes";
        EXPECT_EQ(data.FileDate, QFileInfo(path).lastModified());
        // 5 * 3600 + 1800 seconds is +05:30, so the date carries the zone passed in.
        EXPECT_EQ(data.FileDate.offsetFromUtc(), 5 * 3600 + 1800) << "the time is read in the zone given";
    }
    // A missing file keeps its given name but gets size 0 and the zero date.
    TFileData missing;
    missing.SetFileName(dir.path("nothing-here"), kolkata);
    EXPECT_EQ(missing.FileName, dir.path("nothing-here"));
    EXPECT_EQ(missing.SizeKB, 0);
    EXPECT_TRUE(isZeroDateTime(missing.FileDate));
    EXPECT_EQ(missing.FileDate.toString("yyyy-MM-dd hh:mm"), "1899-12-30 00:00");
}

// The scan keeps plain files, hidden ones too, and skips the sub-folder and its contents. Keys
// keep their case as on disk, lookup still ignores case, and 2048 bytes reads as 2 KB.
TEST(ImageCollection, ScansFilesOnlyAndKeepsTheirCase)
{
    TempDir dir;
    writeFile(dir.path("Logo.PNG"), 2048);
    writeFile(dir.path(".hidden.gif"), 10);
    QDir(dir.path()).mkdir("sub");
    writeFile(dir.path("sub/inner.png"), 10);

    TImageCollection images;
    images.ScanFolder(dir.path(), QTimeZone::utc());
    ASSERT_EQ(images.Count(), 2);
    EXPECT_EQ(images.Key(0), ".hidden.gif");
    EXPECT_EQ(images.Key(1), "Logo.PNG");
    EXPECT_EQ(images.FindByKey("logo.png")->SizeKB, 2);
    EXPECT_EQ(images.FindByKey("logo.png")->FileName, dir.path("Logo.PNG"));

    TImageCollection none;
    none.ScanFolder(dir.path("no-such-folder"), QTimeZone::utc());
    EXPECT_EQ(none.Count(), 0);
}

// These lookups return nullptr instead of throwing. FindByName compares exactly, and FindById
// returns the first of two entries with the same id.
TEST(ContentModel, LookupsMatchAsDefined)
{
    TWebTemplateCollection templates;
    templates.Add("1")->Name = "Full";
    EXPECT_EQ(templates.FindByName("Full"), templates[0]);
    EXPECT_EQ(templates.FindByName("full"), nullptr); // names are exact
    EXPECT_EQ(TWebTemplateCollection().FindByName("Full"), nullptr);

    TWebPageCollection pages;
    EXPECT_EQ(pages.FindById(1), nullptr);
    pages.Add("")->Id = 7;
    pages.Add("")->Id = 7;
    EXPECT_EQ(pages.FindById(7), pages[0]);

    TWebCollections collections;
    EXPECT_EQ(collections.getItem(3), nullptr);
    collections.Add()->Data.Id = 3;
    EXPECT_EQ(collections.getItem(3)->Data.Id, 3);
}

// Each AddItem overwrites the item's HomePage with that collection's own, so the last collection
// wins even with a null home page.
TEST(ContentModel, AnItemTakesTheHomePageOfTheLastCollectionEvenWhenNone)
{
    TWebPage page;
    TWebCollection withPage, withoutPage;
    withPage.Data.HomePage = &page;
    TWebItem item;
    withPage.AddItem(&item);
    EXPECT_EQ(item.Data.HomePage, &page);
    withoutPage.AddItem(&item);
    EXPECT_EQ(item.Data.HomePage, nullptr);
    EXPECT_TRUE(withPage.Contains(&item));
    EXPECT_FALSE(withPage.Contains(nullptr));
}

// The callback resolves a group's template from its placeholder, %CODE_LINKS%. AddDetail keeps all
// four details but groups them by collection in first-seen order, and the repeated docs/a pair
// adds no second entry.
TEST(ContentModel, LinkGroupsListEachItemOnceWithTheirTemplate)
{
    TWebTemplate linksTemplate;
    QStringList lookedFor;
    TWebItemCollection items([&](TWebItem *, const QString &name) {
        lookedFor << name;
        return name == "%DOCS_LINKS%" ? &linksTemplate : nullptr;
    });
    TWebItem *a = items.Add("1");
    TWebItem *b = items.Add("2");
    TWebCollection docs, news;
    docs.Code = "DOCS";
    news.Code = "NEWS";

    TWebItemLink link;
    for (auto [collection, item] : {std::pair{&docs, a}, {&news, b}, {&docs, a}, {&docs, b}}) {
        auto detail = std::make_unique<TWebCollectionItem>();
        detail->Collection = collection;
        detail->Item = item;
        link.AddDetail(std::move(detail));
    }
    EXPECT_EQ(link.Details.Count(), 4);
    ASSERT_EQ(link.Groups.Count(), 2);
    TWebLinkGroup *docsGroup = link.FindGroup(&docs);
    EXPECT_EQ(docsGroup, link.Groups[0]);
    EXPECT_EQ(docsGroup->Placeholder, "%DOCS_LINKS%");
    EXPECT_EQ(docsGroup->Template, &linksTemplate);
    ASSERT_EQ(docsGroup->Entries.size(), 2);
    EXPECT_EQ(docsGroup->Entries[0].second, a);
    EXPECT_EQ(docsGroup->Entries[1].second, b);
    EXPECT_EQ(link.FindGroup(&news)->Template, nullptr);
    // The resolver is asked once per new group, not once per detail.
    EXPECT_EQ(lookedFor, (QStringList{"%DOCS_LINKS%", "%NEWS_LINKS%"}));
}

// LF, CR and CR LF each become CR LF, and LF then CR counts as two breaks, so "d\n\re" gives d, an
// empty line, then e. Non-empty input here ends with CR LF even when all its characters are
// dropped, as "\x0b" shows, while empty input stays empty. Tab is kept, other controls and
// U+FFFE/U+FFFF are dropped, and each \x1a becomes the prefix passed.
TEST(SiteText, EndsLinesWithCrLfDropsForbiddenControlsAndRootsLinks)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\nb\rc\r\nd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
        {"end\r", "end\r\n"},
        {"\r\n", "\r\n"},
        {u"\x1a" "x.html\t\x0b|\x01\ufffe\uffff|\x1a"_qs, "../x.html\t||../\r\n"},
        {u"\x0b"_qs, "\r\n"},
        {u"caf\u00e9 \U0001F600"_qs, u"caf\u00e9 \U0001F600\r\n"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SiteText(c.text, u"../").toStdString(), c.expected.toStdString()) << c.text.toStdString();
}
