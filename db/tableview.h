#pragma once

#include "fbdatabase.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace corvanta::db {

class FbQuery;

// A read-only view over a query for a grid: the rows of the last Reopen, the current row, and
// the display defaults of its columns.
class ITableView
{
public:
    virtual ~ITableView() = default;
    virtual QString Sql() const = 0;
    // Gets the view ready to be opened (the statement is prepared at the first Reopen).
    virtual void Prepare() = 0;
    // Runs the query again with parameter i set to values[i], in order.
    virtual void Reopen(const QList<int> &values) = 0;
    // The value of a column in the current row; null without a current row.
    virtual QVariant FieldByName(const QString &name) const = 0;
    virtual int CurrentRow() const = 0;
    virtual void SetCurrentRow(int row) = 0;
};

class TTableView : public QAbstractTableModel, public ITableView
{
    Q_OBJECT

public:
    enum Role { FieldNameRole = Qt::UserRole + 1, HiddenRole, DisplayWidthRole };

    TTableView(FbDatabase &database, FbTransaction &readTransaction, const QString &sql, QObject *parent = nullptr);
    ~TTableView() override;

    QString Sql() const override { return m_sql; }
    void Prepare() override;
    void Reopen(const QList<int> &values) override;
    QVariant FieldByName(const QString &name) const override;
    int CurrentRow() const override { return m_current; }
    void SetCurrentRow(int row) override;
    void Close();

    int RecordCount() const { return int(m_rows.size()); }
    QString ColumnName(int column) const { return m_names.value(column); }
    QVariant Value(int row, const QString &name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The current row changed as a whole (another row, or the rows were read again).
    void currentChanged();

private:
    FbDatabase &m_database;
    FbTransaction &m_readTransaction;
    QString m_sql;
    std::unique_ptr<FbQuery> m_query;
    QStringList m_names;
    QList<QString> m_labels;
    QList<int> m_widths;
    std::vector<QVariantList> m_rows;
    int m_current = -1;
};

}
