/*
 * Turns a QTextDocument into RTF in two passes over its blocks. collectTables walks every run to
 * fill the font and colour tables, adding a Symbol font once any paragraph is bulleted; write then
 * emits the header from those tables and one \pard paragraph per block. Both passes go through
 * forEachRun, so writeRun finds in the tables every font and colour it looks up. runFormat reduces
 * a fragment's format to the fields written, filling a missing family or size from the document's
 * default font.
 */
#include "richtext/rtfwriter.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace corvanta::richtext {

namespace {

// The formatting of one run, as the writer spells it.
struct RunFormat
{
    QString family;
    // RTF's \fs counts half points, so 10.5 pt is stored as 21.
    int halfPoints = 0;
    // When false no \cf is written and the reader uses its automatic colour.
    bool hasColor = false;
    // Alpha is masked off, so colours differing only in alpha share one colour table entry.
    QRgb color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const RunFormat &) const = default;
};

RunFormat runFormat(const QTextCharFormat &f, const QFont &defaultFont)
{
    RunFormat r;
    const QStringList families = f.fontFamilies().toStringList();
    // A format without a family, or with an empty first family, takes the document's default
    // family.
    r.family = families.isEmpty() || families.first().isEmpty() ? defaultFont.family() : families.first();
    const qreal points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaultFont.pointSizeF();
    // For example, 11 pt gives 22 and 10.3 pt gives qRound(20.6) = 21.
    r.halfPoints = qRound(points * 2);
    // A foreground with Qt::NoBrush counts as no colour.
    r.hasColor = f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush;
    if (r.hasColor)
        r.color = f.foreground().color().rgb() & RGB_MASK;
    // Any weight heavier than Medium, such as DemiBold, is written as bold.
    r.bold = f.fontWeight() > QFont::Medium;
    r.italic = f.fontItalic();
    r.underline = f.fontUnderline();
    r.strikeOut = f.fontStrikeOut();
    return r;
}

bool isBulleted(const QTextBlock &block)
{
    return block.textList() != nullptr;
}

void appendText(QByteArray &out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u < 32 || u == QChar::ObjectReplacementCharacter) {
            continue; // pasted control characters and embedded objects have no place in an item text
        } else if (u < 128) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(static_cast<qint16>(u));
            out += '?';
        }
    }
}

class Writer
{
public:
    explicit Writer(const QTextDocument &document) : m_document(document), m_defaultFont(document.defaultFont())
    {
    }

    QByteArray write()
    {
        collectTables();
        // The reserve is only an estimate; the QByteArray still grows past it.
        m_out.reserve(m_document.characterCount() + 256);
        writeHeader();
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            writeParagraph(block);
            // Separators go between paragraphs only, so the last paragraph has no \par.
            if (block.next().isValid())
                m_out += "\\par\r\n";
        }
        // Closes the group that the header's "{\rtf1" opened.
        m_out += '}';
        return m_out;
    }

private:
    // Tabs and line breaks carry no formatting of their own that a reader could keep apart
    // from their text: they join the run before them, or the one after at a paragraph's start.
    static bool isNeutral(QChar c) { return c == u'\t' || c == QChar::LineSeparator; }

    // Calls visit(format, text) once per run. For example, fragments "\tA" bold, "B" bold and "C"
    // plain give visit(bold, "\tAB") and then visit(plain, "C"). An empty block gives no call.
    template<typename Visit>
    void forEachRun(const QTextBlock &block, Visit visit) const
    {
        // Adjacent fragments of equal formatting are one run: the document may keep them apart.
        RunFormat current;
        QString text;
        bool hasFormat = false;
        bool hasText = false; // text holds more than tabs and breaks
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString fragmentText = fragment.text();
            const RunFormat format = runFormat(fragment.charFormat(), m_defaultFont);
            // i counts the fragment's leading tabs and line breaks, which join the text gathered
            // so far.
            qsizetype i = 0;
            while (i < fragmentText.size() && isNeutral(fragmentText[i]))
                text += fragmentText[i++];
            if (!hasFormat) {
                current = format;
                hasFormat = true;
            }
            // A fragment of only tabs and breaks never starts a new run. At a paragraph's start,
            // the next text's format replaces the one taken here.
            if (i == fragmentText.size())
                continue;
            // The run is flushed only once it holds real text, so leading tabs are never written
            // alone with the first fragment's format.
            if (hasText && !(format == current)) {
                visit(current, text);
                text.clear();
            }
            current = format;
            hasText = true;
            text += QStringView(fragmentText).mid(i);
        }
        if (!text.isEmpty())
            visit(current, text);
    }

    void collectTables()
    {
        // The default family is always font 0, which \deff0 in the header names.
        addFont(m_defaultFont.family());
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            // Symbol gets added once, at the first bulleted block, taking the next free index.
            if (isBulleted(block) && m_symbolFont < 0)
                m_symbolFont = addFont(QStringLiteral("Symbol"));
            forEachRun(block, [this](const RunFormat &format, const QString &) {
                addFont(format.family);
                if (format.hasColor && !m_colorIndex.contains(format.color)) {
                    // Indices start at 1 because the colour table begins with an empty entry.
                    m_colorIndex.insert(format.color, int(m_colors.size()) + 1);
                    m_colors.append(format.color);
                }
            });
        }
    }

    // Returns the family's existing index, or appends it; family names match case-sensitively.
    int addFont(const QString &family)
    {
        const auto found = m_fontIndex.constFind(family);
        if (found != m_fontIndex.cend())
            return *found;
        const int index = int(m_fonts.size());
        m_fontIndex.insert(family, index);
        m_fonts.append(family);
        return index;
    }

    void writeHeader()
    {
        m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            // The bullet font is marked as a symbol charset; every other font has no family class
            // and the ANSI charset.
            m_out += "{\\f" + QByteArray::number(i) + (i == m_symbolFont ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset0 ");
            // Family names go through the same escaping as text, so braces, backslashes and
            // non-ASCII letters are escaped.
            appendText(m_out, m_fonts[i]);
            m_out += ";}";
        }
        m_out += "}\r\n{\\colortbl ;";
        for (const QRgb color : std::as_const(m_colors))
            m_out += "\\red" + QByteArray::number(qRed(color)) + "\\green" + QByteArray::number(qGreen(color)) +
                     "\\blue" + QByteArray::number(qBlue(color)) + ';';
        m_out += "}\r\n\\uc1";
    }

    void writeParagraph(const QTextBlock &block)
    {
        // \pard resets paragraph properties, so one paragraph's bullet or alignment does not carry
        // into the next.
        m_out += "\\pard";
        if (isBulleted(block)) {
            const QByteArray symbol = QByteArray::number(m_symbolFont);
            // The bullet is character B7 in the Symbol font, and \fi-360\li360 sets a hanging
            // indent of 360 twips.
            m_out += "{\\pntext\\f" + symbol + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + symbol +
                     "\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360";
        }
        // Only the horizontal bits are read; left alignment writes nothing because it is RTF's
        // default.
        switch (block.blockFormat().alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter: m_out += "\\qc"; break;
        case Qt::AlignRight: m_out += "\\qr"; break;
        case Qt::AlignJustify: m_out += "\\qj"; break;
        default: break;
        }
        forEachRun(block, [this](const RunFormat &format, const QString &text) { writeRun(format, text); });
    }

    void writeRun(const RunFormat &format, const QString &text)
    {
        QByteArray escaped;
        appendText(escaped, text);
        if (escaped.isEmpty())
            return; // nothing but dropped characters
        // A family missing from the table would give font 0; collectTables ran the same
        // forEachRun, so each family is listed.
        m_out += "{\\f" + QByteArray::number(m_fontIndex.value(format.family)) + "\\fs" +
                 QByteArray::number(format.halfPoints);
        if (format.hasColor)
            m_out += "\\cf" + QByteArray::number(m_colorIndex.value(format.color));
        if (format.bold)
            m_out += "\\b";
        if (format.italic)
            m_out += "\\i";
        if (format.underline)
            m_out += "\\ul";
        if (format.strikeOut)
            m_out += "\\strike";
        // The space ends the last control word, so text that begins with a letter or digit is not
        // read as part of it.
        m_out += ' ';
        m_out += escaped;
        m_out += '}';
    }

    // The Writer keeps only a reference, so the document must outlive it.
    const QTextDocument &m_document;
    const QFont m_defaultFont;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    // Stays -1 while no block is bulleted; writeParagraph reads it only for bulleted blocks.
    int m_symbolFont = -1;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QByteArray m_out;
};

}

// A fresh Writer per call, since the tables and output build up inside it.
QByteArray WriteRtf(const QTextDocument &document)
{
    return Writer(document).write();
}

}
