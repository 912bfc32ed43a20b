/*
 * Turns UTF-16 text into pure ASCII bytes for HTML or XML output. ASCII characters pass through,
 * with the four markup characters optionally replaced by named entities, and everything else
 * becomes a decimal numeric character reference. The append form writes into the caller's buffer,
 * and the Encode forms wrap it into a new QByteArray or a Latin-1 QString.
 */
#include "charrefs.h"

#include <charconv>
#include <cstdint>

namespace corvanta {

namespace {

// Written through a small buffer: a temporary QByteArray per reference was a large share of
// converting texts full of non-ASCII characters.
void appendReference(QByteArray &out, char32_t code)
{
    // Sixteen bytes hold "&#", at most ten digits of a 32-bit value and ";". The bound given to
    // to_chars stops one byte short of the end, so the ";" always fits; for example, U+00E9
    // becomes "&#233;".
    char reference[16] = {'&', '#'};
    char *end = std::to_chars(reference + 2, reference + sizeof reference - 1, uint32_t(code)).ptr;
    *end++ = ';';
    out.append(reference, end - reference);
}

const char *markupEntity(char16_t c)
{
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}

}

void AppendCharacterReferences(QByteArray &out, QStringView text, Markup markup)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        // Code units below 128 are one ASCII byte each; with Markup::Keep, even quotes, ampersands
        // and angle brackets go out raw.
        if (c < 128) {
            const char *entity = markup == Markup::Escape ? markupEntity(c) : nullptr;
            if (entity)
                out += entity;
            else
                out += char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            appendReference(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendReference(out, 0xFFFD);
        } else {
            appendReference(out, c);
        }
    }
}

QByteArray EncodeCharacterReferences(QStringView text, Markup markup)
{
    QByteArray out;
    // Every code unit gives at least one byte, so the text size plus a little slack avoids the
    // first reallocations.
    out.reserve(text.size() + 16);
    AppendCharacterReferences(out, text, markup);
    return out;
}

QString EncodeNonAscii(QStringView text)
{
    // The output is ASCII only, so Latin-1 decoding maps each byte back to the same character.
    return QString::fromLatin1(EncodeCharacterReferences(text, Markup::Keep));
}

}
