#include "converter/rtftokenizer.h"

#include <array>
#include <limits>
#include <optional>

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

// The value of a run of digits; nothing when it does not fit into 64 bits.
std::optional<qint64> checkedValue(const char *begin, const char *end)
{
    quint64 value = 0;
    for (const char *p = begin; p < end; ++p)
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, quint64(*p - '0'), &value))
            return std::nullopt;
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(value);
}

}

TRtfTokenizer::TToken TRtfTokenizer::Escape(const char *p)
{
    if (p == m_end) {
        m_next = p;
        return {};
    }
    if (classOf(*p) == ccLetter)
        return ControlWord(p);
    m_next = p + 1;
    return {tkControlSymbol, view(p, m_next)};
}

TRtfTokenizer::TToken TRtfTokenizer::Text(const char *p)
{
    const char *start = p++;
    while (p < m_end && classOf(*p) != ccTextEnd)
        ++p;
    m_next = p;
    return {tkText, view(start, p)};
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
    const char *digits = p;
    // Eighteen digits always fit; longer runs may wrap here and are read again with checks.
    quint64 value = 0;
    while (p < m_end && classOf(*p) == ccDigit)
        value = value * 10 + quint64(*p++ - '0');
    if (p != digits) {
        const std::optional<qint64> magnitude = p - digits <= 18 ? qint64(value) : checkedValue(digits, p);
        token.HasParameter = true;
        token.Parameter = !magnitude ? 0 : negative ? -*magnitude : *magnitude;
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
