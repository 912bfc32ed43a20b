#pragma once

#include "site/buildproject.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace corvanta::app {

// What a build in the background ended with: the report, the message of the error that stopped
// it, or that the user cancelled it.
struct BuildOutcome
{
    site::TBuildReport report;
    QString error;
    bool cancelled = false;
};

// The stages a build goes through, in order: the project is loaded, then the build reports each
// of its four steps as it starts.
constexpr int BuildStageCount = 5;
// What stage `done` (0 to BuildStageCount - 1) does, for the window's status line.
QString BuildStageName(int done);

// Builds a project on a pool thread over its own attachment to the database file, so that the
// window stays responsive; the window's own connection is not shared across threads. Progress
// and the end arrive as signals on the thread that started the build.
class SiteBuild : public QObject
{
    Q_OBJECT
public:
    explicit SiteBuild(QObject *parent = nullptr);
    // Cancels a running build and waits for it to stop.
    ~SiteBuild() override;

    void start(const QString &databaseFile, int projectId, const QString &outputFolder);
    // Stops the build before the next file it would write; finished then says it was cancelled.
    // Every file keeps either its earlier or its new content, whole.
    void cancel();

signals:
    // done of BuildStageCount stages are complete.
    void progress(int done);
    void finished(const corvanta::app::BuildOutcome &outcome);

private:
    QFutureWatcher<BuildOutcome> m_watcher;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

}
