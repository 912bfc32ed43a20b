/*
 * Expands remote selections into flat lists and runs upload, download and delete batches over one
 * shared connection. TFtpFileCollector walks the chosen remote folders breadth-first, handling
 * links that can loop, and records each file's listed size plus a total in kilobytes. The
 * downloader and deleter then consume those lists, while the uploader builds its own lists from
 * local paths. Every batch checks Cancelled before each step and advances the files indicator as
 * items finish.
 */
#include "ftp/ftpbatchprocessing.h"

#include "ftp/ftpclient.h"
#include "ftp/ftptext.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace corvanta::ftp {

namespace {

QStringList lines(const QString &text)
{
    QStringList out;
    // Both LF and CRLF texts are split correctly. An empty text yields one empty line, which later
    // checks drop.
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        out << line;
    }
    return out;
}

QString joinRemote(const QString &dir, const QString &name)
{
    // Joining avoids a double slash at the root: "/" with "a" gives "/a", and "/x" with "a" gives
    // "/x/a".
    return dir == u"/" ? u'/' + name : dir + u'/' + name;
}

// The absolute, cleaned target of a link listed in dir.
QString linkTarget(const QString &dir, const QString &target)
{
    // A relative target is resolved against the listed folder: "../c" listed in "/a/b" gives
    // "/a/c".
    return QDir::cleanPath(target.startsWith(u'/') ? target : dir + u'/' + target);
}

bool isSameOrBelow(const QString &path, const QString &ancestor)
{
    // The added slash keeps "/ab" from counting as below "/a"; the root holds every path.
    return ancestor == u"/" || path == ancestor || path.startsWith(ancestor + u'/');
}

}

TExtraFileData TExtraFileData::FromEntry(const FtpListEntry &entry)
{
    TExtraFileData data;
    data.Name = entry.Name;
    // A negative listed size is stored as 0.
    data.Size = qMax<qint64>(entry.Size, 0);
    data.IsDirectory = entry.IsDirectory();
    data.IsLink = entry.IsLink();
    return data;
}

qint64 TExtraFileData::SizeKB() const
{
    // Rounds up to whole kilobytes: 1 gives 1, 1024 gives 1 and 1025 gives 2.
    return Size <= 0 ? 0 : (Size + 1023) / 1024;
}

bool IsSafeEntryName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
           && !name.contains(u'\\') && !HasLineBreakOrNul(name);
}

void TFtpFileCollector::Collect(const QString &dirNames, const QString &fileNames)
{
    const QString cur = m_ftp->CurrentDir();
    m_directories.clear();
    m_files.clear();
    m_sizes.clear();
    // Files named directly are added without a size entry and are not counted in the total, so
    // GetListedSize gives -1 for them.
    for (const QString &name : lines(fileNames))
        if (IsSafeEntryName(name))
            m_files << joinRemote(cur, name);
    QStringList chosen;
    for (const QString &name : lines(dirNames))
        if (IsSafeEntryName(name) && !chosen.contains(joinRemote(cur, name)))
            chosen << joinRemote(cur, name);
    // With no folder chosen, the client's directory is never changed.
    if (chosen.isEmpty())
        return;
    try {
        walk(cur, chosen);
    } catch (...) {
        // The caller's next command must not run in some folder deep in the tree.
        const FtpClient::CancelShield shield(*m_ftp);
        // Any failure of the change back is swallowed so that the walk's own exception is the one
        // rethrown.
        try {
            m_ftp->ChangeDir(cur);
        } catch (const FtpError &) {
        }
        throw;
    }
    m_ftp->ChangeDir(cur);
}

qint64 TFtpFileCollector::GetListedSize(const QString &remotePath) const
{
    return m_sizes.value(remotePath, -1);
}

void TFtpFileCollector::addFile(const QString &path, qint64 listedSize)
{
    m_files << path;
    m_sizes.insert(path, listedSize);
    // The kilobyte total is added to whatever it already holds; Collect does not reset it. A
    // listed size of 1025 adds 2, and -1 adds 0.
    m_totalSize += listedSize > 0 ? (listedSize + 1023) / 1024 : 0;
}

// Breadth-first over the chosen folders. An entry listed as a link may be a folder (many
// servers list a link to a folder as a plain link): it is entered, and taken as a file
// when that fails. A link is not followed when it leads to a folder already walked
// (same "unique" fact or same path) or to a folder that holds it or the start, which
// would never end.
void TFtpFileCollector::walk(const QString &start, const QStringList &chosen)
{
    struct Pending
    {
        QString Path;
        qint64 Size; // of a link, for when it turns out to be a file
        bool Link;
    };
    // The queue is read by index rather than popped, so items appended while walking are reached
    // in order.
    QList<Pending> queue;
    for (const QString &path : chosen)
        queue << Pending{path, -1, false};
    m_directories = chosen;
    // known holds every path already queued, so a folder reached by two routes is queued only
    // once.
    QSet<QString> known(chosen.begin(), chosen.end());
    QSet<QString> visited;
    QSet<QString> uniques;
    // Listing the start folder records its own unique fact and those of the chosen folders, so
    // links leading back to them are recognised.
    m_ftp->List();
    uniques.insert(m_ftp->ListedDirUnique());
    for (const FtpListEntry &entry : m_ftp->ListResult())
        if (!entry.Unique.isEmpty() && known.contains(joinRemote(start, entry.Name)))
            uniques.insert(entry.Unique);
    for (qsizetype head = 0; head < queue.size(); ++head) {
        const Pending item = queue[head];
        try {
            // A failed change into a real folder aborts the walk; a link that cannot be entered is
            // taken as a file.
            m_ftp->ChangeDir(item.Path);
        } catch (const FtpReplyError &) {
            if (!item.Link)
                throw;
            addFile(item.Path, -1); // a link's listed size is that of the link itself
            continue;
        }
        m_ftp->List();
        // here is the path the server reports after entering, which for a link is the folder it
        // leads to.
        const QString here = m_ftp->CurrentDir();
        const QString unique = m_ftp->ListedDirUnique();
        const QList<FtpListEntry> entries = m_ftp->ListResult();
        m_ftp->ChangeDirUp();
        // A folder reached a second time (through a link) is not listed again.
        if (visited.contains(here))
            continue;
        if (item.Link) {
            // Example: the link "/a/b/up" resolving to "/a" is skipped, because its parent "/a/b"
            // lies below "/a".
            const QString parent = item.Path.section(u'/', 0, -2);
            if ((!unique.isEmpty() && uniques.contains(unique)) || isSameOrBelow(start, here)
                || isSameOrBelow(parent.isEmpty() ? QStringLiteral("/") : parent, here))
                continue;
            // A link counts as a folder only after it has been entered and passed these checks.
            m_directories << item.Path;
        }
        visited.insert(here);
        uniques.insert(unique);
        // Entries below a link keep the link's path, not the resolved one, so they sit under the
        // link's name.
        const QString base = item.Link ? item.Path : here;
        QList<Pending> links;
        for (const FtpListEntry &entry : entries) {
            if (!IsSafeEntryName(entry.Name))
                continue;
            const QString path = joinRemote(base, entry.Name);
            if (!entry.IsDirectory() && !entry.IsLink()) {
                addFile(path, entry.Size);
                continue;
            }
            if (known.contains(path) || (!entry.Unique.isEmpty() && uniques.contains(entry.Unique)))
                continue;
            // A link whose target holds the current folder or the start, such as ".." or "/", is
            // skipped without entering it.
            if (entry.IsLink() && !entry.LinkTarget.isEmpty()
                && (isSameOrBelow(here, linkTarget(here, entry.LinkTarget))
                    || isSameOrBelow(start, linkTarget(here, entry.LinkTarget))))
                continue;
            known.insert(path);
            if (entry.IsLink()) {
                links << Pending{path, entry.Size, true};
                continue;
            }
            if (!entry.Unique.isEmpty())
                uniques.insert(entry.Unique);
            // A real folder is listed as a directory as soon as it is queued.
            queue << Pending{path, -1, false};
            m_directories << path;
        }
        // Real folders first, so that a link to a sibling does not take its place.
        queue << links;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // QCollator serves as the comparator, ordering the folder list case-insensitively.
    std::sort(m_directories.begin(), m_directories.end(), collator);
}

void TFtpFileTransporter::Log(const char *pattern, const QStringList &args, TLogLevel level) const
{
    // Without a connection or logger, logging is silently skipped.
    if (m_connection && m_connection->GetLogger())
        m_connection->GetLogger()->Log(level, DriftwayFormat(pattern, args));
}

void TFtpFileTransporter::SetFilesPosition(qint64 position) const
{
    if (m_filesProgress)
        m_filesProgress->SetPosition(position);
}

bool TFtpFileTransporter::Cancelled() const
{
    const FtpClient *ftp = m_connection ? m_connection->GetFtp() : nullptr;
    // Without a connection or client, the batch is never considered cancelled.
    return ftp && ftp->Cancelled();
}

bool TFtpFileUploader::Upload(const QString &names)
{
    m_localFiles.clear();
    m_remoteDirs.clear();
    m_remoteFiles.clear();
    for (const QString &path : lines(names)) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isDir()) {
            // A folder keeps its own name on the remote side: local "docs" holding "a.txt" gives
            // the remote folder "docs/" and the file "docs/a.txt".
            addFolder(path, info.fileName() + u'/');
        } else {
            m_localFiles << path;
            // A plain file is put by its name alone, in the current remote folder.
            m_remoteFiles << info.fileName();
        }
    }
    // Every folder is created before any file is put, so each file's remote folder already exists.
    createFolders();
    return putFiles();
}

void TFtpFileUploader::addFolder(const QString &folder, const QString &remote)
{
    // A folder is recorded before its sub-folders, so parents come first in the creation order.
    m_remoteDirs << remote;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        m_localFiles << file.filePath();
        m_remoteFiles << remote + file.fileName();
    }
    // Linked folders are left out: a link back up the tree would never end.
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &sub : subfolders)
        addFolder(sub.filePath(), remote + sub.fileName() + u'/');
}

void TFtpFileUploader::createFolders()
{
    if (m_remoteDirs.isEmpty())
        return;
    Log("Create %s directories", {QString::number(m_remoteDirs.size())});
    // Each failure is reported and the next folder still tried: a top folder that already
    // exists must not keep its new sub-folders from being created.
    for (const QString &dir : m_remoteDirs) {
        if (Cancelled())
            return;
        if (!m_connection->MakeDir(dir))
            Log("Failed to create directory \"%s\"", {dir});
    }
}

bool TFtpFileUploader::putFiles()
{
    if (m_filesProgress) {
        m_filesProgress->SetMaximum(m_localFiles.size());
        m_filesProgress->Start();
    }
    Log("Start upload of %0:s files", {QString::number(m_localFiles.size())});
    bool ok = true;
    // The loop ends at the first failed put, so later files are not tried.
    for (qsizetype i = 0; i < m_localFiles.size() && ok; ++i) {
        if (Cancelled())
            return false;
        Log("Put %s", {m_remoteFiles[i]});
        ok = m_connection->Put(m_localFiles[i], m_remoteFiles[i]);
        // A failure caused by cancelling returns quietly, without a failure line.
        if (!ok && Cancelled())
            return false;
        if (!ok)
            Log("Failed to put %s", {m_remoteFiles[i]});
        else
            SetFilesPosition(i + 1);
    }
    Log("Ready");
    return ok;
}

QString TFtpFileDownloader::localPath(const QString &remotePath, const QString &remoteBase) const
{
    QString rest;
    // Maps a remote path below the base onto the local folder. Base "/pub" with "/pub/x/a.txt"
    // gives localDir/x/a.txt, while "/pubx/a" is rejected because it is not below "/pub/".
    if (remoteBase == u"/" && remotePath.startsWith(u'/'))
        rest = remotePath.mid(1);
    else if (remotePath.startsWith(remoteBase + u'/'))
        rest = remotePath.mid(remoteBase.size() + 1);
    else
        return {};
    // Any unsafe component, such as "..", rejects the whole path.
    for (const QString &part : rest.split(u'/'))
        if (!IsSafeEntryName(part))
            return {};
    return QDir::cleanPath(m_localDir + u'/' + rest);
}

bool TFtpFileDownloader::Run(const IFtpFileCollector &collector)
{
    // Paths are taken relative to the remote folder current when the batch starts.
    const QString base = m_connection->GetCurrentDir();
    for (const QString &remote : collector.GetRemoteDirs()) {
        if (Cancelled())
            return false;
        const QString local = localPath(remote, base);
        if (local.isEmpty()) {
            Log("Skipping \"%s\" (not a safe local path)", {remote}, logWarn);
            continue;
        }
        Log("Create directory \"%s\"", {local});
        // mkdir creates only the last level; a failure, including an existing folder, is logged
        // and the batch goes on.
        if (QDir().mkdir(local))
            Log("%s", {local});
        else
            Log("Failed to create directory \"%s\"", {local});
    }
    const QStringList &files = collector.GetRemoteFiles();
    if (m_filesProgress) {
        m_filesProgress->SetMaximum(files.size());
        m_filesProgress->Start();
    }
    bool ok = true;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (Cancelled())
            return false;
        const QString local = localPath(files[i], base);
        // An unsafe path is skipped and makes the result false, but the remaining files are still
        // fetched.
        if (local.isEmpty()) {
            Log("Skipping \"%s\" (not a safe local path)", {files[i]}, logWarn);
            ok = false;
            continue;
        }
        // The size the collector listed is passed along; a failed fetch ends the whole batch.
        if (!m_connection->Get(files[i], local, collector.GetListedSize(files[i]))) {
            if (!Cancelled())
                Log("Failed to get %s", {files[i]});
            return false;
        }
        SetFilesPosition(i + 1);
    }
    Log("Ready");
    return ok;
}

bool TFtpFileDeleter::Run(const IFtpFileCollector &collector)
{
    bool ok = true;
    // A file that cannot be deleted is logged, and the remaining files are still tried.
    for (const QString &file : collector.GetRemoteFiles()) {
        if (Cancelled())
            return false;
        Log("Delete %s", {file}, logDebug);
        if (!m_connection->Delete(file)) {
            Log("\"%s\" not deleted", {file});
            ok = false;
        }
    }
    QThread::msleep(PauseMs);
    QStringList dirs = collector.GetRemoteDirs();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(dirs.begin(), dirs.end(), collator);
    // Folders are removed from the end of the sorted list, so "/a/b" goes before "/a", which sorts
    // first. The first folder that cannot be removed ends the batch.
    for (qsizetype i = dirs.size() - 1; i >= 0; --i) {
        if (Cancelled())
            return false;
        Log("Delete %s", {dirs[i]}, logDebug);
        if (!m_connection->RemoveDir(dirs[i])) {
            Log("\"%s\" not deleted, aborted", {dirs[i]});
            return false;
        }
        QThread::msleep(PauseMs);
    }
    return ok;
}

}
