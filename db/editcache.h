#pragma once

#include "fbdatabase.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace corvanta::db {

class FbQuery;

// One field of an edit cache.
struct TCacheField
{
    const char *Name;
    bool Required;
    bool Hidden; // no column in a grid that shows the cache; edit controls may still show it
};

// What makes one kind of record: its table, its five statements and its fields. The select
// has the parameter :PROJECT_ID unless the kind is the project itself; insert and update name
// the cache's fields as parameters, update, delete and refresh the key as :OLD_<key> or :<key>.
struct TCacheKind
{
    const char *CacheName; // "CdsItem"
    const char *Table;
    const char *KeyField;
    const char *NameField; // the field that gets the focus in a new record
    const char *SelectSql;
    const char *InsertSql;
    const char *UpdateSql;
    const char *DeleteSql;
    const char *RefreshSql;
    QList<TCacheField> Fields;
    QList<std::pair<const char *, int>> NewRecordDefaults; // besides the key and the project
};

enum class TCacheState { Browsing, Inserting, Editing };

// An in-memory edit cache of one kind of record, all rows of the current project: the model
// the grids and edit controls bind to. The current record is edited in a buffer that knows per
// field whether it was changed; values may be null and stay null until a user sets them.
// Every saved or deleted record is written to the database at once, in its own short
// transaction. Events (set by the data module) decide what a new record holds, whether a save
// may go on, and show errors.
class TEditCache : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Roles beyond Qt's: per column, for widgets that limit input before the database refuses it.
    enum Role {
        FieldNameRole = Qt::UserRole + 1,
        RequiredRole,  // bool
        MaxLengthRole, // characters, 0 for no limit (blobs, numbers)
        HiddenRole,    // bool: no grid column
        DisplayWidthRole,
        ModifiedRole,  // bool: the current record's field was changed in this edit
    };

    TEditCache(FbDatabase &database, FbTransaction &readTransaction, const TCacheKind &kind, QObject *parent = nullptr);
    ~TEditCache() override;

    const TCacheKind &Kind() const { return m_kind; }
    QString Name() const { return QString::fromLatin1(m_kind.CacheName); }

    // --- events, bound by the data module ---
    // A record was inserted into the buffer: fill its key and defaults. An exception stops the insert.
    std::function<void(TEditCache &)> OnNewRecord;
    // Before a save: false stops it (the record stays as it is, in its state).
    std::function<bool(TEditCache &)> BeforePost;
    // After a record was written (inserted or updated) and committed.
    std::function<void(TEditCache &, int key, const QVariantList &before)> AfterPost;
    // After a record was deleted and committed, with its former values.
    std::function<void(TEditCache &, const QVariantList &deleted)> AfterDelete;
    // The cache itself refused a save; the record stays in its state.
    std::function<void(TEditCache &, const QString &message)> OnPostError;
    // The database refused a change; nothing was written and the record keeps the input.
    std::function<void(TEditCache &, const QString &message)> OnReconcileError;
    // The display text of a field; unset, the value's text.
    std::function<QString(const TEditCache &, int field, const QVariant &value)> OnGetText;

    // --- opening ---
    // Reads every row (for a per-project kind, of that project) in the read transaction.
    void Open(int projectId = 0);
    void Close();
    bool IsOpen() const { return m_open; }
    int ProjectId() const { return m_projectId; }

    // --- fields ---
    int FieldCount() const { return int(m_kind.Fields.size()); }
    int FieldIndex(const QString &name) const; // -1 when the kind has no such field
    QString FieldName(int field) const;
    bool FieldRequired(int field) const;
    bool FieldHidden(int field) const;
    QString FieldLabel(int field) const;
    int FieldDisplayWidth(int field) const;
    int FieldMaxLength(int field) const;

    // --- records ---
    int RecordCount() const { return int(m_rows.size()); }
    // -1 when there is none.
    int CurrentRow() const { return m_current; }
    // Moving away from a record being inserted or edited saves it first, as leaving a record
    // does in a grid; false when that save was refused (the record stays current).
    bool SetCurrentRow(int row);
    // Makes the record with this key current; false when the cache has none.
    bool Locate(int key);
    int RowOfKey(int key) const;
    TCacheState State() const { return m_state; }

    // The current record's value (the buffer while inserting or editing); null for no record.
    QVariant FieldValue(const QString &name) const;
    QVariant FieldValue(int field) const;
    bool IsNull(const QString &name) const { return FieldValue(name).isNull(); }
    int AsInteger(const QString &name) const { return FieldValue(name).toInt(); }
    QString AsString(const QString &name) const { return FieldValue(name).toString(); }
    bool FieldModified(int field) const;
    // A value of a row as stored in the cache.
    QVariant RowValue(int row, int field) const;
    // The display text of a field of a row (OnGetText).
    QString DisplayText(int row, int field) const;

    // Starts editing the current record when browsing, then sets the field in the buffer.
    void SetFieldValue(const QString &name, const QVariant &value);
    void SetFieldValue(int field, const QVariant &value);

    // A new record after the last one, made current, filled by OnNewRecord; false when a
    // pending save was refused. An exception of OnNewRecord leaves no new record.
    bool Insert();
    void Edit();
    // Checks (BeforePost) and writes the record; false when it was refused, the record then
    // stays inserting or editing with the user's input.
    bool Post();
    void Cancel();
    // Deletes the current record in the database and the cache; false when the database refused.
    bool Delete();

    // Reads the stored row of this key again (the refresh statement) into the cache: after a
    // change made outside the cache. A record being edited keeps the fields the user changed.
    void RefreshRow(int key);
    // Sets a field of every cached row that holds `from` to `to`, without writing: the database
    // changed them itself (a deleted page clears its references). The buffer follows unless the
    // user changed that field.
    void ReplaceValues(const QString &fieldName, const QVariant &from, const QVariant &to);

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The current record changed as a whole (another record, or none).
    void currentChanged();
    void stateChanged();

private:
    void checkField(int field) const;
    std::vector<int> fieldColumns(const FbQuery &query) const;
    QVariantList readRow(const FbQuery &query, const std::vector<int> &columns) const;
    void write(bool inserting);
    void emitRowChanged(int row);
    void setState(TCacheState state);
    void setCurrent(int row);

    FbDatabase &m_database;
    FbTransaction &m_readTransaction;
    const TCacheKind &m_kind;
    bool m_open = false;
    int m_projectId = 0;
    std::vector<int> m_selectColumns, m_refreshColumns; // per field, its column in the statement
    QList<int> m_maxLength;
    QList<QString> m_labels;
    QList<int> m_widths;
    std::vector<QVariantList> m_rows;
    int m_current = -1;
    TCacheState m_state = TCacheState::Browsing;
    QVariantList m_buffer;
    QBitArray m_modified;
    std::unique_ptr<FbQuery> m_select, m_insert, m_update, m_delete, m_refresh;
};

}
