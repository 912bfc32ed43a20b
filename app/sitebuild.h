#pragma once

#include "site/buildproject.h"

#include <QFuture>
#include <QString>

namespace corvanta::app {

// What a build in the background ended with: the report, or the message of the error that
// stopped it.
struct BuildOutcome
{
    site::TBuildReport report;
    QString error;
};

// Builds a project on a pool thread over its own attachment to the database file, so that the
// window stays responsive; the window's own connection is not shared across threads.
QFuture<BuildOutcome> StartBuild(const QString &databaseFile, int projectId, const QString &outputFolder);

}
