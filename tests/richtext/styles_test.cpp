/*
 * Tests TStylesFile, the INI file of named text styles. The tests cover where the file lives and
 * how it is first created with a Standard style. They also cover the exact text written for a
 * saved style, how a hand-written file is read, and what delete and a failed write do. Each test
 * works in its own TempDir, so no file carries over from one test to another. A [StyleSheets]
 * section lists the style names, and each style has its own section of twelve keys in the order
 * StandardSection shows.
 */
#include "richtext/styles.h"

#include "common/error.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

using namespace corvanta;
using namespace corvanta::richtext;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which will not equal any expected text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // An ASSERT in a void helper returns from the helper only; the calling test keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// This is the Standard section EnsureExists writes: Arial, size 10, colour 0 and every flag at 0.
const QByteArray StandardSection = "[Standard]\nStyleName=Standard\nFontFace=Arial\nFontSize=10\nColor=0\nBold=0\n"
                                   "Italic=0\nUnderline=0\nStrikeout=0\nAlignLeft=0\nAlignCenter=0\nAlignRight=0\n"
                                   "Bullet=0\n";

}

TEST(StylesFile, LivesInTheUsersConfigFolder)
{
    EXPECT_EQ(DefaultStylesFilePath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                           "/Tessivon/Corvanta/Styles.ini");
    // This relies on the test environment setting XDG_CONFIG_HOME as the generic config location.
    EXPECT_TRUE(DefaultStylesFilePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST(StylesFile, IsCreatedWithStandardOnFirstUseAndLeftAloneAfterwards)
{
    test::TempDir dir;
    // The file lies two missing folders deep, so EnsureExists has to create them.
    const TStylesFile file(dir.path("sub/folder/Styles.ini"));
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(file.StyleNames().isEmpty());
    file.EnsureExists();
    EXPECT_EQ(readAll(file.Path()), "[StyleSheets]\nStandard=Standard\n\n" + StandardSection);
    // Overwriting the file with a user's own list shows that a second EnsureExists leaves an
    // existing file as it is.
    writeAll(file.Path(), "[StyleSheets]\nMine=Mine\n");
    file.EnsureExists();
    EXPECT_EQ(file.StyleNames(), QStringList{"Mine"});
}

TEST(StylesFile, SavesTheTwelveKeysInOrderAndReplacesAStyleOfTheSameName)
{
    test::TempDir dir;
    const TStylesFile file(dir.path("Styles.ini"));
    file.EnsureExists();
    TStyle heading;
    heading.StyleName = QStringLiteral("Überschrift & <1>");
    heading.FontFace = QStringLiteral("DejaVu Serif");
    heading.FontSize = 14;
    heading.Color = 0xff0000; // blue
    heading.Bold = heading.Underline = heading.AlignCenter = true;
    // The second save of the same name replaces the section and adds no second list entry; it
    // carries Italic=1. 0xff0000 is written in decimal as 16711680.
    file.SaveStyle(heading);
    heading.Italic = true;
    file.SaveStyle(heading);
    EXPECT_EQ(readAll(file.Path()), "[StyleSheets]\nStandard=Standard\nÜberschrift & <1>=Überschrift & <1>\n\n" +
                                        StandardSection +
                                        "\n[Überschrift & <1>]\nStyleName=Überschrift & <1>\nFontFace=DejaVu Serif\n"
                                        "FontSize=14\nColor=16711680\nBold=1\nItalic=1\nUnderline=1\nStrikeout=0\n"
                                        "AlignLeft=0\nAlignCenter=1\nAlignRight=0\nBullet=0\n");
    EXPECT_EQ(file.Style(heading.StyleName), heading);
}

TEST(StylesFile, MissingFileSectionOrKeyReadsAsTheDefaults)
{
    test::TempDir dir;
    const TStylesFile file(dir.path("Styles.ini"));
    TStyle expected;
    expected.StyleName = QStringLiteral("Any");
    // With no file at all, Style gives a default TStyle that carries only the name asked for.
    EXPECT_EQ(file.Style("Any"), expected);

    // Written by hand, in CR LF, with other case and a system colour.
    writeAll(file.Path(), "[StyleSheets]\r\nQuote=Quote\r\n[quote]\r\nfontsize=12\r\nColor=-16777208\r\nItalic=1\r\n"
                          "FontSize=oops\r\n");
    // Section and key names match regardless of case. The later FontSize=oops does not replace the
    // 12 from fontsize, and -16777208 reads as clWindowText.
    expected.StyleName = QStringLiteral("Quote");
    expected.FontSize = 12;
    expected.Color = clWindowText;
    expected.Italic = true;
    EXPECT_EQ(file.Style("Quote"), expected);
    EXPECT_EQ(file.StyleNames(), QStringList{"Quote"});
}

TEST(StylesFile, DeletingAStyleRewritesTheListFromTheRemainingNames)
{
    test::TempDir dir;
    const TStylesFile file(dir.path("Styles.ini"));
    for (const char *name : {"Standard", "A", "B", "C"}) {
        TStyle s;
        s.StyleName = QString::fromLatin1(name);
        file.SaveStyle(s);
    }
    // The list is rewritten from the names passed, in their order, not from the file's own list
    // minus B.
    file.DeleteStyle("B", {"Standard", "C", "A"});
    EXPECT_EQ(file.StyleNames(), (QStringList{"Standard", "C", "A"}));
    EXPECT_FALSE(readAll(file.Path()).contains("[B]"));
    EXPECT_TRUE(readAll(file.Path()).contains("[C]\nStyleName=C\n"));
}

TEST(StylesFile, AFileThatCannotBeWrittenIsAnError)
{
    test::TempDir dir;
    // A plain file named blocker stands where a folder is needed, so the folders and the file
    // cannot be created.
    writeAll(dir.path("blocker"), "a file where a folder should be");
    const TStylesFile file(dir.path("blocker/Styles.ini"));
    TStyle s;
    s.StyleName = QStringLiteral("X");
    EXPECT_THROW(file.SaveStyle(s), Error);
}
