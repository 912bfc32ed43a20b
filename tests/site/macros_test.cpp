/*
 * Exercises the site builder's text macro engine on a factory filled by hand. It covers item
 * macros in templates, rich-text conversion, the snippet, image, styled-collection and link-group
 * passes, build stamps under fixed clocks, and the page passes run at once against the same passes
 * run one after another. The fixture configures an XHTML converter, gives it to the builder and
 * creates a factory without a database; helpers add templates, items, collections, snippets and
 * rendered styled collections straight into its lists. The replacedOneByOne reference drives
 * randomized checks of ReplaceInOrder, ReplaceInOnePass and IndexOfCaseBlind.
 */
#include "converter/vkmain.h"
#include "site/buildlog.h"
#include "site/buildproject.h"
#include "site/corvantabuilder.h"
#include "site/macrotext.h"
#include "site/u_factory.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::site;
using namespace corvanta::converter;

namespace {

// A factory with a converter and no database: the model is filled by hand.
class Macros : public ::testing::Test
{
protected:
    Macros()
    {
        // The converter is configured and handed over before CreateFactory, so the factory's
        // FormatText can convert rich text.
        ConfigureConverter(converter);
        builder.SetConverter(&converter);
        builder.CreateFactory();
        factory = builder.GetWebFactory();
    }

    TWebTemplate *addTemplate(const QString &name, const QString &header, const QString &body, const QString &footer)
    {
        // Keys run 1, 2, 3… by count, so tests tell templates apart by Name; link groups are found
        // by that name.
        TWebTemplate *t = factory->Templates->Add(QString::number(factory->Templates->Count() + 1));
        t->Name = name;
        t->Header = header;
        t->Body = body;
        t->Footer = footer;
        // Routes the template's text formatting through FormatText, where non-ASCII becomes
        // references and rich text is converted.
        t->OnFormat = [this](TWebTemplate *sender, const QString &text) { return factory->FormatText(sender, text); };
        return t;
    }

    TWebItem *addItem(int id, const QString &name)
    {
        TWebItem *item = factory->Items->Add(QString::number(id));
        item->Data.Id = id;
        item->Data.Name = name;
        return item;
    }

    TWebCollection *addCollection(int id, const QString &code, TWebPage *home = nullptr)
    {
        TWebCollection *c = factory->Collections->Add();
        c->Data.Id = id;
        c->Code = code;
        c->Data.HomePage = home;
        // Lets rendering find the link whose master is this collection and item, which link-group
        // placeholders need.
        c->OnFindLink = [this](TWebCollection *collection, TWebItem *item) { return factory->FindLink(collection, item); };
        return c;
    }

    void addSnippet(const QString &name, const QString &text)
    {
        auto s = std::make_unique<TWebSnippet>();
        s->Name = name;
        s->Text = text;
        factory->Snippets->Add(name, std::move(s));
    }

    // The collection shown through a template with this body, rendered.
    void addStyled(TWebCollection *collection, const QString &body)
    {
        auto styled = std::make_unique<TStyledCollection>();
        styled->Collection = collection;
        styled->Template = addTemplate("Full", "", body, "");
        factory->StyledCollections->Add("", std::move(styled));
        // Rendering right away leaves finished output for ReplaceStyled to insert.
        factory->StyledCollections->RenderAll();
    }

    TKvVelkaroXHTML converter;
    TCorvantaBuilder builder;
    TWebFactory *factory = nullptr;
};

}

TEST_F(Macros, ItemMacrosAreReplacedCaseBlindInTheirOrder)
{
    TWebPage home;
    home.FileName = "news.html";
    TWebCollection *news = addCollection(1, "NEWS", &home);
    TWebItem *item = addItem(42, "Caf\u00e9 <b>");
    item->Data.Url = "https://x.org/a";
    item->Data.Abstract = "Short";
    item->Data.DateTime = QDateTime(QDate(2009, 3, 5), QTime(14, 7, 9));
    item->Data.Text = "plain \u2122";
    item->Data.FileData.FileName = "/srv/files/report.pdf";
    item->Data.FileData.SizeKB = 3;
    item->Data.FileData.FileDate = QDateTime(QDate(2008, 1, 2), QTime(3, 4));
    // Macro names come in mixed case, and %Name% and %name% both appear, so every step must match
    // case-blind.
    TWebTemplate *t = addTemplate("Full", "", "%anchor%|%Name%|%URL%|%LINK%|%ABSTRACT%|%DATE%|%TIMESTAMP%|%TIME%|"
                                  "%FILE_URL%|%FILE_NAME%|%FILE_DATE%|%FILE_TIMESTAMP%|%FILE_TIME%|%FILE_SIZE%|"
                                  "%TEXT%|%HOME%|%LINKTITLE%|%name%", "");
    // The third argument becomes %LINKTITLE%.
    t->ExpandItem(item->Data, &news->Data, "ignored");
    // %NAME% encodes é but keeps <b>, while %LINK% uses the name raw. The file macros take the
    // base name, the file's date and time, and its size in KB.
    EXPECT_EQ(t->Output, "<a name=\"item_42\"></a>|Caf&#233; <b>|https://x.org/a|"
                         "<a href=\"https://x.org/a\" target=\"new\">Caf\u00e9 <b></a>|Short|2009-03-05|2009-03-05 14:07|"
                         "14:07|\x1a" "download/report.pdf|report.pdf|2008-01-02|2008-01-02 03:04|03:04|3|plain &#8482;|"
                         "\x1a" "news.html#item_42|ignored|Caf&#233; <b>");
}

TEST_F(Macros, LaterMacrosExpandWhatEarlierValuesBroughtIn)
{
    // Trace: %NAME% becomes "Name with %TEXT%"; the later %TEXT% step brings in "%NAME% and
    // %DATE%", and both stay because their steps have already run.
    TWebItem *item = addItem(1, "Name with %TEXT%");
    item->Data.Text = "text with %NAME% and %DATE%";
    TWebTemplate *t = addTemplate("T", "", "%NAME%", "");
    t->ExpandItem(item->Data, nullptr, "");
    EXPECT_EQ(t->Output, "Name with text with %NAME% and %DATE%");
}

TEST_F(Macros, AnItemTextIsConvertedOnlyWhereItsMacroIsMet)
{
    int conversions = 0;
    // Counts every conversion the converter starts.
    converter.OnBeforeConvert = [&](TVkBase *) { ++conversions; };
    TWebItem *item = addItem(1, "Name");
    item->Data.Text = "{\\rtf1 text}";
    // %TEXTS% and an unclosed %TEXT are not the macro, so the first expansion converts nothing.
    TWebTemplate *t = addTemplate("T", "", "%NAME% %TEXTS% %TEXT", "");
    t->ExpandItem(item->Data, nullptr, "");
    EXPECT_EQ(conversions, 0);
    // The lowercase %text% brought in by the name is still met, case-blind, and converted once.
    item->Data.Name = "brings in %text%";
    t->ExpandItem(item->Data, nullptr, "");
    EXPECT_EQ(conversions, 1);
    EXPECT_TRUE(t->Output.startsWith("brings in     <p>")) << t->Output.toStdString();
}

TEST_F(Macros, ZeroDatesVanishAndFileMacrosStayWithoutAFile)
{
    TWebItem *item = addItem(1, "A");
    // Item 1 has a zero date, no file and no collection: the date macros and %HOME% become empty,
    // while the file macros stay as written.
    TWebTemplate *t = addTemplate("T", "", "[%DATE%][%TIMESTAMP%][%TIME%][%FILE_URL%][%FILE_SIZE%][%HOME%]", "");
    t->ExpandItem(item->Data, nullptr, "");
    EXPECT_EQ(t->Output, "[][][][%FILE_URL%][%FILE_SIZE%][]");
}

TEST_F(Macros, FormatTextConvertsRichTextAndEncodesEverythingElse)
{
    // The emoji becomes one reference for its code point; < and & are escaped, and the double
    // quote is not.
    EXPECT_EQ(factory->FormatText(nullptr, u"Caf\u00e9 \U0001F600 <&\""_qs), "Caf&#233; &#128512; &lt;&amp;\"");
    // Text counts as rich text only when {\rtf starts it, so a leading space keeps it plain.
    EXPECT_EQ(factory->FormatText(nullptr, " {\\rtf1 x}"), " {\\rtf1 x}");
    EXPECT_EQ(factory->FormatText(nullptr, "{Update} 9 to 5"), "{Update} 9 to 5") << "only {\\rtf begins rich text";
    const QString html = factory->FormatText(nullptr, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello \\b world\\b0 .\\par }");
    // The converter's output is an indented paragraph with CR LF line ends and bold kept as <b>.
    EXPECT_EQ(html, "    <p>\r\n      Hello <b>world</b>.\r\n    </p>\r\n");
}

TEST_F(Macros, AConversionErrorIsReportedWithTheLoadErrors)
{
    // A converter that throws does not stop FormatText: the failure is added to LoadErrors, naming
    // the text.
    converter.OnBeforeConvert = [](TVkBase *) { throw std::runtime_error("disk full"); };
    factory->FormatText(nullptr, "{\\rtf1 broken}");
    EXPECT_EQ(factory->LoadErrors(), QStringList{"Item text \"{\\rtf1 broken}\": disk full"});
}

TEST_F(Macros, SnippetPassesAreBoundedAndTestedExactly)
{
    addSnippet("SELF", "x%SELF%");
    addSnippet("OUTER", "[%INNER%]");
    addSnippet("INNER", "in");
    addSnippet("HEADER", "H");
    // SELF brings itself back on each pass; four passes give four x and leave the placeholder.
    EXPECT_EQ(factory->Snippets->ReplaceSnippets("%SELF%", factory->Clock), "xxxx%SELF%");
    // OUTER's value brings in %INNER%, which a later pass replaces.
    EXPECT_EQ(factory->Snippets->ReplaceSnippets("%OUTER%", factory->Clock), "[in]");
    EXPECT_EQ(factory->Snippets->ReplaceSnippets("%header%", factory->Clock), "%header%");      // the test is exact
    EXPECT_EQ(factory->Snippets->ReplaceSnippets("%HEADER%%header%", factory->Clock), "HH"); // the replacement is not
}

TEST_F(Macros, BuildStampsTakeTheClockInEveryZone)
{
    // One instant, 23:58:50.478 UTC, read in four zones. %TIMESTAMP% follows the clock's zone as
    // yyyy-MM-dd HH:mm, Kolkata's +5:30 giving 05:28, while the lowercase %timestamp_utc% gives
    // UTC with dashes in the time.
    const QDateTime instant(QDate(2026, 12, 12), QTime(23, 58, 50, 478), Qt::UTC);
    const struct
    {
        const char *zone;
        const char *local;
    } cases[] = {
        {"UTC", "2026-12-12 23:58"},
        {"Europe/Berlin", "2026-12-13 00:58"},
        {"America/New_York", "2026-12-12 18:58"},
        {"Asia/Kolkata", "2026-12-13 05:28"},
    };
    for (const auto &c : cases) {
        const Clock zoned = Clock::Fixed(instant, QTimeZone(c.zone));
        EXPECT_EQ(factory->Snippets->ReplaceSnippets("%TIMESTAMP%|%timestamp_utc%", zoned),
                  QString(c.local) + "|2026-12-12T23-58-50")
            << c.zone;
    }
}

TEST_F(Macros, ImagesAreTestedExactlyAndReplacedCaseBlind)
{
    auto logo = std::make_unique<TFileData>();
    logo->FileName = "/site/images/Logo.png";
    factory->Images->Add("Logo.png", std::move(logo));
    const QString tag = "<img src=\"\x1a" "images/Logo.png\" border=\"0\" alt=\"Logo.png\" />";
    // The exact name Logo.png is present, so both spellings become the tag; when only the
    // lowercase spelling is present, nothing matches.
    EXPECT_EQ(factory->Images->ReplaceImages("a %Logo.png% b %logo.png%", TBuildLog()), "a " + tag + " b " + tag);
    EXPECT_EQ(factory->Images->ReplaceImages("only %logo.png%", TBuildLog()), "only %logo.png%");
}

TEST_F(Macros, LinkGroupsRenderOnlyWhereTheirPlaceholderStands)
{
    TWebPage about;
    about.FileName = "about.html";
    // NEWS has no home page. DOCS's home is about.html, which %HOME% uses inside the link group.
    TWebCollection *news = addCollection(1, "NEWS");
    TWebCollection *docs = addCollection(2, "DOCS", &about);
    TWebItem *master = addItem(10, "Master");
    TWebItem *doc = addItem(11, "Doc");
    TWebItem *other = addItem(12, "Other");
    news->AddItem(master);
    TWebTemplate *full = addTemplate("Full", "<div>", "%NAME%:%DOCS_LINKS%%NEWS_LINKS%", "</div>");
    addTemplate("%DOCS_LINKS%", "(", "<a href=\"%HOME%\">%NAME%</a>", ")");
    addTemplate("%NEWS_LINKS%", "{", "%NAME%", "}");
    // One link with Master in NEWS as its master and details in DOCS and in NEWS, so groups exist
    // for both placeholders.
    TWebItemLink *link = factory->Links->Add(news, master);
    for (auto [collection, item] : {std::pair{docs, doc}, {news, other}}) {
        auto detail = std::make_unique<TWebCollectionItem>();
        detail->Collection = collection;
        detail->Item = item;
        link->AddDetail(std::move(detail));
    }
    // The body keeps only %DOCS_LINKS%, so the NEWS group must not render. The output is header,
    // CR LF, body, CR LF, footer, CR LF, with the DOCS group wrapped in its own header and footer.
    full->Body = "%NAME%:%DOCS_LINKS%";
    EXPECT_EQ(TStyledCollections::RenderCollection(news, full),
              "<div>\r\nMaster:(<a href=\"\x1a" "about.html#item_11\">Doc</a>)\r\n</div>\r\n");

    // An item without links keeps the placeholder until the page pass removes it.
    TWebCollection *plain = addCollection(3, "PLAIN");
    plain->AddItem(other);
    const QString rendered = TStyledCollections::RenderCollection(plain, full);
    EXPECT_EQ(rendered, "<div>\r\nOther:%DOCS_LINKS%\r\n</div>\r\n");
    EXPECT_EQ(factory->Templates->RemoveLinkPlaceholders(rendered), "<div>\r\nOther:\r\n</div>\r\n");
}

TEST_F(Macros, StyledPlaceholdersWithoutACollectionStay)
{
    TWebCollection *news = addCollection(1, "NEWS");
    news->AddItem(addItem(1, "One"));
    addStyled(news, "%NAME%");
    // Empty header and footer still give a CR LF after each: "" + CR LF + "One" + CR LF + "" + CR
    // LF. A placeholder naming no template or no collection stays.
    EXPECT_EQ(factory->StyledCollections->ReplaceStyled("%news_full% %NEWS_Short% %DOCS_Full%"),
              "\r\nOne\r\n\r\n %NEWS_Short% %DOCS_Full%");
}

// The page passes in the build's order on a page where every kind of placeholder stands many
// times, in both cases, side by side, and inside the values of others.
TEST_F(Macros, APageOfManyPlaceholdersOfEveryKind)
{
    TWebCollection *news = addCollection(1, "NEWS");
    news->AddItem(addItem(1, "One"));
    addStyled(news, "%NAME% %SIG%%DOCS_LINKS%");
    addTemplate("%DOCS_LINKS%", "(", "%NAME%", ")");
    addSnippet("HEAD", "<h>%SIG%</h>");
    addSnippet("SIG", "sig %Logo.png%");
    auto logo = std::make_unique<TFileData>();
    logo->FileName = "/site/images/Logo.png";
    factory->Images->Add("Logo.png", std::move(logo));
    const Clock clock = Clock::Fixed(QDateTime(QDate(2026, 12, 12), QTime(9, 5), Qt::UTC), QTimeZone("UTC"));

    // Forty copies test repeated and adjacent matches. %HEAD%%head% both expand because the exact
    // %HEAD% is present, and %Unknown% survives every pass.
    const QString body = "%HEAD%%head%|%NEWS_Full%|%news_full%%Logo.png%|%logo.png%|%SIG%|%DOCS_LINKS%|%TIMESTAMP%|%Unknown%|";
    QString page = factory->StyledCollections->ReplaceStyled(body.repeated(40));
    // The reference order is styled collections, then snippets, then images, then removal of link
    // placeholders.
    page = factory->Images->ReplaceImages(factory->Snippets->ReplaceSnippets(page, clock), TBuildLog());
    page = factory->Templates->RemoveLinkPlaceholders(page);

    const QString tag = "<img src=\"\x1a" "images/Logo.png\" border=\"0\" alt=\"Logo.png\" />";
    const QString head = "<h>sig " + tag + "</h>";
    // The NEWS output brings in %SIG% and %DOCS_LINKS%: the snippet pass expands the first, and
    // the link pass deletes the second.
    const QString news_ = "\r\nOne sig " + tag + "\r\n\r\n";
    const QString expected = head + head + "|" + news_ + "|" + news_ + tag + "|" + tag + "|sig " + tag + "||2026-12-12 09:05|%Unknown%|";
    EXPECT_EQ(page.toStdString(), expected.repeated(40).toStdString());
    // ReplacePagePasses takes the factory's clock, so it gets the same fixed clock first.
    factory->Clock = clock;
    EXPECT_EQ(factory->ReplacePagePasses(body.repeated(40)).toStdString(), expected.repeated(40).toStdString());
}

// The build runs the page passes as two runs of steps: that gives what the passes one after the
// other give, also where snippets take all four passes, bring in images of other letter case or
// link placeholders, where placeholders share a "%", and where an image's name holds one.
TEST_F(Macros, ThePagePassesAtOnceGiveWhatTheyGiveOneAfterTheOther)
{
    addTemplate("%DOCS_LINKS%", "(", "%NAME%", ")");
    addSnippet("SELF", "x%SELF%");
    // A to D form a cycle that uses all four passes and brings in a lowercase image name and a
    // link placeholder; PCT ends in a bare % that can join the text after it.
    addSnippet("A", "%B%");
    addSnippet("B", "%C%");
    addSnippet("C", "%D%%logo.png%");
    addSnippet("D", "%A%%DOCS_LINKS%");
    addSnippet("PCT", "50%");
    // Two image names differ only in case, and another holds a %.
    for (const char *name : {"Logo.png", "logo.png", "50%off.png", "Photo.jpg"}) {
        auto image = std::make_unique<TFileData>();
        image->FileName = QString("/site/images/") + name;
        factory->Images->Add(name, std::move(image));
    }
    factory->Clock = Clock::Fixed(QDateTime(QDate(2026, 12, 12), QTime(9, 5), Qt::UTC), QTimeZone("Europe/Berlin"));
    const char *bodies[] = {
        "%SELF%|%A%|%photo.JPG%|%Photo.jpg%",
        "%A%%LOGO.PNG%%Logo.png%",
        "%PCT%SELF%|%SELF%PCT%|%DOCS_LINKS%%TIMESTAMP%",
        "%PCT%Photo.jpg%%photo.jpg%",
        "%D%%docs_links%%timestamp_utc%",
        "%50%off.png%|%50%OFF.png%|%photo.jpg%%Photo.jpg%",
    };
    for (const char *body : bodies) {
        QString expected = factory->StyledCollections->ReplaceStyled(body);
        expected = factory->Images->ReplaceImages(factory->Snippets->ReplaceSnippets(expected, factory->Clock), TBuildLog());
        expected = factory->Templates->RemoveLinkPlaceholders(expected);
        // Each body must match what the passes give when run separately.
        EXPECT_EQ(factory->ReplacePagePasses(body).toStdString(), expected.toStdString()) << body;
    }
}

TEST_F(Macros, HyperlinksPreferTheUrlThenTheHomeAnchor)
{
    TWebPage home;
    home.FileName = "index.html";
    // Item 1 links by its URL, item 2 by its home page anchor; item 3 has neither and is left out.
    addItem(1, "With URL")->Data.Url = "https://x.org/";
    addItem(2, "Caf\u00e9")->Data.HomePage = &home;
    addItem(3, "Nowhere");
    EXPECT_EQ(factory->Items->GetHyperlinks(),
              (QStringList{"With URL=https://x.org/", "Caf&#233;=\x1a" "index.html#item_2"}));
}

// Steps run one after the other with Qt's own replace: what the one-pass replacement must equal.
namespace {

// A step runs only if its placeholder is present, tested case-sensitively when either flag is
// exact. It then replaces case-blind unless ReplaceExact is set; for example, TestExact "%A%" on
// "%a%%A%" runs and replaces both. Ran records which steps ran.
TReplaced replacedOneByOne(QString text, const QList<TReplacement> &steps)
{
    TReplaced result{{}, QList<bool>(steps.size(), false)};
    for (qsizetype k = 0; k < steps.size(); ++k) {
        const TReplacement &s = steps[k];
        const bool exact = s.TestExact || s.ReplaceExact;
        if (!text.contains(s.Placeholder, exact ? Qt::CaseSensitive : Qt::CaseInsensitive))
            continue;
        result.Ran[k] = true;
        text.replace(s.Placeholder, s.Value, s.ReplaceExact ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }
    result.Text = text;
    return result;
}

}

// Random texts, placeholders and values, percent signs and letter case mixed: whenever the one
// pass answers, it answers what the steps one by one give, and it answers for most texts.
TEST(ReplaceInOrder, AgreesWithStepsOneByOne)
{
    // The fixed seed makes every run draw the same rounds.
    QRandomGenerator random(7);
    auto randomText = [&](int length, const QString &alphabet) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet[random.bounded(alphabet.size())];
        return s;
    };
    const QString names = "aAbB\u00e9\u00c9";
    int onePass = 0;
    const int rounds = 3000;
    for (int round = 0; round < rounds; ++round) {
        QList<TReplacement> steps;
        for (int k = 0, n = random.bounded(1, 7); k < n; ++k) {
            const bool inner = random.bounded(20) == 0; // now and then an inner "%", the one-by-one case
            const QString placeholder = '%' + randomText(random.bounded(1, 3), names) + (inner ? "%" : "") + '%';
            const int kind = random.bounded(3);
            // kind 0 is case-blind throughout, 1 tests exactly, and 2 both tests and replaces
            // exactly.
            steps.append({placeholder, randomText(random.bounded(6), names + "<>.%"), kind > 0, kind == 2});
        }
        QString text;
        for (int piece = 0, n = random.bounded(1, 6); piece < n; ++piece) {
            text += randomText(random.bounded(5), names + "-- ");
            // Placeholders go into the text in lower case so that exact and case-blind steps
            // behave differently; a lone % now and then can join its neighbors into another
            // placeholder.
            text += random.bounded(3) == 0 ? "%" : steps[random.bounded(steps.size())].Placeholder.toLower();
        }
        const TReplaced expected = replacedOneByOne(text, steps);
        const auto describe = [&] {
            QString d = text;
            for (const TReplacement &s : steps)
                d += " | " + s.Placeholder + "->" + s.Value + (s.TestExact ? " test" : "") + (s.ReplaceExact ? " exact" : "");
            return d.toStdString();
        };
        // ReplaceInOrder must agree in every round.
        const TReplaced ordered = ReplaceInOrder(text, steps);
        ASSERT_EQ(ordered.Text.toStdString(), expected.Text.toStdString()) << describe();
        ASSERT_EQ(ordered.Ran, expected.Ran) << describe();
        // ReplaceInOnePass may decline by returning no value, but whenever it answers it must
        // agree, and it must answer in more than half of the rounds.
        if (const std::optional<TReplaced> fast = ReplaceInOnePass(text, steps)) {
            ASSERT_EQ(fast->Text.toStdString(), expected.Text.toStdString()) << describe();
            ASSERT_EQ(fast->Ran, expected.Ran) << describe();
            ++onePass;
        }
    }
    EXPECT_GT(onePass, rounds / 2);

    // The fast case-blind search agrees with Qt's, for patterns with and without "%" first.
    const QString alphabet = "%%%aAbB_.x\u00e9\u00c9";
    // Compares IndexOfCaseBlind with QString::indexOf for each pattern, with and without its
    // leading %, searching from 0 and from 7.
    for (int round = 0; round < 300; ++round) {
        const QString text = randomText(40, alphabet);
        for (int p = 0; p < 30; ++p) {
            const QString placeholder = '%' + randomText(random.bounded(4), alphabet) + '%';
            for (const QString &pattern : {placeholder, placeholder.mid(1)}) {
                for (qsizetype from : {0, 7})
                    ASSERT_EQ(IndexOfCaseBlind(text, pattern, from), text.indexOf(pattern, from, Qt::CaseInsensitive))
                        << text.toStdString() << " / " << pattern.toStdString();
            }
        }
    }
}

// A body is filled in piece by piece only where that gives what the macros replaced one after
// the other give: not where the text between two macros, or a value, could make up another.
TEST_F(Macros, ItemBodiesOfEveryLayoutGiveWhatTheStepsOneByOneGive)
{
    TWebItem *item = addItem(7, "ME");
    item->Data.Abstract = "TE";
    item->Data.Text = "XT";
    // Item 7's values, in the order ExpandItem applies the macros, with the unset ones empty.
    const QList<TReplacement> steps = {
        {"%ANCHOR%", "<a name=\"item_7\"></a>"}, {"%NAME%", "ME"}, {"%URL%", ""}, {"%LINK%", ""},
        {"%ABSTRACT%", "TE"}, {"%DATE%", ""}, {"%TIMESTAMP%", ""}, {"%TIME%", ""}, {"%TEXT%", "XT"},
        {"%HOME%", ""}, {"%LINKTITLE%", ""},
    };
    // Example: in "%TE%URL%XT%" the empty %URL% leaves "%TEXT%", which the later %TEXT% step turns
    // into XT. "%NA%DATE%ME%" likewise leaves "%NAME%", which stays because NAME ran earlier.
    const char *bodies[] = {
        "<p>%NAME%</p>%text%|%Abstract%", "%TEXT%NAME%DATE%", "%NA%DATE%ME%", "%TE%URL%XT%", "%ANCHOR%%NAME%",
        "%URL%TEXT%HOME%", "100% %NAME%", "%NAME%x%TEXT%", "%NAME% %FILE_URL% %TEXT%", "%%NAME%%",
        "%TEXT%<p>%C0_LINKS%</div>", "%NAME%-%FOOTER%-%TEXT%", "%TEXT%FOOTER%", "%NAME%%FOOTER% %TEXT%",
        "%URL%%URL%", "%NAME%URL%NAME%", "%Logo.png%%NAME%",
    };
    TWebTemplate *t = addTemplate("T", "", "", "");
    // One template is reused, its body swapped before each expansion.
    for (const char *body : bodies) {
        t->Body = body;
        t->ExpandItem(item->Data, nullptr, "");
        EXPECT_EQ(t->Output.toStdString(), replacedOneByOne(body, steps).Text.toStdString()) << body;
    }
}
