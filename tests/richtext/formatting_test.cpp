/*
 * Tests the editor's formatting commands directly on a QTextDocument: toggling bold, italic,
 * underline and strike-out, applying a style, bullets, hyperlink marking and a chosen font. Each
 * test builds a fresh Sample, whose two paragraphs give the positions the tests use. "Hello"
 * covers 0 to 4 in bold red Courier New, the paragraph break is at 5, and "world" covers 6 to 10
 * in a centred block. Results are read back through formatAt, which reports the format of the
 * character just before a position, as QTextCursor::charFormat does.
 */
#include "richtext/formatting.h"
#include "richtext/rtfwriter.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

using namespace corvanta::richtext;

namespace {

// "Hello world" over two paragraphs, the second centred, in a document of Arial 10 pt.
struct Sample
{
    QTextDocument document;
    QTextCursor cursor{&document};

    Sample()
    {
        QFont arial(QStringLiteral("Arial"));
        arial.setPointSize(10);
        document.setDefaultFont(arial);
        // "Hello" gets an explicit family, weight and colour beyond the document default, so the
        // style and font tests can see them replaced.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setFontFamilies({QStringLiteral("Courier New")});
        bold.setForeground(Qt::red);
        cursor.insertText(QStringLiteral("Hello"), bold);
        cursor.insertBlock();
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        // The empty QTextCharFormat keeps "world" from taking on the bold format the cursor still
        // holds from "Hello".
        cursor.insertText(QStringLiteral("world"), QTextCharFormat());
    }
    // The anchor sits at from and the position at to, so passing to smaller than from gives a
    // backwards selection.
    QTextCursor select(int from, int to)
    {
        QTextCursor c(&document);
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        return c;
    }
    QTextCharFormat formatAt(int position)
    {
        QTextCursor c(&document);
        c.setPosition(position);
        return c.charFormat();
    }
};

}

TEST(Formatting, ToggleFollowsTheFirstSelectedCharacter)
{
    Sample s;
    // The first selected character, the second "l", is bold, so the toggle turns bold off for the
    // whole selection instead of turning it on.
    QTextCursor both = s.select(3, 9); // "lo" bold, "wor" plain
    ToggleFontStyle(both, TFontStyle::Bold);
    // formatAt(9) reads "r" and formatAt(4) reads the second "l", both inside the selection and
    // now plain. formatAt(1) reads "H", outside it and still bold.
    EXPECT_FALSE(HasFontStyle(s.formatAt(9), TFontStyle::Bold));
    EXPECT_FALSE(HasFontStyle(s.formatAt(4), TFontStyle::Bold));
    EXPECT_TRUE(HasFontStyle(s.formatAt(1), TFontStyle::Bold));
    // The first character of "world" is plain for these styles, so the first toggle sets the style
    // and the second, on the same selection, clears it.
    for (const TFontStyle style : {TFontStyle::Italic, TFontStyle::Underline, TFontStyle::Strikeout}) {
        QTextCursor c = s.select(6, 11);
        ToggleFontStyle(c, style);
        EXPECT_TRUE(HasFontStyle(s.formatAt(11), style));
        ToggleFontStyle(c, style);
        EXPECT_FALSE(HasFontStyle(s.formatAt(11), style));
    }
}

TEST(Formatting, StandardWithoutAStylesFileIsArial10BlackAndKeepsTheAlignment)
{
    Sample s;
    QTextCursor all = s.select(0, 11);
    TStyle defaults;
    defaults.StyleName = QStringLiteral("Standard");
    // Bullets go on before the style, so the test can show that ApplyStyle removes them and that
    // one undo takes back only the style.
    SetBulleted(all, true);
    ApplyStyle(all, defaults);
    // Positions 1, 5, 7 and 11 read "H", "o", "w" and "d", covering both paragraphs and both
    // original formats.
    for (const int position : {1, 5, 7, 11}) {
        const QTextCharFormat f = s.formatAt(position);
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Arial"});
        EXPECT_EQ(f.fontPointSize(), 10);
        EXPECT_EQ(f.foreground().color(), QColor(Qt::black));
        EXPECT_FALSE(HasFontStyle(f, TFontStyle::Bold));
    }
    // The Standard style sets no alignment flag, yet the second paragraph stays centred.
    EXPECT_EQ(s.document.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(s.document.firstBlock().textList(), nullptr);
    EXPECT_EQ(s.document.lastBlock().textList(), nullptr);
    // One undo step for the whole style; the bullets before it are another.
    s.document.undo();
    // After a single undo, "H" is bold again and the list is back. So the style was one edit
    // block, and the bullets come off with it.
    EXPECT_TRUE(HasFontStyle(s.formatAt(1), TFontStyle::Bold));
    EXPECT_NE(s.document.lastBlock().textList(), nullptr);
}

TEST(Formatting, AStyleSetsAlignmentBulletAndColour)
{
    Sample s;
    QTextCursor world = s.select(7, 8);
    TStyle style;
    style.FontFace = QStringLiteral("DejaVu Sans");
    style.FontSize = 16;
    style.Color = 0x00ff00 | 0x40; // red 0x40, green 0xff
    style.Italic = style.AlignRight = style.Bullet = true;
    ApplyStyle(world, style);
    EXPECT_EQ(s.formatAt(8).foreground().color(), QColor(0x40, 0xff, 0));
    EXPECT_EQ(s.document.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_NE(s.document.lastBlock().textList(), nullptr);
    // StyleOfSelection reads the selection back into a TStyle under the name it is given. The
    // colour comes back as 0xff40, the same value ApplyStyle was given.
    EXPECT_EQ(StyleOfSelection(world, "Mine"), (TStyle{"Mine", "DejaVu Sans", 16, 0xff40, false, true, false,
                                                       false, false, false, true, true}));

    style.Color = clWindowText; // a system colour is the automatic colour
    ApplyStyle(world, style);
    // The automatic colour leaves the characters with no foreground brush. The written RTF then
    // has no \cf2 reference, and reading the selection back gives clWindowText again.
    EXPECT_EQ(s.formatAt(8).foreground().style(), Qt::NoBrush);
    EXPECT_FALSE(WriteRtf(s.document).contains("\\cf2"));
    EXPECT_EQ(StyleOfSelection(world, "Mine").Color, clWindowText);
}

TEST(Formatting, BulletsGoOffForEverySelectedParagraph)
{
    Sample s;
    QTextCursor all = s.select(0, 11);
    SetBulleted(all, true);
    EXPECT_TRUE(IsBulleted(all));
    // A collapsed cursor inside the second paragraph still reports the bullet, so IsBulleted looks
    // at the paragraph the cursor is in.
    QTextCursor second = s.select(8, 8);
    EXPECT_TRUE(IsBulleted(second));
    SetBulleted(all, false);
    for (QTextBlock b = s.document.begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.textList(), nullptr);
        // Turning bullets off also puts the indent back to zero in both paragraphs.
        EXPECT_EQ(b.blockFormat().indent(), 0);
    }
}

TEST(Formatting, HyperlinkIsPureBlueAndUnderlinedAndFontAppliesAsChosen)
{
    Sample s;
    QTextCursor hello = s.select(0, 5);
    MarkHyperlink(hello);
    EXPECT_EQ(s.formatAt(3).foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(s.formatAt(3).fontUnderline());
    // Marking the link keeps the bold already on "Hello".
    EXPECT_TRUE(HasFontStyle(s.formatAt(3), TFontStyle::Bold));

    // The family is not installed, yet SelectionFont returns it by the name chosen. Bold is off
    // afterwards although "Hello" was bold, so ApplyFont sets the weight from the chosen font.
    QFont chosen(QStringLiteral("No Such Family Here"));
    chosen.setPointSize(15);
    chosen.setItalic(true);
    ApplyFont(hello, chosen);
    const QFont font = SelectionFont(hello);
    EXPECT_EQ(font.family(), QStringLiteral("No Such Family Here"));
    EXPECT_EQ(font.pointSize(), 15);
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.bold());
}
