#pragma once

#include "converter/vkbase.h"
#include "converter/vkdom.h"

#include <QByteArray>

namespace corvanta::converter {

// Walks the document tree after parsing and writes the body: HTML paragraphs and lists, or plain text.
class TVkOutputWriter
{
public:
    // The output starts with head.
    TVkOutputWriter(TVkBase &component, TSimpleDomDocument &document, const QByteArray &head = QByteArray());

    TSimpleDomDocument &GetDocument() { return *m_document; }
    void SetDocument(TSimpleDomDocument &document) { m_document = &document; }
    void SetPlainText(bool on) { m_plainText = on; }
    void SetEmptyParagraphText(const QByteArray &text) { m_emptyParagraphText = text; }
    void SetLineBreakText(const QByteArray &text) { m_lineBreakText = text; }
    void SetEmptyParagraphToBreak(bool on) { m_emptyParagraphToBreak = on; }
    // Writes the paragraphs that later input can no longer change and lets go of them, so that
    // memory stays near the output's size; called while the document is being read.
    void WriteCompleted();
    // Writes the rest of the document; each line is followed by CR LF. What was written stays in
    // Output() when a step raises.
    void Write();
    const QByteArray &Output() const { return m_output; }
    QByteArray TakeOutput() { return std::move(m_output); }

private:
    void WriteHtml();
    void WritePlainText(int count);
    void Encode(int i);
    // Writes the first count paragraphs and removes them from the document.
    void WriteParagraphs(int count);
    QByteArray ListOpen(int index) const;
    QByteArray ListClose(int index) const;

    TVkBase &m_component;
    TSimpleDomDocument *m_document;
    QByteArray m_emptyParagraphText;
    QByteArray m_lineBreakText;
    bool m_emptyParagraphToBreak = false;
    bool m_plainText = false;
    QByteArray m_output;
    const QByteArray m_paragraphEnd;
    // The encoded bodies of the paragraphs not yet written, one after the other in one buffer that
    // is used again and again, and where each ends; and whether each is written as a list entry.
    QByteArrayView Body(int i) const;
    QByteArray m_bodyText;
    std::vector<qsizetype> m_bodyEnds;
    std::vector<char> m_listEntry;
    // The last of them with text, -1 for none.
    int m_lastWithText = -1;
    // The last paragraph already written and removed.
    bool m_previousListEntry = false;
    bool m_previousBulleted = false;
    // The start tag of the last paragraph, for the paragraph properties it was made of.
    QByteArray m_start;
    TParagraphProperties m_startProperties;
    bool m_hasStart = false;
};

}
