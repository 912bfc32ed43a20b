/*
 * Holds the rows of one fixed SQL text, both as a Qt table model and as an ITableView with a
 * current row. Prepare creates the query once. Reopen binds the parameters, reads every row into
 * memory and, on the first successful open only, records column names, labels and widths. Close
 * empties the rows but keeps the query and the columns. Every change to the rows is wrapped in a
 * model reset and followed by currentChanged.
 */
#include "tableview.h"

#include "fbquery.h"
#include "fielddefaults.h"
#include "sqltext.h"

namespace corvanta::db {

TTableView::TTableView(FbDatabase &database, FbTransaction &readTransaction, const QString &sql, QObject *parent)
    : QAbstractTableModel(parent), m_database(database), m_readTransaction(readTransaction), m_sql(sql)
{
}

TTableView::~TTableView() = default;

void TTableView::Prepare()
{
    // The query is created once and reused by every Reopen; the statement text never changes.
    if (!m_query)
        m_query = std::make_unique<FbQuery>(m_database, m_readTransaction, m_sql);
}

void TTableView::Reopen(const QList<int> &values)
{
    Prepare();
    // Values are matched to parameter names by position. For example, with :A then :B in the SQL
    // and values {5, 7}, A gets 5 and B gets 7.
    const QStringList parameters = toPositional(m_sql).parameterNames;
    if (values.size() != parameters.size())
        throw FbError(QStringLiteral("The view needs %1 values, not %2: %3")
                          .arg(parameters.size())
                          .arg(values.size())
                          .arg(m_sql));
    for (qsizetype i = 0; i < values.size(); ++i)
        m_query->setParam(parameters[i], values[i]);
    beginResetModel();
    m_rows.clear();
    m_current = -1;
    try {
        m_query->open();
        // Column metadata is read only once, so later opens reuse the first open's names, labels
        // and widths.
        if (m_names.isEmpty()) {
            for (int c = 0; c < m_query->columnCount(); ++c) {
                m_names << m_query->columnName(c);
                const int length = m_query->columnMaxLength(c);
                // The raw column name serves as both name and label; a column reporting no
                // positive length is given 10.
                const TFieldDisplay display = FieldDisplayDefaults(m_names.last(), m_names.last(), length > 0 ? length : 10);
                m_labels << display.Label;
                m_widths << display.Width;
            }
        }
        while (m_query->next()) {
            QVariantList row;
            for (int c = 0; c < m_query->columnCount(); ++c)
                row << m_query->value(c);
            m_rows.push_back(std::move(row));
        }
        m_query->close();
    } catch (...) {
        m_rows.clear();
        endResetModel();
        emit currentChanged();
        throw;
    }
    // A non-empty result makes the first row current; an empty one leaves no current row.
    m_current = m_rows.empty() ? -1 : 0;
    endResetModel();
    emit currentChanged();
}

void TTableView::Close()
{
    beginResetModel();
    m_rows.clear();
    m_current = -1;
    endResetModel();
    emit currentChanged();
}

QVariant TTableView::Value(int row, const QString &name) const
{
    // The requested name is upper-cased before the lookup, so it matches only columns whose
    // reported name is upper case.
    const qsizetype column = m_names.indexOf(name.toUpper());
    if (column < 0)
        throw FbError(QStringLiteral("Column %1 not found in the view: %2").arg(name, m_sql));
    // An unknown column throws even without a current row, but an out-of-range row, including -1,
    // yields a null value.
    if (row < 0 || row >= RecordCount())
        return {};
    return m_rows[size_t(row)][column];
}

QVariant TTableView::FieldByName(const QString &name) const
{
    return Value(m_current, name);
}

void TTableView::SetCurrentRow(int row)
{
    // -1 is accepted and means no current row; setting the row it already has emits nothing.
    if (row < -1 || row >= RecordCount())
        throw FbError(QStringLiteral("The view has no row %1").arg(row));
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged();
}

int TTableView::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

int TTableView::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant TTableView::data(const QModelIndex &index, int role) const
{
    // IndexIsValid also checks the row and column against this model's counts, so the vector
    // access below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QVariant &value = m_rows[size_t(index.row())][index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return value.toString();
    case Qt::EditRole:
        return value;
    default:
        // Any other role is answered per column from headerData, so a cell also reports its
        // column's name, hidden flag and width.
        return headerData(index.column(), Qt::Horizontal, role);
    }
}

// A column is hidden when its label reads as a key (FK_…, …_ID) or its default width is 0.
QVariant TTableView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_names.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_labels[section];
    case FieldNameRole:
        return m_names[section];
    case HiddenRole:
        return m_labels[section].startsWith(QLatin1String("FK_")) || m_labels[section].endsWith(QLatin1String("_ID"))
            || m_widths[section] == 0;
    case DisplayWidthRole:
        return m_widths[section];
    default:
        return {};
    }
}

}
