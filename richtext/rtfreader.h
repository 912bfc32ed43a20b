#pragma once

#include <QStringView>

class QTextDocument;

namespace corvanta::richtext {

// A stored text is RTF when it begins with "{\rtf", the build's rule.
bool IsRtf(QStringView text);

// Replaces the document's content by the text: RTF with its formatting, anything else as
// plain text in the document's default font.
void ReadText(QTextDocument &document, const QString &text);

}
