/*
 * Records a local file's path, size in kilobytes and last-write time for the site's macros. It
 * also builds an image tag pointing into the site's images folder, and adds entries to the build's
 * file manifest.
 */
#include "u_webfile.h"

#include "macrotext.h"
#include "xmltext.h"

#include <QFileInfo>

namespace corvanta::site {

namespace {

// Bytes to kilobytes, rounded to the nearest integer with a half going to the even neighbour.
int roundedKB(qint64 bytes)
{
    const qint64 whole = bytes / 1024;
    const qint64 rest = bytes % 1024;
    // For example, 1536 bytes gives whole 1 and rest 512; 1 is odd, so the result is 2. 2560 bytes
    // gives whole 2 and rest 512, so it stays 2.
    const bool up = rest > 512 || (rest == 512 && whole % 2 == 1);
    return int(whole + (up ? 1 : 0));
}

}

void TFileData::SetFileName(const QString &path, const QTimeZone &zone)
{
    FileName = path;
    SizeKB = 0;
    // Resetting first means an empty path or a missing file leaves size 0 and the zero date, not
    // the values of a previous file.
    FileDate = zeroDateTime();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    SizeKB = roundedKB(info.size());
    FileDate = info.lastModified().toTimeZone(zone);
}

QString TFileData::ImageTag() const
{
    const QString name = PageAttribute(FileNamePart(FileName));
    return QStringLiteral("<img src=\"") + LinkRoot + QStringLiteral("images/%1\" border=\"0\" alt=\"%1\" />").arg(name);
}

TFileInfo *TFileCollection::Add(const QString &path, const QString &remoteFolder)
{
    return TObjectStringList::Add(QString(), std::make_unique<TFileInfo>(TFileInfo{path, remoteFolder}));
}

}
