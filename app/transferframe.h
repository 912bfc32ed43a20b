#pragma once

#include "ftp/siteupload.h"
#include "tabregistry.h"
#include "uploadlist.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

class QAction;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace corvanta::db {
class TDataMod;
}

namespace corvanta::ftp {
struct FtpOutcome;
class IDriftwayDialogs;
class TKvDriftway;
}

namespace corvanta::app {

class IDialogs;

// The Upload tab's frame: the files of the output folder changed since the last upload, the
// progress of a transfer and the FTP panel whose connection the transfer uses. Connect logs in
// and enters the remote folder of the settings (the project's own server, account and folder
// over the user's); Transfer sends the checked files there, each into its folder, and records
// the upload time only when every one arrived intact.
class TTransferFrame1 : public QWidget
{
    Q_OBJECT
public:
    TTransferFrame1(db::TDataMod &dm, IDialogs &dialogs, QWidget *parent = nullptr);
    ~TTransferFrame1() override;

    // Scans the current project's output folder into the list (a scan still running stops).
    void RefreshUploadList();
    // Empties the list and disconnects: another project has other files and may have its
    // own server.
    void ClearUploadList();
    void ConnectToServer();
    void DisconnectFromServer();
    void TransferFiles();
    void CancelTransfer();

    // Logged in and in the remote folder.
    bool Connected() const { return m_connected; }
    bool Connecting() const { return m_connecting; }
    bool Transferring() const { return m_transferring; }
    // The list holds the whole of its scan.
    bool ScanComplete() const { return m_scanComplete; }
    int RowCount() const { return m_model.rowCount(); }
    // The remote folder entered at connect, absolute.
    const QString &RemoteRoot() const { return m_root; }

    ftp::TKvDriftway &Panel() { return *m_panel; }
    TUploadListModel &Model() { return m_model; }
    QTreeView &UploadList() { return *m_list; }
    QProgressBar &CurrentFileBar() { return *m_fileBar; }
    QProgressBar &TotalFilesBar() { return *m_filesBar; }
    QPushButton &CancelButton() { return *m_cancel; }

signals:
    // The connection, the transfer or the list changed: the commands' states follow.
    void StateChanged();

private:
    void CreateProgressBars(QWidget *grid);
    void KvDriftway1FileProgress(qint64 position, qint64 maximum);
    void CbxSelectAllClick(bool checked);
    void connectFinished(bool ok, const QString &message, const QString &refusedCertificate);
    void folderEntered(const ftp::FtpOutcome &outcome);
    void transferFinished(const ftp::FtpOutcome &outcome);
    void workerFinished(quint64 request, const ftp::FtpOutcome &outcome);
    bool acceptCertificate(const QString &fingerprint);
    void resetBars();

    db::TDataMod &m_dm;
    IDialogs &m_dialogs;
    TUploadListModel m_model;
    ftp::TUploadScanner m_scanner;
    QTreeView *m_list;
    QAction *m_selectAll;
    QProgressBar *m_fileBar = nullptr;
    QProgressBar *m_filesBar = nullptr;
    QPushButton *m_cancel = nullptr;
    ftp::TKvDriftway *m_panel;
    std::unique_ptr<ftp::IDriftwayDialogs> m_panelDialogs;

    // The scan the list shows: its folder, project and the upload time it stands for.
    QString m_scanFolder;
    int m_scanProject = 0;
    QDateTime m_scanStamp;
    bool m_scanComplete = false;

    ftp::TFtpSettings m_settings; // of the connection being made or made
    bool m_connecting = false;
    bool m_connected = false;
    QString m_root;
    quint64 m_enterRequest = 0;
    bool m_transferring = false;
    quint64 m_transferRequest = 0;
};

// The Upload tab with its commands Connect and Transfer.
TabDescriptor UploadTab();

}
