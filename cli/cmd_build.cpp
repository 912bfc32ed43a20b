/*
 * Builds a project's site from the database into a folder and prints how many files were written.
 * The options are parsed, the database is connected and the project is selected before
 * BuildProject runs. The command exits with 1, listing each problem on standard error, when parts
 * of the project could not be read.
 */
#include "db/corvantadm.h"
#include "options.h"
#include "site/buildproject.h"

#include <QTextStream>

namespace corvanta::cli {

int build(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addOption(databaseOption());
    parser.addOption(projectOption());
    parser.addOption(QCommandLineOption(QStringLiteral("output"),
                                        QStringLiteral("The folder to build into (default: the project's output folder)."),
                                        QStringLiteral("DIR")));
    parseArguments(parser, QStringLiteral("build"), args);

    db::TDataMod dm(databasePath(parser));
    dm.Connect();
    selectProject(dm, parser);
    site::TBuildOptions options;
    // --output takes precedence over the project's output folder, which is read only after
    // selectProject has chosen the project.
    options.OutputFolder =
        parser.isSet(QStringLiteral("output")) ? parser.value(QStringLiteral("output")) : dm.OutputFolder();
    const site::TBuildReport report = site::BuildProject(dm, options);

    QTextStream(stdout) << "Build complete: " << report.FilesWritten << " files in " << report.OutputFolder << "\n";
    // "Build complete" has already been printed even when load errors follow, so only the exit
    // status shows that the site is incomplete.
    if (report.LoadErrors.isEmpty())
        return 0;
    QTextStream err(stderr);
    err << "The site is incomplete: parts of the project could not be read:\n";
    for (const QString &line : report.LoadErrors)
        err << "  " << line << "\n";
    return 1;
}

}
