/*
 * Implements the converter's name=value list helpers, the line indenter and the base component
 * that holds the conversion options. The list helpers match names without regard to case, and the
 * first matching line wins. TStringListIndex caches that lookup in a hash until it is asked about
 * a different list. TVkBase owns the translator for the chosen document type and builds small
 * pieces of markup (class and style attributes, the line break) from its option lists.
 */
#include "converter/vkbase.h"

#include "common/error.h"
#include "converter/vktranslator.h"

#include <QString>

namespace corvanta::converter {

// Everything before the first "="; the result is empty both for a line with no "=" and for a line
// that starts with "=".
QByteArray stringListName(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq);
}

namespace {

// Names are decoded from UTF-8 before comparing, so case folding also covers non-ASCII names;
// lines without "=" never match.
qsizetype indexOfName(const QByteArrayList &list, const QByteArray &name)
{
    const QString wanted = QString::fromUtf8(name);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype eq = list[i].indexOf('=');
        if (eq >= 0 && QString::fromUtf8(list[i].left(eq)).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}

QByteArray stringListValue(const QByteArrayList &list, const QByteArray &name)
{
    const qsizetype i = indexOfName(list, name);
    // An absent name and a name with an empty value both give an empty result.
    return i < 0 ? QByteArray() : list[i].mid(list[i].indexOf('=') + 1);
}

QByteArray TStringListIndex::Value(const QByteArrayList &list, const QByteArray &name)
{
    // The same data pointer and size mean the caller still holds the list that was last indexed,
    // through implicit sharing, so the hash is reused as it is.
    if (list.constData() != m_list.constData() || list.size() != m_list.size()) {
        m_list = list;
        m_valueByName.clear();
        m_valueByName.reserve(list.size());
        for (const QByteArray &line : list) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QString key = QString::fromUtf8(line.left(eq)).toCaseFolded();
            // For a repeated name, the first line is kept, matching what stringListValue returns.
            if (!m_valueByName.contains(key))
                m_valueByName.insert(key, line.mid(eq + 1));
        }
    }
    return m_valueByName.value(QString::fromUtf8(name).toCaseFolded());
}

void setStringListValue(QByteArrayList &list, const QByteArray &name, const QByteArray &value)
{
    // Replaces the first matching line in place. The new line uses the name as given, so its case
    // replaces the case of the old line.
    const qsizetype i = indexOfName(list, name);
    if (i < 0)
        list.append(name + '=' + value);
    else
        list[i] = name + '=' + value;
}

QByteArray quoteAttributeValue(const QByteArray &value)
{
    // A value without a quote is returned without copying.
    if (!value.contains('"'))
        return value;
    QByteArray copy = value;
    return copy.replace("\"", "&quot;");
}

QByteArray TVkFormatter::FormatLine(const QByteArray &text) const
{
    return CurrentIndentation() + text + m_lineEnd;
}

QByteArray TVkFormatter::IndentLine(const QByteArray &text)
{
    // The level changes before formatting: IndentLine writes its text one step deeper, and
    // OutdentLine one step shallower.
    ++m_level;
    return FormatLine(text);
}

QByteArray TVkFormatter::OutdentLine(const QByteArray &text)
{
    --m_level;
    return FormatLine(text);
}

TVkOptions::TVkOptions() : Name("TVkOptions") {}

TVkBase::TVkBase()
    : m_translator(CreateTranslator(dtXHTML_10_Strict)),
      m_optionsHead(std::make_unique<TVkOptionsHead>()),
      m_optionsOptimize(std::make_unique<TVkOptionsOptimize>())
{
}

TVkBase::~TVkBase() = default;

void TVkBase::SetDocumentType(TDocumentType type)
{
    // If the type is unchanged, the current translator is kept rather than built again.
    if (type == m_documentType)
        return;
    m_translator = CreateTranslator(type);
    m_documentType = type;
}

void TVkBase::SetDebugMode(bool on)
{
    // Turning debug mode on always throws; turning it off does nothing.
    if (on)
        throw Error(QStringLiteral("Please compile with symbol VK_DEBUG first"));
}

void TVkBase::Log(TLogLevel level, const QByteArray &text)
{
    if (OnLog && level >= LogLevel)
        OnLog(this, level, text);
}

QByteArray TVkBase::ReplaceFont(const QByteArray &name)
{
    QByteArray result = name;
    // When a handler is set, it alone decides the name, and the ReplaceFonts list is not
    // consulted.
    if (OnReplaceFont) {
        OnReplaceFont(this, result);
        return result;
    }
    // Each entry is checked in order as a prefix of the current result, so a later entry applies
    // to what an earlier one produced. For example, "Arial Black" starts with "Arial" and becomes
    // "Arial,Helvetica,sans-serif".
    for (const QByteArray &entry : ReplaceFonts) {
        const QByteArray entryName = stringListName(entry);
        if (!entryName.isEmpty() && result.startsWith(entryName))
            result = entry.mid(entryName.size() + 1);
    }
    return result;
}

QByteArray TVkBase::ClassAttribute(const QByteArray &element) const
{
    const QByteArray value = stringListValue(ElementClasses, element);
    // An empty value means the attribute is left out entirely, not written empty.
    return value.isEmpty() ? QByteArray() : " class=\"" + quoteAttributeValue(value) + '"';
}

QByteArray TVkBase::StyleAttribute(const QByteArray &element) const
{
    const QByteArray value = stringListValue(ElementStyles, element);
    return value.isEmpty() ? QByteArray() : " style=\"" + quoteAttributeValue(value) + '"';
}

QByteArray TVkBase::LineBreakText() const
{
    return "<br" + ClassAttribute("br") + StyleAttribute("br") + m_translator->GetEmptyElementEnd();
}

}
