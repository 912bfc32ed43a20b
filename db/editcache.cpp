/*
 * TEditCache keeps one kind's rows in memory, read by its select statement in the module's read
 * transaction, and presents them as a Qt table model. Changes go into a buffer with one modified
 * bit per field while the state is Inserting or Editing. Post writes the buffer with the kind's
 * insert or update statement, and Delete removes a row with its delete statement; each runs in its
 * own read-write transaction that is committed at once. The owner hooks in through OnNewRecord,
 * BeforePost, AfterPost, AfterDelete, OnReconcileError and OnGetText. Open must succeed before
 * Insert, and each statement is prepared on first use and then reused.
 */
#include "editcache.h"

#include "fielddefaults.h"
#include "fbquery.h"

namespace corvanta::db {

namespace {

// Bound only when the select text mentions ":PROJECT_ID".
const QString projectParameter = QStringLiteral("PROJECT_ID");

// The fallback display text when no OnGetText is set: date-times are shown as year-month-day
// hours:minutes, dropping seconds, and every other value uses QVariant::toString.
QString valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    return value.toString();
}

}

TEditCache::TEditCache(FbDatabase &database, FbTransaction &readTransaction, const TCacheKind &kind, QObject *parent)
    : QAbstractTableModel(parent), m_database(database), m_readTransaction(readTransaction), m_kind(kind)
{
    // Until the first successful Open, labels are the raw field names, widths are 10 and maximum
    // lengths are 0.
    for (const TCacheField &f : m_kind.Fields) {
        m_labels << QString::fromLatin1(f.Name);
        m_widths << 10;
        m_maxLength << 0;
    }
}

TEditCache::~TEditCache() = default;

// Clears the rows and state before querying, so a failure leaves the cache empty and closed
// (m_open false). The model reset is still ended and the error is rethrown.
void TEditCache::Open(int projectId)
{
    beginResetModel();
    m_rows.clear();
    m_current = -1;
    m_state = TCacheState::Browsing;
    m_open = false;
    m_projectId = projectId;
    try {
        if (!m_select)
            m_select = std::make_unique<FbQuery>(m_database, m_readTransaction, QString::fromLatin1(m_kind.SelectSql));
        m_select->setTransaction(m_readTransaction);
        // Kinds whose select has no project parameter open the same way with any id.
        if (QByteArray(m_kind.SelectSql).contains(":PROJECT_ID"))
            m_select->setParam(projectParameter, projectId);
        m_select->open();
        // Column positions and field metadata are learned on the first open only and reused later,
        // so the select's columns must not change between opens.
        if (m_selectColumns.empty()) {
            m_selectColumns = fieldColumns(*m_select);
            for (int f = 0; f < FieldCount(); ++f) {
                m_maxLength[f] = m_select->columnMaxLength(m_selectColumns[size_t(f)]);
                const TFieldDisplay display =
                    FieldDisplayDefaults(FieldName(f), FieldName(f), m_maxLength[f] > 0 ? m_maxLength[f] : 10);
                m_labels[f] = display.Label;
                m_widths[f] = display.Width;
            }
        }
        while (m_select->next())
            m_rows.push_back(readRow(*m_select, m_selectColumns));
        m_select->close();
    } catch (...) {
        m_rows.clear();
        endResetModel();
        throw;
    }
    m_open = true;
    m_current = m_rows.empty() ? -1 : 0;
    endResetModel();
    emit currentChanged();
}

void TEditCache::Close()
{
    beginResetModel();
    m_rows.clear();
    m_current = -1;
    m_state = TCacheState::Browsing;
    m_open = false;
    endResetModel();
    emit currentChanged();
}

// Maps each declared field, in field order, to its column in the query. A missing column throws,
// naming it, so a kind whose statement lacks a field cannot open.
std::vector<int> TEditCache::fieldColumns(const FbQuery &query) const
{
    std::vector<int> columns;
    for (const TCacheField &f : m_kind.Fields) {
        const int column = query.columnIndex(QString::fromLatin1(f.Name));
        if (column < 0)
            throw FbError(QStringLiteral("%1: the statement has no column %2").arg(Name(), QString::fromLatin1(f.Name)));
        columns.push_back(column);
    }
    return columns;
}

// The values come out in field order, not in the query's column order.
QVariantList TEditCache::readRow(const FbQuery &query, const std::vector<int> &columns) const
{
    QVariantList row;
    row.reserve(qsizetype(columns.size()));
    for (int column : columns)
        row << query.value(column);
    return row;
}

int TEditCache::FieldIndex(const QString &name) const
{
    for (int f = 0; f < FieldCount(); ++f) {
        if (name == QLatin1String(m_kind.Fields[f].Name))
            return f;
    }
    return -1;
}

// Every per-field accessor passes through here, so an index outside the kind's fields throws
// instead of reading past the lists.
void TEditCache::checkField(int field) const
{
    if (field < 0 || field >= FieldCount())
        throw FbError(QStringLiteral("%1 has no field %2").arg(Name()).arg(field));
}

QString TEditCache::FieldName(int field) const
{
    checkField(field);
    return QString::fromLatin1(m_kind.Fields[field].Name);
}

bool TEditCache::FieldRequired(int field) const
{
    checkField(field);
    return m_kind.Fields[field].Required;
}

bool TEditCache::FieldHidden(int field) const
{
    checkField(field);
    return m_kind.Fields[field].Hidden;
}

QString TEditCache::FieldLabel(int field) const
{
    checkField(field);
    return m_labels[field];
}

int TEditCache::FieldDisplayWidth(int field) const
{
    checkField(field);
    return m_widths[field];
}

int TEditCache::FieldMaxLength(int field) const
{
    checkField(field);
    return m_maxLength[field];
}

// Row -1 means no current record. A pending insert or edit is posted before moving; if the post is
// refused, the current row stays and the result is false.
bool TEditCache::SetCurrentRow(int row)
{
    if (row < -1 || row >= RecordCount())
        throw FbError(QStringLiteral("%1 has no row %2").arg(Name()).arg(row));
    if (row == m_current)
        return true;
    const int before = m_current;
    if (m_state != TCacheState::Browsing && !Post())
        return false;
    // A saved new record keeps its place; a cancelled one would have moved the rows.
    if (m_current == before)
        setCurrent(row);
    return true;
}

void TEditCache::setCurrent(int row)
{
    m_current = row;
    emit currentChanged();
}

// False when no row has the key or when the move is refused.
bool TEditCache::Locate(int key)
{
    const int row = RowOfKey(key);
    return row >= 0 && SetCurrentRow(row);
}

// A linear scan of the key field. Null keys, such as an unsaved new record, never match.
int TEditCache::RowOfKey(int key) const
{
    const int keyField = FieldIndex(QString::fromLatin1(m_kind.KeyField));
    for (int row = 0; row < RecordCount(); ++row) {
        const QVariant &value = m_rows[size_t(row)][keyField];
        if (!value.isNull() && value.toInt() == key)
            return row;
    }
    return -1;
}

QVariant TEditCache::FieldValue(const QString &name) const
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw FbError(QStringLiteral("%1 has no field %2").arg(Name(), name));
    return FieldValue(field);
}

// While inserting or editing, reads see the buffer; otherwise they see the current row, or null
// when there is none.
QVariant TEditCache::FieldValue(int field) const
{
    checkField(field);
    if (m_state != TCacheState::Browsing)
        return m_buffer[field];
    return m_current < 0 ? QVariant() : m_rows[size_t(m_current)][field];
}

bool TEditCache::FieldModified(int field) const
{
    checkField(field);
    return m_state != TCacheState::Browsing && m_modified.testBit(field);
}

// Only the current row shows the buffer. For other rows, at() throws when the row is out of range.
QVariant TEditCache::RowValue(int row, int field) const
{
    checkField(field);
    if (row == m_current && m_state != TCacheState::Browsing)
        return m_buffer[field];
    return m_rows.at(size_t(row))[field];
}

QString TEditCache::DisplayText(int row, int field) const
{
    const QVariant value = RowValue(row, field);
    return OnGetText ? OnGetText(*this, field, value) : valueText(value);
}

void TEditCache::SetFieldValue(const QString &name, const QVariant &value)
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw FbError(QStringLiteral("%1 has no field %2").arg(Name(), name));
    SetFieldValue(field, value);
}

// Starts an edit implicitly, and Edit throws when there is no current record. An unchanged value
// sets no modified bit.
void TEditCache::SetFieldValue(int field, const QVariant &value)
{
    checkField(field);
    if (m_state == TCacheState::Browsing)
        Edit();
    const QVariant &old = m_buffer[field];
    // An empty text where there was no value leaves the field null.
    if (old.isNull() && value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return;
    // Comparing nullness as well keeps a change between null and a value equal to it from being
    // skipped.
    if (old == value && old.isNull() == value.isNull())
        return;
    m_buffer[field] = value;
    m_modified.setBit(field);
    // A one-cell update lets views refresh ModifiedRole for the changed field.
    const QModelIndex cell = index(m_current, field);
    emit dataChanged(cell, cell);
}

// Throws when not open and posts any pending change first. It then appends an all-null row and
// makes it current.
bool TEditCache::Insert()
{
    if (!m_open)
        throw FbError(QStringLiteral("%1 is not open").arg(Name()));
    if (m_state != TCacheState::Browsing && !Post())
        return false;
    const int row = RecordCount();
    m_buffer = QVariantList(FieldCount());
    m_modified = QBitArray(FieldCount());
    beginInsertRows({}, row, row);
    // The placeholder row has a null key, so RowOfKey never finds it before it is saved.
    m_rows.push_back(m_buffer);
    endInsertRows();
    m_current = row;
    // The state is set before OnNewRecord so that the defaults it sets go into the buffer instead
    // of starting an edit. If the handler throws, Cancel removes the placeholder and the error is
    // rethrown.
    setState(TCacheState::Inserting);
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        Cancel();
        throw;
    }
    emitRowChanged(row);
    emit currentChanged();
    return true;
}

// Copies the current row into the buffer. Does nothing while already inserting or editing.
void TEditCache::Edit()
{
    if (m_state != TCacheState::Browsing)
        return;
    if (m_current < 0)
        throw FbError(QStringLiteral("%1 has no record to edit").arg(Name()));
    m_buffer = m_rows[size_t(m_current)];
    m_modified = QBitArray(FieldCount());
    setState(TCacheState::Editing);
}

// A false BeforePost refuses the save and leaves the state as it was. An FbError from the write
// goes to OnReconcileError and returns false, keeping the buffer so the user can correct it; other
// exceptions propagate.
bool TEditCache::Post()
{
    if (m_state == TCacheState::Browsing)
        return true;
    if (BeforePost && !BeforePost(*this))
        return false;
    const bool inserting = m_state == TCacheState::Inserting;
    // The stored values from before the write, which is the all-null placeholder when inserting;
    // AfterPost receives them alongside the saved key.
    const QVariantList before = m_rows[size_t(m_current)];
    try {
        write(inserting);
    } catch (const FbError &e) {
        if (OnReconcileError)
            OnReconcileError(*this, e.message());
        return false;
    }
    // The stored row changes only after the commit, so a failed write leaves it untouched.
    m_rows[size_t(m_current)] = m_buffer;
    setState(TCacheState::Browsing);
    emitRowChanged(m_current);
    if (AfterPost)
        AfterPost(*this, AsInteger(QString::fromLatin1(m_kind.KeyField)), before);
    return true;
}

// Binds every field by name. An update also binds OLD_<key> to the stored key, so a changed key
// still finds its row.
void TEditCache::write(bool inserting)
{
    FbTransaction transaction(m_database, TransactionKind::ReadWrite);
    std::unique_ptr<FbQuery> &statement = inserting ? m_insert : m_update;
    if (!statement)
        statement = std::make_unique<FbQuery>(m_database, transaction,
                                              QString::fromLatin1(inserting ? m_kind.InsertSql : m_kind.UpdateSql));
    statement->setTransaction(transaction);
    for (int f = 0; f < FieldCount(); ++f)
        statement->setParam(FieldName(f), m_buffer[f]);
    const QString key = QString::fromLatin1(m_kind.KeyField);
    if (!inserting)
        statement->setParam(QStringLiteral("OLD_") + key, m_rows[size_t(m_current)][FieldIndex(key)]);
    statement->execute();
    transaction.commit();
}

// Cancelling an insert removes the placeholder row, while cancelling an edit just drops the buffer
// by returning to Browsing. Browsing is a no-op.
void TEditCache::Cancel()
{
    if (m_state == TCacheState::Inserting) {
        const int row = m_current;
        setState(TCacheState::Browsing);
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        // For example, removing row 3 of 4 leaves 3 rows, so row 2 becomes current; removing the
        // only row makes the current row -1.
        setCurrent(qMin(row, RecordCount() - 1));
    } else if (m_state == TCacheState::Editing) {
        setState(TCacheState::Browsing);
        emitRowChanged(m_current);
    }
}

// For an unsaved new record this is a cancel. Otherwise any pending edit is discarded first, and
// the result is false without a current record.
bool TEditCache::Delete()
{
    if (m_state == TCacheState::Inserting) {
        Cancel();
        return true;
    }
    Cancel();
    if (m_current < 0)
        return false;
    const QVariantList deleted = m_rows[size_t(m_current)];
    const QString key = QString::fromLatin1(m_kind.KeyField);
    try {
        FbTransaction transaction(m_database, TransactionKind::ReadWrite);
        if (!m_delete)
            m_delete = std::make_unique<FbQuery>(m_database, transaction, QString::fromLatin1(m_kind.DeleteSql));
        m_delete->setTransaction(transaction);
        m_delete->setParam(QStringLiteral("OLD_") + key, deleted[FieldIndex(key)]);
        m_delete->execute();
        transaction.commit();
    } catch (const FbError &e) {
        if (OnReconcileError)
            OnReconcileError(*this, e.message());
        return false;
    }
    const int row = m_current;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    setCurrent(qMin(row, RecordCount() - 1));
    if (AfterDelete)
        AfterDelete(*this, deleted);
    return true;
}

// Rereads one row by key with RefreshSql. An unknown key, or a row no longer returned, changes
// nothing.
void TEditCache::RefreshRow(int key)
{
    const int row = RowOfKey(key);
    if (row < 0)
        return;
    if (!m_refresh)
        m_refresh = std::make_unique<FbQuery>(m_database, m_readTransaction, QString::fromLatin1(m_kind.RefreshSql));
    m_refresh->setTransaction(m_readTransaction);
    m_refresh->setParam(QString::fromLatin1(m_kind.KeyField), key);
    m_refresh->open();
    if (m_refreshColumns.empty())
        m_refreshColumns = fieldColumns(*m_refresh);
    const bool found = m_refresh->next();
    const QVariantList fresh = found ? readRow(*m_refresh, m_refreshColumns) : QVariantList();
    m_refresh->close();
    if (!found)
        return;
    m_rows[size_t(row)] = fresh;
    // While the current row is being edited, fields the user has not changed take the fresh values
    // and the user's own changes stay.
    if (row == m_current && m_state == TCacheState::Editing) {
        for (int f = 0; f < FieldCount(); ++f) {
            if (!m_modified.testBit(f))
                m_buffer[f] = fresh[f];
        }
    }
    emitRowChanged(row);
}

// Changes in-memory values only, without writing to the database. Null values never match. An
// unknown field name throws through checkField.
void TEditCache::ReplaceValues(const QString &fieldName, const QVariant &from, const QVariant &to)
{
    const int field = FieldIndex(fieldName);
    checkField(field);
    for (int row = 0; row < RecordCount(); ++row) {
        QVariant &value = m_rows[size_t(row)][field];
        if (value.isNull() || value != from)
            continue;
        value = to;
        emitRowChanged(row);
    }
    // The buffer follows along unless the user has changed that field.
    if (m_state != TCacheState::Browsing && !m_modified.testBit(field) && !m_buffer[field].isNull()
        && m_buffer[field] == from) {
        m_buffer[field] = to;
        emitRowChanged(m_current);
    }
}

// Refreshes all cells of a row; row -1 emits nothing.
void TEditCache::emitRowChanged(int row)
{
    if (row >= 0 && FieldCount() > 0)
        emit dataChanged(index(row, 0), index(row, FieldCount() - 1));
}

// Emits stateChanged only on an actual change.
void TEditCache::setState(TCacheState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

int TEditCache::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

int TEditCache::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FieldCount();
}

// Other roles fall through to the header data, so per-column metadata such as RequiredRole can
// also be read from any cell.
QVariant TEditCache::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const int field = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(row, field);
    case Qt::EditRole:
        return RowValue(row, field);
    case ModifiedRole:
        return row == m_current && FieldModified(field);
    default:
        return headerData(field, Qt::Horizontal, role);
    }
}

QVariant TEditCache::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FieldCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FieldLabel(section);
    case FieldNameRole:
        return FieldName(section);
    case RequiredRole:
        return FieldRequired(section);
    case MaxLengthRole:
        return FieldMaxLength(section);
    case HiddenRole:
        return FieldHidden(section);
    case DisplayWidthRole:
        return FieldDisplayWidth(section);
    default:
        return {};
    }
}

Qt::ItemFlags TEditCache::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Moving to the edited row can post a pending change; if that is refused, the value is not set.
bool TEditCache::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    if (!SetCurrentRow(index.row()))
        return false;
    SetFieldValue(index.column(), value);
    return true;
}

}
