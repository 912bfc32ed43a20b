/*
 * Reads one project from the database into the in-memory model, in ten ordered steps. Step 1 loads
 * the project row and pages, then come collections, items, templates, snippets, members,
 * collection templates, the membership index, links and link details. All steps share one FbQuery.
 * Later steps look up what earlier ones loaded: collections find their home page among the pages,
 * members and links find items by id key, and details hang off links. Steps 2 to 9 go through
 * runStep, which records their error and goes on; a failure in step 1 or step 10 ends Load.
 */
#include "u_factory.h"

#include "buildlog.h"
#include "db/fbquery.h"
#include "macrotext.h"

namespace corvanta::site {

namespace {

// Parameter names bound by forEachProjectRow and by the statements that run once per collection.
const QString projectId = QStringLiteral("project_id");
const QString collectionId = QStringLiteral("collection_id");

// A stored date-time is the wall-clock time the user typed, belonging to no zone: kept as such,
// a time that the zone of the build skips (a daylight-saving gap) still formats as typed.
QDateTime wallClock(const QDateTime &stored)
{
    // Rebuilding the value in UTC keeps its date and time fields as they were, because UTC has no
    // daylight-saving gaps; 02:30 on a spring-forward day stays 02:30.
    return QDateTime(stored.date(), stored.time(), Qt::UTC);
}

QString idKey(int id)
{
    // Items and templates are keyed by their id as decimal text (42 gives "42"), so every lookup
    // by foreign key must build its key here too.
    return QString::number(id);
}

// A link or detail row whose collection is not one of this project's cannot be shown; it is
// an error of the step rather than a silently missing link.
TWebCollection *projectCollection(const TWebCollections &collections, int id)
{
    // A collection absent from the list throws, so the whole step that asked fails rather than
    // storing a null collection.
    TWebCollection *c = collections.getItem(id);
    if (!c)
        throw EListIndexError(QStringLiteral("The collection %1 is not part of this project").arg(id));
    return c;
}

}

// sortBy indexes columns directly, so it must be 0, 1 or 2; loadCollections clamps the stored
// value to that range. With sortBy 1 and sortDesc true the statement ends "order by data_name
// desc"; with sortDesc false it ends "data_name ", which orders ascending.
QString CollectionMembersSql(int sortBy, bool sortDesc)
{
    static const char *const columns[] = {"data_sequence ", "data_name ", "data_datetime "};
    return QStringLiteral("select * from cms_collection_data join cms_data on data_id = fk_data_id "
                          "where fk_collection_id = :collection_id order by ")
        + QLatin1String(columns[sortBy]) + (sortDesc ? QStringLiteral("desc") : QString());
}

// The Items callback captures this, so it only works while this factory exists; templates are
// looked up by name through FindTemplate.
TWebFactory::TWebFactory(ICorvantaBuilder *builder)
    : Builder(builder),
      Collections(std::make_unique<TWebCollections>()),
      StyledCollections(std::make_unique<TStyledCollections>()),
      Items(std::make_unique<TWebItemCollection>(
          [this](TWebItem *sender, const QString &name) { return FindTemplate(sender, name); })),
      Templates(std::make_unique<TWebTemplateCollection>()),
      Pages(std::make_unique<TWebPageCollection>()),
      Snippets(std::make_unique<TWebSnippetCollection>(this)),
      Images(std::make_unique<TImageCollection>()),
      Files(std::make_unique<TFileCollection>()),
      Links(std::make_unique<TWebItemLinkCollection>())
{
}

// HomePage points into Pages, so it is cleared along with the lists instead of being left
// dangling.
void TWebFactory::ReleaseLists()
{
    Snippets.reset();
    Images.reset();
    Files.reset();
    Pages.reset();
    StyledCollections.reset();
    Templates.reset();
    Items.reset();
    Collections.reset();
    Links.reset();
    HomePage = nullptr;
}

TWebItemLink *TWebFactory::FindLink(TWebCollection *collection, TWebItem *item) const
{
    return Links->Find(collection, item);
}

// The sender item is ignored; only the name decides which template is found.
TWebTemplate *TWebFactory::FindTemplate(TWebItem *, const QString &name) const
{
    Log.Debug(QStringLiteral("look for ") + name);
    return Templates->FindByName(name);
}

void TWebFactory::Load()
{
    Log.Debug(QStringLiteral("--- Load started ---"));
    // This one query object serves every step. Each step sets its own statement and closes the
    // query when it is done, so the next step can reuse it.
    db::FbQuery query(*Builder->GetDatabase(), *Builder->GetTransaction());
    Log.Debug(QStringLiteral("Entering Part 1"));
    // Step 1 runs outside runStep, so its exception leaves Load and is not recorded in LoadErrors.
    loadProjectAndPages(query);
    runStep(2, [&] { loadCollections(query); });
    runStep(3, [&] { loadItems(query); });
    runStep(4, [&] { loadTemplates(query); });
    runStep(5, [&] { loadSnippets(query); });
    runStep(6, [&] { loadMembers(query); });
    runStep(7, [&] { loadCollectionTemplates(query); });
    runStep(8, [&] { indexMemberships(); });
    runStep(9, [&] { loadLinks(query); });
    Log.Debug(QStringLiteral("Entering Part 10"));
    // Step 10 logs its error like the other steps but rethrows it, so a failed link detail aborts
    // Load and is not added to LoadErrors.
    try {
        loadLinkDetails(query);
    } catch (const std::exception &e) {
        Log.Error(QStringLiteral("Part10 ") + QString::fromUtf8(e.what()));
        throw;
    }
    Log.Debug(QStringLiteral("Leaving Part 10"));
    Log.Debug(QStringLiteral("--- Load complete ---"));
}

// Runs a statement on the project's rows (its :project_id is the builder's project) and calls
// row for each of them.
void TWebFactory::forEachProjectRow(db::FbQuery &q, const QString &sql, const std::function<void()> &row)
{
    // The row callback reads the current row from q itself. Closing the query afterwards lets the
    // next step give q a new statement.
    q.setSql(sql);
    q.setParam(projectId, Builder->GetProjectId());
    q.open();
    while (q.next())
        row();
    q.close();
}

// Steps 2 to 9 log their error and let the load go on with the next step.
void TWebFactory::runStep(int step, const std::function<void()> &body)
{
    // Only std::exception is caught. The line, for example "Part4 message", is both logged and
    // kept, so LoadErrors can report it after the load.
    Log.Debug(QStringLiteral("Entering Part %1").arg(step));
    try {
        body();
    } catch (const std::exception &e) {
        const QString line = QStringLiteral("Part%1 ").arg(step) + QString::fromUtf8(e.what());
        Log.Error(line);
        m_loadErrors << line;
    }
}

void TWebFactory::loadProjectAndPages(db::FbQuery &q)
{
    // If the project has no row, HomePageId, RemoteRoot and ProjectName keep their earlier values.
    forEachProjectRow(q, QStringLiteral("select * from cms_project where project_id = :project_id"), [&] {
        HomePageId = q.asInt(QStringLiteral("FK_PAGE_ID"));
        RemoteRoot = q.asString(QStringLiteral("REMOTE_ROOT"));
        ProjectName = q.asString(QStringLiteral("PROJECT_NAME"));
    });

    forEachProjectRow(q, QStringLiteral("select * from cms_page where fk_project_id = :project_id"), [&] {
        // Pages are added without a key; collections find them later by Id.
        TWebPage *page = Pages->Add(QString());
        page->Id = q.asInt(QStringLiteral("PAGE_ID"));
        page->FileName = q.asString(QStringLiteral("PAGE_NAME"));
        page->Title = q.asString(QStringLiteral("PAGE_TITLE"));
        page->Body = Trimmed(q.asString(QStringLiteral("PAGE_BODY")));
        page->Keywords = q.asString(QStringLiteral("PAGE_KEYWORDS"));
        page->Abstract = q.asString(QStringLiteral("PAGE_ABSTRACT"));
        page->HeadTags = Trimmed(q.asString(QStringLiteral("PAGE_HEADTAGS")));
        page->IsHome = page->Id == HomePageId;
        // The first page is the fallback home page, and a page whose id matches replaces it. With
        // pages 5, 7, 9 and HomePageId 7, HomePage is 5 and then 7, and page 9 leaves it at 7.
        // With no pages it stays null.
        if (!HomePage || page->IsHome)
            HomePage = page;
    });
}

void TWebFactory::loadCollections(db::FbQuery &q)
{
    forEachProjectRow(q, QStringLiteral("select * from cms_collection where fk_project_id=:project_id"), [&] {
        TWebCollection *c = Collections->Add();
        // Each collection resolves its links through this factory's FindLink, which reads Links as
        // filled in step 9.
        c->OnFindLink = [this](TWebCollection *collection, TWebItem *item) { return FindLink(collection, item); };
        c->Code = Trimmed(q.asString(QStringLiteral("COLLECTION_CODE")));
        c->Data.Id = q.asInt(QStringLiteral("COLLECTION_ID"));
        c->Data.Name = q.asString(QStringLiteral("COLLECTION_NAME"));
        c->Data.Abstract = q.asString(QStringLiteral("COLLECTION_ABSTRACT"));
        c->Data.Text = q.asString(QStringLiteral("COLLECTION_TEXT"));
        const int sortBy = q.asInt(QStringLiteral("COLLECTION_SORTBY"));
        // A stored value outside 0 to 2 becomes 0 (data_sequence). For example, 5 becomes 0, which
        // keeps CollectionMembersSql's index in range.
        c->SortBy = quint8(sortBy >= 0 && sortBy <= 2 ? sortBy : 0);
        // Only the exact value 1 means descending; every other value sorts ascending.
        c->SortDesc = q.asInt(QStringLiteral("COLLECTION_SORTDESC")) == 1;
        // A null page id leaves the collection's home page unset, and a page id is looked up among
        // the pages from step 1.
        if (!q.isNull(QStringLiteral("FK_PAGE_ID")))
            c->Data.HomePage = Pages->FindById(q.asInt(QStringLiteral("FK_PAGE_ID")));
    });
}

void TWebFactory::loadItems(db::FbQuery &q)
{
    forEachProjectRow(q, QStringLiteral("select * from cms_data where fk_project_id = :project_id"), [&] {
        const int id = q.asInt(QStringLiteral("DATA_ID"));
        TWebData &data = Items->Add(idKey(id))->Data;
        data.Id = id;
        data.Name = q.asString(QStringLiteral("DATA_NAME"));
        // The stored time is taken as wall-clock time, so the build's zone never shifts it.
        data.DateTime = wallClock(q.asDateTime(QStringLiteral("DATA_DATETIME")));
        data.Url = q.asString(QStringLiteral("DATA_URL"));
        data.FileData.SetFileName(q.asString(QStringLiteral("DATA_FILE")), Clock.zone);
        data.Abstract = q.asString(QStringLiteral("DATA_ABSTRACT"));
        data.Text = q.asString(QStringLiteral("DATA_TEXT"));
    });
}

void TWebFactory::loadTemplates(db::FbQuery &q)
{
    forEachProjectRow(q, QStringLiteral("select * from cms_template where fk_project_id=:project_id"), [&] {
        // The key is the template id as text, which lets loadCollectionTemplates find a template
        // from FK_TEMPLATE_ID.
        TWebTemplate *t = Templates->Add(idKey(q.asInt(QStringLiteral("TEMPLATE_ID"))));
        t->Name = q.asString(QStringLiteral("TEMPLATE_NAME"));
        t->Header = q.asString(QStringLiteral("TEMPLATE_HEADER"));
        t->Body = q.asString(QStringLiteral("TEMPLATE_BODY"));
        t->Footer = q.asString(QStringLiteral("TEMPLATE_FOOTER"));
        t->OnFormat = [this](TWebTemplate *sender, const QString &text) { return FormatText(sender, text); };
    });
}

void TWebFactory::loadSnippets(db::FbQuery &q)
{
    forEachProjectRow(q, QStringLiteral("select * from cms_snippet where fk_project_id = :project_id "), [&] {
        const QString name = q.asString(QStringLiteral("SNIPPET_NAME"));
        auto snippet = std::make_unique<TWebSnippet>();
        snippet->Name = name;
        snippet->Text = q.asString(QStringLiteral("SNIPPET_TEXT"));
        Snippets->Add(name, std::move(snippet));
    });
}

void TWebFactory::loadMembers(db::FbQuery &q)
{
    // The statement is built per collection because its order clause follows that collection's
    // sort. Rows are added in that order, so the collection holds its items sorted.
    for (TWebCollection *c : *Collections) {
        q.setSql(CollectionMembersSql(c->SortBy, c->SortDesc));
        q.setParam(collectionId, c->Data.Id);
        q.open();
        while (q.next())
            c->AddItem(Items->FindByKey(idKey(q.asInt(QStringLiteral("FK_DATA_ID")))));
        q.close();
    }
}

void TWebFactory::loadCollectionTemplates(db::FbQuery &q)
{
    // The statement is the same for every collection, so it is set once and only the parameter is
    // rebound. Each row pairs the collection with one template, so a collection with two templates
    // yields two styled collections.
    q.setSql(QStringLiteral("select * from cms_collection_template where fk_collection_id = :collection_id "));
    for (TWebCollection *c : *Collections) {
        q.setParam(collectionId, c->Data.Id);
        q.open();
        while (q.next()) {
            auto styled = std::make_unique<TStyledCollection>();
            styled->Collection = c;
            styled->Template = Templates->FindByKey(idKey(q.asInt(QStringLiteral("FK_TEMPLATE_ID"))));
            StyledCollections->Add(QString(), std::move(styled));
        }
        q.close();
    }
}

// No query is run here. Every collection is tested against every item, and each item records the
// collections that contain it, in collection order.
void TWebFactory::indexMemberships()
{
    for (TWebCollection *c : *Collections) {
        Log.Debug(QStringLiteral("Collection \"") + c->Code + QStringLiteral("\" contains:"));
        for (TWebItem *item : *Items) {
            if (c->Contains(item)) {
                Log.Debug(item->Data.Name);
                item->Data.Collections.append(c);
            }
        }
    }
}

void TWebFactory::loadLinks(db::FbQuery &q)
{
    // The group by gives one row per distinct master collection and item, so each link is added
    // once however many details it has. The join keeps only this project's collections.
    const QString sql = QStringLiteral(
        "select fk_collection_id_master, fk_data_id_master from cms_data_data d join cms_collection c "
        "on c.collection_id = d.fk_collection_id_master where c.fk_project_id = :project_id "
        "group by fk_collection_id_master, fk_data_id_master");
    forEachProjectRow(q, sql, [&] {
        // A master collection outside the project throws, which ends step 9 at that row; the rows
        // after it add no links.
        TWebCollection *c = projectCollection(*Collections, q.asInt(QStringLiteral("FK_COLLECTION_ID_MASTER")));
        Links->Add(c, Items->FindByKey(idKey(q.asInt(QStringLiteral("FK_DATA_ID_MASTER")))));
    });
}

void TWebFactory::loadLinkDetails(db::FbQuery &q)
{
    // Details are read in data_sequence order, and AddDetail receives them in that order.
    q.setSql(QStringLiteral("select fk_collection_id_detail, fk_data_id_detail from cms_data_data "
                            "where fk_collection_id_master = :collection_id and fk_data_id_master = "
                            ":data_id order by data_sequence "));
    for (TWebItemLink *link : *Links) {
        q.setParam(collectionId, link->Collection->Data.Id);
        q.setParam(QStringLiteral("data_id"), link->Item->Data.Id);
        q.open();
        while (q.next()) {
            auto detail = std::make_unique<TWebCollectionItem>();
            // A detail collection outside the project throws here, and in step 10 that aborts
            // Load.
            detail->Collection = projectCollection(*Collections, q.asInt(QStringLiteral("FK_COLLECTION_ID_DETAIL")));
            detail->Item = Items->FindByKey(idKey(q.asInt(QStringLiteral("FK_DATA_ID_DETAIL"))));
            link->AddDetail(std::move(detail));
        }
        q.close();
    }
}

}
