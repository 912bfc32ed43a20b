#pragma once

#include "common/tempdir.h"
#include "db/corvantadm.h"

#include <QProcess>

#include <memory>

namespace corvanta::test {

// A fresh content database in a temporary folder, connected through a data module.
class TestDatabase
{
public:
    TestDatabase();
    QString path() const { return m_path; }
    db::TDataMod &dm() { return *m_dm; }
    // Runs one statement with named parameters and commits it.
    void exec(const QString &sql, const QVariantMap &params = {});
    // Closes and reopens the connection.
    void reconnect();

private:
    TempDir m_dir;
    QString m_path;
    std::unique_ptr<db::TDataMod> m_dm;
};

// The first column of the first row of a query: a count, in the tests.
int CountRows(db::TDataMod &dm, const QString &sql);

// isql-fb with the system's own configuration (an engine in its exclusive mode) holding a
// database file open until destroyed.
class ExclusiveHolder
{
public:
    explicit ExclusiveHolder(const QString &path);
    ~ExclusiveHolder();
    // The file is held: isql-fb answered a query on it.
    bool holding() const { return m_holding; }
    QString errors() { return QString::fromLocal8Bit(m_isql.readAllStandardError()); }
    // Lets the file go; true when isql-fb has ended.
    bool release();

private:
    QProcess m_isql;
    bool m_holding = false;
};

}
