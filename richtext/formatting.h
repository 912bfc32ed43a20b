#pragma once

#include "richtext/styles.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>

namespace corvanta::richtext {

enum class TFontStyle { Bold, Italic, Underline, Strikeout };

// The character format the selection shows: its first character's, or the one typing uses.
QTextCharFormat SelectionCharFormat(const QTextCursor &cursor);
bool HasFontStyle(const QTextCharFormat &format, TFontStyle style);
// Removes the style when the selection has it, else adds it.
void ToggleFontStyle(QTextCursor &cursor, TFontStyle style);

// Left, centre or right (justified text reads as none of them).
Qt::Alignment ParagraphAlignment(const QTextCursor &cursor);
void SetParagraphAlignment(QTextCursor &cursor, Qt::Alignment alignment);
bool IsBulleted(const QTextCursor &cursor);
// Makes the selected paragraphs bulleted, or plain paragraphs again.
void SetBulleted(QTextCursor &cursor, bool on);

// Pure blue and underlined; the build links the text when it is another item's name.
void MarkHyperlink(QTextCursor &cursor);
// The font of the selection, for the font dialog, and applying what the user chose.
QFont SelectionFont(const QTextCursor &cursor);
void ApplyFont(QTextCursor &cursor, const QFont &font);

// Formats the selection as the style says, in one undo step: font, size, colour (a system
// colour becomes the automatic colour), the four styles, the alignment when the style has
// one, and the bullet.
void ApplyStyle(QTextCursor &cursor, const TStyle &style);
// The selection's formatting as a style of that name.
TStyle StyleOfSelection(const QTextCursor &cursor, const QString &name);

}
