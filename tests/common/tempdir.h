#pragma once

#include <QString>
#include <QTemporaryDir>

namespace corvanta::test {

// A temporary folder removed with the fixture; path(name) joins a file name onto it.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Points the platform's per-user folders (HOME, XDG data, config and documents) at folders under
// root, so that the program's default locations resolve there and never in the real home.
void PointUserFoldersAt(const QString &root);

// The source tree's root, for tests that read fixtures shipped with the project.
QString sourceDir();

}
