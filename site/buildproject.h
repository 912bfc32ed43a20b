#pragma once

#include "buildlog.h"
#include "common/clock.h"
#include "ibuilder.h"

#include <QString>
#include <QStringList>

namespace corvanta {
namespace converter {
class TKvVelkaroXHTML;
}
namespace db {
class TDataMod;
}
}

namespace corvanta::site {

// What a build did: where it wrote, how many pages and feeds, and the parts of the project that
// could not be read (the site is then incomplete although every step ran).
struct TBuildReport
{
    QString OutputFolder;
    int FilesWritten = 0;
    QStringList LoadErrors;
};

class TCorvantaBuilder;

// Gives the builder the data module's connection, transaction and current project, and a new
// factory for them.
void PrepareBuilder(TCorvantaBuilder &builder, db::TDataMod &dm);

// Sets the converter up as every build uses it: XHTML 1.0 Transitional fragments with links from
// the hyperlink list, Arial 10 pt as the default font, and the generator named Corvanta.
void ConfigureConverter(converter::TKvVelkaroXHTML &converter);

// How to run one build. Everything a build uses comes from here and from the data module it is
// given, so a host may run it on a worker thread with a data module of that thread.
struct TBuildOptions
{
    QString OutputFolder;
    TBuildProgressEvent OnProgress;
    // Asked before each file is written; answering true stops the build with EBuildCancelled.
    std::function<bool()> Cancelled;
    TBuildLogSink Log;
    corvanta::Clock Clock;
    // Threads that convert the item texts before the pages are rendered; 0 for one per core.
    int TextThreads = 0;
};

// Builds the data module's current project into the options' output folder (created when
// missing) with a converter configured for the site's pages. Raises when the project cannot be
// loaded or written; a project name that cannot be a folder name stops it before anything is
// written.
TBuildReport BuildProject(db::TDataMod &dm, const TBuildOptions &options);

}
