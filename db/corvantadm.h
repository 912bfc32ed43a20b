#pragma once

#include "datamessages.h"
#include "editcache.h"
#include "fbdatabase.h"
#include "fbquery.h"
#include "tableview.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvanta::db {

// One entry of a two-list membership editor: a record, and whether it was a member when the
// lists were filled.
struct TDualListItem
{
    int Id;
    QString Name;
    bool WasMember;
};

// The two lists of a membership editor: non-members (Source) and members (Destination). The
// dialog moves entries between them; the editor then writes what moved.
struct TDualLists
{
    QString Title;
    int OwnerId; // the collection or item whose memberships these are
    QList<TDualListItem> Source;
    QList<TDualListItem> Destination;
};

enum class TMembership { CollectionItems, CollectionTemplates, ItemCollections };

struct TProjectFtpColumns
{
    QString Server;
    QString Login;
    QString Folder;
};

// The data module: owns the connection, its read transaction, the edit caches of the six
// kinds, the lookup queries and the grid views, and offers the operations the other parts of
// the program share (locations, ids, the current project and records). Every change is
// written in its own short transaction, committed at once.
class TDataMod : public QObject
{
    Q_OBJECT

public:
    // databaseFile: where the database lives; the program uses DatabaseFile().
    explicit TDataMod(const QString &databaseFile = DatabaseFile(), QObject *parent = nullptr);
    ~TDataMod() override;

    static QString DataFolder();
    static QString DatabaseFile();
    static QString BackupFolder();
    // The output folder of a project: the documents folder, "Corvanta/2.0/" and the name.
    static QString OutputFolderFor(const QString &projectName);

    // Where messages go and questions are answered; the default logs them and accepts moves.
    void SetMessages(IDataMessages *messages);
    IDataMessages &Messages() const { return *m_messages; }

    // Connects, checks that the file is a content database (the errors name the file) and opens
    // the project list.
    void Connect();
    void IBDBCorvantaBeforeConnect();

    int NextId();
    // A statement in the module's read transaction, or in the given one (a change to write).
    std::unique_ptr<FbQuery> NewQuery(const QString &sql);
    std::unique_ptr<FbQuery> NewQuery(const QString &sql, FbTransaction &transaction);

    // --- the current project and records ---
    // Makes a project current (the current record of CdsProject); an unknown id is an error.
    void SelectProject(int projectId);
    // Makes the first project in name order current; false when there is none.
    bool SelectFirstProject();
    int CurrentProjectId() const;
    QString CurrentProjectName() const;
    int CurrentCollectionId() const;
    int CurrentItemId() const;
    QDateTime LastUploadTime() const;
    QString OutputFolder() const { return OutputFolderFor(CurrentProjectName()); }
    // Records `uploadStarted` as the project's last upload (the time the upload's scan began, so
    // that a file changed during the transfer is offered again).
    void MarkUploaded(const QDateTime &uploadStarted);
    // The current project's own FTP server ("host" or "host:port"), account and remote folder:
    // the columns FTP_SERVER, FTP_LOGIN and FTP_FOLDER; empty when not set.
    TProjectFtpColumns ProjectFtp();
    // Writes them; an empty text clears its column.
    void SetProjectFtp(const TProjectFtpColumns &columns);

    // --- maintenance ---
    // Saves a backup of the database into BackupFolder, named with the time `now`, waits for it
    // and notifies "Backup complete. Backup file: ..."; returns the backup file. The engine's
    // error comes out instead of the notification.
    QString BackupDatabase(const QDateTime &now);
    // Restores a backup into a new file beside it and notifies "Restore complete. Restored file:
    // ..."; returns the new file.
    QString RestoreDatabase(const QString &backupFile);

    // --- edit caches ---
    // Closes the cache, binds the module's handlers unless it is read-only, and opens it with
    // the project (setParameter) or without.
    void OpenEditDataSet(TEditCache &cache, int projectId, bool setParameter);
    // Opens the per-project caches and the page lookup for a project, in this order: pages,
    // collections, items, templates, snippets, page lookup.
    void OpenProject(int projectId);
    // The key of a new record from NextId and its project; refused (an exception) while the
    // project itself is not saved yet.
    void InitNewRecord(TEditCache &cache, const QString &keyField);
    bool CommonBeforePost(TEditCache &cache);
    QString CommonUniqueNameGetText(const TEditCache &cache, int field, const QVariant &value) const;
    void ShowPostError(TEditCache &cache, const QString &message);
    void ShowReconcileError(TEditCache &cache, const QString &message);

    // --- relationship editors ---
    // The lists of a membership editor for the current collection or item; nothing (after a
    // message) when there is no saved current record to edit.
    std::optional<TDualLists> MembershipLists(TMembership editor);
    // Writes what moved between the lists, all in one transaction.
    void ApplyMembership(TMembership editor, const TDualLists &lists);
    // Runs an editor: execute shows the lists (the dialog) and returns true on OK. True when
    // something was applied; the affected view is then read again.
    bool EditCollectionItems(const std::function<bool(TDualLists &)> &execute);
    bool EditCollectionTemplates(const std::function<bool(TDualLists &)> &execute);
    bool EditItemCollections(const std::function<bool(TDualLists &)> &execute);
    // Links the current collection item (CollectionItemsView) to another membership; false
    // (after a message) without a saved current collection and item.
    bool AddItemLink(int detailCollectionId, int detailItemId);
    // Deletes the selected row of ItemLinksView.
    bool DeleteItemLink();

    // Declared first: the caches and views use them until they are destroyed.
    FbDatabase IBDBCorvanta;
    // The module's reads: sees each commit at once, never holds a write lock.
    FbTransaction IBTransaction1{IBDBCorvanta, TransactionKind::ReadCommittedReadOnly};

    // The six edit caches.
    TEditCache CdsProject, CdsPage, CdsCollection, CdsItem, CdsTemplate, CdsSnippet;
    // Read-only lookups: the project's pages for the home-page chooser, and every membership
    // of the project for the item-link picker.
    TTableView QryPageLookup, QryAllCollectionItems;
    // The grid views of the relationships.
    TTableView CollectionItemsView, ItemLinksView, ItemCollectionsView, CollectionTemplatesView;

private:
    void bindHandlers(TEditCache &cache);
    void onNewRecord(TEditCache &cache);
    void onAfterPost(TEditCache &cache, int key, const QVariantList &before);
    void onAfterDelete(TEditCache &cache, const QVariantList &deleted);
    bool checkProjectName(TEditCache &cache);
    void moveOutputFolder(const QString &oldName, const QString &newName);
    bool refuseWithout(const TEditCache &cache, const QString &what);
    bool editMembership(TMembership editor, const std::function<bool(TDualLists &)> &execute);
    void CollectionItemsDataChange();
    void DsCollectionDataChange();
    void DsItemDataChange();

    QString m_databaseFile;
    std::unique_ptr<IDataMessages> m_defaultMessages;
    IDataMessages *m_messages;
    std::pair<int, int> m_rememberedPair{-1, -1};
};

}
