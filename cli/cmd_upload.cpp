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
#include <QScopeGuard>
#include <QSettings>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <future>
#include <optional>
#include <unistd.h>

namespace corvanta::cli {

namespace {

using namespace corvanta::ftp;

// Set by the signal handler and read by every FtpClient through CancelRequested in
// RemoteSide::run. The handler does nothing but store this flag.
std::atomic<bool> g_cancel{false};

extern "C" void onStopSignal(int)
{
    g_cancel = true;
}

// Ctrl+C and a stopping timer end the run at the next chunk, cleanly.
void catchStopSignals()
{
    // Zero-initialised, so no flags are set. The handler stays installed, which means a second
    // Ctrl+C also only sets the flag, and without SA_RESTART, interrupted blocking calls return
    // with EINTR.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

enum class Mode { Upload, Sync };

// The same constants are used to add these options and to read them back, so the two spellings
// cannot differ.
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
    // The default of 256 stated here is the one maxDeletes returns when the option is absent.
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
    // Only the first line is used. Trailing \n and \r characters are removed, so a file with CRLF
    // line endings gives the same password; other whitespace is kept.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The user's settings, the project's own columns over them, the command line over both.
TFtpSettings ftpSettings(const TFtpSettings &user, const db::TProjectFtpColumns &own, const QCommandLineParser &parser)
{
    // The command-line values below are applied after the project overrides, so they win.
    TFtpSettings ftp = WithProjectOverrides(user, {own.Server, own.Login, own.Folder});
    if (parser.isSet(QStringLiteral("server"))) {
        // SetServer reports a malformed HOST[:PORT] as an Error. Rethrowing it as UsageError
        // reports it as a problem with the command line.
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
        // A folder named on the command line counts as this project's own, which runCommand
        // requires before it allows --delete.
        ftp.FolderIsProjects = true;
    }
    if (parser.isSet(QStringLiteral("passive")))
        ftp.Passive = true;
    return ftp;
}

// The settings when the command line names everything a project's own columns could set, so
// that the FTP side need not wait for the database; nothing otherwise.
std::optional<TFtpSettings> settingsBeforeDatabase(const TFtpSettings &user, const QCommandLineParser &parser)
{
    // All three options must be present. For example, --server and --user without --folder give
    // nullopt, and the FTP side then starts only after the database has supplied the project's
    // columns.
    for (const char *name : {"server", "user", "folder"}) {
        if (!parser.isSet(QLatin1String(name)))
            return std::nullopt;
    }
    // Empty project columns are enough here, because ftpSettings then sets server, login and
    // folder from the command line.
    return ftpSettings(user, {}, parser);
}

int maxDeletes(const QCommandLineParser &parser)
{
    if (!parser.isSet(kMaxDeletes))
        return 256;
    bool ok = false;
    const int n = parser.value(kMaxDeletes).toInt(&ok);
    // 0 is accepted and turns any planned removal into an error in plan. Values such as "abc" or
    // -1 are usage errors.
    if (!ok || n < 0)
        throw UsageError(QStringLiteral("--max-deletes takes a number of 0 or more"));
    return n;
}

QString count(qint64 n)
{
    // The English locale gives thousands separators whatever the system locale is: 20000 prints as
    // "20,000".
    return QLocale(QLocale::English).toString(n);
}

// Below 1024, the exact number of bytes. Below 1 MiB, kilobytes rounded up: 1025 gives "2 KB".
// Otherwise, megabytes with one decimal: 1572864 gives "1.5 MB".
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
    // isatty is checked once. With piped output, no progress line is drawn and every sent file
    // gets its own line instead.
    Reporter() : m_terminal(isatty(STDOUT_FILENO) == 1) {}

    // The rate and the time left count from here.
    void start() { m_clock.start(); }

    void line(const QString &text)
    {
        clearProgress();
        m_out << text << "\n";
        m_out.flush();
    }
    // On a terminal, lines starting with "sent " are dropped because the progress line already
    // counts those files. All other lines, and every line when not on a terminal, go through line.
    void fileLine(const QString &text)
    {
        if (!m_terminal || !text.startsWith(QLatin1String("sent ")))
            line(text);
    }
    void progress(const TTransferProgress &p)
    {
        // Redraws at most once every 200 ms. The first draw after a clear is never held back,
        // because m_shown is false then.
        if (!m_terminal || (m_shown && m_lastShown.elapsed() < 200))
            return;
        // The elapsed time is clamped to at least 1 ms so the rate is never a division by zero.
        // For example, 5 MB done of 10 MB after 10 s gives 512 KB/s and "0:10 left".
        const double seconds = double(qMax<qint64>(1, m_clock.elapsed())) / 1000.0;
        const double rate = double(p.BytesDone) / seconds;
        const qint64 left = rate > 0 ? qint64(double(p.BytesTotal - p.BytesDone) / rate) : 0;
        // \r returns to the start of the line, and ESC[K erases whatever an earlier, longer
        // progress line left to the right.
        m_out << "\r" << count(p.FilesDone) << "/" << count(p.FilesTotal) << " files, " << bytes(p.BytesDone) << " of "
              << bytes(p.BytesTotal) << ", " << bytes(qint64(rate)) << "/s, "
              << QStringLiteral("%1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0')) << "\x1b[K";
        m_out.flush();
        m_shown = true;
        m_lastShown.start();
    }
    void clearProgress()
    {
        // Erases a drawn progress line so the next text starts at the beginning of the line.
        // Resetting m_shown also lets the next progress update draw at once.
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
    // "removed" appears only when pruning and "unchanged" only in sync mode. A plain upload reads,
    // for example, "sent 3 files (12 KB), verified 3".
    QStringList parts{QStringLiteral("sent %1 files (%2)").arg(count(report.Sent), bytes(report.BytesSent))};
    if (pruned)
        parts << QStringLiteral("removed %1").arg(count(report.Removed));
    if (mode == Mode::Sync)
        parts << QStringLiteral("%1 unchanged").arg(count(report.Unchanged));
    parts << QStringLiteral("verified %1").arg(count(report.Verified));
    return parts.join(QStringLiteral(", "));
}

// A cancelled or broken transfer may leave its temporary file; a fresh connection removes it.
void removePartial(const TFtpSettings &ftp, const QString &partial)
{
    // An empty Partial means no temporary file was left, so no connection is made.
    if (partial.isEmpty())
        return;
    FtpConnectSettings settings = ConnectSettings(ftp);
    // A fixed 10-second timeout keeps this cleanup from holding up the end of the command for
    // long.
    settings.TimeoutMs = 10000;
    FtpClient client;
    TUploadLink link(client);
    try {
        link.Connect(settings);
        link.Delete(partial);
    } catch (const FtpError &) {
        // The next sync with --delete removes it.
    }
    // Disconnect runs even after a connect or delete failed with an FtpError. Any other exception
    // still propagates.
    link.Disconnect();
}

// runOptions makes prune and sizeOnly true only in sync mode, and sets maxDeletes to 0 outside it.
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

// The output folder and the files of it this run compares or sends.
struct LocalSite
{
    QString Folder;
    QList<TUploadFile> Files;
};

// The FTP side of a run, on a thread of its own: it logs in and lists the server while the
// database opens and the output folder is scanned, then waits for the local site and plans,
// sends and removes. Destroying it before Finish logs out at once.
class RemoteSide
{
public:
    // Only references to run and out are kept, so both must outlive this object; runCommand
    // declares them before it.
    RemoteSide(const Run &run, Reporter &out) : m_run(run), m_out(out) {}
    // Without stop, the std::async future's destructor would block on a thread still waiting in
    // localSite.get() for a site that is never handed over.
    ~RemoteSide() { stop(); }
    RemoteSide(const RemoteSide &) = delete;
    RemoteSide &operator=(const RemoteSide &) = delete;

    // True only while a started side has not been finished and was started with settings equal to
    // these. runCommand uses this to keep the early start when the final settings match.
    bool StartedWith(const TFtpSettings &ftp) const { return m_done.valid() && m_ftp == ftp; }
    // Starts with these settings, first stopping a side started with others.
    void Start(const TFtpSettings &ftp)
    {
        stop();
        m_ftp = ftp;
        // A fresh promise is needed because stop has already satisfied the old one with an
        // exception. m_stop is reset so the new client is not cancelled by the previous stop.
        m_local = {};
        m_stop = false;
        m_done = std::async(std::launch::async, &RemoteSide::run, this, m_local.get_future());
    }
    // Hands over the local site; what the FTP side did, or its error.
    TTransferReport Finish(LocalSite local)
    {
        // Can be called only once per Start, and only after Start. get invalidates m_done, so the
        // destructor's stop then does nothing. Exceptions from run, such as the max-deletes Error
        // or FTP errors, are rethrown here.
        m_local.set_value(std::move(local));
        return m_done.get();
    }

private:
    void stop()
    {
        // There is nothing to stop when no side was started, or after Finish has consumed the
        // future.
        if (!m_done.valid())
            return;
        m_stop = true;
        // The exception makes localSite.get() in run throw, which ends a thread still waiting for
        // the site. m_stop cancels an FTP operation that is under way, through CancelRequested.
        m_local.set_exception(std::make_exception_ptr(FtpCancelledError()));
        // Waiting keeps this object and its references valid until the thread ends. The thread's
        // result or exception is discarded along with the future.
        m_done.wait();
        m_done = {};
    }
    TTransferReport run(std::future<LocalSite> localSite);
    TSyncPlan plan(const LocalSite &local, const TRemoteTree &remote, TUploadLink &link, TTransferReport &report) const;
    void showPlan(const TSyncPlan &plan);

    const Run &m_run;
    Reporter &m_out;
    TFtpSettings m_ftp;
    std::promise<LocalSite> m_local;
    std::atomic<bool> m_stop{false};
    std::future<TTransferReport> m_done;
};

TTransferReport RemoteSide::run(std::future<LocalSite> localSite)
{
    FtpClient client;
    // Either Ctrl+C or SIGTERM (through g_cancel), or this side's own stop, cancels the client.
    client.CancelRequested = [this] { return g_cancel.load() || m_stop.load(); };
    TUploadLink link(client);
    // The guard logs out on every exit path, including exceptions from plan and from
    // localSite.get().
    const auto logout = qScopeGuard([&] { link.Disconnect(); });
    link.Connect(ConnectSettings(m_ftp));
    // Listing the server before waiting for the local site overlaps it with opening the database
    // and scanning on the main thread. Upload mode does not list the server.
    const TRemoteTree remote = m_run.mode == Mode::Sync ? ListRemoteTree(link) : TRemoteTree();
    // Blocks until Finish hands over the site, or throws when stop has set an exception instead.
    const LocalSite local = localSite.get();

    TTransferReport report;
    const TSyncPlan toDo = plan(local, remote, link, report);
    if (m_run.dryRun) {
        showPlan(toDo);
        return report;
    }
    TSiteTransfer sender(link, local.Folder);
    sender.Verify = m_ftp.VerifyUploads;
    sender.OnLog = [this](const QString &text) { m_out.fileLine(text); };
    sender.OnProgress = [this](const TTransferProgress &p) { m_out.progress(p); };
    m_out.start();
    sender.Send(toDo.ToSend, report);
    // Removals happen only after a send with no error and no cancellation, so a failed or
    // cancelled run never deletes remote files.
    if (m_run.prune && report.Error.isEmpty() && !report.Cancelled)
        sender.Remove(toDo, report);
    m_out.clearProgress();
    link.Disconnect();
    // The main connection is closed first, and removePartial opens its own connection to delete a
    // leftover temporary file.
    removePartial(m_ftp, report.Partial);
    return report;
}

TSyncPlan RemoteSide::plan(const LocalSite &local, const TRemoteTree &remote, TUploadLink &link,
                           TTransferReport &report) const
{
    TSyncPlan plan;
    if (m_run.mode == Mode::Upload) {
        // Upload sends every scanned file. transfer has already decided whether the scan covered
        // everything or only files since the last upload.
        plan.ToSend = local.Files;
        return plan;
    }
    // With --size-only, no hash comparison is passed, which matches the option's "sizes only"
    // description.
    plan = PlanSync(local.Files, remote, m_run.prune, m_run.sizeOnly ? nullptr : HashComparison(link, local.Folder));
    report.Unchanged = plan.Unchanged;
    const qsizetype removals = plan.ToDelete.size() + plan.FoldersToRemove.size();
    // Checked before anything is sent, and also during a dry run, so a sync over the limit changes
    // nothing. For example, 300 removals against the default 256 throws.
    if (removals > m_run.maxDeletes)
        throw Error(QStringLiteral("The sync would remove %1 files and folders, more than --max-deletes %2 "
                                   "allows; nothing was changed.")
                        .arg(count(removals), count(m_run.maxDeletes)));
    return plan;
}

void RemoteSide::showPlan(const TSyncPlan &plan)
{
    for (const TUploadFile &f : plan.ToSend)
        m_out.line(QStringLiteral("would send %1 (%2)").arg(f.Path, bytes(f.Size)));
    for (const QString &f : plan.ToDelete)
        m_out.line(QStringLiteral("would remove %1").arg(f));
    for (const QString &f : plan.FoldersToRemove)
        m_out.line(QStringLiteral("would remove %1/").arg(f));
    m_out.line(QStringLiteral("dry run: would send %1 files (%2), remove %3, %4 unchanged")
                   .arg(count(plan.ToSend.size()), bytes(totalSize(plan.ToSend)),
                        count(plan.ToDelete.size() + plan.FoldersToRemove.size()), count(plan.Unchanged)));
}

// The files of the output folder: all of them, or those changed since the last upload.
QList<TUploadFile> scan(const QString &folder, const QDateTime &since, const Clock &clock)
{
    QList<TUploadFile> files;
    // Every file the scan reports is kept, and the callback always returns true.
    ScanOutputFolder(folder, since, clock.zone, [&](const TUploadFile &f) {
        files << f;
        return true;
    });
    return files;
}

// The summary and the exit status of a transfer; the upload time is recorded on success only.
int finish(db::TDataMod &dm, const TTransferReport &report, const Run &run, const QDateTime &stamp, Reporter &out)
{
    // The summary is printed whatever the outcome. After that, cancellation, error and
    // verification mismatch are checked in that order, and the first one that applies decides the
    // exit status.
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
    // Only a fully successful run records the stamp. The stamp was taken before the scan.
    dm.MarkUploaded(stamp);
    return 0;
}

int transfer(db::TDataMod &dm, const Run &run, RemoteSide &remote, Reporter &out)
{
    const QString folder = dm.OutputFolder();
    // Checked before scanning, because a missing output folder means the site has not been built.
    if (!QDir(folder).exists())
        throw Error(QStringLiteral("The output folder \"%1\" does not exist; build the site first.").arg(folder));
    const Clock clock;
    const QDateTime stamp = UploadStamp(clock);
    // Sync always compares the whole site. Upload scans only the files since the last upload,
    // unless --all is given.
    const bool everything = run.all || run.mode == Mode::Sync;
    LocalSite local{folder, scan(folder, everything ? QDateTime() : dm.LastUploadTime(), clock)};

    // An upload dry run needs no server. runCommand never starts the remote side for it, so this
    // branch must return before Finish.
    if (run.mode == Mode::Upload && run.dryRun) {
        for (const TUploadFile &f : local.Files)
            out.line(QStringLiteral("would send %1 (%2)").arg(f.Path, bytes(f.Size)));
        out.line(QStringLiteral("dry run: would send %1 files (%2)")
                     .arg(count(local.Files.size()), bytes(totalSize(local.Files))));
        return 0;
    }
    const TTransferReport report = remote.Finish(std::move(local));
    // A sync dry run does connect and plan, but nothing is recorded for it.
    return run.dryRun ? 0 : finish(dm, report, run, stamp, out);
}

// Builds the site into the project's output folder; false (after saying why) when parts of the
// project could not be read.
bool buildSite(db::TDataMod &dm)
{
    site::TBuildOptions options;
    options.OutputFolder = dm.OutputFolder();
    const site::TBuildReport report = site::BuildProject(dm, options);
    // Load errors stop publish before anything is uploaded, even though the build has already
    // written files.
    if (!report.LoadErrors.isEmpty()) {
        QTextStream err(stderr);
        err << "The site is incomplete, so nothing was uploaded: parts of the project could not be read:\n";
        for (const QString &line : report.LoadErrors)
            err << "  " << line << "\n";
        return false;
    }
    QTextStream(stdout) << "Build complete: " << report.FilesWritten << " files in " << report.OutputFolder << "\n";
    return true;
}

// The command's options; publish takes the sync options and --sync besides its own.
Run parseRun(QCommandLineParser &parser, const QString &name, const QStringList &args, Mode mode, bool build)
{
    addFtpOptions(parser);
    if (mode == Mode::Sync || build)
        addSyncOptions(parser);
    if (build)
        parser.addOption({kSync, QStringLiteral("Sync instead of upload.")});
    parseArguments(parser, name, args);
    if (build && parser.isSet(kSync))
        mode = Mode::Sync;
    // publish without --sync rejects the sync-only options instead of ignoring them.
    if (build && mode == Mode::Upload && (parser.isSet(kDelete) || parser.isSet(kMaxDeletes) || parser.isSet(kSizeOnly)))
        throw UsageError(QStringLiteral("--delete, --max-deletes and --size-only go with --sync"));
    return runOptions(parser, mode);
}

int runCommand(const QString &name, const QStringList &args, Mode mode, bool build)
{
    QCommandLineParser parser;
    const Run run = parseRun(parser, name, args, mode, build);
    // From here on, Ctrl+C and SIGTERM set g_cancel instead of ending the process.
    catchStopSignals();

    Reporter out;
    RemoteSide remote(run, out);
    // Only an upload dry run stays offline. A sync dry run still connects so it can list the
    // server and compare.
    const bool connects = !(run.mode == Mode::Upload && run.dryRun);
    QSettings store;
    const TFtpSettings user = ReadFtpSettings(store);
    // publish never starts the FTP side early. For upload and sync, an early start lets login and
    // listing overlap opening the database.
    if (connects && !build) {
        if (const std::optional<TFtpSettings> known = settingsBeforeDatabase(user, parser))
            remote.Start(*known);
    }

    db::TDataMod dm(databasePath(parser));
    dm.Connect();
    selectProject(dm, parser);
    // The final settings include the project's own FTP columns, which are known only now that the
    // project is selected.
    const TFtpSettings ftp = ftpSettings(user, dm.ProjectFtp(), parser);
    // --delete is refused for a folder shared by all projects, and this happens before anything is
    // built or sent.
    if (run.prune && !ftp.FolderIsProjects)
        throw Error(QStringLiteral("--delete needs a remote folder of this project's own (its FTP folder or "
                                   "--folder); the folder of the FTP settings is shared by all projects."));
    if (build && !buildSite(dm))
        return 1;
    // An early side is kept when its settings equal the final ones. Otherwise Start stops it and
    // reconnects with the final settings.
    if (connects && !remote.StartedWith(ftp))
        remote.Start(ftp);
    return transfer(dm, run, remote, out);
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

// publish builds the site first, then uploads it, or syncs it when --sync is given.
int publish(const QStringList &args)
{
    return runCommand(QStringLiteral("publish"), args, Mode::Upload, true);
}

}
