/*
 * Builds and runs one content tab from a KindSpec: a quick search box over a grid of the kind's
 * edit cache, a navigator of record buttons, and a page control of forms, code editors, rich text
 * and relation grids. Each field widget is tied to the cache by a FieldBinder; loadControls copies
 * the current record into the widgets and flushControls copies edits back, so a flush must come
 * before any post or save check. The grid's current row and the cache's current row follow each
 * other: gridRowChanged moves the cache after offering to save, selectCurrentInGrid moves the
 * grid, and m_syncing keeps the two from echoing. The shared TContentTabs group is told of project
 * changes and may be asked to save every tab.
 */
#include "kindtab.h"

#include "app/richtext/kvjcldbriched.h"
#include "binders.h"
#include "commands.h"
#include "contenttabs.h"
#include "db/corvantadm.h"
#include "dialogs.h"
#include "gridhelper.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

// The page control never shrinks below 220 pixels; the splitter starts at 400 for the grid and 260
// for the pages.
constexpr int pagesMinimumHeight = 220;
constexpr int pagesInitialHeight = 260;

// The grid's rows: the name contains the quick search text, and the item filter holds.
class RecordFilter : public QSortFilterProxyModel
{
public:
    // The name column is looked up once, by the spec's field name; the search compares that
    // column's text.
    RecordFilter(db::TEditCache &cache, const char *nameField, QObject *parent)
        : QSortFilterProxyModel(parent), m_cache(cache), m_nameField(cache.FieldIndex(QString::fromLatin1(nameField)))
    {
        setSourceModel(&cache);
    }

    // Changing the search or the filter re-runs filterAcceptsRow over the rows.
    void setSearch(const QString &text)
    {
        m_search = text;
        invalidateRowsFilter();
    }
    void setRowFilter(RowFilter filter)
    {
        m_filter = filter;
        invalidateRowsFilter();
    }

protected:
    // Checks run in order: the record being edited, then the search, then the filter. With search
    // "news", a row named "Latest News" stays, since the match ignores case; an empty search skips
    // that test. WithDate keeps rows whose DATA_DATETIME is not null, WithFile and WithUrl rows
    // whose text is not empty.
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        // The record being edited always shows, so that its input never disappears from view.
        if (row == m_cache.CurrentRow() && m_cache.State() != db::TCacheState::Browsing)
            return true;
        if (!m_search.isEmpty()
            && !m_cache.RowValue(row, m_nameField).toString().contains(m_search, Qt::CaseInsensitive))
            return false;
        switch (m_filter) {
        case RowFilter::All:
            return true;
        case RowFilter::WithDate:
            return !m_cache.RowValue(row, m_cache.FieldIndex(QStringLiteral("DATA_DATETIME"))).isNull();
        case RowFilter::WithFile:
            return !m_cache.RowValue(row, m_cache.FieldIndex(QStringLiteral("DATA_FILE"))).toString().isEmpty();
        case RowFilter::WithUrl:
            return !m_cache.RowValue(row, m_cache.FieldIndex(QStringLiteral("DATA_URL"))).toString().isEmpty();
        }
        return true;
    }

private:
    db::TEditCache &m_cache;
    int m_nameField;
    QString m_search;
    RowFilter m_filter = RowFilter::All;
};

// Code editors use the system's fixed-pitch font, never wrap lines and always show both scroll
// bars.
QPlainTextEdit *codeEditor(QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

// "PAGE_NAME" gives "edit_PAGE_NAME", the object name of that field's widget.
QString objectNameOf(const char *field)
{
    return QStringLiteral("edit_") + QString::fromLatin1(field);
}

}

// The widget tree is built before the cache's signals are connected, so the first signals already
// find the grid and binders. A model reset re-runs ConfigureGrid, since column labels and widths
// arrive with the rows, and a change of edit state re-evaluates the commands.
TKindTab::TKindTab(const KindSpec &spec, TabContext &context, std::shared_ptr<TContentTabs> group)
    : m_spec(spec), m_context(context), m_group(std::move(group)), m_widget(new QWidget)
{
    build();
    db::TEditCache &c = cache();
    connect(&c, &db::TEditCache::currentChanged, this, &TKindTab::showCurrent);
    // Labels and widths come with the rows.
    connect(&c, &QAbstractItemModel::modelReset, this, [this] {
        ConfigureGrid(*m_grid);
        showCurrent();
    });
    connect(&c, &db::TEditCache::stateChanged, this, [this] { m_context.updateCommands(); });
}

// Tells the shared group to forget this tab before it is destroyed.
TKindTab::~TKindTab()
{
    m_group->forget(this);
}

// m_spec.cache is a pointer to a member of TDataMod; .* picks that cache out of the context's data
// module, so &TDataMod::CdsPage gives dm.CdsPage.
db::TEditCache &TKindTab::cache() const
{
    return m_context.dm.*(m_spec.cache);
}

void TKindTab::build()
{
    auto *layout = new QVBoxLayout(m_widget);
    auto *splitter = new QSplitter(Qt::Vertical, m_widget);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto *top = new QWidget(splitter);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(top);
    m_search->setObjectName(QStringLiteral("quickSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by name (Ctrl+F)"));
    m_search->setClearButtonEnabled(true);
    topLayout->addWidget(m_search);

    m_grid = new QTableView(top);
    m_grid->setObjectName(QStringLiteral("grid"));
    // The grid shows the cache only through this proxy, so every grid row must be mapped to a
    // cache row before use.
    m_proxy = new RecordFilter(cache(), m_spec.nameField, this);
    m_grid->setModel(m_proxy);
    m_grid->verticalHeader()->hide();
    ConfigureGrid(*m_grid);
    topLayout->addWidget(m_grid, 1);
    // A new search can move or hide the current record's row, so the grid's selection is set again
    // from the cache.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        static_cast<RecordFilter *>(m_proxy)->setSearch(text);
        selectCurrentInGrid();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { gridRowChanged(current.row()); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TKindTab::showProperties);
    // WidgetShortcut makes Delete remove a record only while the grid itself has focus, not while
    // a field editor is typed in.
    auto *deleteKey = new QAction(m_grid);
    deleteKey->setShortcut(QKeySequence::Delete);
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteKey, &QAction::triggered, this, &TKindTab::remove);
    m_grid->addAction(deleteKey);

    auto *navigator = new QWidget(top);
    navigator->setObjectName(QStringLiteral("navigator"));
    // The hint's first '|' section is the navigator's tooltip, the second its status tip.
    navigator->setToolTip(m_spec.navigatorHint.section(u'|', 0, 0));
    navigator->setStatusTip(m_spec.navigatorHint.section(u'|', 1, 1));
    auto *navigatorLayout = new QHBoxLayout(navigator);
    navigatorLayout->setContentsMargins(0, 0, 0, 0);
    // insert, remove and post return bool and do not fit the void member pointer, so their rows
    // carry nullptr and are connected after the loop.
    const struct
    {
        const char *name, *icon, *text, *hint;
        void (TKindTab::*run)();
    } buttons[] = {
        {"first", "go-first", "|◀", "First record", &TKindTab::first},
        {"prior", "go-previous", "◀", "Prior record", &TKindTab::prior},
        {"next", "go-next", "▶", "Next record", &TKindTab::next},
        {"last", "go-last", "▶|", "Last record", &TKindTab::last},
        {"insert", "list-add", "+", "Insert record", nullptr},
        {"delete", "list-remove", "−", "Delete record", nullptr},
        {"post", "dialog-ok-apply", "✓", "Post edit", nullptr},
        {"cancel", "dialog-cancel", "✗", "Cancel edit", &TKindTab::cancel},
    };
    for (const auto &b : buttons) {
        auto *button = new QToolButton(navigator);
        button->setObjectName(QString::fromLatin1(b.name));
        // The theme's icon where there is one, else a sign.
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(b.icon));
        button->setIcon(icon);
        button->setText(QString::fromUtf8(b.text));
        // Without a theme icon the button shows its sign as text instead.
        button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setAutoRaise(true);
        navigatorLayout->addWidget(button);
        m_navigator.push_back(button);
        if (b.run)
            connect(button, &QToolButton::clicked, this, b.run);
    }
    connect(navigatorButton(QStringLiteral("insert")), &QToolButton::clicked, this, &TKindTab::insert);
    connect(navigatorButton(QStringLiteral("delete")), &QToolButton::clicked, this, &TKindTab::remove);
    connect(navigatorButton(QStringLiteral("post")), &QToolButton::clicked, this, &TKindTab::post);
    // Only the projects tab gets a button for the add-project command.
    if (m_spec.cache == &db::TDataMod::CdsProject) {
        auto *add = new QToolButton(navigator);
        add->setDefaultAction(m_context.commands["ActionAddWebProject"]);
        navigatorLayout->addWidget(add);
    }
    navigatorLayout->addStretch(1);
    topLayout->addWidget(navigator);

    m_pageControl = new QTabWidget(splitter);
    m_pageControl->setObjectName(QStringLiteral("Pgc") + QString::fromLatin1(m_spec.objectName));
    m_pageControl->setMinimumHeight(pagesMinimumHeight);
    for (const PageSpec &page : m_spec.pages) {
        QWidget *built = buildPage(page);
        const int index = m_pageControl->addTab(built, page.title);
        m_pageControl->setTabToolTip(index, page.hint.section(u'|', 0, 0));
    }
    // The grid takes the extra height when the window grows; the pages keep theirs.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({400, pagesInitialHeight});
}

QWidget *TKindTab::buildPage(const PageSpec &page)
{
    if (page.type == PageType::CollectionItems || page.type == PageType::CollectionTemplates
        || page.type == PageType::ItemCollections)
        return buildRelationPage(page);
    auto *widget = new QWidget;
    widget->setObjectName(page.title);
    widget->setToolTip(page.hint.section(u'|', 0, 0));
    if (page.type == PageType::Form) {
        auto *form = new QFormLayout(widget);
        for (const ControlSpec &control : page.controls) {
            QWidget *built = buildControl(control);
            auto *label = new QLabel(control.label, widget);
            label->setToolTip(control.hint);
            // The label's buddy is the widget's focus proxy when it has one, so for a composite
            // box the label's mnemonic reaches the inner editor.
            label->setBuddy(built->focusProxy() ? built->focusProxy() : built);
            form->addRow(label, built);
        }
        return widget;
    }
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    // Rich text pages bind the first control's field to the editor inside the wrapper and give
    // that inner editor the field's object name.
    if (page.type == PageType::RichText) {
        auto *editor = new TKvJclDbRichEdit(widget);
        editor->setObjectName(QStringLiteral("richText"));
        editor->SetStylesFile(QStringLiteral("Styles.ini"));
        addBinder(new RichTextBinder(cache(), QString::fromLatin1(page.controls.front().field), editor->RichEdit()));
        editor->RichEdit()->setObjectName(objectNameOf(page.controls.front().field));
        layout->addWidget(editor);
        return widget;
    }
    // Code: the editors one below the other, separated by splitters, each with its label.
    auto *splitter = new QSplitter(Qt::Vertical, widget);
    layout->addWidget(splitter);
    for (const ControlSpec &control : page.controls) {
        auto *box = new QWidget(splitter);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        // A single editor fills the page unlabelled; several, like a template's header, body and
        // footer, each get their label above.
        if (page.controls.size() > 1)
            boxLayout->addWidget(new QLabel(control.label, box));
        boxLayout->addWidget(buildControl(control));
    }
    return widget;
}

// Composite controls (date, page lookup, sort order, file, output folder) name their own inner
// widget and return early; the others fall through to the shared naming and tooltip at the end.
// Every case except the output folder adds a binder.
QWidget *TKindTab::buildControl(const ControlSpec &control)
{
    // The output folder control has no field; a null pointer gives an empty name.
    const QString field = control.field ? QString::fromLatin1(control.field) : QString();
    QWidget *result = nullptr;
    switch (control.type) {
    case ControlType::Line: {
        auto *edit = new QLineEdit;
        addBinder(new LineEditBinder(cache(), field, edit));
        result = edit;
        break;
    }
    case ControlType::Lines: {
        auto *edit = new QPlainTextEdit;
        edit->setTabChangesFocus(true);
        addBinder(new PlainTextBinder(cache(), field, edit));
        result = edit;
        break;
    }
    case ControlType::Code: {
        QPlainTextEdit *edit = codeEditor(nullptr);
        // The timestamp macros beside the editor's own entries.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, edit, [this, edit](const QPoint &at) {
            QMenu *menu = edit->createStandardContextMenu(at);
            menu->addSeparator();
            menu->addAction(m_context.commands["ActionInsertTimestamp"]);
            menu->addAction(m_context.commands["ActionInsertUTCTimestamp"]);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            m_context.updateCommands();
            menu->popup(edit->viewport()->mapToGlobal(at));
        });
        addBinder(new PlainTextBinder(cache(), field, edit));
        result = edit;
        break;
    }
    case ControlType::DateTime: {
        auto *box = new QWidget;
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QDateTimeEdit(box);
        edit->setObjectName(objectNameOf(control.field));
        auto *clear = new QToolButton(box);
        clear->setObjectName(QStringLiteral("clear"));
        clear->setText(QStringLiteral("Clear"));
        clear->setToolTip(QStringLiteral("No date"));
        layout->addWidget(edit, 1);
        layout->addWidget(clear);
        box->setFocusProxy(edit);
        addBinder(new DateTimeBinder(cache(), field, edit, clear));
        edit->setToolTip(control.hint);
        return box;
    }
    case ControlType::PageLookup: {
        auto *box = new QWidget;
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *combo = new QComboBox(box);
        combo->setObjectName(objectNameOf(control.field));
        auto *clear = new QToolButton(box);
        clear->setObjectName(QStringLiteral("clear"));
        clear->setText(QStringLiteral("Clear"));
        clear->setToolTip(QStringLiteral("No home page"));
        layout->addWidget(combo, 1);
        layout->addWidget(clear);
        box->setFocusProxy(combo);
        // The combo's choices come from the data module's page lookup query; Clear calls the
        // binder to empty the field.
        auto *binder = new LookupBinder(cache(), field, combo, m_context.dm.QryPageLookup);
        connect(clear, &QToolButton::clicked, binder, &LookupBinder::clear);
        addBinder(binder);
        combo->setToolTip(control.hint);
        return box;
    }
    case ControlType::SortBy: {
        auto *box = new QWidget;
        box->setObjectName(objectNameOf(control.field));
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *group = new QButtonGroup(box);
        const QString captions[] = {QStringLiteral("Sequence"), QStringLiteral("Name"), QStringLiteral("Date")};
        // The group's ids 0, 1 and 2 follow the captions Sequence, Name and Date.
        for (int id = 0; id < 3; ++id) {
            auto *radio = new QRadioButton(captions[id], box);
            radio->setObjectName(QStringLiteral("sortBy%1").arg(id));
            group->addButton(radio, id);
            layout->addWidget(radio);
        }
        layout->addStretch(1);
        box->setToolTip(control.hint);
        box->setFocusProxy(group->button(0));
        addBinder(new RadioGroupBinder(cache(), field, box, group));
        return box;
    }
    case ControlType::SortDescending: {
        auto *check = new QCheckBox(QStringLiteral("descending"));
        addBinder(new CheckBoxBinder(cache(), field, check));
        result = check;
        break;
    }
    case ControlType::File: {
        auto *box = new QWidget;
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QLineEdit(box);
        edit->setObjectName(objectNameOf(control.field));
        auto *choose = new QPushButton(QStringLiteral("Choose file ..."), box);
        choose->setObjectName(QStringLiteral("chooseFile"));
        connect(choose, &QPushButton::clicked, this, &TKindTab::chooseFile);
        layout->addWidget(edit, 1);
        layout->addWidget(choose);
        box->setFocusProxy(edit);
        addBinder(new LineEditBinder(cache(), field, edit));
        return box;
    }
    case ControlType::TextPreview: {
        auto *view = new TDbRichEdit;
        addBinder(new PreviewBinder(cache(), field, view));
        result = view;
        break;
    }
    case ControlType::OutputFolder: {
        // The output folder is read-only and unbound; Idle fills it from the data module.
        m_outputFolder = new QLineEdit;
        m_outputFolder->setReadOnly(true);
        m_outputFolder->setObjectName(QStringLiteral("outputFolder"));
        return m_outputFolder;
    }
    }
    result->setObjectName(objectNameOf(control.field));
    result->setToolTip(control.hint);
    return result;
}

// Relation pages show views of the data module rather than the tab's cache. The grid helper
// configures each grid again whenever its view resets, and the button helper mirrors a command: a
// click triggers it and the button follows its enabled state.
QWidget *TKindTab::buildRelationPage(const PageSpec &page)
{
    auto *widget = new QWidget;
    widget->setObjectName(page.title);
    auto *layout = new QVBoxLayout(widget);
    auto *buttons = new QHBoxLayout;
    auto grid = [&](db::TTableView &view, const char *name) {
        auto *g = new QTableView(widget);
        g->setObjectName(QString::fromLatin1(name));
        g->setModel(&view);
        g->verticalHeader()->hide();
        ConfigureGrid(*g);
        connect(&view, &QAbstractItemModel::modelReset, g, [g] { ConfigureGrid(*g); });
        m_relationGrids.push_back(g);
        return g;
    };
    auto button = [&](const char *commandId) {
        QAction *action = m_context.commands[commandId];
        auto *b = new QPushButton(action->text(), widget);
        b->setObjectName(QString::fromLatin1(commandId));
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        b->setEnabled(action->isEnabled());
        buttons->addWidget(b);
    };
    db::TDataMod &dm = m_context.dm;
    switch (page.type) {
    case PageType::CollectionItems: {
        auto *pair = new QHBoxLayout;
        QTableView *items = grid(dm.CollectionItemsView, "dbgCollectionItems");
        QTableView *links = grid(dm.ItemLinksView, "dbgItemItems");
        pair->addWidget(items);
        pair->addWidget(links);
        layout->addLayout(pair, 1);
        // Selecting a row in either grid makes it the current row of the matching view in the data
        // module.
        connect(items->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [&dm](const QModelIndex &current) { dm.CollectionItemsView.SetCurrentRow(current.row()); });
        connect(links->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [&dm](const QModelIndex &current) { dm.ItemLinksView.SetCurrentRow(current.row()); });
        // Double-clicking an item triggers the add-links command; double-clicking a link deletes
        // it.
        connect(items, &QAbstractItemView::doubleClicked, m_context.commands["ActionAddItemLinks"], &QAction::trigger);
        connect(links, &QAbstractItemView::doubleClicked, this, [&dm] { dm.DeleteItemLink(); });
        button("ActionManageItems");
        button("ActionAddItemLinks");
        buttons->addWidget(new QLabel(QStringLiteral("The selected  collection item (left) is linked to the collection "
                                                     "items on the right (double-click to remove a link)"),
                                      widget),
                           1);
        break;
    }
    case PageType::CollectionTemplates:
        layout->addWidget(grid(dm.CollectionTemplatesView, "dbgCollTemp"), 1);
        button("ActionManageCollectionTemplates");
        buttons->addStretch(1);
        break;
    // The only other relation type sent here is ItemCollections, since buildPage passes just the
    // three relation types.
    default:
        layout->addWidget(grid(dm.ItemCollectionsView, "dbgItemCollections"), 1);
        button("ActionManageItemCollections");
        buttons->addStretch(1);
        break;
    }
    layout->addLayout(buttons);
    return widget;
}

void TKindTab::addBinder(FieldBinder *binder)
{
    m_binders.push_back(binder);
}

// Linear search by object name; UpdateCommands dereferences the result, so it depends on build
// having made all eight named buttons.
QToolButton *TKindTab::navigatorButton(const QString &name) const
{
    for (QToolButton *button : m_navigator) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

// Two passes: a field bound to both an editor and a TDbRichEdit preview returns the editor, and
// the preview only when nothing else is bound to that field.
QWidget *TKindTab::control(const QString &fieldName) const
{
    for (FieldBinder *binder : m_binders) {
        if (binder->fieldName() == fieldName && !qobject_cast<TDbRichEdit *>(binder->control()))
            return binder->control();
    }
    for (FieldBinder *binder : m_binders) {
        if (binder->fieldName() == fieldName)
            return binder->control();
    }
    return nullptr;
}

QTableView *TKindTab::relationGrid(const QString &objectName) const
{
    for (QTableView *grid : m_relationGrids) {
        if (grid->objectName() == objectName)
            return grid;
    }
    return nullptr;
}

// Only the tab holding an output folder control does this: it keeps the group on the current
// project and copies the folder in only when it differs, sparing needless updates.
void TKindTab::Idle()
{
    if (m_outputFolder) {
        m_group->followProject();
        const QString folder = m_context.dm.OutputFolder();
        if (m_outputFolder->text() != folder)
            m_outputFolder->setText(folder);
    }
}

void TKindTab::ProjectChanged()
{
    m_group->followProject();
}

bool TKindTab::MaybeSave()
{
    return maybeSaveRecord();
}

// Movement follows the grid's proxy row, not the cache row. With five visible rows and row 4
// current, next and last are off; with no current row (-1) all four are off. Insert needs an open
// cache, delete a current record, post and cancel an edit in progress.
void TKindTab::UpdateCommands()
{
    m_group->updateCommands();
    const db::TEditCache &c = cache();
    const bool open = c.IsOpen();
    const bool browsing = c.State() == db::TCacheState::Browsing;
    const bool hasRecord = c.CurrentRow() >= 0;
    const int row = m_grid->currentIndex().row();
    const int rows = m_proxy->rowCount();
    navigatorButton(QStringLiteral("first"))->setEnabled(row > 0);
    navigatorButton(QStringLiteral("prior"))->setEnabled(row > 0);
    navigatorButton(QStringLiteral("next"))->setEnabled(row >= 0 && row + 1 < rows);
    navigatorButton(QStringLiteral("last"))->setEnabled(row >= 0 && row + 1 < rows);
    navigatorButton(QStringLiteral("insert"))->setEnabled(open);
    navigatorButton(QStringLiteral("delete"))->setEnabled(hasRecord);
    navigatorButton(QStringLiteral("post"))->setEnabled(!browsing);
    navigatorButton(QStringLiteral("cancel"))->setEnabled(!browsing);
}

void TKindTab::first()
{
    moveTo(0);
}

void TKindTab::prior()
{
    moveTo(m_grid->currentIndex().row() - 1);
}

void TKindTab::next()
{
    moveTo(m_grid->currentIndex().row() + 1);
}

void TKindTab::last()
{
    moveTo(m_proxy->rowCount() - 1);
}

// Out-of-range rows are ignored, so prior on the first row does nothing; the current column is
// kept.
void TKindTab::moveTo(int proxyRow)
{
    if (proxyRow < 0 || proxyRow >= m_proxy->rowCount())
        return;
    m_grid->setCurrentIndex(m_proxy->index(proxyRow, m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0));
}

// The current record must be saved or discarded first, and for projects every tab of the group
// too. Clearing the search lets the grid show the whole list; an exception from Insert is shown as
// an error under the kind's caption and the method returns false.
bool TKindTab::insert()
{
    if (!maybeSaveRecord())
        return false;
    if (m_spec.cache == &db::TDataMod::CdsProject && !m_group->maybeSaveAll(this))
        return false;
    showProperties();
    m_search->clear();
    try {
        if (!cache().Insert())
            return false;
    } catch (const std::exception &error) {
        m_context.dialogs.message(MessageKind::Error, m_spec.caption, QString::fromUtf8(error.what()));
        return false;
    }
    showCurrent();
    showProperties();
    return true;
}

// Asks with Cancel as the default, naming the record by its name field, for example delete page
// "index".
bool TKindTab::remove()
{
    db::TEditCache &c = cache();
    const int row = c.CurrentRow();
    if (row < 0)
        return false;
    const QString name = c.RowValue(row, c.FieldIndex(QString::fromLatin1(m_spec.nameField))).toString();
    const QString text = QStringLiteral("Are you sure you want to delete %1 \"%2\"? \r\nWarning: this operation cannot be undone!")
                             .arg(m_spec.kindWord, name);
    if (!m_context.dialogs.question(QStringLiteral("Confirm"), text, DefaultButton::Cancel))
        return false;
    const bool deleted = c.Delete();
    showCurrent();
    return deleted;
}

// Widgets are flushed so their text reaches the cache before Post. On success the proxy is
// filtered again, since the edited row was shown regardless of search and filter and may now fall
// outside them.
bool TKindTab::post()
{
    flushControls();
    const bool saved = cache().Post();
    if (saved)
        m_proxy->invalidate();
    m_context.updateCommands();
    return saved;
}

void TKindTab::cancel()
{
    cache().Cancel();
    showCurrent();
}

// Unsaved changes are offered first; the current key is remembered, the cache reopened (projects
// with 0 and false, the other kinds with the group's shown project id and true) and the same
// record located again.
void TKindTab::refresh()
{
    if (!maybeSaveRecord())
        return;
    db::TEditCache &c = cache();
    const int key = c.AsInteger(QString::fromLatin1(c.Kind().KeyField));
    if (m_spec.cache == &db::TDataMod::CdsProject)
        m_context.dm.OpenEditDataSet(c, 0, false);
    else
        m_context.dm.OpenEditDataSet(c, m_group->shownProjectId(), true);
    c.Locate(key);
    showCurrent();
}

void TKindTab::showProperties()
{
    m_pageControl->setCurrentIndex(0);
    focusField(QString::fromLatin1(m_spec.nameField));
}

// Switches to whichever page contains the widget before focusing it; an unknown field does
// nothing.
void TKindTab::focusField(const QString &fieldName)
{
    QWidget *target = control(fieldName);
    if (!target)
        return;
    for (int i = 0; i < m_pageControl->count(); ++i) {
        if (m_pageControl->widget(i)->isAncestorOf(target))
            m_pageControl->setCurrentIndex(i);
    }
    target->setFocus(Qt::OtherFocusReason);
}

void TKindTab::setRowFilter(RowFilter filter)
{
    static_cast<RecordFilter *>(m_proxy)->setRowFilter(filter);
    selectCurrentInGrid();
}

// Flushes first so typing not yet flushed counts as a change. A closed or browsing cache needs
// nothing. Save returns post's result; Discard cancels and returns true; Cancel or a closed box
// (-1) returns false, which stops the caller.
bool TKindTab::maybeSaveRecord()
{
    db::TEditCache &c = cache();
    flushControls();
    if (!c.IsOpen() || c.State() == db::TCacheState::Browsing)
        return true;
    const QString name = c.AsString(QString::fromLatin1(m_spec.nameField));
    const int answer = m_context.dialogs.choice(
        m_spec.caption, QStringLiteral("The %1 \"%2\" has changes that are not saved. Save them?").arg(m_spec.kindWord, name),
        {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")});
    if (answer == 0)
        return post();
    if (answer == 1) {
        cancel();
        return true;
    }
    return false;
}

void TKindTab::chooseFile()
{
    db::TEditCache &c = cache();
    if (c.CurrentRow() < 0)
        return;
    const QString current = c.AsString(QStringLiteral("DATA_FILE"));
    // The dialog opens in the current file's folder and preselects the file only when it exists;
    // an empty field starts with no folder.
    const QFileInfo info(current);
    const QString folder = current.isEmpty() ? QString() : info.absolutePath();
    const QString preselected = info.isFile() ? info.absoluteFilePath() : QString();
    const QString chosen = m_context.dialogs.openFileName(QStringLiteral("Choose file"), folder,
                                                          QStringLiteral("All files (*);;Zip files (*.zip)"), preselected);
    // Cancelling leaves the record and its unsaved edits as they were.
    if (chosen.isEmpty())
        return;
    // The controls are reloaded so the file edit shows the chosen path.
    c.SetFieldValue(QStringLiteral("DATA_FILE"), chosen);
    loadControls();
}

void TKindTab::gridRowChanged(int proxyRow)
{
    // Ignored while selectCurrentInGrid moves the grid, and when there is no row.
    if (m_syncing || proxyRow < 0)
        return;
    db::TEditCache &c = cache();
    const int row = m_proxy->mapToSource(m_proxy->index(proxyRow, 0)).row();
    if (row == c.CurrentRow())
        return;
    // The clicked record's key is read before any save and the cache moves by key, so the target
    // is found even if saving reorders the rows. If the user cancels the save, the grid goes back
    // to the cache's current record.
    const int key = c.RowValue(row, c.FieldIndex(QString::fromLatin1(c.Kind().KeyField))).toInt();
    const bool project = m_spec.cache == &db::TDataMod::CdsProject;
    if (!maybeSaveRecord() || (project && !m_group->maybeSaveAll(this))) {
        selectCurrentInGrid();
        return;
    }
    c.Locate(key);
    m_context.updateCommands();
}

void TKindTab::showCurrent()
{
    loadControls();
    selectCurrentInGrid();
    m_context.updateCommands();
}

// m_syncing is set while the grid moves so the currentRowChanged it causes does not move the cache
// again; a cache without a current row, or one whose row the filter hides, clears the selection.
void TKindTab::selectCurrentInGrid()
{
    const int row = cache().CurrentRow();
    const QModelIndex index = row < 0 ? QModelIndex() : m_proxy->mapFromSource(cache().index(row, 0));
    m_syncing = true;
    if (index.isValid()) {
        const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
        m_grid->setCurrentIndex(m_proxy->index(index.row(), column));
        m_grid->scrollTo(m_grid->currentIndex());
    } else {
        m_grid->selectionModel()->clear();
    }
    m_syncing = false;
}

void TKindTab::loadControls()
{
    for (FieldBinder *binder : m_binders)
        binder->load();
}

void TKindTab::flushControls()
{
    for (FieldBinder *binder : m_binders)
        binder->flush();
}

}
