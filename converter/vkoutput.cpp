/*
 * Encodes each text run of the parsed document into markup, then writes the paragraphs as HTML
 * paragraphs and list entries, or as plain text lines. TVkBase::EncodeRun clears default font
 * settings, remaps Symbol-font text, escapes the text, turns link-styled runs into anchors and
 * hands the run to the translator. TVkOutputWriter keeps the encoded bodies of unwritten
 * paragraphs in one shared buffer, with their end offsets and list flags. WriteCompleted may be
 * called many times while reading and Write once at the end. Each removes the paragraphs it
 * writes, and keeps the list state of the last one removed so that a list can continue across
 * calls.
 */
#include "converter/vkoutput.h"

#include "converter/vktranslator.h"

#include <QHash>

#include <algorithm>

namespace corvanta::converter {

namespace {

const QByteArray CRLF = "\r\n";

// True when every byte has a value of 32 or below, control bytes included; an empty view counts as
// blank, so a body of only spaces and line breaks is taken for an empty paragraph.
bool isBlank(QByteArrayView s)
{
    for (char c : s)
        if (uchar(c) > ' ')
            return false;
    return true;
}

// Level 11 is the level the reader's table gives \pnlvlblt, so any other level, 0 included, makes
// ListOpen choose "ol".
bool isBulleted(const TParagraphNode &paragraph)
{
    return paragraph.Properties().NumberingLevel == 11;
}

// Text to Windows-1252 bytes, "?" for what it cannot hold.
QByteArray toWindows1252(const QString &text)
{
    // The reverse table is built once, on first use, by decoding each byte from 255 down to 128
    // through code page 1252. A byte that decodes to "?" or to more than one unit gets no entry.
    // Because QHash::insert replaces, the lowest byte wins when two bytes decode to the same
    // character.
    static const QHash<char16_t, uchar> upper = [] {
        QHash<char16_t, uchar> map;
        for (int b = 255; b >= 128; --b) {
            const QString decoded = TUnicodeConverter::Decode(QByteArray(1, char(b)), 1252);
            if (decoded.size() == 1 && decoded != QStringLiteral("?"))
                map.insert(decoded[0].unicode(), uchar(b));
        }
        return map;
    }();
    QByteArray out;
    out.reserve(text.size());
    // Works per UTF-16 unit: units below 128 pass unchanged and others are looked up, so a
    // surrogate pair, which has no entry, gives two "?".
    for (QChar c : text) {
        if (c.unicode() < 128)
            out += char(c.unicode());
        else
            out += char(upper.value(c.unicode(), '?'));
    }
    return out;
}

// Brings the text down to single bytes and shifts only ASCII letters up by 848, so 'a' (97)
// becomes U+03B1 (945) and 'A' (65) becomes U+0391. Digits, punctuation, "?" and bytes from 128 to
// 255 keep their byte value as the code point.
QString symbolToGreek(const QString &text)
{
    const QByteArray bytes = toWindows1252(text);
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uchar b = uchar(c);
        const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        out += QChar(char16_t(letter ? b + 848 : b));
    }
    return out;
}

}

// Appends one run's markup to out, and may rewrite the run's properties and text in place. The
// order matters: defaults are cleared first, and the Symbol and link tests then read the cleaned
// properties. Escaping comes before link and space conversion, which add markup that escaping
// would otherwise alter.
void TVkBase::EncodeRun(TTextNode &run, QByteArray &out)
{
    if (OnBeforeEncode)
        OnBeforeEncode(this, run);
    TCharacterProperties &p = run.Properties();
    const TVkOptionsOptimize &optimize = OptionsOptimize();
    // With IncludeDefaultFontStyle on, a property equal to the configured default is blanked
    // (empty name or colour, size 0) before the run is handed to the translator.
    if (optimize.IncludeDefaultFontStyle) {
        if (p.FontName == optimize.DefaultFontName)
            p.FontName.clear();
        if (p.Color == optimize.DefaultFontColor)
            p.Color.clear();
        if (p.FontSize == optimize.DefaultFontSize)
            p.FontSize = 0;
    }
    const bool symbol = p.FontName == "Symbol";
    // A run is taken for a hyperlink only when conversion is on and the run is underlined in
    // exactly "#0000ff". That lower-case form is what the reader's colorHex produces.
    const bool link = ConvertHyperlinks && (p.Style & fsUnderline) && p.Color == "#0000ff";
    // Plain text is encoded straight into the output; the other steps work on the run's text.
    if (!symbol && !link && !run.Encoded() && !ConvertSpaces && !OnAfterEncode) {
        m_translator->AppendRunText(out, run.Text(), p);
        return;
    }
    // The Symbol font name is cleared even on an already encoded run, so the output never names
    // that font; the letters are remapped instead.
    if (symbol) {
        p.FontName.clear();
        // Markup such as a line break is no Symbol text.
        if (!run.Encoded())
            run.SetText(symbolToGreek(run.Text()));
    }
    // A run is encoded once. The flag stops a second pass, such as WriteHtml's encoding of
    // trailing paragraphs before WriteParagraphs, from escaping its own markup again.
    if (!run.Encoded()) {
        run.SetText(QString::fromLatin1(m_translator->EncodeText(run.Text())));
        run.SetEncoded(true);
    }
    // Underline and colour are dropped after the anchor is made, so the anchor is not styled as
    // well and a run encoded again is no longer taken for a link.
    if (link) {
        ConvertLink(run);
        p.Style &= ~fsUnderline;
        p.Color.clear();
    }
    // Only pairs of spaces are replaced: three spaces become "&nbsp;&nbsp; ", which leaves one
    // breakable space.
    if (ConvertSpaces)
        run.Text().replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;"));
    if (OnAfterEncode)
        OnAfterEncode(this, run);
    m_translator->AppendRun(out, run.Text().toUtf8(), p);
}

// Replaces the run's escaped text with an anchor. A handler, when set, decides alone, and the text
// it leaves becomes the run text. Otherwise the href is chosen in this order: the hyperlink list
// entry for the text, a mailto link when an '@' follows at least one character, and then the text
// itself if it starts with "http:" or HTTP is not required. When none applies, the text stays as
// it is.
void TVkBase::ConvertLink(TTextNode &run)
{
    QString linkText = run.Text();
    if (OnHyperlink) {
        OnHyperlink(this, linkText);
        run.SetText(linkText);
        return;
    }
    const QByteArray text = linkText.toUtf8();
    // target is added only when asked for and when the translator accepts it on "a"; mailto links
    // never get it.
    const QByteArray target = HyperlinkOptions.contains(hoOpenInNewBrowser)
            && m_translator->IsAttributeSupported("a", "target")
        ? QByteArray(" target=\"_blank\"")
        : QByteArray();
    const auto link = [&](const QByteArray &href, const QByteArray &extra) {
        run.SetText(QString::fromUtf8("<a href=\"" + href + '"' + extra + '>' + text + "</a>"));
    };
    if (HyperlinkOptions.contains(hoUseHyperlinkList)) {
        // Only URLs from the list go through quoteAttributeValue; the other hrefs are the run
        // text, which was escaped when the run was encoded.
        const QByteArray url = m_hyperlinks.Value(HyperlinkList, text);
        if (!url.isEmpty()) {
            link(quoteAttributeValue(url), target);
            return;
        }
        Log(logWarning, "Unknown hyperlink text: \"" + text + '"');
    }
    const qsizetype at = text.indexOf('@');
    if (HyperlinkOptions.contains(hoReplaceEMailLinks) && at >= 1)
        link("mailto:" + text, QByteArray());
    else if (text.startsWith("http:") || !HyperlinkOptions.contains(hoRequireHTTP))
        link(text, target);
}

// The paragraph end tag is built once; with pretty indents it stands on its own indented line.
TVkOutputWriter::TVkOutputWriter(TVkBase &component, TSimpleDomDocument &document, const QByteArray &head)
    : m_component(component), m_document(&document), m_output(head),
      m_paragraphEnd(component.ConvertUsingPrettyIndents ? CRLF + "    </p>" + CRLF : "</p>" + CRLF)
{
}

void TVkOutputWriter::Write()
{
    if (m_plainText)
        WritePlainText(m_document->ChildCount());
    else
        WriteHtml();
}

void TVkOutputWriter::WriteCompleted()
{
    // The last paragraph still takes text and properties.
    const int completed = m_document->ChildCount() - 1;
    if (m_plainText) {
        WritePlainText(completed);
        return;
    }
    // A paragraph is written once a paragraph with text follows it: empty paragraphs at the end of
    // the document are left out, and a list entry needs the next one.
    if (completed > 0)
        Encode(completed - 1);
    // Example: with five paragraphs, index 4 is still open, so bodies 0 to 3 are encoded. If 3 is
    // the last with text, paragraphs 0 to 2 are written and 3 waits. When m_lastWithText is 0 or
    // -1, nothing is written.
    if (m_lastWithText > 0)
        WriteParagraphs(m_lastWithText);
}

// Joins the raw text of the runs of each of the first count paragraphs into one UTF-8 line, with
// nothing escaped. An empty paragraph still gives an empty line.
void TVkOutputWriter::WritePlainText(int count)
{
    for (int i = 0; i < count; ++i) {
        const TParagraphNode &paragraph = m_document->Paragraph(i);
        QString line;
        for (int r = 0; r < paragraph.ChildCount(); ++r)
            line += paragraph.Run(r).Text();
        m_output += line.toUtf8();
        m_output += CRLF;
    }
    m_document->RemoveFirstChildren(count);
}

// Body i starts where body i-1 ends (0 for the first), so Encode(i) must have run first.
QByteArrayView TVkOutputWriter::Body(int i) const
{
    const qsizetype begin = i > 0 ? m_bodyEnds[size_t(i - 1)] : 0;
    return QByteArrayView(m_bodyText).sliced(begin, m_bodyEnds[size_t(i)] - begin);
}

// Bodies are encoded once, in order; a list entry also needs the next body, to see whether the
// list goes on.
void TVkOutputWriter::Encode(int i)
{
    // Always encodes the paragraph whose index equals the number already encoded, so bodies stay
    // in document order and calling with an encoded index does nothing.
    while (int(m_bodyEnds.size()) <= i) {
        const int index = int(m_bodyEnds.size());
        const TParagraphNode &paragraph = m_document->Paragraph(index);
        const qsizetype begin = m_bodyText.size();
        for (int r = 0; r < paragraph.ChildCount(); ++r)
            if (!paragraph.Run(r).Text().isEmpty())
                m_component.EncodeRun(paragraph.Run(r), m_bodyText);
        if (isBlank(QByteArrayView(m_bodyText).sliced(begin)))
            m_bodyText.truncate(begin);
        const bool empty = m_bodyText.size() == begin;
        // A paragraph left empty after trimming is never a list entry: it is written as an empty
        // paragraph, even inside a list.
        m_listEntry.push_back(paragraph.Properties().ListItem && !empty);
        if (!empty)
            m_lastWithText = index;
        m_bodyEnds.push_back(m_bodyText.size());
    }
}

void TVkOutputWriter::WriteHtml()
{
    // Trailing empty paragraphs are dropped; deciding that needs their bodies, which are
    // encoded again below (encoding leaves a run's text final, so the markup is the same).
    while (m_document->ChildCount() > 0) {
        TParagraphNode &last = m_document->LastParagraph();
        QByteArray body;
        for (int r = 0; r < last.ChildCount(); ++r)
            if (!last.Run(r).Text().isEmpty())
                m_component.EncodeRun(last.Run(r), body);
        if (!isBlank(body))
            break;
        m_document->RemoveChild(&last);
    }
    // All bodies are encoded afresh from index 0. m_previousListEntry and m_previousBulleted are
    // kept, so a list written by WriteCompleted continues.
    m_bodyText.clear();
    m_bodyEnds.clear();
    m_listEntry.clear();
    m_lastWithText = -1;
    WriteParagraphs(m_document->ChildCount());
}

void TVkOutputWriter::WriteParagraphs(int count)
{
    for (int i = 0; i < count; ++i) {
        Encode(i);
        // ListClose reads the list flag of the next paragraph, so that paragraph is encoded first;
        // the last paragraph of the document has no next one, and its list closes.
        if (m_listEntry[size_t(i)] && i + 1 < m_document->ChildCount())
            Encode(i + 1);
        const TParagraphNode &paragraph = m_document->Paragraph(i);
        const QByteArrayView body = Body(i);
        if (body.isEmpty()) {
            // An empty body becomes either a line break on its own indented line or the configured
            // empty-paragraph text.
            m_output += m_emptyParagraphToBreak ? "    " + m_lineBreakText + CRLF : m_emptyParagraphText;
        } else if (m_listEntry[size_t(i)]) {
            m_output += ListOpen(i) + "      <li" + m_component.ClassAttribute("li")
                + m_component.StyleAttribute("li") + '>' + CRLF + "      ";
            m_output += body;
            m_output += CRLF + "      </li>" + CRLF + ListClose(i);
        } else {
            // Paragraphs in a row mostly look alike; the start tag is made once for each look.
            if (!m_hasStart || !(m_startProperties == paragraph.Properties())) {
                m_start = m_component.Translator().GetParagraphStart(paragraph.Properties());
                m_startProperties = paragraph.Properties();
                m_hasStart = true;
            }
            AppendBytes(m_output, m_start);
            AppendBytes(m_output, body);
            AppendBytes(m_output, m_paragraphEnd);
        }
    }
    if (count == 0)
        return;
    // What the next list entry needs to know of the paragraphs let go of here.
    m_previousListEntry = m_listEntry[size_t(count - 1)];
    m_previousBulleted = isBulleted(m_document->Paragraph(count - 1));
    m_document->RemoveFirstChildren(count);
    // Kept bodies are moved to offset 0. Example: ends {10, 25, 40} with count 2 remove 25 bytes
    // and leave ends {15}.
    const qsizetype written = m_bodyEnds[size_t(count - 1)];
    m_bodyText.remove(0, written);
    m_bodyEnds.erase(m_bodyEnds.begin(), m_bodyEnds.begin() + count);
    for (qsizetype &end : m_bodyEnds)
        end -= written;
    m_listEntry.erase(m_listEntry.begin(), m_listEntry.begin() + count);
    // The index keeps pointing at the same paragraph, or becomes -1 if that paragraph was written.
    // Example: with m_lastWithText 3 and count 3, it becomes 0.
    m_lastWithText = std::max(m_lastWithText - count, -1);
}

// Opens a list unless the paragraph before was an entry of the same kind, bulleted or numbered.
// For the first paragraph still held, that paragraph is the last one removed. A change of kind
// thus closes one list and opens another.
QByteArray TVkOutputWriter::ListOpen(int i) const
{
    const TParagraphNode &paragraph = m_document->Paragraph(i);
    const bool previousEntry = i > 0 ? bool(m_listEntry[size_t(i - 1)]) : m_previousListEntry;
    const bool previousBulleted = i > 0 ? isBulleted(m_document->Paragraph(i - 1)) : m_previousBulleted;
    if (previousEntry && previousBulleted == isBulleted(paragraph))
        return QByteArray();
    const QByteArray element = isBulleted(paragraph) ? "ul" : "ol";
    return "    <" + element + m_component.ClassAttribute(element) + m_component.StyleAttribute(element) + '>'
        + CRLF;
}

// Keeps the list open only if the next paragraph is an encoded list entry of the same kind; a next
// paragraph not yet encoded counts as no entry.
QByteArray TVkOutputWriter::ListClose(int i) const
{
    const TParagraphNode &paragraph = m_document->Paragraph(i);
    if (i + 1 < int(m_listEntry.size()) && m_listEntry[size_t(i + 1)]
        && isBulleted(m_document->Paragraph(i + 1)) == isBulleted(paragraph))
        return QByteArray();
    return isBulleted(paragraph) ? "    </ul>" + CRLF : "    </ol>" + CRLF;
}

}
