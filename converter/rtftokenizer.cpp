#include "converter/rtftokenizer.h"

#include <array>
#include <limits>

namespace corvanta::converter {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The bytes that end a run of text, as a table: text is most of a document.
constexpr std::array<bool, 256> TEXT_ENDS = [] {
    std::array<bool, 256> ends{};
    for (const char c : {'\\', '{', '}', '\r', '\n'})
        ends[uchar(c)] = true;
    return ends;
}();

bool endsText(char c)
{
    return TEXT_ENDS[uchar(c)];
}

}

TRtfTokenizer::TToken TRtfTokenizer::Next()
{
    while (!AtEnd() && (Peek() == '\r' || Peek() == '\n'))
        ++m_position;
    if (AtEnd())
        return {};
    const size_t start = m_position++;
    switch (m_input[start]) {
    case '{':
        return {tkGroupOpen, m_input.substr(start, 1)};
    case '}':
        return {tkGroupClose, m_input.substr(start, 1)};
    case '\\':
        if (AtEnd())
            return {};
        if (isLetter(Peek()))
            return ControlWord();
        ++m_position;
        return {tkControlSymbol, m_input.substr(start + 1, 1)};
    default:
        while (!AtEnd() && !endsText(Peek()))
            ++m_position;
        return {tkText, m_input.substr(start, m_position - start)};
    }
}

TRtfTokenizer::TToken TRtfTokenizer::ControlWord()
{
    const size_t start = m_position;
    while (!AtEnd() && isLetter(Peek()))
        ++m_position;
    TToken token{tkControlWord, m_input.substr(start, m_position - start)};
    bool negative = false;
    if (!AtEnd() && Peek() == '-') {
        negative = true;
        ++m_position;
    }
    if (!AtEnd() && isDigit(Peek())) {
        bool fits = true;
        const qint64 magnitude = Digits(fits);
        token.HasParameter = true;
        token.Parameter = !fits ? 0 : negative ? -magnitude : magnitude;
    }
    // One space ends a control word and belongs to it; any other delimiter is read again.
    if (!AtEnd() && Peek() == ' ')
        ++m_position;
    return token;
}

qint64 TRtfTokenizer::Digits(bool &fits)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; !AtEnd() && isDigit(Peek()); ++m_position) {
        const int digit = Peek() - '0';
        if (value > (max - digit) / 10)
            fits = false;
        else
            value = value * 10 + digit;
    }
    return value;
}

std::string_view TRtfTokenizer::TakeBytes(qint64 count)
{
    const size_t available = m_input.size() - m_position;
    const size_t n = count <= 0 ? 0 : quint64(count) < available ? size_t(count) : available;
    const std::string_view bytes = m_input.substr(m_position, n);
    m_position += n;
    return bytes;
}

}
