#include "richtext/rtfreader.h"

#include "converter/vkreader.h"

#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace corvanta::richtext {

namespace {

using converter::TCharacterProperties;
using converter::TParagraphNode;
using converter::TTextNode;

// The family the user chose, from the converter's CSS font list ("'Times New Roman',serif").
QString familyOf(const QByteArray &cssFontList)
{
    const qsizetype comma = cssFontList.indexOf(',');
    QByteArray first = comma < 0 ? cssFontList : cssFontList.left(comma);
    if (first.size() >= 2 && first.startsWith('\'') && first.endsWith('\''))
        first = first.mid(1, first.size() - 2);
    return QString::fromUtf8(first);
}

Qt::Alignment alignmentOf(quint8 alignment)
{
    switch (alignment) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

// Fills a document from the converter's document tree, one block per paragraph and one
// fragment per run.
class DocumentBuilder
{
public:
    DocumentBuilder(QTextDocument &document, const QByteArray &lineBreakText)
        : m_cursor(&document), m_lineBreakText(QString::fromUtf8(lineBreakText))
    {
    }

    // One edit for the whole text: the document's layout and listeners see a single change.
    // A document that sees one insertion of its whole text lays it out lazily, a part at a time;
    // any other change is laid out at once.
    void begin()
    {
        m_cursor.beginEditBlock();
        m_cursor.document()->clear();
    }
    void end()
    {
        if (m_firstFormat.alignment() != Qt::AlignLeft)
            QTextCursor(m_cursor.document()).mergeBlockFormat(m_firstFormat);
        m_cursor.endEditBlock();
    }

    void addParagraph(const TParagraphNode &paragraph, bool first)
    {
        QTextBlockFormat format;
        format.setAlignment(alignmentOf(paragraph.Properties().Alignment));
        if (first)
            m_firstFormat = format; // set last, so that the document sees a text inserted whole
        else
            m_cursor.insertBlock(format);
        if (!paragraph.Properties().ListItem)
            m_list = nullptr;
        else if (m_list)
            m_list->add(m_cursor.block());
        else
            m_list = m_cursor.createList(QTextListFormat::ListDisc);
        addRuns(paragraph);
    }

private:
    static bool sameFormat(const TCharacterProperties &a, const TCharacterProperties &b)
    {
        return a.FontName == b.FontName && a.Color == b.Color && a.FontSize == b.FontSize && a.Style == b.Style;
    }

    // Inserts the paragraph's text with one insertion per stretch of equal formatting (the
    // converter also splits runs for what the editor does not show, such as the language).
    // Tabs and line breaks come as markup runs of their own; they take the formatting of the
    // text before them in the paragraph, else of the text after.
    void addRuns(const TParagraphNode &paragraph)
    {
        const TTextNode *firstText = nullptr;
        for (int i = 0; i < paragraph.ChildCount() && !firstText; ++i)
            if (!paragraph.Run(i).Encoded() && !paragraph.Run(i).Text().isEmpty())
                firstText = &paragraph.Run(i);
        const TTextNode *lastText = nullptr;
        const TCharacterProperties *current = nullptr;
        QString text;
        for (int i = 0; i < paragraph.ChildCount(); ++i) {
            const TTextNode &run = paragraph.Run(i);
            if (run.Text().isEmpty())
                continue;
            const TTextNode *formatted = &run;
            if (run.Encoded())
                formatted = lastText ? lastText : firstText ? firstText : &run;
            else
                lastText = &run;
            if (current && !sameFormat(*current, formatted->Properties())) {
                m_cursor.insertText(text, charFormat(*current));
                text.clear();
            }
            current = &formatted->Properties();
            if (!run.Encoded())
                text += run.Text();
            else if (run.Text() == m_lineBreakText)
                text += QChar(QChar::LineSeparator);
            else
                text += u'\t';
        }
        if (current)
            m_cursor.insertText(text, charFormat(*current));
    }

    QTextCharFormat charFormat(const TCharacterProperties &p)
    {
        const QByteArray key = p.FontName + '\0' + p.Color + '\0' + QByteArray::number(p.FontSize) + '\0' +
                               QByteArray::number(p.Style);
        const auto found = m_formats.constFind(key);
        if (found != m_formats.cend())
            return *found;
        QTextCharFormat format;
        const QString family = familyOf(p.FontName);
        if (!family.isEmpty())
            format.setFontFamilies(QStringList{family});
        if (p.FontSize > 0)
            format.setFontPointSize(p.FontSize);
        if (!p.Color.isEmpty())
            format.setForeground(QColor(QLatin1String(p.Color)));
        format.setFontWeight(p.Style & converter::fsBold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(p.Style & converter::fsItalic);
        format.setFontUnderline(p.Style & converter::fsUnderline);
        format.setFontStrikeOut(p.Style & converter::fsStrikeOut);
        m_formats.insert(key, format);
        return format;
    }

    QTextCursor m_cursor;
    const QString m_lineBreakText;
    QTextList *m_list = nullptr;
    QTextBlockFormat m_firstFormat;
    QHash<QByteArray, QTextCharFormat> m_formats;
};

void readRtf(QTextDocument &document, const QByteArray &rtf)
{
    // The converter's own reader, so that the editor shows what the build will convert; set
    // up to keep the user's font names and to leave unformatted text in the editor's font.
    converter::TVkBase options;
    options.ReplaceFonts.clear();
    options.TabString = "\t";
    options.FontConversionOptions = {converter::opFontName, converter::opFontSize, converter::opFontStyle,
                                     converter::opFontColor};
    options.OptionsOptimize().DefaultFontName = document.defaultFont().family().toUtf8();
    options.OptionsOptimize().DefaultFontSize = qRound(document.defaultFont().pointSizeF());
    options.OptionsOptimize().DefaultFontColor.clear();
    converter::TVkWriter builder(options);
    try {
        converter::TVkReader(options, builder).Parse(rtf);
    } catch (...) {
        // A damaged text shows what could be read, so that the user can still mend it.
    }
    const converter::TSimpleDomDocument &tree = builder.Document();
    DocumentBuilder target(document, options.LineBreakText());
    target.begin();
    for (int i = 0; i < tree.ChildCount(); ++i)
        target.addParagraph(static_cast<const TParagraphNode &>(tree.Child(i)), i == 0);
    target.end();
}

}

bool IsRtf(QStringView text)
{
    return text.startsWith(u"{\\rtf");
}

void ReadText(QTextDocument &document, const QString &text)
{
    if (IsRtf(text))
        readRtf(document, text.toUtf8()); // as the build hands it to the converter
    else
        document.setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

}
