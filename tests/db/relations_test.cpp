// The relationship editors and the grid views that show relationships.

#include "datatest.h"
#include "db/fielddefaults.h"

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvanta;
using namespace corvanta::db;

namespace {

// Collects the display names of a dual-list side in order, for comparing with expected lists.
QStringList names(const QList<TDualListItem> &list)
{
    QStringList result;
    for (const TDualListItem &entry : list)
        result << entry.Name;
    return result;
}

// Reads one named column of every record of a view as text, in row order.
QStringList column(const TTableView &view, const QString &name)
{
    QStringList result;
    for (int row = 0; row < view.RecordCount(); ++row)
        result << view.Value(row, name).toString();
    return result;
}

// Moves the named entries from one list to the end of the other, as the dialog does.
void move(QList<TDualListItem> &from, QList<TDualListItem> &to, const QStringList &moved)
{
    // Each name must be present in the source list. The ASSERT returns from this helper on the
    // first missing one. Entries are appended in the order given.
    for (const QString &name : moved) {
        const auto it = std::find_if(from.begin(), from.end(), [&](const TDualListItem &e) { return e.Name == name; });
        ASSERT_NE(it, from.end()) << name.toStdString();
        to.append(*it);
        from.erase(it);
    }
}

}

TEST_F(DataModuleTest, MembershipEditorsWriteOnlyWhatMoved)
{
    // The template in percent signs is treated as a link-group template and must not be offered
    // later. The plain "NEWS_LINKS" must be offered.
    db.exec("insert into cms_data (data_id, fk_project_id, data_name) values (8, 1, 'C ✓')");
    db.exec("insert into cms_template (template_id, fk_project_id, template_name) values (9, 1, '%NEWS_LINKS%')");
    db.exec("insert into cms_template (template_id, fk_project_id, template_name) values (10, 1, 'NEWS_LINKS')");
    ASSERT_TRUE(dm().CdsCollection.Locate(collectionId));

    bool shown = false;
    // The callback plays the dialog. Returning true accepts the edited lists, and
    // EditCollectionItems then returns true.
    EXPECT_TRUE(dm().EditCollectionItems([&](TDualLists &lists) {
        shown = true;
        EXPECT_EQ(lists.Title, "Items for \"News\"");
        EXPECT_EQ(names(lists.Source), QStringList{"C ✓"});
        EXPECT_EQ(names(lists.Destination), (QStringList{"A", "B"}));
        // A leaves and comes back, so it ends in Destination as before. Then C is added and B
        // removed, leaving "A" and "C ✓" as the only changes to write.
        move(lists.Destination, lists.Source, {"A"}); // out and back again: no change
        move(lists.Source, lists.Destination, {"A", "C ✓"});
        move(lists.Destination, lists.Source, {"B"});
        return true;
    }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(column(dm().CollectionItemsView, "DATA_NAME"), (QStringList{"A", "C ✓"}));

    // The callback empties a list but returns false. Nothing is written and the method returns
    // false, so the view still shows A and C.
    EXPECT_FALSE(dm().EditCollectionItems([](TDualLists &lists) {
        lists.Source.clear();
        return false; // Cancel writes nothing
    }));
    EXPECT_EQ(column(dm().CollectionItemsView, "DATA_NAME"), (QStringList{"A", "C ✓"}));

    dm().EditCollectionTemplates([](TDualLists &lists) {
        EXPECT_EQ(names(lists.Source), QStringList{"NEWS_LINKS"}) << "link-group templates are not offered";
        move(lists.Source, lists.Destination, {"NEWS_LINKS"});
        return true;
    });
    EXPECT_EQ(column(dm().CollectionTemplatesView, "TEMPLATE_NAME"), (QStringList{"Full", "NEWS_LINKS"}));

    // Item B starts in no collection, so its collection view is empty until it is added to "News".
    ASSERT_TRUE(dm().CdsItem.Locate(secondItemId));
    EXPECT_EQ(column(dm().ItemCollectionsView, "COLLECTION_NAME"), QStringList{});
    dm().EditItemCollections([](TDualLists &lists) {
        EXPECT_EQ(lists.Title, "Collections for \"B\"");
        move(lists.Source, lists.Destination, {"News"});
        return true;
    });
    EXPECT_EQ(column(dm().ItemCollectionsView, "COLLECTION_NAME"), QStringList{"News"});
}

TEST_F(DataModuleTest, AMembershipEditorsOkIsAllOrNothing)
{
    ASSERT_TRUE(dm().CdsCollection.Locate(collectionId));
    // The lists are fetched and applied in two separate steps, so a list can be altered before it
    // is written.
    std::optional<TDualLists> lists = dm().MembershipLists(TMembership::CollectionItems);
    ASSERT_TRUE(lists);
    move(lists->Destination, lists->Source, {"A"});
    // Id 12345 has no item row, so inserting its link fails. The whole apply must throw and roll
    // back A's removal with it.
    lists->Destination.append({12345, "deleted meanwhile", false}); // the insert fails on its key
    EXPECT_THROW(dm().ApplyMembership(TMembership::CollectionItems, *lists), FbError);
    // The view is read again so the check sees what is stored, not what was last shown.
    dm().CollectionItemsView.Reopen({collectionId});
    EXPECT_EQ(column(dm().CollectionItemsView, "DATA_NAME"), (QStringList{"A", "B"})) << "the removal was undone";
}

TEST_F(DataModuleTest, RelationshipsNeedASavedCurrentRecord)
{
    // A new, unsaved collection has no key. Both calls refuse and each shows the same message,
    // hence two copies.
    dm().CdsCollection.Insert();
    EXPECT_FALSE(dm().MembershipLists(TMembership::CollectionItems));
    EXPECT_FALSE(dm().AddItemLink(collectionId, itemId));
    EXPECT_EQ(messages.shown, QStringList(2, "Save the new collection first: it is not in the database yet."));
    dm().CdsCollection.Cancel();

    messages.clear();
    ASSERT_TRUE(dm().CdsItem.Locate(itemId));
    // The first Delete removes A and moves to B. The second removes B, after which no item is
    // current and the id is 0.
    ASSERT_TRUE(dm().CdsItem.Delete());
    ASSERT_TRUE(dm().CdsItem.Delete());
    EXPECT_EQ(dm().CurrentItemId(), 0);
    EXPECT_FALSE(dm().MembershipLists(TMembership::ItemCollections));
    EXPECT_EQ(messages.shown, QStringList{"There is no item selected: select or create one first."});

    messages.clear();
    // Collection templates need a saved project. An unsaved new project gives the project's own
    // message.
    dm().CdsProject.Insert();
    EXPECT_FALSE(dm().MembershipLists(TMembership::CollectionTemplates));
    EXPECT_EQ(messages.shown, QStringList{"Save the new project first: it is not in the database yet."});
}

TEST_F(DataModuleTest, ItemLinksAreAddedAndDeletedForTheSelectedCollectionItem)
{
    ASSERT_TRUE(dm().CdsCollection.Locate(collectionId));
    // The Fatal tester checks every reset and row change of the link view for model consistency
    // during the test.
    QAbstractItemModelTester tester(&dm().ItemLinksView, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(column(dm().CollectionItemsView, "DATA_NAME"), (QStringList{"A", "B"}));
    // Links are added for the collection item selected in this view, here row 1.
    dm().CollectionItemsView.SetCurrentRow(1); // B
    ASSERT_TRUE(dm().AddItemLink(collectionId, itemId));
    // Adding the same link twice is accepted and gives two identical rows.
    ASSERT_TRUE(dm().AddItemLink(collectionId, itemId)); // the same link twice, as the picker allows
    EXPECT_EQ(column(dm().ItemLinksView, "DATA_NAME"), (QStringList{"A", "A"}));
    EXPECT_EQ(column(dm().ItemLinksView, "FK_DATA_ID_MASTER"), (QStringList{"7", "7"}));

    // Reading the collection's items again selects A once more: its links are not read again.
    QSignalSpy resets(&dm().ItemLinksView, &QAbstractItemModel::modelReset);
    // Moving to A resets the link grid once, and A has no links.
    dm().CollectionItemsView.SetCurrentRow(0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(dm().ItemLinksView.RecordCount(), 0);
    // Reopening reselects A, whose links are already shown, so no second reset follows.
    dm().CollectionItemsView.Reopen({collectionId});
    EXPECT_EQ(resets.count(), 1);

    dm().CollectionItemsView.SetCurrentRow(1);
    dm().ItemLinksView.SetCurrentRow(0);
    // The delete matches on four id columns. Both identical rows match, so one delete removes them
    // both.
    ASSERT_TRUE(dm().DeleteItemLink());
    EXPECT_EQ(dm().ItemLinksView.RecordCount(), 0) << "both identical rows match the four ids";
    // With no rows in the link grid, DeleteItemLink returns false.
    EXPECT_FALSE(dm().DeleteItemLink()) << "an empty link grid deletes nothing";
}

TEST_F(DataModuleTest, ViewsFollowTheCurrentRecordsAndHideKeys)
{
    ASSERT_TRUE(dm().CdsCollection.Locate(collectionId));
    TTableView &items = dm().CollectionItemsView;
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(items, "DATA_NAME"), (QStringList{"A", "B"}));
    // The key column carries the hidden role in its header, while the labels of the next columns
    // come from the field defaults.
    EXPECT_EQ(items.headerData(0, Qt::Horizontal, TTableView::HiddenRole), QVariant(true)); // DATA_ID
    EXPECT_EQ(items.headerData(1, Qt::Horizontal), QVariant("Item name"));
    EXPECT_EQ(items.headerData(2, Qt::Horizontal), QVariant("Description"));
    EXPECT_EQ(column(dm().CollectionTemplatesView, "TEMPLATE_NAME"), QStringList{"Full"});
    // The page lookup holds the single page of the test data.
    EXPECT_EQ(dm().QryPageLookup.RecordCount(), 1);

    // A deleted item leaves the collection's view.
    ASSERT_TRUE(dm().CdsItem.Locate(itemId));
    // Deleting item A removes it from the collection's view and makes B the current item.
    ASSERT_TRUE(dm().CdsItem.Delete());
    EXPECT_EQ(column(items, "DATA_NAME"), QStringList{"B"});
    EXPECT_EQ(dm().CurrentItemId(), secondItemId);
}

TEST(FieldDefaults, NamesGiveLabelsAndWidths)
{
    const struct
    {
        const char *name;
        const char *label;
        int width;
    } cases[] = {
        {"COLLECTION_ABSTRACT", "Description", 50}, {"COLLECTION_CODE", "Code", 50}, {"PAGE_TEXT", "Text", 0},
        {"SNIPPET_NAME", "Snippet Name", 30},       {"FK_PAGE_ID", "FK_PAGE_ID", 10}, {"LAST_UPDATED", "*", 0},
        {"data_name", "data_name", 10}, // the table is case-sensitive
    };
    for (const auto &c : cases) {
        // FieldDisplayDefaults takes a field name, its current label and a default width. Names
        // the table knows get their label and width. Other names keep the label and the given
        // width of 10, as FK_PAGE_ID shows.
        const TFieldDisplay display = FieldDisplayDefaults(c.name, c.name, 10);
        EXPECT_EQ(display.Label, c.label) << c.name;
        EXPECT_EQ(display.Width, c.width) << c.name;
    }
    // A label already changed by the name rules keeps them even when the table names the field.
    EXPECT_EQ(FieldDisplayDefaults("COLLECTION_CODE", "Code", 7).Width, 50);
}
