/*
 * Checks one encoder in its two markup modes, and its non-ASCII variant, against the same cases.
 * Every non-ASCII code point becomes one decimal reference, and a lone surrogate half becomes the
 * replacement reference 65533. Only the escaping mode touches angle brackets, ampersands and
 * double quotes.
 */
#include "common/charrefs.h"

#include <gtest/gtest.h>

using namespace corvanta;

// The encoder behind macros, hyperlink keys, feeds and the converter: one reference per code
// point, markup escaped only when asked.
TEST(charrefs, OneReferencePerCodePoint)
{
    struct Case
    {
        QString text;
        QByteArray kept;
        QByteArray escaped;
    };
    // The emoji gives 128512, one reference for the code point rather than two for its surrogate
    // halves; tab, CR and LF pass through unchanged in both modes.
    const Case cases[] = {
        {u"Caf\u00e9 \u2122"_qs, "Caf&#233; &#8482;", "Caf&#233; &#8482;"},
        {"a<b & \"c\">", "a<b & \"c\">", "a&lt;b &amp; &quot;c&quot;&gt;"},
        {u"Smile \U0001F600"_qs, "Smile &#128512;", "Smile &#128512;"},
        {QString(QChar(char16_t(0xd83d))) + "x", "&#65533;x", "&#65533;x"},
        {QString(QChar(char16_t(0xde00))), "&#65533;", "&#65533;"},
        {u"\u00e4\t\r\n"_qs, "&#228;\t\r\n", "&#228;\t\r\n"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeCharacterReferences(c.text, Markup::Keep), c.kept) << c.text.toStdString();
        EXPECT_EQ(EncodeCharacterReferences(c.text, Markup::Escape), c.escaped) << c.text.toStdString();
        // EncodeNonAscii returns text, and it must equal the Keep result read as Latin-1, so it
        // never escapes markup.
        EXPECT_EQ(EncodeNonAscii(c.text), QString::fromLatin1(c.kept));
    }
}
