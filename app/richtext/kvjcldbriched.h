#pragma once

#include "app/richtext/richtextdialogs.h"
#include "richtext/formatting.h"

#include <QComboBox>
#include <QFrame>
#include <QTextEdit>

class QToolButton;

namespace corvanta::app {

class TKvJclRichPopUpMenu;

// The record a rich edit is bound to, as far as the editor needs it: formatting first puts the
// record into editing so that the change is saved with it.
class IEditableRecord
{
public:
    virtual ~IEditableRecord() = default;
    // True while the record is being edited or inserted.
    virtual bool IsEditing() const = 0;
    virtual void Edit() = 0;
};

// The data-aware rich edit. Loading a text is not an undoable step and leaves the text
// unchanged; Text() gives the loaded text itself until the user changes it, so that saving a
// record for another reason never rewrites its text.
class TDbRichEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TDbRichEdit(QWidget *parent = nullptr);

    void SetRecord(IEditableRecord *record) { m_record = record; }
    IEditableRecord *Record() const { return m_record; }
    // RTF when the text begins with "{\rtf", plain text otherwise.
    void LoadText(const QString &text);
    QString Text() const;
    bool TextChangedByUser() const;

signals:
    void textChangedByUser(bool changed);

private:
    IEditableRecord *m_record = nullptr;
    QString m_loaded;
    bool m_loading = false;
};

// Puts the edit's record into editing, keeping the selection; a record already being edited
// or inserted, and an edit without a record, are left alone.
void EnsureEditing(QTextEdit *edit);
void ToggleFontStyle(QTextEdit *edit, richtext::TFontStyle style);

// Runs a formatting change on the edit's cursor after putting its record into editing.
template<typename Change>
void FormatSelection(QTextEdit *edit, Change change)
{
    if (!edit)
        return;
    EnsureEditing(edit);
    QTextCursor cursor = edit->textCursor();
    change(cursor);
    edit->setTextCursor(cursor);
}

// The paragraph style box: an editable list of the saved styles. A click on the list applies
// the style, Enter saves the selection's formatting under the typed name, Backspace or Delete
// on a saved style's name offers to delete it ("Standard" stays).
class TKvUniStyleCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TKvUniStyleCombo(QWidget *parent = nullptr);

    void SetRichEdit(QTextEdit *edit) { m_richEdit = edit; }
    QTextEdit *RichEdit() const { return m_richEdit; }
    void SetDialogs(IRichTextDialogs *dialogs) { m_dialogs = dialogs; }
    // A name relative to the folder of the user's styles file, or an absolute path.
    void SetFilename(const QString &filename);
    const QString &Filename() const { return m_filename; }
    QString StylesFilePath() const;

    void ApplyStyle();
    void SaveStyle();
    // Asks, then deletes the style the box shows; false when nothing was deleted.
    bool DeleteStyle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextEdit *m_richEdit = nullptr;
    IRichTextDialogs *m_dialogs = nullptr;
    QString m_filename;
};

// The bar above the text: the (hidden) style box and the buttons bold, italic, underline,
// bullet and standard style.
class TKvUniRichButtonBar : public QFrame
{
    Q_OBJECT
public:
    explicit TKvUniRichButtonBar(QWidget *parent = nullptr);

    void SetRichEdit(QTextEdit *edit);
    void SetStylesFile(const QString &filename) { m_styleBox->SetFilename(filename); }
    TKvUniStyleCombo *StyleBox() const { return m_styleBox; }

private:
    QToolButton *addButton(const QString &name, const QString &caption, const QString &hint, const QFont &font);

    QTextEdit *m_richEdit = nullptr;
    TKvUniStyleCombo *m_styleBox;
};

// The editor of an item's text: the button bar, a spacer and the rich edit with its popup menu.
class TKvJclDbRichEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TKvJclDbRichEdit(QWidget *parent = nullptr);

    TDbRichEdit *RichEdit() const { return m_richEdit; }
    TKvUniRichButtonBar *ButtonBar() const { return m_bar; }
    TKvJclRichPopUpMenu *PopupMenu() const { return m_popup; }
    void SetStylesFile(const QString &filename) { m_bar->SetStylesFile(filename); }
    void SetDialogs(IRichTextDialogs *dialogs);
    // Bar and spacer shown only while the panel has the focus.
    void SetAutoHide(bool on);
    bool AutoHide() const { return m_autoHide; }

signals:
    void expanded();
    void collapsed();

private:
    void focusMoved(QWidget *old, QWidget *now);
    void setBarVisible(bool visible);

    TKvUniRichButtonBar *m_bar;
    QWidget *m_spacer;
    TDbRichEdit *m_richEdit;
    TKvJclRichPopUpMenu *m_popup;
    bool m_autoHide = false;
};

}
