/*
 * Tests of the RTF reader on its own. parse runs TVkReader over the input into a TVkWriter and
 * returns the writer, and the helpers text and runOf walk its tree of paragraphs and runs. The
 * cases cover text extraction (keywords, groups, hidden text, Unicode skip counts, code pages,
 * binary data), font and colour tables, style bits, group scoping, indents, list marks, languages
 * and pictures. The reader consults options on the converter it is given, so tests set options
 * such as ConvertIndent or ConvertLanguage before parsing.
 */
#include "helpers.h"

#include "converter/vkreader.h"

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::converter;
using namespace corvanta::test;

namespace {

// Parses into a document builder and hands it over, so that the tree can be inspected.
std::unique_ptr<TVkWriter> parse(TKvVelkaroXHTML &c, const QByteArray &rtf)
{
    // The writer lives on the heap and is returned, so its Document stays valid after the reader
    // is gone.
    auto builder = std::make_unique<TVkWriter>(c);
    // The reader is a temporary: Parse fills the builder, and the reader is destroyed at the end
    // of this statement.
    TVkReader(c, *builder).Parse(rtf);
    return builder;
}

// All run texts of the document, paragraphs separated by "|".
QString text(TKvVelkaroXHTML &c, const QByteArray &rtf)
{
    // Each call parses afresh. The builder is held until the string is built, because doc refers
    // into it.
    const auto builder = parse(c, rtf);
    const TSimpleDomDocument &doc = builder->Document();
    QStringList paragraphs;
    for (int i = 0; i < doc.ChildCount(); ++i) {
        QString p;
        for (int r = 0; r < doc.Paragraph(i).ChildCount(); ++r)
            p += doc.Paragraph(i).Run(r).Text();
        paragraphs << p;
    }
    return paragraphs.join('|');
}

// The first run with text.
TCharacterProperties runOf(TKvVelkaroXHTML &c, const QByteArray &rtf, const QString &runText)
{
    // Returns the properties of the first run whose text equals runText exactly, searching
    // paragraph by paragraph. If no run matches, the test is marked failed and default properties
    // are returned, so the caller's checks run against those.
    const auto builder = parse(c, rtf);
    const TSimpleDomDocument &doc = builder->Document();
    for (int i = 0; i < doc.ChildCount(); ++i)
        for (int r = 0; r < doc.Paragraph(i).ChildCount(); ++r)
            if (doc.Paragraph(i).Run(r).Text() == runText)
                return doc.Paragraph(i).Run(r).Properties();
    ADD_FAILURE() << "no run " << runText.toStdString();
    return {};
}

TEST(converterReader, TextOfDocuments)
{
    const struct
    {
        const char *name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"unknown keyword with star skips group", "{\\rtf1 a{\\*\\foo text}b}", "ab"},
        {"unknown keyword keeps text", "{\\rtf1 a{\\foo text}b}", "atextb"},
        {"hidden text and its paragraph ends", "{\\rtf1 a\\v hid\\par den\\v0 b}", "ab"},
        {"hidden text ends with its group", "{\\rtf1 a{\\v hidden}b}", "ab"},
        {"mixed-case table keywords", "{\\rtf1 a\\clftsWidth3\\clwWidth200\\trwWidthB0\\trftsWidthB3\\plain b}", "ab"},
        {"mixed-case keyword ends at its space", "{\\rtf1 a\\trwWidthB0 b}", "ab"},
        {"escaped symbols", "{\\rtf1 \\{\\}\\\\\\ldblquote q\\rdblquote\\emdash\\lquote}", "{}\\\"q\"-'"},
        {"text after outermost group", "{\\rtf1 in}out", "in"},
        {"missing closing braces", "{\\rtf1 {\\b a{\\i b", "ab"},
        {"line ends ignored", "{\\rtf1 a\r\nb\\\nc}", "ab|c"},
        {"unicode drops one fallback byte", "{\\rtf1\\uc1\\u8364\\'80 x}", u"\u20ac x"_qs},
        {"uc0 keeps fallback", "{\\rtf1\\uc0\\u8364\\'80}", u"\u20ac\u20ac"_qs},
        {"uc2 drops two", "{\\rtf1\\uc2\\u12354\\'82\\'a0 x}", u"\u3042 x"_qs},
        {"negative unicode", "{\\rtf1\\u-3913?}", QString(QChar(char16_t(61623)))},
        {"hex in default charset", "{\\rtf1\\ansi \\'e4}", u"\u00e4"_qs},
        {"cyrillic charset", "{\\rtf1{\\fonttbl{\\f1\\fcharset204 X;}}\\f1\\'e4\\'f4}", u"\u0434\u0444"_qs},
        {"double-byte split by keyword", "{\\rtf1{\\fonttbl{\\f1\\fcharset128 M;}}\\f1\\'82\\b\\'a0}", u"\u3042"_qs},
        {"binary data is passed uninterpreted", "{\\rtf1 a\\bin3 {\\}b}", "a{\\}b"},
        {"bullet", "{\\rtf1\\bullet}", u"\u00b7"_qs},
        {"table row", "{\\rtf1{\\trowd\\cellx100 A\\cell B\\cell\\row}}",
         "A&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;B&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<br />"},
    };
    // Raw CR and LF are dropped, but a backslash before LF ends a paragraph, hence ab|c. In a
    // table row, each \cell adds eight nbsp after its text, and \row ends with a br.
    for (const auto &tc : cases) {
        TKvVelkaroXHTML c;
        EXPECT_EQ(text(c, tc.rtf), tc.text) << tc.name;
    }
}

// What word processors write and readers lost or garbled, one small document each; the body of
// the converted page.
TEST(converterReader, TextOfWordProcessorDocuments)
{
    const struct
    {
        const char *name;
        QByteArray rtf;
        QByteArray body;
    } cases[] = {
        {"mixed-case keywords in a starred group", "{\\rtf1{\\*\\mmathPr\\mmathFont34\\mbrkBin0\\mdispDef1}Hello}",
         paragraph("Hello")},
        {"unknown mixed-case keyword keeps the text", "{\\rtf1 a{\\mNew text}b}", paragraph("atextb")},
        {"skip count ends with its group", "{\\rtf1{\\uc2\\u12354\\'82\\'a0}\\u8220\\'93Hello}",
         paragraph("&#12354;&#8220;Hello")},
        {"field result kept with its formatting",
         "{\\rtf1 Visit {\\field{\\*\\fldinst HYPERLINK \"http://e.org/\"}{\\fldrslt\\b our site}} today}",
         paragraph("Visit <span style=\r\n      \"font-weight:bold;\">our site</span> today")},
        {"field instruction without star skipped", "{\\rtf1 a{\\field{\\fldinst PAGE}{\\fldrslt 1}}b}",
         paragraph("a1b")},
        {"field in a header stays out", "{\\rtf1{\\header{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}x}",
         paragraph("x")},
        {"special characters", "{\\rtf1 a\\_b\\~c\\-d\\emdash e\\endash\\lquote f\\rquote\\ldblquote g\\rdblquote}",
         paragraph("a&#8209;b&#160;cd-e-'f'&quot;g&quot;")},
        {"spaces and tab", "{\\rtf1 a\\emspace b\\enspace c\\tab d}",
         paragraph("a b c&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;d")},
        {"special character in hidden text", "{\\rtf1 a{\\v\\_\\u8364?}b}", paragraph("ab")},
        {"list text keeps the paragraph", "{\\rtf1\\pard\\qc\\li720{\\listtext\\pard 1.\\tab}Item\\par}",
         paragraph("1.&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Item", "<p style=\"text-align:center;\">")},
        {"unicode zero dropped", "{\\rtf1 a\\u0?b\\u1?c}", paragraph("abc")},
    };
    for (const auto &tc : cases) {
        TKvVelkaroXHTML c;
        // Both sides are compared as std::string, which gtest prints as text on a mismatch.
        EXPECT_EQ(fragment(c, tc.rtf).toStdString(), tc.body.toStdString()) << tc.name;
    }
}

// Font names become CSS family lists. \fswiss Arial adds Helvetica and sans-serif, \froman Times
// New Roman becomes Times,serif, names with spaces are quoted, and \fscript adds serif. \fmodern,
// \fnil and \fbidi add nothing. Leading spaces and a \falt alternative are dropped. Hex bytes in a
// \fcharset128 name are decoded through that code page and stored as UTF-8.
TEST(converterReader, FontTableNamesAndFamilies)
{
    const struct
    {
        QByteArray declaration;
        QByteArray name;
    } cases[] = {
        {"\\fswiss Arial", "Arial,Helvetica,sans-serif"},
        {"\\froman Times New Roman", "Times,serif"},
        {"\\fswiss MS Sans Serif", "'MS Sans Serif',sans-serif"},
        {"\\fswiss Verdana", "Verdana,sans-serif"},
        {"\\fscript Brush", "Brush,serif"},
        {"\\fmodern Consolas", "Consolas"},
        {"\\fnil Wingdings", "Wingdings"},
        {"\\fbidi Tahoma", "Tahoma"},
        {"\\fnil  Padded {\\*\\falt Other}", "Padded"},
        {"\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72", "\xef\xbc\xad\xef\xbc\xb3"},
    };
    for (const auto &tc : cases) {
        TKvVelkaroXHTML c;
        // Each declaration becomes font 3, which the run x then uses.
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f3" + tc.declaration + ";}}\\f3 x}";
        EXPECT_EQ(runOf(c, rtf, "x").FontName, tc.name) << tc.declaration.constData();
    }
}

// \fs20 counts half points, so it gives 10. The odd \fs21 also gives 10, so the halving truncates.
TEST(converterReader, FontRunWithSize)
{
    TKvVelkaroXHTML c;
    const TCharacterProperties p = runOf(c, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hi\\par}", "Hi");
    EXPECT_EQ(p.FontName, "Arial,Helvetica,sans-serif");
    EXPECT_EQ(p.FontSize, 10);
    EXPECT_EQ(runOf(c, "{\\rtf1\\fs21 x}", "x").FontSize, 10);
}

// In a table without a group per font, the run x set with \f1 gets Arial and the run y set with
// \f0 gets Times. A warning that font 0 is not found is logged.
TEST(converterReader, FontTableWithoutGroupsKeepsLastNumber)
{
    LoggedConverter lc;
    const TCharacterProperties p = runOf(lc.converter, "{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Times;}\\f1 x\\f0 y}", "x");
    EXPECT_EQ(p.FontName, "Arial,Helvetica,sans-serif");
    EXPECT_TRUE(lc.logged(logWarning, "Font 0 not found"));
    EXPECT_EQ(runOf(lc.converter, "{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Times;}\\f1 x\\f0 y}", "y").FontName,
              "Times,serif");
}

// An empty \fonttbl logs a warning, and any \fN used afterwards falls back to DefaultFontName.
TEST(converterReader, EmptyFontTableUsesDefaultFont)
{
    LoggedConverter lc;
    lc.converter.OptionsOptimize().DefaultFontName = "Dflt";
    EXPECT_EQ(runOf(lc.converter, "{\\rtf1{\\fonttbl}\\f0 x}", "x").FontName, "Dflt");
    EXPECT_TRUE(lc.logged(logWarning, "Font table is empty"));
}

// Colour numbers index colortbl past its empty first entry and come out as six lowercase hex
// digits, so 255,0,10 gives #ff000a. \cf0 gives #000000, and \cb0 clears the background. With
// LogLevel at warning, none of these lookups logs anything. An index past the table, or any index
// when there is no table, falls back to DefaultFontColor; the first of those also logs a warning.
TEST(converterReader, ColorsFromTheTable)
{
    LoggedConverter lc;
    lc.converter.LogLevel = logWarning;
    const QByteArray table = "{\\rtf1{\\colortbl;\\red255\\green0\\blue10;\\red1\\green2\\blue3;}";
    EXPECT_EQ(runOf(lc.converter, table + "\\cf1 x}", "x").Color, "#ff000a");
    EXPECT_EQ(runOf(lc.converter, table + "\\cf0 x}", "x").Color, "#000000");
    EXPECT_EQ(runOf(lc.converter, table + "\\cb2 x}", "x").BackgroundColor, "#010203");
    EXPECT_EQ(runOf(lc.converter, table + "\\cb2\\cb0 x}", "x").BackgroundColor, QByteArray());
    EXPECT_TRUE(lc.log.empty());
    lc.converter.OptionsOptimize().DefaultFontColor = "#111111";
    EXPECT_EQ(runOf(lc.converter, table + "\\cf5 x}", "x").Color, "#111111");
    EXPECT_TRUE(lc.logged(logWarning, "Color 5 not found"));
    EXPECT_EQ(runOf(lc.converter, "{\\rtf1\\cf3 x}", "x").Color, "#111111");
    // Highlight colours are off by default.
    EXPECT_EQ(runOf(lc.converter, table + "\\highlight1 x}", "x").HighlightColor, QByteArray());
    // \highlight is read only once opFontHLColor is in FontConversionOptions.
    lc.converter.FontConversionOptions.include(opFontHLColor);
    EXPECT_EQ(runOf(lc.converter, table + "\\highlight1 x}", "x").HighlightColor, "#ff000a");
}

TEST(converterReader, StyleBitsNeedParameterOne)
{
    TKvVelkaroXHTML c;
    const struct
    {
        QByteArray rtf;
        int style;
    } cases[] = {
        {"\\b x", fsBold}, {"\\b\\b0 x", 0}, {"\\b2 x", 0}, {"\\i\\ul x", fsItalic | fsUnderline},
        {"\\uldb\\ulnone x", 0}, {"\\strike x", fsStrikeOut}, {"\\b\\i\\plain x", 0},
    };
    for (const auto &tc : cases)
        EXPECT_EQ(runOf(c, "{\\rtf1" + tc.rtf + "}", "x").Style, tc.style) << tc.rtf.constData();
    EXPECT_EQ(runOf(c, "{\\rtf1\\super x}", "x").VerticalAlign, 2);
    EXPECT_EQ(runOf(c, "{\\rtf1\\super\\dn x}", "x").VerticalAlign, 1);
    EXPECT_EQ(runOf(c, "{\\rtf1\\up\\nosupersub x}", "x").VerticalAlign, 0);
}

// Closing a group restores the properties from its opening brace. Bold and the 40 half-point size
// end with the group, while italic set outside the group stays.
TEST(converterReader, GroupsRestoreCharacterProperties)
{
    TKvVelkaroXHTML c;
    EXPECT_EQ(runOf(c, "{\\rtf1 {\\b\\fs40 a}x}", "x").Style, 0);
    EXPECT_EQ(runOf(c, "{\\rtf1 {\\b\\fs40 a}x}", "x").FontSize, 0);
    EXPECT_EQ(runOf(c, "{\\rtf1 \\i{\\b a}x}", "x").Style, fsItalic);
}

// Indents are read only with ConvertIndent on, as the raw numbers given (720, -360, 15). A
// paragraph under a \pn numbering group still gets LeftIndent 0.
TEST(converterReader, IndentsOnlyWhenConvertedAndOutsideLists)
{
    TKvVelkaroXHTML c;
    const QByteArray rtf = "{\\rtf1\\li720\\fi-360\\ri15 x}";
    EXPECT_EQ(parse(c, rtf)->Document().Paragraph(0).Properties().LeftIndent, 0);
    c.ConvertIndent = true;
    const TParagraphProperties p = parse(c, rtf)->Document().Paragraph(0).Properties();
    EXPECT_EQ(p.LeftIndent, 720);
    EXPECT_EQ(p.FirstIndent, -360);
    EXPECT_EQ(p.RightIndent, 15);
    EXPECT_EQ(parse(c, "{\\rtf1{\\*\\pn\\pnlvlblt}\\li720 x}")->Document().Paragraph(0).Properties().LeftIndent, 0);
}

// A \pn group marks the paragraph it precedes as a list item, with a NumberingLevel that differs
// between \pnlvlblt and \pnlvlbody. \pard clears the mark, and the \pntext marker stays out of the
// run text.
TEST(converterReader, NumberingGroupMarksListParagraphs)
{
    TKvVelkaroXHTML c;
    const auto builder = parse(c, "{\\rtf1{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}A\\par "
                                  "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody}B\\par\\pard C\\par}");
    const TSimpleDomDocument &doc = builder->Document();
    ASSERT_EQ(doc.ChildCount(), 4);
    EXPECT_TRUE(doc.Paragraph(0).Properties().ListItem);
    EXPECT_EQ(doc.Paragraph(0).Properties().NumberingLevel, 11);
    EXPECT_TRUE(doc.Paragraph(1).Properties().ListItem);
    EXPECT_EQ(doc.Paragraph(1).Properties().NumberingLevel, 10);
    EXPECT_FALSE(doc.Paragraph(2).Properties().ListItem);
    EXPECT_EQ(text(c, "{\\rtf1{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}A}"), "A");
}

// Language ids become codes only with ConvertLanguage on. 1031 yields "de", while a later
// \lang2057 leaves the field empty, as does the unknown 9999.
TEST(converterReader, LanguagesWhenConverted)
{
    TKvVelkaroXHTML c;
    EXPECT_EQ(runOf(c, "{\\rtf1\\lang1031 x}", "x").Language, QByteArray());
    c.ConvertLanguage = true;
    c.DefaultLanguage = "en";
    EXPECT_EQ(runOf(c, "{\\rtf1\\lang1031 x}", "x").Language, "de");
    EXPECT_EQ(runOf(c, "{\\rtf1\\lang1031\\lang2057 x}", "x").Language, QByteArray());
    EXPECT_EQ(runOf(c, "{\\rtf1\\lang9999 x}", "x").Language, QByteArray());
    // LanguageCode maps an id on its own, without a converter.
    EXPECT_EQ(LanguageCode(2052), "zh");
    EXPECT_EQ(LanguageCode(1054), "th");
}

// Records each call and every picture byte, keeps the description for the reader to fill in, and
// returns fixed img markup that becomes part of the run text.
class RecordingAdapter : public IVkPictureAdapter
{
public:
    void BeginPicture() override { events << "begin"; }
    TPictureDescription &Description() override { return description; }
    void AddByte(quint8 b) override { bytes.append(char(b)); }
    void EndPicture() override { events << "end"; }
    QByteArray GetHtml() override { return "<img src=\"p.png\" />"; }
    TPictureDescription description;
    QByteArray bytes;
    QStringList events;
};

// With ConvertPictures off, the picture group adds no text. With it on and an adapter set, the
// reader calls BeginPicture and fills the description from \picw, \pich, \picwgoal and \pichgoal.
// It then feeds each pair of hex digits as one byte, skipping the CRLF between them, and calls
// EndPicture. GetHtml's markup is written where the picture stood.
TEST(converterReader, PicturesGoToTheAdapter)
{
    TKvVelkaroXHTML c;
    RecordingAdapter adapter;
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip\\picw10\\pich20\\picwgoal30\\pichgoal40 89504e\r\n47}b}";
    EXPECT_EQ(text(c, rtf), "ab");
    c.ConvertPictures = true;
    c.PictureAdapter = &adapter;
    EXPECT_EQ(text(c, rtf), "a<img src=\"p.png\" />b");
    EXPECT_EQ(adapter.events, QStringList({"begin", "end"}));
    EXPECT_EQ(adapter.bytes, QByteArray("\x89\x50\x4e\x47"));
    EXPECT_EQ(adapter.description.Type, 2);
    EXPECT_EQ(adapter.description.Width, 10);
    EXPECT_EQ(adapter.description.Height, 20);
    EXPECT_EQ(adapter.description.GoalWidth, 30);
    EXPECT_EQ(adapter.description.GoalHeight, 40);
}

}
