/*
 * Reads RTF token by token and drives the builder. Text bytes go to the current destination, and
 * control words are looked up in a fixed keyword table. Each becomes a character, a destination
 * change, a property change or a special action. Braces push and pop a snapshot of character and
 * paragraph properties, destination, Unicode skip count and state, and closing the outermost group
 * ends the parse. The font and colour tables fill m_fonts and m_colors, whose interned ids then
 * stand for font and colour numbers in the text. Parse also reports progress in tenths of the
 * input to an optional handler, which may stop the reading.
 */
#include "converter/vkreader.h"

#include "common/error.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <cmath>
#include <string_view>

namespace corvanta::converter {

namespace {

// Says how TokenDef::target is read: as the character itself, a TDestination, a TPropertyAction, a
// TSpecialAction or a font family number.
enum TKeywordKind { kwChar, kwDestination, kwProperty, kwSpecial, kwFontFamily };

enum TPropertyAction {
    ipPard, ipBold, ipItalic, ipFont, ipFontSize, ipUnderline, ipColor, ipBackground, ipHighlight,
    ipStrike, ipSuper, ipSub, ipNoSuperSub, ipUnicode, ipUnicodeSkip, ipLang, ipLtrCh, ipRtlCh,
    ipLtrPar, ipRtlPar, ipHidden, ipAlign, ipLeftIndent, ipRightIndent, ipFirstIndent, ipNumberingLevel,
    ipNumberingCont, ipDefaultFont, ipAnsi, ipMac, ipRed, ipGreen, ipBlue, ipFontCharset,
    ipPicWidth, ipPicHeight, ipPicGoalWidth, ipPicGoalHeight, ipEmf, ipPng, ipJpeg, ipMacPict, ipWmf
};

enum TSpecialAction { spPlain, spLineBreak, spBullet, spSkipDestination, spHex, spBinary };

struct TokenDef
{
    std::string_view keyword;
    int defaultParameter;
    bool forceDefault;
    TKeywordKind kind;
    int target;
};

// Searched from the first entry; the first exact match wins. Characters above 127 are code points
// written as text; those below go through the current font's code page like any text byte.
constexpr std::array<TokenDef, 116> KEYWORDS = {{
    {"par", 0, false, kwChar, 10},
    {"pard", 0, false, kwProperty, ipPard},
    {"b", 1, false, kwProperty, ipBold},
    {"i", 1, false, kwProperty, ipItalic},
    {"f", 0, false, kwProperty, ipFont},
    {"fs", 0, false, kwProperty, ipFontSize},
    {"plain", 0, false, kwSpecial, spPlain},
    {"ul", 1, false, kwProperty, ipUnderline},
    {"uldb", 1, false, kwProperty, ipUnderline},
    {"ulnone", 0, true, kwProperty, ipUnderline},
    {"cf", 0, false, kwProperty, ipColor},
    {"cb", 0, false, kwProperty, ipBackground},
    {"chcbpat", 0, false, kwProperty, ipBackground},
    {"highlight", 0, false, kwProperty, ipHighlight},
    {"strike", 1, false, kwProperty, ipStrike},
    {"super", 1, false, kwProperty, ipSuper},
    {"sub", 1, false, kwProperty, ipSub},
    {"nosupersub", 0, true, kwProperty, ipNoSuperSub},
    {"up", 1, false, kwProperty, ipSuper},
    {"dn", 1, false, kwProperty, ipSub},
    {"u", 0, false, kwProperty, ipUnicode},
    {"uc", 0, false, kwProperty, ipUnicodeSkip},
    {"lang", 0, false, kwProperty, ipLang},
    {"ltrch", 1, true, kwProperty, ipLtrCh},
    {"rtlch", 1, true, kwProperty, ipRtlCh},
    {"ltrpar", 1, true, kwProperty, ipLtrPar},
    {"rtlpar", 1, true, kwProperty, ipRtlPar},
    {"v", 1, false, kwProperty, ipHidden},
    {"{", 0, false, kwChar, '{'},
    {"}", 0, false, kwChar, '}'},
    {"\\", 0, false, kwChar, '\\'},
    {"tab", 0, false, kwChar, 9},
    {"~", 0, false, kwChar, 0x00A0},
    {"_", 0, false, kwChar, 0x2011},
    {"\n", 0, false, kwChar, 10},
    {"\r", 0, false, kwChar, 10},
    {"line", 0, false, kwSpecial, spLineBreak},
    {"ldblquote", 0, false, kwChar, '"'},
    {"rdblquote", 0, false, kwChar, '"'},
    {"lquote", 0, false, kwChar, '\''},
    {"rquote", 0, false, kwChar, '\''},
    {"emdash", 0, false, kwChar, '-'},
    {"endash", 0, false, kwChar, '-'},
    {"emspace", 0, false, kwChar, ' '},
    {"enspace", 0, false, kwChar, ' '},
    {"bullet", 0, false, kwSpecial, spBullet},
    {"qc", 2, true, kwProperty, ipAlign},
    {"ql", 0, true, kwProperty, ipAlign},
    {"qr", 1, true, kwProperty, ipAlign},
    {"qj", 3, true, kwProperty, ipAlign},
    {"li", 0, false, kwProperty, ipLeftIndent},
    {"ri", 0, false, kwProperty, ipRightIndent},
    {"fi", 0, false, kwProperty, ipFirstIndent},
    {"pntext", 1, true, kwDestination, rdsSkip},
    {"pn", 1, true, kwDestination, rdsParagraphNumbering},
    {"pnlvl", 10, false, kwProperty, ipNumberingLevel},
    {"pnlvlbody", 10, true, kwProperty, ipNumberingLevel},
    {"pnlvlblt", 11, true, kwProperty, ipNumberingLevel},
    {"pnlvlcont", 0, false, kwProperty, ipNumberingCont},
    {"deff", 0, false, kwProperty, ipDefaultFont},
    {"ansi", 0, false, kwProperty, ipAnsi},
    {"mac", 0, false, kwProperty, ipMac},
    {"colortbl", 0, false, kwDestination, rdsColorTable},
    {"red", 0, false, kwProperty, ipRed},
    {"green", 0, false, kwProperty, ipGreen},
    {"blue", 0, false, kwProperty, ipBlue},
    {"filetbl", 0, false, kwDestination, rdsFileTable},
    {"file", 0, false, kwDestination, rdsSkip},
    {"fonttbl", 0, false, kwDestination, rdsFontTable},
    {"fcharset", 0, false, kwProperty, ipFontCharset},
    {"fnil", 0, false, kwFontFamily, 0},
    {"froman", 0, false, kwFontFamily, 1},
    {"fswiss", 0, false, kwFontFamily, 2},
    {"fmodern", 0, false, kwFontFamily, 3},
    {"fscript", 0, false, kwFontFamily, 4},
    {"fdecor", 0, false, kwFontFamily, 5},
    {"ftech", 0, false, kwFontFamily, 6},
    {"fbidi", 0, false, kwFontFamily, 7},
    {"info", 0, false, kwDestination, rdsInfo},
    {"listtable", 0, false, kwDestination, rdsListTable},
    {"listoverridetable", 0, false, kwDestination, rdsListTable},
    {"revtbl", 0, false, kwDestination, rdsRevisionTable},
    {"stylesheet", 0, false, kwDestination, rdsStyleSheet},
    {"template", 0, false, kwDestination, rdsTemplate},
    {"footer", 0, false, kwDestination, rdsSkip},
    {"footerf", 0, false, kwDestination, rdsSkip},
    {"footerl", 0, false, kwDestination, rdsSkip},
    {"footerr", 0, false, kwDestination, rdsSkip},
    {"header", 0, false, kwDestination, rdsSkip},
    {"headerf", 0, false, kwDestination, rdsSkip},
    {"headerl", 0, false, kwDestination, rdsSkip},
    {"headerr", 0, false, kwDestination, rdsSkip},
    {"footnote", 0, false, kwDestination, rdsSkip},
    {"author", 0, false, kwDestination, rdsSkip},
    {"annotation", 0, false, kwDestination, rdsSkip},
    {"bkmkstart", 0, false, kwDestination, rdsBookmarkStart},
    {"bkmkend", 0, false, kwDestination, rdsSkip},
    {"field", 0, false, kwDestination, rdsField},
    {"docvar", 0, false, kwDestination, rdsSkip},
    {"fldrslt", 0, false, kwDestination, rdsFieldResult},
    {"upr", 0, false, kwDestination, rdsUpr},
    {"*", 0, false, kwSpecial, spSkipDestination},
    {"'", 0, false, kwSpecial, spHex},
    {"bin", 0, false, kwSpecial, spBinary},
    {"pict", 0, false, kwDestination, rdsPicture},
    {"picw", 0, false, kwProperty, ipPicWidth},
    {"pich", 0, false, kwProperty, ipPicHeight},
    {"picwgoal", 0, false, kwProperty, ipPicGoalWidth},
    {"pichgoal", 0, false, kwProperty, ipPicGoalHeight},
    {"emfblip", 0, false, kwProperty, ipEmf},
    {"pngblip", 0, false, kwProperty, ipPng},
    {"jpegblip", 0, false, kwProperty, ipJpeg},
    {"macpict", 0, false, kwProperty, ipMacPict},
    {"wmetafile", 1, false, kwProperty, ipWmf},
    {"row", 0, false, kwSpecial, spLineBreak},
    {"cell", 0, false, kwChar, 9},
}};

// Keywords are a few letters: comparing them here costs less than a call of memcmp.
constexpr bool sameKeyword(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Length, first, middle and last letter: cheap, and few keywords share all four.
constexpr size_t keywordHash(std::string_view s)
{
    // The view must not be empty, since front() and back() are read.
    return s.size() * 0x9E5 ^ uchar(s.front()) * 0x3B ^ uchar(s[s.size() / 2]) * 0x11 ^ uchar(s.back());
}

// 1024 slots for 116 keywords keep probe runs short. The size must be a power of two for the mask
// to act as a modulo.
constexpr size_t INDEX_MASK = 1023;
// With at most 254 entries, index plus one fits in a quint8 and 0 can mark a free slot.
static_assert(KEYWORDS.size() < 255, "keyword numbers are stored in bytes");

// One more than the number of each keyword's first table entry (0: free), in an open-addressing
// table built by the compiler: keywords are looked up once per control word, so the lookup must
// cost no more than reading the word.
constexpr std::array<quint8, INDEX_MASK + 1> KEYWORD_INDEX = [] {
    std::array<quint8, INDEX_MASK + 1> table{};
    for (size_t i = 0; i < KEYWORDS.size(); ++i) {
        size_t slot = keywordHash(KEYWORDS[i].keyword) & INDEX_MASK;
        // Linear probing. A slot that already holds the same keyword ends the search without being
        // overwritten, so a repeated keyword keeps its first entry.
        while (table[slot] && !sameKeyword(KEYWORDS[table[slot] - 1u].keyword, KEYWORDS[i].keyword))
            slot = (slot + 1) & INDEX_MASK;
        if (!table[slot])
            table[slot] = quint8(i + 1);
    }
    return table;
}();

const TokenDef *findKeyword(std::string_view keyword)
{
    // Probes from the hash slot until a free slot. With at most 254 of 1024 slots used, a free
    // slot always exists, so the loop ends. An unknown word gives null.
    for (size_t slot = keywordHash(keyword) & INDEX_MASK; KEYWORD_INDEX[slot]; slot = (slot + 1) & INDEX_MASK) {
        const TokenDef &def = KEYWORDS[KEYWORD_INDEX[slot] - 1u];
        if (sameKeyword(def.keyword, keyword))
            return &def;
    }
    return nullptr;
}

int hexValue(uchar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a byte that is no hex digit.
    return -1;
}

// Strips every byte with a value of 32 or below from both ends, control bytes included; all-blank
// input gives an empty result.
QByteArray trimmed(const QByteArray &s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && uchar(s[begin]) <= ' ')
        ++begin;
    while (end > begin && uchar(s[end - 1]) <= ' ')
        --end;
    return s.mid(begin, end - begin);
}

QByteArray colorHex(qint64 component)
{
    // Lower-case hex padded to two digits: 10 gives "0a". Values above 255 are not clamped and
    // give more digits.
    return QByteArray::number(quint32(component), 16).rightJustified(2, '0');
}

// Out-of-range parameters saturate instead of wrapping: 3000000000 gives INT_MAX.
int toInt(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

}

QByteArray LanguageCode(qint64 id)
{
    // Only these numbers have a code, and 1033 and 2057 both give "en". Any other number, 0
    // included, gives an empty code.
    switch (id) {
    case 1025: return QByteArrayLiteral("ar");
    case 1028: case 2052: return QByteArrayLiteral("zh");
    case 1031: return QByteArrayLiteral("de");
    case 1033: case 2057: return QByteArrayLiteral("en");
    case 1034: return QByteArrayLiteral("es");
    case 1036: return QByteArrayLiteral("fr");
    case 1040: return QByteArrayLiteral("it");
    case 1041: return QByteArrayLiteral("ja");
    case 1049: return QByteArrayLiteral("ru");
    case 1053: return QByteArrayLiteral("sv");
    case 1054: return QByteArrayLiteral("th");
    default: return QByteArray();
    }
}

TVkReader::TVkReader(TVkBase &options, TVkWriter &builder) : m_options(options), m_builder(builder)
{
    m_options.Log(logDebug, "VelkaroXHTMLReader created");
}

void TVkReader::Parse(const QByteArray &rtf)
{
    TRtfTokenizer tokens(std::string_view(rtf.constData(), size_t(rtf.size())));
    // The step is a tenth of the input size, rounded. Example: 1005 bytes give 100, and reports
    // fall due at 100, 201, 302 and so on, each adding 10 percent.
    m_progressStep = qsizetype(std::nearbyint(double(rtf.size()) / 10.0));
    // Without a handler no report is ever due.
    m_nextReport = m_options.OnProgress ? size_t(m_progressStep) : SIZE_MAX;
    m_percent = 0;
    // StopParsing is shared with the options object. The end token, closing the outermost group
    // and a refusing progress handler all set it, and the loop checks it before each token.
    m_options.StopParsing = false;
    if (m_options.OnProgress)
        ReportProgress();
    m_hex.clear();
    while (!m_options.StopParsing) {
        // In binary state the counted bytes are taken straight from the input, without tokenizing.
        // If the state is still binary afterwards, fewer bytes were left than counted, and reading
        // stops.
        if (m_state == rsBinary) {
            HandleBytes(tokens.TakeBytes(m_binaryCount));
            if (m_state == rsBinary)
                break;
        }
        if (tokens.Position() >= m_nextReport) {
            ReportProgressUpTo(tokens.Position());
            if (m_options.StopParsing)
                break;
        }
        const TRtfTokenizer::TToken token = tokens.Next();
        switch (token.Kind) {
        case TRtfTokenizer::tkEnd:
            m_options.StopParsing = true;
            break;
        case TRtfTokenizer::tkGroupOpen:
            OpenGroup();
            break;
        case TRtfTokenizer::tkGroupClose:
            CloseGroup();
            break;
        case TRtfTokenizer::tkControlWord:
            // DoSpecial reads this for \bin. A \bin with a number uses its own size, so "\bin-5"
            // takes 5 bytes; a \bin without one reuses the size from the last control word that
            // had a number.
            if (token.HasParameter)
                m_lastMagnitude = token.Parameter < 0 ? -token.Parameter : token.Parameter;
            Dispatch(token.Text, token.HasParameter, token.Parameter);
            break;
        case TRtfTokenizer::tkControlSymbol:
            Dispatch(token.Text, false, 0);
            break;
        case TRtfTokenizer::tkText:
            // The text's start offset is passed on, so the text can be cut where a progress report
            // falls due.
            HandleTextToken(token.Text, tokens.Position() - token.Text.size());
            break;
        }
    }
}

// Reports each tenth of the input that reading has reached.
void TVkReader::ReportProgressUpTo(size_t position)
{
    while (position >= m_nextReport && !m_options.StopParsing) {
        // Each later step is one byte longer than the first. A position that passes several due
        // points gives one report for each.
        m_nextReport += size_t(m_progressStep) + 1;
        m_percent += 10;
        ReportProgress();
    }
}

void TVkReader::ReportProgress()
{
    // The handler may clear allowContinue to stop. Aborted holds its latest answer, and a stop for
    // any other reason leaves Aborted false.
    bool allowContinue = true;
    m_options.OnProgress(this, m_percent, allowContinue);
    m_options.Aborted = !allowContinue;
    if (m_options.Aborted)
        m_options.StopParsing = true;
}

// Text is handed on in pieces that end where progress is due, so that a refusing handler stops
// the reading there.
void TVkReader::HandleTextToken(std::string_view text, size_t position)
{
    while (!text.empty() && !m_options.StopParsing) {
        size_t length = text.size();
        // Example: 50 bytes at position 90, with a report due at 100, go on as 10 bytes; the
        // report is made, and then the other 40 go on.
        if (m_nextReport > position && m_nextReport - position < length)
            length = m_nextReport - position;
        HandleText(text.substr(0, length));
        text.remove_prefix(length);
        position += length;
        ReportProgressUpTo(position);
    }
}

void TVkReader::HandleText(std::string_view text)
{
    // A pending hex escape takes its two digits from the text first.
    while (m_state == rsHex && !text.empty()) {
        m_hex.append(text.front());
        text.remove_prefix(1);
        if (m_hex.size() == 2) {
            // A byte that is no hex digit after \' ends the whole parse with an error. m_hex keeps
            // a lone first digit across calls when the text ends after it.
            const int high = hexValue(uchar(m_hex[0])), low = hexValue(uchar(m_hex[1]));
            if (high < 0 || low < 0)
                throw Error(QStringLiteral("ceUnknownCharacter"));
            m_hex.clear();
            m_state = rsNormal;
            // The decoded byte goes through HandleChar like any text byte, so the destination and
            // the Unicode skip count apply to it.
            HandleChar(uchar(high * 16 + low));
        }
    }
    if (text.empty())
        return;
    switch (m_destination) {
    case rdsText: {
        const size_t skipped = std::min(text.size(), size_t(std::max(m_skipRemaining, 0)));
        m_skipRemaining -= int(skipped);
        text.remove_prefix(skipped);
        m_builder.WriteBytes(text);
        break;
    }
    case rdsFontTable:
        // Names are gathered raw; CompleteFontEntry cuts them at ';' and decodes them.
        m_fontName.append(text.data(), qsizetype(text.size()));
        break;
    default:
        // Other destinations go byte by byte, so that the colour table sees each ';' and a picture
        // sees each hex digit.
        HandleBytes(text);
        break;
    }
}

void TVkReader::HandleBytes(std::string_view bytes)
{
    for (char c : bytes)
        HandleChar(uchar(c));
}

void TVkReader::Dispatch(std::string_view keyword, bool hasParameter, qint64 parameter)
{
    const TokenDef *def = findKeyword(keyword);
    // An unknown word right after \* makes the destination skip, which ignores the rest of its
    // group; anywhere else, an unknown word is dropped on its own. Every word clears the flag, so
    // \* only acts on the word that follows it.
    if (!def) {
        if (m_skipUnknownDestination)
            m_destination = rdsSkip;
        m_skipUnknownDestination = false;
        return;
    }
    m_skipUnknownDestination = false;
    switch (def->kind) {
    case kwChar:
        // Characters of 128 and up do not go through the font or colour table handling:
        // HandleCodePoint writes them only in body text.
        if (def->target < 128)
            HandleChar(uchar(def->target));
        else
            HandleCodePoint(char16_t(def->target));
        break;
    case kwDestination:
        ChangeDestination(TDestination(def->target));
        break;
    case kwProperty:
        // The parameter keeps its 64-bit value here; each property clamps or truncates it as it
        // needs.
        DoProperty(def->target, def->forceDefault || !hasParameter ? def->defaultParameter : parameter);
        break;
    case kwSpecial:
        DoSpecial(def->target);
        break;
    case kwFontFamily:
        m_fontFamily = def->target;
        break;
    }
}

void TVkReader::HandleChar(uchar c)
{
    // Every byte handled in binary state counts against the \bin length, whatever the destination.
    // Binary data in a skipped group is therefore still consumed in full.
    if (m_state == rsBinary && --m_binaryCount <= 0)
        m_state = rsNormal;
    switch (m_destination) {
    case rdsFontTable:
        m_fontName.append(char(c));
        break;
    case rdsColorTable:
        // Only ';' acts here: it closes one entry with the components DoProperty has gathered, and
        // other bytes are ignored.
        if (c == ';')
            CompleteColorEntry();
        break;
    case rdsText:
        // Body bytes also use up the Unicode fallback count, one byte at a time.
        if (m_skipRemaining > 0)
            --m_skipRemaining;
        else
            m_builder.WriteChar(c);
        break;
    case rdsPicture:
        // Picture data is hex text. Bytes that are no hex digit, such as line breaks, are ignored,
        // and each pair of digits gives one byte to the adapter.
        if (m_options.ConvertPictures && hexValue(c) >= 0) {
            m_pictureHex.append(char(c));
            if (m_pictureHex.size() == 2) {
                if (m_options.PictureAdapter)
                    m_options.PictureAdapter->AddByte(quint8(hexValue(uchar(m_pictureHex[0])) * 16
                                                             + hexValue(uchar(m_pictureHex[1]))));
                m_pictureHex.clear();
            }
        }
        break;
    default:
        break;
    }
}

void TVkReader::HandleCodePoint(char16_t c)
{
    // Like bytes, these characters are swallowed while a Unicode fallback is pending.
    if (m_destination != rdsText)
        return;
    if (m_skipRemaining > 0)
        --m_skipRemaining;
    else
        m_builder.WriteText(QChar(c));
}

IVkPictureAdapter &TVkReader::Adapter()
{
    // With picture conversion on and no adapter set, the first picture keyword ends the parse with
    // this error.
    if (!m_options.PictureAdapter)
        throw Error(QStringLiteral("Property TVkBase.PictureAdapter is not assigned"));
    return *m_options.PictureAdapter;
}

void TVkReader::ChangeDestination(TDestination d)
{
    if (d == rdsParagraphNumbering) {
        m_destination = d;
        // The numbering flag set here marks the paragraph; CloseGroup turns it into a list item
        // after restoring properties.
        m_builder.SetNumberingFlag(true);
    } else if (d == rdsPicture) {
        m_destination = d;
        // A new picture starts on the adapter, and any half byte left from the previous picture is
        // dropped.
        if (m_options.ConvertPictures) {
            Adapter().BeginPicture();
            m_pictureHex.clear();
        }
    } else if (d == rdsField) {
        // Only a field in the text shows its result; one in a header or a skipped group does not.
        m_destination = m_destination == rdsText ? rdsField : rdsSkip;
    } else if (d == rdsFieldResult) {
        // A result is body text only directly inside a shown field. Closing the result group
        // restores rdsField, and closing the field group then restores the destination that held
        // the field.
        m_destination = m_destination == rdsField ? rdsText : rdsSkip;
    } else {
        m_destination = d;
    }
}

void TVkReader::DoSpecial(int action)
{
    // In skipped groups and field instructions only \bin still acts, so its raw bytes are consumed
    // instead of being read as RTF.
    if ((m_destination == rdsSkip || m_destination == rdsField) && action != spBinary)
        return;
    switch (action) {
    case spBinary:
        // A \bin with no count, or with a count of 0, does nothing.
        if (m_lastMagnitude > 0) {
            m_state = rsBinary;
            m_binaryCount = m_lastMagnitude;
        }
        break;
    case spHex:
        m_state = rsHex;
        break;
    case spSkipDestination:
        m_skipUnknownDestination = true;
        break;
    case spPlain:
        m_builder.ResetCharacterProperties();
        break;
    case spLineBreak:
        // \line and \row both come here: raw break markup, then a new run.
        m_builder.AppendRaw(m_options.LineBreakText());
        m_builder.NewRun();
        break;
    case spBullet:
        m_builder.AppendText(QChar(0x00B7));
        break;
    default:
        // Reached only if a kwSpecial entry names an action that this switch lacks.
        throw Error(QStringLiteral("Bad table (1)"));
    }
}

void TVkReader::DoProperty(int action, qint64 v)
{
    switch (m_destination) {
    case rdsFontTable:
        // Inside the font table, \f changes the entry number only when opFontName is set;
        // otherwise each entry keeps the number it already had.
        if (action == ipFont && m_options.FontConversionOptions.contains(opFontName))
            m_fontNumber = v;
        else if (action == ipFontCharset)
            m_fontCharset = toInt(v);
        break;
    case rdsColorTable:
        if (action == ipRed)
            m_red = v;
        else if (action == ipGreen)
            m_green = v;
        else if (action == ipBlue)
            m_blue = v;
        break;
    case rdsParagraphNumbering:
        // Only the low byte of the level is kept. \pnlvlblt gives 11, which the writer treats as
        // bulleted. \pnlvlcont clears the flag, so the paragraph is not made a list item.
        if (action == ipNumberingLevel)
            m_builder.SetNumberingLevel(quint8(v & 0xff));
        else if (action == ipNumberingCont)
            m_builder.SetNumberingFlag(false);
        break;
    case rdsPicture:
        if (m_options.ConvertPictures) {
            TPictureDescription &d = Adapter().Description();
            switch (action) {
            case ipEmf: d.Type = 1; break;
            case ipPng: d.Type = 2; break;
            case ipJpeg: d.Type = 3; break;
            case ipMacPict: d.Type = 4; break;
            // \wmetafile's number, 1 when none is written, is kept as the mapping mode; the type
            // numbers are set here for the adapter to read.
            case ipWmf: d.Type = 5; d.MappingMode = quint8(v); break;
            case ipPicWidth: d.Width = toInt(v); break;
            case ipPicHeight: d.Height = toInt(v); break;
            case ipPicGoalWidth: d.GoalWidth = toInt(v); break;
            case ipPicGoalHeight: d.GoalHeight = toInt(v); break;
            default: break;
            }
        }
        break;
    case rdsText:
        DoTextProperty(action, v);
        break;
    // Properties in any other destination, such as skipped groups, are ignored.
    default:
        break;
    }
}

void TVkReader::StyleBit(int bit, qint64 v)
{
    if (!m_options.FontConversionOptions.contains(opFontStyle))
        return;
    const int style = m_builder.GetStyle();
    // Only a value of exactly 1 sets the bit. "\b" (default 1) turns bold on, while "\b0" or "\b2"
    // turn it off.
    m_builder.SetStyle(v == 1 ? style | bit : style & ~bit);
}

int TVkReader::FontCharsetOf(qint64 n) const
{
    const TFontDescriptor *font = FindFont(n);
    // An unknown font number falls back to the document's default charset.
    return font ? font->Charset : m_builder.GetDefaultCharset();
}

quint32 TVkReader::ColorOf(qint64 v, bool background)
{
    // Colour n is the nth ';' entry of the table, counting from 0, and an out-of-range n logs a
    // warning. Backgrounds with number 0, and with no table, get 0; text colour falls back to the
    // interned default font colour.
    if (!m_colors.empty() && !(background && v == 0)) {
        if (v >= 0 && quint64(v) < m_colors.size())
            return m_colors[size_t(v)];
        m_options.Log(logWarning, "Color " + QByteArray::number(v) + " not found");
    }
    return background ? 0 : m_builder.Intern(m_options.OptionsOptimize().DefaultFontColor);
}

void TVkReader::DoTextProperty(int action, qint64 v)
{
    const TFontConversionOptions &fonts = m_options.FontConversionOptions;
    switch (action) {
    case ipAnsi: m_builder.SetDefaultCharset(0); break;
    case ipMac: m_builder.SetDefaultCharset(77); break;
    case ipLeftIndent:
    case ipRightIndent:
    case ipFirstIndent:
        // Indents are dropped while the numbering flag is set.
        if (m_options.ConvertIndent && !m_builder.GetNumberingFlag()) {
            if (action == ipLeftIndent)
                m_builder.SetLeftIndent(toInt(v));
            else if (action == ipRightIndent)
                m_builder.SetRightIndent(toInt(v));
            else
                m_builder.SetFirstIndent(toInt(v));
        }
        break;
    case ipBold: StyleBit(fsBold, v); break;
    case ipItalic: StyleBit(fsItalic, v); break;
    case ipUnderline: StyleBit(fsUnderline, v); break;
    case ipStrike: StyleBit(fsStrikeOut, v); break;
    case ipHidden: m_builder.SetHidden(v == 1); break;
    case ipAlign: m_builder.SetAlignment(quint8(v)); break;
    case ipPard: m_builder.ResetParagraphProperties(); break;
    case ipFontSize:
        // \fs counts half points: \fs24 gives 12, and \fs23 gives 11.
        if (fonts.contains(opFontSize))
            m_builder.SetFontSize(toInt(v / 2));
        break;
    case ipFont:
        if (fonts.contains(opFontName))
            m_builder.SetFontNameId(FontNameOf(v));
        // The charset follows every \f, even with opFontName off, and an unknown font gives the
        // default charset.
        m_builder.SetCharset(FontCharsetOf(v));
        break;
    case ipColor:
        if (fonts.contains(opFontColor))
            m_builder.SetColorId(ColorOf(v, false));
        break;
    case ipBackground:
        if (fonts.contains(opFontBGColor))
            m_builder.SetBackgroundColorId(ColorOf(v, true));
        break;
    case ipHighlight:
        if (fonts.contains(opFontHLColor))
            m_builder.SetHighlightColorId(ColorOf(v, true));
        break;
    // Only the number is kept here; CompleteFontTable uses it to choose the default font name.
    case ipDefaultFont: m_defaultFont = v; break;
    case ipSuper: m_builder.SetSuperscript(v > 0); break;
    case ipSub: m_builder.SetSubscript(v > 0); break;
    case ipNoSuperSub:
        m_builder.SetSuperscript(false);
        m_builder.SetSubscript(false);
        break;
    case ipLang: m_builder.SetLanguage(LanguageCode(v)); break;
    case ipLtrCh: m_builder.SetCharacterDirection(0); break;
    case ipRtlCh: m_builder.SetCharacterDirection(1); break;
    case ipLtrPar: m_builder.SetParagraphDirection(0); break;
    case ipRtlPar: m_builder.SetParagraphDirection(1); break;
    case ipUnicode: {
        const auto unit = char16_t(v > 0 ? v : v + 65536);
        // Control characters other than white space are not allowed in XML.
        if (unit >= 0x20 || unit == '\t' || unit == '\n' || unit == '\r')
            m_builder.WriteText(QChar(unit));
        // The skip count is set even when the character is dropped, so its fallback bytes are
        // still swallowed.
        m_skipRemaining = m_unicodeSkipCount;
        break;
    }
    case ipUnicodeSkip: m_unicodeSkipCount = toInt(v); break;
    default: break;
    }
}

void TVkReader::OpenGroup()
{
    // Character and paragraph properties are kept in separate stores, and the stack entry records
    // what each Save returned, which CloseGroup passes to Release. Running out of memory becomes
    // the reader's error.
    try {
        m_stack.push_back({m_savedCharacter.Save(m_builder.CompactCharacterProperties()),
                           m_savedParagraph.Save(m_builder.ParagraphProperties()), m_unicodeSkipCount, m_state,
                           m_destination, m_builder.GetHidden()});
    } catch (const std::bad_alloc &) {
        throw Error(QStringLiteral("Property stack overflow"));
    }
    // The group starts in normal state; the outer state, such as a pending hex escape, comes back
    // when the group closes.
    m_state = rsNormal;
    ++m_depth;
}

void TVkReader::CloseGroup()
{
    const TDestination closed = m_destination;
    --m_depth;
    // Closing the first group opened ends the parse, so nothing after the document's final brace
    // is read.
    if (m_depth == 0)
        m_options.StopParsing = true;
    // A table of font groups has nothing pending when it closes.
    if (closed == rdsFontTable && (m_depth == 1 || m_depth == 2) && !m_fontName.isEmpty())
        CompleteFontEntry();
    if (closed == rdsFontTable && m_depth == 1)
        CompleteFontTable();
    // A closing picture group finishes the picture, and the adapter's HTML goes into the text as
    // raw markup.
    if (closed == rdsPicture && m_options.ConvertPictures) {
        IVkPictureAdapter &adapter = Adapter();
        adapter.EndPicture();
        m_builder.AppendRaw(adapter.GetHtml());
    }
    // Nothing is restored when the outermost group closes; otherwise the saved properties are read
    // from the stores before their entries are released.
    if (m_depth > 0 && !m_stack.empty()) {
        const TReaderProperties saved = m_stack.back();
        m_stack.pop_back();
        m_builder.RestoreCharacterProperties(m_savedCharacter.Last());
        m_builder.SetHidden(saved.Hidden);
        m_builder.SetParagraphProperties(m_savedParagraph.Last());
        m_savedCharacter.Release(saved.CharacterAdded);
        m_savedParagraph.Release(saved.ParagraphAdded);
        // A numbering flag still set after the restore makes the paragraph a list item.
        if (m_builder.GetNumberingFlag())
            m_builder.SetListItem(true);
        m_state = saved.State;
        m_destination = saved.Destination;
        m_unicodeSkipCount = saved.UnicodeSkipCount;
        // Once the font table closes, the builder's current font becomes the default font found
        // there.
        if (m_depth == 1 && closed == rdsFontTable)
            m_builder.SetFontName(m_builder.GetDefaultFontName());
    }
}

void TVkReader::CompleteFontEntry()
{
    QByteArray name = m_fontName;
    const qsizetype semicolon = name.indexOf(';');
    // Only the text before the first ';' is the name: "Times New Roman;" gives "Times New Roman".
    if (semicolon >= 0)
        name.truncate(semicolon);
    name = trimmed(name);
    // Names in other scripts arrive as bytes of the font's own code page.
    for (char c : std::as_const(name)) {
        // A single byte of 128 or above makes the whole name be decoded from the entry's \fcharset
        // code page to UTF-8; pure ASCII names are kept as they are.
        if (uchar(c) >= 128) {
            name = TUnicodeConverter::Decode(name, TUnicodeConverter::CodePageOfCharset(m_fontCharset)).toUtf8();
            break;
        }
    }
    name = m_options.ReplaceFont(name);
    // Names with spaces are quoted, and some families get a generic name: an \froman "Times New
    // Roman" becomes "'Times New Roman',serif".
    if (name.contains(' '))
        name = '\'' + name + '\'';
    if (m_fontFamily == 1 || m_fontFamily == 4)
        name += ",serif";
    else if (m_fontFamily == 2)
        name += ",sans-serif";
    // A number seen twice keeps its first entry in the index; a later entry is still stored, but
    // FindFont never finds it.
    if (!m_fontIndex.contains(m_fontNumber))
        m_fontIndex.insert(m_fontNumber, qsizetype(m_fonts.size()));
    m_fonts.push_back({m_fontNumber, {name, m_fontCharset, m_builder.Intern(name)}});
    m_fontName.clear();
    // Family and charset are reset for the next entry, the charset to the document default.
    m_fontFamily = 0;
    m_fontCharset = m_builder.GetDefaultCharset();
}

void TVkReader::CompleteFontTable()
{
    // An empty table gets one entry, number 0, with the default font name, so \f0 still finds a
    // font.
    if (m_fonts.empty()) {
        m_options.Log(logWarning, "Font table is empty");
        m_fontIndex.insert(0, 0);
        const QByteArray &name = m_options.OptionsOptimize().DefaultFontName;
        m_fonts.push_back({0, {name, 0, m_builder.Intern(name)}});
    } else {
        for (auto &entry : m_fonts) {
            entry.second.Name = m_options.ReplaceFont(entry.second.Name);
            entry.second.NameId = m_builder.Intern(entry.second.Name);
        }
    }
    // The default font name comes from the \deff number. If that number is not in the table,
    // FontNameOf logs a warning and the configured default name is used.
    m_builder.SetDefaultFontName(m_builder.String(FontNameOf(m_defaultFont)));
}

const TFontDescriptor *TVkReader::FindFont(qint64 n) const
{
    // The font asked for last is mostly the one asked for next. Entries are only ever added, and
    // a number keeps its first entry, so the index found stays right.
    if (m_lastFontIndex < 0 || m_lastFontNumber != n) {
        const auto it = m_fontIndex.constFind(n);
        if (it == m_fontIndex.constEnd())
            return nullptr;
        m_lastFontNumber = n;
        m_lastFontIndex = *it;
    }
    return &m_fonts[size_t(m_lastFontIndex)].second;
}

quint32 TVkReader::FontNameOf(qint64 n)
{
    // An unknown number logs a warning and gives the interned configured default font name.
    if (const TFontDescriptor *font = FindFont(n))
        return font->NameId;
    m_options.Log(logWarning, "Font " + QByteArray::number(n) + " not found");
    return m_builder.Intern(m_options.OptionsOptimize().DefaultFontName);
}

void TVkReader::CompleteColorEntry()
{
    // Example: \red255\green128\blue0 followed by ';' gives "#ff8000"; the components then return
    // to 0 for the next entry.
    m_colors.push_back(m_builder.Intern('#' + colorHex(m_red) + colorHex(m_green) + colorHex(m_blue)));
    m_red = m_green = m_blue = 0;
}

}
