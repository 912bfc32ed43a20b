/*
 * Gives the content tabs one shared controller. The first tab created binds it to the tab context,
 * makes it the data module's message sink and registers the record, relationship, macro and filter
 * commands; each command runs on the tab in front or on the WebItems tab. Tabs enter m_tabs
 * through create and leave through forget, and activeTab, tab and maybeSaveAll walk that list.
 * followProject reopens the data module's current project and asks every tab to show it, and on
 * each call it looks for the enclosing QTabWidget until found, so that leaving a page with an
 * unsaved record can be refused. updateCommands derives the enabled state of each shared command
 * from the active tab and the data module's caches.
 */
#include "contenttabs.h"

#include "commands.h"
#include "db/corvantadm.h"
#include "dialogs.h"
#include "kindtab.h"
#include "relationdialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

namespace corvanta::app {

namespace {

const QString programName = QStringLiteral("Corvanta");

// The body of the home page of a project made with "Add Web Project".
const QString starterBody = QStringLiteral(
    "<div id=\"header\">\n  <h1>%1</h1>\n</div>\n<div id=\"content\">\n  <p>Welcome to %1.</p>\n</div>\n"
    "<div id=\"footer\">\n  <p>Last updated %TIMESTAMP%</p>\n</div>\n");

// True only when the cache is open, has a current row, that row is not a new unsaved one, and no
// project is being inserted. It gates the relationship commands, so they apply only to records
// already stored; for example, a collection row in Inserting state gives false even though
// CurrentRow is 0.
bool savedRecord(const db::TDataMod &dm, const db::TEditCache &cache)
{
    return cache.IsOpen() && cache.CurrentRow() >= 0 && cache.State() != db::TCacheState::Inserting
        && dm.CdsProject.State() != db::TCacheState::Inserting;
}

}

// Unhooks from the data module only if create ever bound a context, so the module is not left
// pointing at this object.
TContentTabs::~TContentTabs()
{
    if (m_context)
        m_context->dm.SetMessages(nullptr);
}

// Only the first call binds the context; the context passed by later calls is not looked at here,
// and the commands are registered just once.
std::unique_ptr<ITab> TContentTabs::create(size_t kind, TabContext &context)
{
    if (!m_context) {
        m_context = &context;
        context.dm.SetMessages(this);
        registerCommands();
    }
    // ContentKinds().at throws on an out-of-range kind. shared_from_this requires this controller
    // to be owned by a shared_ptr already; the tab keeps it alive through that pointer.
    auto tab = std::make_unique<TKindTab>(ContentKinds().at(kind), context, shared_from_this());
    // Kept as a raw pointer; the tab leaves the list through forget.
    m_tabs.push_back(tab.get());
    // Only the tab built on CdsItem gets the grid popup.
    if (tab->spec().cache == &db::TDataMod::CdsItem) {
        QTableView &grid = tab->grid();
        auto *popup = new QMenu(&grid);
        popup->setObjectName(QStringLiteral("popGrid"));
        // The clipboard commands belong to the window and are looked up with find, so a missing
        // one is skipped. The record and filter commands are taken with [] because
        // registerCommands has just added them.
        for (const char *id : {"EditCopy1", "EditPaste1", "EditCut1"}) {
            if (QAction *action = context.commands.find(id))
                popup->addAction(action);
        }
        popup->addSeparator();
        for (const char *id : {"DataSetInsert2", "DataSetDelete2", "DataSetPost2", "DataSetCancel2"})
            popup->addAction(context.commands[id]);
        popup->addSeparator();
        QMenu *filter = popup->addMenu(QStringLiteral("FiIter"));
        for (const char *id : {"ActionClearFilter", "ActionShowItemsWithDate", "ActionShowItemsWithFiles",
                               "ActionShowItemsWithURL"})
            filter->addAction(context.commands[id]);
        // The menu is parented to the grid and is deleted with it. The requested position arrives
        // in viewport coordinates and is mapped to the screen.
        grid.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&grid, &QWidget::customContextMenuRequested, popup,
                [popup, &grid](const QPoint &at) { popup->popup(grid.viewport()->mapToGlobal(at)); });
    }
    return tab;
}

// Removes every entry equal to tab; a pointer that is not in the list changes nothing.
void TContentTabs::forget(TKindTab *tab)
{
    std::erase(m_tabs, tab);
}

// Once a tab control is known, the tab whose page is current wins. Before that, the first visible
// page is taken. Tabs are checked in creation order.
TKindTab *TContentTabs::activeTab() const
{
    for (TKindTab *tab : m_tabs) {
        if (m_tabControl ? m_tabControl->currentWidget() == tab->widget() : tab->widget()->isVisible())
            return tab;
    }
    return nullptr;
}

// Exact match on the spec's object name, for example "WebItems"; nullptr when no such tab was
// created.
TKindTab *TContentTabs::tab(const char *objectName) const
{
    for (TKindTab *tab : m_tabs) {
        if (qstrcmp(tab->spec().objectName, objectName) == 0)
            return tab;
    }
    return nullptr;
}

// Stops at the first tab whose rule is cancelled, so the tabs after it are not asked. With no tabs
// it returns true.
bool TContentTabs::maybeSaveAll(const TKindTab *except)
{
    for (TKindTab *tab : m_tabs) {
        if (tab != except && !tab->maybeSaveRecord())
            return false;
    }
    return true;
}

void TContentTabs::followProject()
{
    // Retried here because pages are placed in the tab control only after create returns. Once the
    // control is found, the call returns at once.
    watchTabControl();
    db::TDataMod &dm = m_context->dm;
    // A project being inserted is not current for the other tabs until it is saved.
    if (dm.CdsProject.State() == db::TCacheState::Inserting || dm.CurrentProjectId() == m_projectId)
        return;
    // The id is stored before opening, so the same project is not reopened on the next idle pass
    // even if opening it fails.
    m_projectId = dm.CurrentProjectId();
    dm.OpenProject(m_projectId);
    for (TKindTab *tab : m_tabs)
        tab->showCurrent();
}

void TContentTabs::watchTabControl()
{
    // No tab yet, or a control already found, leaves things as they are.
    if (m_tabControl || m_tabs.empty())
        return;
    // Walks up from the first tab's page to the nearest QTabWidget ancestor. A QTabWidget holds
    // its pages in an inner stack widget, so the direct parent is not the control itself.
    for (QWidget *w = m_tabs.front()->widget()->parentWidget(); w; w = w->parentWidget()) {
        if ((m_tabControl = qobject_cast<QTabWidget *>(w)))
            break;
    }
    if (!m_tabControl)
        return;
    // The page shown now is the one to go back to if leaving it is cancelled.
    m_lastPage = m_tabControl->currentWidget();
    connect(m_tabControl, &QTabWidget::currentChanged, this, &TContentTabs::tabControlChanged);
}

void TContentTabs::tabControlChanged(int index)
{
    // Setting the page back raises currentChanged again; this flag makes that nested call do
    // nothing.
    if (m_switchingBack)
        return;
    for (TKindTab *tab : m_tabs) {
        // Only the page being left is asked. If its rule is cancelled, the control returns to it
        // and m_lastPage stays unchanged.
        if (tab->widget() == m_lastPage && !tab->maybeSaveRecord()) {
            m_switchingBack = true;
            m_tabControl->setCurrentWidget(m_lastPage);
            m_switchingBack = false;
            return;
        }
    }
    // For example, moving from index 2 to index 4 with nothing to save records the page at 4 as
    // the page to return to next time.
    m_lastPage = m_tabControl->widget(index);
    // Through the window, so that every tab's rule applies (a running upload's included).
    m_context->updateCommands();
}

void TContentTabs::registerCommands()
{
    Commands &commands = m_context->commands;
    // Wraps a per-tab action so that it runs on whichever tab is in front when the command fires,
    // not when it is registered; with no content tab in front it does nothing.
    auto onActive = [this](auto run) {
        return [this, run] {
            if (TKindTab *tab = activeTab())
                run(*tab);
        };
    };
    // Sets a row filter on the WebItems tab whichever tab is in front; nothing happens when that
    // tab does not exist.
    auto onItems = [this](RowFilter filter) {
        return [this, filter] {
            if (TKindTab *items = tab("WebItems"))
                items->setRowFilter(filter);
        };
    };
    commands.add({
        {"DataSetFirst2", "&First", "First", {}, "", onActive([](TKindTab &t) { t.first(); })},
        {"DataSetPrior2", "Pri&or", "Prior", {}, "", onActive([](TKindTab &t) { t.prior(); })},
        {"DataSetNext2", "&Next", "Next", {}, "", onActive([](TKindTab &t) { t.next(); })},
        {"DataSetLast2", "&Last", "Last", {}, "", onActive([](TKindTab &t) { t.last(); })},
        {"DataSetInsert2", "&Insert", "Insert", QKeySequence(Qt::CTRL | Qt::Key_N), "",
         onActive([](TKindTab &t) { t.insert(); })},
        {"DataSetDelete2", "&Delete", "Delete", {}, "", onActive([](TKindTab &t) { t.remove(); })},
        {"DataSetEdit2", "&Edit", "Edit", {}, "", onActive([](TKindTab &t) {
             // Edit needs a current row; on an empty list the command does nothing.
             if (t.cache().CurrentRow() >= 0)
                 t.cache().Edit();
         })},
        {"DataSetCancel2", "&Cancel", "Cancel", QKeySequence(Qt::Key_Escape), "",
         onActive([](TKindTab &t) { t.cancel(); })},
        {"DataSetPost2", "&Post", "Post", QKeySequence(Qt::CTRL | Qt::Key_S), "",
         onActive([](TKindTab &t) { t.post(); })},
        {"DataSetRefresh2", "&Refresh", "Refresh", {}, "", onActive([](TKindTab &t) { t.refresh(); })},
        {"ActionQuickSearch", "Quick search", "Filter the list by name", QKeySequence(Qt::CTRL | Qt::Key_F),
         "", onActive([](TKindTab &t) {
             // The old search text is selected so typing replaces it.
             t.searchBox().setFocus(Qt::ShortcutFocusReason);
             t.searchBox().selectAll();
         })},
        {"ActionManageItems", "Manage Collection Items ...", "Manage Collection Items", {}, "",
         [this] { manage(int(db::TMembership::CollectionItems)); }},
        {"ActionManageCollectionTemplates", "Manage Collection Templates ...", "Manage Collection Templates ...", {},
         "", [this] { manage(int(db::TMembership::CollectionTemplates)); }},
        {"ActionAddItemLinks", "Link collection items ...", "Create links between collection items", {}, "",
         [this] { showItemLinks(); }},
        {"ActionManageItemCollections", "Manage Item Collections ...", "ActionManageItemCollections", {}, "",
         [this] { manage(int(db::TMembership::ItemCollections)); }},
        {"ActionChooseFile", "Choose file ...", "", {}, "", [this] {
             if (TKindTab *items = tab("WebItems"))
                 items->chooseFile();
         }},
        {"ActionInsertTimestamp", "Insert Timestamp", "Insert a macro for automatic timestamp", {}, "",
         [this] { insertMacro(QStringLiteral("%TIMESTAMP%")); }},
        {"ActionInsertUTCTimestamp", "Insert UTC Timestamp", "Insert a macro for automatic timestamp (UTC)", {}, "",
         [this] { insertMacro(QStringLiteral("%TIMESTAMP_UTC%")); }},
        {"ActionAddWebProject", "Add Web Project", "Creates a new web project with default home page", {},
         "", [this] { addWebProject(); }},
        {"ActionClearFilter", "Clear filter", "Show all Web Items", {}, "", onItems(RowFilter::All)},
        {"ActionShowItemsWithDate", "Show items with date", "Display items with a date", {}, "",
         onItems(RowFilter::WithDate)},
        {"ActionShowItemsWithFiles", "Show items with files", "Display items with a file", {}, "",
         onItems(RowFilter::WithFile)},
        {"ActionShowItemsWithURL", "Show items with URL", "Display items with an URL", {}, "",
         onItems(RowFilter::WithUrl)},
    });
}

void TContentTabs::updateCommands()
{
    // Before the first create there is no context and none of these commands exist.
    if (!m_context)
        return;
    const db::TDataMod &dm = m_context->dm;
    Commands &commands = m_context->commands;
    const TKindTab *active = activeTab();
    // The record commands follow only the tab in front. Any state other than Browsing, Inserting
    // included, counts as editing and enables Post and Cancel.
    const bool hasRecord = active && active->cache().CurrentRow() >= 0;
    const bool editing = active && active->cache().State() != db::TCacheState::Browsing;
    for (const char *id : {"DataSetFirst2", "DataSetPrior2", "DataSetNext2", "DataSetLast2", "DataSetRefresh2",
                           "ActionQuickSearch"})
        commands[id]->setEnabled(active);
    // Insert needs an open cache, not a current row, so an empty open list can still take its
    // first record.
    commands["DataSetInsert2"]->setEnabled(active && active->cache().IsOpen());
    commands["DataSetDelete2"]->setEnabled(hasRecord);
    commands["DataSetEdit2"]->setEnabled(hasRecord && !editing);
    commands["DataSetPost2"]->setEnabled(editing);
    commands["DataSetCancel2"]->setEnabled(editing);
    // The relationship editors follow savedRecord. Linking items also needs a current row in the
    // collection's item view.
    const bool collection = savedRecord(dm, dm.CdsCollection);
    commands["ActionManageItems"]->setEnabled(collection);
    commands["ActionManageCollectionTemplates"]->setEnabled(collection);
    commands["ActionAddItemLinks"]->setEnabled(collection && dm.CollectionItemsView.CurrentRow() >= 0);
    commands["ActionManageItemCollections"]->setEnabled(savedRecord(dm, dm.CdsItem));
    // Choosing a file depends on the items cache itself, whichever tab is in front.
    commands["ActionChooseFile"]->setEnabled(dm.CdsItem.IsOpen() && dm.CdsItem.CurrentRow() >= 0);
    // Same test that insertMacro makes: a plain text editor that has focus and is writable.
    const bool codeFocused = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget())
        && !static_cast<QPlainTextEdit *>(QApplication::focusWidget())->isReadOnly();
    commands["ActionInsertTimestamp"]->setEnabled(codeFocused);
    commands["ActionInsertUTCTimestamp"]->setEnabled(codeFocused);
    commands["ActionAddWebProject"]->setEnabled(dm.CdsProject.IsOpen());
}

void TContentTabs::manage(int editor)
{
    db::TDataMod &dm = m_context->dm;
    // Dialogs are parented to the window of the first tab; with no tabs they have no parent.
    QWidget *window = m_tabs.empty() ? nullptr : m_tabs.front()->widget()->window();
    // The data module drives the edit and calls this back with the two lists; the callback returns
    // true only when the dialog was accepted.
    auto execute = [this, window](db::TDualLists &lists) {
        TDualListDialog dialog(lists, window);
        return m_context->dialogs.exec(dialog) == QDialog::Accepted;
    };
    // A value outside the three cases only refreshes the commands.
    switch (db::TMembership(editor)) {
    case db::TMembership::CollectionItems:
        dm.EditCollectionItems(execute);
        break;
    case db::TMembership::CollectionTemplates:
        dm.EditCollectionTemplates(execute);
        break;
    case db::TMembership::ItemCollections:
        dm.EditItemCollections(execute);
        break;
    }
    // Goes through the context so that the window and every tab refresh, not only these commands.
    m_context->updateCommands();
}

void TContentTabs::showItemLinks()
{
    TEditItemLinksForm form(m_context->dm, m_tabs.empty() ? nullptr : m_tabs.front()->widget()->window());
    m_context->dialogs.exec(form);
}

void TContentTabs::insertMacro(const QString &macro)
{
    // Inserts at the cursor, replacing any selection, for example "%TIMESTAMP%". Nothing happens
    // when focus is elsewhere or the editor is read-only.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()); edit && !edit->isReadOnly())
        edit->insertPlainText(macro);
}

void TContentTabs::addWebProject()
{
    // Pending records in every tab are settled first, because a new project changes what all tabs
    // show.
    if (!maybeSaveAll())
        return;
    const std::optional<QString> name =
        m_context->dialogs.textInput(QStringLiteral("Add Web Project"), QStringLiteral("Project name"), QString());
    // Cancelling or giving a blank name ends here. The trimmed name is used everywhere below.
    if (!name || name->trimmed().isEmpty())
        return;
    db::TDataMod &dm = m_context->dm;
    dm.CdsProject.Insert();
    dm.CdsProject.SetFieldValue(QStringLiteral("PROJECT_NAME"), name->trimmed());
    if (!dm.CdsProject.Post()) {
        // Cancel drops the half-made row so the project cache returns to browsing.
        dm.CdsProject.Cancel(); // the message said why
        return;
    }
    // Opens the new project in the data module and in the tabs before its home page is inserted.
    followProject();
    dm.CdsPage.Insert();
    dm.CdsPage.SetFieldValue(QStringLiteral("PAGE_NAME"), QStringLiteral("index.html"));
    dm.CdsPage.SetFieldValue(QStringLiteral("PAGE_TITLE"), name->trimmed());
    // Both %1 markers get the HTML-escaped name, so "A&B" becomes "A&amp;B". "%TIMESTAMP%" is not
    // a numbered marker and stays as text.
    dm.CdsPage.SetFieldValue(QStringLiteral("PAGE_BODY"), starterBody.arg(name->trimmed().toHtmlEscaped()));
    // A page that cannot be posted is dropped; the project itself stays.
    if (!dm.CdsPage.Post())
        dm.CdsPage.Cancel();
    // Runs even when followProject found no change, so the tabs show the new page.
    for (TKindTab *tab : m_tabs)
        tab->showCurrent();
}

void TContentTabs::ShowMessage(const QString &text)
{
    // Every data module message is shown as a warning with the program's name as title.
    m_context->dialogs.message(MessageKind::Warning, programName, text);
}

void TContentTabs::FocusField(db::TEditCache &cache, const QString &fieldName)
{
    // Every tab on that cache is brought forward and focused, so when several tabs share a cache
    // the last one in the list ends up in front.
    for (TKindTab *tab : m_tabs) {
        if (&tab->cache() == &cache) {
            if (m_tabControl)
                m_tabControl->setCurrentWidget(tab->widget());
            tab->focusField(fieldName);
        }
    }
}

bool TContentTabs::ConfirmMoveOutputFolder(const QString &from, const QString &to)
{
    // True only when the user confirms; Ok is the default button.
    return m_context->dialogs.question(
        programName, QStringLiteral("Move the output folder %1 to %2 with the new project name?").arg(from, to),
        DefaultButton::Ok);
}

void TContentTabs::ShowAlert(const QString &message, const QString &header)
{
    // Forwarded to the window's alert area through the context.
    m_context->showAlert(message, header);
}

}
