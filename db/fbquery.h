#pragma once

#include "fbdatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace corvanta::db {

// One SQL statement on a connection, run in a transaction, with named parameters (":name") and
// columns read by name or position. The statement stays prepared while its text is unchanged,
// also across transactions, and its column names are resolved once when it is prepared.
// asInt, asString and asDateTime read null as 0, the empty text and the zero date; value()
// keeps null apart. A date-time is stored and read as its wall-clock fields, without a zone:
// read back as local time, its date() and time() are the stored fields even where the local
// zone skips that time.
class FbQuery
{
public:
    FbQuery(FbDatabase &database, FbTransaction &transaction, const QString &sql = {});
    ~FbQuery();
    FbQuery(const FbQuery &) = delete;
    FbQuery &operator=(const FbQuery &) = delete;

    // A new statement text; closes a result that is still open. A different text forgets the
    // prepared statement and the parameters; the same text keeps both.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    // The transaction the next open() or execute() runs in.
    void setTransaction(FbTransaction &transaction);

    // A parameter's value: int, qint64, QString (text, or a text blob), QDateTime, QByteArray
    // (blob bytes) or a null QVariant. Any other type is refused rather than converted.
    void setParam(const QString &name, const QVariant &value);
    void setNull(const QString &name) { setParam(name, QVariant()); }

    // Runs a select; rows are then read with next().
    void open();
    // Moves to the next row; false when there is none.
    bool next();
    void close();
    bool isOpen() const;
    // Runs a statement that returns no rows (or one, for "returning").
    void execute();

    // The columns of the prepared statement (upper case names, in order).
    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int index) const;
    // -1 when the statement has no such column.
    int columnIndex(const QString &name) const;
    // The most characters a text column holds; 0 for other columns.
    int columnMaxLength(int index) const;

    bool isNull(const QString &column) const { return isNull(index(column)); }
    int asInt(const QString &column) const { return asInt(index(column)); }
    qint64 asInt64(const QString &column) const { return asInt64(index(column)); }
    QString asString(const QString &column) const { return asString(index(column)); }
    QDateTime asDateTime(const QString &column) const { return asDateTime(index(column)); }
    QByteArray asBytes(const QString &column) const { return asBytes(index(column)); }
    QVariant value(const QString &column) const { return value(index(column)); }

    bool isNull(int column) const;
    // Raises an FbError for a value outside the 32-bit range instead of cutting it.
    int asInt(int column) const;
    qint64 asInt64(int column) const;
    QString asString(int column) const;
    QDateTime asDateTime(int column) const;
    // Blob bytes unconverted; text columns as their UTF-8 bytes.
    QByteArray asBytes(int column) const;
    // The value with its type (int, qint64, QString, QDateTime, QByteArray for binary blobs), or
    // a null QVariant for null.
    QVariant value(int column) const;

private:
    struct Column
    {
        QString name;
        unsigned type;
        int subType;
        unsigned charSet;
        int scale;
        unsigned length;
        unsigned offset;
        unsigned nullOffset;
    };
    struct Handles;
    void prepare();
    void freeStatement();
    void bindInput(QByteArray &buffer);
    void prepareOutput();
    int index(const QString &name) const;
    const Column &column(int index) const;
    const unsigned char *data(const Column &c) const;
    QByteArray readBlob(const Column &c) const;

    FbDatabase &m_database;
    FbTransaction *m_transaction;
    QString m_sql;
    QStringList m_parameterNames;
    QHash<QString, QVariant> m_params;
    std::unique_ptr<Handles> m_handles;
    std::vector<Column> m_columns;
    QHash<QString, int> m_columnIndex;
    QByteArray m_row;
};

}
