#pragma once

#include "fberror.h"

#include <QString>

#include <functional>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
}

namespace corvanta::db {

// A connection to one database file through the embedded engine: the file is named by its
// local path alone, so the engine opens it in this process. The engine runs in a mode that
// lets other processes (the desktop program, corvanta-cli) open the same file at once.
class FbDatabase
{
public:
    FbDatabase();
    ~FbDatabase();
    FbDatabase(const FbDatabase &) = delete;
    FbDatabase &operator=(const FbDatabase &) = delete;

    // Called right before every connect; the owner sets the database name here.
    std::function<void()> BeforeConnect;

    void setDatabaseName(const QString &path) { m_databaseName = path; }
    QString databaseName() const { return m_databaseName; }

    void open();
    // Creates the file (UTF8, dialect 3) and stays connected to it.
    void create();
    // Detaches and deletes the file; for removing a database whose creation failed.
    void drop();
    void close();
    bool connected() const;

    // The engine's attachment, connecting first when needed.
    Firebird::IAttachment *attachment();

private:
    struct Handle;
    void attach(bool createFile);

    QString m_databaseName;
    std::unique_ptr<Handle> m_handle;
};

enum class TransactionKind {
    // Sees every commit as it happens and never blocks writers: views, lookups, the project list.
    ReadCommittedReadOnly,
    // One applied change of the user; waits a few seconds for a row another process is writing.
    ReadWrite,
    // One consistent picture of the database for the whole transaction: a build.
    Snapshot,
};

// A transaction of a connection. It starts at its first use; commit() makes the work durable
// and ends it (the next use starts a new one); destroyed uncommitted, it rolls back.
class FbTransaction
{
public:
    explicit FbTransaction(FbDatabase &database, TransactionKind kind = TransactionKind::ReadWrite);
    ~FbTransaction();
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;

    FbDatabase &database() const { return m_database; }
    TransactionKind kind() const { return m_kind; }
    bool active() const;
    Firebird::ITransaction *handle();
    void commit();
    void rollback();

private:
    struct Handle;

    FbDatabase &m_database;
    TransactionKind m_kind;
    std::unique_ptr<Handle> m_handle;
};

}
