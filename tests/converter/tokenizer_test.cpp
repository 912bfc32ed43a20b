/*
 * Checks the RTF tokenizer by turning each input into one line per token and comparing whole
 * outputs, and reads raw bytes after a binary-length keyword. Next is called until it yields
 * tkEnd. TakeBytes reads straight from the current position, and the following Next continues
 * after those bytes.
 */
#include "converter/rtftokenizer.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvanta::converter;

namespace {

// The tokens of an input, one per line: kind letter, text, and the parameter when there is one.
std::string tokens(std::string_view rtf)
{
    TRtfTokenizer tokenizer(rtf);
    std::string out;
    for (TRtfTokenizer::TToken t = tokenizer.Next(); t.Kind != TRtfTokenizer::tkEnd; t = tokenizer.Next()) {
        // The letter is picked by the token's Kind, so this string's order must follow the kind
        // enumeration: the cases show O for an open brace, C for a close brace, W for a word, S
        // for a symbol and T for text.
        out += "EOCWST"[t.Kind];
        out += ' ';
        out += t.Text;
        if (t.HasParameter)
            out += ' ' + std::to_string(t.Parameter);
        out += '\n';
    }
    return out;
}

TEST(converterTokenizer, TokensOfRtf)
{
    const struct
    {
        const char *name;
        std::string_view rtf;
        std::string tokens;
    } cases[] = {
        {"group, words and text", "{\\rtf1\\ansi Hello}", "O {\nW rtf 1\nW ansi\nT Hello\nC }\n"},
        {"mixed-case keyword, negative parameter", "\\mmathFont34\\li-720x", "W mmathFont 34\nW li -720\nT x\n"},
        {"one space delimiter belongs to the word", "\\b  two", "W b\nT  two\n"},
        {"symbols", "\\*\\'e4\\{\\~\\\\", "S *\nS '\nT e4\nS {\nS ~\nS \\\n"},
        {"line ends are no text", "a\r\nb\\\r\n", "T a\nT b\nS \r\n"},
        {"sign without digits", "\\b-x", "W b\nT x\n"},
        {"parameter beyond 64 bits is 0", "\\u99999999999999999999 x", "W u 0\nT x\n"},
        {"largest parameter", "\\u9223372036854775807 x", "W u 9223372036854775807\nT x\n"},
        {"nineteen digits beyond 64 bits", "\\u9223372036854775808 x", "W u 0\nT x\n"},
        {"eighteen digits", "\\u-999999999999999999 x", "W u -999999999999999999\nT x\n"},
        {"backslash at the end", "a\\", "T a\n"},
    };
    for (const auto &tc : cases)
        EXPECT_EQ(tokens(tc.rtf), tc.tokens) << tc.name;
}

TEST(converterTokenizer, BinaryBytesAreTakenAsTheyAre)
{
    TRtfTokenizer tokenizer("\\bin4 {\\}xy");
    const TRtfTokenizer::TToken bin = tokenizer.Next();
    EXPECT_EQ(bin.Text, "bin");
    EXPECT_EQ(bin.Parameter, 4);
    // After \bin4 the space delimiter is dropped, so the next four bytes come back raw, braces and
    // backslash included, and tokenizing resumes at y.
    EXPECT_EQ(tokenizer.TakeBytes(bin.Parameter), "{\\}x");
    EXPECT_EQ(tokenizer.Next().Text, "y");
    // At the end of the input a request for 10 bytes gets what remains, which here is nothing.
    EXPECT_EQ(tokenizer.TakeBytes(10), "");
    EXPECT_EQ(tokenizer.Next().Kind, TRtfTokenizer::tkEnd);
}

}
