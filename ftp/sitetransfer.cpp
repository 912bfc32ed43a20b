/*
 * Reads the remote folder into a tree, plans a sync of the local output files against it, and
 * carries out the plan through a TUploadLink. ListRemoteTree lists the remote folder breadth
 * first. PlanSync compares the tree with the local files by size, and by content when
 * HashComparison supplies a comparer. TSiteTransfer::Send uploads each file to a hidden partial
 * name, verifies it and renames it over its target. Remove deletes the planned files, then the
 * planned folders. Link errors are caught in guard and written into the caller's report, so one
 * report can gather what Send and Remove did.
 */
#include "ftp/sitetransfer.h"

#include "ftp/ftpbatchprocessing.h"
#include "ftp/ftpconnection.h"

#include <QDir>
#include <QSet>

namespace corvanta::ftp {

namespace {

// Together with the leading dot that PartialName adds, this suffix marks a leftover of an
// interrupted upload, so protectedName can exempt it from protection.
const QString kPartialSuffix = QStringLiteral(".corvanta-part");

QString joined(const QString &dir, const QString &name)
{
    // An empty dir is the remote folder itself, so a top-level name stays "x" rather than becoming
    // "/x".
    return dir.isEmpty() ? name : dir + u'/' + name;
}

// A path through a hidden name: the host's own files, or ones the user keeps there.
bool protectedName(const QString &path)
{
    // Every component is checked, folders included, so "a/.cache/x" is protected. Only a partial
    // name in the last place is exempt: "a/.b.html.corvanta-part" may be pruned, but anything
    // inside a dot-named folder may not.
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].startsWith(u'.') && !(i == parts.size() - 1 && IsPartialName(parts[i])))
            return true;
    return false;
}

}

QString PartialName(const QString &remotePath)
{
    // With no slash, slash is -1, so left(0) is empty and the whole path becomes the name.
    const qsizetype slash = remotePath.lastIndexOf(u'/');
    // For example, "site/index.html" becomes "site/.index.html.corvanta-part", and "index.html"
    // becomes ".index.html.corvanta-part".
    return remotePath.left(slash + 1) + u'.' + remotePath.mid(slash + 1) + kPartialSuffix;
}

bool IsPartialName(const QString &name)
{
    // Taking the last section lets this accept both full paths and bare names.
    const QString base = name.section(u'/', -1);
    return base.startsWith(u'.') && base.endsWith(kPartialSuffix);
}

TRemoteTree ListRemoteTree(TUploadLink &link)
{
    TRemoteTree tree;
    // The empty string stands for the remote folder. takeFirst makes the walk breadth first, so
    // Folders gets parents before their sub-folders.
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString dir = pending.takeFirst();
        const QList<FtpListEntry> entries = link.List(dir.isEmpty() ? link.Root() : link.RemotePath(dir));
        for (const FtpListEntry &entry : entries) {
            // A name with a separator or ".." would reach outside the remote folder.
            if (!IsSafeEntryName(entry.Name))
                continue;
            const QString path = joined(dir, entry.Name);
            // Folders are both recorded and queued for listing. Every other entry type is recorded
            // as a file with its listed size.
            if (entry.Type == FtpListEntry::Directory) {
                tree.Folders << path;
                pending << path;
            } else {
                tree.Files.insert(path, entry.Size);
            }
        }
    }
    return tree;
}

TSyncPlan PlanSync(const QList<TUploadFile> &local, const TRemoteTree &remote, bool prune,
                   const std::function<bool(const TUploadFile &)> &sameContent)
{
    TSyncPlan plan;
    QSet<QString> localFiles;
    for (const TUploadFile &file : local) {
        localFiles.insert(file.Path);
        const auto it = remote.Files.constFind(file.Path);
        // A file is sent when it is missing remotely, when its size differs, or when sameContent
        // rejects it. Because of the short-circuit, sameContent is only asked when the sizes
        // agree.
        if (it == remote.Files.constEnd() || it.value() != file.Size || (sameContent && !sameContent(file)))
            plan.ToSend << file;
        else
            ++plan.Unchanged;
    }
    // Without pruning, ToDelete and FoldersToRemove stay empty.
    if (!prune)
        return plan;
    for (auto it = remote.Files.constBegin(); it != remote.Files.constEnd(); ++it)
        if (!localFiles.contains(it.key()) && !protectedName(it.key()))
            plan.ToDelete << it.key();
    plan.ToDelete.sort();
    // Every folder that a local file needs is kept.
    const QStringList localFolders = RemoteFolders(local);
    QSet<QString> keep(localFolders.cbegin(), localFolders.cend());
    // A protected entry keeps the folders above it.
    for (auto it = remote.Files.constBegin(); it != remote.Files.constEnd(); ++it) {
        if (!protectedName(it.key()))
            continue;
        // This walks the ancestors: "a/b/.htaccess" keeps "a/b", then "a". The section of "a" is
        // empty, which ends the loop.
        for (QString dir = it.key().section(u'/', 0, -2); !dir.isEmpty(); dir = dir.section(u'/', 0, -2))
            keep.insert(dir);
    }
    for (const QString &folder : remote.Folders) {
        if (!keep.contains(folder) && !protectedName(folder))
            plan.FoldersToRemove << folder;
    }
    // A parent is a prefix of its children, so descending order puts "a/b" before "a". Remove then
    // deletes each folder after its sub-folders are gone.
    std::sort(plan.FoldersToRemove.begin(), plan.FoldersToRemove.end(), std::greater<>());
    return plan;
}

std::function<bool(const TUploadFile &)> HashComparison(TUploadLink &link, const QString &outputFolder)
{
    const QString command = link.HashCommand();
    // With no hash command there is no comparer, so PlanSync decides by size alone.
    if (command.isEmpty())
        return {};
    const QString root = QDir(outputFolder).absolutePath() + u'/';
    // The link is captured by reference, so it must outlive the returned function. An empty local
    // hash counts as different, so the file gets sent.
    return [&link, command, root](const TUploadFile &file) {
        if (file.Size == 0)
            return true; // the sizes already agree
        const QString local = LocalFileHash(command, root + file.Path);
        return !local.isEmpty() && local == link.RemoteHash(link.RemotePath(file.Path), file.Size);
    };
}

TSiteTransfer::TSiteTransfer(TUploadLink &link, const QString &outputFolder)
    : m_link(link), m_outputFolder(QDir(outputFolder).absolutePath())
{
}

void TSiteTransfer::log(const QString &line) const
{
    if (OnLog)
        OnLog(line);
}

void TSiteTransfer::guard(TTransferReport &report, const std::function<void()> &work)
{
    // The first exception ends work. Counts already added to the report stay there. Exceptions
    // other than these FtpError kinds propagate to the caller.
    try {
        work();
    } catch (const FtpCancelledError &) {
        report.Cancelled = true;
    } catch (const FtpReplyError &e) {
        report.Error = e.reply().Formatted();
    } catch (const FtpError &e) {
        report.Error = e.message();
    }
}

void TSiteTransfer::Send(const QList<TUploadFile> &files, TTransferReport &report)
{
    // Totals are set before any transfer, so every OnProgress call can show a fraction of the
    // whole run.
    m_progress = TTransferProgress{};
    m_progress.FilesTotal = int(files.size());
    for (const TUploadFile &file : files)
        m_progress.BytesTotal += file.Size;
    guard(report, [&] {
        // RemoteFolders gives parents first, so each MakeDir finds its parent already in place.
        for (const QString &folder : RemoteFolders(files))
            m_link.MakeDir(m_link.RemotePath(folder));
        for (const TUploadFile &file : files) {
            m_progress.Current = file.Path;
            sendOne(file, report);
            ++m_progress.FilesDone;
            if (OnProgress)
                OnProgress(m_progress);
        }
    });
    // This runs after guard even when a transfer threw. It drops the per-file callback, which
    // captures this.
    m_link.OnFileProgress = nullptr;
}

void TSiteTransfer::sendOne(const TUploadFile &file, TTransferReport &report)
{
    const QString local = m_outputFolder + u'/' + file.Path;
    const QString target = m_link.RemotePath(file.Path);
    const QString partial = PartialName(target);
    // These are the bytes of earlier files. With before 1000 and 200 bytes of this file sent, the
    // progress shows 1200.
    const qint64 before = m_progress.BytesDone;
    m_link.OnFileProgress = [this, before](qint64 done) {
        m_progress.BytesDone = before + done;
        if (OnProgress)
            OnProgress(m_progress);
    };
    // Partial is recorded before Put, so a throw during the transfer leaves the leftover's name in
    // the report.
    report.Partial = partial;
    m_link.Put(local, partial);
    // The count is set to the full size whether or not the link reported every chunk.
    m_progress.BytesDone = before + file.Size;
    const bool checked = Verify && !m_link.HashCommand().isEmpty();
    // On a mismatch, only the partial file is deleted, so the target keeps its old content. The
    // run goes on with the next file instead of failing.
    if (checked && !verified(local, partial, file.Size)) {
        m_link.Delete(partial);
        report.Partial.clear();
        report.Mismatched << file.Path;
        log(QStringLiteral("verification FAILED, left unchanged on the server: %1").arg(file.Path));
        return;
    }
    try {
        // Only a successful rename clears Partial. Any non-reply error here propagates to guard
        // with Partial still set.
        m_link.Rename(partial, target);
        report.Partial.clear();
    } catch (const FtpReplyError &e) {
        const QString warning = QStringLiteral("the server refused to rename over %1 (%2); stored it directly")
                                    .arg(file.Path, e.reply().JoinedText());
        report.Warnings << warning;
        log(QStringLiteral("warning: ") + warning);
        m_link.Delete(partial);
        report.Partial.clear();
        m_link.Put(local, target);
        // After a direct store there is no old copy left. A mismatch is only recorded, and the
        // file stays on the server.
        if (checked && !verified(local, target, file.Size)) {
            report.Mismatched << file.Path;
            log(QStringLiteral("verification FAILED: %1").arg(file.Path));
            return;
        }
    }
    // Only files that reached their target, and passed the check when one ran, are counted here.
    ++report.Sent;
    report.BytesSent += file.Size;
    if (checked)
        ++report.Verified;
    log(QStringLiteral("sent %1").arg(file.Path));
}

bool TSiteTransfer::verified(const QString &localFile, const QString &remoteFile, qint64 size)
{
    // Every hash of nothing is known, and some servers refuse to hash an empty range.
    if (size == 0)
        return true;
    const QString localHash = LocalFileHash(m_link.HashCommand(), localFile);
    // Hex digests are compared without regard to case. An empty local hash never matches.
    return !localHash.isEmpty() && localHash.compare(m_link.RemoteHash(remoteFile, size), Qt::CaseInsensitive) == 0;
}

void TSiteTransfer::Remove(const TSyncPlan &plan, TTransferReport &report)
{
    // Files go before folders, so the folders are emptied first. Removed counts both kinds. The
    // first failure stops everything after it.
    guard(report, [&] {
        for (const QString &file : plan.ToDelete) {
            m_link.Delete(m_link.RemotePath(file));
            ++report.Removed;
            log(QStringLiteral("removed %1").arg(file));
        }
        for (const QString &folder : plan.FoldersToRemove) {
            m_link.RemoveDir(m_link.RemotePath(folder));
            ++report.Removed;
            log(QStringLiteral("removed %1/").arg(folder));
        }
    });
}

}
