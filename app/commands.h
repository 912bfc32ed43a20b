#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace corvanta::app {

// One command of the window: the row of the command table.
struct CommandSpec
{
    const char *id;      // the action's object name: stable, the handle of tests and saved shortcuts
    QString caption;     // without the menu's accelerator ("Build"); the menu entry has its own text
    QString hint;        // "text", or "short|long|image" (tooltip, status tip, image of the balloon)
    QKeySequence shortcut;
    QString icon;        // icon theme name; the bundled set under :/icons/ is the fallback
    std::function<void()> handler;
    bool checkable = false;
};

// A hint split into its parts; a hint without "|" is both the short and the long text.
struct HintParts
{
    QString shortHint;
    QString longHint;
    int image = -1;
};
HintParts ParseHint(const QString &hint);

// The icon of a theme name, from the desktop's icon theme or else from the bundled set.
QIcon ThemedIcon(const QString &name);

// The window's commands as QActions, one per CommandSpec, owned by the window. The core
// registers its commands when the window is made; each tab registers its own (TabContext).
class Commands : public QObject
{
    Q_OBJECT
public:
    explicit Commands(QWidget *window);

    // Adds one command; a second command with an id already taken is an error.
    QAction *add(const CommandSpec &spec);
    void add(const std::vector<CommandSpec> &specs);
    // The command with this id, or nullptr.
    QAction *find(const char *id) const;
    QAction *operator[](const char *id) const;
    const std::vector<QAction *> &all() const { return m_actions; }

    // Builds the menu bar from the menu table (commands.cpp). Entries whose command is not
    // registered are left out, and so are menus left empty.
    void buildMenus(QMenuBar &menuBar) const;

private:
    QWidget *m_window;
    std::vector<QAction *> m_actions;
    std::map<QString, QAction *> m_byId;
};

}
