/*
 * Implements the test folder helpers: a temporary folder whose constructor throws when the folder
 * cannot be made, the redirection of per-user folders, and the lookup of the source tree.
 */
#include "common/tempdir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <QDir>

namespace corvanta::test {

TempDir::TempDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

void PointUserFoldersAt(const QString &root)
{
    for (const char *sub : {"data", "config", "Documents"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (root + "/Documents").toLocal8Bit());
}

QString sourceDir()
{
    // The environment variable wins over the path built in at compile time.
    return qEnvironmentVariable("CORVANTA_SOURCE_DIR", QStringLiteral(CORVANTA_SOURCE_DIR_DEFAULT));
}

}
