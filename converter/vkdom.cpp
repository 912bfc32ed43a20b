/*
 * Builds the document tree that an RTF reader writes into, and decodes code-page bytes into text.
 * TVkWriter keeps the current character and paragraph properties. A character change that matters
 * marks a new run, and the properties are copied onto that run lazily by TakeProperties, on the
 * first access that adds text or markup. Bytes reach the current run either directly as printable
 * ASCII or through TUnicodeConverter, which uses iconv to decode single bytes (cached per code
 * page) or byte pairs for the double-byte charsets. TStringTable interns string properties as ids,
 * so the compact copy of the character properties can be compared and restored by number.
 */
#include "converter/vkdom.h"

#include <QByteArrayView>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace corvanta::converter {

namespace {

// Properties mostly hold copies of one string, which share their bytes: no need to compare them.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Equal pointers mean shared bytes, so memcmp is skipped. The sizes are checked first, so the
    // memcmp length is valid for both arrays.
    return a.size() == b.size() && (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), size_t(a.size())) == 0);
}

}

bool TCharacterProperties::operator==(const TCharacterProperties &other) const
{
    // The scalar fields are compared first, so most mismatches are found before any bytes are
    // compared.
    return Style == other.Style && FontSize == other.FontSize && Charset == other.Charset
        && Direction == other.Direction && VerticalAlign == other.VerticalAlign && sameBytes(FontName, other.FontName)
        && sameBytes(Color, other.Color) && sameBytes(BackgroundColor, other.BackgroundColor)
        && sameBytes(HighlightColor, other.HighlightColor) && sameBytes(Language, other.Language);
}

TSimpleDomNode &TSimpleDomNode::AddChild(std::unique_ptr<TSimpleDomNode> child)
{
    // The node takes ownership and records itself as the parent. The returned reference stays
    // valid while the child remains in the list, because children are held through unique_ptr.
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return *m_children.back();
}

// A linear scan, returning -1 for a node that is not a direct child.
int TSimpleDomNode::IndexOf(const TSimpleDomNode *child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return int(i);
    return -1;
}

TSimpleDomNode *TSimpleDomNode::PreviousSibling() const
{
    if (!m_parent)
        return nullptr;
    const int i = m_parent->IndexOf(this);
    // Each sibling lookup scans the parent's children again.
    return i > 0 ? &m_parent->Child(i - 1) : nullptr;
}

TSimpleDomNode *TSimpleDomNode::NextSibling() const
{
    if (!m_parent)
        return nullptr;
    const int i = m_parent->IndexOf(this);
    return i >= 0 && i + 1 < m_parent->ChildCount() ? &m_parent->Child(i + 1) : nullptr;
}

void TSimpleDomNode::RemoveChild(const TSimpleDomNode *child)
{
    // The last child is the usual one to go, so search from the end.
    for (auto it = m_children.end(); it != m_children.begin();) {
        --it;
        if (it->get() == child) {
            m_children.erase(it);
            return;
        }
    }
}

// count must lie between 0 and ChildCount(); otherwise the erase range is invalid.
void TSimpleDomNode::RemoveFirstChildren(int count)
{
    m_children.erase(m_children.begin(), m_children.begin() + count);
}

TParagraphNode::TParagraphNode()
{
    // A paragraph mostly holds a few runs; one allocation takes them.
    ReserveChildren(8);
    // A new paragraph always starts with one empty run, so LastRun always has a run to return.
    AddChild(std::make_unique<TTextNode>());
}

void TParagraphNode::EnsureFreshRun()
{
    // An empty last run is reused; only a run that holds text gets a new run after it.
    if (!LastRun().Text().isEmpty())
        AddChild(std::make_unique<TTextNode>());
}

TSimpleDomDocument::TSimpleDomDocument()
{
    // A document likewise starts with one paragraph, so LastParagraph is always valid.
    AddParagraph();
}

void TSimpleDomDocument::AppendRaw(const QByteArray &s)
{
    // An empty piece would leave an empty encoded run behind, and the text after it unescaped.
    if (s.isEmpty())
        return;
    TParagraphNode &paragraph = LastParagraph();
    // The markup goes into a run of its own that is marked encoded. A fresh run follows it, so
    // later plain text does not land in the encoded run.
    paragraph.EnsureFreshRun();
    paragraph.LastRun().SetEncoded(true);
    paragraph.LastRun().AppendText(QString::fromUtf8(s));
    paragraph.EnsureFreshRun();
}

void TSimpleDomDocument::AddParagraph()
{
    AddChild(std::make_unique<TParagraphNode>());
}

namespace {

// Qt's Latin-1 append costs several times this loop on the short stretches of text between keywords.
void appendAscii(QString &text, std::string_view ascii)
{
    // Widens each byte to one UTF-16 unit; the callers pass only bytes from 32 to 127.
    const qsizetype at = text.size();
    text.resize(at + qsizetype(ascii.size()));
    std::transform(ascii.begin(), ascii.end(), text.data() + at, [](char c) { return QChar(char16_t(c)); });
}

QByteArray iconvName(int codePage)
{
    // Code page 0 falls back to 1252; 932, for example, gives "CP932".
    return "CP" + QByteArray::number(codePage == 0 ? 1252 : codePage);
}

// Converts with an open descriptor and flushes it, so that stateful code pages give out
// what they hold back. Bytes that do not convert are left out.
void iconvAppend(iconv_t cd, const QByteArray &bytes, QString &out)
{
    // The output buffer allows two UTF-16 units per input byte, plus eight.
    std::vector<char16_t> buffer(size_t(bytes.size()) * 2 + 8);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = reinterpret_cast<char *>(buffer.data());
    size_t outLeft = buffer.size() * sizeof(char16_t);
    while (inLeft > 0) {
        // The loop stops on success or on any error other than an invalid sequence. On EILSEQ, the
        // offending byte is skipped and conversion resumes with the next byte.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1) || errno != EILSEQ)
            break;
        ++in;
        --inLeft;
    }
    // The first call writes out whatever the descriptor still holds back. The second call resets
    // its state, so the next use starts fresh.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Only the units actually written are appended, measured by how far the output pointer moved.
    out.append(QStringView(buffer.data(), reinterpret_cast<char16_t *>(outPtr) - buffer.data()));
}

}

// An open conversion from one code page to UTF-16.
class Iconv
{
public:
    // iconv_open returns iconv_t(-1) for an unknown code page. valid() checks for that value, and
    // the destructor closes only a valid descriptor.
    explicit Iconv(int codePage) : m_cd(iconv_open("UTF-16LE", iconvName(codePage).constData())) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    bool valid() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

TUnicodeConverter::TUnicodeConverter() = default;
TUnicodeConverter::~TUnicodeConverter() = default;

int TUnicodeConverter::CodePageOfCharset(int charset)
{
    // Maps a charset number to a code page for iconvName. Charset 2 gives 0, which iconvName turns
    // into 1252, and any unlisted charset gives 1252 directly.
    switch (charset) {
    case 2: return 0;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 1252;
    }
}

QString TUnicodeConverter::Decode(const QByteArray &bytes, int codePage)
{
    QString out;
    Iconv cd(codePage);
    if (cd.valid())
        iconvAppend(cd.get(), bytes, out);
    // Non-empty input that yields nothing, because no conversion was available or every byte was
    // skipped, becomes a single "?".
    return out.isEmpty() && !bytes.isEmpty() ? QStringLiteral("?") : out;
}

void TUnicodeConverter::SetCharset(int charset)
{
    // An unchanged charset keeps the cached decodings and any half-received double-byte character.
    if (charset == m_charset)
        return;
    m_charset = charset;
    m_codePage = CodePageOfCharset(charset);
    // The four charsets that map to 932, 949, 936 and 950 are read two bytes at a time.
    m_doubleByte = charset == 128 || charset == 129 || charset == 134 || charset == 136;
    // The cached decodings of the upper bytes belong to the old code page, so each one is reset to
    // null.
    for (QString &decoded : m_upper)
        decoded = QString();
    if (m_doubleByte) {
        // A count of 2 with an empty buffer means no lead byte is waiting.
        m_pendingCount = 2;
        m_pending.clear();
    }
}

void TUnicodeConverter::Convert(const QByteArray &bytes, QString &out)
{
    // The iconv descriptor is opened on first use and reopened only when the code page has changed
    // since it was opened.
    if (!m_iconv || m_iconvCodePage != m_codePage) {
        m_iconv = std::make_unique<Iconv>(m_codePage);
        m_iconvCodePage = m_codePage;
    }
    const qsizetype before = out.size();
    if (m_iconv->valid())
        iconvAppend(m_iconv->get(), bytes, out);
    // When nothing is decoded, "?" is written, so a character never disappears silently.
    if (out.size() == before)
        out += QLatin1Char('?');
}

void TUnicodeConverter::Feed(uchar b, QString &out)
{
    if (m_doubleByte) {
        // A byte of 128 or more with nothing pending, or any byte after a lead byte, is collected,
        // and the pair is converted once both bytes have arrived. For example, 0x82 followed by
        // 0xA0 is converted as one unit, while "A" with nothing pending goes straight out.
        if (m_pendingCount != 2 || b >= 128) {
            m_pending.append(char(b));
            if (--m_pendingCount > 0)
                return;
            Convert(m_pending, out);
            m_pendingCount = 2;
            m_pending.clear();
            return;
        }
        out += QChar(b);
        return;
    }
    if (b < 128) {
        out += QChar(b);
        return;
    }
    // Single-byte code pages: each upper byte is decoded once per code page.
    QString &decoded = m_upper[b - 128];
    if (decoded.isNull())
        Convert(QByteArray(1, char(b)), decoded);
    out += decoded;
}

TVkWriter::TVkWriter(const IVkWriterOptions &options)
    : m_options(options), m_document(std::make_unique<TSimpleDomDocument>())
{
    // The charset is set before any bytes are fed, so the converter already has a code page.
    m_converter.SetCharset(m_defaultCharset);
}

void TVkWriter::NewRun()
{
    // This only marks the properties as pending. They reach the run on the next TakeProperties, so
    // several property changes in a row still produce a single run.
    m_document->LastParagraph().EnsureFreshRun();
    m_runPending = true;
}

void TVkWriter::TakeProperties()
{
    if (m_runPending) {
        m_document->LastParagraph().LastRun().SetCharacterProperties(m_character);
        m_runPending = false;
    }
}

QString &TVkWriter::RunText()
{
    TakeProperties();
    // Text access always goes through TakeProperties first, so text never lands in a run that
    // lacks the current properties.
    return m_document->LastRunText();
}

TSimpleDomDocument &TVkWriter::Document()
{
    TakeProperties();
    return *m_document;
}

void TVkWriter::AppendText(QChar c)
{
    RunText() += c;
}

void TVkWriter::AppendRaw(const QByteArray &markup)
{
    TakeProperties();
    m_document->AppendRaw(markup);
}

void TVkWriter::ApplyParagraph()
{
    m_document->LastParagraph().SetParagraphProperties(m_paragraph);
}

quint32 TStringTable::Id(const QByteArray &s)
{
    // The first new string gets id 0, the next one 1, and so on; a string seen before returns its
    // earlier id.
    const auto found = m_ids.constFind(s);
    if (found != m_ids.cend())
        return *found;
    const auto id = quint32(m_strings.size());
    m_strings.push_back(s);
    m_ids.insert(s, id);
    return id;
}

void TVkWriter::SetStringId(QByteArray TCharacterProperties::*field, quint32 TCompactCharacterProperties::*id,
                            quint32 value)
{
    // Ids are compared rather than bytes: within one table, equal ids mean equal strings.
    if (m_compact.*id != value) {
        m_compact.*id = value;
        // The full properties and the compact ids are kept in step, so either copy can be compared
        // later.
        m_character.*field = m_strings.String(value);
        NewRun();
    }
}

void TVkWriter::SetString(TFontOption gate, QByteArray TCharacterProperties::*field,
                          quint32 TCompactCharacterProperties::*id, const QByteArray &value)
{
    // When the font option is off, the property never changes and no run starts. The byte
    // comparison comes before interning, so an unchanged value costs no hash lookup.
    if (Has(gate) && value != m_character.*field)
        SetStringId(field, id, m_strings.Id(value));
}

void TVkWriter::SetGatedStringId(TFontOption gate, QByteArray TCharacterProperties::*field,
                                 quint32 TCompactCharacterProperties::*id, quint32 value)
{
    // The id setters skip both the string comparison and the interning.
    if (Has(gate))
        SetStringId(field, id, value);
}

void TVkWriter::SetFontNameId(quint32 id)
{
    SetGatedStringId(opFontName, &TCharacterProperties::FontName, &TCompactCharacterProperties::FontName, id);
}

void TVkWriter::SetColorId(quint32 id)
{
    SetGatedStringId(opFontColor, &TCharacterProperties::Color, &TCompactCharacterProperties::Color, id);
}

void TVkWriter::SetBackgroundColorId(quint32 id)
{
    SetGatedStringId(opFontBGColor, &TCharacterProperties::BackgroundColor,
                     &TCompactCharacterProperties::BackgroundColor, id);
}

void TVkWriter::SetHighlightColorId(quint32 id)
{
    SetGatedStringId(opFontHLColor, &TCharacterProperties::HighlightColor,
                     &TCompactCharacterProperties::HighlightColor, id);
}

void TVkWriter::SetFontName(const QByteArray &name)
{
    SetString(opFontName, &TCharacterProperties::FontName, &TCompactCharacterProperties::FontName, name);
}

void TVkWriter::SetColor(const QByteArray &color)
{
    SetString(opFontColor, &TCharacterProperties::Color, &TCompactCharacterProperties::Color, color);
}

void TVkWriter::SetBackgroundColor(const QByteArray &color)
{
    SetString(opFontBGColor, &TCharacterProperties::BackgroundColor, &TCompactCharacterProperties::BackgroundColor,
              color);
}

void TVkWriter::SetHighlightColor(const QByteArray &color)
{
    SetString(opFontHLColor, &TCharacterProperties::HighlightColor, &TCompactCharacterProperties::HighlightColor,
              color);
}

void TVkWriter::SetFontSize(int size)
{
    if (Has(opFontSize) && size != m_character.FontSize) {
        // Both copies are updated, so the comparison in RestoreCharacterProperties stays accurate.
        m_character.FontSize = m_compact.FontSize = size;
        NewRun();
    }
}

void TVkWriter::SetStyle(int style)
{
    if (Has(opFontStyle) && style != m_character.Style) {
        m_character.Style = style;
        // The compact copy narrows the style to one byte.
        m_compact.Style = quint8(style);
        NewRun();
    }
}

// Direction and vertical alignment are not gated by the font conversion options.
void TVkWriter::SetCharacterDirection(quint8 direction)
{
    if (direction != m_character.Direction) {
        m_character.Direction = m_compact.Direction = direction;
        NewRun();
    }
}

void TVkWriter::SetVerticalAlign(quint8 align)
{
    if (align != m_character.VerticalAlign) {
        m_character.VerticalAlign = m_compact.VerticalAlign = align;
        NewRun();
    }
}

void TVkWriter::SetSubscript(bool on)
{
    // Turning subscript off resets the alignment only when subscript is what is set. With
    // alignment 2, SetSubscript(false) sees that 2 is not 1, which already matches "off", so the
    // superscript stays.
    if (on != (m_character.VerticalAlign == 1))
        SetVerticalAlign(on ? 1 : 0);
}

void TVkWriter::SetSuperscript(bool on)
{
    if (on != (m_character.VerticalAlign == 2))
        SetVerticalAlign(on ? 2 : 0);
}

void TVkWriter::SetLanguage(const QByteArray &code)
{
    if (!m_options.GetConvertLanguage() || code == m_character.Language)
        return;
    // The default language is stored as no language, so text in that language carries no language
    // property.
    m_character.Language = code == m_options.GetDefaultLanguage() ? QByteArray() : code;
    m_compact.Language = m_strings.Id(m_character.Language);
    NewRun();
}

void TVkWriter::SetCharset(int charset)
{
    // A charset change starts no run; it affects only how later bytes are decoded.
    m_character.Charset = m_compact.Charset = charset;
    m_converter.SetCharset(charset);
}

template<typename T>
void TVkWriter::SetParagraphField(T TParagraphProperties::*field, T value)
{
    // Any change applies the whole set of paragraph properties to the last paragraph.
    if (m_paragraph.*field != value) {
        m_paragraph.*field = value;
        ApplyParagraph();
    }
}

void TVkWriter::SetAlignment(quint8 alignment) { SetParagraphField(&TParagraphProperties::Alignment, alignment); }
void TVkWriter::SetParagraphDirection(quint8 direction) { SetParagraphField(&TParagraphProperties::Direction, direction); }
void TVkWriter::SetNumberingLevel(quint8 level) { SetParagraphField(&TParagraphProperties::NumberingLevel, level); }
void TVkWriter::SetListItem(bool on) { SetParagraphField(&TParagraphProperties::ListItem, on); }
void TVkWriter::SetLeftIndent(int twips) { SetParagraphField(&TParagraphProperties::LeftIndent, twips); }
void TVkWriter::SetRightIndent(int twips) { SetParagraphField(&TParagraphProperties::RightIndent, twips); }
void TVkWriter::SetFirstIndent(int twips) { SetParagraphField(&TParagraphProperties::FirstIndent, twips); }

void TVkWriter::ResetCharacterProperties()
{
    const TVkOptionsOptimize &optimize = m_options.GetOptionsOptimize();
    // Each setter does nothing when the value already matches, so a reset that changes nothing
    // starts no run.
    SetBackgroundColor(QByteArray());
    SetHighlightColor(QByteArray());
    SetCharset(m_defaultCharset);
    SetColor(optimize.DefaultFontColor);
    SetFontName(optimize.DefaultFontName);
    SetFontSize(optimize.DefaultFontSize);
    SetStyle(0);
    SetSubscript(false);
    SetSuperscript(false);
    // The hidden flag is cleared directly, because it is not a run property.
    m_hidden = false;
}

void TVkWriter::ResetParagraphProperties()
{
    SetAlignment(0);
    SetListItem(false);
    SetNumberingLevel(0);
    SetLeftIndent(0);
    SetRightIndent(0);
    SetFirstIndent(0);
    m_numberingFlag = false;
}

void TVkWriter::SetCharacterProperties(const TCharacterProperties &p)
{
    // Most groups change nothing that outlasts them.
    if (p == m_character)
        return;
    SetCharacterDirection(p.Direction);
    SetBackgroundColor(p.BackgroundColor);
    SetHighlightColor(p.HighlightColor);
    SetColor(p.Color);
    SetFontSize(p.FontSize);
    SetStyle(p.Style);
    SetFontName(p.FontName);
    SetCharset(p.Charset);
    SetLanguage(p.Language);
    // Vertical alignment 1 is subscript, 2 is superscript, and any other value is neither.
    if (p.VerticalAlign == 1) {
        SetSubscript(true);
    } else if (p.VerticalAlign == 2) {
        SetSuperscript(true);
    } else {
        SetSubscript(false);
        SetSuperscript(false);
    }
}

void TVkWriter::RestoreCharacterProperties(const TCompactCharacterProperties &p)
{
    // Most groups change nothing that outlasts them.
    if (p == m_compact)
        return;
    SetCharacterDirection(p.Direction);
    SetStringId(&TCharacterProperties::BackgroundColor, &TCompactCharacterProperties::BackgroundColor,
                p.BackgroundColor);
    SetStringId(&TCharacterProperties::HighlightColor, &TCompactCharacterProperties::HighlightColor,
                p.HighlightColor);
    SetStringId(&TCharacterProperties::Color, &TCompactCharacterProperties::Color, p.Color);
    // Size and style are restored here without the font-option gates that SetFontSize and SetStyle
    // apply.
    if (p.FontSize != m_compact.FontSize) {
        m_character.FontSize = m_compact.FontSize = p.FontSize;
        NewRun();
    }
    if (p.Style != m_compact.Style) {
        m_character.Style = m_compact.Style = p.Style;
        NewRun();
    }
    SetStringId(&TCharacterProperties::FontName, &TCompactCharacterProperties::FontName, p.FontName);
    SetCharset(p.Charset);
    SetStringId(&TCharacterProperties::Language, &TCompactCharacterProperties::Language, p.Language);
    // The alignment is restored as one value, so subscript or superscript comes back in a single
    // step.
    SetVerticalAlign(p.VerticalAlign);
}

void TVkWriter::SetParagraphProperties(const TParagraphProperties &p)
{
    // A group such as Word's {\listtext\pard ...} resets the paragraph inside; its end brings the
    // paragraph's properties back, so the last paragraph takes them again. The numbering level
    // outlasts groups.
    TParagraphProperties restored = p;
    restored.NumberingLevel = m_paragraph.NumberingLevel;
    if (restored == m_paragraph)
        return;
    m_paragraph = restored;
    ApplyParagraph();
}

void TVkWriter::WriteBytes(std::string_view bytes)
{
    // Hidden text is dropped whole, before any decoding.
    if (m_hidden)
        return;
    size_t i = 0;
    while (i < bytes.size()) {
        // Printable ASCII is the same in every code page; it goes into the run as it is, unless a
        // double-byte character waits for its second byte.
        size_t end = i;
        if (!m_converter.Pending())
            while (end < bytes.size() && uchar(bytes[end]) >= 32 && uchar(bytes[end]) < 128)
                ++end;
        if (end > i) {
            appendAscii(RunText(), bytes.substr(i, end - i));
            i = end;
        } else {
            // Control bytes, bytes of 128 or more, and any byte arriving while a lead byte waits
            // go through WriteChar one at a time.
            WriteChar(uchar(bytes[i++]));
        }
    }
}

void TVkWriter::WriteText(QChar c)
{
    if (!m_hidden)
        AppendText(c);
}

void TVkWriter::WriteChar(uchar b)
{
    // Bytes 0 and 12 are dropped.
    if (m_hidden || b == 0 || b == 12)
        return;
    // A tab becomes the configured tab markup in a run of its own, with the font name cleared on
    // that run. The NewRun after it makes the following text start another run.
    if (b == 9) {
        NewRun();
        TakeProperties();
        m_document->LastParagraph().LastRun().Properties().FontName.clear();
        m_document->AppendRaw(m_options.GetTabString());
        NewRun();
        return;
    }
    if (b == 10) {
        // Byte 10 ends the paragraph: the new paragraph takes the current paragraph properties,
        // and a new run is marked for the character properties.
        m_document->AddParagraph();
        ApplyParagraph();
        NewRun();
        // In batches, so that the work per paragraph stays small.
        if (m_paragraphSink && m_document->ChildCount() >= 1024)
            m_paragraphSink();
        return;
    }
    // Any other byte is decoded into the current run, after the pending properties have been
    // applied.
    m_converter.Feed(b, RunText());
}

}
