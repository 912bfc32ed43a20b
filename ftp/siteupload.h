#pragma once

#include "common/clock.h"
#include "ftp/ftpconnectsettings.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QSettings;

namespace corvanta::ftp {

// Where the site goes: the user's FTP settings under "2.0/FTP", with a project's own server,
// account and folder over them.
struct TFtpSettings
{
    QString Server;
    quint16 Port = 21;
    bool Passive = false;
    QString Login;
    QString Password;
    QString Folder;
    bool RequireTls = false;
    // SHA-256 fingerprints of server certificates the user accepted although they fail the
    // check against the system's authorities (a self-signed certificate of a small host).
    QStringList AcceptedFingerprints;
    bool VerifyUploads = true;
    // The folder is this project's own (its FTP_FOLDER, or given for this run), not the one
    // the user-wide settings share between all projects; only such a folder may be pruned.
    bool FolderIsProjects = false;

    bool operator==(const TFtpSettings &) const = default;
};

// The project's FTP_SERVER, FTP_LOGIN and FTP_FOLDER columns; empty ones change nothing.
struct TProjectFtpOverrides
{
    QString Server;
    QString Login;
    QString Folder;
};

// A missing value reads as empty (the port as 21, verification as on).
TFtpSettings ReadFtpSettings(QSettings &settings);
// Raises Error, writing nothing, for a password Windows-1252 cannot hold. Leaves the settings
// file readable by its owner only: it holds the password.
void WriteFtpSettings(QSettings &settings, const TFtpSettings &ftp);
TFtpSettings WithProjectOverrides(TFtpSettings ftp, const TProjectFtpOverrides &project);
// How the client connects with these settings: binary transfers into Folder.
FtpConnectSettings ConnectSettings(const TFtpSettings &ftp);

// The stored form of a password: Base64 over its Windows-1252 bytes. Encoding raises Error
// for a character outside Windows-1252.
QString EncodePassword(const QString &password);
QString DecodePassword(const QString &stored);

// "host", "host:port" or "[v6 address]:port" into the settings' server and port; raises
// Error for a port that is not a number from 1 to 65535.
void SetServer(TFtpSettings &ftp, const QString &text);

// One file of the output folder that the upload offers.
struct TUploadFile
{
    QString Path; // relative to the output folder, "/" between folders: also its remote path
    qint64 Size = 0;
    QDateTime Modified;
};

// The time to record as the project's last upload when a transfer of a scan succeeds: the
// local time at which the scan started, a millisecond early, so that a file changed while
// the scan or the transfer ran is offered again rather than missed.
QDateTime UploadStamp(const Clock &clock);

// Calls onFile for every file of folder and its sub-folders (hidden folders are not entered)
// whose modification time is after lastUpload, a wall time in zone; a null or zero
// lastUpload offers every file. onFile returns false to stop the scan.
void ScanOutputFolder(const QString &folder, const QDateTime &lastUpload, const QTimeZone &zone,
                      const std::function<bool(const TUploadFile &)> &onFile);

// Every remote folder the files need, parents before their sub-folders.
QStringList RemoteFolders(const QList<TUploadFile> &files);

// The output-folder scan on a worker thread. Rows reach the owner's thread in batches;
// each Start tags a new scan, and rows of an earlier scan that arrive later are dropped.
class TUploadScanner : public QObject
{
    Q_OBJECT

public:
    explicit TUploadScanner(QObject *parent = nullptr);
    ~TUploadScanner() override;

    // Starts a scan and returns its tag; a scan still running stops.
    int Start(const QString &folder, const QDateTime &lastUpload, const Clock &clock);
    // Stops the running scan; nothing more of it arrives.
    void Stop();
    int CurrentTag() const { return m_tag; }

signals:
    void FilesFound(int tag, const QList<corvanta::ftp::TUploadFile> &files);
    // The scan ended (not stopped); stamp is the time to record after a transfer of it.
    void Finished(int tag, const QDateTime &stamp);

private:
    void deliver(int tag, const QList<TUploadFile> &files);

    std::atomic<int> m_tag{0};
    QList<QThread *> m_threads;
};

}
