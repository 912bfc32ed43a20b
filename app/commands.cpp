/*
 * Registers the window's commands as QActions and builds the menu bar from a fixed table. add
 * turns a CommandSpec into an action that the window owns and indexes by id. find returns null for
 * an unknown id, while operator[] throws an Error. buildMenus walks the table and gives each
 * registered action its menu text. It drops unregistered entries, needless separators and empty
 * menus, so commands must be registered before it runs if they are to appear.
 */
#include "commands.h"

#include "common/error.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace corvanta::app {

namespace {

// The menu bar: menus in order, each entry a command id with its menu text (nullptr id: a
// separator). The commands of the content tabs and of the Upload tab are listed here too; they
// appear once their tab registers them.
struct MenuEntry
{
    const char *id;
    const char *text;
};
struct MenuSpec
{
    const char *title;
    std::vector<MenuEntry> entries;
};
// A separator row has a null id, which is how buildMenus tells it apart.
constexpr MenuEntry separator{nullptr, nullptr};

const std::vector<MenuSpec> &menuTable()
{
    // The static local is built once, on the first call.
    static const std::vector<MenuSpec> table{
        {"&File", {{"actQuit", "&Quit"}}},
        {"&Edit", {{"EditCopy1", "&Copy"}, {"EditCut1", "Cu&t"}, {"EditPaste1", "&Paste"}}},
        {"&Dataset",
         {{"DataSetFirst2", "&First"}, {"DataSetPrior2", "Pri&or"}, {"DataSetNext2", "&Next"},
          {"DataSetLast2", "&Last"}, separator, {"DataSetInsert2", "&Insert"}, {"DataSetDelete2", "&Delete"},
          {"DataSetEdit2", "&Edit"}, {"DataSetCancel2", "&Cancel"}, {"DataSetPost2", "&Post"},
          {"DataSetRefresh2", "&Refresh"}}},
        {"&Collection",
         {{"ActionManageItems", "&Manage Collection Items ..."},
          {"ActionManageCollectionTemplates", "M&anage Collection Templates ..."}, separator,
          {"ActionAddItemLinks", "&Link collection items ..."}}},
        {"&Item", {{"ActionChooseFile", "&Choose file ..."}, separator,
                   {"ActionManageItemCollections", "&Manage Item Collections ..."}}},
        {"&Project",
         {{"actBuild", "&Build"}, {"actPreview", "&Preview"}, {"ActOpenOutputFolder", "&Open output folder"},
          separator, {"ActionConnect", "&Connect"}, {"ActionTransfer", "&Transfer"}, separator,
          {"actSettings", "&Settings..."}}},
        {"D&atabase",
         {{"ActionDBFolder", "&Open database folder"}, separator, {"ActionBackup", "&Backup database ..."},
          {"ActionRestore", "&Restore database ..."}}},
        {"&Help",
         {{"Mail", "&Send mail to Tessivon"}, {"actHome", "&Visit Corvanta home page"},
          {"ActionCheckForUpdates", "&Check for updates"}, separator, {"ActionAbout", "&About Corvanta ..."}}},
    };
    return table;
}

}

HintParts ParseHint(const QString &hint)
{
    const QStringList parts = hint.split(u'|');
    // Examples: "Save" gives "Save" as both the short and the long text with image −1.
    // "Save|Writes it|3" gives "Save", "Writes it" and image 3. A non-numeric third part gives
    // image 0.
    HintParts result{parts.value(0), parts.size() > 1 ? parts[1] : parts[0], -1};
    if (parts.size() > 2)
        result.image = parts[2].toInt();
    return result;
}

QIcon ThemedIcon(const QString &name)
{
    if (name.isEmpty())
        return {};
    // Tries the theme name first and falls back on the bundled SVG of the same name; an empty name
    // gives a null icon.
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
}

Commands::Commands(QWidget *window) : QObject(window), m_window(window) {}

QAction *Commands::add(const CommandSpec &spec)
{
    const QString id = QString::fromLatin1(spec.id);
    // A duplicate id throws before any action is made, so the registry is unchanged.
    if (m_byId.count(id))
        throw Error(QStringLiteral("The command %1 is registered twice.").arg(id));
    auto *action = new QAction(spec.caption, m_window);
    action->setObjectName(id);
    action->setIconText(spec.caption);
    const HintParts hint = ParseHint(spec.hint);
    // An empty short hint falls back on the caption as the tooltip.
    action->setToolTip(hint.shortHint.isEmpty() ? spec.caption : hint.shortHint);
    action->setStatusTip(hint.longHint);
    action->setShortcut(spec.shortcut);
    action->setIcon(ThemedIcon(spec.icon));
    action->setCheckable(spec.checkable);
    if (spec.handler)
        connect(action, &QAction::triggered, this, [handler = spec.handler] { handler(); });
    // The window owns the actions so that their shortcuts work while the menus are closed.
    m_window->addAction(action);
    // m_actions keeps the registration order for all(); m_byId serves the lookups by id.
    m_actions.push_back(action);
    m_byId[id] = action;
    return action;
}

void Commands::add(const std::vector<CommandSpec> &specs)
{
    for (const CommandSpec &spec : specs)
        add(spec);
}

QAction *Commands::find(const char *id) const
{
    const auto it = m_byId.find(QString::fromLatin1(id));
    return it == m_byId.end() ? nullptr : it->second;
}

QAction *Commands::operator[](const char *id) const
{
    QAction *action = find(id);
    if (!action)
        throw Error(QStringLiteral("There is no command %1.").arg(QLatin1String(id)));
    return action;
}

void Commands::buildMenus(QMenuBar &menuBar) const
{
    for (const MenuSpec &spec : menuTable()) {
        auto *menu = new QMenu(QString::fromLatin1(spec.title), &menuBar);
        bool separatorDue = false; // placed only between two entries that are there
        for (const MenuEntry &entry : spec.entries) {
            QAction *action = entry.id ? find(entry.id) : nullptr;
            if (!entry.id)
                separatorDue = true;
            if (!action)
                continue;
            // Example: with A, separator, B and A unregistered, B is added to an empty menu with
            // no separator before it. With A, separator, B missing, C, a separator goes before C.
            if (separatorDue && !menu->isEmpty())
                menu->addSeparator();
            separatorDue = false;
            // The menu text, with its accelerator, replaces the caption as the action's text.
            action->setText(QString::fromLatin1(entry.text));
            menu->addAction(action);
        }
        // Menus without entries are deleted instead of being shown.
        if (!menu->isEmpty())
            menuBar.addMenu(menu);
        else
            delete menu;
    }
}

}
