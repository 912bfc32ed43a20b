#pragma once

#include <QtGlobal>

#include <string_view>

namespace corvanta::converter {

// Splits RTF into its tokens: group braces, control words with their parameters, control symbols
// and runs of plain text. It knows nothing of what a keyword means, so that any RTF reader (the
// HTML converter, an editor's importer) can use it. Line ends carry no text in RTF and are left
// out. Tokens are views into the input, which must outlive them.
class TRtfTokenizer
{
public:
    enum TKind { tkEnd, tkGroupOpen, tkGroupClose, tkControlWord, tkControlSymbol, tkText };

    struct TToken
    {
        TKind Kind = tkEnd;
        // The keyword (ASCII letters) without its backslash, the symbol's one character, or the text.
        std::string_view Text;
        bool HasParameter = false;
        // The signed parameter; 0 when its digits do not fit into 64 bits.
        qint64 Parameter = 0;
    };

    explicit TRtfTokenizer(std::string_view input)
        : m_begin(input.data()), m_next(input.data()), m_end(input.data() + input.size())
    {
    }

    // Inline: the reader asks for every token of a document.
    TToken Next()
    {
        for (const char *p = m_next; p < m_end; ++p) {
            switch (*p) {
            case '\r':
            case '\n':
                continue;
            case '{':
                m_next = p + 1;
                return {tkGroupOpen, std::string_view(p, 1)};
            case '}':
                m_next = p + 1;
                return {tkGroupClose, std::string_view(p, 1)};
            case '\\':
                return Escape(p + 1);
            default:
                return Text(p);
            }
        }
        m_next = m_end;
        return {};
    }
    // Up to count bytes taken as they are, braces and backslashes included (the data after \binN).
    std::string_view TakeBytes(qint64 count);
    // Offset of the next byte to read.
    size_t Position() const { return size_t(m_next - m_begin); }

private:
    // The scanners work on a local position, which the compiler keeps in a register.
    TToken Escape(const char *p);
    TToken ControlWord(const char *p);
    TToken Text(const char *p);

    const char *m_begin;
    const char *m_next;
    const char *m_end;
};

}
