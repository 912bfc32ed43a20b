#pragma once

#include "sitebuild.h"
#include "tabregistry.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace corvanta::db {
class TDataMod;
}

namespace corvanta::app {

class AlertArea;
class Commands;
class HeaderStrip;
class IDialogs;
class UpdateChecker;

// The main window: the header strip, the tab control with the registered tabs, the menus and
// commands of the command table, the build commands, the database maintenance commands and
// the help menu. It holds no data of its own; the tabs show the data module's.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    TMainForm(db::TDataMod &dm, IDialogs &dialogs, const std::vector<TabDescriptor> &tabs,
              QWidget *parent = nullptr);
    ~TMainForm() override;

    Commands &commands() { return *m_commands; }
    AlertArea &alerts() { return *m_alerts; }
    QTabWidget &tabControl() { return *m_tabs; }
    UpdateChecker &updateChecker() { return *m_updateChecker; }

    // The in-window notification (the data module's ShowAlert).
    void ShowAlert(const QString &message, const QString &header);
    // Builds the current project off the UI thread, showing its stages with a Cancel button;
    // with launch, then opens index.html. whenBuilt runs after a successful build.
    void BuildSite(bool launch, std::function<void()> whenBuilt = {});
    bool building() const { return m_building; }
    // Computes every command's enabled state from the window's facts.
    void UpdateCommands();
    // A later start asked this instance to come to the front.
    void BringToFront();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void registerCommands();
    void createTabs(const std::vector<TabDescriptor> &tabs);
    void restorePlacement();
    void ApplicationEvents1Idle();
    void showBuildProgress(int done);
    void createBuildBar();
    void buildFinished(const BuildOutcome &outcome);
    // Opens a file or folder with the desktop's default handler, with a message when it cannot.
    void openLocal(const QString &path);
    void openAddress(const QUrl &url);
    void editCommand(const char *method);

    void ActOpenOutputFolderExecute();
    void ActionDBFolderExecute();
    void actSettingsExecute();
    void ActionBackupExecute();
    void ActionRestoreExecute();
    void ActionCheckForUpdatesExecute();
    void ActionAboutExecute();
    void showTips();

    db::TDataMod &m_dm;
    IDialogs &m_dialogs;
    Commands *m_commands;
    HeaderStrip *m_header;
    QTabWidget *m_tabs;
    AlertArea *m_alerts;
    // In the status bar while a build runs: its stage, its progress and Cancel.
    QWidget *m_buildBar;
    QLabel *m_buildStage;
    QProgressBar *m_buildProgress;
    QPushButton *m_cancelBuild;
    UpdateChecker *m_updateChecker;
    std::unique_ptr<TabContext> m_context;
    std::vector<std::unique_ptr<ITab>> m_tabPages;
    SiteBuild *m_siteBuild;
    bool m_building = false;
    // What the running build does when it has succeeded.
    bool m_launchAfterBuild = false;
    std::function<void()> m_whenBuilt;
    QTimer m_idle;
    QMetaObject::Connection m_focusConnection;
    int m_projectId = -1; // the project shown; -1 so that the first idle pass opens one
    bool m_shown = false;
};

}
