/*
 * Declares the translator hierarchy behind the output dialects. TCustomTranslator holds what every
 * dialect shares: paragraph defaults, the font size scale, the lang and style helpers, and the run
 * markup cache. Subclasses answer the dialect questions, such as the doctype, the html element,
 * how empty elements end, the run tags and which elements and attributes are allowed.
 * THTMLTranslator and TXHTMLTranslator split by syntax. XHTML 1.1, 2.0 and Mobile then refine the
 * classes they derive from, and CreateTranslator chooses one.
 */
#pragma once

#include "converter/vkbase.h"
#include "converter/vkdom.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

namespace corvanta::converter {

// The markup around a run's text: open + text + close.
struct TRunMarkup
{
    // Open lists the tags outermost first and Close innermost first, so Open + text + Close nests.
    QByteArray Open;
    QByteArray Close;
};

// Everything that differs between the output document types.
class TCustomTranslator
{
public:
    virtual ~TCustomTranslator() = default;

    // Escapes the whole text with character references.
    QByteArray EncodeText(const QString &text) const;
    virtual QByteArray GetHtmlElement() const = 0;
    // It returns ">" for HTML and " />" for XHTML.
    virtual QByteArray GetEmptyElementEnd() const = 0;
    // Returns a new array holding the already encoded text wrapped in the run's markup.
    QByteArray FormatRun(const QByteArray &text, const TCharacterProperties &p) const;
    // Appends the run's text, already encoded, with its markup.
    void AppendRun(QByteArray &out, QByteArrayView encoded, const TCharacterProperties &p) const;
    // Appends the run's text, encoded here, with its markup.
    void AppendRunText(QByteArray &out, QStringView text, const TCharacterProperties &p) const;
    virtual QByteArray GetDocType() const = 0;
    virtual QByteArray GetDocumentTypeName() const = 0;
    // Returns the indented start tag, followed by CRLF and the indent of the text.
    virtual QByteArray GetParagraphStart(const TParagraphProperties &p) const = 0;
    // The defaults allow everything. Strict dialects refuse br, and Basic refuses style.
    virtual bool IsElementSupported(const QByteArray &element) const;
    virtual bool IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const;
    // When true, RunMarkupWithSpan writes b, i, u, strike, sub and sup tags instead of CSS.
    virtual bool IsTransitional() const = 0;
    virtual bool UsesXmlLang() const = 0;
    // Only XHTML 1.1 returns true here, and XHTML 2.0 inherits it.
    virtual bool DocTypeRequired() const { return false; }

    QByteArray GetLangAttribute(const QByteArray &code) const;
    QByteArray GetFontSizeStyle(int size) const;
    // Six spaces, two deeper than the four-space paragraph tag.
    QByteArray GetIndent() const { return "      "; }
    QByteArray GetParagraphTag(const QByteArray &style, const QByteArray &alignmentAttribute) const;
    QByteArray GetStyleAttribute(const QByteArray &style) const;
    void SetFontSizeScale(TFontSizeScale scale);
    void SetParagraphDefaults(const QByteArray &startTag, const QByteArray &baseStyle);

    static QByteArray GetParagraphStyle(const TParagraphProperties &p);

protected:
    // Results are cached by CachedRunMarkup, keyed by the properties alone.
    virtual TRunMarkup RunMarkup(const TCharacterProperties &p) const = 0;
    // Run markup shared by the dialects that write spans.
    TRunMarkup RunMarkupWithSpan(const TCharacterProperties &p) const;

private:
    const TRunMarkup &CachedRunMarkup(const TCharacterProperties &p) const;

    // The tag has no closing '>' so attributes can follow it.
    QByteArray m_paragraphStartTag = "<p";
    // It goes in front of each paragraph's own declarations.
    QByteArray m_paragraphBaseStyle;
    TFontSizeScale m_fontSizeScale = fsPoint;
    // Documents mostly go back and forth between a few looks; the markup of the last few is kept.
    struct TCachedMarkup
    {
        TCharacterProperties Properties;
        TRunMarkup Markup;
    };
    // Eight slots, mutable so that const run methods can fill them.
    mutable std::array<TCachedMarkup, 8> m_cache;
    // Number of slots holding markup; it grows to eight and stays there.
    mutable size_t m_cacheSize = 0;
    // Slot the next miss overwrites, cycling round the array.
    mutable size_t m_cacheNext = 0;
};

class THTMLTranslator : public TCustomTranslator
{
public:
    QByteArray GetHtmlElement() const override { return "<html>"; }
    QByteArray GetEmptyElementEnd() const override { return ">"; }
    // HTML dialects wrap runs in spans, or in presentational tags when transitional.
    TRunMarkup RunMarkup(const TCharacterProperties &p) const override { return RunMarkupWithSpan(p); }
    bool UsesXmlLang() const override { return false; }
};

class THTML401TransitionalTranslator : public THTMLTranslator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "HTML 4.01 Transitional"; }
    QByteArray GetParagraphStart(const TParagraphProperties &p) const override;
    bool IsTransitional() const override { return true; }
};

class THTML401StrictTranslator : public THTMLTranslator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "HTML 4.01 Strict"; }
    QByteArray GetParagraphStart(const TParagraphProperties &p) const override;
    bool IsElementSupported(const QByteArray &element) const override;
    bool IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const override;
    bool IsTransitional() const override { return false; }
};

class TXHTMLTranslator : public TCustomTranslator
{
public:
    QByteArray GetHtmlElement() const override;
    QByteArray GetEmptyElementEnd() const override { return " />"; }
    TRunMarkup RunMarkup(const TCharacterProperties &p) const override { return RunMarkupWithSpan(p); }
    bool UsesXmlLang() const override { return true; }
};

class TXHTML10TransitionalTranslator : public TXHTMLTranslator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "XHTML 1.0 Transitional"; }
    QByteArray GetParagraphStart(const TParagraphProperties &p) const override;
    bool IsTransitional() const override { return true; }
};

class TXHTML10StrictTranslator : public TXHTMLTranslator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "XHTML 1.0 Strict"; }
    QByteArray GetParagraphStart(const TParagraphProperties &p) const override;
    bool IsElementSupported(const QByteArray &element) const override;
    bool IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const override;
    bool IsTransitional() const override { return false; }
};

// Inherits the strict paragraphs and element rules, adds the lang restriction and requires a
// doctype.
class TXHTML11Translator : public TXHTML10StrictTranslator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "XHTML 1.1"; }
    bool IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const override;
    bool DocTypeRequired() const override { return true; }
};

// Inherits every XHTML 1.1 rule and changes only the doctype and the namespaced html element.
class TXHTML20Translator : public TXHTML11Translator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "XHTML 2.0"; }
    QByteArray GetHtmlElement() const override;
};

class TXHTMLBasic10Translator : public TXHTMLTranslator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "XHTML Basic 1.0"; }
    // Writes strong and em only, with no span.
    TRunMarkup RunMarkup(const TCharacterProperties &p) const override;
    QByteArray GetParagraphStart(const TParagraphProperties &p) const override;
    bool IsElementSupported(const QByteArray &element) const override;
    bool IsAttributeSupported(const QByteArray &element, const QByteArray &attribute) const override;
    bool IsTransitional() const override { return false; }
};

class TXHTMLMobileProfile10Translator : public TXHTMLBasic10Translator
{
public:
    QByteArray GetDocType() const override;
    QByteArray GetDocumentTypeName() const override { return "XHTML Mobile 1.0"; }
    // Allows every element, including the style element that Basic refuses.
    bool IsElementSupported(const QByteArray &) const override { return true; }
};

// Returns a new translator owned by the caller; unlisted types fall back to XHTML 1.0 Strict.
std::unique_ptr<TCustomTranslator> CreateTranslator(TDocumentType type);

}
