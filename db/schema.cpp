/*
 * Creates a new Firebird database from the schema script and checks that an open database holds
 * the expected tables. schemaTables names the nine tables both steps depend on. CreateDatabase
 * makes the file and runs the script one statement at a time, dropping the file again when a
 * statement fails. CheckSchema compares the user tables in the catalogue against that list.
 */
#include "schema.h"

#include "fbdatabase.h"
#include "fbquery.h"
#include "sqltext.h"

#include <QDir>
#include <QFileInfo>

namespace corvanta::db {

const QStringList &schemaTables()
{
    // A function-local static is built once, on the first call, and every later call returns the
    // same list.
    static const QStringList tables = {
        QStringLiteral("CMS_PROJECT"),         QStringLiteral("CMS_PAGE"),
        QStringLiteral("CMS_COLLECTION"),      QStringLiteral("CMS_DATA"),
        QStringLiteral("CMS_TEMPLATE"),        QStringLiteral("CMS_SNIPPET"),
        QStringLiteral("CMS_COLLECTION_DATA"), QStringLiteral("CMS_COLLECTION_TEMPLATE"),
        QStringLiteral("CMS_DATA_DATA"),
    };
    return tables;
}

void CreateDatabase(const QString &path)
{
    const QFileInfo file(path);
    // An existing file is refused outright, so a wrong path can never overwrite a database.
    if (file.exists())
        throw FbError(QStringLiteral("The database file %1 already exists; it was left unchanged.").arg(path));
    // mkpath creates every missing parent folder, and it succeeds when the folder already exists.
    if (!QDir().mkpath(file.absolutePath()))
        throw FbError(QStringLiteral("Cannot create the folder %1.").arg(file.absolutePath()));

    FbDatabase database;
    database.setDatabaseName(path);
    database.create();
    // Only failures after create() are caught, because only then is there a file to remove.
    try {
        FbTransaction transaction(database, TransactionKind::ReadWrite);
        for (const QString &statement : splitStatements(schemaScript())) {
            FbQuery(database, transaction, statement).execute();
            transaction.commit(); // later statements refer to the tables made so far
        }
    } catch (const FbError &e) {
        // The half-built file is dropped, so a failed attempt leaves nothing behind and the same
        // path can be tried again.
        database.drop();
        throw FbError(QStringLiteral("Cannot create the database %1: %2").arg(path, e.message()));
    }
    database.close();
}

void CheckSchema(FbDatabase &database, FbTransaction &transaction)
{
    // rdb$relation_name is blank-padded, hence trim; a null system flag counts as a user table.
    FbQuery query(database, transaction,
                  QStringLiteral("select trim(rdb$relation_name) as NAME from rdb$relations "
                                 "where coalesce(rdb$system_flag, 0) = 0"));
    QStringList missing = schemaTables();
    query.open();
    // Each user table found is struck from the required list, so extra tables are ignored and only
    // missing ones remain.
    while (query.next())
        missing.removeAll(query.asString(QStringLiteral("NAME")));
    query.close();
    if (!missing.isEmpty())
        throw FbError(QStringLiteral("%1 is not a Corvanta database: the tables %2 are missing.")
                          .arg(database.databaseName(), missing.join(QStringLiteral(", "))));
}

}
