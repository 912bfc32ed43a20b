/*
 * Tests of the body markup the converter writes: paragraphs and empty paragraphs, classes and
 * inline styles, lists, links made from blue underlined runs, Symbol font text, suppression of the
 * default font, spaces and tabs, and the encode callbacks. Most checks go through fragment and
 * paragraph from helpers.h, so they compare only the body in its four-space layout. BLUE opens a
 * document whose \cf1 is pure blue and turns on underline, which the converter treats as a link;
 * tests append text and a closing brace. The link tests also cover the hyperlink index, which must
 * follow changes to HyperlinkList across conversions on one converter.
 */
#include "helpers.h"

#include "site/buildproject.h"

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::converter;
using namespace corvanta::test;

namespace {

// The empty first colortbl entry takes index 0, so \cf1 refers to red0 green0 blue255.
const QByteArray BLUE = "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\cf1\\ul ";
// The expected output for a tab: eight non-breaking spaces.
const QByteArray NBSP8 = QByteArray("&nbsp;").repeated(8);

// Whitespace-only input and empty paragraphs alone give no output at all. Trailing empty
// paragraphs are dropped, but an empty paragraph between two text paragraphs is kept as an empty p
// element.
TEST(converterOutput, EmptyAndTrailingParagraphs)
{
    TKvVelkaroXHTML c;
    EXPECT_EQ(fragment(c, "{\\rtf1    }"), QByteArray());
    EXPECT_EQ(fragment(c, "{\\rtf1 \\par\\par\\par}"), QByteArray());
    EXPECT_EQ(fragment(c, "{\\rtf1 A\\par\\par B\\par\\par}"),
              paragraph("A") + "    <p>\r\n    </p>\r\n" + paragraph("B"));
    // Line breaks for empty paragraphs only where presentational markup is allowed.
    c.ConvertEmptyParagraphs = true;
    EXPECT_EQ(fragment(c, "{\\rtf1 A\\par\\par B}"), paragraph("A") + "    <p>\r\n    </p>\r\n" + paragraph("B"));
    // Under XHTML 1.0 Transitional the same empty paragraph is written as a br instead of an empty
    // p.
    c.SetDocumentType(dtXHTML_10_Transitional);
    EXPECT_EQ(fragment(c, "{\\rtf1 A\\par\\par B}"), paragraph("A") + "    <br />\r\n" + paragraph("B"));
    // A lone tab still makes a paragraph of eight nbsp.
    EXPECT_EQ(fragment(c, "{\\rtf1\\tab}"), paragraph(NBSP8));
}

// ElementClasses and ElementStyles are "tag=value" lists. The configured style comes first, and
// the paragraph's own alignment is appended to it. \qc also applies to B, since nothing resets it,
// while the empty paragraph between A and B gets only the configured style.
TEST(converterOutput, ClassesAndStylesOfParagraphs)
{
    TKvVelkaroXHTML c;
    c.ElementClasses = {"p=intro"};
    c.ElementStyles = {"p=color:red"};
    EXPECT_EQ(fragment(c, "{\\rtf1\\qc A\\par\\par B}"),
              paragraph("A", "<p class=\"intro\" style=\"color:red;text-align:center;\">")
                  + "    <p class=\"intro\" style=\"color:red\">\r\n    </p>\r\n"
                  + paragraph("B", "<p class=\"intro\" style=\"color:red;text-align:center;\">"));
    // Without pretty indents, the closing tag is written right after the text instead of on its
    // own line.
    c.ConvertUsingPrettyIndents = false;
    c.ElementClasses.clear();
    c.ElementStyles.clear();
    EXPECT_EQ(fragment(c, "{\\rtf1 Hello}"), "    <p>\r\n      Hello</p>\r\n");
}

// The \pntext marker is not written. The \pn group decides the list kind: \pnlvlblt gives ul and
// \pnlvlbody gives ol. \pard ends the list before C.
TEST(converterOutput, Lists)
{
    TKvVelkaroXHTML c;
    const QByteArray bullet = "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}";
    const QByteArray number = "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody}";
    EXPECT_EQ(fragment(c, "{\\rtf1 " + bullet + "A\\par " + bullet + "B\\par\\pard C\\par}"),
              "    <ul>\r\n      <li>\r\n      A\r\n      </li>\r\n"
              "      <li>\r\n      B\r\n      </li>\r\n    </ul>\r\n"
                  + paragraph("C"));
    // ol and li take their classes from ElementClasses, just as p does.
    c.ElementClasses = {"ol=steps", "li=item"};
    EXPECT_EQ(fragment(c, "{\\rtf1 " + number + "A\\par}"),
              "    <ol class=\"steps\">\r\n      <li class=\"item\">\r\n      A\r\n      </li>\r\n    </ol>\r\n");
    c.ElementClasses.clear();
    // Each list is closed with its own kind when bulleted and numbered items meet.
    EXPECT_EQ(fragment(c, "{\\rtf1 " + bullet + "A\\par " + number + "B\\par}"),
              "    <ul>\r\n      <li>\r\n      A\r\n      </li>\r\n    </ul>\r\n"
              "    <ol>\r\n      <li>\r\n      B\r\n      </li>\r\n    </ol>\r\n");
    // An empty item inside a list ends it, so that the markup stays nested.
    EXPECT_EQ(fragment(c, "{\\rtf1 " + bullet + "A\\par " + bullet + "\\par\\pard B\\par}"),
              "    <ul>\r\n      <li>\r\n      A\r\n      </li>\r\n    </ul>\r\n    <p>\r\n    </p>\r\n"
                  + paragraph("B"));
}

// One link case: a label, the HyperlinkOptions, the document type, the run text, and the expected
// body of the paragraph.
struct LinkCase
{
    const char *name;
    THyperlinkOptions options;
    TDocumentType type;
    QByteArray text;
    QByteArray body;
};

// Without options, each blue underlined run becomes a link to its own text. hoRequireHTTP keeps
// only text starting with "http:", so https and bare hosts stay plain. hoReplaceEMailLinks makes
// mailto links, but not when "@" comes first. target="_blank" is written only under transitional
// types and never on mail links. hoUseHyperlinkList looks up the escaped run text without regard
// to case; a hit links even under hoRequireHTTP, and an unknown name falls back to the text.
TEST(converterOutput, LinksFromBlueUnderlinedRuns)
{
    const LinkCase cases[] = {
        {"http", {}, dtXHTML_10_Strict, "http://a.b/c", "<a href=\"http://a.b/c\">http://a.b/c</a>"},
        {"no scheme", {}, dtXHTML_10_Strict, "www.a.b", "<a href=\"www.a.b\">www.a.b</a>"},
        {"https with require", {hoRequireHTTP}, dtXHTML_10_Strict, "https://a.b", "https://a.b"},
        {"no scheme with require", {hoRequireHTTP}, dtXHTML_10_Strict, "a.b", "a.b"},
        {"http with require", {hoRequireHTTP}, dtXHTML_10_Strict, "http:x", "<a href=\"http:x\">http:x</a>"},
        {"mail", {hoReplaceEMailLinks}, dtXHTML_10_Strict, "me@a.b", "<a href=\"mailto:me@a.b\">me@a.b</a>"},
        {"at sign first", {hoReplaceEMailLinks, hoRequireHTTP}, dtXHTML_10_Strict, "@me", "@me"},
        {"new window strict", {hoOpenInNewBrowser}, dtXHTML_10_Strict, "http:x", "<a href=\"http:x\">http:x</a>"},
        {"new window transitional", {hoOpenInNewBrowser}, dtXHTML_10_Transitional, "http:x",
         "<a href=\"http:x\" target=\"_blank\">http:x</a>"},
        {"mail never in new window", {hoOpenInNewBrowser, hoReplaceEMailLinks}, dtXHTML_10_Transitional, "a@b",
         "<a href=\"mailto:a@b\">a@b</a>"},
        {"list", {hoUseHyperlinkList}, dtXHTML_10_Strict, "home", "<a href=\"index.html\">home</a>"},
        {"list with target", {hoUseHyperlinkList, hoOpenInNewBrowser}, dtHTML_401_Transitional, "Home",
         "<a href=\"index.html\" target=\"_blank\">Home</a>"},
        {"list looks up escaped text", {hoUseHyperlinkList, hoRequireHTTP}, dtXHTML_10_Strict, "Tom & Jerry",
         "<a href=\"tj.html\">Tom &amp; Jerry</a>"},
        {"unknown in list falls back", {hoUseHyperlinkList}, dtXHTML_10_Strict, "other", "<a href=\"other\">other</a>"},
    };
    for (const LinkCase &tc : cases) {
        LoggedConverter lc;
        TKvVelkaroXHTML &c = lc.converter;
        c.SetDocumentType(tc.type);
        c.ConvertHyperlinks = true;
        c.HyperlinkOptions = tc.options;
        // "Home" in the list is matched by the lowercase run "home", because the lookup ignores
        // case.
        c.HyperlinkList = {"Home=index.html", "Tom &amp; Jerry=tj.html"};
        EXPECT_EQ(fragment(c, BLUE + tc.text + "}"), paragraph(tc.body)) << tc.name;
    }
    // An unknown list name is also logged as a warning, with the run text in quotes.
    LoggedConverter lc;
    lc.converter.ConvertHyperlinks = true;
    lc.converter.HyperlinkOptions = {hoUseHyperlinkList};
    fragment(lc.converter, BLUE + "other}");
    EXPECT_TRUE(lc.logged(logWarning, "Unknown hyperlink text: \"other\""));
}

// One converter serves a whole build: the list is looked up through an index, which must follow
// every change of the list and keep the first of two names that differ only in case.
TEST(converterOutput, HyperlinkListChangesAreSeenAndTheFirstNameWins)
{
    TKvVelkaroXHTML c;
    c.ConvertHyperlinks = true;
    c.HyperlinkOptions = {hoUseHyperlinkList, hoRequireHTTP};
    // Names stand in the list as the build writes them: non-ASCII as references, like the link text.
    c.HyperlinkList = {"News=a.html", "NEWS=b.html", "&#228;rger=c.html"};
    // "news" finds "News", the first of the two names that differ only in case, so the link goes
    // to a.html.
    EXPECT_EQ(fragment(c, BLUE + "news}"), paragraph("<a href=\"a.html\">news</a>"));
    EXPECT_EQ(fragment(c, BLUE + "\\u228?rger}"), paragraph("<a href=\"c.html\">&#228;rger</a>"));
    // Changing a single entry in place must reach the index before the next lookup.
    c.HyperlinkList[0] = "News=changed.html";
    EXPECT_EQ(fragment(c, BLUE + "News}"), paragraph("<a href=\"changed.html\">News</a>"));
    c.HyperlinkList = {"Other=o.html"};
    // After the list is replaced, "News" is unknown, and under hoRequireHTTP its fallback text is
    // not a link either.
    EXPECT_EQ(fragment(c, BLUE + "News}"), paragraph("News"));
}

TEST(converterOutput, TheHyperlinkIndexKeepsSharingTheListItIndexed)
{
    // A copy of the list taken at a lookup would make the next lookup index all of it again: a
    // site of 10,000 items then converts its texts in minutes instead of seconds.
    const QByteArrayList list = {"Home=index.html", "News=news.html"};
    // The index is asked twice for names in different case than the list holds.
    TStringListIndex index;
    EXPECT_EQ(index.Value(list, "news"), "news.html");
    EXPECT_EQ(index.Value(list, "HOME"), "index.html");
    // isDetached is false while the list's data is shared with another container. This shows that
    // the index still holds the same data after both lookups, not a separate deep copy.
    EXPECT_FALSE(list.isDetached());
}

// Only pure blue with underline becomes a link. Blue254 stays a coloured underlined span, and blue
// without underline stays a coloured span. In the pretty layout, the style attribute value breaks
// onto the next line.
TEST(converterOutput, LinkNeedsExactBlueAndUnderline)
{
    TKvVelkaroXHTML c;
    c.SetDocumentType(dtXHTML_10_Transitional);
    c.ConvertHyperlinks = true;
    EXPECT_EQ(fragment(c, "{\\rtf1{\\colortbl;\\red0\\green0\\blue254;}\\cf1\\ul x}"),
              paragraph("<span style=\r\n      \"color:#0000fe;\"><u>x</u></span>"));
    EXPECT_EQ(fragment(c, BLUE + "\\ulnone x}"), paragraph("<span style=\r\n      \"color:#0000ff;\">x</span>"));
    // OnHyperlink gets the run text, and whatever it leaves there replaces the whole link markup,
    // so no a element is written.
    c.OnHyperlink = [](TVkBase *, QString &text) { text = "[" + text + "]"; };
    EXPECT_EQ(fragment(c, BLUE + "x}"), paragraph("[x]"));
    // With ConvertHyperlinks off, the same run keeps its colour and underline markup.
    c.ConvertHyperlinks = false;
    EXPECT_EQ(fragment(c, BLUE + "x}"), paragraph("<span style=\r\n      \"color:#0000ff;\"><u>x</u></span>"));
}

// Text in a Symbol font with \fcharset2 is mapped to Greek code points written as numeric
// references, while the space and the digit are left unchanged.
TEST(converterOutput, SymbolFontBecomesGreek)
{
    TKvVelkaroXHTML c;
    EXPECT_EQ(fragment(c, "{\\rtf1{\\fonttbl{\\f1\\ftech\\fcharset2 Symbol;}}\\f1 abg AZ 1}"),
              paragraph("&#945;&#946;&#951; &#913;&#938; 1"));
    // \line inside the Symbol run is still written as a br, and the mapping goes on after it.
    EXPECT_EQ(fragment(c, "{\\rtf1{\\fonttbl{\\f1\\ftech\\fcharset2 Symbol;}}\\f1\\line a}"),
              paragraph("<br />&#945;"));
}

// With ConfigureConverter, a font, size and colour equal to the defaults write no span. \fs24 is
// 12pt, which differs from the default, so it becomes a font-size style.
TEST(converterOutput, DefaultFontStyleDropsDefaults)
{
    TKvVelkaroXHTML c;
    site::ConfigureConverter(c);
    EXPECT_EQ(c.Convert("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\\cf0 x}"), paragraph("x"));
    EXPECT_EQ(c.Convert("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 x}"),
              paragraph("<span style=\r\n      \"font-size:12pt;\">x</span>"));
}

// ConvertSpaces keeps a single space and turns longer runs into nbsp. Two spaces give two nbsp,
// three give two nbsp followed by a space, and four give four nbsp.
TEST(converterOutput, SpacesAndTabs)
{
    TKvVelkaroXHTML c;
    c.ConvertSpaces = true;
    EXPECT_EQ(fragment(c, "{\\rtf1 a b  c   d    e}"),
              paragraph("a b&nbsp;&nbsp;c&nbsp;&nbsp; d&nbsp;&nbsp;&nbsp;&nbsp;e"));
    // A set TabString is written unescaped in place of the tab.
    c.TabString = "<tab/>";
    EXPECT_EQ(fragment(c, "{\\rtf1 a\\tab b}"), paragraph("a<tab/>b"));
    // With TabString empty the tab writes nothing, while the text after it is still escaped.
    c.TabString.clear();
    EXPECT_EQ(fragment(c, "{\\rtf1 a\\tab <b>}"), paragraph("a&lt;b&gt;"));
    c.TabString = "<tab/>";
    // Plain text output still uses TabString and writes \line as a br.
    c.ConvertToPlainText = true;
    EXPECT_EQ(c.Convert("{\\rtf1 a\\tab b\\line c}"), "a<tab/>b<br />c\r\n");
}

// OnBeforeEncode sees a run's raw text, and OnAfterEncode sees the escaped text of the same run
// right after it. A change made in OnAfterEncode reaches the output, which is why the entity names
// come out uppercased too.
TEST(converterOutput, EncodeEventsSeeEachRunBeforeAndAfterEscaping)
{
    TKvVelkaroXHTML c;
    QStringList seen;
    c.OnBeforeEncode = [&seen](TVkBase *, TTextNode &run) { seen << "before " + run.Text(); };
    c.OnAfterEncode = [&seen](TVkBase *, TTextNode &run) {
        seen << "after " + run.Text();
        run.SetText(run.Text().toUpper());
    };
    EXPECT_EQ(fragment(c, "{\\rtf1 a<b\\par c}"), paragraph("A&LT;B") + paragraph("C"));
    // Other runs may be reported as well, so the before/after pair is located by position rather
    // than by comparing the whole list.
    const qsizetype before = seen.indexOf("before a<b");
    ASSERT_GE(before, 0);
    EXPECT_EQ(seen.value(before + 1), "after a&lt;b");
    EXPECT_TRUE(seen.contains("after c"));
}

}
