// upload, sync and publish: the built site onto the FTP server without the program.
#include "db/corvantadm.h"
#include "ftp/sitetransfer.h"
#include "ftp/siteupload.h"
#include "options.h"
#include "site/buildproject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace corvanta::cli {

namespace {

using namespace corvanta::ftp;

std::atomic<bool> g_cancel{false};

extern "C" void onStopSignal(int)
{
    g_cancel = true;
}

// Ctrl+C and a stopping timer end the run at the next chunk, cleanly.
void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

enum class Mode { Upload, Sync };

const QString kAll = QStringLiteral("all");
const QString kDelete = QStringLiteral("delete");
const QString kMaxDeletes = QStringLiteral("max-deletes");
const QString kSizeOnly = QStringLiteral("size-only");
const QString kDryRun = QStringLiteral("dry-run");
const QString kSync = QStringLiteral("sync");

void addFtpOptions(QCommandLineParser &parser)
{
    parser.addOption(databaseOption());
    parser.addOption(projectOption());
    parser.addOptions({
        {QStringLiteral("server"), QStringLiteral("The FTP server, instead of the settings'."), QStringLiteral("HOST[:PORT]")},
        {QStringLiteral("user"), QStringLiteral("The FTP account."), QStringLiteral("NAME")},
        {QStringLiteral("password-file"), QStringLiteral("A file whose first line is the password."), QStringLiteral("FILE")},
        {QStringLiteral("folder"), QStringLiteral("The remote folder, this project's own."), QStringLiteral("DIR")},
        {QStringLiteral("passive"), QStringLiteral("Passive data connections.")},
        {kDryRun, QStringLiteral("Show what would change and change nothing.")},
        {kAll, QStringLiteral("Upload every file, not only those changed since the last upload.")},
    });
}

void addSyncOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {kDelete, QStringLiteral("Remove remote files and folders the site no longer has.")},
        {kMaxDeletes, QStringLiteral("Remove at most N (default 256)."), QStringLiteral("N")},
        {kSizeOnly, QStringLiteral("Compare sizes only, not the server's hashes.")},
    });
}

QString readPassword(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the password file \"%1\": %2").arg(path, file.errorString()));
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The user's settings, the project's own columns over them, the command line over both.
TFtpSettings ftpSettings(db::TDataMod &dm, const QCommandLineParser &parser)
{
    QSettings store;
    const db::TProjectFtpColumns own = dm.ProjectFtp();
    TFtpSettings ftp = WithProjectOverrides(ReadFtpSettings(store), {own.Server, own.Login, own.Folder});
    if (parser.isSet(QStringLiteral("server"))) {
        try {
            SetServer(ftp, parser.value(QStringLiteral("server")));
        } catch (const Error &e) {
            throw UsageError(e.message());
        }
    }
    if (parser.isSet(QStringLiteral("user")))
        ftp.Login = parser.value(QStringLiteral("user"));
    if (parser.isSet(QStringLiteral("password-file")))
        ftp.Password = readPassword(parser.value(QStringLiteral("password-file")));
    if (parser.isSet(QStringLiteral("folder"))) {
        ftp.Folder = parser.value(QStringLiteral("folder"));
        ftp.FolderIsProjects = true;
    }
    if (parser.isSet(QStringLiteral("passive")))
        ftp.Passive = true;
    return ftp;
}

int maxDeletes(const QCommandLineParser &parser)
{
    if (!parser.isSet(kMaxDeletes))
        return 256;
    bool ok = false;
    const int n = parser.value(kMaxDeletes).toInt(&ok);
    if (!ok || n < 0)
        throw UsageError(QStringLiteral("--max-deletes takes a number of 0 or more"));
    return n;
}

QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

QString bytes(qint64 n)
{
    if (n < 1024)
        return QStringLiteral("%1 bytes").arg(n);
    if (n < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(count((n + 1023) / 1024));
    return QStringLiteral("%1 MB").arg(double(n) / (1024 * 1024), 0, 'f', 1);
}

qint64 totalSize(const QList<TUploadFile> &files)
{
    qint64 total = 0;
    for (const TUploadFile &f : files)
        total += f.Size;
    return total;
}

// What the run shows: a progress line on a terminal, one plain line per file otherwise.
class Reporter
{
public:
    Reporter() : m_terminal(isatty(STDOUT_FILENO) == 1) { m_clock.start(); }

    void line(const QString &text)
    {
        clearProgress();
        m_out << text << "\n";
        m_out.flush();
    }
    void fileLine(const QString &text)
    {
        if (!m_terminal || !text.startsWith(QLatin1String("sent ")))
            line(text);
    }
    void progress(const TTransferProgress &p)
    {
        if (!m_terminal || (m_shown && m_lastShown.elapsed() < 200))
            return;
        const double seconds = double(qMax<qint64>(1, m_clock.elapsed())) / 1000.0;
        const double rate = double(p.BytesDone) / seconds;
        const qint64 left = rate > 0 ? qint64(double(p.BytesTotal - p.BytesDone) / rate) : 0;
        m_out << "\r" << count(p.FilesDone) << "/" << count(p.FilesTotal) << " files, " << bytes(p.BytesDone) << " of "
              << bytes(p.BytesTotal) << ", " << bytes(qint64(rate)) << "/s, "
              << QStringLiteral("%1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0')) << "\x1b[K";
        m_out.flush();
        m_shown = true;
        m_lastShown.start();
    }
    void clearProgress()
    {
        if (m_shown)
            m_out << "\r\x1b[K";
        m_shown = false;
    }

private:
    bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastShown;
    QTextStream m_out{stdout};
};

QString summary(const TTransferReport &report, Mode mode, bool pruned)
{
    QStringList parts{QStringLiteral("sent %1 files (%2)").arg(count(report.Sent), bytes(report.BytesSent))};
    if (pruned)
        parts << QStringLiteral("removed %1").arg(count(report.Removed));
    if (mode == Mode::Sync)
        parts << QStringLiteral("%1 unchanged").arg(count(report.Unchanged));
    parts << QStringLiteral("verified %1").arg(count(report.Verified));
    return parts.join(QStringLiteral(", "));
}

// Records the upload time; the time is the scan's start, so nothing changed since is missed.
void recordUpload(db::TDataMod &dm, const QDateTime &stamp)
{
    db::FbTransaction write(dm.IBDBCorvanta);
    auto query = dm.NewQuery(QStringLiteral("UPDATE CMS_PROJECT SET FTP_LAST_UPLOAD = :STAMP WHERE PROJECT_ID = :ID"),
                             write);
    query->setParam(QStringLiteral("STAMP"), QDateTime(stamp.date(), stamp.time()));
    query->setParam(QStringLiteral("ID"), dm.CurrentProjectId());
    query->execute();
    write.commit();
}

// A cancelled or broken transfer may leave its temporary file; a fresh connection removes it.
void removePartial(const TFtpSettings &ftp, const QString &partial)
{
    if (partial.isEmpty())
        return;
    FtpConnectSettings settings = ConnectSettings(ftp);
    settings.TimeoutMs = 10000;
    FtpClient client;
    TUploadLink link(client);
    try {
        link.Connect(settings);
        link.Delete(partial);
    } catch (const FtpError &) {
        // The next sync with --delete removes it.
    }
    link.Disconnect();
}

struct Run
{
    Mode mode;
    bool dryRun;
    bool all;
    bool prune;
    bool sizeOnly;
    int maxDeletes;
};

Run runOptions(const QCommandLineParser &parser, Mode mode)
{
    const bool sync = mode == Mode::Sync;
    return {mode, parser.isSet(kDryRun), parser.isSet(kAll), sync && parser.isSet(kDelete),
            sync && parser.isSet(kSizeOnly), sync ? maxDeletes(parser) : 0};
}

int transfer(db::TDataMod &dm, const TFtpSettings &ftp, const Run &run)
{
    Reporter out;
    const QString folder = dm.OutputFolder();
    if (!QDir(folder).exists())
        throw Error(QStringLiteral("The output folder \"%1\" does not exist; build the site first.").arg(folder));
    if (run.prune && !ftp.FolderIsProjects)
        throw Error(QStringLiteral("--delete needs a remote folder of this project's own (its FTP folder or "
                                   "--folder); the folder of the FTP settings is shared by all projects."));
    const Clock clock;
    const QDateTime stamp = UploadStamp(clock);
    QList<TUploadFile> files;
    const bool everything = run.all || run.mode == Mode::Sync;
    ScanOutputFolder(folder, everything ? QDateTime() : dm.LastUploadTime(), clock.zone, [&](const TUploadFile &f) {
        files << f;
        return true;
    });

    if (run.mode == Mode::Upload && run.dryRun) {
        for (const TUploadFile &f : files)
            out.line(QStringLiteral("would send %1 (%2)").arg(f.Path, bytes(f.Size)));
        out.line(QStringLiteral("dry run: would send %1 files (%2)").arg(count(files.size()), bytes(totalSize(files))));
        return 0;
    }

    FtpClient client;
    client.CancelRequested = [] { return g_cancel.load(); };
    TUploadLink link(client);
    link.Connect(ConnectSettings(ftp));
    TSiteTransfer sender(link, folder);
    sender.Verify = ftp.VerifyUploads;
    sender.OnLog = [&](const QString &text) { out.fileLine(text); };
    sender.OnProgress = [&](const TTransferProgress &p) { out.progress(p); };

    TTransferReport report;
    TSyncPlan plan;
    if (run.mode == Mode::Upload) {
        plan.ToSend = files;
    } else {
        const TRemoteTree remote = ListRemoteTree(link);
        plan = PlanSync(files, remote, run.prune, run.sizeOnly ? nullptr : HashComparison(link, folder));
        report.Unchanged = plan.Unchanged;
        const qsizetype removals = plan.ToDelete.size() + plan.FoldersToRemove.size();
        if (removals > run.maxDeletes) {
            link.Disconnect();
            throw Error(QStringLiteral("The sync would remove %1 files and folders, more than --max-deletes %2 "
                                       "allows; nothing was changed.")
                            .arg(count(removals), count(run.maxDeletes)));
        }
    }

    if (run.dryRun) {
        for (const TUploadFile &f : plan.ToSend)
            out.line(QStringLiteral("would send %1 (%2)").arg(f.Path, bytes(f.Size)));
        for (const QString &f : plan.ToDelete)
            out.line(QStringLiteral("would remove %1").arg(f));
        for (const QString &f : plan.FoldersToRemove)
            out.line(QStringLiteral("would remove %1/").arg(f));
        out.line(QStringLiteral("dry run: would send %1 files (%2), remove %3, %4 unchanged")
                     .arg(count(plan.ToSend.size()), bytes(totalSize(plan.ToSend)),
                          count(plan.ToDelete.size() + plan.FoldersToRemove.size()), count(plan.Unchanged)));
        link.Disconnect();
        return 0;
    }

    sender.Send(plan.ToSend, report);
    if (run.prune && report.Error.isEmpty() && !report.Cancelled)
        sender.Remove(plan, report);
    out.clearProgress();
    link.Disconnect();
    if (!report.Partial.isEmpty())
        removePartial(ftp, report.Partial);

    out.line(summary(report, run.mode, run.prune));
    QTextStream err(stderr);
    if (report.Cancelled) {
        err << "Cancelled; the files sent so far are complete, the upload time was not recorded.\n";
        return 1;
    }
    if (!report.Error.isEmpty()) {
        err << "The upload failed: " << report.Error << "\n";
        return 1;
    }
    if (!report.Mismatched.isEmpty()) {
        err << "Verification failed for " << report.Mismatched.size()
            << " files (left unchanged on the server); the upload time was not recorded:\n";
        for (const QString &f : report.Mismatched)
            err << "  " << f << "\n";
        return 1;
    }
    recordUpload(dm, stamp);
    return 0;
}

int runCommand(const QString &name, const QStringList &args, Mode mode, bool build)
{
    QCommandLineParser parser;
    addFtpOptions(parser);
    if (mode == Mode::Sync || build)
        addSyncOptions(parser);
    if (build)
        parser.addOption({kSync, QStringLiteral("Sync instead of upload.")});
    parseArguments(parser, name, args);
    if (build && parser.isSet(kSync))
        mode = Mode::Sync;
    if (build && mode == Mode::Upload && (parser.isSet(kDelete) || parser.isSet(kMaxDeletes) || parser.isSet(kSizeOnly)))
        throw UsageError(QStringLiteral("--delete, --max-deletes and --size-only go with --sync"));
    const Run run = runOptions(parser, mode);
    catchStopSignals();

    db::TDataMod dm(databasePath(parser));
    dm.Connect();
    selectProject(dm, parser);
    const TFtpSettings ftp = ftpSettings(dm, parser);
    if (build) {
        site::TBuildOptions options;
        options.OutputFolder = dm.OutputFolder();
        const site::TBuildReport report = site::BuildProject(dm, options);
        if (!report.LoadErrors.isEmpty()) {
            QTextStream err(stderr);
            err << "The site is incomplete, so nothing was uploaded: parts of the project could not be read:\n";
            for (const QString &line : report.LoadErrors)
                err << "  " << line << "\n";
            return 1;
        }
        QTextStream(stdout) << "Build complete: " << report.FilesWritten << " files in " << report.OutputFolder << "\n";
    }
    return transfer(dm, ftp, run);
}

}

int upload(const QStringList &args)
{
    return runCommand(QStringLiteral("upload"), args, Mode::Upload, false);
}

int sync(const QStringList &args)
{
    return runCommand(QStringLiteral("sync"), args, Mode::Sync, false);
}

int publish(const QStringList &args)
{
    return runCommand(QStringLiteral("publish"), args, Mode::Upload, true);
}

}
