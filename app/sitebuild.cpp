#include "sitebuild.h"

#include "common/error.h"
#include "db/corvantadm.h"

#include <QtConcurrent/QtConcurrentRun>

namespace corvanta::app {

QFuture<BuildOutcome> StartBuild(const QString &databaseFile, int projectId, const QString &outputFolder)
{
    return QtConcurrent::run([databaseFile, projectId, outputFolder] {
        BuildOutcome outcome;
        try {
            db::TDataMod dm(databaseFile);
            dm.Connect();
            dm.SelectProject(projectId);
            site::TBuildOptions options;
            options.OutputFolder = outputFolder;
            outcome.report = site::BuildProject(dm, options);
        } catch (const Error &e) {
            outcome.error = e.message();
        } catch (const std::exception &e) {
            outcome.error = QString::fromLocal8Bit(e.what());
        }
        return outcome;
    });
}

}
