/*
 * Tests the rich text editor panel: its button bar, the style box backed by a styles file, the
 * popup menu, and how text is loaded and read back. Before each test the Editor fixture sets up a
 * panel with a styles file in a fresh temp dir, scripted dialogs and a record that counts edits,
 * then shows the panel. Tests drive the panel with QTest clicks and keys or by triggering actions,
 * then read character formats at given positions. TearDown fails the test if any scripted font or
 * question answer was left unused.
 */
#include "app/richtext/kvjcldbriched.h"
#include "app/richtext/kvjclrichpopup.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <deque>

using namespace corvanta;
using namespace corvanta::app;
using richtext::TFontStyle;

namespace {

// A record that counts how often it was put into editing.
class Record : public IEditableRecord
{
public:
    bool IsEditing() const override { return editing; }
    // Tests reset editing to false so they can see whether a later action puts the record into
    // editing again; edits counts every call.
    void Edit() override
    {
        editing = true;
        ++edits;
    }
    bool editing = false;
    int edits = 0;
};

// Answers the editor's prompts from a script; an unexpected prompt fails the test.
class ScriptedDialogs : public IRichTextDialogs
{
public:
    // Keeps the starting font the editor offers so a test can check it. Answers are taken from the
    // front of fonts, and an empty optional in the queue stands for a cancelled dialog.
    std::optional<QFont> font(const QString &, const QFont &initial) override
    {
        shownFont = initial;
        if (fonts.empty()) {
            ADD_FAILURE() << "unexpected font dialog";
            return std::nullopt;
        }
        const std::optional<QFont> answer = fonts.front();
        fonts.pop_front();
        return answer;
    }
    // Each scripted entry pairs the expected prompt text with the caption of the button to press.
    int choice(const QString &, const QString &text, const QStringList &buttons) override
    {
        if (questions.empty()) {
            ADD_FAILURE() << "unexpected question " << text.toStdString();
            return -1;
        }
        const auto [expected, answer] = questions.front();
        questions.pop_front();
        EXPECT_EQ(text, expected);
        // The answer is the caption's index among the offered buttons. For example, with buttons
        // {"Yes", "No"} and the answer "No" it returns 1; a caption that is not offered gives -1.
        return int(buttons.indexOf(answer));
    }
    std::deque<std::optional<QFont>> fonts;
    std::deque<std::pair<QString, QString>> questions;
    QFont shownFont;
};

class Editor : public testing::Test
{
protected:
    // The styles file lives in the per-test temp dir, so each test starts without one. Showing the
    // panel makes visibility and button geometry checks meaningful.
    void SetUp() override
    {
        panel.SetStylesFile(dir.path("Styles.ini"));
        panel.SetDialogs(&dialogs);
        panel.RichEdit()->SetRecord(&record);
        panel.resize(400, 300);
        panel.show();
    }
    // An answer still queued here means the editor never showed a prompt the test expected.
    void TearDown() override { EXPECT_TRUE(dialogs.questions.empty() && dialogs.fonts.empty()); }

    TDbRichEdit &edit() { return *panel.RichEdit(); }
    QToolButton *button(const char *name) { return panel.ButtonBar()->findChild<QToolButton *>(name); }
    // The anchor is at from and the cursor at to, so the selection covers [from, to). For example,
    // select(0, 5) on "Hello world" selects "Hello".
    void select(int from, int to)
    {
        QTextCursor c = edit().textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit().setTextCursor(c);
    }
    // A cursor's charFormat is the format of the character just before its position. So
    // formatAt(3) reads the character at index 2.
    QTextCharFormat formatAt(int position)
    {
        QTextCursor c(edit().document());
        c.setPosition(position);
        return c.charFormat();
    }
    QAction *item(const char *name) { return panel.PopupMenu()->Item(QString::fromLatin1(name)); }
    QLineEdit *styleLine() { return panel.ButtonBar()->StyleBox()->lineEdit(); }
    QString stylesFile() const { return panel.ButtonBar()->StyleBox()->StylesFilePath(); }

    test::TempDir dir;
    Record record;
    ScriptedDialogs dialogs;
    TKvJclDbRichEdit panel;
};

}

// Checks that the five buttons run left to right in this order, are square, start at x = 1, and
// sit on a bar of the expected height while the style box is hidden.
TEST_F(Editor, BarHasFiveButtonsAndAHiddenStyleBox)
{
    const char *names[] = {"boldButton", "italicButton", "underlineButton", "bulletButton", "standardButton"};
    const QString captions[] = {"B", "I", "U", QStringLiteral("\u2022"), "S"};
    const QString hints[] = {"Bold", "Italic", "Underline", "Bullet", "Standard style"};
    // Starting at -1 lets the first button pass the strictly increasing x check at any x of 0 or
    // more.
    int x = -1;
    for (int i = 0; i < 5; ++i) {
        QToolButton *b = button(names[i]);
        ASSERT_NE(b, nullptr) << names[i];
        EXPECT_EQ(b->text(), captions[i]);
        EXPECT_EQ(b->toolTip(), hints[i]);
        EXPECT_EQ(b->width(), b->height());
        EXPECT_GT(b->x(), x);
        x = b->x();
    }
    EXPECT_EQ(button("boldButton")->x(), 1);
    EXPECT_FALSE(panel.ButtonBar()->StyleBox()->isVisible());
    EXPECT_EQ(panel.ButtonBar()->height(), 21);
}

// Only the first click puts the record into editing. After that the record reports it is already
// editing, so the count stays at 1 through every later click.
TEST_F(Editor, ButtonsFormatTheSelectionAfterPuttingTheRecordIntoEditing)
{
    edit().LoadText(QStringLiteral("Hello world"));
    select(0, 5);
    QTest::mouseClick(button("boldButton"), Qt::LeftButton);
    EXPECT_EQ(record.edits, 1);
    EXPECT_TRUE(richtext::HasFontStyle(formatAt(3), TFontStyle::Bold));
    EXPECT_EQ(edit().textCursor().selectedText(), QStringLiteral("Hello")); // the selection is kept
    QTest::mouseClick(button("italicButton"), Qt::LeftButton);
    QTest::mouseClick(button("underlineButton"), Qt::LeftButton);
    EXPECT_TRUE(formatAt(3).fontItalic() && formatAt(3).fontUnderline());
    // Position 8 reads index 7, the "o" of "world", which lies outside the formatted selection.
    EXPECT_FALSE(formatAt(8).fontItalic());
    QTest::mouseClick(button("boldButton"), Qt::LeftButton);
    EXPECT_FALSE(richtext::HasFontStyle(formatAt(3), TFontStyle::Bold));
    // Two clicks on the bullet button turn the list on and then off again.
    QTest::mouseClick(button("bulletButton"), Qt::LeftButton);
    EXPECT_NE(edit().textCursor().currentList(), nullptr);
    QTest::mouseClick(button("bulletButton"), Qt::LeftButton);
    EXPECT_EQ(edit().textCursor().currentList(), nullptr);
    EXPECT_EQ(record.edits, 1);
    EXPECT_TRUE(edit().TextChangedByUser());
}

// Standard resets the character format but leaves the paragraph alignment alone. It also writes a
// styles file that holds just the "Standard" entry.
TEST_F(Editor, StandardWithoutAStylesFileAppliesArial10BlackAndCreatesTheFile)
{
    // SetUp points at a fresh temp dir, so no styles file exists yet.
    ASSERT_FALSE(QFile::exists(stylesFile()));
    edit().LoadText(QStringLiteral("Hello world"));
    select(0, 11);
    edit().setAlignment(Qt::AlignRight);
    ToggleFontStyle(&edit(), TFontStyle::Bold);
    ToggleFontStyle(&edit(), TFontStyle::Strikeout);
    QTest::mouseClick(button("standardButton"), Qt::LeftButton);
    const QTextCharFormat f = formatAt(4);
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(f.fontPointSize(), 10);
    EXPECT_EQ(f.foreground().color(), QColor(Qt::black));
    EXPECT_FALSE(richtext::HasFontStyle(f, TFontStyle::Bold) || f.fontStrikeOut() || f.fontItalic());
    EXPECT_EQ(edit().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(richtext::TStylesFile(stylesFile()).StyleNames(), QStringList{"Standard"});
}

TEST_F(Editor, StylesAreSavedWithEnterAndDeletedWithBackspaceOrDelete)
{
    edit().LoadText(QStringLiteral("Title and body"));
    select(0, 5);
    QFont big(QStringLiteral("DejaVu Serif"));
    big.setPointSize(18);
    big.setBold(true);
    dialogs.fonts.push_back(big);
    // The popup items are prepared first so the font action is set up for this edit before it is
    // triggered.
    panel.PopupMenu()->PrepareItems(&edit());
    item("font")->trigger();
    // The font dialog opens on Arial 10, because the selection has no font of its own.
    EXPECT_EQ(dialogs.shownFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(dialogs.shownFont.pointSize(), 10);
    edit().setAlignment(Qt::AlignHCenter);

    TKvUniStyleCombo *box = panel.ButtonBar()->StyleBox();
    box->setEditText(QStringLiteral("Heading"));
    // Return in the style line saves the selection's current format under the typed name.
    QTest::keyClick(styleLine(), Qt::Key_Return);
    EXPECT_EQ(box->findText("Heading"), 0);
    const richtext::TStyle saved = richtext::TStylesFile(stylesFile()).Style("Heading");
    EXPECT_EQ(saved.FontFace, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(saved.FontSize, 18);
    EXPECT_TRUE(saved.Bold && saved.AlignCenter && !saved.AlignLeft);
    // The test expects the symbolic window-text colour here, since no colour was chosen.
    EXPECT_EQ(saved.Color, richtext::clWindowText);

    // Applied elsewhere through the list.
    QTextCursor c = edit().textCursor();
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertText(QStringLiteral("second"));
    edit().setTextCursor(c);
    // After the insert the cursor is at the end, so the last 6 characters are "second".
    select(c.position() - 6, c.position());
    box->setCurrentIndex(box->findText("Heading"));
    // setCurrentIndex does not emit activated, so the signal is sent by hand to act like a user's
    // pick.
    emit box->activated(box->currentIndex());
    EXPECT_EQ(formatAt(c.position() - 1).fontFamilies().toStringList(), QStringList{"DejaVu Serif"});
    EXPECT_EQ(edit().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // "Standard" is never deleted; No leaves the style; Yes deletes it and shows "Standard".
    box->setEditText(QStringLiteral("Standard"));
    // No question is scripted here, so any delete prompt for "Standard" would fail the test.
    QTest::keyClick(styleLine(), Qt::Key_Backspace);
    EXPECT_EQ(box->currentText(), QStringLiteral("Standard"));
    box->setEditText(QStringLiteral("Heading"));
    dialogs.questions.push_back({"Delete style 'Heading'?", "No"});
    // End moves the cursor so that, when deletion is declined, Backspace removes the last
    // character as normal.
    QTest::keyClick(styleLine(), Qt::Key_End);
    QTest::keyClick(styleLine(), Qt::Key_Backspace);
    EXPECT_EQ(box->currentText(), QStringLiteral("Headin")); // the key acted as usual
    EXPECT_EQ(richtext::TStylesFile(stylesFile()).StyleNames(), QStringList{"Heading"});
    box->setEditText(QStringLiteral("Heading"));
    dialogs.questions.push_back({"Delete style 'Heading'?", "Yes"});
    QTest::keyClick(styleLine(), Qt::Key_Delete);
    EXPECT_EQ(box->currentText(), QStringLiteral("Standard"));
    EXPECT_EQ(box->findText("Heading"), -1);
    EXPECT_TRUE(richtext::TStylesFile(stylesFile()).StyleNames().isEmpty());
    // Asking for a style that is no longer stored gives back a style with the Arial face.
    EXPECT_EQ(richtext::TStylesFile(stylesFile()).Style("Heading").FontFace, QStringLiteral("Arial"));
}

// With read-only on, the formatting items are hidden, the editing items are shown but disabled,
// and copy and select all stay usable.
TEST_F(Editor, PopupOnAReadOnlyEditOffersOnlyReadingAndTheLink)
{
    edit().LoadText(QStringLiteral("Read me"));
    edit().setReadOnly(true);
    select(0, 4);
    panel.PopupMenu()->PrepareItems(&edit());
    for (const char *name : {"font", "bold", "underlined", "italic", "alignLeft", "centered", "alignRight", "bullet"})
        EXPECT_FALSE(item(name)->isVisible()) << name;
    for (const char *name : {"copy", "selectAll", "hyperlink", "undo", "cut", "paste", "delete"})
        EXPECT_TRUE(item(name)->isVisible()) << name;
    EXPECT_TRUE(item("copy")->isEnabled());
    EXPECT_TRUE(item("selectAll")->isEnabled());
    for (const char *name : {"undo", "cut", "paste", "delete", "hyperlink"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_EQ(record.edits, 0);
    // The menu has five separators; read-only leaves two of them showing, between the groups that
    // remain visible.
    const auto separators = [this] {
        int visible = 0;
        for (QAction *a : panel.PopupMenu()->actions())
            visible += a->isSeparator() && a->isVisible();
        return visible;
    };
    EXPECT_EQ(separators(), 2);
    edit().setReadOnly(false);
    panel.PopupMenu()->PrepareItems(&edit());
    EXPECT_EQ(separators(), 5);
}

// ToggleFontStyle and setAlignment each put the record into editing, so editing is cleared after
// each to show that Open alone sets it. The clipboard text makes paste available.
TEST_F(Editor, OpeningThePopupPutsTheRecordIntoEditingAndShowsTheSelectionsState)
{
    edit().LoadText(QStringLiteral("Hello world"));
    select(0, 5);
    ToggleFontStyle(&edit(), TFontStyle::Underline);
    record.editing = false;
    edit().setAlignment(Qt::AlignHCenter);
    record.editing = false;
    QApplication::clipboard()->setText(QStringLiteral("x"));
    panel.PopupMenu()->Open(&edit(), panel.mapToGlobal(QPoint(10, 40)));
    EXPECT_TRUE(record.editing); // also when closed without a command
    panel.PopupMenu()->close();
    EXPECT_TRUE(item("underlined")->isChecked());
    EXPECT_FALSE(item("bold")->isChecked());
    EXPECT_TRUE(item("centered")->isChecked());
    EXPECT_FALSE(item("alignLeft")->isChecked());
    EXPECT_FALSE(item("bullet")->isChecked());
    for (const char *name : {"undo", "cut", "copy", "paste", "delete", "selectAll", "font", "hyperlink"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    // Once everything is selected, select all has nothing left to do and is disabled.
    edit().selectAll();
    panel.PopupMenu()->PrepareItems(&edit());
    EXPECT_FALSE(item("selectAll")->isEnabled());

    select(6, 11);
    // The hyperlink action makes the selection "world" blue and underlined.
    item("hyperlink")->trigger();
    EXPECT_EQ(formatAt(9).foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(formatAt(9).fontUnderline());
    EXPECT_FALSE(item("hyperlink")->toolTip().isEmpty());
    item("alignRight")->trigger();
    EXPECT_EQ(edit().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    item("bullet")->trigger();
    EXPECT_NE(edit().textCursor().currentList(), nullptr);
}

TEST_F(Editor, GermanCaptionsOnlyWhenAskedFor)
{
    // The language is given to the menu's constructor; the fixture's menu shows English captions.
    TKvJclRichPopUpMenu german(TLanguage::roGerman);
    EXPECT_EQ(german.Item("alignLeft")->text(), QStringLiteral("Linksbündig"));
    EXPECT_EQ(item("alignLeft")->text(), QStringLiteral("Align left"));
    QStringList captions;
    for (QAction *a : panel.PopupMenu()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions.join(u'|'), "Undo|-|Cut|Copy|Paste|Delete|Select all|-|Font...|-|Bold|Underlined|Italic|-|"
                                   "Align left|Centered|Align Right|-|Bullet|Hyperlink");
}

TEST_F(Editor, LoadingATextIsNeitherAnEditNorAnUndoStep)
{
    const QString plain = QStringLiteral("Plain & <html> text\r\nline two");
    edit().LoadText(plain);
    EXPECT_FALSE(edit().TextChangedByUser());
    EXPECT_EQ(record.edits, 0);
    // Loading sets the text without counting as a user change, so the text comes back unchanged.
    EXPECT_EQ(edit().Text(), plain); // never turned into RTF unless the user changes it
    QTest::keyClicks(&edit(), QStringLiteral("abc"));
    EXPECT_TRUE(edit().TextChangedByUser());
    EXPECT_EQ(record.edits, 1);
    // After typing, Text returns RTF rather than the plain string that was loaded.
    EXPECT_TRUE(edit().Text().startsWith(QStringLiteral("{\\rtf1")));

    // Switching to another item: undo does not reach into the previous item's text.
    const QString other = QStringLiteral("{\\rtf1 other item}");
    edit().LoadText(other);
    // LoadText clears the undo stack, so undo cannot restore the previous item's text.
    EXPECT_FALSE(edit().document()->isUndoAvailable());
    edit().undo();
    EXPECT_EQ(edit().Text(), other);
    EXPECT_FALSE(edit().TextChangedByUser());
    QTest::keyClicks(&edit(), QStringLiteral("x"));
    edit().undo();
    EXPECT_FALSE(edit().TextChangedByUser()); // back to the loaded text
    EXPECT_EQ(edit().Text(), other);
}

// This test needs real focus changes, so it uses its own active window instead of the fixture.
TEST(EditorPanel, AutoHideShowsTheBarOnlyWhileThePanelHasTheFocus)
{
    QWidget window;
    auto *panel = new TKvJclDbRichEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 200);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    // Focus only moves between widgets once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(panel->ButtonBar()->isVisible());

    int expanded = 0;
    int collapsed = 0;
    QObject::connect(panel, &TKvJclDbRichEdit::expanded, [&] { ++expanded; });
    QObject::connect(panel, &TKvJclDbRichEdit::collapsed, [&] { ++collapsed; });
    other->setFocus();
    // The other widget already has focus when auto-hide is turned on, so the bar hides at once.
    panel->SetAutoHide(true);
    EXPECT_FALSE(panel->ButtonBar()->isVisible());
    panel->RichEdit()->setFocus();
    EXPECT_TRUE(panel->ButtonBar()->isVisible());
    EXPECT_EQ(expanded, 1);
    other->setFocus();
    EXPECT_FALSE(panel->ButtonBar()->isVisible());
    EXPECT_EQ(collapsed, 1);
    panel->SetAutoHide(false);
    EXPECT_TRUE(panel->ButtonBar()->isVisible());
}

// The loaded RTF comes back unchanged until the user edits it. After an edit it is rewritten in
// the editor's own form: Arial first in the font table, the loaded font as f1, and each run in its
// own group.
TEST_F(Editor, RtfOfAnotherProgramShowsFormattedAndStaysAsItWasUntilEdited)
{
    const QString word = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\r\n"
                                        "\\viewkind4\\uc1\\pard\\f0\\fs24 plain \\b bold\\b0\\par\r\n}\r\n");
    edit().LoadText(word);
    EXPECT_EQ(edit().toPlainText(), QStringLiteral("plain bold\n"));
    // Position 8 reads index 7, the "o" inside "bold". RTF \fs24 is given in half-points, which
    // gives 12 pt.
    EXPECT_TRUE(richtext::HasFontStyle(formatAt(8), TFontStyle::Bold));
    EXPECT_EQ(formatAt(2).fontPointSize(), 12);
    EXPECT_EQ(edit().Text(), word);
    select(0, 5);
    ToggleFontStyle(&edit(), TFontStyle::Italic);
    EXPECT_EQ(edit().Text(), QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                                            "{\\f1\\fnil\\fcharset0 Times New Roman;}}\r\n{\\colortbl ;}\r\n\\uc1"
                                            "\\pard{\\f1\\fs24\\i plain}{\\f1\\fs24  }{\\f1\\fs24\\b bold}\\par\r\n"
                                            "\\pard}"));
}
