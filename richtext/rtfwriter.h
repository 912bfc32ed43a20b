#pragma once

#include <QByteArray>

class QTextDocument;

namespace corvanta::richtext {

// The document as RTF in the form a rich edit control writes: a font table of the fonts used,
// a colour table with an empty first entry, one group per run of equal formatting, \uN? for
// every character above 127, bulleted paragraphs with \pn...\pnlvlblt and no \par after the
// last paragraph. Font family names are written as the user chose them.
QByteArray WriteRtf(const QTextDocument &document);

}
