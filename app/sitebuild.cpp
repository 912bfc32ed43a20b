/*
 * Runs a project build on a thread-pool task and turns its progress and its end into signals of
 * this object. start makes a fresh cancel flag that it shares with the task. The task opens its
 * own data module on the database file, selects the project and calls the site builder with a
 * progress callback and a cancel check. The outcome (report, error text or the cancelled mark)
 * comes back through the future watcher, whose finished signal is re-emitted as finished. The
 * destructor sets the flag and then waits, so the task has ended before the object is gone.
 */
#include "sitebuild.h"

#include "common/error.h"
#include "db/corvantadm.h"
#include "site/u_factory.h"

#include <QtConcurrent/QtConcurrentRun>

namespace corvanta::app {

namespace {

// The factory numbers its build steps after the ten load steps.
constexpr int firstBuildStep = 11;

}

// Clamps done into the table, so a negative value names the first stage and BuildStageCount or
// more names the last: done 5, which the task reports at the end, gives "saving the pages".
QString BuildStageName(int done)
{
    static const QString names[BuildStageCount] = {
        QStringLiteral("loading the project"),
        QStringLiteral("listing the files"),
        QStringLiteral("rendering the collections and feeds"),
        QStringLiteral("rendering the pages"),
        QStringLiteral("saving the pages"),
    };
    return names[qBound(0, done, BuildStageCount - 1)];
}

SiteBuild::SiteBuild(QObject *parent) : QObject(parent)
{
    // The watcher is a member, so its finished signal arrives on this object's thread; result() is
    // read only there, after the future has completed.
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] { emit finished(m_watcher.result()); });
}

SiteBuild::~SiteBuild()
{
    // Setting the flag first lets the builder stop at its next cancel check; waiting afterwards
    // keeps the pool task from running past the object it reports to.
    cancel();
    m_watcher.waitForFinished();
}

void SiteBuild::start(const QString &databaseFile, int projectId, const QString &outputFolder)
{
    // Each start makes a new flag: an earlier task keeps its own copy of the old pointer, and
    // cancel reaches only the latest build.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    // Runs on the pool thread; the queued call is dropped if this object is gone by then.
    auto report = [this](int done) { QMetaObject::invokeMethod(this, [this, done] { emit progress(done); }); };
    m_watcher.setFuture(QtConcurrent::run([databaseFile, projectId, outputFolder, report, cancelled = m_cancelled] {
        BuildOutcome outcome;
        try {
            db::TDataMod dm(databaseFile);
            dm.Connect();
            dm.SelectProject(projectId);
            site::TBuildOptions options;
            options.OutputFolder = outputFolder;
            // Builder step numbers become stage counts: step 11 is reported as 1 and step 14 as 4,
            // while stage 0 is the loading before any step.
            options.OnProgress = [report](site::IFactory *, int step) { report(step - firstBuildStep + 1); };
            options.Cancelled = [cancelled] { return cancelled->load(); };
            outcome.report = site::BuildProject(dm, options);
            report(BuildStageCount);
        } catch (const site::EBuildCancelled &) {
            // A build stopped through the cancel check surfaces as EBuildCancelled; the outcome
            // then carries only the flag, with an empty error and a default report.
            outcome.cancelled = true;
        } catch (const Error &e) {
            outcome.error = e.message();
        } catch (const std::exception &e) {
            // what() is a byte string; it is read in the local 8-bit encoding.
            outcome.error = QString::fromLocal8Bit(e.what());
        }
        return outcome;
    }));
}

void SiteBuild::cancel()
{
    // Before any start there is no flag, and cancel does nothing.
    if (m_cancelled)
        m_cancelled->store(true);
}

}
