// The six content tabs driven through their widgets and commands on the sample project: insert,
// type, save, refused saves, deletes, unchanged saves, the bound controls and the relationship
// dialogs, each checked in the database file.

#include "app/commands.h"
#include "app/kindtab.h"
#include "app/relationdialogs.h"
#include "app/tabregistry.h"
#include "db/corvantadm.h"
#include "guifixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace corvanta;
using namespace corvanta::test;

namespace {

// Typed into every kind of field. It mixes accented letters, an emoji of two UTF-16 units, an
// ampersand and markup characters, so any re-encoding or escaping on the way to the database shows
// as a mismatch.
const QString typed = QStringLiteral("Ünïcødé 😀 & <b>");

// Each test gets the sample database and a window with every registered tab. SetUp asserts the
// data module, so no test runs against a failed open.
class ContentTabs : public GuiTest
{
protected:
    void SetUp() override
    {
        dm = openSample();
        ASSERT_TRUE(dm);
        window = showWindow(*dm, app::RegisteredTabs());
    }

    // Brings a content tab to the front and returns its page.
    QWidget &page(const char *objectName)
    {
        // Tabs are found by object name. Making one current can raise the unsaved-changes
        // question, which one test scripts.
        QWidget *found = window->tabControl().findChild<QWidget *>(QString::fromLatin1(objectName));
        EXPECT_NE(found, nullptr) << objectName;
        window->tabControl().setCurrentWidget(found);
        return *found;
    }

    template<typename T>
    static T &child(QWidget &page, const QString &name)
    {
        T *found = page.findChild<T *>(name);
        if (!found)
            ADD_FAILURE() << "no " << name.toStdString();
        return *found;
    }

    // ASSERT inside a void helper returns only from the helper, so a disabled button is reported
    // and not clicked, and the test goes on.
    static void click(QWidget &page, const char *navigatorButton)
    {
        auto &button = child<QToolButton>(page, QString::fromLatin1(navigatorButton));
        ASSERT_TRUE(button.isEnabled()) << navigatorButton;
        button.click();
    }

    // Key events carrying each character (QTest's key clicks know only ASCII), so that a
    // surrogate pair arrives as one key, as from an input method.
    static void keys(QWidget &widget, const QString &text)
    {
        // A high surrogate takes its low half along: "😀" is two units, so one event carries both,
        // and i skips the second unit. The events have key code 0 and carry only text, so the edit
        // inserts the text as typed.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
            const QString character = text.mid(i, length);
            i += length - 1;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
            QApplication::sendEvent(&widget, &press);
            QApplication::sendEvent(&widget, &release);
        }
    }

    // Types into a line edit as a user does: focus, select all, keys.
    static void type(QLineEdit &edit, const QString &text)
    {
        edit.setFocus();
        edit.selectAll();
        keys(edit, text);
    }

    // A column of the stored row, read straight from the database.
    QVariantList row(const QString &table, const QString &key, int id)
    {
        // Table and key names are put into the SQL text, while the id is bound as a parameter.
        auto query = dm->NewQuery(QStringLiteral("select * from %1 where %2 = :ID").arg(table, key));
        query->setParam(QStringLiteral("ID"), id);
        query->open();
        QVariantList values;
        if (query->next()) {
            for (int c = 0; c < query->columnCount(); ++c)
                values.append(query->value(c));
        }
        return values;
    }

    QVariant stored(const QString &table, const QString &key, int id, const QString &column)
    {
        auto query = dm->NewQuery(QStringLiteral("select %3 from %1 where %2 = :ID").arg(table, key, column));
        query->setParam(QStringLiteral("ID"), id);
        query->open();
        // A null QVariant stands for a missing row, so it cannot be told apart from a stored NULL.
        return query->next() ? query->value(0) : QVariant();
    }

    int count(const QString &sql)
    {
        auto query = dm->NewQuery(sql);
        query->open();
        // Returns -1 when the query gives no row.
        return query->next() ? query->asInt(0) : -1;
    }

    std::unique_ptr<db::TDataMod> dm;
    std::unique_ptr<app::TMainForm> window;
};

}

namespace {

// One content tab: its page, table, key column and name column. The description field is filled
// before the refused save, and label and word appear in the messages.
struct Kind
{
    const char *page;
    const char *table;
    const char *key;
    const char *name;
    const char *label;       // the name's label in the refused-save message
    const char *description; // a field typed before the refused save
    const char *word;        // of the delete confirmation
};

// The order matches the dependency of the records: the delete test walks it backwards so that
// projects are deleted last.
const Kind kinds[] = {
    {"WebProjects", "CMS_PROJECT", "PROJECT_ID", "PROJECT_NAME", "Project name", "REMOTE_ROOT", "project"},
    {"WebPages", "CMS_PAGE", "PAGE_ID", "PAGE_NAME", "Page file name", "PAGE_TITLE", "page"},
    {"WebCollections", "CMS_COLLECTION", "COLLECTION_ID", "COLLECTION_NAME", "Collection name", "COLLECTION_ABSTRACT",
     "collection"},
    {"WebItems", "CMS_DATA", "DATA_ID", "DATA_NAME", "Item name", "DATA_ABSTRACT", "item"},
    {"WebTemplates", "CMS_TEMPLATE", "TEMPLATE_ID", "TEMPLATE_NAME", "Template name", "TEMPLATE_ABSTRACT", "template"},
    {"WebSnippets", "CMS_SNIPPET", "SNIPPET_ID", "SNIPPET_NAME", "Snippet Name", "SNIPPET_ABSTRACT", "snippet"},
};

// Finds the data module's cache whose table matches the kind. A table not among the six caches
// throws, failing the test.
db::TEditCache &cacheOf(db::TDataMod &dm, const Kind &kind)
{
    for (db::TEditCache *cache : {&dm.CdsProject, &dm.CdsPage, &dm.CdsCollection, &dm.CdsItem, &dm.CdsTemplate,
                                  &dm.CdsSnippet}) {
        if (QLatin1String(cache->Kind().Table) == QLatin1String(kind.table))
            return *cache;
    }
    throw std::logic_error("no cache");
}

// Editors bound to a column are named "edit_" plus the column name, for example edit_PAGE_NAME.
QString field(const char *name)
{
    return QStringLiteral("edit_") + QString::fromLatin1(name);
}

// For each kind, insert through the navigator. The first page must show and the name field get
// focus. Collections also need a code before they can be saved. After the save the cache is
// browsing again on the new row, whose stored name must equal the typed text exactly.
TEST_F(ContentTabs, InsertTypeAndSaveStoresTheTextExactly)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.page);
        QWidget &p = page(kind.page);
        click(p, "insert");
        auto &pages = child<QTabWidget>(p, QStringLiteral("Pgc") + QString::fromLatin1(kind.page));
        EXPECT_EQ(pages.currentIndex(), 0);
        auto &name = child<QLineEdit>(p, field(kind.name));
        EXPECT_TRUE(waitUntil([&] { return name.hasFocus(); }));
        type(name, typed);
        if (QLatin1String(kind.page) == QLatin1String("WebCollections"))
            type(child<QLineEdit>(p, field("COLLECTION_CODE")), QStringLiteral("NEW"));
        trigger(*window, "DataSetPost2");
        db::TEditCache &cache = cacheOf(*dm, kind);
        EXPECT_EQ(cache.State(), db::TCacheState::Browsing);
        const int id = cache.AsInteger(QString::fromLatin1(kind.key));
        EXPECT_EQ(stored(kind.table, kind.key, id, kind.name).toString(), typed);
    }
}

// Only a non-name field is typed, so the save is refused with the message naming the label. The
// cache stays inserting with the input kept and focus moves to the empty name. Cancel then leaves
// the record count as before.
TEST_F(ContentTabs, ARefusedSaveKeepsTheInputAndFocusesTheEmptyField)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.page);
        QWidget &p = page(kind.page);
        db::TEditCache &cache = cacheOf(*dm, kind);
        const int records = cache.RecordCount();
        trigger(*window, "DataSetInsert2");
        auto &description = child<QLineEdit>(p, field(kind.description));
        type(description, typed);
        dialogs.expectMessage(QStringLiteral("Field '%1' must have a value.").arg(QLatin1String(kind.label)));
        trigger(*window, "DataSetPost2");
        EXPECT_EQ(dialogs.pending(), 0u);
        EXPECT_EQ(cache.State(), db::TCacheState::Inserting);
        EXPECT_EQ(description.text(), typed);
        EXPECT_TRUE(waitUntil([&] { return child<QLineEdit>(p, field(kind.name)).hasFocus(); }));
        trigger(*window, "DataSetCancel2");
        EXPECT_EQ(cache.RecordCount(), records);
    }
}

TEST_F(ContentTabs, EveryDeleteAsksAndCancelKeepsTheRecord)
{
    // The last kinds first: a project delete takes its records along.
    for (auto it = std::rbegin(kinds); it != std::rend(kinds); ++it) {
        const Kind &kind = *it;
        SCOPED_TRACE(kind.page);
        QWidget &p = page(kind.page);
        db::TEditCache &cache = cacheOf(*dm, kind);
        ASSERT_GE(cache.CurrentRow(), 0);
        const int id = cache.AsInteger(QString::fromLatin1(kind.key));
        // The expected question embeds the kind's word, the current record's name and a CR-LF
        // before the warning, so the texts must match character for character.
        const QString text = QStringLiteral("Are you sure you want to delete %1 \"%2\"? \r\nWarning: this operation "
                                            "cannot be undone!")
                                 .arg(QLatin1String(kind.word), cache.AsString(QString::fromLatin1(kind.name)));
        // Cancel, the default button, through the navigator, the menu command and the Delete key
        // keeps the record.
        dialogs.expectQuestion(text, false, app::DefaultButton::Cancel);
        click(p, "delete");
        dialogs.expectQuestion(text, false, app::DefaultButton::Cancel);
        trigger(*window, "DataSetDelete2");
        dialogs.expectQuestion(text, false, app::DefaultButton::Cancel);
        auto &grid = child<QTableView>(p, QStringLiteral("grid"));
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Delete);
        EXPECT_EQ(dialogs.pending(), 0u);
        EXPECT_FALSE(row(kind.table, kind.key, id).isEmpty());
        dialogs.expectQuestion(text, true);
        click(p, "delete");
        EXPECT_TRUE(row(kind.table, kind.key, id).isEmpty());
    }
}

// A row with NULL columns and RTF text is committed in its own transaction first. Then every
// record of every kind is edited, every page of the record is visited so its controls load, and
// the record is saved. Its stored row must be unchanged column for column.
TEST_F(ContentTabs, SavingUnchangedRecordsLeavesTheRowsByteIdentical)
{
    // An item with nulls and an RTF text of another program besides the sample's records.
    {
        db::FbTransaction write(dm->IBDBCorvanta);
        auto insert = dm->NewQuery(QStringLiteral("insert into CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT) "
                                                  "values (:ID, :PROJECT, :NAME, :TEXT)"),
                                   write);
        insert->setParam(QStringLiteral("ID"), 900001);
        insert->setParam(QStringLiteral("PROJECT"), dm->CurrentProjectId());
        insert->setParam(QStringLiteral("NAME"), QStringLiteral("AAA nulls"));
        insert->setParam(QStringLiteral("TEXT"), QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                                                                "x\\'e9 \\{y\\}\\par\r\n}"));
        insert->execute();
        write.commit();
    }
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.page);
        QWidget &p = page(kind.page);
        // The refresh loads the row inserted directly into the database before the records are
        // walked.
        trigger(*window, "DataSetRefresh2");
        db::TEditCache &cache = cacheOf(*dm, kind);
        for (int r = 0; r < cache.RecordCount(); ++r) {
            cache.SetCurrentRow(r);
            const int id = cache.AsInteger(QString::fromLatin1(kind.key));
            const QVariantList before = row(kind.table, kind.key, id);
            trigger(*window, "DataSetEdit2");
            // Visiting every page loads its controls; none may write.
            auto &pages = child<QTabWidget>(p, QStringLiteral("Pgc") + QString::fromLatin1(kind.page));
            for (int i = 0; i < pages.count(); ++i)
                pages.setCurrentIndex(i);
            QApplication::processEvents();
            trigger(*window, "DataSetPost2");
            EXPECT_EQ(row(kind.table, kind.key, id), before) << id;
        }
    }
}

// The cache is placed on its current item explicitly. Typing into the URL field and saving must
// change exactly one column of the stored row, and that column must hold the typed text.
TEST_F(ContentTabs, TypingIntoOneFieldWritesOnlyThatField)
{
    QWidget &p = page("WebItems");
    db::TEditCache &items = dm->CdsItem;
    ASSERT_TRUE(items.Locate(items.AsInteger(QStringLiteral("DATA_ID"))));
    const int id = items.AsInteger(QStringLiteral("DATA_ID"));
    QVariantList before = row("CMS_DATA", "DATA_ID", id);
    type(child<QLineEdit>(p, field("DATA_URL")), typed);
    trigger(*window, "DataSetPost2");
    QVariantList after = row("CMS_DATA", "DATA_ID", id);
    auto url = dm->NewQuery(QStringLiteral("select DATA_URL from CMS_DATA where DATA_ID = :ID"));
    url->setParam(QStringLiteral("ID"), id);
    url->open();
    ASSERT_TRUE(url->next());
    EXPECT_EQ(url->value(0).toString(), typed);
    int changed = 0;
    for (int c = 0; c < before.size(); ++c)
        changed += before[c] != after[c] ? 1 : 0;
    EXPECT_EQ(changed, 1);
}

// Delete on the home-page box clears it, and the column is stored as NULL. Down selects an entry
// whose data is a page id, and that id is stored. The sort radio stores its index and the
// descending box stores 0 or 1, so the settings land as numbers.
TEST_F(ContentTabs, HomePageIsStoredAsIdAndSortControlsAsNumbers)
{
    QWidget &p = page("WebCollections");
    db::TEditCache &collections = dm->CdsCollection;
    const int id = collections.AsInteger(QStringLiteral("COLLECTION_ID"));
    auto &homePage = child<QComboBox>(p, field("FK_PAGE_ID"));
    homePage.setFocus();
    QTest::keyClick(&homePage, Qt::Key_Delete);
    trigger(*window, "DataSetPost2");
    EXPECT_TRUE(stored("CMS_COLLECTION", "COLLECTION_ID", id, "FK_PAGE_ID").isNull());

    QTest::keyClick(&homePage, Qt::Key_Down);
    const QVariant chosen = homePage.currentData();
    ASSERT_FALSE(chosen.isNull());
    EXPECT_NE(homePage.currentText(), QString());
    child<QRadioButton>(p, QStringLiteral("sortBy0")).click();
    auto &descending = child<QCheckBox>(p, field("COLLECTION_SORTDESC"));
    const bool wasDescending = descending.isChecked();
    descending.click();
    trigger(*window, "DataSetPost2");
    EXPECT_EQ(stored("CMS_COLLECTION", "COLLECTION_ID", id, "FK_PAGE_ID").toInt(), chosen.toInt());
    EXPECT_EQ(stored("CMS_COLLECTION", "COLLECTION_ID", id, "COLLECTION_SORTBY").toInt(), 0);
    EXPECT_EQ(stored("CMS_COLLECTION", "COLLECTION_ID", id, "COLLECTION_SORTDESC").toInt(), wasDescending ? 0 : 1);

    child<QRadioButton>(p, QStringLiteral("sortBy2")).click();
    trigger(*window, "DataSetPost2");
    EXPECT_EQ(stored("CMS_COLLECTION", "COLLECTION_ID", id, "COLLECTION_SORTBY").toInt(), 2);
}

// A new item with no date shows "(none)" and stores NULL. A date set in the editor is stored as
// given, and the clear button shows "(none)" again and stores NULL.
TEST_F(ContentTabs, AnEmptyReleaseDateShowsNoneAndStaysNull)
{
    QWidget &p = page("WebItems");
    trigger(*window, "DataSetInsert2");
    type(child<QLineEdit>(p, field("DATA_NAME")), QStringLiteral("dateless"));
    auto &date = child<QDateTimeEdit>(p, field("DATA_DATETIME"));
    EXPECT_EQ(date.text(), "(none)");
    trigger(*window, "DataSetPost2");
    const int id = dm->CdsItem.AsInteger(QStringLiteral("DATA_ID"));
    EXPECT_TRUE(stored("CMS_DATA", "DATA_ID", id, "DATA_DATETIME").isNull());

    date.setDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8)));
    trigger(*window, "DataSetPost2");
    EXPECT_EQ(stored("CMS_DATA", "DATA_ID", id, "DATA_DATETIME").toDateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(7, 8)));
    child<QToolButton>(p, QStringLiteral("clear")).click();
    EXPECT_EQ(date.text(), "(none)");
    trigger(*window, "DataSetPost2");
    EXPECT_TRUE(stored("CMS_DATA", "DATA_ID", id, "DATA_DATETIME").isNull());
}

// Leaving an edited record asks a three-way question answered by index: 2 cancels and stays with
// the input kept, which also blocks a tab change; 1 discards, moves on and leaves the stored
// title; 0 saves and then moves.
TEST_F(ContentTabs, MovingAwayFromAnEditAsksSaveDiscardOrCancel)
{
    QWidget &p = page("WebPages");
    db::TEditCache &pages = dm->CdsPage;
    trigger(*window, "DataSetFirst2");
    const int id = pages.AsInteger(QStringLiteral("PAGE_ID"));
    const QVariant title = stored("CMS_PAGE", "PAGE_ID", id, "PAGE_TITLE");
    type(child<QLineEdit>(p, field("PAGE_TITLE")), typed);

    dialogs.expectChoice(QStringLiteral("not saved"), 2); // Cancel: stay, keep the input
    click(p, "next");
    EXPECT_EQ(pages.AsInteger(QStringLiteral("PAGE_ID")), id);
    EXPECT_EQ(child<QLineEdit>(p, field("PAGE_TITLE")).text(), typed);

    dialogs.expectChoice(QStringLiteral("not saved"), 2); // nor to another tab
    page("WebItems");
    EXPECT_EQ(window->tabControl().currentWidget(), &p);

    dialogs.expectChoice(QStringLiteral("not saved"), 1); // Discard
    click(p, "next");
    EXPECT_NE(pages.AsInteger(QStringLiteral("PAGE_ID")), id);
    EXPECT_EQ(stored("CMS_PAGE", "PAGE_ID", id, "PAGE_TITLE"), title);

    trigger(*window, "DataSetFirst2");
    type(child<QLineEdit>(p, field("PAGE_TITLE")), typed);
    dialogs.expectChoice(QStringLiteral("not saved"), 0); // Save
    click(p, "next");
    EXPECT_EQ(stored("CMS_PAGE", "PAGE_ID", id, "PAGE_TITLE").toString(), typed);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// An empty path from the file dialog counts as cancelled: the record stays in editing with the
// typed abstract. A chosen path, containing a space and an ampersand, fills the file field and is
// saved as it is.
TEST_F(ContentTabs, ChooseFileSetsThePathAndCancelKeepsTheRecord)
{
    QWidget &p = page("WebItems");
    type(child<QLineEdit>(p, field("DATA_ABSTRACT")), typed);
    dialogs.expectOpenFile(QStringLiteral("Choose file"), QString());
    trigger(*window, "ActionChooseFile");
    EXPECT_EQ(dm->CdsItem.State(), db::TCacheState::Editing);
    EXPECT_EQ(dm->CdsItem.AsString(QStringLiteral("DATA_ABSTRACT")), typed);

    const QString chosen = home.path(QStringLiteral("files/a & b.zip"));
    dialogs.expectOpenFile(QStringLiteral("Choose file"), chosen);
    trigger(*window, "ActionChooseFile");
    EXPECT_EQ(child<QLineEdit>(p, field("DATA_FILE")).text(), chosen);
    trigger(*window, "DataSetPost2");
    EXPECT_EQ(dm->CdsItem.AsString(QStringLiteral("DATA_FILE")), chosen);
}

// The first item's name typed in upper case must still match, so the quick search ignores case. It
// leaves at least one row but fewer than all, and clearing it brings all back. The file filter
// must leave exactly the current project's items whose file is not empty.
TEST_F(ContentTabs, QuickSearchAndItemFiltersNarrowTheGrid)
{
    QWidget &p = page("WebItems");
    auto &grid = child<QTableView>(p, QStringLiteral("grid"));
    const int all = grid.model()->rowCount();
    ASSERT_GT(all, 1);
    const QString first = dm->CdsItem.RowValue(0, dm->CdsItem.FieldIndex(QStringLiteral("DATA_NAME"))).toString();
    trigger(*window, "ActionQuickSearch");
    auto &search = child<QLineEdit>(p, QStringLiteral("quickSearch"));
    EXPECT_TRUE(waitUntil([&] { return search.hasFocus(); }));
    keys(search, first.toUpper());
    EXPECT_GE(grid.model()->rowCount(), 1);
    EXPECT_LT(grid.model()->rowCount(), all);
    search.clear();
    EXPECT_EQ(grid.model()->rowCount(), all);

    const int withFile = count(QStringLiteral("select count(*) from CMS_DATA where DATA_FILE <> '' and FK_PROJECT_ID = %1")
                                   .arg(dm->CurrentProjectId()));
    trigger(*window, "ActionShowItemsWithFiles");
    EXPECT_EQ(grid.model()->rowCount(), withFile);
    trigger(*window, "ActionClearFilter");
    EXPECT_EQ(grid.model()->rowCount(), all);
}

// "Include all" moves every source entry, so the collection gains as many items as the source list
// held. Excluding every selected template leaves none. Excluding all collections of an item and
// then cancelling writes nothing.
TEST_F(ContentTabs, MembershipDialogWritesTheMovedEntries)
{
    page("WebCollections");
    const int collection = dm->CurrentCollectionId();
    const int before = count(QStringLiteral("select count(*) from CMS_COLLECTION_DATA where FK_COLLECTION_ID = %1").arg(collection));
    int added = 0;
    dialogs.expectDialog(QStringLiteral("Items for \"%1\"").arg(dm->CdsCollection.AsString(QStringLiteral("COLLECTION_NAME"))),
                         [&](QDialog &dialog) {
                             auto &source = *dialog.findChild<QListWidget *>(QStringLiteral("source"));
                             added = source.count();
                             dialog.findChild<QPushButton *>(QStringLiteral("includeAll"))->click();
                             EXPECT_EQ(source.count(), 0);
                             dialog.accept();
                             return int(QDialog::Accepted);
                         });
    trigger(*window, "ActionManageItems");
    EXPECT_EQ(count(QStringLiteral("select count(*) from CMS_COLLECTION_DATA where FK_COLLECTION_ID = %1").arg(collection)),
              before + added);

    dialogs.expectDialog(QStringLiteral("Templates for"), [&](QDialog &dialog) {
        auto &destination = *dialog.findChild<QListWidget *>(QStringLiteral("destination"));
        destination.selectAll();
        dialog.findChild<QPushButton *>(QStringLiteral("exclude"))->click();
        dialog.accept();
        return int(QDialog::Accepted);
    });
    trigger(*window, "ActionManageCollectionTemplates");
    EXPECT_EQ(count(QStringLiteral("select count(*) from CMS_COLLECTION_TEMPLATE where FK_COLLECTION_ID = %1").arg(collection)), 0);

    page("WebItems");
    const int item = dm->CurrentItemId();
    dialogs.expectDialog(QStringLiteral("Collections for"), [&](QDialog &dialog) {
        dialog.findChild<QPushButton *>(QStringLiteral("excludeAll"))->click();
        dialog.reject(); // Cancel writes nothing
        return int(QDialog::Rejected);
    });
    const int memberships = count(QStringLiteral("select count(*) from CMS_COLLECTION_DATA where FK_DATA_ID = %1").arg(item));
    trigger(*window, "ActionManageItemCollections");
    EXPECT_EQ(count(QStringLiteral("select count(*) from CMS_COLLECTION_DATA where FK_DATA_ID = %1").arg(item)), memberships);
}

// Double-clicks a row of a grid as a user does, at the centre of its first shown cell: a click,
// then the second press that the platform reports as a double-click.
void doubleClick(QTableView &grid, int row)
{
    // The click goes to the first shown column, because a hidden column has no visible rectangle.
    int column = 0;
    while (grid.isColumnHidden(column))
        ++column;
    const QModelIndex index = grid.model()->index(row, column);
    // Scrolling first keeps the row inside the viewport, so the click point lands on it.
    grid.scrollTo(index);
    const QPoint at = grid.visualRect(index).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// Each grid starts on its last page, so the double-click must switch to the first page and focus
// the name. The cache stays browsing: showing the properties starts no edit.
TEST_F(ContentTabs, DoubleClickOnAKindGridShowsThePropertiesAndFocusesTheName)
{
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.page);
        QWidget &p = page(kind.page);
        auto &pages = child<QTabWidget>(p, QStringLiteral("Pgc") + QString::fromLatin1(kind.page));
        pages.setCurrentIndex(pages.count() - 1);
        auto &grid = child<QTableView>(p, QStringLiteral("grid"));
        ASSERT_GT(grid.model()->rowCount(), 0);
        grid.setFocus();
        doubleClick(grid, grid.model()->rowCount() - 1);
        EXPECT_EQ(pages.currentIndex(), 0);
        EXPECT_TRUE(waitUntil([&] { return child<QLineEdit>(p, field(kind.name)).hasFocus(); }));
        EXPECT_EQ(cacheOf(*dm, kind).State(), db::TCacheState::Browsing);
    }
}

// In the picker each double-click adds a link at once and the picker stays open, so two
// double-clicks give two links before it is accepted. On the collection's link grid a double-click
// removes the last link without a question.
TEST_F(ContentTabs, ItemLinkPickerAddsALinkPerDoubleClickAndTheLinkGridRemovesIt)
{
    QWidget &p = page("WebCollections");
    auto &pages = child<QTabWidget>(p, QStringLiteral("PgcWebCollections"));
    pages.setCurrentWidget(&child<QWidget>(p, QStringLiteral("Items")));
    auto &items = child<QTableView>(p, QStringLiteral("dbgCollectionItems"));
    ASSERT_GT(items.model()->rowCount(), 0);
    const QString links = QStringLiteral("select count(*) from CMS_DATA_DATA");
    const int before = count(links);
    // Two rows of the picker: two links, the picker still open in between.
    dialogs.expectDialog(QStringLiteral("Edit Web Item Links"), [&](QDialog &dialog) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto &grid = *dialog.findChild<QTableView *>(QStringLiteral("grid"));
        EXPECT_GT(grid.model()->rowCount(), 1);
        doubleClick(grid, 0);
        EXPECT_EQ(count(links), before + 1);
        doubleClick(grid, 1);
        EXPECT_EQ(count(links), before + 2);
        EXPECT_TRUE(dialog.isVisible());
        return int(QDialog::Accepted);
    });
    doubleClick(items, 0); // the picker opens for the double-clicked item
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(count(links), before + 2);

    // A double-click on the link grid removes that link without asking.
    auto &linkGrid = child<QTableView>(p, QStringLiteral("dbgItemItems"));
    ASSERT_GE(linkGrid.model()->rowCount(), 2);
    doubleClick(linkGrid, linkGrid.model()->rowCount() - 1);
    EXPECT_EQ(count(links), before + 1);
}

TEST_F(ContentTabs, RelationshipCommandsNeedASavedCollectionOrItem)
{
    page("WebCollections");
    EXPECT_TRUE(window->commands()["ActionManageItems"]->isEnabled());
    trigger(*window, "DataSetInsert2");
    // Commands are updated by hand so their state is checked without waiting for an idle pass.
    window->UpdateCommands();
    EXPECT_FALSE(window->commands()["ActionManageItems"]->isEnabled());
    EXPECT_FALSE(window->commands()["ActionManageCollectionTemplates"]->isEnabled());
    trigger(*window, "DataSetCancel2");
    page("WebItems");
    trigger(*window, "DataSetInsert2");
    window->UpdateCommands();
    EXPECT_FALSE(window->commands()["ActionManageItemCollections"]->isEnabled());
    trigger(*window, "DataSetCancel2");
    window->UpdateCommands();
    EXPECT_TRUE(window->commands()["ActionManageItemCollections"]->isEnabled());
}

// The first pass cancels and the second saves a project named "Second". While it waits, the 50 ms
// wait lets idle passes run: caption, page count and page cache project must not follow the
// unsaved record. Only after the save does the page cache switch to the new project, with no pages
// and the new caption.
TEST_F(ContentTabs, AProjectBeingInsertedIsNotCurrentForTheOtherTabsUntilSaved)
{
    const int sample = dm->CurrentProjectId();
    const int pages = dm->CdsPage.RecordCount();
    const QString caption = window->windowTitle();
    ASSERT_EQ(caption, "Corvanta Sample - Corvanta");
    QWidget &p = page("WebProjects");
    // Idle passes run while the new record waits: neither the tabs nor the caption follow it,
    // and cancelling leaves everything as it was.
    for (const char *end : {"DataSetCancel2", "DataSetPost2"}) {
        SCOPED_TRACE(end);
        trigger(*window, "DataSetInsert2");
        type(child<QLineEdit>(p, field("PROJECT_NAME")), QStringLiteral("Second"));
        QTest::qWait(50);
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_EQ(dm->CdsPage.RecordCount(), pages);
        EXPECT_EQ(dm->CdsPage.ProjectId(), sample);
        trigger(*window, end);
    }
    EXPECT_TRUE(waitUntil([&] { return dm->CdsPage.ProjectId() != sample; }));
    EXPECT_EQ(dm->CdsPage.RecordCount(), 0);
    EXPECT_EQ(window->windowTitle(), "Second - Corvanta");
}

TEST_F(ContentTabs, TimestampMacrosGoToTheFocusedCodeEditor)
{
    QWidget &p = page("WebSnippets");
    // The code editor is on the snippet's second page and must have focus for the timestamp
    // commands to target it.
    child<QTabWidget>(p, QStringLiteral("PgcWebSnippets")).setCurrentIndex(1);
    auto &code = child<QPlainTextEdit>(p, field("SNIPPET_TEXT"));
    code.setFocus();
    ASSERT_TRUE(waitUntil([&] { return code.hasFocus(); }));
    code.moveCursor(QTextCursor::End);
    const QString before = code.toPlainText();
    // The timestamp commands follow the focused editor, so their state is refreshed before they
    // are triggered.
    window->UpdateCommands();
    trigger(*window, "ActionInsertTimestamp");
    trigger(*window, "ActionInsertUTCTimestamp");
    trigger(*window, "DataSetPost2");
    const int id = dm->CdsSnippet.AsInteger(QStringLiteral("SNIPPET_ID"));
    // Each command inserts its macro text at the cursor, which was moved to the end, so both
    // macros are appended in trigger order.
    EXPECT_EQ(stored("CMS_SNIPPET", "SNIPPET_ID", id, "SNIPPET_TEXT").toString(),
              before + QStringLiteral("%TIMESTAMP%%TIMESTAMP_UTC%"));
}

// The name comes from the text input. The new project becomes current and gets exactly one page,
// index.html, whose body holds the name with its ampersand and angle brackets HTML-escaped. The
// page cache then shows that single page.
TEST_F(ContentTabs, AddWebProjectSavesAProjectWithAHomePage)
{
    const QString name = QStringLiteral("Ünï & Co <1>");
    dialogs.expectTextInput(QStringLiteral("Add Web Project"), name);
    trigger(*window, "ActionAddWebProject");
    EXPECT_EQ(dm->CurrentProjectName(), name);
    const int project = dm->CurrentProjectId();
    EXPECT_EQ(count(QStringLiteral("select count(*) from CMS_PROJECT where PROJECT_ID = %1").arg(project)), 1);
    auto query = dm->NewQuery(QStringLiteral("select PAGE_NAME, PAGE_BODY from CMS_PAGE where FK_PROJECT_ID = :P"));
    query->setParam(QStringLiteral("P"), project);
    query->open();
    ASSERT_TRUE(query->next());
    EXPECT_EQ(query->asString(0), "index.html");
    EXPECT_TRUE(query->asString(1).contains(QStringLiteral("Ünï &amp; Co &lt;1&gt;")));
    EXPECT_FALSE(query->next());
    EXPECT_EQ(dm->CdsPage.RecordCount(), 1);
}

}
