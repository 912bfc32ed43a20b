/*
 * Checks end to end that each formatting command of the editor reaches the site as expected. A
 * one-paragraph document is formatted by a single command and written out as RTF by WriteRtf. That
 * RTF is converted by a converter configured as the site build configures it, and the XHTML is
 * compared as text. The helper built parses that output inside a wrapper element, so malformed
 * markup fails the case. It then strips the pretty printing's line starts, so each expected string
 * fits on one line.
 */
#include "richtext/formatting.h"
#include "richtext/rtfwriter.h"

#include "converter/vkmain.h"
#include "site/buildproject.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <functional>

using namespace corvanta;
using namespace corvanta::richtext;

namespace {

// The item text the build makes of the editor's RTF, without the line ends and indentation
// of its pretty printing.
QString built(const QByteArray &rtf)
{
    converter::TKvVelkaroXHTML converter;
    // The converter gets the site build's settings, so its output is what the site shows rather
    // than a bare converter's default.
    site::ConfigureConverter(converter);
    const QString xhtml = QString::fromUtf8(converter.Convert(rtf));
    // The output may have several top-level elements, so it is wrapped in one div before parsing.
    // Reading to the end is what brings any well-formedness error into hasError.
    QXmlStreamReader xml(QStringLiteral("<div>") + xhtml + QStringLiteral("</div>"));
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << '\n' << xhtml.toStdString();
    // Without a multiline option, ^ matches only the string start. So this drops the leading
    // spaces and each CR LF with the spaces after it: "<p>\r\n  Hello" becomes "<p>Hello", while
    // spaces inside a line stay.
    return QString(xhtml).remove(QRegularExpression(QStringLiteral("(^|\r\n) *")));
}

}

// Each command of the editor applied to "world" in "Hello world", then built as the site does.
TEST(RichTextBuild, WhatTheUserFormatsIsWhatTheSiteShows)
{
    struct Case
    {
        const char *command;
        std::function<void(QTextCursor &)> apply;
        QString expected;
    };
    const auto font = [](const char *family, int points) {
        QFont f(QString::fromLatin1(family));
        f.setPointSize(points);
        return f;
    };
    // Color 0x0000c0 holds red in the low byte, which is why the expected CSS colour below is
    // #c00000.
    TStyle heading;
    heading.FontFace = QStringLiteral("DejaVu Serif");
    heading.FontSize = 14;
    heading.Color = 0x0000c0;
    heading.Bold = heading.AlignCenter = true;
    TStyle standard;
    const Case cases[] = {
        {"nothing", [](QTextCursor &) {}, "<p>Hello world</p>"},
        {"bold", [](QTextCursor &c) { ToggleFontStyle(c, TFontStyle::Bold); }, "<p>Hello <b>world</b></p>"},
        {"italic", [](QTextCursor &c) { ToggleFontStyle(c, TFontStyle::Italic); }, "<p>Hello <i>world</i></p>"},
        {"underline", [](QTextCursor &c) { ToggleFontStyle(c, TFontStyle::Underline); },
         "<p>Hello <u>world</u></p>"},
        {"strike-out", [](QTextCursor &c) { ToggleFontStyle(c, TFontStyle::Strikeout); },
         "<p>Hello <strike>world</strike></p>"},
        {"font", [&](QTextCursor &c) { ApplyFont(c, font("DejaVu Serif", 14)); },
         "<p>Hello <span style=\"font-family:'DejaVu Serif';font-size:14pt;\">world</span></p>"},
        {"centred", [](QTextCursor &c) { SetParagraphAlignment(c, Qt::AlignHCenter); },
         "<p align=\"center\">Hello world</p>"},
        {"right", [](QTextCursor &c) { SetParagraphAlignment(c, Qt::AlignRight); },
         "<p align=\"right\">Hello world</p>"},
        {"bullet", [](QTextCursor &c) { SetBulleted(c, true); }, "<ul><li>Hello world</li></ul>"},
        {"hyperlink", [](QTextCursor &c) { MarkHyperlink(c); }, "<p>Hello <a href=\"world\">world</a></p>"},
        {"style", [&](QTextCursor &c) { ApplyStyle(c, heading); },
         "<p align=\"center\">Hello <span style=\"font-family:'DejaVu Serif';color:#c00000;font-size:14pt;\">"
         "<b>world</b></span></p>"},
        {"standard", [&](QTextCursor &c) { ApplyStyle(c, standard); }, "<p>Hello world</p>"},
        {"line break", [](QTextCursor &c) { c.insertText(QString(QChar::LineSeparator)); },
         "<p>Hello <br />world</p>"},
        {"characters", [](QTextCursor &c) { c.insertText(QStringLiteral("Fish & <chips> \u20ac ")); },
         "<p>Hello Fish &amp; &lt;chips&gt; &#8364; world</p>"},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        QFont arial(QStringLiteral("Arial"));
        arial.setPointSize(10);
        document.setDefaultFont(arial);
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("Hello world"));
        // Positions 6 to 11 select "world" in "Hello world": H is 0, the space is 5 and d is 10.
        cursor.setPosition(6);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        // These two commands insert text instead of formatting it, so the selection collapses to
        // position 6 and the insertion lands just before "world".
        if (QByteArray(c.command) == "line break" || QByteArray(c.command) == "characters")
            cursor.setPosition(6);
        c.apply(cursor);
        // Each case starts from a fresh document, so one command's formatting never carries into
        // the next; the command name labels a failing case.
        EXPECT_EQ(built(WriteRtf(document)).toStdString(), c.expected.toStdString()) << c.command;
    }
}
