#include "sitefile.h"

#include "common/error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace corvanta::site {

namespace {

bool sameContent(const QString &path, const QByteArray &bytes)
{
    QFile existing(path);
    if (QFileInfo(path).size() != bytes.size() || !existing.open(QIODevice::ReadOnly))
        return false;
    return existing.readAll() == bytes;
}

// A new file is readable by all, as a web server needs; a replaced one keeps its permissions.
QFileDevice::Permissions permissionsFor(const QString &path)
{
    if (QFileInfo::exists(path))
        return QFile::permissions(path);
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw Error(QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

}

// The site folder is output that every build writes again, so a file is not synced to disk:
// that sync cost about 3 ms a file here, most of a first build's time on writing. The rename
// still means that no reader ever sees a half-written file, and after a crash of the machine
// the next build writes whatever was lost.
void WriteSiteFile(const QString &path, const QByteArray &bytes)
{
    if (sameContent(path, bytes))
        return;
    QTemporaryFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()
        || !file.setPermissions(permissionsFor(path)))
        cannotWrite(path, file.errorString());
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(), QFile::encodeName(path).toStdString(),
                            failed);
    if (failed)
        cannotWrite(path, QString::fromStdString(failed.message()));
    file.setAutoRemove(false);
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

}
