/*
 * Reads and changes the character, paragraph and list formatting at a QTextCursor, and converts
 * between that formatting and a TStyle record. Every query takes its character format from
 * SelectionCharFormat, which reads the first selected character. Every change builds a partial
 * format and merges it, so properties it does not set stay as they were. ApplyStyle writes a
 * TStyle onto the selection and StyleOfSelection reads one back from the same properties.
 */
#include "richtext/formatting.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace corvanta::richtext {

namespace {

void setFontStyle(QTextCharFormat &format, TFontStyle style, bool on)
{
    switch (style) {
    // Turning bold off sets Normal weight explicitly, so a merged format removes existing bold
    // rather than leaving it alone.
    case TFontStyle::Bold: format.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case TFontStyle::Italic: format.setFontItalic(on); break;
    case TFontStyle::Underline: format.setFontUnderline(on); break;
    case TFontStyle::Strikeout: format.setFontStrikeOut(on); break;
    }
}

QString familyOf(const QTextCharFormat &format, const QFont &defaultFont)
{
    const QStringList families = format.fontFamilies().toStringList();
    // An unset or empty first family falls back to the document's default family.
    return families.isEmpty() || families.first().isEmpty() ? defaultFont.family() : families.first();
}

qreal pointSizeOf(const QTextCharFormat &format, const QFont &defaultFont)
{
    return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultFont.pointSizeF();
}

// Every block the selection touches (the cursor's block without a selection).
template<typename Visit>
void forEachSelectedBlock(const QTextCursor &cursor, Visit visit)
{
    const QTextDocument *document = cursor.document();
    // The block holding the selection end is visited too; the validity check stops the walk if it
    // runs past the document's end.
    QTextBlock block = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (;; block = block.next()) {
        visit(block);
        if (block == last || !block.isValid())
            break;
    }
}

}

QTextCharFormat SelectionCharFormat(const QTextCursor &cursor)
{
    if (!cursor.hasSelection())
        return cursor.charFormat();
    // A cursor's charFormat is that of the character before its position, so start + 1 reads the
    // first selected character rather than the one before the selection.
    QTextCursor first(cursor.document());
    first.setPosition(cursor.selectionStart() + 1);
    return first.charFormat();
}

bool HasFontStyle(const QTextCharFormat &format, TFontStyle style)
{
    switch (style) {
    // Any weight above Medium counts as bold, so DemiBold text reads as bold.
    case TFontStyle::Bold: return format.fontWeight() > QFont::Medium;
    case TFontStyle::Italic: return format.fontItalic();
    case TFontStyle::Underline: return format.fontUnderline();
    case TFontStyle::Strikeout: return format.fontStrikeOut();
    }
    return false;
}

void ToggleFontStyle(QTextCursor &cursor, TFontStyle style)
{
    QTextCharFormat change;
    // The toggle follows the first selected character: if it is bold, the whole selection becomes
    // non-bold, even where other characters were not bold.
    setFontStyle(change, style, !HasFontStyle(SelectionCharFormat(cursor), style));
    cursor.mergeCharFormat(change);
}

Qt::Alignment ParagraphAlignment(const QTextCursor &cursor)
{
    // Vertical flags are masked off; Left, Leading, no alignment and any other value are all
    // reported as AlignLeft.
    const Qt::Alignment a = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (a == Qt::AlignHCenter || a == Qt::AlignRight || a == Qt::AlignJustify)
        return a;
    return Qt::AlignLeft;
}

void SetParagraphAlignment(QTextCursor &cursor, Qt::Alignment alignment)
{
    QTextBlockFormat change;
    change.setAlignment(alignment);
    cursor.mergeBlockFormat(change);
}

bool IsBulleted(const QTextCursor &cursor)
{
    return cursor.currentList() != nullptr;
}

void SetBulleted(QTextCursor &cursor, bool on)
{
    cursor.beginEditBlock();
    if (on) {
        // A block already in a list is left in it; the list style is not changed to a disc.
        if (!cursor.currentList())
            cursor.createList(QTextListFormat::ListDisc);
    } else {
        forEachSelectedBlock(cursor, [](const QTextBlock &block) {
            if (QTextList *list = block.textList()) {
                list->remove(block);
                // Removing a block from its list keeps the list's indent on the block, so the
                // indent is reset to 0 afterwards.
                QTextBlockFormat format = block.blockFormat();
                format.setIndent(0);
                QTextCursor(block).setBlockFormat(format);
            }
        });
    }
    cursor.endEditBlock();
}

void MarkHyperlink(QTextCursor &cursor)
{
    QTextCharFormat change;
    change.setForeground(QColor(0, 0, 255));
    change.setFontUnderline(true);
    cursor.mergeCharFormat(change);
}

QFont SelectionFont(const QTextCursor &cursor)
{
    const QTextCharFormat format = SelectionCharFormat(cursor);
    const QFont defaultFont = cursor.document()->defaultFont();
    QFont font(familyOf(format, defaultFont));
    font.setPointSizeF(pointSizeOf(format, defaultFont));
    font.setBold(HasFontStyle(format, TFontStyle::Bold));
    font.setItalic(format.fontItalic());
    font.setUnderline(format.fontUnderline());
    font.setStrikeOut(format.fontStrikeOut());
    return font;
}

void ApplyFont(QTextCursor &cursor, const QFont &font)
{
    QTextCharFormat change;
    change.setFontFamilies(QStringList{font.family()});
    change.setFontPointSize(font.pointSizeF());
    setFontStyle(change, TFontStyle::Bold, font.bold());
    change.setFontItalic(font.italic());
    change.setFontUnderline(font.underline());
    change.setFontStrikeOut(font.strikeOut());
    cursor.mergeCharFormat(change);
}

void ApplyStyle(QTextCursor &cursor, const TStyle &style)
{
    cursor.beginEditBlock();
    QTextCharFormat change;
    change.setFontFamilies(QStringList{style.FontFace});
    change.setFontPointSize(style.FontSize);
    // Color packs red in the low byte, green in the next and blue in the third; 0x102030 gives red
    // 0x30, green 0x20, blue 0x10. A negative value means no explicit colour.
    if (style.Color >= 0)
        change.setForeground(QColor(style.Color & 0xff, (style.Color >> 8) & 0xff, (style.Color >> 16) & 0xff));
    else
        change.setForeground(QBrush()); // no brush: the palette's text colour
    setFontStyle(change, TFontStyle::Bold, style.Bold);
    setFontStyle(change, TFontStyle::Italic, style.Italic);
    setFontStyle(change, TFontStyle::Underline, style.Underline);
    setFontStyle(change, TFontStyle::Strikeout, style.Strikeout);
    cursor.mergeCharFormat(change);
    // Alignment changes only when a flag is set, and the first set flag wins; with none set, the
    // paragraphs keep their alignment.
    if (style.AlignLeft)
        SetParagraphAlignment(cursor, Qt::AlignLeft);
    else if (style.AlignCenter)
        SetParagraphAlignment(cursor, Qt::AlignHCenter);
    else if (style.AlignRight)
        SetParagraphAlignment(cursor, Qt::AlignRight);
    // Bullet is always applied, so a style without it takes the selected blocks out of their
    // lists.
    SetBulleted(cursor, style.Bullet);
    cursor.endEditBlock();
}

TStyle StyleOfSelection(const QTextCursor &cursor, const QString &name)
{
    const QTextCharFormat format = SelectionCharFormat(cursor);
    const QFont defaultFont = cursor.document()->defaultFont();
    TStyle style;
    style.StyleName = name;
    style.FontFace = familyOf(format, defaultFont);
    style.FontSize = qRound(pointSizeOf(format, defaultFont));
    // A foreground with no brush, as ApplyStyle writes for a negative Color, is stored as
    // clWindowText.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        const QColor c = format.foreground().color();
        style.Color = c.red() | c.green() << 8 | c.blue() << 16;
    } else {
        style.Color = clWindowText;
    }
    style.Bold = HasFontStyle(format, TFontStyle::Bold);
    style.Italic = format.fontItalic();
    style.Underline = format.fontUnderline();
    style.Strikeout = format.fontStrikeOut();
    const Qt::Alignment alignment = ParagraphAlignment(cursor);
    // A justified paragraph leaves all three alignment flags false.
    style.AlignLeft = alignment == Qt::AlignLeft;
    style.AlignCenter = alignment == Qt::AlignHCenter;
    style.AlignRight = alignment == Qt::AlignRight;
    // Bullet reflects only the block the cursor's position is in, not the whole selection.
    style.Bullet = IsBulleted(cursor);
    return style;
}

}
