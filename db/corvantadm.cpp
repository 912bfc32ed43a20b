/*
 * Holds the program's one database connection and the edit caches and read-only views built on it,
 * and keeps them in step as the user moves and saves. Connect opens the file, checks the schema
 * and loads the project list; OpenProject then loads the five per-project caches for a chosen
 * project. Every cache gets the same handlers from bindHandlers: new records take an id from the
 * shared generator, and saves are checked for required fields and project names. After saves and
 * deletes the dependent views are reopened, or a renamed project's output folder is moved.
 * Membership and item-link edits run their own statements in short transactions, and every message
 * goes through a replaceable IDataMessages sink.
 */
#include "corvantadm.h"

#include "cachekinds.h"
#include "common/datetime.h"
#include "maintenance.h"
#include "schema.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvanta::db {

namespace {

// Appends '/' only when it is missing, so joining a folder and a subpath never doubles the
// separator: "docs" and "docs/" both give "docs/".
QString withDelimiter(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The name fields whose empty value reads "(Unique <label>)".
const char *const uniqueNameFields[] = {"PROJECT_NAME", "PAGE_NAME", "COLLECTION_NAME", "COLLECTION_CODE",
                                        "DATA_NAME", "TEMPLATE_NAME", "SNIPPET_NAME"};

// A project's name is the last folder of its output folder: it must stay inside the parent.
bool isFolderName(const QString &name)
{
    // Each refused name would not be a single folder inside the parent: "" names the parent
    // itself, ".." climbs out of it, and "a/b" nests one level deeper.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return false;
    // Any character in Unicode's control category, such as a tab or a newline, also refuses the
    // name.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Null and the empty string both count as no value; any other value, including the number 0 or a
// string of spaces, passes the required-field check.
bool isEmptyValue(const QVariant &value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// Statements and parameter names for one membership dialog. MembershipLists fills the dialog from
// SourceSql and DestinationSql, and ApplyMembership writes moved entries back with DeleteSql and
// InsertSql.
struct TMembershipEditor
{
    // Leads the dialog title, followed by the owner's name in quotes, as in Items for "News".
    const char *TitleWords;
    // Lists the project's records that are not yet members; each row gives the id, then the name.
    const char *SourceSql;
    // Lists the current members in the same two columns.
    const char *DestinationSql;
    // Run per moved entry with :COLLECTION_ID and the entry's own parameter (EntryParameter);
    // OwnerParameter is the current record's.
    const char *DeleteSql;
    // Run for each entry moved into the destination, with the same two parameters as DeleteSql.
    const char *InsertSql;
    const char *OwnerParameter;
    const char *EntryParameter;
};

// Shared by the first and third rows: both sides of a collection-item membership write the same
// CMS_COLLECTION_DATA rows, and only the owner and entry parameters swap.
const char *const collectionItemsDelete =
    "DELETE FROM CMS_COLLECTION_DATA where fk_collection_id=:collection_id and fk_data_id=:data_id";
const char *const collectionItemsInsert =
    "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (:COLLECTION_ID, :DATA_ID)";

// Indexed by int(TMembership) in membershipEditor, so the rows must stay in the enum's order.
// ItemCollections is the only row owned by an item rather than a collection. The template source
// list also leaves out names matching the LIKE pattern '%_LINKS_', so those cannot be added here.
const TMembershipEditor membershipEditors[] = {
    {"Items for",
     "SELECT DATA_ID, DATA_NAME FROM CMS_DATA D where fk_project_id=:project_id and data_id not in (select "
     "fk_data_id from cms_collection_data where fk_collection_id=:collection_id) order by data_name",
     "SELECT DATA_ID, DATA_NAME FROM CMS_DATA where fk_project_id=:project_id and data_id in (select fk_data_id "
     "from cms_collection_data where fk_collection_id=:collection_id) order by data_name",
     collectionItemsDelete, collectionItemsInsert, "COLLECTION_ID", "DATA_ID"},
    {"Templates for",
     "SELECT TEMPLATE_ID, TEMPLATE_NAME FROM CMS_TEMPLATE where fk_project_id=:project_id and TEMPLATE_id not in "
     "(select fk_TEMPLATE_id from cms_collection_TEMPLATE where fk_COLLECTION_id=:COLLECTION_id) and "
     "TEMPLATE_NAME not like '%_LINKS_' order by TEMPLATE_NAME",
     "SELECT TEMPLATE_ID, TEMPLATE_NAME FROM CMS_TEMPLATE where fk_project_id=:project_id and TEMPLATE_id in "
     "(select fk_TEMPLATE_id from cms_collection_TEMPLATE where fk_COLLECTION_id=:COLLECTION_id) order by "
     "TEMPLATE_NAME",
     "DELETE FROM CMS_COLLECTION_TEMPLATE where fk_collection_id=:collection_id and fk_TEMPLATE_id=:TEMPLATE_id",
     "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (:COLLECTION_ID, :TEMPLATE_ID)",
     "COLLECTION_ID", "TEMPLATE_ID"},
    {"Collections for",
     "SELECT COLLECTION_ID, COLLECTION_NAME FROM CMS_COLLECTION where fk_project_id=:project_id and collection_id "
     "not in (select fk_collection_id from cms_collection_data where fk_data_id=:data_id) order by COLLECTION_NAME",
     "SELECT COLLECTION_ID, COLLECTION_NAME FROM CMS_COLLECTION where fk_project_id=:project_id and collection_id "
     "in (select fk_collection_id from cms_collection_data where fk_data_id=:data_id) order by COLLECTION_NAME",
     collectionItemsDelete, collectionItemsInsert, "DATA_ID", "COLLECTION_ID"},
};

const TMembershipEditor &membershipEditor(TMembership editor)
{
    return membershipEditors[int(editor)];
}

const QString projectIdField = QStringLiteral("PROJECT_ID");
const QString fkProjectIdField = QStringLiteral("FK_PROJECT_ID");
const QString fkPageIdField = QStringLiteral("FK_PAGE_ID");

}

// Default sink, used until SetMessages installs another: plain messages go to the warning log.
void TLogMessages::ShowMessage(const QString &text)
{
    qWarning("%s", qUtf8Printable(text));
}

// Alerts go to the info log as "header: message".
void TLogMessages::ShowAlert(const QString &message, const QString &header)
{
    qInfo("%s: %s", qUtf8Printable(header), qUtf8Printable(message));
}

// Every cache and view shares IBDBCorvanta and IBTransaction1, so they all read through the one
// transaction. m_messages starts at the owned TLogMessages until SetMessages replaces it.
TDataMod::TDataMod(const QString &databaseFile, QObject *parent)
    : QObject(parent),
      CdsProject(IBDBCorvanta, IBTransaction1, ProjectKind),
      CdsPage(IBDBCorvanta, IBTransaction1, PageKind),
      CdsCollection(IBDBCorvanta, IBTransaction1, CollectionKind),
      CdsItem(IBDBCorvanta, IBTransaction1, ItemKind),
      CdsTemplate(IBDBCorvanta, IBTransaction1, TemplateKind),
      CdsSnippet(IBDBCorvanta, IBTransaction1, SnippetKind),
      QryPageLookup(IBDBCorvanta, IBTransaction1,
                    QStringLiteral("select page_id, page_name from CMS_page where fk_project_id = :project_id "
                                   "order by page_name")),
      QryAllCollectionItems(IBDBCorvanta, IBTransaction1,
                            QStringLiteral("select CD.FK_COLLECTION_ID, C.COLLECTION_NAME, CD.FK_DATA_ID, D.DATA_NAME "
                                           "from CMS_COLLECTION_DATA CD join CMS_COLLECTION C on C.COLLECTION_ID = "
                                           "CD.fk_collection_id join CMS_DATA D on D.DATA_ID = CD.fk_data_id where "
                                           "C.FK_PROJECT_ID = :PROJECT_ID order by C.collection_name, D.data_name")),
      CollectionItemsView(IBDBCorvanta, IBTransaction1,
                          QStringLiteral("select DATA_ID, DATA_NAME, DATA_ABSTRACT from CMS_collection_data cd join "
                                         "CMS_DATA D ON D.DATA_ID=CD.FK_DATA_ID where fk_collection_id=:collection_id "
                                         "order by DATA_NAME")),
      ItemLinksView(IBDBCorvanta, IBTransaction1,
                    QStringLiteral("select FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
                                   "FK_DATA_ID_DETAIL, (select collection_name from CMS_collection where collection_id "
                                   "= d.fk_collection_id_detail) as collection_name, (select data_name from CMS_data "
                                   "where data_id = d.fk_data_id_detail) as data_name from CMS_data_data d where "
                                   "fk_collection_id_master=:fk_collection_id and fk_data_id_master=:fk_data_id ")),
      ItemCollectionsView(IBDBCorvanta, IBTransaction1,
                          QStringLiteral("select COLLECTION_NAME from CMS_collection_data CD join CMS_COLLECTION C ON "
                                         "C.COLLECTION_ID=CD.FK_COLLECTION_ID where fk_data_id=:data_id order by "
                                         "COLLECTION_NAME")),
      CollectionTemplatesView(IBDBCorvanta, IBTransaction1,
                              QStringLiteral("select collection_id, template_id, template_name from "
                                             "CMS_collection_template CT join CMS_template T on "
                                             "T.template_id=CT.fk_template_id join CMS_collection C on "
                                             "C.collection_id=CT.FK_collection_id where fk_collection_id=:collection_id "
                                             "order by template_name")),
      m_databaseFile(databaseFile),
      m_defaultMessages(std::make_unique<TLogMessages>()),
      m_messages(m_defaultMessages.get())
{
    // The database name is set just before each connect, from the file given to the constructor,
    // rather than here.
    IBDBCorvanta.BeforeConnect = [this] { IBDBCorvantaBeforeConnect(); };
    // Moving to another collection, item or collection item reopens the views that depend on it;
    // see the methods under "keeping the views in step".
    connect(&CdsCollection, &TEditCache::currentChanged, this, &TDataMod::DsCollectionDataChange);
    connect(&CdsItem, &TEditCache::currentChanged, this, &TDataMod::DsItemDataChange);
    connect(&CollectionItemsView, &TTableView::currentChanged, this, &TDataMod::CollectionItemsDataChange);
}

TDataMod::~TDataMod() = default;

// The result always ends in '/', so DatabaseFile and BackupFolder only append their names to it.
QString TDataMod::DataFolder()
{
    return withDelimiter(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        + QStringLiteral("Tessivon/Corvanta/") + QStringLiteral("2.0") + u'/';
}

QString TDataMod::DatabaseFile()
{
    return DataFolder() + QStringLiteral("Corvanta.fdb");
}

QString TDataMod::BackupFolder()
{
    return DataFolder() + QStringLiteral("backup/");
}

// Each project's output folder is named after the project, under a fixed folder in Documents. For
// "Shop" it is <Documents>/Corvanta/2.0/Shop/, with a trailing '/' that moveOutputFolder strips
// before renaming.
QString TDataMod::OutputFolderFor(const QString &projectName)
{
    return withDelimiter(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        + QStringLiteral("Corvanta/") + QStringLiteral("2.0") + u'/' + projectName + u'/';
}

void TDataMod::SetMessages(IDataMessages *messages)
{
    // Passing null puts the owned log sink back, so Messages() always has a target.
    m_messages = messages ? messages : m_defaultMessages.get();
}

void TDataMod::IBDBCorvantaBeforeConnect()
{
    IBDBCorvanta.setDatabaseName(m_databaseFile);
}

// Returns at once when already connected, so repeated calls neither reopen nor recheck the schema.
void TDataMod::Connect()
{
    if (IBDBCorvanta.connected())
        return;
    // A missing file is refused before open, with a message that names the path.
    if (!QFileInfo(m_databaseFile).isFile())
        throw FbError(QStringLiteral("The database file %1 does not exist.").arg(m_databaseFile));
    try {
        IBDBCorvanta.open();
    } catch (const FbInUseError &) {
        // An in-use error is caught ahead of FbError and passed on with its own type; every other
        // open error is rewrapped with the file name.
        throw;
    } catch (const FbError &e) {
        throw FbError(QStringLiteral("Cannot open the database %1: %2").arg(m_databaseFile, e.message()));
    }
    // The schema is checked before any cache reads, and the project list is then loaded with no
    // parameter.
    CheckSchema(IBDBCorvanta, IBTransaction1);
    OpenEditDataSet(CdsProject, 0, false);
}

int TDataMod::NextId()
{
    // One generator numbers the keys of every table. Each call takes a value whether or not the
    // record is later saved; Firebird does not roll generator steps back, so cancelled records
    // leave gaps.
    FbQuery query(IBDBCorvanta, IBTransaction1, QStringLiteral("select gen_id(GEN_CMS_ID,1) from rdb$database"));
    query.open();
    query.next();
    return query.asInt(0);
}

std::unique_ptr<FbQuery> TDataMod::NewQuery(const QString &sql)
{
    return NewQuery(sql, IBTransaction1);
}

std::unique_ptr<FbQuery> TDataMod::NewQuery(const QString &sql, FbTransaction &transaction)
{
    return std::make_unique<FbQuery>(IBDBCorvanta, transaction, sql);
}

void TDataMod::SelectProject(int projectId)
{
    // Tries the loaded list first and reloads it only when the id is missing; an id still missing
    // after the reload raises FbError.
    if (CdsProject.Locate(projectId))
        return;
    OpenEditDataSet(CdsProject, 0, false); // another process may have added it
    if (!CdsProject.Locate(projectId))
        throw FbError(QStringLiteral("There is no project with the id %1.").arg(projectId));
}

bool TDataMod::SelectFirstProject()
{
    OpenEditDataSet(CdsProject, 0, false);
    // Reloads the project list and reports whether it has any rows.
    return CdsProject.RecordCount() > 0;
}

int TDataMod::CurrentProjectId() const
{
    return CdsProject.AsInteger(QStringLiteral("PROJECT_ID"));
}

QString TDataMod::CurrentProjectName() const
{
    return CdsProject.AsString(QStringLiteral("PROJECT_NAME"));
}

int TDataMod::CurrentCollectionId() const
{
    return CdsCollection.AsInteger(QStringLiteral("COLLECTION_ID"));
}

int TDataMod::CurrentItemId() const
{
    return CdsItem.AsInteger(QStringLiteral("DATA_ID"));
}

// A project never uploaded (null FTP_LAST_UPLOAD) yields zeroDateTime() instead of an invalid
// QDateTime.
QDateTime TDataMod::LastUploadTime() const
{
    const QVariant value = CdsProject.FieldValue(QStringLiteral("FTP_LAST_UPLOAD"));
    return value.isNull() ? zeroDateTime() : value.toDateTime();
}

void TDataMod::MarkUploaded(const QDateTime &uploadStarted)
{
    const int projectId = CurrentProjectId();
    // The update runs and commits in its own transaction, apart from IBTransaction1, which the
    // caches use.
    FbTransaction write(IBDBCorvanta);
    auto query = NewQuery(QStringLiteral("UPDATE CMS_PROJECT SET FTP_LAST_UPLOAD=:UPLOADED WHERE PROJECT_ID=:ID"), write);
    query->setParam(QStringLiteral("UPLOADED"), uploadStarted);
    query->setParam(QStringLiteral("ID"), projectId);
    query->execute();
    write.commit();
    // The cached row would otherwise write the old time back at the next save of the project.
    CdsProject.RefreshRow(projectId);
}

TProjectFtpColumns TDataMod::ProjectFtp()
{
    auto query = NewQuery(
        QStringLiteral("SELECT FTP_SERVER, FTP_LOGIN, FTP_FOLDER FROM CMS_PROJECT WHERE PROJECT_ID=:ID"));
    query->setParam(QStringLiteral("ID"), CurrentProjectId());
    query->open();
    // When there is no row for the current project id, for example when none is selected, the
    // columns come back empty.
    if (!query->next())
        return {};
    return {query->asString(QStringLiteral("FTP_SERVER")), query->asString(QStringLiteral("FTP_LOGIN")),
            query->asString(QStringLiteral("FTP_FOLDER"))};
}

void TDataMod::SetProjectFtp(const TProjectFtpColumns &columns)
{
    // An empty field is stored as NULL rather than as an empty string, so clearing it in the form
    // clears the column.
    const auto orNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    FbTransaction write(IBDBCorvanta);
    auto query = NewQuery(QStringLiteral("UPDATE CMS_PROJECT SET FTP_SERVER=:SERVER, FTP_LOGIN=:LOGIN, "
                                         "FTP_FOLDER=:FOLDER WHERE PROJECT_ID=:ID"),
                          write);
    query->setParam(QStringLiteral("SERVER"), orNull(columns.Server));
    query->setParam(QStringLiteral("LOGIN"), orNull(columns.Login));
    query->setParam(QStringLiteral("FOLDER"), orNull(columns.Folder));
    query->setParam(QStringLiteral("ID"), CurrentProjectId());
    query->execute();
    write.commit();
}

// --- maintenance ---

QString TDataMod::BackupDatabase(const QDateTime &now)
{
    // The backup goes to BackupFolder(). The alert shows only the file name, and the full path is
    // returned.
    const QString backupFile = db::BackupDatabase(m_databaseFile, BackupFolder(), now);
    Messages().ShowAlert(QStringLiteral("Backup complete. Backup file: ") + QFileInfo(backupFile).fileName(),
                         QStringLiteral("Database Backup"));
    return backupFile;
}

QString TDataMod::RestoreDatabase(const QString &backupFile)
{
    // The alert names the restored file; its full path comes back from the restore result.
    const TRestoreResult restored = db::RestoreDatabase(backupFile);
    Messages().ShowAlert(QStringLiteral("Restore complete. Restored file: ") + QFileInfo(restored.Target).fileName(),
                         QStringLiteral("Database Restore"));
    return restored.Target;
}

// --- edit caches ---

void TDataMod::bindHandlers(TEditCache &cache)
{
    // Every cache gets the same handlers, and each handler tells the caches apart by comparing the
    // cache's address with the members, as CommonBeforePost and onAfterPost do.
    cache.OnNewRecord = [this](TEditCache &c) { onNewRecord(c); };
    cache.BeforePost = [this](TEditCache &c) { return CommonBeforePost(c); };
    cache.AfterPost = [this](TEditCache &c, int key, const QVariantList &before) { onAfterPost(c, key, before); };
    cache.AfterDelete = [this](TEditCache &c, const QVariantList &deleted) { onAfterDelete(c, deleted); };
    cache.OnPostError = [this](TEditCache &c, const QString &message) { ShowPostError(c, message); };
    cache.OnReconcileError = [this](TEditCache &c, const QString &message) { ShowReconcileError(c, message); };
    cache.OnGetText = [this](const TEditCache &c, int field, const QVariant &value) {
        return CommonUniqueNameGetText(c, field, value);
    };
}

void TDataMod::OpenEditDataSet(TEditCache &cache, int projectId, bool setParameter)
{
    // Closing first makes a project switch reload the cache from scratch. The handlers are
    // reassigned on each open, replacing the previous lambdas. The project list passes false and
    // so always opens with 0.
    cache.Close();
    bindHandlers(cache);
    cache.Open(setParameter ? projectId : 0);
}

void TDataMod::OpenProject(int projectId)
{
    // Only the five per-project caches are reopened. The project list stays as loaded, and the
    // page lookup is refreshed for the same id.
    for (TEditCache *cache : {&CdsPage, &CdsCollection, &CdsItem, &CdsTemplate, &CdsSnippet})
        OpenEditDataSet(*cache, projectId, true);
    QryPageLookup.Reopen({projectId});
}

void TDataMod::onNewRecord(TEditCache &cache)
{
    // Order matters: key and project come first, then the kind's defaults, and focus moves to the
    // name field last. If InitNewRecord throws, no defaults are set.
    InitNewRecord(cache, QString::fromLatin1(cache.Kind().KeyField));
    for (const auto &[field, value] : cache.Kind().NewRecordDefaults)
        cache.SetFieldValue(QString::fromLatin1(field), value);
    Messages().FocusField(cache, QString::fromLatin1(cache.Kind().NameField));
}

void TDataMod::InitNewRecord(TEditCache &cache, const QString &keyField)
{
    // A cache counts as per project when its kind has an FK_PROJECT_ID field, which holds for
    // every kind but the project one.
    const bool perProject = cache.FieldIndex(fkProjectIdField) >= 0;
    // A project still being inserted has no row to refer to yet, and a current project id of 0
    // means none is selected.
    if (perProject && CdsProject.State() == TCacheState::Inserting)
        throw Error(QStringLiteral("Save the new project first: it is not in the database yet."));
    if (perProject && CurrentProjectId() == 0)
        throw Error(QStringLiteral("There is no project to add this record to: create a project first."));
    // The project cache itself gets only a fresh PROJECT_ID.
    cache.SetFieldValue(keyField, NextId());
    if (perProject)
        cache.SetFieldValue(fkProjectIdField, CurrentProjectId());
}

bool TDataMod::CommonBeforePost(TEditCache &cache)
{
    // For the project cache, PROJECT_NAME counts as required even though ProjectKind does not flag
    // it; the first empty required field gets the focus and refuses the save.
    for (int f = 0; f < cache.FieldCount(); ++f) {
        const bool required = cache.FieldRequired(f) || (&cache == &CdsProject && cache.FieldName(f) == "PROJECT_NAME");
        if (required && isEmptyValue(cache.FieldValue(f))) {
            Messages().FocusField(cache, cache.FieldName(f));
            Messages().ShowMessage(QStringLiteral("Field '%1' must have a value.").arg(cache.FieldLabel(f)));
            return false;
        }
    }
    // Only projects go on to the name check; returning false refuses the save.
    return &cache != &CdsProject || checkProjectName(cache);
}

// The name is the output folder's name: a folder of its own, shared with no other project.
bool TDataMod::checkProjectName(TEditCache &cache)
{
    const QString name = cache.AsString(QStringLiteral("PROJECT_NAME"));
    auto refuse = [&](const QString &message) {
        Messages().FocusField(cache, QStringLiteral("PROJECT_NAME"));
        Messages().ShowMessage(message);
        return false;
    };
    // For example, ".." or "web/site" is refused here before the database is asked.
    if (!isFolderName(name))
        return refuse(QStringLiteral("The project name \"%1\" cannot be the name of its output folder: it must not "
                                     "contain \"/\" or control characters, and it must not be \".\" or \"..\".")
                          .arg(name));
    // The comparison folds case on both sides and skips the record's own id. A project re-saved
    // under its own name passes, while "shop" is refused next to an existing "Shop".
    auto query = NewQuery(QStringLiteral("select count(*) from CMS_PROJECT where upper(PROJECT_NAME) = upper(:NAME) "
                                         "and PROJECT_ID <> :ID"));
    query->setParam(QStringLiteral("NAME"), name);
    query->setParam(QStringLiteral("ID"), cache.AsInteger(projectIdField));
    query->open();
    query->next();
    if (query->asInt(0) > 0)
        return refuse(QStringLiteral("There is already a project named \"%1\". A project's name is the name of its "
                                     "output folder, so no two projects may share it (letter case does not count).")
                          .arg(name));
    return true;
}

void TDataMod::onAfterPost(TEditCache &cache, int key, const QVariantList &before)
{
    // A saved page can have a new name, so the page lookup is reloaded; nothing else follows for
    // pages.
    if (&cache == &CdsPage) {
        QryPageLookup.Reopen({CurrentProjectId()});
        return;
    }
    const int nameField = cache.FieldIndex(QStringLiteral("PROJECT_NAME"));
    // before holds the row's values from before the save, in field order, so index 0 is PROJECT_ID
    // for a project. A null there, or an empty list, marks a new project.
    if (&cache != &CdsProject || before.value(0).isNull())
        return; // a new project has no output folder yet
    const QString oldName = before.value(nameField).toString();
    // The new name is read from the saved row found by its key, so renaming "Shop" to "Store"
    // moves Shop/ to Store/.
    const QString newName = cache.RowValue(cache.RowOfKey(key), nameField).toString();
    if (oldName != newName)
        moveOutputFolder(oldName, newName);
}

// Renaming a project: its output folder holds the user's images/ and download/, so it moves
// along unless the user declines; an existing folder is never overwritten.
void TDataMod::moveOutputFolder(const QString &oldName, const QString &newName)
{
    // A stored old name that is not a valid folder name is left alone, since its path might not
    // lie inside the parent folder.
    if (!isFolderName(oldName))
        return;
    const QString from = OutputFolderFor(oldName);
    const QString to = OutputFolderFor(newName);
    // With no output folder yet, there is nothing to move.
    if (!QFileInfo(from).isDir())
        return;
    if (QFileInfo::exists(to)) {
        Messages().ShowMessage(QStringLiteral("The output folder %1 was not moved to %2, because that folder "
                                              "exists already. Move its contents by hand.")
                                   .arg(from, to));
        return;
    }
    // The user may decline; the rename in the database stands either way.
    if (!Messages().ConfirmMoveOutputFolder(from, to))
        return;
    // QDir::rename gets the paths without the trailing '/' that OutputFolderFor adds. A failed
    // move is reported, and the project keeps its new name.
    if (!QDir().rename(from.chopped(1), to.chopped(1)))
        Messages().ShowMessage(QStringLiteral("The output folder %1 could not be moved to %2.").arg(from, to));
}

void TDataMod::onAfterDelete(TEditCache &cache, const QVariantList &deleted)
{
    if (&cache == &CdsPage) {
        // The database cleared the references to the page; the cached rows follow.
        const QVariant pageId = deleted.value(cache.FieldIndex(QStringLiteral("PAGE_ID")));
        // The page id comes from the deleted row's values, which are held in field order and read
        // by the field's index.
        CdsProject.ReplaceValues(fkPageIdField, pageId, QVariant());
        CdsCollection.ReplaceValues(fkPageIdField, pageId, QVariant());
        QryPageLookup.Reopen({CurrentProjectId()});
    } else if (&cache == &CdsItem || &cache == &CdsTemplate) {
        DsCollectionDataChange(); // memberships and links went with the record
    }
}

QString TDataMod::CommonUniqueNameGetText(const TEditCache &cache, int field, const QVariant &value) const
{
    const QString name = cache.FieldName(field);
    // Fields listed in uniqueNameFields show a placeholder while null, such as "(Unique Name)" for
    // the label Name; an empty string still shows empty.
    const bool uniqueName = std::any_of(std::begin(uniqueNameFields), std::end(uniqueNameFields),
                                        [&](const char *f) { return name == QLatin1String(f); });
    if (uniqueName && value.isNull())
        return QStringLiteral("(Unique %1)").arg(cache.FieldLabel(field));
    // Date-times are shown to the minute, without seconds.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return value.toString();
}

void TDataMod::ShowPostError(TEditCache &, const QString &message)
{
    // Save errors and reconcile errors both go to the plain message sink; the cache argument is
    // not used.
    Messages().ShowMessage(message);
}

void TDataMod::ShowReconcileError(TEditCache &, const QString &message)
{
    Messages().ShowMessage(message);
}

// --- keeping the views in step ---

void TDataMod::DsCollectionDataChange()
{
    // Both views are keyed by the current collection id and are reopened whenever it changes.
    CollectionItemsView.Reopen({CurrentCollectionId()});
    CollectionTemplatesView.Reopen({CurrentCollectionId()});
}

void TDataMod::DsItemDataChange()
{
    ItemCollectionsView.Reopen({CurrentItemId()});
}

void TDataMod::CollectionItemsDataChange()
{
    // The link view depends on the pair of current collection and selected item, and it is
    // reopened only when the pair differs from the last one loaded. The pair is stored after
    // Reopen, so a Reopen that throws keeps the old pair and the next change tries again.
    const std::pair<int, int> pair{CurrentCollectionId(), CollectionItemsView.FieldByName(QStringLiteral("DATA_ID")).toInt()};
    if (pair == m_rememberedPair)
        return;
    ItemLinksView.Reopen({pair.first, pair.second});
    m_rememberedPair = pair;
}

// --- relationship editors ---

// Relationship rows need a saved record to refer to: refuses (with a message) without one.
bool TDataMod::refuseWithout(const TEditCache &cache, const QString &what)
{
    // Checked in order: an unsaved project, then no selected record, then an unsaved record. A
    // true result means refused, and the message has already been shown.
    if (CdsProject.State() == TCacheState::Inserting) {
        Messages().ShowMessage(QStringLiteral("Save the new project first: it is not in the database yet."));
        return true;
    }
    if (cache.CurrentRow() < 0) {
        Messages().ShowMessage(QStringLiteral("There is no %1 selected: select or create one first.").arg(what));
        return true;
    }
    if (cache.State() == TCacheState::Inserting) {
        Messages().ShowMessage(QStringLiteral("Save the new %1 first: it is not in the database yet.").arg(what));
        return true;
    }
    return false;
}

std::optional<TDualLists> TDataMod::MembershipLists(TMembership editor)
{
    // Only the item-collections dialog is owned by an item; the other two are owned by the current
    // collection.
    const bool ofItem = editor == TMembership::ItemCollections;
    TEditCache &owner = ofItem ? CdsItem : CdsCollection;
    if (refuseWithout(owner, ofItem ? QStringLiteral("item") : QStringLiteral("collection")))
        return std::nullopt;
    const TMembershipEditor &e = membershipEditor(editor);
    const QString ownerName = owner.AsString(ofItem ? QStringLiteral("DATA_NAME") : QStringLiteral("COLLECTION_NAME"));
    // For a collection "News" with the CollectionItems editor, the title reads Items for "News"
    // and OwnerId is that collection's id.
    TDualLists lists{QStringLiteral("%1 \"%2\"").arg(QLatin1String(e.TitleWords), ownerName),
                     ofItem ? CurrentItemId() : CurrentCollectionId(), {}, {}};
    // Each entry records whether it started as a member, false in the source list and true in the
    // destination list, so ApplyMembership can tell moved entries from unmoved ones.
    auto fill = [&](const char *sql, QList<TDualListItem> &list, bool members) {
        auto query = NewQuery(QString::fromLatin1(sql));
        query->setParam(projectIdField, CurrentProjectId());
        query->setParam(QString::fromLatin1(e.OwnerParameter), lists.OwnerId);
        query->open();
        while (query->next())
            list.append({query->asInt(0), query->asString(1), members});
    };
    fill(e.SourceSql, lists.Source, false);
    fill(e.DestinationSql, lists.Destination, true);
    return lists;
}

void TDataMod::ApplyMembership(TMembership editor, const TDualLists &lists)
{
    const TMembershipEditor &e = membershipEditor(editor);
    FbTransaction write(IBDBCorvanta);
    FbQuery remove(IBDBCorvanta, write, QString::fromLatin1(e.DeleteSql));
    FbQuery add(IBDBCorvanta, write, QString::fromLatin1(e.InsertSql));
    auto run = [&](FbQuery &statement, const TDualListItem &entry) {
        statement.setParam(QString::fromLatin1(e.OwnerParameter), lists.OwnerId);
        statement.setParam(QString::fromLatin1(e.EntryParameter), entry.Id);
        statement.execute();
    };
    // Entries now in the source that started as members were moved out and are deleted, and
    // entries in the destination that did not start as members were moved in and are inserted. For
    // example, with members {3, 5}, moving 5 out and 9 in gives one delete for 5, one insert for 9
    // and nothing for 3.
    for (const TDualListItem &entry : lists.Source) {
        if (entry.WasMember)
            run(remove, entry);
    }
    for (const TDualListItem &entry : lists.Destination) {
        if (!entry.WasMember)
            run(add, entry);
    }
    write.commit(); // all or nothing: a refused statement leaves every row as it was
}

bool TDataMod::editMembership(TMembership editor, const std::function<bool(TDualLists &)> &execute)
{
    std::optional<TDualLists> lists = MembershipLists(editor);
    // Nothing is written when the lists cannot be built or when the dialog callback returns false.
    if (!lists || !execute(*lists))
        return false;
    ApplyMembership(editor, *lists);
    // The membership rows are seen from both sides, so the owner's views and the view of the
    // opposite side are both reopened.
    if (editor == TMembership::ItemCollections) {
        DsItemDataChange();
        CollectionItemsView.Reopen({CurrentCollectionId()});
    } else {
        DsCollectionDataChange();
        ItemCollectionsView.Reopen({CurrentItemId()});
    }
    return true;
}

bool TDataMod::EditCollectionItems(const std::function<bool(TDualLists &)> &execute)
{
    return editMembership(TMembership::CollectionItems, execute);
}

bool TDataMod::EditCollectionTemplates(const std::function<bool(TDualLists &)> &execute)
{
    return editMembership(TMembership::CollectionTemplates, execute);
}

bool TDataMod::EditItemCollections(const std::function<bool(TDualLists &)> &execute)
{
    return editMembership(TMembership::ItemCollections, execute);
}

bool TDataMod::AddItemLink(int detailCollectionId, int detailItemId)
{
    if (refuseWithout(CdsCollection, QStringLiteral("collection")))
        return false;
    // The master item is the row selected in CollectionItemsView; its value is used only after the
    // check below finds a selected row.
    const int masterItem = CollectionItemsView.FieldByName(QStringLiteral("DATA_ID")).toInt();
    if (CollectionItemsView.CurrentRow() < 0) {
        Messages().ShowMessage(QStringLiteral("There is no item of the collection selected: select the item to link "
                                              "from first."));
        return false;
    }
    FbTransaction write(IBDBCorvanta);
    // data_enabled is written as NULL. The master pair is the current collection and the selected
    // item, and the detail pair comes from the caller.
    auto insert = NewQuery(
        QStringLiteral("insert into cms_data_data(fk_collection_id_master, fk_data_id_master, fk_collection_id_detail, "
                       "fk_data_id_detail, data_enabled) values(:fk_collection_id_master, :fk_data_id_master, "
                       ":fk_collection_id_detail, :fk_data_id_detail, NULL)"),
        write);
    insert->setParam(QStringLiteral("fk_collection_id_master"), CurrentCollectionId());
    insert->setParam(QStringLiteral("fk_data_id_master"), masterItem);
    insert->setParam(QStringLiteral("fk_collection_id_detail"), detailCollectionId);
    insert->setParam(QStringLiteral("fk_data_id_detail"), detailItemId);
    insert->execute();
    write.commit();
    // The link view is reopened for the same pair, so m_rememberedPair still matches it.
    ItemLinksView.Reopen({CurrentCollectionId(), masterItem});
    return true;
}

bool TDataMod::DeleteItemLink()
{
    if (ItemLinksView.CurrentRow() < 0)
        return false; // an empty link grid: nothing to delete
    // The row is identified by all four columns: the master pair from the current collection and
    // the selected item, and the detail pair from the selected link row.
    const int masterItem = CollectionItemsView.FieldByName(QStringLiteral("DATA_ID")).toInt();
    FbTransaction write(IBDBCorvanta);
    auto remove = NewQuery(
        QStringLiteral("delete from cms_data_data where fk_collection_id_master=:fk_collection_id_master and "
                       "fk_data_id_master=:fk_data_id_master and fk_collection_id_detail=:fk_collection_id_detail and "
                       "fk_data_id_detail=:fk_data_id_detail"),
        write);
    remove->setParam(QStringLiteral("fk_collection_id_master"), CurrentCollectionId());
    remove->setParam(QStringLiteral("fk_data_id_master"), masterItem);
    remove->setParam(QStringLiteral("fk_collection_id_detail"),
                     ItemLinksView.FieldByName(QStringLiteral("FK_COLLECTION_ID_DETAIL")).toInt());
    remove->setParam(QStringLiteral("fk_data_id_detail"), ItemLinksView.FieldByName(QStringLiteral("FK_DATA_ID_DETAIL")).toInt());
    remove->execute();
    write.commit();
    ItemLinksView.Reopen({CurrentCollectionId(), masterItem});
    return true;
}

}
