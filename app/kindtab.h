#pragma once

#include "tabregistry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QMenu;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace corvanta::db {
class TDataMod;
class TEditCache;
}

namespace corvanta::app {

class FieldBinder;
class TContentTabs;

enum class ControlType {
    Line,           // one line, limited to the column's length
    Lines,          // plain multi-line text in the system font
    Code,           // plain multi-line text in the fixed-pitch font, no wrap
    DateTime,       // date and time that may be "(none)"
    PageLookup,     // the project's pages by name, storing the page id
    SortBy,         // radio group "Sort by": 0, 1, 2
    SortDescending, // check box "descending": 1 or 0
    File,           // a path with the "Choose file ..." button
    TextPreview,    // the rich text, read-only
    OutputFolder,   // the project's output folder, read-only, not a field
};

struct ControlSpec
{
    ControlType type;
    const char *field; // nullptr for OutputFolder
    QString label;
    QString hint;
};

enum class PageType { Form, Code, RichText, CollectionItems, CollectionTemplates, ItemCollections };

struct PageSpec
{
    PageType type;
    QString title;
    std::vector<ControlSpec> controls;
    QString hint;
};

// What makes one content tab: its kind's edit cache and the controls of its property pages.
struct KindSpec
{
    const char *objectName; // "WebItems"
    QString caption;        // "Web Items"
    QString icon;
    QString kindWord;       // "item": the word of the delete confirmation
    db::TEditCache db::TDataMod::*cache;
    const char *nameField;
    QString navigatorHint;
    std::vector<PageSpec> pages;
};

// The six content kinds, in the order of their tabs.
const std::vector<KindSpec> &ContentKinds();

// Which rows of the grid show: the quick search on the name, and the item filters.
enum class RowFilter { All, WithDate, WithFile, WithUrl };

// One content tab: the kind's grid with a quick search box above it and a navigator below, a
// splitter, and the property pages with their controls bound to the edit cache's record.
class TKindTab : public QObject, public ITab
{
    Q_OBJECT
public:
    TKindTab(const KindSpec &spec, TabContext &context, std::shared_ptr<TContentTabs> group);
    ~TKindTab() override;

    const KindSpec &spec() const { return m_spec; }
    db::TEditCache &cache() const;
    QTableView &grid() const { return *m_grid; }
    QLineEdit &searchBox() const { return *m_search; }
    QTabWidget &pages() const { return *m_pageControl; }
    // The navigator's button for "first", "prior", "next", "last", "insert", "delete", "post", "cancel".
    QToolButton *navigatorButton(const QString &name) const;
    // The control bound to a field, or nullptr.
    QWidget *control(const QString &fieldName) const;
    QTableView *relationGrid(const QString &objectName) const;

    QWidget *widget() override { return m_widget; }
    void Idle() override;
    void ProjectChanged() override;
    bool MaybeSave() override;
    void UpdateCommands() override;

    // The record commands, as the navigator, the menu and the keys run them.
    void first();
    void prior();
    void next();
    void last();
    bool insert();
    // Asks first; true when the record was deleted.
    bool remove();
    bool post();
    void cancel();
    // Reads the records again (refresh).
    void refresh();
    // Shows the "Properties" page and focuses the name.
    void showProperties();
    void focusField(const QString &fieldName);
    void setRowFilter(RowFilter filter);
    // The unsaved edits of the current record: saved, discarded or kept (false: stop).
    bool maybeSaveRecord();
    void chooseFile();
    // Brings the cache's current record into the grid and the controls.
    void showCurrent();

private:
    void build();
    QWidget *buildPage(const PageSpec &page);
    QWidget *buildControl(const ControlSpec &control);
    QWidget *buildRelationPage(const PageSpec &page);
    void addBinder(FieldBinder *binder);
    void loadControls();
    void flushControls();
    void gridRowChanged(int proxyRow);
    void moveTo(int proxyRow);
    void selectCurrentInGrid();

    const KindSpec &m_spec;
    TabContext &m_context;
    std::shared_ptr<TContentTabs> m_group;
    QWidget *m_widget;
    QLineEdit *m_search = nullptr;
    QTableView *m_grid = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTabWidget *m_pageControl = nullptr;
    QLineEdit *m_outputFolder = nullptr;
    std::vector<QToolButton *> m_navigator;
    std::vector<FieldBinder *> m_binders;
    std::vector<QTableView *> m_relationGrids;
    bool m_syncing = false;
};

}
