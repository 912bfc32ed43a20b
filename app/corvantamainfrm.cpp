/*
 * Builds the main window: a header strip over a tab control whose pages come from the given
 * descriptors, a menu bar built from the shared command list, an alert area and a build bar in the
 * status bar. An event filter on the whole application re-arms a zero-time timer, so the idle pass
 * runs after pending events. That pass gives every tab its idle work and, when the data module's
 * current project changes, tells the tabs, shows the tab control and sets the window title.
 * UpdateCommands sets the window's own commands and then asks each tab for its own; it runs again
 * on focus, project, build and update-check changes. Site builds run through SiteBuild, which
 * reports progress and outcome by signals; backup, restore, settings and help go through IDialogs.
 */
#include "corvantamainfrm.h"

#include "aboutfrm.h"
#include "alert.h"
#include "commands.h"
#include "configfrm.h"
#include "db/corvantadm.h"
#include "dialogs.h"
#include "dontshowagain.h"
#include "headerstrip.h"
#include "settings.h"
#include "tipofday.h"
#include "updatecheck.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

const QString programName = QStringLiteral("Corvanta");
const QUrl homePage(QStringLiteral("https://www.tessivon.com/corvanta/"));
const QString defaultUpdateUrl = QStringLiteral("https://www.tessivon.com/corvanta/version.txt");
const QString supportMail = QStringLiteral("mailto:support@tessivon.com?subject=Corvanta%202.0");
// Client area used when no saved geometry can be restored.
constexpr QSize initialClientSize(888, 629);

}

TMainForm::TMainForm(db::TDataMod &dm, IDialogs &dialogs, const std::vector<TabDescriptor> &tabs, QWidget *parent)
    : QMainWindow(parent),
      m_dm(dm),
      m_dialogs(dialogs),
      m_commands(new Commands(this)),
      m_header(new HeaderStrip(this)),
      m_tabs(new QTabWidget(this)),
      m_alerts(nullptr),
      m_buildBar(new QWidget(this)),
      m_buildStage(new QLabel(m_buildBar)),
      m_buildProgress(new QProgressBar(m_buildBar)),
      m_cancelBuild(new QPushButton(QStringLiteral("Cancel"), m_buildBar)),
      m_updateChecker(new UpdateChecker(this)),
      m_siteBuild(new SiteBuild(this))
{
    setObjectName(QStringLiteral("MainForm"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_tabs, 1);
    setCentralWidget(central);
    // The alert area is a child of the central widget but is not placed in its layout.
    m_alerts = new AlertArea(central);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setIconSize(QSize(24, 24));
    createBuildBar();

    // The window's commands must exist before the context is built, and the context before the
    // tabs, which receive it at creation. Menus are built after the tabs so they include the
    // commands the tabs register.
    FormCreate();
    registerCommands();
    m_context = std::make_unique<TabContext>(TabContext{
        m_dm, m_dialogs, *m_commands, [this](const QString &message, const QString &header) { ShowAlert(message, header); },
        [this] { UpdateCommands(); }});
    createTabs(tabs);
    m_commands->buildMenus(*menuBar());
    restorePlacement();

    connect(m_updateChecker, &UpdateChecker::finished, this, [this](const QString &answer) {
        UpdateCommands();
        m_dialogs.message(MessageKind::Information, QStringLiteral("Check for updates"), answer);
    });
    // The connection is kept so the destructor can cut it.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommands(); });

    // The idle pass runs once the event queue has been worked off: any event re-arms a
    // zero-time single shot, which fires after the events already queued.
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &TMainForm::ApplicationEvents1Idle);
    // Filters the events of every object in the application, not only this window's.
    qApp->installEventFilter(this);
    // Started once so the first idle pass runs right after construction without waiting for an
    // event.
    m_idle.start();
    UpdateCommands();
}

TMainForm::~TMainForm()
{
    // Stops the filter from re-arming the idle timer during teardown.
    qApp->removeEventFilter(this);
    // QWidget's destructor still moves the focus, after the members are gone.
    disconnect(m_focusConnection);
    // A running build has its own attachment: it stops at its next file and is waited for.
    delete m_siteBuild;
    m_tabPages.clear(); // before their pages, which the tab control owns
}

void TMainForm::FormCreate()
{
    // The tab control stays hidden until the first idle pass sees a project change.
    setWindowTitle(programName);
    m_tabs->hide();
}

void TMainForm::registerCommands()
{
    // Maps a command to a slot name that is invoked on whatever widget has focus when the command
    // runs.
    auto edit = [this](const char *method) { return [this, method] { editCommand(method); }; };
    m_commands->add({
        {"actQuit", "Quit", "Close the application", QKeySequence(Qt::CTRL | Qt::Key_Q), "application-exit",
         [this] { close(); }},
        {"EditCopy1", "&Copy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "edit-copy", edit("copy")},
        {"EditCut1", "Cu&t", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), "edit-cut", edit("cut")},
        {"EditPaste1", "&Paste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "edit-paste", edit("paste")},
        {"actBuild", "Build", "Build project", QKeySequence(Qt::CTRL | Qt::Key_F9), "system-run",
         [this] { BuildSite(false); }},
        {"actPreview", "Preview", "Build and Preview|Build the project and show it in the web browser|1",
         QKeySequence(Qt::Key_F9), "web-browser", [this] { BuildSite(true); }},
        {"ActOpenOutputFolder", "Open output folder", "", {}, "folder-open", [this] { ActOpenOutputFolderExecute(); }},
        {"actSettings", "Settings...", "Settings...", QKeySequence(Qt::CTRL | Qt::Key_T), "preferences-system",
         [this] { actSettingsExecute(); }},
        {"ActionDBFolder", "Open database folder", "", {}, "folder", [this] { ActionDBFolderExecute(); }},
        {"ActionBackup", "Backup database ...", "", {}, "", [this] { ActionBackupExecute(); }},
        {"ActionRestore", "Restore database ...", "", {}, "", [this] { ActionRestoreExecute(); }},
        {"Mail", "Send mail to Tessivon", "Send e-mail", {}, "mail-send", [this] { openAddress(QUrl(supportMail)); }},
        {"actHome", "Visit Corvanta home page", "Visit Tessivon home page", {}, "go-home",
         [this] { openAddress(homePage); }},
        {"ActionCheckForUpdates", "Check for updates", "", {}, "system-software-update",
         [this] { ActionCheckForUpdatesExecute(); }},
        {"ActionAbout", "About Corvanta ...", "Display application informations", {}, "help-about",
         [this] { ActionAboutExecute(); }},
    });
}

void TMainForm::createTabs(const std::vector<TabDescriptor> &tabs)
{
    // One page per descriptor, in descriptor order. Its object name is set from the descriptor so
    // FormShow and BuildSite can find pages by name; m_tabPages owns the ITab objects.
    for (const TabDescriptor &descriptor : tabs) {
        std::unique_ptr<ITab> tab = descriptor.create(*m_context);
        QWidget *page = tab->widget();
        page->setObjectName(QString::fromLatin1(descriptor.objectName));
        m_tabs->addTab(page, ThemedIcon(descriptor.icon), descriptor.caption);
        m_tabPages.push_back(std::move(tab));
    }
}

void TMainForm::restorePlacement()
{
    const QSettings settings;
    // Saved geometry wins when it can be restored.
    if (restoreGeometry(settings.value(keys::MainFormGeometry).toByteArray()))
        return;
    // Otherwise the client size is enlarged by the menu and status bar heights; a 30 pixel menu
    // bar and a 22 pixel status bar give 888 by 681.
    const int chrome = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    resize(initialClientSize.width(), initialClientSize.height() + chrome);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show; showing the window again after it was hidden or
    // minimised does nothing more.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TMainForm::FormShow()
{
    // Selects the WebPages tab if one exists; if several pages carry that name, the last one wins.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->objectName() == QLatin1String("WebPages"))
            m_tabs->setCurrentIndex(i);
    }
    // Tips default to on. The zero timer opens them after this show event has been handled.
    if (QSettings().value(keys::ShowTipsOnStartup, true).toBool())
        QTimer::singleShot(0, this, &TMainForm::showTips);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Stops at the first tab that cancels its save question. Geometry is saved only when the
    // window really closes.
    for (const auto &tab : m_tabPages) {
        if (!tab->MaybeSave()) {
            event->ignore();
            return;
        }
    }
    QSettings().setValue(keys::MainFormGeometry, saveGeometry());
    QMainWindow::closeEvent(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Any event, except one for the idle timer itself, starts the timer if it is not already
    // pending, so its own firing does not re-arm it. The event is always passed on to the base
    // class.
    if (watched != &m_idle && !m_idle.isActive())
        m_idle.start();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ApplicationEvents1Idle()
{
    // Tabs get their idle work on every pass, before the project check.
    for (const auto &tab : m_tabPages)
        tab->Idle();
    // A project being inserted becomes the one shown only once it is saved.
    if (m_dm.CdsProject.State() == db::TCacheState::Inserting || m_dm.CurrentProjectId() == m_projectId)
        return;
    // The id is stored before the tabs are told, so a change is handled once.
    m_projectId = m_dm.CurrentProjectId();
    for (const auto &tab : m_tabPages)
        tab->ProjectChanged();
    // The first change shows the tab control that FormCreate hid.
    m_tabs->show();
    setWindowTitle(m_dm.CurrentProjectName() + QStringLiteral(" - ") + programName);
    UpdateCommands();
}

void TMainForm::UpdateCommands()
{
    // Only ids above zero count as a project. Build, preview and opening the output folder also
    // wait while a build is running.
    const bool hasProject = m_projectId > 0;
    const bool idleBuild = !m_building;
    const QWidget *focus = QApplication::focusWidget();
    // Copy, cut and paste follow the focus alone: any line, rich text or plain text editor,
    // whether read-only or not.
    const bool editFocused = qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QTextEdit *>(focus)
        || qobject_cast<const QPlainTextEdit *>(focus);

    for (const char *id : {"actBuild", "actPreview", "ActOpenOutputFolder"})
        (*m_commands)[id]->setEnabled(hasProject && idleBuild);
    for (const char *id : {"EditCopy1", "EditCut1", "EditPaste1"})
        (*m_commands)[id]->setEnabled(editFocused);
    (*m_commands)["ActionCheckForUpdates"]->setEnabled(!m_updateChecker->running());
    // Each tab then sets its own commands, after the window's.
    for (const auto &tab : m_tabPages)
        tab->UpdateCommands();
}

void TMainForm::ShowAlert(const QString &message, const QString &header)
{
    m_alerts->ShowAlert(message, header);
}

void TMainForm::BringToFront()
{
    // A minimised window is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    // Where the platform does not let a program raise itself (Wayland), ask for attention.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QApplication::alert(this);
}

void TMainForm::editCommand(const char *method)
{
    // Calls copy, cut or paste by name through the meta-object system. If the focus widget has no
    // such slot, invokeMethod returns false and nothing happens.
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, method);
}

void TMainForm::BuildSite(bool launch, std::function<void()> whenBuilt)
{
    // A request during a build is ignored, along with its whenBuilt callback.
    if (m_building)
        return;
    // Every tab settles its unsaved record first; a cancel stops the build before any state
    // changes.
    for (const auto &tab : m_tabPages) {
        if (!tab->MaybeSave())
            return;
    }
    // Switches to the Upload page if one exists.
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->objectName() == QLatin1String("Upload"))
            m_tabs->setCurrentIndex(i);
    }
    m_building = true;
    m_launchAfterBuild = launch;
    // The callback is kept until buildFinished, which runs it only after a successful build.
    m_whenBuilt = std::move(whenBuilt);
    m_cancelBuild->setEnabled(true);
    showBuildProgress(0);
    m_buildBar->show();
    UpdateCommands();
    // The build gets the database file name, project id and output folder as they are now; later
    // edits do not reach it.
    m_siteBuild->start(m_dm.IBDBCorvanta.databaseName(), m_dm.CurrentProjectId(), m_dm.OutputFolder());
}

void TMainForm::createBuildBar()
{
    auto *layout = new QHBoxLayout(m_buildBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_buildStage);
    layout->addWidget(m_buildProgress);
    layout->addWidget(m_cancelBuild);
    m_buildStage->setObjectName(QStringLiteral("buildStage"));
    m_buildProgress->setObjectName(QStringLiteral("buildProgress"));
    // The bar counts stages from 0 to BuildStageCount and shows them as done / total.
    m_buildProgress->setRange(0, BuildStageCount);
    m_buildProgress->setFormat(QStringLiteral("%v / %m"));
    m_buildProgress->setMaximumWidth(120);
    m_cancelBuild->setObjectName(QStringLiteral("cancelBuild"));
    m_cancelBuild->setToolTip(QStringLiteral("Stop the build; every file it wrote stays whole"));
    statusBar()->addPermanentWidget(m_buildBar);
    m_buildBar->hide();
    connect(m_siteBuild, &SiteBuild::progress, this, &TMainForm::showBuildProgress);
    connect(m_siteBuild, &SiteBuild::finished, this, &TMainForm::buildFinished);
    // Cancel disables itself and changes the caption at once. The outcome still arrives through
    // finished.
    connect(m_cancelBuild, &QPushButton::clicked, this, [this] {
        m_cancelBuild->setEnabled(false);
        m_buildStage->setText(QStringLiteral("Cancelling the build ..."));
        m_siteBuild->cancel();
    });
}

void TMainForm::showBuildProgress(int done)
{
    // The stage name is updated only for stages below the count and only while no cancel was
    // pressed, so the cancelling caption stays. The bar value is always updated.
    if (done < BuildStageCount && m_cancelBuild->isEnabled())
        m_buildStage->setText(QStringLiteral("Building %1: %2 ...").arg(m_dm.CurrentProjectName(), BuildStageName(done)));
    m_buildProgress->setValue(done);
}

void TMainForm::buildFinished(const BuildOutcome &outcome)
{
    m_building = false;
    m_buildBar->hide();
    // Taken out first, so the callback is cleared whatever the outcome and cannot run twice.
    const std::function<void()> whenBuilt = std::exchange(m_whenBuilt, {});
    UpdateCommands();
    // Cancel and error end here: no tab is told and no browser opens.
    if (outcome.cancelled) {
        ShowAlert(QStringLiteral("Build cancelled"), windowTitle());
        return;
    }
    if (!outcome.error.isEmpty()) {
        m_dialogs.message(MessageKind::Error, windowTitle(), outcome.error);
        return;
    }
    // Tabs learn of the build only when it succeeded.
    for (const auto &tab : m_tabPages)
        tab->SiteBuilt();
    ShowAlert(QStringLiteral("Build complete"), windowTitle());
    // Parts that could not be read are reported after the success alert, one error per line.
    if (!outcome.report.LoadErrors.isEmpty()) {
        m_dialogs.message(MessageKind::Warning, windowTitle(),
                          QStringLiteral("Build complete, but parts of the project could not be read, so the "
                                         "site is incomplete:\n\n")
                              + outcome.report.LoadErrors.join(u'\n'));
    }
    if (m_launchAfterBuild) {
        ShowAlert(QStringLiteral("Launching web browser for index.html..."), windowTitle());
        // Opens index.html from the output folder in this build's report.
        openLocal(outcome.report.OutputFolder + QStringLiteral("index.html"));
    }
    // For example, opening the output folder after it had to be built first.
    if (whenBuilt)
        whenBuilt();
}

void TMainForm::openLocal(const QString &path)
{
    // The path is turned into a file URL; a failure to open it becomes a warning.
    if (!m_dialogs.openUrl(QUrl::fromLocalFile(path)))
        m_dialogs.message(MessageKind::Warning, windowTitle(),
                          QStringLiteral("Could not open %1: the desktop has no program for it.").arg(path));
}

void TMainForm::openAddress(const QUrl &url)
{
    if (!m_dialogs.openUrl(url))
        m_dialogs.message(MessageKind::Warning, windowTitle(),
                          QStringLiteral("Could not open %1: the desktop has no program for it.").arg(url.toString()));
}

void TMainForm::ActOpenOutputFolderExecute()
{
    const QString folder = m_dm.OutputFolder();
    // An existing folder is opened directly.
    if (QDir(folder).exists()) {
        openLocal(folder);
        return;
    }
    // A missing folder leads to a notice and then a build whose success opens it. The folder path
    // is captured now, not read again afterwards.
    m_dialogs.message(MessageKind::Information, windowTitle(),
                      QStringLiteral("Folder ") + folder + QStringLiteral(" does not exist. Click ok to build project now."));
    BuildSite(false, [this, folder] { openLocal(folder); });
}

void TMainForm::ActionDBFolderExecute()
{
    openLocal(db::TDataMod::DataFolder());
}

// Both run on the UI thread with a wait cursor: the engine's service manager answers within
// seconds for a site's database. An engine error reaches the general error display, and the
// data module's notification says when it is done.
void TMainForm::ActionBackupExecute()
{
    QSettings settings;
    const QString text = QStringLiteral("A backup of the database file '%1' will be saved in the folder\r\n\r\n%2.")
                             .arg(QFileInfo(m_dm.IBDBCorvanta.databaseName()).fileName(), db::TDataMod::BackupFolder());
    // The user can switch this confirmation off through the don't-show-again setting; a refusal
    // ends here.
    if (!ConfirmDontShowAgain(m_dialogs, settings, DsaBackup, text))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor however the call ends, including by exception.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_dm.BackupDatabase(QDateTime::currentDateTime());
}

void TMainForm::ActionRestoreExecute()
{
    QSettings settings;
    const QString folder = db::TDataMod::BackupFolder();
    const QString text = QStringLiteral("A backup of the database will be restored in the folder\r\n\r\n%1.").arg(folder);
    if (!ConfirmDontShowAgain(m_dialogs, settings, DsaRestore, text))
        return;
    const QString backupFile = m_dialogs.openFileName(QStringLiteral("Restore database"), folder,
                                                      QStringLiteral("Backup files (*.fbk);;All files (*)"), QString());
    // An empty answer means the file dialog was cancelled.
    if (backupFile.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_dm.RestoreDatabase(backupFile);
}

void TMainForm::ActionCheckForUpdatesExecute()
{
    // The URL is read from settings, with a built-in default.
    const QUrl url(QSettings().value(keys::UpdateCheckUrl, defaultUpdateUrl).toString());
    // The command stays disabled until the checker's finished signal refreshes the commands.
    m_updateChecker->start(url, QVersionNumber::fromString(QCoreApplication::applicationVersion()), homePage.toString());
    UpdateCommands();
}

void TMainForm::actSettingsExecute()
{
    // Runs modally through IDialogs; the dialog saves its own values on accept.
    TConfigForm config(m_dm, m_dialogs, this);
    m_dialogs.exec(config);
}

void TMainForm::ActionAboutExecute()
{
    TAboutForm about(this);
    m_dialogs.exec(about);
}

void TMainForm::showTips()
{
    TTipDialog tips(true, this);
    m_dialogs.exec(tips);
    // The show-on-startup choice is stored however the dialog was closed.
    QSettings().setValue(keys::ShowTipsOnStartup, tips.showOnStartup());
}

}
