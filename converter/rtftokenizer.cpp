#include "converter/rtftokenizer.h"

#include <array>
#include <limits>

namespace corvanta::converter {

namespace {

enum TCharClass : quint8 { ccOther, ccTextEnd, ccLetter, ccDigit };

// What each byte is to the tokenizer, as a table: the scanners look at every byte of a document.
constexpr std::array<TCharClass, 256> CLASSES = [] {
    std::array<TCharClass, 256> classes{};
    for (const char c : {'\\', '{', '}', '\r', '\n'})
        classes[uchar(c)] = ccTextEnd;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[size_t(c)] = classes[size_t(c - 'a' + 'A')] = ccLetter;
    for (int c = '0'; c <= '9'; ++c)
        classes[size_t(c)] = ccDigit;
    return classes;
}();

TCharClass classOf(char c)
{
    return CLASSES[uchar(c)];
}

std::string_view view(const char *begin, const char *end)
{
    return std::string_view(begin, size_t(end - begin));
}

}

TRtfTokenizer::TToken TRtfTokenizer::Next()
{
    const char *p = m_next;
    while (p < m_end && (*p == '\r' || *p == '\n'))
        ++p;
    if (p == m_end) {
        m_next = p;
        return {};
    }
    const char *start = p++;
    switch (*start) {
    case '{':
        m_next = p;
        return {tkGroupOpen, view(start, p)};
    case '}':
        m_next = p;
        return {tkGroupClose, view(start, p)};
    case '\\':
        if (p == m_end) {
            m_next = p;
            return {};
        }
        if (classOf(*p) == ccLetter)
            return ControlWord(p);
        m_next = p + 1;
        return {tkControlSymbol, view(p, p + 1)};
    default:
        while (p < m_end && classOf(*p) != ccTextEnd)
            ++p;
        m_next = p;
        return {tkText, view(start, p)};
    }
}

TRtfTokenizer::TToken TRtfTokenizer::ControlWord(const char *p)
{
    const char *start = p;
    while (p < m_end && classOf(*p) == ccLetter)
        ++p;
    TToken token{tkControlWord, view(start, p)};
    const bool negative = p < m_end && *p == '-';
    if (negative)
        ++p;
    if (p < m_end && classOf(*p) == ccDigit) {
        quint64 magnitude = 0;
        bool fits = true;
        for (; p < m_end && classOf(*p) == ccDigit; ++p)
            fits = fits && !__builtin_mul_overflow(magnitude, 10u, &magnitude)
                && !__builtin_add_overflow(magnitude, quint64(*p - '0'), &magnitude);
        fits = fits && magnitude <= quint64(std::numeric_limits<qint64>::max());
        token.HasParameter = true;
        token.Parameter = !fits ? 0 : negative ? -qint64(magnitude) : qint64(magnitude);
    }
    // One space ends a control word and belongs to it; any other delimiter is read again.
    if (p < m_end && *p == ' ')
        ++p;
    m_next = p;
    return token;
}

std::string_view TRtfTokenizer::TakeBytes(qint64 count)
{
    const auto available = quint64(m_end - m_next);
    const char *start = m_next;
    m_next += count <= 0 ? 0 : quint64(count) < available ? size_t(count) : available;
    return view(start, m_next);
}

}
