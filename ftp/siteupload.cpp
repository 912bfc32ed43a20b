/*
 * Stores and reads the user's FTP settings, parses server text, encodes passwords, and scans the
 * output folder for files changed since the last upload. Settings live under fixed "2.0/FTP" keys
 * in QSettings, with the password as Base64 over Windows-1252 bytes converted through iconv.
 * WithProjectOverrides and ConnectSettings turn these settings into what the client connects with.
 * ScanOutputFolder walks the folders depth first and hands each file to a callback that may stop
 * it. TUploadScanner runs that scan on a new thread for each Start. It posts batches back to its
 * own thread, where any batch whose tag is no longer current is dropped.
 */
#include "ftp/siteupload.h"

#include "common/datetime.h"
#include "common/error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSettings>
#include <QThread>

#include <iconv.h>

#include <cerrno>
#include <optional>

namespace corvanta::ftp {

namespace {

// This is the number of rows in each FilesFound. A scan of 600 files delivers 256, 256 and 88.
constexpr int kBatch = 256;

const QString kServer = QStringLiteral("2.0/FTP/Server");
const QString kPort = QStringLiteral("2.0/FTP/Port");
const QString kPassive = QStringLiteral("2.0/FTP/Passive");
const QString kLogin = QStringLiteral("2.0/FTP/Login");
const QString kPassword = QStringLiteral("2.0/FTP/Password");
const QString kFolder = QStringLiteral("2.0/FTP/Folder");
const QString kRequireTls = QStringLiteral("2.0/FTP/RequireTLS");
const QString kVerify = QStringLiteral("2.0/FTP/VerifyUploads");
const QString kAccepted = QStringLiteral("2.0/FTP/AcceptedCertificates");

// The whole of bytes converted, or nothing when one character has no place in the target.
std::optional<QByteArray> convert(const char *to, const char *from, QByteArray bytes)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw Error(QStringLiteral("The system cannot convert text to %1.").arg(QLatin1String(to)));
    // One Windows-1252 byte becomes at most three UTF-8 bytes, so four per input byte plus four
    // leaves room in either direction.
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char *in = bytes.data();
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    // Any character that cannot be converted, or any invalid input sequence, fails the whole call.
    // The descriptor is closed before the result is judged.
    const bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // outLeft is the unused room, so this keeps only the bytes written.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

}

QString EncodePassword(const QString &password)
{
    // This throws before anything is stored, because WriteFtpSettings encodes the password before
    // writing any key.
    const auto bytes = convert("WINDOWS-1252", "UTF-8", password.toUtf8());
    if (!bytes)
        throw Error(QStringLiteral("The password holds a character that FTP servers using Windows-1252 "
                                   "cannot receive. Please choose a password without it."));
    return QString::fromLatin1(bytes->toBase64());
}

QString DecodePassword(const QString &stored)
{
    const QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    const auto utf8 = convert("UTF-8", "WINDOWS-1252", bytes);
    // Five byte values are unassigned in Windows-1252; a hand-edited value may hold them.
    return utf8 ? QString::fromUtf8(*utf8) : QString::fromLatin1(bytes);
}

TFtpSettings ReadFtpSettings(QSettings &settings)
{
    TFtpSettings ftp;
    ftp.Server = settings.value(kServer).toString();
    // A missing, non-numeric or zero port reads as 0 here, and then becomes 21.
    ftp.Port = quint16(settings.value(kPort, 21).toUInt());
    if (ftp.Port == 0)
        ftp.Port = 21;
    ftp.Passive = settings.value(kPassive, false).toBool();
    ftp.Login = settings.value(kLogin).toString();
    ftp.Password = DecodePassword(settings.value(kPassword).toString());
    ftp.Folder = settings.value(kFolder).toString();
    ftp.RequireTls = settings.value(kRequireTls, false).toBool();
    ftp.VerifyUploads = settings.value(kVerify, true).toBool();
    ftp.AcceptedFingerprints = settings.value(kAccepted).toStringList();
    return ftp;
}

void WriteFtpSettings(QSettings &settings, const TFtpSettings &ftp)
{
    // Encoding comes first, so an unencodable password raises before any key is written.
    const QString password = EncodePassword(ftp.Password);
    settings.setValue(kServer, ftp.Server);
    settings.setValue(kPort, ftp.Port);
    settings.setValue(kPassive, ftp.Passive);
    settings.setValue(kLogin, ftp.Login);
    settings.setValue(kPassword, password);
    settings.setValue(kFolder, ftp.Folder);
    settings.setValue(kRequireTls, ftp.RequireTls);
    settings.setValue(kVerify, ftp.VerifyUploads);
    settings.setValue(kAccepted, ftp.AcceptedFingerprints);
    settings.sync();
    // Values already synced stay in the file when the permission change fails.
    if (settings.status() != QSettings::NoError)
        throw Error(QStringLiteral("The settings could not be saved to \"%1\".").arg(settings.fileName()));
    if (!QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner))
        throw Error(QStringLiteral("The settings file \"%1\" could not be made private.").arg(settings.fileName()));
}

TFtpSettings WithProjectOverrides(TFtpSettings ftp, const TProjectFtpOverrides &project)
{
    if (!project.Server.trimmed().isEmpty())
        SetServer(ftp, project.Server.trimmed());
    if (!project.Login.isEmpty())
        ftp.Login = project.Login;
    if (!project.Folder.isEmpty()) {
        ftp.Folder = project.Folder;
        // This marks the folder as the project's own rather than the shared one.
        ftp.FolderIsProjects = true;
    }
    return ftp;
}

FtpConnectSettings ConnectSettings(const TFtpSettings &ftp)
{
    FtpConnectSettings connect;
    connect.Host = ftp.Server;
    connect.Port = ftp.Port;
    connect.Username = ftp.Login;
    connect.Password = ftp.Password;
    connect.RemoteDir = ftp.Folder;
    // Transfers are always binary, whatever the settings hold.
    connect.TransferType = FtpTransferType::Binary;
    connect.Verify = ftp.VerifyUploads;
    connect.Passive = ftp.Passive;
    connect.RequireTls = ftp.RequireTls;
    connect.AcceptedFingerprints = ftp.AcceptedFingerprints;
    return connect;
}

void SetServer(TFtpSettings &ftp, const QString &text)
{
    QString host = text;
    QString port;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // For "[::1]:2121" the host is "::1" and the port "2121". Without a closing bracket, close
        // is -1 and the host is everything after "[" with no port.
        host = text.mid(1, close - 1);
        if (close > 0 && text.mid(close + 1).startsWith(u':'))
            port = text.mid(close + 2);
    } else if (text.count(u':') == 1) {
        host = text.section(u':', 0, 0);
        port = text.section(u':', 1);
    }
    ftp.Server = host;
    if (port.isEmpty())
        return;
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // "0", "70000" and "ab" raise Error. With no port in the text, the stored port is left as it
    // was.
    if (!ok || number == 0 || number > 65535)
        throw Error(QStringLiteral("\"%1\" is not a port number (1 to 65535).").arg(port));
    ftp.Port = quint16(number);
}

QDateTime UploadStamp(const Clock &clock)
{
    const QDateTime now = clock.localNow();
    // The current wall time is rebuilt in clock.zone, then moved back one millisecond:
    // 12:00:00.000 is recorded as 11:59:59.999.
    const QDateTime whole(now.date(), now.time(), clock.zone);
    return whole.addMSecs(-1);
}

void ScanOutputFolder(const QString &folder, const QDateTime &lastUpload, const QTimeZone &zone,
                      const std::function<bool(const TUploadFile &)> &onFile)
{
    const bool everything = !lastUpload.isValid() || isZeroDateTime(lastUpload);
    // lastUpload's wall date and time are read in zone, whatever zone it carries itself.
    const QDateTime since = everything ? QDateTime() : QDateTime(lastUpload.date(), lastUpload.time(), zone);
    const QString root = QDir(folder).absolutePath() + u'/';
    QStringList pending{root};
    while (!pending.isEmpty()) {
        // takeLast makes the walk depth first.
        const QString dir = pending.takeLast();
        QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                // A linked folder could lead outside the site or round in a circle.
                if (!info.isHidden() && !info.isSymLink())
                    pending << info.absoluteFilePath();
                continue;
            }
            const QDateTime modified = info.lastModified();
            // Only files strictly newer pass, which is why UploadStamp records one millisecond
            // before the scan started.
            if (!everything && modified <= since)
                continue;
            // The root prefix is cut off: with root "/out/", "/out/a/b.html" becomes "a/b.html". A
            // false return ends the whole scan at once.
            if (!onFile({info.absoluteFilePath().mid(root.size()), info.size(), modified}))
                return;
        }
    }
}

QStringList RemoteFolders(const QList<TUploadFile> &files)
{
    QStringList folders;
    for (const TUploadFile &file : files) {
        QString dir = file.Path.section(u'/', 0, -2);
        while (!dir.isEmpty()) {
            folders << dir;
            // "a/b/c.html" adds "a/b", then "a". A file at the top adds nothing.
            dir = dir.section(u'/', 0, -2);
        }
    }
    folders.removeDuplicates();
    // A parent is a prefix of its children, so it sorts before them.
    std::sort(folders.begin(), folders.end());
    return folders;
}

TUploadScanner::TUploadScanner(QObject *parent) : QObject(parent)
{
    // Registering the list type lets FilesFound travel through queued connections.
    qRegisterMetaType<QList<TUploadFile>>();
}

TUploadScanner::~TUploadScanner()
{
    // Stop makes every running scan quit at its next file. Each thread is then waited for before
    // it is deleted, since their lambdas use this.
    Stop();
    for (QThread *thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

int TUploadScanner::Start(const QString &folder, const QDateTime &lastUpload, const Clock &clock)
{
    // Moving the tag also makes the previous scan's callback return false, which stops that scan.
    const int tag = ++m_tag;
    // The stamp is taken before scanning begins, so files changed during the scan count as newer
    // next time.
    const QDateTime stamp = UploadStamp(clock);
    const QTimeZone zone = clock.zone;
    QThread *thread = QThread::create([this, tag, folder, lastUpload, zone, stamp] {
        QList<TUploadFile> batch;
        ScanOutputFolder(folder, lastUpload, zone, [&](const TUploadFile &file) {
            batch << file;
            if (batch.size() >= kBatch) {
                deliver(tag, batch);
                batch.clear();
            }
            // The last partial batch is still delivered below once the scan is stopped, but the
            // tag check on the owner thread drops it.
            return m_tag == tag;
        });
        deliver(tag, batch);
        // Posted after the final batch from the same thread, Finished arrives after every
        // FilesFound of its scan, and only while its tag is current.
        QMetaObject::invokeMethod(this, [this, tag, stamp] {
            if (m_tag == tag)
                emit Finished(tag, stamp);
        }, Qt::QueuedConnection);
    });
    // Finished threads are let go as new scans start, so the list stays short.
    for (qsizetype i = m_threads.size() - 1; i >= 0; --i) {
        if (m_threads[i]->isFinished())
            delete m_threads.takeAt(i);
    }
    m_threads << thread;
    thread->start(QThread::LowPriority);
    return tag;
}

void TUploadScanner::Stop()
{
    ++m_tag;
}

void TUploadScanner::deliver(int tag, const QList<TUploadFile> &files)
{
    // An empty batch is not posted, so a scan whose rows all went out in full batches ends with no
    // extra FilesFound.
    if (files.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, tag, files] {
        // The tag is checked when the batch arrives, so a batch queued before Stop or a newer
        // Start is still dropped.
        if (m_tag == tag)
            emit FilesFound(tag, files);
    }, Qt::QueuedConnection);
}

}
