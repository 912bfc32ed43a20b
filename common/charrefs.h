#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace corvanta {

// Whether the characters that are markup in HTML and XML (" & < >) are written as entities.
enum class Markup { Keep, Escape };

// Appends text as ASCII: every character above 127 becomes one decimal reference per code
// point ("&#233;", "&#128512;" for an emoji, never two references for a surrogate pair); a lone
// half of a pair, which is no character, becomes "&#65533;".
void AppendCharacterReferences(QByteArray &out, QStringView text, Markup markup);

QByteArray EncodeCharacterReferences(QStringView text, Markup markup);

// The same as text, for callers that go on working in QString.
QString EncodeNonAscii(QStringView text);

}
