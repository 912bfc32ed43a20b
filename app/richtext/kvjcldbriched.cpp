/*
 * Binds a rich text editor to a record and wraps it in a panel with a formatting bar. TDbRichEdit
 * loads a text without leaving an undo step or a modified flag, and each later change to its
 * document first puts the bound record into editing through EnsureEditing. FormatSelection does
 * the same before each button, menu or style change runs on the cursor. TKvUniStyleCombo reads and
 * writes named styles in a styles file resolved beside the default one, and the button bar sends
 * its buttons to the edit given to SetRichEdit. TKvJclDbRichEdit stacks bar, spacer and edit,
 * opens the popup menu on a right-click and, with auto-hide on, shows the bar only while the focus
 * is inside the panel.
 */
#include "app/richtext/kvjcldbriched.h"

#include "app/richtext/kvjclrichpopup.h"
#include "richtext/rtfreader.h"
#include "richtext/rtfwriter.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

// Height of the bar, and also the width and height of each square button in it.
constexpr int BarHeight = 21;
// Fixed gap between bar and text; it is shown and hidden together with the bar.
constexpr int SpacerHeight = 3;

}

TDbRichEdit::TDbRichEdit(QWidget *parent) : QTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont standard(QStringLiteral("Arial"));
    standard.setPointSize(10);
    setFont(standard); // the document's default font follows the widget's
    // m_loading is true only inside LoadText, so showing a record's text does not put that record
    // into editing.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_loading)
            EnsureEditing(this); // typing, pasting and formatting all edit the record
    });
    // modificationChanged fires only when the modified flag flips: true on the first change after
    // a load, false when LoadText resets the flag.
    connect(document(), &QTextDocument::modificationChanged, this, &TDbRichEdit::textChangedByUser);
}

void TDbRichEdit::LoadText(const QString &text)
{
    m_loading = true;
    // Kept as given, so that Text() can hand back exactly the stored string rather than a new
    // encoding of the document.
    m_loaded = text;
    document()->setUndoRedoEnabled(false); // also empties the undo stack: undo never crosses a load
    richtext::ReadText(*document(), text);
    document()->setUndoRedoEnabled(true);
    // Comes after the read, so the load never counts as a user change, and before m_loading is
    // cleared.
    document()->setModified(false);
    m_loading = false;
}

QString TDbRichEdit::Text() const
{
    if (!TextChangedByUser())
        return m_loaded;
    // Encodes the whole document as RTF again; fromLatin1 turns each byte of the output into one
    // character.
    return QString::fromLatin1(richtext::WriteRtf(*document()));
}

bool TDbRichEdit::TextChangedByUser() const
{
    return document()->isModified();
}

void EnsureEditing(QTextEdit *edit)
{
    // A plain QTextEdit has no record and takes the early return.
    auto *dbEdit = qobject_cast<TDbRichEdit *>(edit);
    IEditableRecord *record = dbEdit ? dbEdit->Record() : nullptr;
    if (!record || record->IsEditing())
        return;
    // The cursor is saved before Edit() and set back after it, so whatever Edit() does to the
    // edit, the formatting that follows still acts on the user's selection.
    const QTextCursor selection = edit->textCursor();
    record->Edit();
    edit->setTextCursor(selection);
}

void ToggleFontStyle(QTextEdit *edit, richtext::TFontStyle style)
{
    // Going through FormatSelection puts the record into editing before the style changes.
    FormatSelection(edit, [style](QTextCursor &cursor) { richtext::ToggleFontStyle(cursor, style); });
}

TKvUniStyleCombo::TKvUniStyleCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // Keeps the combo from adding typed names on its own; SaveStyle decides when a name joins the
    // list.
    setInsertPolicy(QComboBox::NoInsert);
    setToolTip(QStringLiteral("Hint: enter a style name and press <return> to save a new style"));
    // Keys go to the line edit and not to the combo, so the filter is installed there to see
    // Enter, Backspace and Delete first.
    lineEdit()->installEventFilter(this);
    // activated fires only when the user picks an entry, not on setCurrentIndex, so selecting an
    // entry in code applies no style.
    connect(this, &QComboBox::activated, this, &TKvUniStyleCombo::ApplyStyle);
}

void TKvUniStyleCombo::SetFilename(const QString &filename)
{
    // The same name again does not reread the list.
    if (filename == m_filename)
        return;
    m_filename = filename;
    clear();
    const richtext::TStylesFile file(StylesFilePath());
    // A missing file leaves the list empty; the box still shows Standard.
    if (file.Exists())
        addItems(file.StyleNames());
    setEditText(QStringLiteral("Standard"));
}

QString TKvUniStyleCombo::StylesFilePath() const
{
    // A relative name is joined to the folder of the default styles file; for example,
    // "Styles.ini" becomes that folder plus "/Styles.ini".
    if (QFileInfo(m_filename).isAbsolute())
        return m_filename;
    return QFileInfo(richtext::DefaultStylesFilePath()).absolutePath() + u'/' + m_filename;
}

void TKvUniStyleCombo::ApplyStyle()
{
    if (!m_richEdit)
        return;
    const richtext::TStylesFile file(StylesFilePath());
    // The style is looked up by the box's current text, whether typed or picked.
    const richtext::TStyle style = file.Style(currentText());
    FormatSelection(m_richEdit, [&style](QTextCursor &cursor) { richtext::ApplyStyle(cursor, style); });
    file.EnsureExists();
}

void TKvUniStyleCombo::SaveStyle()
{
    // Trimming makes a name of spaces only count as empty, and keeps surrounding spaces out of a
    // saved name.
    const QString name = currentText().trimmed();
    if (!m_richEdit || name.isEmpty())
        return; // a style needs a name to be found again
    // Saving under a name already in the list adds no second entry.
    if (findText(name) < 0)
        addItem(name);
    setEditText(name);
    // The style is taken from the formatting at the edit's current cursor and written under the
    // typed name.
    richtext::TStylesFile(StylesFilePath()).SaveStyle(richtext::StyleOfSelection(m_richEdit->textCursor(), name));
}

bool TKvUniStyleCombo::DeleteStyle()
{
    const QString name = currentText();
    const int index = findText(name);
    // False lets the key reach the line edit, so Backspace or Delete on a typed name that was
    // never saved edits it as usual.
    if (index < 0 || !m_dialogs)
        return false;
    const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
    // Only Yes (index 0) deletes; No, or closing the box (-1), keeps the style.
    if (m_dialogs->choice(QStringLiteral("Confirm"), QStringLiteral("Delete style '%1'?").arg(name), yesNo) != 0)
        return false;
    removeItem(index);
    const QString standard = QStringLiteral("Standard");
    // findText gives -1 when Standard is not listed, which clears the selection; setEditText still
    // shows the name.
    setCurrentIndex(findText(standard));
    setEditText(standard);
    // The names left in the box after the removal go to the file together with the deleted name.
    QStringList remaining;
    for (int i = 0; i < count(); ++i)
        remaining.append(itemText(i));
    richtext::TStylesFile(StylesFilePath()).DeleteStyle(name, remaining);
    return true;
}

bool TKvUniStyleCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lineEdit() || event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        SaveStyle();
        // Consumed, so that the line edit does not handle Enter as well.
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Standard is never offered for deletion, and the key is consumed, so these keys cannot
        // edit its name away either.
        if (currentText() == QLatin1String("Standard"))
            return true;
        return DeleteStyle();
    }
    return QComboBox::eventFilter(watched, event);
}

TKvUniRichButtonBar::TKvUniRichButtonBar(QWidget *parent) : QFrame(parent), m_styleBox(new TKvUniStyleCombo)
{
    setFixedHeight(BarHeight);
    // The inner frame holds the row of style box and buttons; addButton finds that row through the
    // style box's parent, so the box must be moved into it before any button is added.
    auto *inner = new QFrame(this);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Created hidden and without width: styles are saved and deleted through the box's
    // operations, and "S" applies "Standard".
    m_styleBox->setParent(inner);
    m_styleBox->setFixedWidth(0);
    m_styleBox->hide();
    row->addWidget(m_styleBox);
    // One-pixel gap before the first button.
    row->addSpacing(1);

    QFont bold = font();
    bold.setBold(true);
    QFont italic = font();
    italic.setItalic(true);
    QFont boldUnderlined = bold;
    boldUnderlined.setUnderline(true);
    using richtext::TFontStyle;
    // Makes a separate slot for each style; m_richEdit is read at click time, so the buttons
    // follow a later SetRichEdit.
    const auto toggle = [this](TFontStyle style) { return [this, style] { ToggleFontStyle(m_richEdit, style); }; };
    connect(addButton(QStringLiteral("boldButton"), QStringLiteral("B"), QStringLiteral("Bold"), bold),
            &QToolButton::clicked, this, toggle(TFontStyle::Bold));
    connect(addButton(QStringLiteral("italicButton"), QStringLiteral("I"), QStringLiteral("Italic"), italic),
            &QToolButton::clicked, this, toggle(TFontStyle::Italic));
    connect(addButton(QStringLiteral("underlineButton"), QStringLiteral("U"), QStringLiteral("Underline"),
                      boldUnderlined),
            &QToolButton::clicked, this, toggle(TFontStyle::Underline));
    // U+2022: the Symbol font of the original bar does not exist here.
    connect(addButton(QStringLiteral("bulletButton"), QStringLiteral("\u2022"), QStringLiteral("Bullet"), bold),
            &QToolButton::clicked, this, [this] {
                FormatSelection(m_richEdit, [](QTextCursor &c) { richtext::SetBulleted(c, !richtext::IsBulleted(c)); });
            });
    connect(addButton(QStringLiteral("standardButton"), QStringLiteral("S"), QStringLiteral("Standard style"), bold),
            &QToolButton::clicked, this, [this] {
                const QString standard = QStringLiteral("Standard");
                // Selecting Standard first makes ApplyStyle, which looks up the current text, find
                // it; when it is not listed, the edit text alone carries the name.
                m_styleBox->setCurrentIndex(m_styleBox->findText(standard));
                m_styleBox->setEditText(standard);
                m_styleBox->ApplyStyle();
            });
    // The stretch after the buttons keeps them packed to the left.
    row->addStretch();
}

QToolButton *TKvUniRichButtonBar::addButton(const QString &name, const QString &caption, const QString &hint,
                                            const QFont &font)
{
    auto *button = new QToolButton(m_styleBox->parentWidget());
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setFont(font);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // the selection stays where the user made it
    button->setFixedSize(BarHeight, BarHeight);
    // Appended to the inner row, so the buttons appear after the style box in the order they are
    // added.
    m_styleBox->parentWidget()->layout()->addWidget(button);
    return button;
}

void TKvUniRichButtonBar::SetRichEdit(QTextEdit *edit)
{
    // The buttons read this pointer and the style box keeps its own, so both are set.
    m_richEdit = edit;
    m_styleBox->SetRichEdit(edit);
}

TKvJclDbRichEdit::TKvJclDbRichEdit(QWidget *parent)
    : QWidget(parent), m_bar(new TKvUniRichButtonBar(this)), m_spacer(new QWidget(this)),
      m_richEdit(new TDbRichEdit(this)), m_popup(new TKvJclRichPopUpMenu(TLanguage::roEnglish, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar->setFrameShape(QFrame::NoFrame);
    m_spacer->setFixedHeight(SpacerHeight);
    layout->addWidget(m_bar);
    layout->addWidget(m_spacer);
    layout->addWidget(m_richEdit);
    // Focus given to the panel goes to the text, which counts as inside the panel for focusMoved.
    setFocusProxy(m_richEdit);
    m_bar->SetRichEdit(m_richEdit);
    // A relative name, so the file sits in the folder of the default styles file.
    m_bar->SetStylesFile(QStringLiteral("Styles.ini"));
    m_richEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_richEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->Open(m_richEdit, m_richEdit->viewport()->mapToGlobal(pos)); });
    // Application-wide focus changes are watched because the focus moves between the panel's
    // children and other widgets without the panel itself getting focus events.
    connect(qApp, &QApplication::focusChanged, this, &TKvJclDbRichEdit::focusMoved);
}

void TKvJclDbRichEdit::SetDialogs(IRichTextDialogs *dialogs)
{
    m_popup->SetDialogs(dialogs);
    m_bar->StyleBox()->SetDialogs(dialogs);
}

void TKvJclDbRichEdit::SetAutoHide(bool on)
{
    m_autoHide = on;
    // Takes effect at once, and emits neither expanded nor collapsed; turning auto-hide on while
    // the focus is inside keeps the bar shown.
    setBarVisible(!on || isAncestorOf(QApplication::focusWidget()));
}

void TKvJclDbRichEdit::focusMoved(QWidget *old, QWidget *now)
{
    if (!m_autoHide)
        return;
    const bool wasInside = old && isAncestorOf(old);
    const bool isInside = now && isAncestorOf(now);
    // Only a crossing of the panel's border changes anything; moving between its own children
    // keeps the bar as it is and emits nothing.
    if (isInside && !wasInside) {
        setBarVisible(true);
        emit expanded();
    } else if (wasInside && !isInside) {
        setBarVisible(false);
        emit collapsed();
    }
}

void TKvJclDbRichEdit::setBarVisible(bool visible)
{
    m_bar->setVisible(visible);
    m_spacer->setVisible(visible);
}

}
