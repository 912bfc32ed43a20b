/*
 * Exercises the converter component's own settings without converting documents: font replacement,
 * dialect switching, fixed properties, log filtering, line-break markup and the line formatter.
 */
#include "helpers.h"

#include "common/error.h"
#include "converter/vktranslator.h"

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::converter;
using namespace corvanta::test;

namespace {

TEST(converterComponent, ReplaceFontWithDefaultTable)
{
    // The default table adds fallbacks to a few known names, and other names pass unchanged. A
    // name that already ends in a duplicated fallback comes back with a single one.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"Arial Black", "Arial,Helvetica,sans-serif"},
        {"Times New Roman", "Times,serif"},
        {"Courier New", "Courier,monospace"},
        {"Symbol", "Symbol"},
        {"Verdana", "Verdana"},
        {"arial", "arial"}, // case-sensitive
        {"Times,serif,serif", "Times,serif"},
    };
    TKvVelkaroXHTML c;
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(c.ReplaceFont(name), expected) << name.constData();
}

TEST(converterComponent, ReplaceFontChainsEntriesAndSkipsNamelessOnes)
{
    TKvVelkaroXHTML c;
    // An entry matches the start of the name, and its result feeds the later entries. Foo Light
    // becomes Bar Baz through the third entry, then Qux through the fourth. The entry with nothing
    // before the equals sign and the one without an equals sign are skipped.
    c.ReplaceFonts = {"=Never", "NoEquals", "Foo=Bar Baz", "Bar=Qux"};
    EXPECT_EQ(c.ReplaceFont("Foo Light"), "Qux");
    EXPECT_EQ(c.ReplaceFont("NoEquals"), "NoEquals");
    // With the callback set, Foo comes back as X-Foo rather than Qux.
    c.OnReplaceFont = [](TVkBase *, QByteArray &name) { name = "X-" + name; };
    EXPECT_EQ(c.ReplaceFont("Foo"), "X-Foo");
}

TEST(converterComponent, DocumentTypeReplacesDialectOnlyOnChange)
{
    TKvVelkaroXHTML c;
    EXPECT_EQ(c.DocumentType(), dtXHTML_10_Strict);
    const TCustomTranslator *before = &c.Translator();
    EXPECT_EQ(c.Translator().GetDocumentTypeName(), "XHTML 1.0 Strict");
    c.SetDocumentType(dtXHTML_10_Strict);
    // Setting the current type again keeps the same translator object; only a different type
    // replaces it.
    EXPECT_EQ(&c.Translator(), before);
    c.SetDocumentType(dtHTML_401_Transitional);
    EXPECT_EQ(c.Translator().GetDocumentTypeName(), "HTML 4.01 Transitional");
}

TEST(converterComponent, DebugModeAndVersionCannotChange)
{
    TKvVelkaroXHTML c;
    try {
        c.SetDebugMode(true);
        FAIL() << "no exception";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), "Please compile with symbol VK_DEBUG first");
    }
    EXPECT_FALSE(c.DebugMode());
    EXPECT_NO_THROW(c.SetDebugMode(false));
    c.SetVersion("9.9");
    // The version is fixed, so the setter leaves 4.6 in place.
    EXPECT_EQ(c.Version(), "4.6");
}

TEST(converterComponent, LogPassesOnlyLevelsAtOrAboveLogLevel)
{
    LoggedConverter lc;
    lc.converter.LogLevel = logWarning;
    for (TLogLevel level : {logDebug, logInfo, logWarning, logError, logFatal})
        lc.converter.Log(level, "m" + QByteArray::number(int(level)));
    // With the threshold at warning, the levels numbered 2 to 4 pass, as the message texts m2 and
    // m4 show.
    ASSERT_EQ(lc.log.size(), 3u);
    EXPECT_EQ(lc.log[0].second, "m2");
    EXPECT_EQ(lc.log[2].second, "m4");
}

TEST(converterComponent, LineBreakTextWithElementClassAndStyle)
{
    TKvVelkaroXHTML c;
    EXPECT_EQ(c.LineBreakText(), "<br />");
    c.ElementClasses = {"p=intro", "BR=brk"};
    c.ElementStyles = {"br=clear:both"};
    // Class and style entries match element names regardless of case, as BR=brk applies to br. The
    // HTML dialect then drops the closing slash.
    EXPECT_EQ(c.LineBreakText(), "<br class=\"brk\" style=\"clear:both\" />");
    c.SetDocumentType(dtHTML_401_Strict);
    EXPECT_EQ(c.LineBreakText(), "<br class=\"brk\" style=\"clear:both\">");
    EXPECT_EQ(c.ClassAttribute("p"), " class=\"intro\"");
    EXPECT_EQ(c.StyleAttribute("p"), QByteArray());
}

TEST(converterComponent, FormatterIndentsByLevel)
{
    TVkFormatter f;
    // By default the indent unit is two spaces and the line end is CRLF. IndentLine raises the
    // level before writing, and OutdentLine lowers it.
    EXPECT_EQ(f.FormatLine("a"), "a\r\n");
    EXPECT_EQ(f.IndentLine("b"), "  b\r\n");
    EXPECT_EQ(f.IndentLine("c"), "    c\r\n");
    EXPECT_EQ(f.OutdentLine("d"), "  d\r\n");
    f.SetIndentUnit("\t");
    f.SetLineEnd("\n");
    EXPECT_EQ(f.FormatLine("e"), "\te\n");
    EXPECT_EQ(f.Indentation(3), "\t\t\t");
}

TEST(converterComponent, OptionGroupsCarryTheirClassNames)
{
    TKvVelkaroXHTML c;
    EXPECT_EQ(c.OptionsHead().Name, "TVkOptionsHead");
    EXPECT_EQ(c.OptionsOptimize().Name, "TVkOptionsOptimize");
}

}
