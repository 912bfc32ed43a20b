#pragma once

#include <QDateTime>
#include <QString>

namespace corvanta::db {

// The backup file's name: the database file's name, the time "yyyy-MM-dd-hhmmss" and ".fbk".
QString BackupFileName(const QString &databaseFile, const QDateTime &when);

// Saves an online backup of the database file into backupFolder (made with its parents when
// missing) through the engine's service manager, waits for the engine to finish and returns the
// backup file's path. An engine error comes out as an FbError with the engine's message.
QString BackupDatabase(const QString &databaseFile, const QString &backupFolder, const QDateTime &when);

struct TRestoreResult
{
    QString Target; // the backup file's path + ".fdb"
    QString Output; // the engine's verbose output, a line each followed by CR LF
};

// Restores a backup into a new database file beside it (page size 4096); never replaces a file:
// an existing target fails with the engine's message. Refuses to start while the service manager
// reports a task still running.
TRestoreResult RestoreDatabase(const QString &backupFile);

}
