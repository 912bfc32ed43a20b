/*
 * Builds a two-language context menu for rich text edits from a fixed table and sets it up again
 * for its target each time it opens. Each row of the table gives an action's object name, its
 * English and German captions, its kind and an optional handler. The constructor creates the
 * actions in table order, groups the alignment radios and collects the formatting span into
 * m_formatting. Open records the target edit and shows the menu; aboutToShow then runs
 * PrepareItems, which enables, hides and checks the items from the edit's state, and the handlers
 * act on m_target when triggered. The font item asks IRichTextDialogs for a font.
 */
#include "app/richtext/kvjclrichpopup.h"

#include "app/richtext/kvjcldbriched.h"

#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace corvanta::app {

namespace {

using richtext::TFontStyle;

// Separator rows become separators, Check and Radio rows checkable actions, and Command rows plain
// actions.
enum class Kind { Separator, Command, Check, Radio };

// name is the object name that Item() searches for, so among real items it must be unique.
struct ItemDef
{
    const char *name;
    const char *english;
    const char *german;
    Kind kind;
    void (*run)(QTextEdit *edit); // nullptr: handled by the menu itself
};

// Alignment goes through FormatSelection, so the record enters editing first.
void align(QTextEdit *edit, Qt::Alignment alignment)
{
    FormatSelection(edit, [alignment](QTextCursor &c) { richtext::SetParagraphAlignment(c, alignment); });
}

// The menu's items in order; the part from "font" to "bullet" is formatting.
const ItemDef Items[] = {
    {"undo", "Undo", "Rückgängig", Kind::Command, [](QTextEdit *e) { e->undo(); }},
    {"", "", "", Kind::Separator, nullptr},
    {"cut", "Cut", "Ausschneiden", Kind::Command, [](QTextEdit *e) { e->cut(); }},
    {"copy", "Copy", "Kopieren", Kind::Command, [](QTextEdit *e) { e->copy(); }},
    {"paste", "Paste", "Einfügen", Kind::Command, [](QTextEdit *e) { e->paste(); }},
    {"delete", "Delete", "Löschen", Kind::Command, [](QTextEdit *e) { e->textCursor().removeSelectedText(); }},
    {"selectAll", "Select all", "Alles markieren", Kind::Command, [](QTextEdit *e) { e->selectAll(); }},
    {"", "", "", Kind::Separator, nullptr},
    {"font", "Font...", "Schriftart...", Kind::Command, nullptr},
    {"", "", "", Kind::Separator, nullptr},
    {"bold", "Bold", "Fett", Kind::Check, [](QTextEdit *e) { ToggleFontStyle(e, TFontStyle::Bold); }},
    {"underlined", "Underlined", "Unterstrichen", Kind::Check,
     [](QTextEdit *e) { ToggleFontStyle(e, TFontStyle::Underline); }},
    {"italic", "Italic", "Kursiv", Kind::Check, [](QTextEdit *e) { ToggleFontStyle(e, TFontStyle::Italic); }},
    {"", "", "", Kind::Separator, nullptr},
    {"alignLeft", "Align left", "Linksbündig", Kind::Radio, [](QTextEdit *e) { align(e, Qt::AlignLeft); }},
    {"centered", "Centered", "Zentriert", Kind::Radio, [](QTextEdit *e) { align(e, Qt::AlignHCenter); }},
    {"alignRight", "Align Right", "Rechtsbündig", Kind::Radio, [](QTextEdit *e) { align(e, Qt::AlignRight); }},
    {"", "", "", Kind::Separator, nullptr},
    {"bullet", "Bullet", "Aufzählung", Kind::Check,
     [](QTextEdit *e) { FormatSelection(e, [](QTextCursor &c) { richtext::SetBulleted(c, !richtext::IsBulleted(c)); }); }},
    {"hyperlink", "Hyperlink", "Hyperlink", Kind::Command,
     [](QTextEdit *e) { FormatSelection(e, [](QTextCursor &c) { richtext::MarkHyperlink(c); }); }},
};

}

TKvJclRichPopUpMenu::TKvJclRichPopUpMenu(TLanguage language, QWidget *parent) : QMenu(parent), m_language(language)
{
    setToolTipsVisible(true);
    // Only the three Radio rows join this group.
    auto *alignment = new QActionGroup(this);
    alignment->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional); // justified: none
    // Collecting starts at the row named font and stops after the row named bullet, both included,
    // so the separators between them are hidden and shown with the formatting items.
    bool inFormatting = false;
    for (const ItemDef &def : Items) {
        const QString name = QString::fromLatin1(def.name);
        QAction *action = nullptr;
        if (def.kind == Kind::Separator) {
            action = addSeparator();
        } else {
            // Captions are UTF-8 literals; any language other than German gets the English ones.
            action = addAction(QString::fromUtf8(language == TLanguage::roGerman ? def.german : def.english));
            action->setObjectName(name);
            action->setCheckable(def.kind != Kind::Command);
            if (def.kind == Kind::Radio)
                alignment->addAction(action);
            // Font is the one item with a null handler; it is connected on its own below.
            if (def.run)
                connect(action, &QAction::triggered, this, [this, run = def.run] {
                    if (m_target)
                        run(m_target);
                });
        }
        if (name == QLatin1String("font"))
            inFormatting = true;
        if (inFormatting)
            m_formatting.append(action);
        if (name == QLatin1String("bullet"))
            inFormatting = false;
    }
    // Left is checked at first, before any PrepareItems sets it from a paragraph.
    Item(QStringLiteral("alignLeft"))->setChecked(true);
    connect(Item(QStringLiteral("font")), &QAction::triggered, this, &TKvJclRichPopUpMenu::chooseFont);
    Item(QStringLiteral("hyperlink"))
        ->setToolTip(QStringLiteral("Blue and underlined. When the selected text is the name of another item "
                                    "of the project, the build links it to that item."));
    // Runs before every showing, so the items match the target's current state; without a target
    // they keep their last state.
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (m_target)
            PrepareItems(m_target);
    });
}

QAction *TKvJclRichPopUpMenu::Item(const QString &name) const
{
    // Looks only among direct children and returns nullptr for an unknown name, so each name
    // passed here must be one of those in Items.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TKvJclRichPopUpMenu::Open(QTextEdit *target, const QPoint &globalPos)
{
    // m_target stays set after the menu closes.
    m_target = target;
    popup(globalPos);
}

void TKvJclRichPopUpMenu::PrepareItems(QTextEdit *target)
{
    m_target = target;
    const bool editable = !target->isReadOnly();
    // Opening the menu on an editable edit starts editing its record even if no item is chosen.
    if (editable)
        EnsureEditing(target);
    // A plain-text edit that is editable shows the formatting items, but greyed out.
    const bool formatting = editable && target->acceptRichText();
    for (QAction *action : std::as_const(m_formatting)) {
        action->setVisible(editable);
        action->setEnabled(formatting);
    }
    // Font also needs dialogs to ask with.
    Item(QStringLiteral("font"))->setEnabled(formatting && m_dialogs);
    // Marking a link changes the text, which a read-only edit must not allow.
    Item(QStringLiteral("hyperlink"))->setEnabled(editable);

    const QTextCursor cursor = target->textCursor();
    const bool selection = cursor.hasSelection();
    // mimeData may be null, hence the check below.
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    Item(QStringLiteral("undo"))->setEnabled(editable && target->document()->isUndoAvailable());
    Item(QStringLiteral("cut"))->setEnabled(editable && selection);
    Item(QStringLiteral("delete"))->setEnabled(editable && selection);
    Item(QStringLiteral("copy"))->setEnabled(selection);
    Item(QStringLiteral("paste"))->setEnabled(editable && clipboard && clipboard->hasText());
    // characterCount includes the document's final paragraph separator, hence the -1; for the text
    // "abc" the count is 4, so Select all stays enabled unless all 3 characters are selected.
    Item(QStringLiteral("selectAll"))
        ->setEnabled(cursor.selectionEnd() - cursor.selectionStart() < target->document()->characterCount() - 1);

    // The check marks come from the selection's character format and from the alignment of the
    // cursor's paragraph.
    const QTextCharFormat format = richtext::SelectionCharFormat(cursor);
    Item(QStringLiteral("bold"))->setChecked(richtext::HasFontStyle(format, TFontStyle::Bold));
    Item(QStringLiteral("underlined"))->setChecked(richtext::HasFontStyle(format, TFontStyle::Underline));
    Item(QStringLiteral("italic"))->setChecked(richtext::HasFontStyle(format, TFontStyle::Italic));
    const Qt::Alignment alignment = richtext::ParagraphAlignment(cursor);
    // An alignment that matches none of the three, such as justified, leaves all three unchecked.
    Item(QStringLiteral("alignLeft"))->setChecked(alignment == Qt::AlignLeft);
    Item(QStringLiteral("centered"))->setChecked(alignment == Qt::AlignHCenter);
    Item(QStringLiteral("alignRight"))->setChecked(alignment == Qt::AlignRight);
    Item(QStringLiteral("bullet"))->setChecked(richtext::IsBulleted(cursor));
}

void TKvJclRichPopUpMenu::chooseFont()
{
    if (!m_target || !m_dialogs)
        return;
    // The dialog starts from the selection's font; a cancelled dialog returns no value and nothing
    // changes.
    const std::optional<QFont> font =
        m_dialogs->font(QStringLiteral("Font"), richtext::SelectionFont(m_target->textCursor()));
    if (font)
        FormatSelection(m_target, [&font](QTextCursor &c) { richtext::ApplyFont(c, *font); });
}

}
