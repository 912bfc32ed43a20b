/*
 * Builds the FTP panel: a folder combo box with history, the file list, a busy bar with progress
 * and Cancel, and a log below a splitter. All server work goes through an FtpWorker. Each request
 * id the worker returns is stored in m_pending with a handler, and finished runs that handler when
 * the reply arrives; handlers often start the next request themselves. A listing enters the list
 * in chunks across event-loop turns, and a generation counter stops stale chunks after the display
 * is cleared. updateCommands enables each command from the connection state, busy state,
 * privileges and the list's selection flags.
 */
#include "ftp/widgets/kvdriftway.h"

#include "ftp/ftptext.h"
#include "ftp/widgets/driftwaydialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace corvanta::ftp {

namespace {

// The log's starting height inside the splitter's initial 250 pixels.
constexpr int kLogPanelHeight = 96;
// Rows added to the list per turn of the event loop (about 20 ms of work).
constexpr qsizetype kRowsPerTurn = 1000;

// Caption, hint, theme icon and shortcut of each command, in TDriftwayCommand order.
struct CommandText
{
    const char *caption;
    const char *hint;
    const char *icon;
    QKeySequence key;
};

// Indexed by TDriftwayCommand value in buildMenu, together with the handlers array, so the order
// of both must follow dcOpen to dcBack.
const CommandText kCommands[] = {
    {"Open", "Open folder / download selected file", "document-open", {}},
    {"Download", "Download the selected folder", "document-save", {}},
    {"Delete", "Delete the selected file or folder", "edit-delete", QKeySequence(Qt::Key_Delete)},
    {"Rename", "Rename the selected object", "edit-rename", QKeySequence(Qt::Key_F2)},
    {"New folder", "Create a new folder on the FTP server", "folder-new", {}},
    {"Refresh", "Refresh the display", "view-refresh", QKeySequence(Qt::Key_F5)},
    {"Back", "Back to the parent folder", "go-up", {}},
};

QString typeName(FtpTransferType type)
{
    // Any type other than ASCII is reported as Binary.
    return type == FtpTransferType::ASCII ? QStringLiteral("ASCII") : QStringLiteral("Binary");
}

// The save dialog's filter: the remote name's own type first, then every file.
QString saveFilter(const QString &remoteName)
{
    // For "notes.txt" the filter is the type description, then " (*.txt);;" and then the all-files
    // entry. A name without a suffix gets only the all-files entry.
    const QString ext = QFileInfo(remoteName).suffix();
    const QString all = DriftwayText("All Files") + QStringLiteral(" (*)");
    if (ext.isEmpty())
        return all;
    return TFtpListView::TypeDescription(remoteName, false) + QStringLiteral(" (*.") + ext + QStringLiteral(");;")
        + all;
}

QStringList lines(const QString &text)
{
    // Drops the empty piece after GetSelection's trailing line break: "a\nb\n" gives ["a", "b"].
    return text.split(u'\n', Qt::SkipEmptyParts);
}

}

TKvDriftway::TKvDriftway(QWidget *parent)
    : QWidget(parent), m_worker(new FtpWorker(this)), m_ownDialogs(std::make_unique<TDriftwayDialogs>(this)),
      m_dialogs(m_ownDialogs.get())
{
    buildWidgets();
    buildMenu();
    connect(m_worker, &FtpWorker::LogLine, this, &TKvDriftway::log);
    connect(m_worker, &FtpWorker::Finished, this, &TKvDriftway::finished);
    connect(m_worker, &FtpWorker::FileProgress, this, [this](qint64 position, qint64 maximum) {
        // A range of 0 to 0 shows a busy indicator when the size is unknown. Otherwise progress is
        // shown per mille: 250 of 1000 bytes sets 250.
        m_fileBar->setRange(0, maximum > 0 ? 1000 : 0);
        if (maximum > 0)
            m_fileBar->setValue(int(position * 1000 / maximum));
        emit FileProgress(position, maximum);
    });
    connect(m_worker, &FtpWorker::FilesProgress, this, [this](qint64 position, qint64 maximum) {
        m_filesLabel->setText(DriftwayFormat("%0:s of %1:s files", {QString::number(position), QString::number(maximum)}));
        emit FilesProgress(position, maximum);
    });
    // Until a connection exists, columns are sized as for a disconnected panel.
    m_list->LayoutColumns(false, m_optionsView);
    log(logInfo, QStringLiteral("TKvDriftway ") + TDriftwaySession::FtpVersion() + QStringLiteral(" - Corvanta"));
    log(logInfo, DriftwayFormat("Using %0:s", {QStringLiteral("the Corvanta FTP core on Qt %1").arg(QT_VERSION_MAJOR)}));
    log(logInfo, QStringLiteral("FTP and FTPS (explicit TLS), active and passive mode, transfers verified by hash"));
    // m_connected is false here, so every command starts disabled.
    updateCommands();
}

TKvDriftway::~TKvDriftway()
{
    // The worker says goodbye to the server; nothing it reports may reach a half-gone panel.
    disconnect(m_worker, nullptr, this, nullptr);
    // Deleted here, in the destructor body, so the worker goes while the panel's members still
    // exist rather than later with the other children.
    delete m_worker;
}

void TKvDriftway::buildWidgets()
{
    m_dirPanel = new QWidget;
    auto *dirLayout = new QHBoxLayout(m_dirPanel);
    dirLayout->setContentsMargins(3, 3, 3, 3);
    m_dirBox = new QComboBox;
    m_dirBox->setEditable(true);
    m_dirBox->setInsertPolicy(QComboBox::NoInsert);
    m_dirBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lets eventFilter turn Return into a folder change and Up into Back.
    m_dirBox->installEventFilter(this);
    connect(m_dirBox, &QComboBox::activated, this, [this](int index) { ChangeDirectory(m_dirBox->itemText(index)); });
    dirLayout->addWidget(m_dirBox);

    auto *center = new QWidget;
    auto *centerLayout = new QVBoxLayout(center);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->setSpacing(2);
    m_list = new TFtpListView;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_list->Details()),
                                    static_cast<QAbstractItemView *>(m_list->Icons())}) {
        // Both views get the same key handling, context menu and double-click action, whichever
        // style is showing.
        view->installEventFilter(this);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { m_menu->popup(view->viewport()->mapToGlobal(at)); });
        connect(view, &QAbstractItemView::doubleClicked, this, &TKvDriftway::OpenSelection);
    }
    connect(m_list, &TFtpListView::SelectionStateChanged, this, &TKvDriftway::updateCommands);
    connect(m_list, &TFtpListView::NameEdited, this, &TKvDriftway::renameEdited);
    centerLayout->addWidget(m_list);

    m_busyBar = new QWidget;
    auto *busyLayout = new QHBoxLayout(m_busyBar);
    busyLayout->setContentsMargins(3, 0, 3, 0);
    m_fileBar = new QProgressBar;
    m_fileBar->setTextVisible(false);
    m_filesLabel = new QLabel;
    m_cancel = new QPushButton(DriftwayText("Cancel"));
    // Cancel goes straight to the worker and does not wait for the panel's handler.
    connect(m_cancel, &QPushButton::clicked, m_worker, &FtpWorker::Cancel);
    busyLayout->addWidget(m_fileBar, 1);
    busyLayout->addWidget(m_filesLabel);
    busyLayout->addWidget(m_cancel);
    // Shown by updateBusy only while a request is pending.
    m_busyBar->hide();
    centerLayout->addWidget(m_busyBar);

    m_log = new QPlainTextEdit;
    m_log->setReadOnly(true);
    m_log->setMinimumHeight(1);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(center);
    m_splitter->addWidget(m_log);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({250 - kLogPanelHeight, kLogPanelHeight});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_dirPanel);
    layout->addWidget(m_splitter, 1);
}

void TKvDriftway::buildMenu()
{
    m_menu = new QMenu(this);
    // In the same order as kCommands and the dc values, since both are indexed by the loop below.
    const std::function<void()> handlers[] = {
        [this] { OpenSelection(); },  [this] { DownloadSelection(); }, [this] { DeleteSelection(); },
        [this] { RenameSelection(); }, [this] { NewFolder(); },        [this] { Refresh(); },
        [this] { Back(); },
    };
    for (int i = dcOpen; i <= dcBack; ++i) {
        const CommandText &text = kCommands[i];
        auto *action = new QAction(QIcon::fromTheme(QString::fromLatin1(text.icon)), DriftwayText(text.caption), this);
        action->setStatusTip(DriftwayText(text.hint));
        action->setToolTip(DriftwayText(text.hint));
        // updateCommands decides the real state.
        action->setEnabled(false);
        // Shown in the menu; the list handles the keys itself, so the window's own F5 stays free.
        action->setShortcut(text.key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, handlers[i]);
        m_actions[i] = action;
    }
    m_menu->addAction(m_actions[dcOpen]);
    m_menu->addSeparator();
    m_menu->addActions({m_actions[dcDownload], m_actions[dcDelete], m_actions[dcRename], m_actions[dcNewFolder]});
    m_viewMenu = m_list->BuildViewMenu(m_menu);
    m_viewMenu->menuAction()->setStatusTip(DriftwayText("Change view style"));
    m_menu->addMenu(m_viewMenu);
    m_menu->addSeparator();
    m_orderMenu = m_list->BuildOrderMenu(m_menu);
    m_orderMenu->menuAction()->setStatusTip(DriftwayText("Change order"));
    m_menu->addMenu(m_orderMenu);
    m_menu->addSeparator();
    m_typeMenu = m_menu->addMenu(DriftwayText("Transfer type"));
    auto *types = new QActionGroup(m_typeMenu);
    m_ascii = m_typeMenu->addAction(QStringLiteral("ASCII"));
    m_binary = m_typeMenu->addAction(QStringLiteral("Binary"));
    for (QAction *type : {m_ascii, m_binary}) {
        type->setCheckable(true);
        types->addAction(type);
    }
    // Binary is checked by default; Connect resets the check from the settings.
    m_binary->setChecked(true);
    connect(m_ascii, &QAction::triggered, this, [this] { SetTransferType(FtpTransferType::ASCII); });
    connect(m_binary, &QAction::triggered, this, [this] { SetTransferType(FtpTransferType::Binary); });
    m_menu->addAction(m_actions[dcRefresh]);
    m_menu->addSeparator();
    m_menu->addAction(m_actions[dcBack]);
}

void TKvDriftway::SetDialogs(IDriftwayDialogs *dialogs)
{
    // A null pointer brings back the built-in dialogs. The panel keeps only the pointer to one
    // passed in.
    m_dialogs = dialogs ? dialogs : m_ownDialogs.get();
}

IDriftwayDialogs &TKvDriftway::dialogs()
{
    return *m_dialogs;
}

void TKvDriftway::SetFtpClientPrivileges(TFtpPrivileges privileges)
{
    m_privileges = privileges;
    updateCommands();
}

void TKvDriftway::SetFtpOptionsView(const TOptionsView &options)
{
    m_optionsView = options;
    m_dirPanel->setVisible(options.ShowRemoteDirectory);
    m_log->setVisible(options.ShowLogWindow); // the splitter's handle goes with it
    m_list->LayoutColumns(m_connected, options);
}

void TKvDriftway::SetLogLevel(TLogLevel level)
{
    m_logLevel = level;
    // The worker gets the same level, so it can filter its own lines as well.
    m_worker->SetLogLevel(level);
}

void TKvDriftway::log(TLogLevel level, const QString &text)
{
    // Only lines at or above the chosen level are shown; AppendLog shows its line whatever the
    // level.
    if (level >= m_logLevel)
        m_log->appendPlainText(text);
}

void TKvDriftway::AppendLog(const QString &line)
{
    m_log->appendPlainText(line);
}

void TKvDriftway::info(const char *pattern, const QStringList &args)
{
    log(logInfo, DriftwayFormat(pattern, args));
}

void TKvDriftway::showError(const QString &text)
{
    log(logError, text);
    if (FtpOptionsBehaviour.ShowErrorDialog)
        dialogs().ShowErrorBox(text);
}

bool TKvDriftway::confirm(const QString &text)
{
    return dialogs().Confirm(text);
}

void TKvDriftway::run(quint64 request, Handler handler)
{
    // The handler waits here, keyed by request id, until the worker reports that id finished.
    m_pending.insert(request, std::move(handler));
    updateBusy();
}

void TKvDriftway::finished(quint64 request, const FtpOutcome &outcome)
{
    // The handler sees the panel idle unless it sends what comes next; the busy look
    // changes only afterwards, so a request that follows another shows no flicker.
    if (const Handler handler = m_pending.take(request))
        handler(outcome);
    // Checked after the handler runs. Disconnect's handler already clears m_connected, so its own
    // planned disconnect is not reported as lost.
    if (m_connected && !outcome.Connected)
        lostConnection();
    updateBusy();
}

bool TKvDriftway::Busy() const
{
    // Busy while a request waits, while a listing is still filling the list, or while an outside
    // caller holds it busy.
    return !m_pending.isEmpty() || m_filling || m_heldBusy;
}

void TKvDriftway::SetBusy(bool busy)
{
    m_heldBusy = busy;
    updateBusy();
}

void TKvDriftway::updateBusy()
{
    // The bar follows pending requests only; filling the list does not show it.
    m_busyBar->setVisible(!m_pending.isEmpty());
    if (m_pending.isEmpty()) {
        m_fileBar->reset();
        m_filesLabel->clear();
    }
    const bool busy = Busy();
    // Widgets, cursor and BusyChanged change only when the busy state really changes, so
    // BusyChanged fires once per switch.
    if (busy == m_shownBusy)
        return;
    m_shownBusy = busy;
    m_list->setEnabled(!busy);
    m_dirBox->setEnabled(!busy);
    if (busy)
        m_list->setCursor(Qt::WaitCursor);
    else
        m_list->unsetCursor();
    updateCommands();
    emit BusyChanged(busy);
}

void TKvDriftway::updateCommands()
{
    const bool ready = m_connected && !Busy();
    const TFtpListView &list = *m_list;
    const auto allows = [this](TFtpPrivilege privilege) { return m_privileges.testFlag(privilege); };
    // Opening the parent row goes up, as a double click on it is expected to.
    const bool parentOnly = list.SingleSelection && !list.NoParentSelected;
    const bool opensFolder = list.DirSelected || parentOnly;
    // In dc order: Open, Download, Delete, Rename, New folder, Refresh (always allowed when ready)
    // and Back (allowed except at "/").
    const bool enabled[] = {
        opensFolder || (list.FileSelected && allows(cpAllowDownload)),
        allows(cpAllowDownload) && list.HasSelection && list.MultiTransfer,
        allows(cpAllowDelete) && list.HasSelection && list.NoParentSelected,
        allows(cpAllowRename) && list.RenameAllowed,
        allows(cpAllowNewFolder),
        true,
        m_currentDir != u"/",
    };
    for (int i = dcOpen; i <= dcBack; ++i)
        m_actions[i]->setEnabled(ready && enabled[i]);
    // The first command reads Open for folders and the parent row, and Get File for a single file.
    m_actions[dcOpen]->setText(DriftwayText(opensFolder ? "Open" : "Get File"));
    m_viewMenu->setEnabled(ready);
    m_orderMenu->setEnabled(ready);
    m_typeMenu->setEnabled(ready);
    m_typeMenu->menuAction()->setVisible(allows(cpSwitchTransferType));
    // Drops are taken only after a listing has completed, so an upload always has a listed folder
    // to go into.
    setAcceptDrops(ready && m_listedOnce && allows(cpAllowUpload));
}

void TKvDriftway::Connect(const FtpConnectSettings &settings)
{
    // A busy panel refuses at once through ConnectFinished rather than queueing the request.
    if (Busy()) {
        emit ConnectFinished(false, DriftwayText("The FTP panel is busy."), {});
        return;
    }
    if (m_connected) {
        m_connected = false;
        // Connecting again over a live connection empties the display first.
        clearDisplay();
    }
    m_transferType = settings.TransferType;
    (m_transferType == FtpTransferType::ASCII ? m_ascii : m_binary)->setChecked(true);
    // The connect outcome also carries the first listing, which showListing fills in.
    run(m_worker->Connect(settings), [this](const FtpOutcome &outcome) {
        m_connected = outcome.Connected;
        if (!m_connected) {
            updateCommands();
            // On failure the refused certificate, if any, is passed on so the caller can decide
            // about it.
            emit ConnectFinished(false, outcome.Message, outcome.RefusedCertificate);
            return;
        }
        m_currentDir = outcome.CurrentDir;
        startListing();
        // ConnectFinished(true) fires only after the rows are all in, or after the listing failed.
        showListing(outcome, [this, outcome] { emit ConnectFinished(true, outcome.Message, outcome.RefusedCertificate); });
    });
}

void TKvDriftway::Disconnect()
{
    // A pending request, such as a connect still under way, is reason enough to disconnect.
    if (!m_connected && m_pending.isEmpty())
        return;
    run(m_worker->Disconnect(), [this](const FtpOutcome &) {
        m_connected = false;
        clearDisplay();
        emit Disconnected();
    });
}

void TKvDriftway::lostConnection()
{
    m_connected = false;
    clearDisplay();
    log(logError, DriftwayText("The connection to the server was lost."));
    emit Disconnected();
}

void TKvDriftway::clearDisplay()
{
    // Stops any listing still filling in, so no more rows arrive after the clear.
    stopFilling();
    m_list->Clear();
    m_list->SetFileCount(0);
    m_list->SetDirCount(0);
    m_list->SetTotalBytes(0);
    m_list->LayoutColumns(false, m_optionsView);
    m_dirBox->clear();
    m_currentDir.clear();
    m_listedOnce = false;
    updateCommands();
}

void TKvDriftway::Refresh()
{
    if (m_connected && !Busy())
        listCurrentDir();
}

void TKvDriftway::listCurrentDir(std::function<void()> then)
{
    startListing();
    // then is called by showListing once the rows are in, or at once if the listing failed.
    run(m_worker->List(), [this, then = std::move(then)](const FtpOutcome &outcome) { showListing(outcome, then); });
}

void TKvDriftway::startListing()
{
    stopFilling();
    m_list->Clear();
    m_list->SetFileCount(0);
    m_list->SetDirCount(0);
    m_list->SetTotalBytes(0);
    // Laid out as connected before the rows arrive; fillRows lays out again once they are all in.
    m_list->LayoutColumns(true, m_optionsView);
    info("Transferring data for %0:s", {m_currentDir});
}

void TKvDriftway::showListing(const FtpOutcome &outcome, std::function<void()> then)
{
    if (outcome.Result != FtpOutcome::Done) {
        showError(DriftwayFormat("Could not list %0:s: %1:s", {m_currentDir, outcome.Message}));
        emit Changed();
        // then still runs after a failed listing, which leaves the list empty.
        if (then)
            then();
        return;
    }
    m_currentDir = outcome.CurrentDir;
    m_dirBox->setEditText(m_currentDir);
    // Each folder enters the history once; "/Pub" and "/pub" count as different entries.
    if (m_dirBox->findText(m_currentDir, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_dirBox->addItem(m_currentDir);
    // Every folder but the root gets a ".." row at the top.
    if (m_currentDir != u"/")
        m_list->AddParentEntry();
    m_filling = true;
    m_fillEntries = outcome.Entries;
    m_fillAt = 0;
    m_afterFill = std::move(then);
    // The first chunk goes in straight away; any rest follows over later turns.
    fillRows(m_fillGeneration);
}

void TKvDriftway::fillRows(quint64 generation)
{
    if (generation != m_fillGeneration)
        return; // the display was cleared meanwhile
    // A large folder goes in over several turns of the event loop, so the window stays live.
    const qsizetype end = qMin(m_fillAt + kRowsPerTurn, m_fillEntries.size());
    for (; m_fillAt < end; ++m_fillAt)
        m_list->AddEntry(m_fillEntries.at(m_fillAt));
    if (m_fillAt < m_fillEntries.size()) {
        // With this as the context object, a queued chunk is dropped if the panel is destroyed;
        // the generation check covers a clear in between.
        QTimer::singleShot(0, this, [this, generation] { fillRows(generation); });
        return;
    }
    m_filling = false;
    m_fillEntries.clear();
    m_list->LayoutColumns(true, m_optionsView);
    info("Transfer completed (%0:s bytes in %1:s files and %2:s directories)",
         {QLocale().toString(m_list->TotalBytes()), QString::number(m_list->FileCount()),
          QString::number(m_list->DirCount())});
    m_listedOnce = true;
    emit Changed();
    // Taken out before the call, because then may start a new listing that sets m_afterFill again.
    if (const std::function<void()> then = std::exchange(m_afterFill, {}))
        then();
    // m_filling is now false, so the panel can leave its busy look.
    updateBusy();
    updateCommands();
}

void TKvDriftway::stopFilling()
{
    // Bumping the generation makes any chunk already queued return without touching the list.
    ++m_fillGeneration;
    m_filling = false;
    m_fillEntries.clear();
    m_afterFill = {};
}

QStringList TKvDriftway::FtpHistory() const
{
    QStringList items;
    for (int i = 0; i < m_dirBox->count(); ++i)
        items << m_dirBox->itemText(i);
    return items;
}

void TKvDriftway::ChangeDirectory(const QString &dir)
{
    if (!m_connected || Busy())
        return;
    run(m_worker->ChangeDir(dir), [this, dir](const FtpOutcome &outcome) {
        if (outcome.Result != FtpOutcome::Done) {
            showError(DriftwayFormat("Could not change to directory %0:s", {dir}));
            // Puts the combo box text back to the folder the panel is actually in.
            m_dirBox->setEditText(m_currentDir);
            return;
        }
        m_currentDir = outcome.CurrentDir;
        // AfterChangeDir is emitted once the new folder's rows are all in.
        listCurrentDir([this] { emit AfterChangeDir(); });
    });
}

void TKvDriftway::Back()
{
    // The enabled state of Back already covers connected, idle and not at root.
    if (m_actions[dcBack]->isEnabled())
        ChangeDirectory(QStringLiteral(".."));
}

void TKvDriftway::OpenSelection()
{
    const QList<int> rows = m_list->SelectedRows();
    if (!m_actions[dcOpen]->isEnabled() || rows.size() != 1)
        return;
    const TExtraFileData row = m_list->RowData(rows.first());
    if (row.IsDirectory)
        ChangeDirectory(row.Name);
    else
        openFile(row);
}

void TKvDriftway::openFile(const TExtraFileData &row)
{
    const QString local = dialogs().SaveFileName(row.Name, saveFilter(row.Name));
    if (local.isEmpty())
        return;
    const bool replacing = QFileInfo::exists(local);
    // The save dialog does not ask about overwriting, so the question is asked here.
    if (replacing && !confirm(DriftwayFormat("Local file \"%0:s\" already exists, overwrite?", {local})))
        return;
    // An existing file is replaced only by a complete download, so the download goes to a
    // fresh name beside it first.
    QString target = local;
    if (replacing) {
        const QFileInfo info(local);
        // A hidden name beside the target, ".name.XXXXXX", keeps the download in the same folder
        // as the file it will replace.
        QTemporaryFile part(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
        if (!part.open()) {
            showError(DriftwayFormat("Could not write to folder \"%0:s\" (%1:s)", {info.absolutePath(), part.errorString()}));
            return;
        }
        target = part.fileName();
    } // the reserved name is free again here, for the download to create
    // A size is passed only when the listing gave a positive one; otherwise -1.
    run(m_worker->Get(row.Name, target, row.Size > 0 ? row.Size : -1),
        [this, row, local, target](const FtpOutcome &outcome) {
            if (outcome.Result == FtpOutcome::Done)
                finishOpen(row.Name, target, local);
            else if (target != local)
                QFile::remove(target);
            // Emitted whether or not the download succeeded.
            emit DownloadComplete();
        });
}

void TKvDriftway::finishOpen(const QString &remoteName, const QString &downloaded, const QString &local)
{
    // rename() replaces the old file in one step: there is never a moment without either.
    if (downloaded != local && ::rename(QFile::encodeName(downloaded).constData(), QFile::encodeName(local).constData()) != 0) {
        // errno is read at once, before other calls can change it.
        const int error = errno;
        // The old file stays as it was and the finished download is thrown away.
        QFile::remove(downloaded);
        log(logError, DriftwayFormat("Could not delete file \"%0:s\" (Error %1:s)", {local, QString::number(error)}));
        return;
    }
    // The size is read from the file now in place at the local name.
    info("File download complete for \"%0:s\" (%1:s bytes)", {remoteName, QString::number(QFileInfo(local).size())});
}

void TKvDriftway::selectedNames(QStringList &dirs, QStringList &files, qint64 &selectedKB) const
{
    QString dirNames;
    QString fileNames;
    m_list->GetSelection(dirNames, fileNames, selectedKB);
    dirs = lines(dirNames);
    files = lines(fileNames);
}

void TKvDriftway::DownloadSelection()
{
    if (!m_actions[dcDownload]->isEnabled())
        return;
    QStringList dirs;
    QStringList files;
    qint64 selectedKB = 0;
    selectedNames(dirs, files, selectedKB);
    const QString localDir = dialogs().ChooseFolder(DriftwayText("Choose"));
    if (localDir.isEmpty())
        return;
    // Two requests run in a row: Collect walks the selection on the server, and Download starts
    // from the handler only after the user confirms the totals.
    run(m_worker->Collect(dirs, files, selectedKB), [this, localDir](const FtpOutcome &collected) {
        if (collected.Result != FtpOutcome::Done) {
            showError(collected.Message);
            return;
        }
        // The collected tree is passed on to the Download request as it is.
        const TFtpFileCollector &found = *collected.Collected;
        if (!confirm(DriftwayFormat("Download %0:s KB in %1:s files and %2:s directories?",
                                    {QString::number(found.GetTotalSize()),
                                     QString::number(found.GetRemoteFiles().size()),
                                     QString::number(found.GetRemoteDirs().size())})))
            return;
        run(m_worker->Download(collected.Collected, localDir), [this](const FtpOutcome &outcome) {
            // Only a failure is shown; any other result that is not Done passes silently.
            if (outcome.Result == FtpOutcome::Failed)
                showError(outcome.Message);
            emit DownloadComplete();
        });
    });
}

void TKvDriftway::DeleteSelection()
{
    if (!m_actions[dcDelete]->isEnabled())
        return;
    QStringList dirs;
    QStringList files;
    qint64 selectedKB = 0;
    selectedNames(dirs, files, selectedKB);
    // No size is passed when collecting for delete.
    run(m_worker->Collect(dirs, files), [this](const FtpOutcome &collected) {
        if (collected.Result != FtpOutcome::Done) {
            showError(collected.Message);
            return;
        }
        const TFtpFileCollector &found = *collected.Collected;
        if (!confirm(DriftwayFormat("Delete %0:s files and %1:s directories?",
                                    {QString::number(found.GetRemoteFiles().size()),
                                     QString::number(found.GetRemoteDirs().size())})))
            return;
        run(m_worker->DeleteTree(collected.Collected), [this](const FtpOutcome &outcome) {
            if (outcome.Result == FtpOutcome::Failed)
                showError(outcome.Message);
            // The folder is listed again even after a failure, since part of the selection may
            // already be gone.
            listCurrentDir();
        });
    });
}

void TKvDriftway::RenameSelection()
{
    const QList<int> rows = m_list->SelectedRows();
    // Only the in-place edit starts here; the server call is made from renameEdited.
    if (m_actions[dcRename]->isEnabled() && rows.size() == 1)
        m_list->EditName(rows.first());
}

void TKvDriftway::renameEdited(int row, const QString &oldName, const QString &newName)
{
    // Whitespace-only names are ignored, and the row keeps its old text because itemChanged
    // already put it back.
    if (!m_privileges.testFlag(cpAllowRename) || !m_connected || Busy() || newName.trimmed().isEmpty())
        return;
    // A persistent index stays valid while the row exists. If the list is cleared before the
    // reply, the row is left alone.
    const QPersistentModelIndex index = m_list->Model()->index(row, 0);
    run(m_worker->Rename(oldName, newName), [this, index, oldName, newName](const FtpOutcome &outcome) {
        if (outcome.Result != FtpOutcome::Done)
            showError(DriftwayFormat("Could not rename \"%0:s\" (Error %1:s)", {oldName, outcome.Message}));
        else if (index.isValid())
            m_list->RenameRow(index.row(), newName);
    });
}

void TKvDriftway::NewFolder()
{
    if (!m_actions[dcNewFolder]->isEnabled())
        return;
    QString name;
    // InputQuery returns false on Cancel, and an empty name is ignored by MakeDirectory.
    if (dialogs().InputQuery(DriftwayText("New folder"), DriftwayText("Folder name:"), name, false))
        MakeDirectory(name);
}

void TKvDriftway::MakeDirectory(const QString &name)
{
    if (!m_connected) {
        showError(DriftwayText("No connection to host."));
        return;
    }
    if (Busy() || name.trimmed().isEmpty())
        return;
    run(m_worker->MakeDir(name), [this](const FtpOutcome &outcome) {
        // The list is refreshed only when the folder was created; a failure adds no listing.
        if (outcome.Result == FtpOutcome::Done)
            listCurrentDir();
    });
}

void TKvDriftway::SetTransferType(FtpTransferType type)
{
    if (m_connected && !Busy() && type != m_transferType) {
        // Set before the server answers, so a failed switch still leaves this type recorded.
        m_transferType = type;
        run(m_worker->SetTransferType(type), [this, type](const FtpOutcome &outcome) {
            if (outcome.Result == FtpOutcome::Done)
                info("Transfer type set to %0:s", {typeName(type)});
        });
    }
    (m_transferType == FtpTransferType::ASCII ? m_ascii : m_binary)->setChecked(true);
}

void TKvDriftway::UploadFiles(const QStringList &localPaths)
{
    if (!m_connected || Busy() || localPaths.isEmpty())
        return;
    window()->raise();
    window()->activateWindow();
    run(m_worker->Upload(localPaths), [this](const FtpOutcome &outcome) {
        if (outcome.Result == FtpOutcome::Failed)
            showError(outcome.Message);
        // The folder is listed again whatever the result; UploadComplete fires after the rows are
        // in.
        listCurrentDir([this] { emit UploadComplete(); });
    });
}

void TKvDriftway::dragEnterEvent(QDragEnterEvent *event)
{
    // Anything is let in, so that a drop of something else can be refused with a reason.
    if (acceptDrops())
        event->acceptProposedAction();
}

void TKvDriftway::dropEvent(QDropEvent *event)
{
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->hasUrls() ? event->mimeData()->urls() : QList<QUrl>();
    // Only URLs that name existing local files or folders are kept, in cleaned form.
    for (const QUrl &url : urls)
        if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
            paths << QDir::cleanPath(url.toLocalFile());
    // If any URL is not local, the whole drop is refused, even if others were.
    if (paths.isEmpty() || paths.size() != urls.size()) {
        event->ignore();
        const QString text = DriftwayText("Only files and folders of this computer can be dropped here.");
        log(logError, text);
        dialogs().ShowErrorBox(text);
        return;
    }
    event->acceptProposedAction();
    UploadFiles(paths);
}

bool TKvDriftway::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses and shortcut overrides are looked at; other events go on as usual.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool handled = watched == m_dirBox ? handleDirectoryKey(key) : handleListKey(key);
    if (!handled)
        return QWidget::eventFilter(watched, event);
    // Claimed before the window's shortcuts see it, then handled when it arrives as a key.
    event->accept();
    // An accepted ShortcutOverride returns false, so Qt then delivers the KeyPress. The KeyPress
    // returns true, so the view never sees it.
    return event->type() == QEvent::KeyPress;
}

bool TKvDriftway::handleListKey(QKeyEvent *key)
{
    // Keys with any modifier, such as Shift+Delete, pass through to the view.
    if (!m_connected || key->modifiers() != Qt::NoModifier)
        return false;
    // Both event types are claimed, but the command runs only on the press.
    const bool press = key->type() == QEvent::KeyPress;
    switch (key->key()) {
    case Qt::Key_F5:
        if (press)
            Refresh();
        return true;
    case Qt::Key_F2:
        if (press)
            RenameSelection();
        return true;
    case Qt::Key_Delete:
        if (press)
            DeleteSelection();
        return true;
    default:
        return false;
    }
}

bool TKvDriftway::handleDirectoryKey(QKeyEvent *key)
{
    // Only presses are handled here, so no shortcut override is claimed for the combo box.
    if (!m_connected || key->type() != QEvent::KeyPress)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChangeDirectory(m_dirBox->currentText());
        return true;
    case Qt::Key_Up:
        // Up in the combo box goes to the parent folder instead of stepping through the history.
        Back();
        return true;
    default:
        return false;
    }
}

}
