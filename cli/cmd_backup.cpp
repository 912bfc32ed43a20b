#include "db/corvantadm.h"
#include "db/maintenance.h"
#include "options.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

namespace corvanta::cli {

// Saves a backup of the content database into the backup folder and prints its path.
int backup(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption(databaseOption());
    parseArguments(parser, QStringLiteral("backup"), args);

    const QString path = databasePath(parser);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("The database file %1 does not exist.").arg(path));
    const QString backupFile = db::BackupDatabase(path, db::TDataMod::BackupFolder(), QDateTime::currentDateTime());
    QTextStream(stdout) << backupFile << "\n";
    return 0;
}

// Restores a backup into a new database file beside it and prints that file's path.
int restore(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE.fbk"), QStringLiteral("The backup file."));
    parseArguments(parser, QStringLiteral("restore"), args, 1);
    if (parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("the backup file is missing"));

    const QString backupFile = parser.positionalArguments().first();
    if (!QFileInfo(backupFile).isFile())
        throw Error(QStringLiteral("The backup file %1 does not exist.").arg(backupFile));
    QTextStream(stdout) << db::RestoreDatabase(backupFile).Target << "\n";
    return 0;
}

}
