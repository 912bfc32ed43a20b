/*
 * The Upload page: a list of files found in the project's output folder, progress bars, and an FTP
 * panel whose worker runs the requests. Connecting combines the saved FTP settings with the
 * project's, connects without a remote folder, and then enters the configured folder with a
 * separate request; only after that has succeeded does the frame count as connected. A transfer
 * uploads the checked files into that folder. The worker's Finished signal is matched to the
 * request ids kept for the folder change and for the transfer. TUploadTab wraps the frame as a
 * tab, adds Connect and Transfer commands, and locks the build and project commands while a
 * transfer runs.
 */
#include "transferframe.h"

#include "commands.h"
#include "db/corvantadm.h"
#include "dialogs.h"
#include "ftp/ftpworker.h"
#include "ftp/widgets/driftwaydialogs.h"
#include "ftp/widgets/kvdriftway.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <limits>
#include <vector>

namespace corvanta::app {

namespace {

const QString caption = QStringLiteral("Corvanta");

// A bar shows 32-bit values; larger totals are shown in thousandths.
void setProgress(QProgressBar &bar, qint64 position, qint64 maximum)
{
    // Beyond the int range the bar counts thousandths: position 3,000,000,000 of 6,000,000,000
    // shows as 500 of 1000.
    if (maximum > std::numeric_limits<int>::max()) {
        bar.setMaximum(1000);
        bar.setValue(int(position * 1000 / maximum));
        return;
    }
    // A negative maximum becomes 0 and the value is kept within 0 to maximum; a maximum of 0, as
    // at the start of a transfer, makes a QProgressBar show a busy indicator.
    bar.setMaximum(int(qMax<qint64>(maximum, 0)));
    bar.setValue(int(qBound<qint64>(0, position, maximum)));
}

// The panel's prompts through the program's dialogs, so that tests answer them too. A masked
// input (the panel's password prompt, which this frame leaves off) keeps the panel's own box.
class TPanelDialogs : public ftp::IDriftwayDialogs
{
public:
    // m_own is the panel's own dialog set, built on the panel widget and used only for masked
    // input.
    TPanelDialogs(IDialogs &dialogs, QWidget *panel) : m_dialogs(dialogs), m_own(panel) {}

    bool InputQuery(const QString &title, const QString &prompt, QString &value, bool masked) override
    {
        if (masked)
            return m_own.InputQuery(title, prompt, value, masked);
        // An empty answer leaves value as it was and returns false, as for a cancelled prompt.
        const std::optional<QString> answer = m_dialogs.textInput(title, prompt, value);
        if (answer)
            value = *answer;
        return answer.has_value();
    }
    void ShowErrorBox(const QString &text) override { m_dialogs.message(MessageKind::Error, caption, text); }
    // Cancel is the default, so a destructive step needs an explicit yes.
    bool Confirm(const QString &text) override { return m_dialogs.question(caption, text, DefaultButton::Cancel); }
    QString SaveFileName(const QString &fileName, const QString &filter) override
    {
        return m_dialogs.saveFileName(QStringLiteral("Save as"), fileName, filter);
    }
    QString ChooseFolder(const QString &title) override { return m_dialogs.folderName(title, QString()); }

private:
    IDialogs &m_dialogs;
    ftp::TDriftwayDialogs m_own;
};

QString sizeText(qint64 bytes)
{
    // Uses the locale's data size format: 1536 bytes gives "1.50 KiB" in an English locale.
    return QLocale().formattedDataSize(bytes);
}

}

TTransferFrame1::TTransferFrame1(db::TDataMod &dm, IDialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_dialogs(dialogs), m_list(new QTreeView), m_selectAll(new QAction(m_list)),
      m_panel(new ftp::TKvDriftway)
{
    m_list->setObjectName(QStringLiteral("lvwUpload"));
    m_list->setModel(&m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSortingEnabled(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setToolTip(QStringLiteral("List of upload files."));
    // The time column as wide as the locale's longest date and time need.
    const int modifiedWidth = m_list->fontMetrics().horizontalAdvance(
                                  ModifiedText(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58))))
        + 2 * m_list->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    // One width per column: with four entries, ColumnCount must not exceed 4. The modified column
    // never gets narrower than 136 pixels.
    const int widths[] = {240, 80, qMax(136, modifiedWidth), 51};
    for (int column = 0; column < TUploadListModel::ColumnCount; ++column)
        m_list->header()->resizeSection(column, widths[column]);
    m_list->header()->setStretchLastSection(false);
    m_selectAll->setObjectName(QStringLiteral("SelectUnselectall1"));
    m_selectAll->setText(QStringLiteral("Select / Unselect all"));
    m_selectAll->setCheckable(true);
    // The handler inverts the action's new check state: the first click checks the action and
    // unchecks every row, and the next click checks all rows again.
    connect(m_selectAll, &QAction::triggered, this, &TTransferFrame1::CbxSelectAllClick);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_selectAll);

    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("GridPanelTransfer"));
    CreateProgressBars(grid);

    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(m_list, 1);
    topLayout->addWidget(grid);
    m_panel->setObjectName(QStringLiteral("KvDriftway1"));
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(m_panel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // The panel keeps a plain pointer to this object; the destructor takes it back before the
    // member goes.
    m_panelDialogs = std::make_unique<TPanelDialogs>(m_dialogs, m_panel);
    m_panel->SetDialogs(m_panelDialogs.get());
    m_panel->SetFtpClientPrivileges(ftp::cpAllowDelete | ftp::cpAllowDownload | ftp::cpAllowNewFolder
                                    | ftp::cpAllowUpload | ftp::cpAllowRename);
    m_panel->SetLogLevel(ftp::logInfo);
    // Each uploaded file is verified by the panel's own option.
    m_panel->FtpOptionsBehaviour.AutoVerifyFile = true;
    // The frame shows every failure of its own requests in one message box.
    m_panel->FtpOptionsBehaviour.ShowErrorDialog = false;
    m_panel->FtpOptionsBehaviour.ShowPasswordDialog = false;
    connect(m_panel, &ftp::TKvDriftway::ConnectFinished, this, &TTransferFrame1::connectFinished);
    // However the panel reports a disconnect, the frame drops its connection state and the folder
    // it had entered.
    connect(m_panel, &ftp::TKvDriftway::Disconnected, this, [this] {
        m_connected = false;
        m_root.clear();
        emit StateChanged();
    });
    connect(m_panel, &ftp::TKvDriftway::BusyChanged, this, &TTransferFrame1::StateChanged);
    ftp::FtpWorker &worker = m_panel->Worker();
    connect(&worker, &ftp::FtpWorker::Finished, this, &TTransferFrame1::workerFinished);
    connect(&worker, &ftp::FtpWorker::FileProgress, this, &TTransferFrame1::KvDriftway1FileProgress);
    // Progress outside a transfer started by this frame leaves the bars alone.
    connect(&worker, &ftp::FtpWorker::FilesProgress, this, [this](qint64 position, qint64 maximum) {
        if (m_transferring)
            setProgress(*m_filesBar, position, maximum);
    });

    connect(&m_scanner, &ftp::TUploadScanner::FilesFound, this,
            [this](int tag, const QList<ftp::TUploadFile> &files) {
                // Batches tagged for an earlier scan are dropped, so a restarted scan does not mix
                // in old files.
                if (tag == m_scanner.CurrentTag())
                    m_model.Append(files);
            });
    connect(&m_scanner, &ftp::TUploadScanner::Finished, this, [this](int tag, const QDateTime &stamp) {
        if (tag != m_scanner.CurrentTag())
            return;
        // The stamp that Finished reports is what MarkUploaded records after a complete transfer.
        m_scanStamp = stamp;
        m_scanComplete = true;
        emit StateChanged();
    });
}

TTransferFrame1::~TTransferFrame1()
{
    // The panel, a child, goes after the frame's members: nothing of it may reach them then.
    disconnect(&m_panel->Worker(), nullptr, this, nullptr);
    disconnect(m_panel, nullptr, this, nullptr);
    // The panel's dialog pointer refers to m_panelDialogs, which is destroyed before the panel.
    m_panel->SetDialogs(nullptr);
}

void TTransferFrame1::CreateProgressBars(QWidget *grid)
{
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setColumnMinimumWidth(0, 100);
    layout->setColumnStretch(1, 1);
    m_fileBar = new QProgressBar;
    m_filesBar = new QProgressBar;
    m_fileBar->setObjectName(QStringLiteral("pbCurrentFile"));
    m_filesBar->setObjectName(QStringLiteral("pbTotalFiles"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("btnCancelTransfer"));
    m_cancel->setToolTip(QStringLiteral("Stop the transfer; the files sent so far stay complete on the server"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &TTransferFrame1::CancelTransfer);
    layout->addWidget(new QLabel(QStringLiteral("Current file")), 0, 0);
    layout->addWidget(m_fileBar, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Total files")), 1, 0);
    layout->addWidget(m_filesBar, 1, 1);
    layout->addWidget(m_cancel, 0, 2, 2, 1);
    resetBars();
}

void TTransferFrame1::resetBars()
{
    for (QProgressBar *bar : {m_fileBar, m_filesBar}) {
        bar->setMaximum(100);
        bar->setValue(0);
    }
}

void TTransferFrame1::RefreshUploadList()
{
    // No rescan during a transfer: the list and the scan stamp must stay as they were when the
    // transfer started.
    if (m_transferring)
        return;
    m_model.Clear();
    m_scanComplete = false;
    // The scanned folder and project are kept: the transfer reads from m_scanFolder, and the
    // upload time is recorded only if the project is still m_scanProject.
    m_scanFolder = m_dm.OutputFolder();
    m_scanProject = m_dm.CurrentProjectId();
    m_scanner.Start(m_scanFolder, m_dm.LastUploadTime(), Clock());
    emit StateChanged();
}

void TTransferFrame1::ClearUploadList()
{
    // The scan is stopped before the list is cleared, so no batch of the old project lands in it.
    m_scanner.Stop();
    m_model.Clear();
    m_scanComplete = false;
    // A connection made with the previous project's FTP settings is dropped.
    if (m_connected || m_connecting)
        DisconnectFromServer();
    emit StateChanged();
}

void TTransferFrame1::CbxSelectAllClick(bool checked)
{
    m_model.SetAllChecked(!checked);
}

void TTransferFrame1::KvDriftway1FileProgress(qint64 position, qint64 maximum)
{
    if (m_transferring)
        setProgress(*m_fileBar, position, maximum);
}

void TTransferFrame1::ConnectToServer()
{
    // Ignored while a connect, a transfer or other panel work is still going on.
    if (m_connecting || m_transferring || m_panel->Busy())
        return;
    QSettings store;
    const db::TProjectFtpColumns own = m_dm.ProjectFtp();
    // The stored settings combined with the project's own server, login and folder; without a
    // server or login there is nothing to connect to.
    m_settings = ftp::WithProjectOverrides(ftp::ReadFtpSettings(store), {own.Server, own.Login, own.Folder});
    if (m_settings.Server.isEmpty() || m_settings.Login.isEmpty()) {
        m_dialogs.message(MessageKind::Warning, caption, QStringLiteral("FTP server settings are missing"));
        return;
    }
    m_connecting = true;
    m_connected = false;
    emit StateChanged();
    // The folder is entered once the panel is connected (connectFinished), so that a folder
    // that cannot be entered fails the connect: nothing may land in the login folder.
    ftp::FtpConnectSettings settings = ftp::ConnectSettings(m_settings);
    settings.RemoteDir.clear();
    m_panel->Connect(settings);
}

void TTransferFrame1::connectFinished(bool ok, const QString &message, const QString &refusedCertificate)
{
    // A result that arrives after DisconnectFromServer has cleared m_connecting is ignored.
    if (!m_connecting)
        return;
    if (!ok) {
        m_connecting = false;
        emit StateChanged();
        // A refused certificate shows no error box. The user is asked to accept it, and the retry
        // reads the settings again, now with the stored fingerprint.
        if (!refusedCertificate.isEmpty()) {
            // Again once the panel has finished with this attempt.
            if (acceptCertificate(refusedCertificate))
                QMetaObject::invokeMethod(this, &TTransferFrame1::ConnectToServer, Qt::QueuedConnection);
            return;
        }
        m_dialogs.message(MessageKind::Error, caption, message);
        return;
    }
    // The panel stays busy while the folder is entered, so a new connect and the Connect command
    // wait.
    m_panel->SetBusy(true);
    // An empty folder setting changes to "." and so keeps the login folder; the directory the
    // server reports becomes the upload root.
    m_enterRequest = m_panel->Worker().ChangeDir(m_settings.Folder.isEmpty() ? QStringLiteral(".") : m_settings.Folder);
}

bool TTransferFrame1::acceptCertificate(const QString &fingerprint)
{
    const QString question = QStringLiteral("The certificate of %1 is not one this computer trusts, for example "
                                            "because the server signed it itself.\n\nSHA-256 fingerprint:\n%2\n\n"
                                            "Accept this certificate for the server and connect? Compare the "
                                            "fingerprint with the one your host gives you first.")
                                 .arg(m_settings.Server, fingerprint);
    if (!m_dialogs.question(caption, question, DefaultButton::Cancel))
        return false;
    QSettings store;
    ftp::TFtpSettings user = ftp::ReadFtpSettings(store);
    user.AcceptedFingerprints << fingerprint;
    ftp::WriteFtpSettings(store, user);
    return true;
}

void TTransferFrame1::workerFinished(quint64 request, const ftp::FtpOutcome &outcome)
{
    // Other panel requests share the worker; a Finished signal whose id matches neither kept
    // request is ignored. Each id goes back to 0 once it is handled.
    if (request == m_enterRequest)
        folderEntered(outcome);
    else if (request == m_transferRequest)
        transferFinished(outcome);
}

void TTransferFrame1::folderEntered(const ftp::FtpOutcome &outcome)
{
    m_enterRequest = 0;
    m_connecting = false;
    m_panel->SetBusy(false);
    // If the folder cannot be entered, the frame disconnects, so nothing can be uploaded into the
    // login folder.
    if (outcome.Result != ftp::FtpOutcome::Done) {
        m_panel->Disconnect();
        emit StateChanged();
        m_dialogs.message(MessageKind::Error, caption,
                          QStringLiteral("The remote folder \"%1\" cannot be entered: %2\n\nNothing will be uploaded "
                                         "until the folder in the settings can be entered.")
                              .arg(m_settings.Folder, outcome.Message));
        return;
    }
    // The path reported after entering the folder is the target of every transfer until the next
    // disconnect.
    m_root = outcome.CurrentDir;
    m_connected = true;
    m_panel->Refresh();
    emit StateChanged();
}

void TTransferFrame1::DisconnectFromServer()
{
    m_connecting = false;
    m_connected = false;
    m_root.clear();
    m_panel->Disconnect();
    emit StateChanged();
}

void TTransferFrame1::TransferFiles()
{
    // A transfer needs the entered folder, a finished scan and no other transfer; with no checked
    // rows it does nothing.
    if (!m_connected || m_transferring || !m_scanComplete)
        return;
    const QList<ftp::TUploadFile> files = m_model.CheckedFiles();
    if (files.isEmpty())
        return;
    m_transferring = true;
    m_panel->SetBusy(true);
    m_cancel->show();
    // The file bar is busy until the first progress; the total bar starts at 0 of the number of
    // files.
    setProgress(*m_fileBar, 0, 0);
    setProgress(*m_filesBar, 0, files.size());
    m_panel->AppendLog(QStringLiteral("Transferring %1 files from %2 to %3").arg(files.size()).arg(m_scanFolder, m_root));
    // VerifyUploads decides whether the worker checks the files after sending them.
    m_transferRequest = m_panel->Worker().TransferSite(m_scanFolder, m_root, files, m_settings.VerifyUploads);
    emit StateChanged();
}

void TTransferFrame1::CancelTransfer()
{
    // The worker ends the transfer; its outcome still arrives through transferFinished, as
    // Cancelled.
    if (m_transferring)
        m_panel->Worker().Cancel();
}

void TTransferFrame1::transferFinished(const ftp::FtpOutcome &outcome)
{
    m_transferRequest = 0;
    m_transferring = false;
    m_panel->SetBusy(false);
    m_cancel->hide();
    const ftp::TTransferReport &report = outcome.Transfer;
    // Mismatched files are marked in the list whatever the result.
    m_model.MarkMismatched(report.Mismatched);
    const QString summary = QStringLiteral("sent %1 files (%2), verified %3")
                                .arg(report.Sent)
                                .arg(sizeText(report.BytesSent))
                                .arg(report.Verified);
    // The upload time is recorded only for a complete transfer of the project that was scanned.
    // Cancelled or failed transfers leave it alone, so the same files are offered again.
    if (outcome.Result == ftp::FtpOutcome::Cancelled) {
        m_panel->AppendLog(QStringLiteral("Transfer cancelled: %1; the upload time was not recorded.").arg(summary));
    } else if (outcome.Result == ftp::FtpOutcome::Failed) {
        m_panel->AppendLog(QStringLiteral("Transfer failed: %1").arg(summary));
        m_dialogs.message(MessageKind::Error, caption,
                          outcome.Message + QStringLiteral("\n\nThe upload time was not recorded, so these files "
                                                           "will be offered again."));
    } else if (m_scanProject != m_dm.CurrentProjectId()) {
        m_panel->AppendLog(QStringLiteral("Transfer complete: %1; the project changed meanwhile, so the upload "
                                          "time was not recorded.").arg(summary));
    } else {
        // MarkUploaded runs before the rescan, so the new scan starts from the recorded time.
        m_dm.MarkUploaded(m_scanStamp);
        m_panel->AppendLog(QStringLiteral("Transfer complete: %1").arg(summary));
        // Only success resets the bars; after a failure or a cancel they show where the transfer
        // stopped.
        resetBars();
        DisconnectFromServer();
        RefreshUploadList();
    }
    emit StateChanged();
}

namespace {

// The tab around the frame: its commands, and the window's hooks.
class TUploadTab : public ITab
{
public:
    explicit TUploadTab(TabContext &context)
        : m_context(context), m_frame(new TTransferFrame1(context.dm, context.dialogs))
    {
        m_connect = context.commands.add({"ActionConnect", "Connect", "Connect to FTP server", QKeySequence(Qt::Key_F5),
                                          "network-connect", [this] { connectTriggered(); }, true});
        m_transfer = context.commands.add({"ActionTransfer", "Transfer", "Transfer files to FTP server",
                                           QKeySequence(Qt::Key_F6), "go-up", [this] { m_frame->TransferFiles(); }});
        // m_frame is the connection's context; the tab ends before the frame, so its destructor
        // removes the connection by hand.
        m_stateChanged = QObject::connect(m_frame, &TTransferFrame1::StateChanged, m_frame,
                                          [this] { m_context.updateCommands(); });
    }
    // The window's tab control keeps the frame a little longer than the tab.
    ~TUploadTab() override { QObject::disconnect(m_stateChanged); }

    QWidget *widget() override { return m_frame; }
    void ProjectChanged() override { m_frame->ClearUploadList(); }
    void SiteBuilt() override { m_frame->RefreshUploadList(); }

    void UpdateCommands() override
    {
        const bool transferring = m_frame->Transferring();
        // A new connect waits for the panel; a disconnect queues behind what it does.
        m_connect->setEnabled(!transferring && !m_frame->Connecting()
                              && (m_frame->Connected() || !m_frame->Panel().Busy()));
        m_connect->setChecked(m_frame->Connected());
        m_connect->setText(m_frame->Connected() ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
        // The frame also needs at least one checked row before it starts.
        m_transfer->setEnabled(m_frame->Connected() && m_frame->ScanComplete() && m_frame->RowCount() > 0
                               && !transferring);
        // m_locked records that the lock was applied, so one more pass after the transfer enables
        // the projects page again.
        if (!transferring && !m_locked)
            return;
        // A transfer keeps the folder and project it started with: no build, and no way to
        // another current project while it runs. The owners of these commands set them again
        // at every update, so a finished transfer has nothing to restore but the page.
        QWidget *projects = m_frame->window()->findChild<QWidget *>(QStringLiteral("WebProjects"));
        if (projects)
            projects->setEnabled(!transferring);
        m_locked = transferring;
        if (!transferring)
            return;
        std::vector<const char *> off{"actBuild", "actPreview", "ActOpenOutputFolder", "ActionAddWebProject"};
        const QTabWidget *tabs = tabControl();
        // The record commands join the list only while the projects page is the current page.
        if (projects && tabs && tabs->currentWidget() == projects)
            off.insert(off.end(), {"DataSetFirst2", "DataSetPrior2", "DataSetNext2", "DataSetLast2", "DataSetInsert2",
                                   "DataSetDelete2", "DataSetEdit2", "DataSetPost2", "DataSetCancel2",
                                   "DataSetRefresh2", "ActionQuickSearch"});
        for (const char *id : off) {
            // An id that is not registered is skipped.
            if (QAction *action = m_context.commands.find(id))
                action->setEnabled(false);
        }
    }

private:
    // The window's tab control: the frame's page sits in its stack.
    QTabWidget *tabControl() const
    {
        QWidget *stack = m_frame->parentWidget();
        // The page sits in the tab control's stack, so the tab control is the page's grandparent;
        // before the page is placed, the result is nullptr.
        return stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    }

    void connectTriggered()
    {
        // The check mark follows the connection, not the attempt.
        const bool connect = m_connect->isChecked();
        m_connect->setChecked(m_frame->Connected());
        if (connect) {
            // The Upload page is brought forward so that the panel can be seen while it connects.
            if (auto *tabs = tabControl())
                tabs->setCurrentWidget(m_frame);
            m_frame->ConnectToServer();
        } else {
            m_frame->DisconnectFromServer();
        }
        m_context.updateCommands();
    }

    TabContext &m_context;
    TTransferFrame1 *m_frame;
    QAction *m_connect;
    QAction *m_transfer;
    QMetaObject::Connection m_stateChanged;
    bool m_locked = false;
};

}

TabDescriptor UploadTab()
{
    return {"Upload", QStringLiteral("Upload"), QStringLiteral("network-server"),
            [](TabContext &context) { return std::make_unique<TUploadTab>(context); }};
}

}
