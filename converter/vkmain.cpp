/*
 * Converts RTF bytes into HTML or plain text. Convert wraps DoConvert so that a raising event
 * handler is logged instead of thrown. DoConvert checks the RTF header and builds the head when
 * the output is wrapped, then appends the foot. ConvertDocument lets the reader fill a TVkWriter
 * document while a TVkOutputWriter writes completed paragraphs through the builder's paragraph
 * sink, and finally writes the rest. BuildHead collects the head lines through the formatter and
 * ends them with the body start tag.
 */
#include "converter/vkmain.h"

#include "converter/vkdom.h"
#include "converter/vkoutput.h"
#include "converter/vkreader.h"
#include "converter/vktranslator.h"

#include <QDateTime>

#include <exception>

namespace corvanta::converter {

namespace {

// Rethrows the stored exception to read its message; anything not derived from std::exception gets
// a fixed text.
QByteArray exceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// Pads to at least two digits, so 7 becomes "07" and 12 stays "12".
QByteArray twoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

}

// If only OnAfterConvert raises, result already holds the output and is still returned; a raise
// before that leaves it empty.
QByteArray TVkMain::Convert(const QByteArray &rtf)
{
    QByteArray result;
    try {
        if (OnBeforeConvert)
            OnBeforeConvert(this);
        result = DoConvert(rtf);
        if (OnAfterConvert)
            OnAfterConvert(this);
    } catch (...) {
        // Only a raising event handler gets here; the build must go on with what there is.
        try {
            // The inner try keeps a failure while logging from leaving Convert.
            Log(logError, exceptionMessage(std::current_exception()));
        } catch (...) {
        }
    }
    return result;
}

QByteArray TVkMain::DoConvert(const QByteArray &rtf)
{
    Log(logDebug, "TCustomVelkaro.DoConvert " + QByteArray::number(int(LogLevel)));
    Aborted = false;
    // The input must start with these exact bytes, so leading whitespace is rejected, and the
    // result is empty even when wrapping is on.
    if (!rtf.startsWith("{\\rtf")) {
        Log(logError, "No RTF header found");
        return QByteArray();
    }
    // The body is written after the head, into one buffer: a page is never copied whole.
    const bool wrap = !ConvertToPlainText && OptionsHead().AddOuterHTML;
    // The head is handed to the output writer so that the body is appended behind it in the same
    // buffer.
    QByteArray result = ConvertDocument(rtf, wrap ? BuildHead() : QByteArray());
    if (wrap) {
        Log(logInfo, "Start wrapping");
        result += BuildFoot();
        Log(logInfo, "End of wrapping");
    }
    return result;
}

QByteArray TVkMain::ConvertDocument(const QByteArray &rtf, const QByteArray &head)
{
    // The writer holds a reference to the builder's document and the sink captures locals by
    // reference, so all of them must live only within this call.
    TVkWriter builder(*this);
    Translator().SetParagraphDefaults("<p" + ClassAttribute("p"),
                                      quoteAttributeValue(stringListValue(ElementStyles, "p")));
    Translator().SetFontSizeScale(FontSizeScale);
    TVkOutputWriter writer(*this, builder.Document(), head);
    // Empty paragraphs become line breaks only for a transitional translator.
    writer.SetEmptyParagraphToBreak(ConvertEmptyParagraphs && Translator().IsTransitional());
    writer.SetEmptyParagraphText("    <p" + ClassAttribute("p") + StyleAttribute("p") + ">\r\n    </p>\r\n");
    writer.SetLineBreakText(LineBreakText());
    writer.SetPlainText(ConvertToPlainText);
    // Paragraphs are written while the input is read; a raising event handler ends the writing and
    // keeps what was written, the reading goes on.
    bool writing = true;
    // Runs one writer step while writing is still on; after the first exception, no later step
    // runs, including the final Write.
    const auto write = [&](void (TVkOutputWriter::*step)()) {
        if (!writing)
            return;
        try {
            (writer.*step)();
        } catch (...) {
            writing = false;
            Log(logError, exceptionMessage(std::current_exception()));
        }
    };
    builder.SetParagraphSink([&] { write(&TVkOutputWriter::WriteCompleted); });
    try {
        TVkReader reader(*this, builder);
        Log(logDebug, "Start conversion");
        reader.Parse(rtf);
        Log(logDebug, "End of conversion");
    } catch (...) {
        Log(logError, exceptionMessage(std::current_exception()));
        // A failed parse returns only the head and drops anything already written; when wrapping,
        // DoConvert still appends the foot.
        return head;
    }
    // Writes the paragraphs that no sink call has written yet.
    write(&TVkOutputWriter::Write);
    return writer.TakeOutput();
}

// The name and content are quoted, but the attribute name is used as given.
QByteArray TVkMain::MetaTag(const QByteArray &attribute, const QByteArray &name, const QByteArray &content) const
{
    return "<meta " + attribute + "=\"" + quoteAttributeValue(name) + "\" content=\"" + quoteAttributeValue(content)
        + '"' + Translator().GetEmptyElementEnd();
}

// For example, font name "Arial", size 0 and an empty colour give "BODY {font-family:Arial; }".
QByteArray TVkMain::BodyRule() const
{
    const TVkOptionsOptimize &optimize = OptionsOptimize();
    QByteArray rule = "BODY {";
    if (!optimize.DefaultFontName.isEmpty())
        rule += "font-family:" + optimize.DefaultFontName + ';';
    if (optimize.DefaultFontSize > 0)
        rule += Translator().GetFontSizeStyle(optimize.DefaultFontSize);
    if (!optimize.DefaultFontColor.isEmpty())
        rule += "color:" + optimize.DefaultFontColor + ';';
    return rule + " }";
}

QByteArray TVkMain::BuildHead()
{
    TVkFormatter &f = Formatter();
    TCustomTranslator &dialect = Translator();
    const TVkOptionsHead &head = OptionsHead();
    // The level starts at 0 and the formatter's line end is cleared, because the lines get their
    // "\r\n" when they are joined at the end.
    f.SetLevel(0);
    f.SetLineEnd(QByteArray());
    QByteArrayList lines;
    if (IncludeXMLDeclaration && dialect.UsesXmlLang())
        lines << f.FormatLine("<?xml version=\"1.0\"?>");
    if (IncludeDocType || dialect.DocTypeRequired())
        lines << f.FormatLine(dialect.GetDocType());
    lines << f.FormatLine(dialect.GetHtmlElement());
    lines << f.IndentLine("<head>") << f.IndentLine("<title>") << f.IndentLine(head.DocumentTitle)
          << f.OutdentLine("</title>");
    const auto meta = [&](const QByteArray &attribute, const QByteArray &name, const QByteArray &content) {
        if (!content.isEmpty())
            lines << f.FormatLine(MetaTag(attribute, name, content));
    };
    meta("http-equiv", "content-type", head.MetaContentType);
    meta("name", "author", head.MetaAuthor);
    if (head.MetaOptions.contains(moMetaDate)) {
        // The time is taken in UTC, which is why the offset is written as a fixed +00:00.
        const QDateTime now = head.DateClock.utcNow().toUTC();
        const QDate d = now.date();
        const QTime t = now.time();
        meta("name", "date", QByteArray::number(d.year()) + '-' + twoDigits(d.month()) + '-' + twoDigits(d.day())
                 + 'T' + twoDigits(t.hour()) + ':' + twoDigits(t.minute()) + ':' + twoDigits(t.second())
                 + "+00:00");
    }
    meta("name", "description", head.MetaDescription);
    if (head.MetaOptions.contains(moMetaGenerator))
        meta("name", "generator", ClassName() + ' ' + Version());
    meta("name", "keywords", head.MetaKeywords);
    // Each entry's name is taken from the entry, then its value is looked up by that name in the
    // same list.
    for (const QByteArray &entry : head.MetaTags) {
        const QByteArray name = stringListName(entry);
        meta("name", name, stringListValue(head.MetaTags, name));
    }
    for (const QByteArray &line : head.HeadTags)
        lines << f.FormatLine(line);
    if (!head.StyleSheetLink.isEmpty())
        lines << f.FormatLine("<link rel=\"stylesheet\" type=\"text/css\" href=\""
                              + quoteAttributeValue(head.StyleSheetLink) + '"' + dialect.GetEmptyElementEnd());
    const TVkOptionsOptimize &optimize = OptionsOptimize();
    // The style block is written only when the dialect supports a style element, even if style
    // sheet lines or the default font rule were requested.
    if ((!head.StyleSheetInclude.isEmpty() || optimize.IncludeDefaultFontStyle) && dialect.IsElementSupported("style")) {
        lines << f.FormatLine("<style type=\"text/css\">") << f.FormatLine("<!--");
        f.SetLevel(f.GetLevel() + 1);
        if (optimize.IncludeDefaultFontStyle)
            lines << f.FormatLine(BodyRule());
        for (const QByteArray &line : head.StyleSheetInclude)
            lines << f.FormatLine(line);
        lines << f.IndentLine("-->");
        f.SetLevel(f.GetLevel() - 1);
        lines << f.OutdentLine("</style>");
    }
    lines << f.OutdentLine("</head>");
    // The lang attribute is added only when language conversion is on and a default language is
    // set.
    const QByteArray lang = ConvertLanguage && !DefaultLanguage.isEmpty() ? dialect.GetLangAttribute(DefaultLanguage)
                                                                          : QByteArray();
    lines << f.FormatLine("<body" + lang + '>');
    // Each collected line gets "\r\n", so the head ends with the body start tag followed by a line
    // break.
    QByteArray result;
    for (const QByteArray &line : lines)
        result += line + "\r\n";
    return result;
}

}
