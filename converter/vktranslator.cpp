/*
 * Implements the output dialects. Each translator builds the doctype, the html element, paragraph
 * start tags and the markup around each text run. A dialect's RunMarkup turns a set of character
 * properties into open and close tags. These results go into a small round-robin cache, so a look
 * that repeats reuses its markup. AppendRun and AppendRunText then write open tags, text and close
 * tags into the caller's buffer. Transitional dialects write presentational tags and align
 * attributes where strict ones write CSS declarations. CreateTranslator maps a document type to
 * its translator.
 */
#include "converter/vktranslator.h"

#include "common/charrefs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvanta::converter {

namespace {

const QByteArray CRLF = "\r\n";

QByteArray docType(const char *keyword, const char *publicId, const char *systemId)
{
    return QByteArray("<!DOCTYPE ") + keyword + " PUBLIC \"" + publicId + "\" \"" + systemId + "\">";
}

QByteArray xhtmlDocType(const char *publicId, const char *systemId)
{
    return docType("html", publicId, systemId);
}

QByteArray htmlDocType(const char *publicId, const char *systemId)
{
    return docType("HTML", publicId, systemId);
}

// Twips to whole pixels, rounded away from zero.
QByteArray px(int twips)
{
    const double pixels = twips / 15.0;
    const long long rounded = (long long)(pixels >= 0 ? std::ceil(pixels) : std::floor(pixels));
    return QByteArray::number(rounded) + "px;";
}

// Alignment 1 is right, 2 center and 3 justify; 0 and any other value add no declaration.
QByteArray alignmentStyle(quint8 alignment)
{
    switch (alignment) {
    case 1: return "text-align:right;";
    case 2: return "text-align:center;";
    case 3: return "text-align:justify;";
    default: return QByteArray();
    }
}

// The strict and Basic dialects refuse only this one element and attribute pair.
bool isTargetOfA(const QByteArray &element, const QByteArray &attribute)
{
    return element == "a" && attribute == "target";
}

// The characters that stand for themselves in markup: ASCII but for " & < >.
constexpr std::array<bool, 128> PLAIN = [] {
    // All 128 ASCII codes start as plain, control characters included; only the four markup
    // characters are then cleared.
    std::array<bool, 128> plain{};
    plain.fill(true);
    for (const char c : {'"', '&', '<', '>'})
        plain[uchar(c)] = false;
    return plain;
}();

bool isPlain(QChar c)
{
    // The range check comes before the table lookup, so every non-ASCII character goes to the
    // encoder.
    return c.unicode() < 128 && PLAIN[c.unicode()];
}

// Text escaped for markup. Nearly all of a text needs no reference: it is copied a stretch at a
// time, and only the rest goes through the encoder.
void appendEscaped(QByteArray &out, QStringView text)
{
    const auto end = text.end();
    for (auto it = text.begin(); it != end;) {
        // It first copies the plain stretch byte for byte. Each character in it is below 128, so
        // narrowing it to char keeps the value.
        const auto plainEnd = std::find_if_not(it, end, isPlain);
        const qsizetype at = out.size();
        out.resize(at + (plainEnd - it));
        std::transform(it, plainEnd, out.data() + at, [](QChar c) { return char(c.unicode()); });
        // The stretch to escape runs up to the next plain character. For "a<b" the loop copies
        // "a", escapes "<", then copies "b". Each pass moves forward, because the second search
        // starts on a non-plain character or at the end.
        it = std::find_if(plainEnd, end, isPlain);
        AppendCharacterReferences(out, QStringView(plainEnd, it), Markup::Escape);
    }
}

}

// It sends the whole text through the encoder, without the plain-stretch copying of appendEscaped.
QByteArray TCustomTranslator::EncodeText(const QString &text) const
{
    return EncodeCharacterReferences(text, Markup::Escape);
}

bool TCustomTranslator::IsElementSupported(const QByteArray &) const
{
    return true;
}

bool TCustomTranslator::IsAttributeSupported(const QByteArray &, const QByteArray &) const
{
    return true;
}

// An empty code gives no attribute. An empty element name is passed, so only rules about the
// attribute alone apply. For "de", HTML gets ` lang="de"`, XHTML 1.0 gets both xml:lang and lang,
// and XHTML 1.1 gets xml:lang only.
QByteArray TCustomTranslator::GetLangAttribute(const QByteArray &code) const
{
    if (code.isEmpty())
        return QByteArray();
    QByteArray result;
    if (IsAttributeSupported(QByteArray(), "lang"))
        result = " lang=\"" + code + '"';
    if (UsesXmlLang())
        result.prepend(" xml:lang=\"" + code + '"');
    return result;
}

// A size of 12 counts as 1em, 1ex or 100%. A size of 18 gives 1.5em or 150%, and 10 gives 0.83em.
// fsPoint falls through to the plain point form.
QByteArray TCustomTranslator::GetFontSizeStyle(int size) const
{
    switch (m_fontSizeScale) {
    case fsEM: return "font-size:" + QByteArray::number(size / 12.0, 'g', 2) + "em;";
    case fsEX: return "font-size:" + QByteArray::number(size / 12.0, 'g', 2) + "ex;";
    case fsPercent: return "font-size:" + QByteArray::number(size / 0.12, 'g', 3) + "%;";
    case fsPoint: break;
    }
    return "font-size:" + QByteArray::number(size) + "pt;";
}

// It is static and reads only the properties. A zero indent adds nothing, and only Direction 1
// adds rtl.
QByteArray TCustomTranslator::GetParagraphStyle(const TParagraphProperties &p)
{
    QByteArray css;
    if (p.LeftIndent != 0)
        css += "margin-left:" + px(p.LeftIndent);
    if (p.RightIndent != 0)
        css += "margin-right:" + px(p.RightIndent);
    if (p.FirstIndent != 0)
        css += "text-indent:" + px(p.FirstIndent);
    if (p.Direction == 1)
        css += "direction:rtl;";
    return css;
}

// The base style comes first, joined by ';'. With base "margin:0" and style "color:red;" the
// result is ` style="margin:0;color:red;"`. When both are empty there is no attribute at all.
QByteArray TCustomTranslator::GetStyleAttribute(const QByteArray &style) const
{
    QByteArray s = m_paragraphBaseStyle;
    if (!style.isEmpty()) {
        if (!s.isEmpty())
            s += ';';
        s += style;
    }
    return s.isEmpty() ? QByteArray() : " style=\"" + s + '"';
}

QByteArray TCustomTranslator::GetParagraphTag(const QByteArray &style, const QByteArray &alignmentAttribute) const
{
    // The start tag has no '>' of its own, so the alignment attribute and style can follow it. The
    // tag is indented four spaces, and the text after CRLF six.
    return "    " + m_paragraphStartTag + alignmentAttribute + GetStyleAttribute(style) + '>' + CRLF + GetIndent();
}

void TCustomTranslator::SetParagraphDefaults(const QByteArray &startTag, const QByteArray &baseStyle)
{
    m_paragraphStartTag = startTag;
    m_paragraphBaseStyle = baseStyle;
}

void TCustomTranslator::SetFontSizeScale(TFontSizeScale scale)
{
    m_fontSizeScale = scale;
    m_cacheSize = 0;
}

// It searches the filled slots one by one. On a miss it overwrites the slot at m_cacheNext and
// moves that index round the array.
const TRunMarkup &TCustomTranslator::CachedRunMarkup(const TCharacterProperties &p) const
{
    for (size_t i = 0; i < m_cacheSize; ++i)
        if (m_cache[i].Properties == p)
            return m_cache[i].Markup;
    TCachedMarkup &entry = m_cache[m_cacheNext];
    entry = {p, RunMarkup(p)};
    m_cacheNext = (m_cacheNext + 1) % m_cache.size();
    // Starting empty, three misses leave the next slot and the size at 3. The eighth miss wraps
    // the next slot to 0, so the size becomes 8 and stays there.
    m_cacheSize = std::max(m_cacheSize, m_cacheNext == 0 ? m_cache.size() : m_cacheNext);
    // The reference points into the cache, so it holds only until a later miss overwrites that
    // slot.
    return entry.Markup;
}

void TCustomTranslator::AppendRun(QByteArray &out, QByteArrayView encoded, const TCharacterProperties &p) const
{
    const TRunMarkup &markup = CachedRunMarkup(p);
    AppendBytes(out, markup.Open);
    AppendBytes(out, encoded);
    AppendBytes(out, markup.Close);
}

// Unlike AppendRun, the text arrives unescaped and is escaped here, straight into the output.
void TCustomTranslator::AppendRunText(QByteArray &out, QStringView text, const TCharacterProperties &p) const
{
    const TRunMarkup &markup = CachedRunMarkup(p);
    AppendBytes(out, markup.Open);
    appendEscaped(out, text);
    AppendBytes(out, markup.Close);
}

QByteArray TCustomTranslator::FormatRun(const QByteArray &text, const TCharacterProperties &p) const
{
    QByteArray out;
    AppendRun(out, text, p);
    return out;
}

TRunMarkup TCustomTranslator::RunMarkupWithSpan(const TCharacterProperties &p) const
{
    TRunMarkup markup;
    QByteArray style;
    const bool bold = p.Style & fsBold, italic = p.Style & fsItalic;
    const bool underline = p.Style & fsUnderline, strike = p.Style & fsStrikeOut;
    // In transitional dialects each tag is prepended. Bold with italic gives Open "<i><b>" and
    // Close "</b></i>", which nest properly.
    if (IsTransitional()) {
        // The first tag is the innermost.
        const auto wrap = [&markup](bool on, const QByteArray &tag) {
            if (on) {
                markup.Open.prepend("<" + tag + '>');
                markup.Close += "</" + tag + '>';
            }
        };
        wrap(bold, "b");
        wrap(italic, "i");
        wrap(underline, "u");
        wrap(strike, "strike");
        wrap(p.VerticalAlign == 1, "sub");
        wrap(p.VerticalAlign == 2, "sup");
    } else {
        if (bold)
            style += "font-weight:bold;";
        if (italic)
            style += "font-style:italic;";
        if (underline)
            style += "text-decoration:underline;";
        if (strike)
            style += "text-decoration:line-through;";
        if (p.VerticalAlign == 1)
            style += "vertical-align:sub;";
        if (p.VerticalAlign == 2)
            style += "vertical-align:super;";
    }
    // Font names may come from the document in any script; they are escaped like text.
    if (!p.FontName.isEmpty())
        style += "font-family:" + EncodeText(QString::fromUtf8(p.FontName)) + ';';
    if (!p.Color.isEmpty())
        style += "color:" + p.Color + ';';
    if (!p.BackgroundColor.isEmpty())
        style += "background-color:" + p.BackgroundColor + ';';
    if (!p.HighlightColor.isEmpty())
        style += "background-color:" + p.HighlightColor + ';';
    if (p.FontSize > 0)
        style += GetFontSizeStyle(p.FontSize);
    if (p.Direction == 1)
        style += "direction:rtl;";
    // The style attribute starts on a new line, indented six spaces.
    const QByteArray styleAttribute = style.isEmpty() ? QByteArray() : " style=" + CRLF + "      \"" + style + '"';
    const QByteArray langAttribute = GetLangAttribute(p.Language);
    // The span is added last and prepended, so it encloses any presentational tags. A run with
    // neither style nor language gets no span.
    if (!styleAttribute.isEmpty() || !langAttribute.isEmpty()) {
        markup.Open.prepend("<span" + styleAttribute + langAttribute + '>');
        markup.Close += "</span>";
    }
    return markup;
}

QByteArray THTML401TransitionalTranslator::GetDocType() const
{
    return htmlDocType("-//W3C//DTD HTML 4.01 Transitional//EN", "http://www.w3.org/TR/html4/loose.dtd");
}

// HTML 4.01 Transitional writes alignment as an align attribute.
QByteArray THTML401TransitionalTranslator::GetParagraphStart(const TParagraphProperties &p) const
{
    QByteArray attribute;
    switch (p.Alignment) {
    case 1: attribute = " align=\"right\""; break;
    case 2: attribute = " align=\"center\""; break;
    case 3: attribute = " align=\"justify\""; break;
    default: break;
    }
    return GetParagraphTag(GetParagraphStyle(p), attribute);
}

QByteArray THTML401StrictTranslator::GetDocType() const
{
    return htmlDocType("-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd");
}

QByteArray THTML401StrictTranslator::GetParagraphStart(const TParagraphProperties &p) const
{
    // Strict dialects put alignment first among the paragraph's CSS declarations.
    return GetParagraphTag(alignmentStyle(p.Alignment) + GetParagraphStyle(p), QByteArray());
}

bool THTML401StrictTranslator::IsElementSupported(const QByteArray &element) const
{
    return element != "br";
}

bool THTML401StrictTranslator::IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const
{
    return !isTargetOfA(element, attribute);
}

QByteArray TXHTMLTranslator::GetHtmlElement() const
{
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
}

QByteArray TXHTML10TransitionalTranslator::GetDocType() const
{
    return xhtmlDocType("-//W3C//DTD XHTML 1.0 Transitional//EN",
                        "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd");
}

// Right and center stay as align attributes, while justify becomes a text-align declaration placed
// first.
QByteArray TXHTML10TransitionalTranslator::GetParagraphStart(const TParagraphProperties &p) const
{
    const QByteArray css = GetParagraphStyle(p);
    switch (p.Alignment) {
    case 1: return GetParagraphTag(css, " align=\"right\"");
    case 2: return GetParagraphTag(css, " align=\"center\"");
    case 3: return GetParagraphTag("text-align:justify;" + css, QByteArray());
    default: return GetParagraphTag(css, QByteArray());
    }
}

QByteArray TXHTML10StrictTranslator::GetDocType() const
{
    return xhtmlDocType("-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
}

QByteArray TXHTML10StrictTranslator::GetParagraphStart(const TParagraphProperties &p) const
{
    return GetParagraphTag(alignmentStyle(p.Alignment) + GetParagraphStyle(p), QByteArray());
}

bool TXHTML10StrictTranslator::IsElementSupported(const QByteArray &element) const
{
    return element != "br";
}

bool TXHTML10StrictTranslator::IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const
{
    return !isTargetOfA(element, attribute);
}

QByteArray TXHTML11Translator::GetDocType() const
{
    return xhtmlDocType("-//W3C//DTD XHTML 1.1//EN", "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd");
}

bool TXHTML11Translator::IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const
{
    // It refuses lang on top of the XHTML 1.0 Strict rules, which leaves xml:lang alone in
    // GetLangAttribute.
    return attribute != "lang" && TXHTML10StrictTranslator::IsAttributeSupported(element, attribute);
}

QByteArray TXHTML20Translator::GetDocType() const
{
    return xhtmlDocType("-//W3C//DTD XHTML 2.0//EN", "http://www.w3.org/MarkUp/DTD/xhtml2.dtd");
}

QByteArray TXHTML20Translator::GetHtmlElement() const
{
    // The 26 spaces match the width of the indented `xsi:schemaLocation="` prefix, so the second
    // URL lines up under the first.
    return "<html xmlns=\"http://www.w3.org/2002/06/xhtml2/\"" + CRLF
        + "      xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + CRLF
        + "      xsi:schemaLocation=\"http://www.w3.org/2002/06/xhtml2/" + CRLF
        + QByteArray(26, ' ') + "http://www.w3.org/MarkUp/SCHEMA/xhtml2.xsd\">";
}

QByteArray TXHTMLBasic10Translator::GetDocType() const
{
    return xhtmlDocType("-//W3C//DTD XHTML Basic 1.0//EN", "http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd");
}

// Only bold and italic survive; colour, size, font and language are dropped. With both set, em
// encloses strong.
TRunMarkup TXHTMLBasic10Translator::RunMarkup(const TCharacterProperties &p) const
{
    TRunMarkup markup;
    if (p.Style & fsBold)
        markup = {"<strong>", "</strong>"};
    if (p.Style & fsItalic)
        markup = {"<em>" + markup.Open, markup.Close + "</em>"};
    return markup;
}

QByteArray TXHTMLBasic10Translator::GetParagraphStart(const TParagraphProperties &) const
{
    // Alignment, indents and direction are ignored, so only the base style can appear.
    return GetParagraphTag(QByteArray(), QByteArray());
}

bool TXHTMLBasic10Translator::IsElementSupported(const QByteArray &element) const
{
    return element != "style";
}

bool TXHTMLBasic10Translator::IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const
{
    return !isTargetOfA(element, attribute);
}

QByteArray TXHTMLMobileProfile10Translator::GetDocType() const
{
    return xhtmlDocType("-//WAPFORUM//DTD XHTML Mobile 1.0//EN", "http://www.wapforum.org/DTD/xhtml-mobile10.dtd");
}

// dtXHTML_10_Strict and any value not listed here give XHTML 1.0 Strict.
std::unique_ptr<TCustomTranslator> CreateTranslator(TDocumentType type)
{
    switch (type) {
    case dtHTML_401_Transitional: return std::make_unique<THTML401TransitionalTranslator>();
    case dtHTML_401_Strict: return std::make_unique<THTML401StrictTranslator>();
    case dtXHTML_10_Transitional: return std::make_unique<TXHTML10TransitionalTranslator>();
    case dtXHTML_Basic_10: return std::make_unique<TXHTMLBasic10Translator>();
    case dtXHTML_MP_10: return std::make_unique<TXHTMLMobileProfile10Translator>();
    case dtXHTML_11: return std::make_unique<TXHTML11Translator>();
    case dtXHTML_20: return std::make_unique<TXHTML20Translator>();
    case dtXHTML_10_Strict: break;
    }
    return std::make_unique<TXHTML10StrictTranslator>();
}

}
