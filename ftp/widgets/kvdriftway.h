#pragma once

#include "ftp/driftwaysession.h"
#include "ftp/ftpworker.h"
#include "ftp/widgets/ftplistview.h"

#include <QFlags>
#include <QHash>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace corvanta::ftp {

enum TFtpPrivilege {
    cpAllowDelete = 0x01,
    cpAllowDownload = 0x02,
    cpAllowNewFolder = 0x04,
    cpAllowUpload = 0x08,
    cpAllowRename = 0x10,
    cpSwitchTransferType = 0x20,
};
Q_DECLARE_FLAGS(TFtpPrivileges, TFtpPrivilege)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFtpPrivileges)

// The commands of the panel's context menu, in the order of their images.
enum TDriftwayCommand { dcOpen, dcDownload, dcDelete, dcRename, dcNewFolder, dcRefresh, dcBack };

// An FTP browser: the remote folder with its history, its entries and a log of what the
// server said. Every server request goes through the panel's worker, so the window never
// waits on the network; while one of the panel's requests runs, the panel is busy: its
// commands, list, directory box and drops are off and a Cancel button ends the request.
class TKvDriftway : public QWidget
{
    Q_OBJECT

public:
    explicit TKvDriftway(QWidget *parent = nullptr);
    ~TKvDriftway() override;

    // The panel's own desktop dialogs serve until another set is given (not owned).
    void SetDialogs(IDriftwayDialogs *dialogs);
    TFtpPrivileges FtpClientPrivileges() const { return m_privileges; }
    void SetFtpClientPrivileges(TFtpPrivileges privileges);
    TLogLevel LogLevel() const { return m_logLevel; }
    void SetLogLevel(TLogLevel level);

    // Asynchronous; ends with ConnectFinished. Refused while busy.
    void Connect(const FtpConnectSettings &settings);
    void Disconnect();
    bool Connected() const { return m_connected; }
    bool Busy() const;
    // Keeps the panel busy while someone else works through its worker.
    void SetBusy(bool busy);

    // For requests of the caller's own (a site transfer); connect and disconnect through the
    // panel, which otherwise takes a closed session for a lost connection.
    FtpWorker &Worker() { return *m_worker; }
    // A line of the caller's own, shown whatever the log level.
    void AppendLog(const QString &line);
    // Lists the current remote folder again (when connected and not busy).
    void Refresh();
    void ChangeDirectory(const QString &dir);
    void MakeDirectory(const QString &name);
    // Uploads local files and folders into the current remote folder.
    void UploadFiles(const QStringList &localPaths);
    void DownloadSelection();
    void DeleteSelection();
    // Open on the selected row: a folder is entered, a file downloaded to a place the user picks.
    void OpenSelection();
    void RenameSelection();
    void NewFolder();
    void Back();
    void SetTransferType(FtpTransferType type);

    // The remote folder of the last change of directory or listing.
    const QString &CurrentDir() const { return m_currentDir; }
    QStringList FtpHistory() const;

    const TOptionsView &FtpOptionsView() const { return m_optionsView; }
    void SetFtpOptionsView(const TOptionsView &options);
    TOptionsBehaviour FtpOptionsBehaviour;

    // The parts, for the window around the panel and for tests.
    QAction *Action(TDriftwayCommand command) const { return m_actions[command]; }
    QMenu *ContextMenu() const { return m_menu; }
    QMenu *TransferTypeMenu() const { return m_typeMenu; }
    TFtpListView *List() const { return m_list; }
    QComboBox *DirectoryBox() const { return m_dirBox; }
    QPlainTextEdit *LogWindow() const { return m_log; }
    QPushButton *CancelButton() const { return m_cancel; }

    QSize sizeHint() const override { return {450, 250}; }

signals:
    void ConnectFinished(bool ok, const QString &message, const QString &refusedCertificate);
    void Disconnected();
    void BusyChanged(bool busy);
    void FileProgress(qint64 position, qint64 maximum);
    void FilesProgress(qint64 position, qint64 maximum);
    // After every listing.
    void Changed();
    void AfterChangeDir();
    void DownloadComplete();
    void UploadComplete();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    using Handler = std::function<void(const FtpOutcome &)>;

    void buildWidgets();
    void buildMenu();
    // Sends a request as the panel's own: busy until its handler has run.
    void run(quint64 request, Handler handler);
    void finished(quint64 request, const FtpOutcome &outcome);
    void updateBusy();
    void updateCommands();
    void log(TLogLevel level, const QString &text);
    void info(const char *pattern, const QStringList &args = {});
    void showError(const QString &text);
    bool confirm(const QString &text);
    IDriftwayDialogs &dialogs();

    // Lists the current folder, then runs then (when given).
    void listCurrentDir(std::function<void()> then = {});
    void startListing();
    // Shows a listing's rows, then runs then (when given).
    void showListing(const FtpOutcome &outcome, std::function<void()> then = {});
    void fillRows(quint64 generation);
    void stopFilling();
    void clearDisplay();
    void lostConnection();
    void openFile(const TExtraFileData &row);
    void finishOpen(const QString &remoteName, const QString &downloaded, const QString &local);
    void renameEdited(int row, const QString &oldName, const QString &newName);
    void selectedNames(QStringList &dirs, QStringList &files, qint64 &selectedKB) const;
    bool handleListKey(QKeyEvent *key);
    bool handleDirectoryKey(QKeyEvent *key);

    FtpWorker *m_worker;
    std::unique_ptr<IDriftwayDialogs> m_ownDialogs;
    IDriftwayDialogs *m_dialogs;
    TFtpPrivileges m_privileges;
    TLogLevel m_logLevel = logInfo;
    TOptionsView m_optionsView;
    FtpTransferType m_transferType = FtpTransferType::Binary;

    bool m_connected = false;
    // What the widgets show: the busy state as of the last change.
    bool m_shownBusy = false;
    bool m_heldBusy = false;
    // Drops are taken only once a listing has shown what they would land in.
    bool m_listedOnce = false;
    // A listing whose rows are still going in.
    bool m_filling = false;
    QList<FtpListEntry> m_fillEntries;
    qsizetype m_fillAt = 0;
    quint64 m_fillGeneration = 0;
    std::function<void()> m_afterFill;
    QHash<quint64, Handler> m_pending;
    QString m_currentDir;

    QWidget *m_dirPanel = nullptr;
    QComboBox *m_dirBox = nullptr;
    TFtpListView *m_list = nullptr;
    QSplitter *m_splitter = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QWidget *m_busyBar = nullptr;
    QProgressBar *m_fileBar = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_filesLabel = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_orderMenu = nullptr;
    QMenu *m_typeMenu = nullptr;
    QAction *m_ascii = nullptr;
    QAction *m_binary = nullptr;
    std::array<QAction *, 7> m_actions{};
};

}
