// The edit caches on a real database: new-record defaults, the save check, write-back, nulls,
// display texts, refused changes, stale cached rows and the project name rules.

#include "common/datetime.h"
#include "common/testdb.h"
#include "datatest.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::db;
using corvanta::test::CountRows;
using corvanta::test::TestDatabase;

namespace {

// Every column of a row; null stays apart from an empty text.
QVariantList storedRow(TDataMod &dm, const QString &table, const QString &key, int id)
{
    // Table and key are identifiers, so they go into the SQL text; only the id is bound.
    auto q = dm.NewQuery(QStringLiteral("select * from %1 where %2 = :ID").arg(table, key));
    q->setParam("ID", id);
    q->open();
    QVariantList row;
    // A missing row gives an empty list.
    if (q->next()) {
        for (int c = 0; c < q->columnCount(); ++c)
            row << q->value(c);
    }
    return row;
}

}

TEST_F(DataModuleTest, NewRecordsGetTheirKeyProjectAndDefaults)
{
    // Insert draws a new key, fills the collection defaults and the current project, leaves the
    // name null and asks for focus on it.
    dm().CdsCollection.Insert();
    EXPECT_EQ(dm().CdsCollection.State(), TCacheState::Inserting);
    EXPECT_EQ(dm().CdsCollection.FieldValue("COLLECTION_SORTBY"), QVariant(1));
    EXPECT_EQ(dm().CdsCollection.FieldValue("COLLECTION_SORTDESC"), QVariant(0));
    EXPECT_EQ(dm().CdsCollection.AsInteger("FK_PROJECT_ID"), projectId);
    EXPECT_TRUE(dm().CdsCollection.IsNull("COLLECTION_NAME"));
    EXPECT_EQ(messages.focus.last(), "CdsCollection.COLLECTION_NAME");
    const int first = dm().CurrentCollectionId();
    EXPECT_GT(first, 0);
    // Cancel drops the new row, leaving only collection 3.
    dm().CdsCollection.Cancel();
    EXPECT_EQ(dm().CdsCollection.RecordCount(), 1);

    dm().CdsItem.Insert();
    // All caches share the key generator and a cancelled key is not given back, so the item gets
    // the next key.
    EXPECT_EQ(dm().CurrentItemId(), first + 1) << "a cancelled record leaves a gap";
    EXPECT_EQ(messages.focus.last(), "CdsItem.DATA_NAME");
    dm().CdsItem.Cancel();

    // Nothing is added to a project that is not saved yet.
    dm().CdsProject.Insert();
    // While the project cache holds an unsaved new row, inserting a page throws, and the page
    // cache keeps browsing its one row.
    EXPECT_THROW(dm().CdsPage.Insert(), Error);
    EXPECT_EQ(dm().CdsPage.State(), TCacheState::Browsing);
    EXPECT_EQ(dm().CdsPage.RecordCount(), 1);
}

TEST_F(DataModuleTest, ASaveWithAnEmptyRequiredFieldIsRefusedAndKeepsTheInput)
{
    const struct
    {
        // A pointer to member, so one loop can run the same check on each cache of the module.
        TEditCache TDataMod::*cache;
        QVariantMap values;
        const char *message;
        const char *focus;
    } cases[] = {
        {&TDataMod::CdsItem, {{"DATA_ABSTRACT", "kept ✓"}}, "Field 'Item name' must have a value.", "CdsItem.DATA_NAME"},
        {&TDataMod::CdsItem, {{"DATA_NAME", ""}}, "Field 'Item name' must have a value.", "CdsItem.DATA_NAME"},
        {&TDataMod::CdsCollection, {{"COLLECTION_NAME", "News"}}, "Field 'Code' must have a value.", "CdsCollection.COLLECTION_CODE"},
        {&TDataMod::CdsPage, {{"PAGE_TITLE", "T"}}, "Field 'Page file name' must have a value.", "CdsPage.PAGE_NAME"},
        {&TDataMod::CdsSnippet, {}, "Field 'Snippet Name' must have a value.", "CdsSnippet.SNIPPET_NAME"},
        {&TDataMod::CdsTemplate, {}, "Field 'Template name' must have a value.", "CdsTemplate.TEMPLATE_NAME"},
    };
    // An empty text counts as missing, as the second item case shows. A collection with a name
    // still fails on its code. The message uses the field's label, not its column name.
    for (const auto &c : cases) {
        TEditCache &cache = dm().*c.cache;
        const int rowsBefore = CountRows(dm(), QStringLiteral("select count(*) from ") + cache.Kind().Table);
        cache.Insert();
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            cache.SetFieldValue(it.key(), it.value());
        messages.clear();
        // Post returns false without throwing. The cache stays Inserting so the user can finish
        // the input.
        EXPECT_FALSE(cache.Post());
        EXPECT_EQ(messages.shown, QStringList{c.message});
        EXPECT_EQ(messages.focus, QStringList{c.focus});
        EXPECT_EQ(cache.State(), TCacheState::Inserting) << c.message;
        for (auto it = c.values.begin(); it != c.values.end(); ++it) {
            // Only non-empty inputs are compared back.
            if (!it.value().toString().isEmpty()) {
                EXPECT_EQ(cache.FieldValue(it.key()), it.value());
            }
        }
        // The row count is unchanged, so nothing reached the table.
        EXPECT_EQ(CountRows(dm(), QStringLiteral("select count(*) from ") + cache.Kind().Table), rowsBefore);
        cache.Cancel();
    }
}

TEST_F(DataModuleTest, SavesAndDeletesAreWrittenAtOnceAndLeaveOtherColumnsAlone)
{
    // These columns are set behind the caches' backs, so the saves below must write only what they
    // edit and keep these values.
    db.exec("update cms_data set fk_tag_id = 77 where data_id = :id", {{"id", itemId}});
    db.exec("update cms_project set ftp_server = 'ftp.example.com', fk_collection_default = :c where project_id = :p",
            {{"c", collectionId}, {"p", projectId}});

    ASSERT_TRUE(dm().CdsItem.Locate(itemId));
    dm().CdsItem.SetFieldValue("DATA_NAME", "Zürich & <Tokyo> 東京 ✓");
    ASSERT_TRUE(dm().CdsItem.Post());
    EXPECT_EQ(CountRows(dm(), QString("select count(*) from cms_data where fk_tag_id = 77 and data_name = "
                                  "'Zürich & <Tokyo> 東京 ✓'")),
              1);

    // The project row likewise keeps ftp_server and fk_collection_default after REMOTE_ROOT is
    // saved.
    dm().CdsProject.SetFieldValue("REMOTE_ROOT", "https://example.org/");
    ASSERT_TRUE(dm().CdsProject.Post());
    EXPECT_EQ(CountRows(dm(), QString("select count(*) from cms_project where ftp_server = 'ftp.example.com' and "
                                  "fk_collection_default = %1 and remote_root = 'https://example.org/'")
                              .arg(collectionId)),
              1);

    dm().CdsSnippet.Insert();
    const int insertedSnippetId = dm().CdsSnippet.AsInteger("SNIPPET_ID");
    dm().CdsSnippet.SetFieldValue("SNIPPET_NAME", "FOOTER");
    dm().CdsSnippet.SetFieldValue("SNIPPET_TEXT", QString("<p>\r\n\t&copy;</p>"));
    ASSERT_TRUE(dm().CdsSnippet.Post());
    // The new snippet gets the current project. Columns never set stay null rather than empty.
    EXPECT_EQ(CountRows(dm(), QString("select count(*) from cms_snippet where snippet_id = %1 and fk_project_id = %2 and "
                                  "last_updated is null and snippet_abstract is null")
                              .arg(insertedSnippetId)
                              .arg(projectId)),
              1);

    ASSERT_TRUE(dm().CdsSnippet.Locate(insertedSnippetId));
    ASSERT_TRUE(dm().CdsSnippet.Delete());
    EXPECT_EQ(CountRows(dm(), QString("select count(*) from cms_snippet where snippet_id = %1").arg(insertedSnippetId)), 0);
    // After the delete the row is gone from the cache as well as from the table.
    EXPECT_EQ(dm().CdsSnippet.RowOfKey(insertedSnippetId), -1);
}

TEST_F(DataModuleTest, ARecordSavedUnchangedStaysByteIdentical)
{
    // Nulls, an empty text, non-ASCII text, an RTF blob with CR LF and a date.
    db.exec("update cms_data set data_text = :t, data_abstract = '', data_datetime = :d, data_url = null "
            "where data_id = :id",
            {{"t", QString("{\\rtf1\\ansi Gr\\'fc\\'dfe ✓\r\n\\par }")},
             {"d", QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0, 5))},
             {"id", itemId}});
    // Reopened so the caches read the row as it was just changed behind them.
    dm().OpenProject(projectId);
    const QVariantList before = storedRow(dm(), "CMS_DATA", "DATA_ID", itemId);

    ASSERT_TRUE(dm().CdsItem.Locate(itemId));
    TEditCache &item = dm().CdsItem;
    // Each field gets its own value back, with a null put back as an empty text. None may count as
    // modified, so an empty text over a null is no change.
    for (int f = 0; f < item.FieldCount(); ++f)
        item.SetFieldValue(f, item.FieldValue(f).isNull() ? QVariant(QString()) : item.FieldValue(f));
    for (int f = 0; f < item.FieldCount(); ++f)
        EXPECT_FALSE(item.FieldModified(f)) << item.FieldName(f).toStdString();
    ASSERT_TRUE(item.Post());
    // Saving the unchanged row makes no difference: every column reads back equal, including the
    // RTF blob with CR LF and the date, and the null and the empty text stay apart.
    EXPECT_EQ(storedRow(dm(), "CMS_DATA", "DATA_ID", itemId), before);
    EXPECT_TRUE(item.IsNull("DATA_URL"));
    EXPECT_EQ(item.FieldValue("DATA_ABSTRACT"), QVariant(QString()));
}

TEST_F(DataModuleTest, EmptyNamesReadAsUniqueOnlyOnScreen)
{
    db.exec("insert into cms_project (project_id) values (900)");
    dm().SelectFirstProject(); // nulls sort first
    TEditCache &project = dm().CdsProject;
    const int name = project.FieldIndex("PROJECT_NAME");
    // The display role shows a placeholder for the null name, while the edit role still gives
    // null, so the placeholder is never saved.
    EXPECT_EQ(project.data(project.index(project.CurrentRow(), name)).toString(), "(Unique Project name)");
    EXPECT_TRUE(project.data(project.index(project.CurrentRow(), name), Qt::EditRole).isNull());

    dm().CdsSnippet.Insert();
    TEditCache &snippet = dm().CdsSnippet;
    EXPECT_EQ(snippet.DisplayText(snippet.CurrentRow(), snippet.FieldIndex("SNIPPET_NAME")), "(Unique Snippet Name)");
    snippet.Cancel();
    dm().CdsCollection.Insert();
    TEditCache &collection = dm().CdsCollection;
    EXPECT_EQ(collection.DisplayText(collection.CurrentRow(), collection.FieldIndex("COLLECTION_CODE")), "(Unique Code)");
    EXPECT_EQ(collection.FieldLabel(collection.FieldIndex("COLLECTION_ABSTRACT")), "Description");
    EXPECT_EQ(collection.FieldMaxLength(collection.FieldIndex("COLLECTION_CODE")), 64);
    EXPECT_EQ(collection.FieldMaxLength(collection.FieldIndex("COLLECTION_TEXT")), 0);
    EXPECT_TRUE(dm().CdsItem.FieldHidden(dm().CdsItem.FieldIndex("DATA_FILE")));
    const auto hidden = [&](const char *field) {
        // The header's HiddenRole reports hidden columns: keys, the project reference, DATA_FILE
        // and a column of width 0.
        return dm().CdsItem.headerData(dm().CdsItem.FieldIndex(field), Qt::Horizontal, TEditCache::HiddenRole).toBool();
    };
    EXPECT_TRUE(hidden("DATA_FILE"));
    EXPECT_TRUE(hidden("DATA_ID"));
    EXPECT_TRUE(hidden("FK_PROJECT_ID"));
    EXPECT_TRUE(hidden("DATA_TEXT")); // width 0
    EXPECT_FALSE(hidden("DATA_NAME"));
}

TEST_F(DataModuleTest, AChangeTheDatabaseRefusesKeepsTheInput)
{
    ASSERT_TRUE(dm().CdsItem.Locate(itemId));
    const QString tooLong(129, u'x');
    // A 129-character name, which the database refuses, goes into the same save as a valid URL.
    dm().CdsItem.SetFieldValue("DATA_NAME", tooLong);
    dm().CdsItem.SetFieldValue("DATA_URL", "https://example.com/a?b=1&c=2");
    // The refusal comes back as one message carrying the database's truncation text, not as an
    // exception.
    EXPECT_FALSE(dm().CdsItem.Post());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("truncation")) << messages.shown[0].toStdString();
    EXPECT_EQ(dm().CdsItem.State(), TCacheState::Editing);
    EXPECT_EQ(dm().CdsItem.AsString("DATA_NAME"), tooLong);
    // The whole update failed, so the URL was not written either. The cache stays editing with the
    // long name kept.
    EXPECT_EQ(CountRows(dm(), "select count(*) from cms_data where data_url is not null"), 0);

    dm().CdsItem.SetFieldValue("DATA_NAME", "Short");
    // With the name shortened, the same edit saves, URL included.
    EXPECT_TRUE(dm().CdsItem.Post());
    EXPECT_EQ(CountRows(dm(), "select count(*) from cms_data where data_url = 'https://example.com/a?b=1&c=2'"), 1);
}

TEST_F(DataModuleTest, CachedRowsFollowAnUploadAndADeletedPageWithoutLosingAnEdit)
{
    // The user is editing the project while an upload finishes.
    dm().CdsProject.SetFieldValue("REMOTE_ROOT", "https://edited.example.com/");
    const QDateTime scanStarted(QDate(2026, 7, 1), QTime(12, 0, 1));
    // MarkUploaded stores the upload time while the project row is being edited. The edit must
    // survive, and the save below must write both.
    dm().MarkUploaded(scanStarted);
    EXPECT_EQ(dm().LastUploadTime(), scanStarted);
    EXPECT_EQ(dm().CdsProject.AsString("REMOTE_ROOT"), "https://edited.example.com/");
    ASSERT_TRUE(dm().CdsProject.Post());
    // The literal matches only if the time was stored with exactly these wall-clock fields.
    EXPECT_EQ(CountRows(dm(), QString("select count(*) from cms_project where ftp_last_upload = '2026-07-01 12:00:01' "
                                  "and remote_root = 'https://edited.example.com/'")),
              1);

    // The project's and the collection's home page is deleted while the collection is edited.
    dm().CdsCollection.SetFieldValue("COLLECTION_ABSTRACT", "edited");
    ASSERT_TRUE(dm().CdsPage.Locate(pageId));
    // The database clears the deleted page's references and the collection's cached row follows,
    // so its edit saves without pointing at the deleted page.
    ASSERT_TRUE(dm().CdsPage.Delete());
    EXPECT_TRUE(dm().CdsCollection.IsNull("FK_PAGE_ID"));
    ASSERT_TRUE(dm().CdsCollection.Post()) << messages.shown.join("\n").toStdString();
    EXPECT_EQ(CountRows(dm(), "select count(*) from cms_collection where collection_abstract = 'edited'"), 1);
    dm().CdsProject.SetFieldValue("PROJECT_NAME", "P2");
    // The project also referred to page 2, and its next save must succeed as well.
    EXPECT_TRUE(dm().CdsProject.Post()) << messages.shown.join("\n").toStdString();
}

TEST_F(DataModuleTest, AProjectNameIsAUniqueValidFolderName)
{
    // An existing name that differs only by case, including the Å, so the check below must ignore
    // case beyond ASCII.
    db.exec("insert into cms_project (project_id, project_name) values (901, 'Ålpha Site')");
    const struct
    {
        QString name;
        const char *messagePart; // empty: accepted
    } cases[] = {
        {"", "Field 'Project name' must have a value."},
        {"a/b", "cannot be the name of its output folder"},
        {".", "cannot be the name of its output folder"},
        {"..", "cannot be the name of its output folder"},
        {"two\nlines", "cannot be the name of its output folder"},
        {"ålpha site", "There is already a project named"},
        {"Zürich & <Co> ✓", ""},
    };
    for (const auto &c : cases) {
        messages.clear();
        dm().CdsProject.SetFieldValue("PROJECT_NAME", c.name);
        const bool saved = dm().CdsProject.Post();
        // An empty message part means the name must be accepted.
        EXPECT_EQ(saved, *c.messagePart == 0) << c.name.toStdString();
        if (!saved) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown[0].contains(c.messagePart)) << messages.shown[0].toStdString();
            EXPECT_EQ(messages.focus.last(), "CdsProject.PROJECT_NAME");
            // Cancel undoes the refused name before the next case sets its own.
            dm().CdsProject.Cancel();
        }
    }
    EXPECT_EQ(CountRows(dm(), "select count(*) from cms_project where project_name = 'Zürich & <Co> ✓'"), 1);
}

TEST_F(DataModuleTest, RenamingAProjectMovesItsOutputFolderButNeverOverOneThatExists)
{
    const QString oldFolder = TDataMod::OutputFolderFor("P");
    ASSERT_TRUE(QDir().mkpath(oldFolder + "images"));
    // Creating the empty file is enough. The temporary QFile closes it at once.
    QFile(oldFolder + "images/logo.png").open(QIODevice::WriteOnly);

    // The first rename is declined, so the files stay in the old folder while the name is saved
    // anyway.
    messages.moveAnswer = false;
    dm().CdsProject.SetFieldValue("PROJECT_NAME", "Kept");
    ASSERT_TRUE(dm().CdsProject.Post());
    EXPECT_EQ(messages.moves, QStringList{oldFolder + " -> " + TDataMod::OutputFolderFor("Kept")});
    EXPECT_TRUE(QFile::exists(oldFolder + "images/logo.png")) << "declined";

    // Back to P, so the next rename starts from the folder that holds the file.
    dm().CdsProject.SetFieldValue("PROJECT_NAME", "P");
    ASSERT_TRUE(dm().CdsProject.Post());
    messages.moveAnswer = true;
    dm().CdsProject.SetFieldValue("PROJECT_NAME", "Moved ✓");
    ASSERT_TRUE(dm().CdsProject.Post());
    EXPECT_TRUE(QFile::exists(TDataMod::OutputFolderFor("Moved ✓") + "images/logo.png"));
    EXPECT_FALSE(QFile::exists(oldFolder));

    const QString occupied = TDataMod::OutputFolderFor("Occupied");
    ASSERT_TRUE(QDir().mkpath(occupied));
    messages.clear();
    // The target folder already exists: the rename saves, nothing is moved, and one message
    // reports the existing folder.
    dm().CdsProject.SetFieldValue("PROJECT_NAME", "Occupied");
    ASSERT_TRUE(dm().CdsProject.Post());
    EXPECT_TRUE(QFile::exists(TDataMod::OutputFolderFor("Moved ✓") + "images/logo.png"));
    EXPECT_FALSE(QFile::exists(occupied + "images"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("exists already"));
}

TEST_F(DataModuleTest, EveryCacheIsASoundItemModel)
{
    for (TEditCache *cache : {&dm().CdsProject, &dm().CdsPage, &dm().CdsCollection, &dm().CdsItem, &dm().CdsTemplate,
                              &dm().CdsSnippet}) {
        // The tester watches every change signal of the cache and stops the test at the first
        // inconsistency.
        QAbstractItemModelTester tester(cache, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(cache->Insert());
        // The name is set through setData on a model index, the path a view takes. A collection
        // also needs its code.
        cache->setData(cache->index(cache->CurrentRow(), cache->FieldIndex(cache->Kind().NameField)), "Name ✓");
        if (cache == &dm().CdsCollection)
            cache->SetFieldValue("COLLECTION_CODE", "CODE");
        EXPECT_TRUE(cache->Post()) << messages.shown.join("\n").toStdString();
        ASSERT_TRUE(cache->Insert());
        cache->Cancel();
        // The last row is deleted, and its deletion must succeed through the model too.
        ASSERT_TRUE(cache->SetCurrentRow(cache->RecordCount() - 1));
        EXPECT_TRUE(cache->Delete()) << messages.shown.join("\n").toStdString();
        EXPECT_EQ(cache->headerData(0, Qt::Horizontal, TEditCache::RequiredRole), QVariant(true));
    }
}
