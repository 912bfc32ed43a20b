/*
 * Creates a new, empty content database file at the given path. With --sample, it then connects to
 * that file, adds the sample project and prints the new project's id.
 */
#include "db/corvantadm.h"
#include "db/sampleproject.h"
#include "db/schema.h"
#include "options.h"

#include <QTextStream>

namespace corvanta::cli {

int initDb(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption(databaseOption());
    parser.addOption(QCommandLineOption(QStringLiteral("sample"), QStringLiteral("Add the sample project.")));
    parseArguments(parser, QStringLiteral("init-db"), args);

    const QString path = databasePath(parser);
    // The file must exist before dm can connect to it to add the sample project.
    db::CreateDatabase(path);
    QTextStream out(stdout);
    out << "Created the database " << path << "\n";
    if (parser.isSet(QStringLiteral("sample"))) {
        db::TDataMod dm(path);
        dm.Connect();
        const int id = db::CreateSampleProject(dm);
        out << "Added the sample project (id " << id << ")\n";
    }
    return 0;
}

}
