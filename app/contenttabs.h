#pragma once

#include "db/datamessages.h"
#include "tabregistry.h"

#include <QObject>

#include <memory>
#include <vector>

class QTabWidget;

namespace corvanta::app {

class TKindTab;

// What the six content tabs share: the record and relationship commands (registered once, run
// on the tab in front), the data module's messages and focus requests, the current project the
// tabs show, and the Save / Discard / Cancel rule across tabs. The tabs keep it alive.
class TContentTabs : public QObject, public db::IDataMessages, public std::enable_shared_from_this<TContentTabs>
{
    Q_OBJECT
public:
    TContentTabs() = default;
    ~TContentTabs() override;

    // Creates the tab of ContentKinds()[kind]; the first call registers the commands.
    std::unique_ptr<ITab> create(size_t kind, TabContext &context);
    void forget(TKindTab *tab);

    // The tab in front, or nullptr when a content tab is not in front.
    TKindTab *activeTab() const;
    TKindTab *tab(const char *objectName) const;
    // Runs the rule on every tab but `except`; false when one was cancelled.
    bool maybeSaveAll(const TKindTab *except = nullptr);
    // Opens the project the tabs should show when it changed; the project tab calls it at idle.
    void followProject();
    int shownProjectId() const { return m_projectId; }
    // Sets the enabled states of the shared commands.
    void updateCommands();

    // --- db::IDataMessages ---
    void ShowMessage(const QString &text) override;
    void FocusField(db::TEditCache &cache, const QString &fieldName) override;
    bool ConfirmMoveOutputFolder(const QString &from, const QString &to) override;
    void ShowAlert(const QString &message, const QString &header) override;

private:
    void registerCommands();
    void watchTabControl();
    void tabControlChanged(int index);
    void manage(int editor);
    void showItemLinks();
    void insertMacro(const QString &macro);
    void addWebProject();

    TabContext *m_context = nullptr;
    std::vector<TKindTab *> m_tabs;
    QTabWidget *m_tabControl = nullptr;
    QWidget *m_lastPage = nullptr;
    bool m_switchingBack = false;
    int m_projectId = -1;
};

}
