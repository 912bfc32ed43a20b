/*
 * Tests ReadText, which loads either plain text or RTF into a QTextDocument, and checks that it
 * agrees with WriteRtf. Each Doc gives its document Arial 10 pt as the default font before any
 * text is read. The tests cover the plain-text fallback, character and paragraph formatting,
 * bullets, Unicode and code-page escapes. A round trip closes them: editor text is written, read
 * and written again, and must give the same bytes.
 */
#include "richtext/rtfreader.h"
#include "richtext/rtfwriter.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

using namespace corvanta::richtext;

namespace {

// A document in the editor's standard font, Arial 10 pt.
struct Doc
{
    QTextDocument document;

    Doc()
    {
        QFont arial(QStringLiteral("Arial"));
        arial.setPointSize(10);
        document.setDefaultFont(arial);
    }
    // Delegating to Doc() puts the default font in place before ReadText runs.
    explicit Doc(const QString &text) : Doc() { ReadText(document, text); }
    QTextCharFormat formatAt(int position) const
    {
        // The const_cast is needed only to build a cursor. formatAt moves it and reads charFormat,
        // which gives the format of the character before the position, so formatAt(n) reads the
        // nth character counting from 1.
        QTextCursor c(const_cast<QTextDocument *>(&document));
        c.setPosition(position);
        return c.charFormat();
    }
    QStringList blocks() const
    {
        QStringList texts;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            texts << b.text();
        return texts;
    }
};

QString family(const QTextCharFormat &f)
{
    // Returns the first listed family, or an empty string when the format lists none.
    return f.fontFamilies().toStringList().value(0);
}

}

TEST(RtfReader, TextNotBeginningWithRtfIsPlainText)
{
    // Neither string starts with "{\rtf": the first has RTF further on, the second a leading
    // space. Both are read as plain text, CR LF becomes one paragraph break, and no font family is
    // set on the characters.
    for (const QString &text : {QStringLiteral("Fish & <b>chips</b>\r\n{\\rtf1 later}"), QStringLiteral(" {\\rtf1 x}")}) {
        EXPECT_FALSE(IsRtf(text));
        Doc d(text);
        EXPECT_EQ(d.document.toPlainText(), QString(text).replace("\r\n", "\n"));
        EXPECT_FALSE(d.formatAt(2).hasProperty(QTextFormat::FontFamilies));
    }
    EXPECT_TRUE(IsRtf(u"{\\rtf1}"));
}

TEST(RtfReader, ReadsCharacterFormatting)
{
    // One run per letter. a is in f0 at \fs20; b is in f1 at 28 half points, colour 1, bold; c is
    // italic, d underlined, e struck out; f is in f2 at 21 half points, colour 2; g comes after
    // \plain.
    Doc d("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
          "{\\f2\\fnil Courier;}}{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green0\\blue255;}"
          "\\f0\\fs20 a{\\f1\\fs28\\cf1\\b b}{\\i c}{\\ul d}{\\strike e}{\\f2\\fs21\\cf2 f}\\plain g}");
    EXPECT_EQ(d.document.toPlainText(), QStringLiteral("abcdefg"));
    EXPECT_EQ(family(d.formatAt(1)), QStringLiteral("Arial"));
    // \fs counts half points: 20 gives 10 pt here and 28 gives 14 pt for b.
    EXPECT_EQ(d.formatAt(1).fontPointSize(), 10);
    // Without a \cf, the reader sets no foreground brush at all.
    EXPECT_FALSE(d.formatAt(1).hasProperty(QTextFormat::ForegroundBrush));
    const QTextCharFormat b = d.formatAt(2);
    EXPECT_EQ(family(b), QStringLiteral("Times New Roman")); // the name, not the build's CSS list
    EXPECT_EQ(b.fontPointSize(), 14);
    EXPECT_EQ(b.foreground().color(), QColor(192, 0, 0));
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_TRUE(d.formatAt(3).fontItalic());
    // Each group restores the state it began with, so c, after the bold group has closed, is not
    // bold.
    EXPECT_EQ(d.formatAt(3).fontWeight(), QFont::Normal);
    EXPECT_TRUE(d.formatAt(4).fontUnderline());
    EXPECT_TRUE(d.formatAt(5).fontStrikeOut());
    EXPECT_EQ(family(d.formatAt(6)), QStringLiteral("Courier"));
    // For example, 21 half points is read as 10 pt, not 10.5.
    EXPECT_EQ(d.formatAt(6).fontPointSize(), 10); // half points go, as in the build
    EXPECT_EQ(d.formatAt(6).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(family(d.formatAt(7)), QStringLiteral("Arial")); // \plain: the editor's font
}

TEST(RtfReader, ReadsParagraphsAlignmentBulletsAndBreaks)
{
    // Eight paragraphs result. \line becomes a line separator inside the first, \qc, \qr and \qj
    // set alignment, and the doubled \par makes an empty paragraph. Two bulleted paragraphs
    // follow, then "after", whose hidden \v group adds neither text nor a paragraph.
    Doc d("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\\pard one\\line two\\tab three\\par"
          "\\pard\\qc centred\\par\\pard\\qr right\\par\\pard\\qj just\\par\\par"
          "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360 first\\par"
          "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360 second\\par"
          "\\pard after{\\v hidden\\par text}}");
    EXPECT_EQ(d.blocks(), (QStringList{QStringLiteral("one\u2028two\tthree"), "centred", "right", "just", "",
                                       "first", "second", "after"}));
    const auto alignment = [&](int block) {
        return d.document.findBlockByNumber(block).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), Qt::AlignLeft);
    EXPECT_EQ(alignment(1), Qt::AlignHCenter);
    EXPECT_EQ(alignment(2), Qt::AlignRight);
    EXPECT_EQ(alignment(3), Qt::AlignJustify);
    // The empty paragraph comes after \pard\qj and before any \pn group, so it has no list.
    EXPECT_EQ(d.document.findBlockByNumber(4).textList(), nullptr);
    QTextList *list = d.document.findBlockByNumber(5).textList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
    // Both bulleted paragraphs share one QTextList rather than getting one list each.
    EXPECT_EQ(d.document.findBlockByNumber(6).textList(), list);
    // The \pard before "after" ends the list.
    EXPECT_EQ(d.document.findBlockByNumber(7).textList(), nullptr);

    // The first paragraph keeps its bullet and alignment too.
    Doc first("{\\rtf1{\\*\\pn\\pnlvlblt}\\qc first\\par\\pard second}");
    // The \pn group and \qc come before any \pard, yet they still apply to "first".
    EXPECT_EQ(first.blocks(), (QStringList{"first", "second"}));
    EXPECT_NE(first.document.firstBlock().textList(), nullptr);
    EXPECT_EQ(first.document.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.document.lastBlock().textList(), nullptr);
}

TEST(RtfReader, ReadsUnicodeAndCodePagesThroughTheFontCharset)
{
    Doc d("{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}"
          "{\\f2\\fcharset128 MS Gothic;}}\\f0 caf\\'e9 \\u8364\\'80 \\u-10179?\\u-8704? {\\uc0\\u233 e}"
          "{\\f1 \\'f4}{\\f2 \\'93\\'fa\\'96\\'7b} \\{\\}\\\\}");
    EXPECT_EQ(d.document.toPlainText(), QString::fromUtf8("café € \xF0\x9F\x98\x80 éeф日本 {}\\"));
}

TEST(RtfReader, EditorTextReadAndWrittenAgainIsByteIdentical)
{
    // The document covers what the editor can produce: family, size, colour, bold, italic,
    // underline, strike-out, tabs, line separators, characters that need escaping, a surrogate
    // pair, an empty paragraph, a bulleted list and three alignments.
    Doc d;
    QTextCursor c(&d.document);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("No Such Family Here")});
    bold.setFontPointSize(15);
    QTextCharFormat link;
    link.setForeground(QColor(0, 0, 255));
    link.setFontUnderline(true);
    QTextCharFormat red;
    red.setForeground(QColor(200, 10, 20));
    red.setFontItalic(true);
    red.setFontStrikeOut(true);
    c.insertText(QStringLiteral("Plain, "), plain);
    c.insertText(QStringLiteral("bold\ttab"), bold);
    c.insertText(QStringLiteral("\tand "), link);
    c.insertText(QStringLiteral("Fish & <chips> {x} \\ caf\u00e9 \u20ac ") + QString::fromUtf8("\xF0\x9F\x98\x80"), red);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText(QString(QChar::LineSeparator) + QStringLiteral("after a break") + QChar(QChar::LineSeparator), bold);
    c.insertBlock(QTextBlockFormat());
    c.insertBlock(QTextBlockFormat());
    // createList makes block 3 a list item; block 4 ("two") is expected in the same list and block
    // 5, inserted with a right-aligned format, outside it.
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("one"), red);
    c.insertBlock();
    c.insertText(QStringLiteral("two"), plain);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    c.insertText(QStringLiteral("\t"), link);

    const QByteArray first = WriteRtf(d.document);
    // The written bytes are turned into text one for one with fromLatin1.
    Doc again(QString::fromLatin1(first));
    EXPECT_EQ(again.document.toPlainText(), d.document.toPlainText());
    // A byte-identical second write shows that the reader restores each property the writer put
    // into the first.
    EXPECT_EQ(WriteRtf(again.document).toStdString(), first.toStdString());
    EXPECT_EQ(again.document.blockCount(), 6);
    EXPECT_NE(again.document.findBlockByNumber(3).textList(), nullptr);
    EXPECT_EQ(again.document.findBlockByNumber(5).textList(), nullptr);
}
