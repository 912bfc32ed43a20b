/*
 * Pins down the exact bytes WriteRtf produces for a QTextDocument. Every document starts from
 * Arial 10 pt, so font 0 is Arial and default text carries \f0\fs20. The output is a fixed header
 * with font and colour tables that hold only what is used. Each paragraph follows as \pard plus
 * its alignment or bullet controls, then one braced group per run of equal formatting. \par
 * separates paragraphs but is not written after the last one.
 */
#include "richtext/rtfwriter.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

using namespace corvanta::richtext;

namespace {

// This header is for a document using only the default font and no colour, so the colour table
// holds just its empty first entry.
const QByteArray Header = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                          "{\\colortbl ;}\r\n\\uc1";

// A document in the editor's standard font, Arial 10 pt.
struct Doc
{
    QTextDocument document;
    QTextCursor cursor{&document};

    Doc()
    {
        QFont arial(QStringLiteral("Arial"));
        arial.setPointSize(10);
        document.setDefaultFont(arial);
    }
    // The default empty format gives the run no properties of its own, so it takes the document's
    // default font.
    void insert(const QString &text, const QTextCharFormat &format = {}) { cursor.insertText(text, format); }
};

}

TEST(RtfWriter, WritesTheFrameOfARichEditControlAroundOneGroupPerRun)
{
    Doc d;
    d.insert(QStringLiteral("Hi"));
    // A single run of default text: Arial is \f0, and 10 pt is \fs20, twice the point size.
    EXPECT_EQ(WriteRtf(d.document), Header + "\\pard{\\f0\\fs20 Hi}}");

    Doc empty;
    // An empty document still has one empty paragraph, so it still gets one \pard.
    EXPECT_EQ(WriteRtf(empty.document), Header + "\\pard}");
}

TEST(RtfWriter, ParagraphsAreSeparatedWithoutAParAfterTheLast)
{
    Doc d;
    d.insert(QStringLiteral("one"));
    d.cursor.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    d.cursor.setBlockFormat(centred);
    d.insert(QStringLiteral("two"));
    d.cursor.insertBlock();
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    d.cursor.setBlockFormat(right);
    // The third paragraph is empty and right-aligned: its \pard\qr has no group after it and no
    // closing \par.
    EXPECT_EQ(WriteRtf(d.document),
              Header + "\\pard{\\f0\\fs20 one}\\par\r\n\\pard\\qc{\\f0\\fs20 two}\\par\r\n\\pard\\qr}");
}

TEST(RtfWriter, FontTableHoldsTheFontsUsedByTheNamesTheUserChose)
{
    Doc d;
    QTextCharFormat chosen;
    chosen.setFontFamilies({QStringLiteral("No Such Family Here")}); // Linux substitutes another
    // 13.5 pt becomes \fs27. Fonts are numbered in order of first use, so the later run in the
    // chosen family reuses f1.
    chosen.setFontPointSize(13.5);
    d.insert(QStringLiteral("a"), chosen);
    QTextCharFormat times;
    times.setFontFamilies({QStringLiteral("Times New Roman")});
    times.setFontPointSize(12);
    d.insert(QStringLiteral("b"), times);
    d.insert(QStringLiteral("c"), chosen);
    EXPECT_EQ(WriteRtf(d.document),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
              "{\\f1\\fnil\\fcharset0 No Such Family Here;}{\\f2\\fnil\\fcharset0 Times New Roman;}}\r\n"
              "{\\colortbl ;}\r\n\\uc1\\pard{\\f1\\fs27 a}{\\f2\\fs24 b}{\\f1\\fs27 c}}");
}

TEST(RtfWriter, ColourTableStartsEmptyAndStylesFollowTheColour)
{
    Doc d;
    QTextCharFormat red;
    // Colours are numbered in order of first use after the empty entry 0, so red is cf1 and blue
    // cf2. In each group the style flags come after the colour.
    red.setForeground(QColor(192, 0, 0));
    red.setFontWeight(QFont::Bold);
    red.setFontItalic(true);
    d.insert(QStringLiteral("red"), red);
    QTextCharFormat blue;
    blue.setForeground(QColor(0, 0, 255));
    blue.setFontUnderline(true);
    blue.setFontStrikeOut(true);
    d.insert(QStringLiteral("blue"), blue);
    d.insert(QStringLiteral("red"), red);
    EXPECT_EQ(WriteRtf(d.document),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
              "{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green0\\blue255;}\r\n\\uc1"
              "\\pard{\\f0\\fs20\\cf1\\b\\i red}{\\f0\\fs20\\cf2\\ul\\strike blue}{\\f0\\fs20\\cf1\\b\\i red}}");
}

TEST(RtfWriter, EscapesWhatUsersType)
{
    struct Case
    {
        QString text;
        QByteArray body;
    };
    const Case cases[] = {
        {QStringLiteral("a{b}c\\d"), "a\\{b\\}c\\\\d"},
        {QStringLiteral("Fish & <chips>"), "Fish & <chips>"},
        {QStringLiteral("caf\u00e9 \u20ac"), "caf\\u233? \\u8364?"},
        {QStringLiteral("\uffff\u8000"), "\\u-1?\\u-32768?"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?"}, // an emoji: two signed units
        {QStringLiteral("a\tb"), "a\\tab b"},
        {QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral(" b"), "a\\line  b"},
        {QStringLiteral("a\x01\x1f" "b"), "ab"}, // pasted control characters
        {QStringLiteral(" lead"), " lead"},
    };
    for (const Case &c : cases) {
        Doc d;
        d.insert(c.text);
        EXPECT_EQ(WriteRtf(d.document), Header + "\\pard{\\f0\\fs20 " + c.body + "}}") << c.text.toStdString();
    }
    Doc onlyControls;
    // Control characters are dropped, so a run made of one alone leaves its paragraph with no
    // group at all.
    onlyControls.insert(QStringLiteral("\x02"));
    EXPECT_EQ(WriteRtf(onlyControls.document), Header + "\\pard}");
}

TEST(RtfWriter, BulletedParagraphsAsARichEditControlWritesThem)
{
    Doc d;
    d.insert(QStringLiteral("intro"));
    d.cursor.insertBlock();
    d.cursor.createList(QTextListFormat::ListDisc);
    d.insert(QStringLiteral("one"));
    d.cursor.insertBlock();
    d.insert(QStringLiteral("two"));
    // Each bulleted paragraph repeats the full \pn prefix. Font 1 here is the Symbol entry the
    // writer adds to the table once bullets appear.
    const QByteArray pn = "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360";
    EXPECT_EQ(WriteRtf(d.document),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
              "{\\f1\\ftech\\fcharset2 Symbol;}}\r\n{\\colortbl ;}\r\n\\uc1\\pard{\\f0\\fs20 intro}\\par\r\n" +
                  pn + "{\\f0\\fs20 one}\\par\r\n" + pn + "{\\f0\\fs20 two}}");
}
